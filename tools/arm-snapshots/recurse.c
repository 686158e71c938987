// Recursion 70 frames deep under the entry procedure: the deep walks of the unwinder tests and,
// built with STOP_WITH_BKPT, the core file of the unwinding benchmark.
#include "sys.h"

volatile int sink;

__attribute__((noinline)) int leaf(int n) {
  sink = n;
  __asm__ volatile(".globl leaf_body\nleaf_body:" ::: "memory");
#ifdef STOP_WITH_BKPT
  __asm__ volatile("bkpt #0");  // the unwinding benchmark's core file
#endif
  return n + 1;
}

__attribute__((noinline)) int walk(int n) {
  if (n == 0)
    return leaf(n);
  int r = walk(n - 1);
  sink += r;
  __asm__ volatile("" ::: "memory");
  return r + 1;
}

__attribute__((noreturn)) void _start_T(void) { sys_exit(walk(69) & 0x7f); }
