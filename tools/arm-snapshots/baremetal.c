// Bare-metal Cortex-M4 program: an SVC taken with FP context active, first on the main stack
// (EXC_RETURN 0xffffffe9), then on the process stack (0xffffffed). svc_stop is where walks start.
extern char __stack_top[];
void _start_T(void);
void svc_handler(void);
static void fault(void) {
  for (;;) {
  }
}

__attribute__((section(".vectors"), used)) void *const vectors[16] = {
    __stack_top, _start_T, fault, fault, fault, fault, fault, 0, 0, 0, 0, svc_handler, 0, 0, fault, fault};

volatile int sink;
volatile int svc_kind;
volatile float fsink = 1.5f;
static unsigned long long psp_stack[128];

__attribute__((noinline)) void svc_stop(int n) {
  sink = n;
  __asm__ volatile("" ::: "memory");
}

// The process stack pointer as the exception left it; qemu 7.2 does not show it to gdb, so the
// recorder takes register 527 from here.
volatile unsigned psp_at_svc;

__attribute__((noinline)) void svc_handler(void) {
  unsigned psp;
  __asm__ volatile("mrs %0, psp" : "=r"(psp));
  psp_at_svc = psp;
  svc_stop(svc_kind);
  sink++;
}

// Touches the FPU, so that the next exception stacks an FP context.
__attribute__((noinline)) void use_fp(float x) { fsink = fsink * x; }

__attribute__((noinline)) void take_svc(int kind) {
  use_fp(2.0f);
  svc_kind = kind;
  __asm__ volatile("svc 0" ::: "memory");
  sink++;
}

__attribute__((noinline)) void on_process_stack(void) {
  take_svc(2);
  sink++;
}

// The reset handler; named as the debugger's start-up code, where walks end.
void _start_T(void) {
  *(volatile unsigned *)0xE000ED88 |= 0xFu << 20;  // CPACR: full access to CP10 and CP11
  __asm__ volatile("dsb\n isb" ::: "memory");
  take_svc(1);
  unsigned top = (unsigned)&psp_stack[128];
  __asm__ volatile("msr psp, %0\n mrs r0, control\n orr r0, r0, #2\n msr control, r0\n isb" ::"r"(top)
                   : "r0", "memory");
  on_process_stack();
  for (;;) {
  }
}
