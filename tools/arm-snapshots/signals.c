// Signal handlers with and without SA_SIGINFO, each returning through its own restorer (restorers.S),
// so that a walk from inside a handler crosses a Linux signal frame.
#include "sys.h"

#define SIGUSR1 10
#define SIGUSR2 12
#define SA_SIGINFO 4
#define SA_RESTORER 0x04000000

struct kernel_sigaction {
  void *handler;
  unsigned long flags;
  void (*restorer)(void);
  unsigned long mask[2];
};

void __default_rt_sa_restorer(void);
void __default_sa_restorer(void);

volatile int sink;

// Where the walks start, one per handler.
__attribute__((noinline)) void in_info_handler(int sig) {
  sink = sig;
  __asm__ volatile("" ::: "memory");
}

__attribute__((noinline)) void in_plain_handler(int sig) {
  sink = sig;
  __asm__ volatile("" ::: "memory");
}

__attribute__((noinline)) void info_handler(int sig, void *info, void *uc) {
  (void)info;
  (void)uc;
  in_info_handler(sig);
  sink++;
}

__attribute__((noinline)) void plain_handler(int sig) {
  in_plain_handler(sig);
  sink++;
}

static void install(int sig, void *handler, unsigned long flags, void (*restorer)(void)) {
  struct kernel_sigaction sa = {handler, flags | SA_RESTORER, restorer, {0, 0}};
  sys_call4(SYS_rt_sigaction, sig, (long)&sa, 0, 8);
}

__attribute__((noinline)) void raise_both(void) {
  long pid = sys_call2(SYS_getpid, 0, 0);
  sys_call2(SYS_kill, pid, SIGUSR1);
  sys_call2(SYS_kill, pid, SIGUSR2);
  sink++;
}

__attribute__((noreturn)) void _start_T(void) {
  install(SIGUSR1, (void *)info_handler, SA_SIGINFO, __default_rt_sa_restorer);
  install(SIGUSR2, (void *)plain_handler, 0, __default_sa_restorer);
  raise_both();
  sys_exit(0);
}
