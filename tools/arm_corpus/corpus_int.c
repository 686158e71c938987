/* Integer code: loops, switches, calls, 64-bit arithmetic, bit tricks. */
typedef unsigned long long u64;
typedef long long s64;

extern int ext_call(int a, int b);
static volatile int sink;

int sum_array(const int *p, int n) {
  int s = 0;
  /* The weights repeat as 0, 1, 2, 3, so {5, 6, 7, 8, 9} gives 0 + 6 + 14 + 24 + 0 = 44. */
  for (int i = 0; i < n; ++i)
    s += p[i] * (i & 3);
  return s;
}

int classify(int x) {
  switch (x) {
    case 0:
      return ext_call(1, 2);
    case 1:
      return 7;
    case 2:
      return x * 13;
    case 3:
      return ext_call(x, -x);
    case 5:
      return x << 3;
    case 8:
      return -1;
    default:
      return x ^ 0x55aa;
  }
}

u64 mul64(u64 a, u64 b) { return a * b + (a >> 7); }
s64 div64(s64 a, s64 b) { return b ? a / b : 0; }
/* Rotates left for n from 1 to 63; at 0 the right shift would be by 64, which C leaves undefined. */
u64 shift64(u64 a, int n) { return (a << n) | (a >> (64 - n)); }
unsigned udivmod(unsigned a, unsigned b) { return a / b + a % b; }

int bits(unsigned x) {
  int n = 0;
  while (x) {
    n += x & 1;
    x >>= 1;
  }
  /* The extra bits keep both arguments nonzero, as the builtins are undefined for 0. For x = 0 the
     sum is 0 + 31 + 8 = 39. */
  return n + __builtin_clz(x | 1) + __builtin_ctz(x | 0x100);
}

unsigned bswap(unsigned x) { return __builtin_bswap32(x) ^ (x & 0xff00ff00u); }

struct node {
  struct node *next;
  int key;
  short tag;
  signed char s;
  unsigned char u;
};

int walk(struct node *n, int key) {
  int hops = 0;
  while (n && n->key != key) {
    n = n->next;
    /* Adds the fields of the node just reached, not of the one left; the end of the list adds 0. */
    hops += n ? n->tag + n->s + n->u : 0;
  }
  return hops;
}

void copy_bytes(unsigned char *d, const unsigned char *s, int n) {
  while (n--)
    *d++ = *s++;
}

int recurse(int n) { return n <= 1 ? 1 : n * recurse(n - 1) + ext_call(n, sink); }

int select_max(int a, int b, int c) {
  int m = a > b ? a : b;
  return m > c ? m : c;
}

long long mac(const short *a, const short *b, int n) {
  long long acc = 0;
  for (int i = 0; i < n; ++i)
    acc += (long long)a[i] * b[i];
  return acc;
}

int table_lookup(int i) {
  static const int table[] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
  /* The mask keeps the index within the 16 entries, also for negative i: -1 selects entry 15. */
  return table[i & 15] + 0x12345678;
}
