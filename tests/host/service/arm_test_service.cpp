// The test build of the ARM service library: the shipped service under "ARMService_so", and
// armTestSettings (arm_test_settings.h) for what the CPU set-up would otherwise decide.
#include "arm/arm_service.h"
#include "arm/arm_service_factory.h"
#include "arm_test_settings.h"
#include "armservice/service_load.h"

ServiceFactory *serviceLoadTimeFactory() { return new ARMService_ServiceFactory(); }

extern "C" __attribute__((visibility("default"))) int armTestSettings(uint32_t flags) {
  ARMService_Server *server = dynamic_cast<ARMService_Server *>(cpusvc_currentServer);
  if (!server)
    return 0;
  server->fMProfile = flags & ARM_TEST_M_PROFILE;
  server->fBe8Code = flags & ARM_TEST_BE8_CODE;
  server->fDtraceEnabled = flags & ARM_TEST_DTRACE_ENABLED;
  armDisableLinuxStackWalking = flags & ARM_TEST_DISABLE_LINUX_STACK_WALKING;
  armDisableLrNextFrameInUnknownFuncs = flags & ARM_TEST_DISABLE_LR_NEXT_FRAME;
  armHandleArbitraryFrameBaseRegs = flags & ARM_TEST_ARBITRARY_FRAME_BASE_REGS;
  return 1;
}
