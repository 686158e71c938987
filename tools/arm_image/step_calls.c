/* Calls of every kind for the stepping table: direct, indirect and tail calls, recursion, a
   switch table and a long function. Freestanding; nothing here runs. */
typedef int (*op_fn)(int);

int leaf(int x) { return x * 3 + 1; }
int other_leaf(int x) { return x ^ 0x55; }

__attribute__((noinline)) int direct(int x) { return leaf(x) + leaf(x + 1); }

__attribute__((noinline)) int indirect(op_fn f, int x) { return f(x) + 2; }

/* Each return passes on a call's result unchanged, so nothing is left to do afterwards and the
   compiler may branch to the callee instead of calling it. */
__attribute__((noinline)) int tail(int x) {
  if (x > 10)
    return other_leaf(x);
  return leaf(x);
}

__attribute__((noinline)) int recurse(int n) { return n <= 1 ? 1 : n * recurse(n - 1); }

__attribute__((noinline)) int dispatch(int k, int v) {
  switch (k) {
    case 0:
      return v + 1;
    case 1:
      return v * 7;
    case 2:
      return leaf(v);
    case 3:
      return v - 9;
    case 4:
      return other_leaf(v);
    case 5:
      return v << 3;
    case 6:
      return v / 5;
    case 7:
      return v % 11;
    default:
      return -1;
  }
}

/* volatile makes the compiler keep each store in long_function, though nothing here reads the
   value. */
volatile int sink;

__attribute__((noinline)) int long_function(int a, int b) {
  int acc = 0;
  for (int i = 0; i < a; ++i) {
    acc += leaf(i) * b;
    if (acc > 1000)
      acc -= direct(i);
    sink = acc;
    acc ^= indirect(other_leaf, acc);
    /* The mask keeps the argument within 0 to 7, so recurse returns at most 5040. */
    if (i % 3 == 0)
      acc += recurse(i & 7);
    sink = acc + 1;
    /* The mask picks one of the eight cases, so the default is not reached from here. */
    acc += dispatch(i & 7, acc);
    sink = acc + 2;
  }
  return acc;
}

int entry(int x) { return long_function(x, 3) + tail(x); }
