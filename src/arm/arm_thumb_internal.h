// Internal to the Thumb disassembler: the state shared by the entry and the two decoders for one
// decode (the instruction's address is the record's), and the small printing helpers over it.
// Not for use outside src/arm.
//
// thumbOut is the caller's cursor (may be null when thumbPrint is 0); every print helper writes
// only while thumbPrint is set.
#pragma once
#include <stdint.h>

#include "arm/arm_bits.h"
#include "arm/arm_inst.h"
#include "arm/arm_out.h"
#include "arm/arm_regtext.h"

// Print kinds of the Thumb decoders: one operand layout each (51-82 for 16-bit encodings, 100-158
// for 32-bit ones; NONE prints nothing).
enum ThumbPrintKind {
  THUMB_KIND_SHIFT_IMM = 51,
  THUMB_KIND_ADDSUB_REG = 52,
  THUMB_KIND_IMM8 = 53,
  THUMB_KIND_ALU = 54,
  THUMB_KIND_HIGH_REG = 55,
  THUMB_KIND_LDR_LITERAL = 56,
  THUMB_KIND_LDST_REG = 57,
  THUMB_KIND_LDST_REG_EXTRA = 58,
  THUMB_KIND_LDST_IMM = 59,
  THUMB_KIND_LDSTH_IMM = 60,
  THUMB_KIND_LDST_SP = 61,
  THUMB_KIND_ADD_PC_SP = 62,
  THUMB_KIND_ADJUST_SP = 63,
  THUMB_KIND_PUSH_POP = 64,
  THUMB_KIND_LDM_STM = 65,
  THUMB_KIND_BRANCH_COND = 66,
  THUMB_KIND_IMM8_ONLY = 67,
  THUMB_KIND_BRANCH = 68,
  THUMB_KIND_BL_PAIR = 69,
  THUMB_KIND_ADDSUB_IMM3 = 70,
  THUMB_KIND_NONE = 73,
  THUMB_KIND_TWO_REGS = 77,
  THUMB_KIND_CPS = 78,
  THUMB_KIND_SETEND = 79,
  THUMB_KIND_CBZ = 80,
  THUMB_KIND_IT = 81,
  THUMB_KIND_HLT = 82,
  THUMB_KIND_DP_IMM = 100,
  THUMB_KIND_MOV_IMM = 101,
  THUMB_KIND_CMP_IMM = 102,
  THUMB_KIND_ADDW = 103,
  THUMB_KIND_MOVW = 104,
  THUMB_KIND_BFX = 105,
  THUMB_KIND_SAT = 106,
  THUMB_KIND_SAT16 = 107,
  THUMB_KIND_BFI = 108,
  THUMB_KIND_BFC = 109,
  THUMB_KIND_DP_REG = 110,
  THUMB_KIND_MOV_REG = 111,
  THUMB_KIND_CMP_REG = 112,
  THUMB_KIND_PKH = 113,
  THUMB_KIND_SHIFT_REG = 114,
  THUMB_KIND_EXTEND_ADD = 115,
  THUMB_KIND_EXTEND = 116,
  THUMB_KIND_THREE_REGS = 117,
  THUMB_KIND_QADD = 118,
  THUMB_KIND_REV_CLZ = 119,
  THUMB_KIND_MLA = 120,
  THUMB_KIND_MUL = 121,
  THUMB_KIND_MULL = 122,
  THUMB_KIND_MLAL = 123,
  THUMB_KIND_TABLE_BRANCH = 124,
  THUMB_KIND_BRANCH_COND_W = 125,
  THUMB_KIND_MRS = 126,
  THUMB_KIND_MSR = 127,
  THUMB_KIND_CPS_W = 128,
  THUMB_KIND_BXJ = 129,
  THUMB_KIND_SUBS_PC_LR = 130,
  THUMB_KIND_LDST_W = 135,
  THUMB_KIND_PRELOAD = 136,
  THUMB_KIND_RFE = 137,
  THUMB_KIND_SRS = 138,
  THUMB_KIND_LDM_STM_W = 139,
  THUMB_KIND_LDRD_STRD = 140,
  THUMB_KIND_LDREX = 141,
  THUMB_KIND_STREX = 142,
  THUMB_KIND_BRANCH_W = 143,
  THUMB_KIND_SMI = 144,
  THUMB_KIND_EXCL_LOAD = 145,
  THUMB_KIND_EXCL_LOAD_D = 146,
  THUMB_KIND_EXCL_STORE = 147,
  THUMB_KIND_EXCL_STORE_D = 148,
  THUMB_KIND_DUAL_MUL = 149,
  THUMB_KIND_DUAL_MLA = 150,
  THUMB_KIND_DUAL_MLAL = 151,
  THUMB_KIND_BARRIER = 152,
  THUMB_KIND_DBG = 153,
  THUMB_KIND_NEON_LDST = 154,
  THUMB_KIND_IMM16 = 155,
  THUMB_KIND_MRS_BANKED = 156,
  THUMB_KIND_MSR_BANKED = 157,
  THUMB_KIND_TT = 158,
};

extern uint32_t thumbWord;  // first halfword in bits 15-0, the second (when known) in 31-16
extern int thumbPrint;      // printing is on for this decode
extern ArmOut *thumbOut;    // the caller's cursor

// Decoders: the 16-bit one handles every first halfword and hands 32-bit encodings on; both fill
// armDecodedInst, store the print kind (-1 when unrecognised) and return the length.
int thumb_decode16(int printFlag, ArmOut *out, int *kindOut);
int thumb_decode32(ArmDecodedInst *record, uint32_t hw2, int *kindOut);
int thumb_decode_coproc(ArmDecodedInst *record, uint32_t hw2);

// The value of the low `bits` bits of v sign-extended to 32 bits.
inline uint32_t thumb_sign_extend(uint32_t v, int bits) {
  uint32_t m = 1u << (bits - 1);
  v &= (m << 1) - 1;
  return (v ^ m) - m;
}
// hw1 (the low half of thumbWord) in bits 31-16 and hw2 in bits 15-0: the A32 shape.
inline uint32_t thumb_with_high_half(uint32_t hw2) { return (thumbWord << 16) | (hw2 & 0xffff); }

// The opcode column is on, or the mode gives the word (symbols then carry the address).
bool thumb_output_wanted(void);
// Library text for a value with hw1 in bits 31-16 (a 16-bit instruction: zero below).
bool thumb_cpuinfo_text(uint32_t value, uint32_t address, ArmOut *out, int width);
// Library mode: " (%s)" symbol of a PC-relative literal load or preload of the given kind.
void thumb_pcrel_annotation(const ArmDecodedInst *record, int kind);
// Branch target text of a signed offset from the instruction's address + 4.
void thumb_print_branch_target(uint32_t offset);
// "%s" of rm, then ", <shift> <register or amount>" when a shift is present (normalised first).
void thumb_print_shifted_reg(ArmDecodedInst *record);

inline void thumb_s(const char *text) {
  if (thumbPrint)
    arm_out_str(thumbOut, text);
}
inline void thumb_reg(uint32_t n) {
  if (thumbPrint)
    arm_out_str(thumbOut, thumb_reg_text(n));
}
inline void thumb_dec(int32_t v) {
  if (thumbPrint)
    arm_out_dec(thumbOut, v);
}
inline void thumb_hex(uint32_t v) {
  if (thumbPrint)
    arm_out_hex(thumbOut, v);
}
inline void thumb_imm(uint32_t v) {
  if (thumbPrint)
    arm_out_str(thumbOut, arm_imm_text(v));
}
inline void thumb_mnemonic(const char *m) {
  if (thumbPrint)
    arm_out_padded(thumbOut, m, thumb_mnemonic_width());
}
// reg(a) ", " reg(b) [", " reg(c)]: the common operand runs.
inline void thumb_regs2(uint32_t a, uint32_t b) {
  thumb_reg(a);
  thumb_s(", ");
  thumb_reg(b);
}
inline void thumb_regs3(uint32_t a, uint32_t b, uint32_t c) {
  thumb_regs2(a, b);
  thumb_s(", ");
  thumb_reg(c);
}
// "{R0,R4,PC}": the registers of a 16-bit list mask in ascending order.
void thumb_print_reg_list(uint32_t mask);
