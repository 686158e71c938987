// Linux signal frames: the interrupted context of a frame stopped in a signal-return trampoline,
// read from the signal frame the kernel left on the stack (saved registers at sp + 32, or at
// sp + 160 behind the signal information of an rt frame; rN at + 4 x N).
#pragma once
#include "arm/arm_frame_target.h"

// 1: caller holds the interrupted pc, sp and r11 (fp and ap 0) and, when the debugger supports
// generic saved states and discontinuity reasons, the discontinuity (2, or 3 with the signal
// number) and the next generic level, the sixteen registers pushed when the debugger lacks that
// level; 0: cntx.pc is no trampoline; -100: a read or the push failed.
int arm_unwind_signal_frame(ArmFrameTarget &target, const ArmFrame &cntx, ArmFrame *caller,
                            const ArmProc *proc);
