// Contexts filled from live registers (ReadPc, SetCntx, SavePcFp), the processor mode, and the
// registers that a called procedure preserves.
#include "arm/arm_regs.h"
#include "arm/arm_service.h"
#include "arm/arm_service_frames.h"

namespace {

// The M profile's architecture class: no CPSR, the mode lives in IPSR and CONTROL.
constexpr uint32_t kArchClassM = 9;
constexpr uint32_t kUserMode = 16;     // CPSR bits 0-4
constexpr uint32_t kThreadMode = 256;  // stands for an unprivileged thread on the M profile

bool in_range(uint16_t n, uint16_t first, uint16_t last) { return n >= first && n <= last; }

}  // namespace

int ARMService_Server::ReadPc(CntxRecord &retcntx) {
  retcntx.pc.low &= ~1u;  // the Thumb bit is no part of the address
  return 1;
}

int ARMService_Server::SetCntx(CntxRecord &regcntx) {
  CPUService_Server *s = server();
  {
    QuietAccessGuard quiet(s, 1);
    uint32_t v;
    if (s->GetReg_Ind(ARM_REG_SP, &v, 0) != 1)
      return 0;
    regcntx.sp = gadr_from_u32(v);
    regcntx.csp = gadr_from_u32(s->GetReg_Ind(ARM_REG_FP, &v, 0) == 1 ? v : 0);
    regcntx.psr = cpuMinorSeries != kArchClassM && s->GetReg_Ind(ARM_REG_CPSR, &v, 0) == 1 ? v : 0;
  }
  arm_set_cntx_frame_base(this, regcntx);
  return 1;
}

int ARMService_Server::SavePcFp() { return 1; }

int ARMService_Server::GetCpuMode(uint32_t &mode, uint8_t &is_user) {
  if (cpuMinorSeries != kArchClassM) {
    uint32_t cpsr;
    if (!arm_get_reg_quiet(ARM_REG_CPSR, &cpsr))
      return 0;
    mode = cpsr;
    is_user = (cpsr & 0x1f) == kUserMode;
    return 1;
  }
  uint32_t ipsr, control;
  if (!arm_get_reg_quiet(ARM_REG_IPSR, &ipsr) || !arm_get_reg_quiet(ARM_REG_CONTROL, &control))
    return 0;
  mode = ipsr & ARM_IPSR_MASK;
  if (mode == 0 && (control & 1))  // thread mode, unprivileged
    mode = kThreadMode;
  is_user = mode == kThreadMode;
  return 1;
}

int ARMService_Server::RegisterPreserved(uint16_t regnum) {
  return in_range(regnum, ARM_REG_R4, ARM_REG_FP) || regnum == ARM_REG_SP || regnum == ARM_REG_PC ||
         in_range(regnum, ARM_REG_PRESERVED_FIRST, ARM_REG_PRESERVED_LAST) ||
         in_range(regnum, ARM_REG_S16, ARM_REG_S31) || in_range(regnum, ARM_REG_ALT_D8, ARM_REG_ALT_D15) ||
         in_range(regnum, ARM_REG_ALT_Q4, ARM_REG_ALT_Q7);
}

int ARMService_Server::RegNotSavedAcrossCLPC(uint16_t regnum) {
  if (regnum == ARM_REG_SP || regnum == ARM_REG_PC)
    return false;
  // The tracing run-time keeps its state in r5 and r6.
  if (fDtraceEnabled && (regnum == ARM_REG_R5 || regnum == ARM_REG_R6))
    return false;
  if (RegisterPreserved(regnum))
    return true;
  if (in_range(regnum, ARM_REG_S0, ARM_REG_VFP_EXTRA_LAST) ||
      in_range(regnum, ARM_REG_D16_LOW, ARM_REG_D31_HIGH) ||
      in_range(regnum, ARM_REG_ALT_D0, ARM_REG_ALT_LAST))
    return false;
  return regnum >= 49;
}
