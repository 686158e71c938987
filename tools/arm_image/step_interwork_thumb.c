/* The Thumb half of the interworking pair. */
int a32_caller(int x);

__attribute__((noinline)) int thumb_callee(int x) { return x * 5 - 2; }

int thumb_back(int x) { return a32_caller(x) + 1; }
