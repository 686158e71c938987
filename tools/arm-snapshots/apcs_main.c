// Calls the APCS chain of apcs.S; apcs_stop is where the walks start.
#include "sys.h"

volatile int sink;
int apcs_outer(int n);

__attribute__((noinline)) int apcs_stop(int n) {
  sink = n;
  __asm__ volatile("" ::: "memory");
  return n;
}

__attribute__((noreturn)) void _start_T(void) { sys_exit(apcs_outer(0) & 0x7f); }
