// Questions the frame analyses ask of one decoded instruction (their own copy of the record).
#pragma once
#include <stdint.h>

#include "arm/arm_inst.h"

// A push: STMDB SP! of a list, or STR of one register to [SP, #-4]!; *regs receives the list.
inline bool arm_frame_is_push(const ArmDecodedInst &d, uint32_t *regs) {
  if (d.instClass == ARM_CLASS_STM && d.rd == 13 && d.writeBack && d.preIndex && !d.addOffset) {
    *regs = d.rn & 0xffff;
    return true;
  }
  if (d.instClass == ARM_CLASS_STR && d.rn == 13 && d.preIndex && d.writeBack && !d.addOffset &&
      !d.regOffset && d.rm == 4) {
    *regs = 1u << d.rd;
    return true;
  }
  return false;
}

// MOV rd, rm of a plain register (no shift).
inline bool arm_frame_is_mov_reg(const ArmDecodedInst &d, uint32_t rd, uint32_t rm) {
  return d.instClass == ARM_CLASS_MOV && d.rd == rd && d.regOffset && !d.regShift && d.shiftAmount == 0 &&
         d.rm == rm;
}

// 4 for each of r0-r15 listed in a decoded LDM or STM.
inline int arm_reglist_bytes(const ArmDecodedInst &d) { return 4 * __builtin_popcount(d.rn & 0xffff); }
