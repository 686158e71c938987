/* The A32 half of the interworking pair: calls into Thumb code, directly and through a pointer. */
int thumb_callee(int x);
int (*volatile thumb_pointer)(int) = thumb_callee;

__attribute__((noinline)) int a32_caller(int x) { return thumb_callee(x) + thumb_pointer(x + 1); }
