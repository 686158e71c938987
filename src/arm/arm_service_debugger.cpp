/*
 * Forwards the decoders' memory and symbol queries to the cpusvc_ calls, turning each 32-bit
 * address into a gadr on the way. ARMService_Server's constructor installs the one shared object
 * through arm_set_debugger, so the decoders need no server pointer.
 */
#include "arm/arm_service_debugger.h"

#include "arm/arm_debugger.h"
#include "cpuservice/cpusvc_calls.h"

namespace {

class ServiceDebugger final : public ArmDebugger {
public:
  uint32_t AsmGetUint32(uint32_t address, uint32_t *word) override {
    return cpusvc_AsmGetUint32(gadr_from_u32(address), word);
  }
  const char *SbFNearest(uint32_t address, uint32_t fText, uint32_t fData, uint32_t fProcOnly) override {
    return cpusvc_SbFNearest(gadr_from_u32(address), fText, fData, fProcOnly);
  }
  const char *SbFReg(uint32_t pc, uint32_t reg) override { return cpusvc_SbFReg(gadr_from_u32(pc), reg); }
};

}  // namespace

ArmDebugger *arm_service_debugger(void) {
  // Holds no state: it stays usable after every server is gone.
  static ServiceDebugger seam;
  return &seam;
}
