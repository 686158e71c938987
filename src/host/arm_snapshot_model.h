// A recorded stop (arm_snapshot.h) as the debugger's target model: its memory, frame-0
// registers, procedures with their frame information, sections, start address and CPU, so that
// the hosted service walks the recorded stack. The frames walked so far answer DoReg the way a
// debugger does, from the save slots of the frames below.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "host/arm_snapshot.h"
#include "host/arm_target_model.h"

// One frame of a walk.
struct ArmWalkedFrame {
  uint32_t pc = 0, sp = 0, fp = 0, level = 0;  // level: the generic saved-state level
  uint32_t csp = 0;                            // r11
  bool virtualFp = false;                      // fp is only the stack pointer
};

// Fills the model (which must be empty) from the snapshot.
void arm_snapshot_to_model(const ArmSnapshot &snap, ArmTargetModel *model);

// The value of reg in the frame `callee` of a walk (innermost first): the register at the level
// where the callee's run of frames starts, replaced by each save slot of the frames of that run
// below the callee (a frame at its procedure's first instruction has saved nothing). regAt reads
// a register of a level. False when callee is not in the walk or a value cannot be read.
bool arm_walked_frame_reg(const ArmSnapshot &snap, const std::vector<ArmWalkedFrame> &walk,
                          const ArmWalkedFrame &callee, uint32_t reg,
                          const std::function<bool(uint32_t level, uint32_t reg, uint32_t *value)> &regAt,
                          uint32_t *value);

// The reference debugger's frames that a walk is compared with: gdb's own M-profile exception
// frames (pc = EXC_RETURN), which a walk crosses in one step, and trailing frames of pc 0 past
// the entry procedure are left out.
std::vector<ArmSnapshotFrame> arm_snapshot_reference_frames(const ArmSnapshot &snap);
// The frames where a walk and the reference differ in pc, sp, r11 or frame base (CFA - 4 unless
// the walk's is only the stack pointer), one table line each; empty when they agree.
std::string arm_snapshot_differences(const ArmSnapshot &snap, const std::vector<ArmWalkedFrame> &walk);
