// Raw Linux system calls for the snapshot programs: they link no C library (syscall.S).
#pragma once

#define SYS_exit 1
#define SYS_getpid 20
#define SYS_kill 37
#define SYS_rt_sigaction 174

long raw_syscall(long a, long b, long c, long d, long nr);

#define sys_call2(nr, a, b) raw_syscall((a), (b), 0, 0, (nr))
#define sys_call4(nr, a, b, c, d) raw_syscall((a), (b), (c), (d), (nr))

__attribute__((noreturn)) static void sys_exit(long code) {
  sys_call2(SYS_exit, code, 0);
  for (;;) {
  }
}
