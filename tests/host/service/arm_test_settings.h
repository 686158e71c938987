/* The one test-only export of the ARM service's test build: it sets what the CPU set-up would
   otherwise learn from the processor and the executable (M profile, BE8 code, the DTrace symbol)
   and the ARM service's three boolean options, on the ARM service being served. Shared by the test
   build of the library and the hosts that load it. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  ARM_TEST_M_PROFILE = 1,                   /* fMProfile */
  ARM_TEST_BE8_CODE = 2,                    /* fBe8Code */
  ARM_TEST_DTRACE_ENABLED = 4,              /* fDtraceEnabled */
  ARM_TEST_DISABLE_LINUX_STACK_WALKING = 8, /* armDisableLinuxStackWalking */
  ARM_TEST_DISABLE_LR_NEXT_FRAME = 16,      /* armDisableLrNextFrameInUnknownFuncs */
  ARM_TEST_ARBITRARY_FRAME_BASE_REGS = 32,  /* armHandleArbitraryFrameBaseRegs */
};

/* Each flag set turns its setting on, each clear one off. 1 when an ARM service is being served,
   0 (nothing changed) otherwise. */
int armTestSettings(uint32_t flags);
typedef int (*ArmTestSettingsFn)(uint32_t flags);

#ifdef __cplusplus
}
#endif
