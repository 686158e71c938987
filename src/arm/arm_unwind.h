// The frame unwinder: from the context of one frame, the context of the frame that called it.
// Strategies in a fixed order: Linux signal frames, frames not set up yet (the link register),
// APCS frame-pointer chains, the link register of code without debug information, code scans of
// prologues and epilogues, the procedure's save information; then returns into the debugger's
// call-break addresses, exception returns, and the caller's frame base.
#pragma once
#include "arm/arm_frame_base.h"
#include "arm/arm_frame_target.h"

// The number under which the debugger holds register reg of a processor mode (low four bits).
uint32_t arm_banked_regnum(uint32_t reg, uint32_t mode);
// The mode-of-frame number when it differs from the one of the mode now, else reg itself.
uint32_t arm_banked_regnum_between(uint32_t reg, uint32_t modeOfFrame, uint32_t modeNow);

// Rewrites *cntx into its caller. 0: a caller was computed, or the end of the stack reached
// (fEndOfStack set, fp and ap 0); 1: the caller's registers come from the next saved state;
// -100: a read failed, or the frame calls itself through a "..zeb.cf." procedure.
int arm_unwind_frame(ArmFrameTarget &target, ArmFrameBaseGuard &guard, ArmFrame *cntx);
// arm_unwind_frame with quiet access, the previous setting restored.
int arm_next_frame(ArmFrameTarget &target, ArmFrameBaseGuard &guard, ArmFrame *cntx);
