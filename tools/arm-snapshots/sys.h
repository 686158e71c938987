// Raw Linux system calls for the snapshot programs: they link no C library. r7 is saved around
// the call because Thumb code with a frame pointer keeps its frame in it.
#pragma once

#define SYS_exit 1
#define SYS_getpid 20
#define SYS_kill 37
#define SYS_rt_sigaction 174

__attribute__((noinline)) static long sys_call2(long nr, long a, long b) {
  register long r0 __asm__("r0") = a;
  register long r1 __asm__("r1") = b;
  __asm__ volatile("push {r7}\n mov r7, %1\n svc 0\n pop {r7}" : "+r"(r0) : "r"(nr), "r"(r1) : "memory");
  return r0;
}

__attribute__((noinline)) static long sys_call4(long nr, long a, long b, long c, long d) {
  register long r0 __asm__("r0") = a;
  register long r1 __asm__("r1") = b;
  register long r2 __asm__("r2") = c;
  register long r3 __asm__("r3") = d;
  __asm__ volatile("push {r7}\n mov r7, %1\n svc 0\n pop {r7}"
                   : "+r"(r0)
                   : "r"(nr), "r"(r1), "r"(r2), "r"(r3)
                   : "memory");
  return r0;
}

__attribute__((noreturn)) static void sys_exit(long code) {
  sys_call2(SYS_exit, code, 0);
  for (;;) {
  }
}
