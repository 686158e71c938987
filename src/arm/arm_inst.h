// The decoded-instruction record shared by the A32 and Thumb decoders, the instruction classes and
// operand-format numbers, and the process-wide disassembler state.
//
// There is one record, ArmDecodedInst: the decoders write it, everybody else only reads it, and
// each decode overwrites it. `mnemonic` points into decoder storage (the expansion buffer or a
// constant text) and stays valid until the next decode; it is never null after a reset (an empty
// text). Register fields hold register numbers; for branches `rd` holds the signed byte offset as a
// 32-bit pattern. Nothing here is guarded: all calls come from the one serving thread.
#pragma once
#include <stdint.h>
#include <string.h>

#include "arm/arm_class.h"

struct ArmDecodedInst {
  uint32_t instClass;    // ArmInstClass; ARM_CLASS_UNKNOWN when unrecognised
  uint32_t address;      // address of the instruction
  const char *mnemonic;  // as printed, condition filled in (A32)
  uint32_t format;       // ArmOperandFormat; ARM_FMT_NONE when there are no valid operands
  uint32_t rd;
  uint32_t rn;
  uint32_t rm;
  uint8_t cond;  // 0 EQ ... 14 always, 15 NV
  uint8_t op4;
  uint8_t op5;  // low nibble CRm or pair register, high nibble opcode2
  uint32_t regOffset : 1;
  uint32_t shiftType : 3;  // ArmShift
  uint32_t regShift : 1;
  uint32_t shiftAmount : 6;
  uint32_t preIndex : 1;
  uint32_t writeBack : 1;
  uint32_t addOffset : 1;
  uint32_t byteSize : 1;
  uint32_t setsFlags : 1;
  uint32_t variant : 1;
  uint32_t fpSize : 2;  // 0 single, 1 double
  uint32_t thumb : 1;
  uint32_t length;  // bytes
};

enum ArmShift { ARM_LSL = 0, ARM_LSR = 1, ARM_ASR = 2, ARM_ROR = 3, ARM_RRX = 4 };

enum ArmDisassemblyModeValue {
  ARM_MODE_FETCH = 0,        // the decoder reads the word from target memory
  ARM_MODE_PRINT = 1,        // the word is given and text is wanted
  ARM_MODE_DECODE_ONLY = 2,  // the word is given and the record is wanted
};

extern ArmDecodedInst armDecodedInst;
extern uint32_t armDisassemblyMode;
extern uint32_t cpusvc_printOpcode;  // opcode column wanted (the PrintInstruction request's flag)
extern uint32_t armLastInstLength;
extern uint32_t armDecodedInstDirty;  // 1 until the record is first reset after load

// Clears every field, then class 424 and format 100 (mnemonic "").
inline void arm_inst_reset(ArmDecodedInst *record) {
  memset(record, 0, sizeof *record);
  record->instClass = ARM_CLASS_UNKNOWN;
  record->format = ARM_FMT_NONE;
  record->mnemonic = "";
}
// Resets armDecodedInst once after load.
inline void arm_inst_reset_if_dirty(void) {
  if (armDecodedInstDirty) {
    armDecodedInstDirty = 0;
    arm_inst_reset(&armDecodedInst);
  }
}
// Shift normalisation for immediate shift amounts: LSR/ASR 0 -> 32, ROR 0 -> RRX 1.
inline void arm_normalise_shift(ArmDecodedInst *record) {
  if (record->regShift || record->shiftAmount != 0)
    return;
  if (record->shiftType == ARM_LSR || record->shiftType == ARM_ASR) {
    record->shiftAmount = 32;
  } else if (record->shiftType == ARM_ROR) {
    record->shiftType = ARM_RRX;
    record->shiftAmount = 1;
  }
}
