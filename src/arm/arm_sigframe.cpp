// Reading the interrupted context out of a Linux signal frame.
#include "arm/arm_sigframe.h"

int arm_unwind_signal_frame(ArmFrameTarget &target, const ArmFrame &cntx, ArmFrame *caller,
                            const ArmProc *proc) {
  int kind = 0;
  int r = target.matchSigreturn(cntx.pc, proc, false, &kind);
  if (r != 1)
    return r;
  // Register n sits at block + 4 x n, hence 60, 52 and 44 for pc, sp and r11. With sp 0x1000 the
  // pc is read at 0x105c, or at 0x10dc in an rt frame.
  uint32_t block = cntx.sp + (kind == 2 ? 160 : 32);
  uint32_t pc, sp, r11;
  // All three are read before caller is touched, so a failure here leaves it unchanged; later
  // failures do not.
  if (!target.readU32(block + 60, kArmSpaceData, &pc) || !target.readU32(block + 52, kArmSpaceData, &sp) ||
      !target.readU32(block + 44, kArmSpaceData, &r11))
    return -100;
  caller->pc = pc;
  caller->sp = sp;
  caller->csp = r11;
  caller->ap = caller->fp = 0;
  const ArmFrameConfig &config = target.config();
  if (!config.genericSavedStates || !config.discontinuityReasons)
    return 1;
  if (kind == 2) {
    uint32_t signal;
    if (!target.readU32(cntx.sp, kArmSpaceData, &signal))
      return -100;
    caller->stackDiscontinuityType = 3;
    caller->stackDiscontinuityExtra = signal;
  } else {
    caller->stackDiscontinuityType = 2;
  }
  caller->genericSavedStateLevel += 1;
  // The level was just raised: going from 0 to 1 with one state already held means an earlier
  // unwind pushed it, and pushing again would duplicate it.
  if (target.numGenericSavedStates() >= caller->genericSavedStateLevel)
    return 1;
  uint32_t regs[16];
  for (uint32_t n = 0; n < 16; n++) {
    if (n == 11) {
      regs[n] = r11;
    } else if (n == 13) {
      regs[n] = sp;
    } else if (n == 15) {
      regs[n] = pc;
    } else if (!target.readU32(block + 4 * n, kArmSpaceData, &regs[n])) {
      return -100;
    }
  }
  return target.pushGenericSavedState(regs) == 1 ? 1 : -100;
}
