// Prologue analysis and saved-register locations: the scan of a procedure's first instructions
// that finds the registers it saves and how far it moves the stack pointer, and the slot of one
// saved register in a frame described that way.
//
// Save-area layout: from rso (a negative offset from the frame base) one 4-byte slot per saved
// register: the VFP numbers 245-276 in the VFP mask, then 481-512, then r0-r15 in the core mask,
// each run ascending. The VFP mask has one bit per double register (245 + k and 246 + k, k even,
// use bit k / 2; 481-512 use bit 16 + (n - 481) / 2).
#pragma once
#include <stdint.h>

#include "arm/arm_frame_target.h"

// What a scan answers; the fields start as the reply holds them and change as the rules say.
struct ArmRegSave {
  uint32_t RSM = 0, RSO = 0, FRSM = 0, FRAME_SIZE = 0;
  bool infoIsSet = false;
  int64_t infoRSO = 0, infoFrameSize = 0;
};

bool arm_vfp_reg_in_mask(uint32_t regNum, uint32_t vfpMask);
// r0-r15 test the core mask, every other number the VFP mask.
bool arm_reg_in_masks(uint32_t regNum, uint32_t coreMask, uint32_t vfpMask);
// The slot offset of regNum from the frame base; false ("no slot") when the register is in
// neither mask or the layout is impossible (rso above 0 or below -1023, or the walk turning
// positive before the register).
bool arm_reg_save_offset(uint32_t regNum, uint32_t coreMask, uint32_t vfpMask, int64_t rso, int32_t *offset);
// The word in regNum's save slot of proc's frame whose base is base; false when there is no slot
// or it cannot be read.
bool arm_read_save_slot(ArmFrameTarget &target, const ArmProc &proc, uint32_t base, uint32_t regNum,
                        uint32_t *value);
// RegSaveInfoFAdr's scan of the procedure starting at address: 1 with *save filled, 0 when the
// prologue does not match the rules (the outputs then stand as the failing rule left them).
int arm_reg_save_info(ArmFrameTarget &target, uint32_t address, ArmRegSave *save);
// DoRegChipSpecific's offset of register r (already mapped) from the frame base: its slot, moved
// to the other half of a double register for a single float (bt 10) on a big-endian target.
bool arm_reg_slot_offset(uint32_t r, uint32_t coreMask, uint32_t vfpMask, int64_t rso, uint32_t bt,
                         bool bigEndian, int32_t *offset);
