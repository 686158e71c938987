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

extern uint32_t thumbWord;     // first halfword in bits 15-0, the second (when known) in 31-16
extern int thumbPrint;         // printing is on for this decode
extern ArmOut *thumbOut;       // the caller's cursor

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
  if (thumbPrint) arm_out_str(thumbOut, text);
}
inline void thumb_reg(uint32_t n) {
  if (thumbPrint) arm_out_str(thumbOut, thumb_reg_text(n));
}
inline void thumb_dec(int32_t v) {
  if (thumbPrint) arm_out_dec(thumbOut, v);
}
inline void thumb_hex(uint32_t v) {
  if (thumbPrint) arm_out_hex(thumbOut, v);
}
inline void thumb_imm(uint32_t v) {
  if (thumbPrint) arm_out_str(thumbOut, arm_imm_text(v));
}
inline void thumb_mnemonic(const char *m) {
  if (thumbPrint) arm_out_padded(thumbOut, m, thumb_mnemonic_width());
}
// reg(a) ", " reg(b) [", " reg(c)]: the common operand runs.
inline void thumb_regs2(uint32_t a, uint32_t b) {
  thumb_reg(a); thumb_s(", "); thumb_reg(b);
}
inline void thumb_regs3(uint32_t a, uint32_t b, uint32_t c) {
  thumb_regs2(a, b); thumb_s(", "); thumb_reg(c);
}
// "{R0,R4,PC}": the registers of a 16-bit list mask in ascending order.
void thumb_print_reg_list(uint32_t mask);
