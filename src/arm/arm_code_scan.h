// Prologue and epilogue code scans: the caller of a frame stopped inside its procedure's
// prologue (registers partly pushed) or epilogue (partly popped), found by simulating the A32
// instructions between the procedure's start and the pc, or between the pc and its end.
#pragma once
#include "arm/arm_frame_target.h"

// Decides whether a scan applies and runs it; on success out->pc, sp, csp, fp and ap are set (fp
// and ap equal to csp). The disassembly mode is 2 and access quiet while it runs, both restored.
bool arm_frame_from_code_scan(ArmFrameTarget &target, const ArmFrame &cntx, ArmFrame *out,
                              const ArmProc &proc);
bool arm_scan_prologue(ArmFrameTarget &target, const ArmFrame &cntx, ArmFrame *out, const ArmProc &proc);
bool arm_scan_epilogue(ArmFrameTarget &target, const ArmFrame &cntx, ArmFrame *out, const ArmProc &proc);
// The word an LDM from SP (inst) loads into reg, read at sp + 4 per listed register below reg.
bool arm_read_popped_reg(ArmFrameTarget &target, const ArmDecodedInst &inst, uint32_t reg, uint32_t sp,
                         uint32_t *value);
// The decoded BL or BLX with immediate goes to a profiling stub ("__zeb_log_fee", "__zeb_prologue",
// "__zeb_epilogue", their far-call veneers; an optional "__wrap_" first).
bool arm_is_profiling_stub_call(ArmFrameTarget &target, const ArmDecodedInst &inst);
