// The frame base of a context (fp and ap): the anchor from which the save slots of its procedure's
// registers are found. F is the caller's stack pointer - 4, so slot k lies at F + RSO + 4k and the
// caller's sp at F + 4, whether F came from a frame size, an APCS frame pointer or a code scan.
#pragma once
#include "arm/arm_frame_target.h"

// The distance between an APCS frame's stored PC and the instruction that stored it, as the last
// successful test found it (8 or 12; 8 at load).
extern uint32_t apcsSavedPcOffset;

// The guard of nested DoReg requests made while a frame base waits for the debugger: depth and
// the innermost callee (borrowed; null when none). Restored on every path.
struct ArmFrameBaseGuard {
  uint32_t depth = 0;
  const ArmFrame *callee = nullptr;
};
constexpr uint32_t kArmFrameBaseMaxDepth = 50;

// 1 a valid APCS frame is headed at fp (it points at the saved PC; LR, SP and r11 below), 0 not,
// -100 its memory cannot be read.
int arm_is_apcs_frame(ArmFrameTarget &target, uint32_t sp, uint32_t fp);
// Sets cntx->fp and ap, and fVirtualFp (the base is only the stack pointer) and fEndOfStack
// ("_start_T" at the start address). callee is the frame cntx's frame called, null for the
// innermost frame.
void arm_compute_frame_base(ArmFrameTarget &target, ArmFrameBaseGuard &guard, ArmFrame *cntx,
                            const ArmSpecials &specials, const ArmFrame *callee);
