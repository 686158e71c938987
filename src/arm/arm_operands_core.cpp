// The core (non-VFP) operand formats of the A32 printer: branches, data processing, multiplies,
// loads and stores, and the media forms.
#include "arm/arm_operands_internal.h"
#include "target/gadr.h"

namespace arm_internal {
namespace {
// Second operand of the data-processing formats (bit 25 = immediate).
template <bool On> void dp_operand2(const Printer<On> &p, uint32_t w) {
  ArmDecodedInst &r = p.r;
  if (!arm_bit(w, 25)) {
    r.regOffset = 1;
    r.rm = arm_field(w, 3, 0);
    r.regShift = arm_bit(w, 4);
    r.shiftType = arm_field(w, 6, 5);
    r.shiftAmount = r.regShift ? arm_field(w, 11, 8) : arm_field(w, 11, 7);
    arm_normalise_shift(&r);
    p.reg(r.rm);
    if (r.shiftType != 0 || r.regShift || r.shiftAmount != 0) {
      p.s(", ");
      p.s(arm_shift_name(r.shiftType));
      p.s(" ");
      if (r.regShift)
        p.reg(r.shiftAmount);
      else
        p.dec(r.shiftAmount);
    }
    return;
  }
  uint32_t imm8 = arm_field(w, 7, 0), rot = 2 * arm_field(w, 11, 8);
  r.rm = arm_ror32(imm8, rot);
  if (rot != 0 && (imm8 & 3)) {
    p.imm(imm8);
    p.s(", ror ");
    p.imm(rot);
  } else {
    p.imm(r.rm);
  }
}

// Offset fields shared by the word/byte load-stores and the preloads.
void ldst_offset(ArmDecodedInst &r, uint32_t w) {
  r.preIndex = arm_bit(w, 24);
  r.regOffset = arm_bit(w, 25);
  r.addOffset = arm_bit(w, 23);
  r.writeBack = arm_bit(w, 21);
  r.rn = arm_field(w, 19, 16);
  if (r.regOffset) {
    r.rm = arm_field(w, 3, 0);
    r.shiftType = arm_field(w, 6, 5);
    r.shiftAmount = arm_field(w, 11, 7);
    arm_normalise_shift(&r);
  } else {
    r.rm = arm_field(w, 11, 0);
  }
}

// Literal-pool symbol: only an immediate offset from the PC names an address.
template <bool On> void pc_relative_symbol(const Printer<On> &p, uint32_t address) {
  if (p.r.rn == 15 && !p.r.regOffset)
    p.symbol(address + 8 + (p.r.addOffset ? p.r.rm : 0u - p.r.rm));
}

template <bool On> void print_ldm(const Printer<On> &p, uint32_t w) {
  ArmDecodedInst &r = p.r;
  r.preIndex = arm_bit(w, 24);
  r.addOffset = arm_bit(w, 23);
  r.variant = arm_bit(w, 22);
  r.writeBack = arm_bit(w, 21);
  r.rd = arm_field(w, 19, 16);
  r.rn = arm_field(w, 15, 0);
  p.reg(r.rd);
  if (r.writeBack)
    p.s("!");
  p.s(", {");
  bool first = true;
  for (uint32_t n = 0; n < 16; ++n) {
    if (!(r.rn & (1u << n)))
      continue;
    if (!first)
      p.s(",");
    p.reg(n);
    first = false;
  }
  p.s("}");
  if (r.variant)
    p.s("^");
}

template <bool On> void print_branch(const Printer<On> &p, uint32_t address, uint32_t w) {
  ArmDecodedInst &r = p.r;
  r.rd = sign_extend(4 * arm_field(w, 23, 0), 26);
  if (r.instClass == ARM_CLASS_BLX_IMM) {
    r.rd += 2 * arm_bit(w, 24);
    r.cond = 14;
  }
  if (p.on)
    arm_out_hex(p.out, r.rd);
  p.symbol(address + 8 + r.rd);
}

// DP: Rd, Rn, operand 2; DP_MOV without Rn; DP_CMP without Rd (a compare with Rd = PC is the
// p variant).
template <bool On> void print_data_processing(const Printer<On> &p, uint32_t fmt, uint32_t w) {
  ArmDecodedInst &r = p.r;
  if (fmt != ARM_FMT_DP_CMP)
    r.rd = arm_field(w, 15, 12);
  if (fmt != ARM_FMT_DP_MOV)
    r.rn = arm_field(w, 19, 16);
  r.setsFlags = fmt == ARM_FMT_DP_CMP || arm_bit(w, 20);
  r.variant = fmt == ARM_FMT_DP_CMP && arm_field(w, 15, 12) == 15;
  if (fmt != ARM_FMT_DP_CMP) {
    p.reg(r.rd);
    p.s(", ");
  }
  if (fmt != ARM_FMT_DP_MOV) {
    p.reg(r.rn);
    p.s(", ");
  }
  dp_operand2(p, w);
}

// The multiplies: MUL and MLA (Rd in bits 19-16), the long forms (RdLo first), the halfword
// forms, and the dual and sum-of-differences forms whose variant bit is bit 5.
template <bool On> void print_multiply(const Printer<On> &p, uint32_t fmt, uint32_t w) {
  ArmDecodedInst &r = p.r;
  uint32_t b1512 = arm_field(w, 15, 12), b1916 = arm_field(w, 19, 16), b30 = arm_field(w, 3, 0);
  uint32_t b118 = arm_field(w, 11, 8);
  switch (fmt) {
    case ARM_FMT_MUL:
    case ARM_FMT_MLA:
      r.setsFlags = arm_bit(w, 20);
      r.rd = b1916;
      r.rn = b30;
      r.rm = b118;
      p.regs({r.rd, r.rn, r.rm}, ", ", "");
      if (fmt == ARM_FMT_MLA) {
        r.op4 = b1512;
        p.s(", ");
        p.reg(r.op4);
      }
      return;
    case ARM_FMT_MULL:
    case ARM_FMT_MLAL:
      r.rd = b1512;
      r.rn = b1916;
      r.rm = b30;
      r.op4 = b118;
      r.setsFlags = arm_bit(w, 20);  // UMULLS and the other S forms set the flags too
      p.regs({r.rd, r.rn, r.rm, r.op4}, ", ", " ");
      return;
    case ARM_FMT_SMUL:
      r.rd = b1916;
      r.rn = b30;
      r.rm = b118;
      p.regs({r.rd, r.rn, r.rm}, ", ", " ");
      return;
    case ARM_FMT_SMLA:
      r.rd = b1916;
      r.rn = b30;
      r.rm = b118;
      r.op4 = b1512;
      p.regs({r.rd, r.rn, r.rm, r.op4}, ", ", " ");
      return;
    case ARM_FMT_SMLAD:
    case ARM_FMT_USADA8:
      r.rd = b1916;
      r.rn = b30;
      r.rm = b118;
      r.op4 = b1512;
      if (fmt == ARM_FMT_SMLAD)
        r.variant = arm_bit(w, 5);
      p.regs({r.rd, r.rn, r.rm, r.op4}, ", ", "");
      return;
    case ARM_FMT_SMLALD:
    case ARM_FMT_UMAAL:
      r.rd = b1512;
      r.rn = b1916;
      r.rm = b30;
      r.op4 = b118;
      if (fmt == ARM_FMT_SMLALD)
        r.variant = arm_bit(w, 5);
      p.regs({r.rd, r.rn, r.rm, r.op4}, ", ", "");
      return;
    default:  // SMUAD, USAD8
      r.rd = b1916;
      r.rn = b30;
      r.rm = b118;
      if (fmt == ARM_FMT_SMUAD)
        r.variant = arm_bit(w, 5);
      p.regs({r.rd, r.rn, r.rm}, ", ", "");
      return;
  }
}

// Word and byte (LDST), halfword and doubleword (LDST_EXTRA) loads and stores, and the preloads.
template <bool On> void print_load_store(const Printer<On> &p, uint32_t fmt, uint32_t address, uint32_t w) {
  ArmDecodedInst &r = p.r;
  if (fmt == ARM_FMT_LDST_EXTRA) {
    r.preIndex = arm_bit(w, 24);
    r.addOffset = arm_bit(w, 23);
    r.writeBack = arm_bit(w, 21);
    r.regOffset = !arm_bit(w, 22);
    r.rd = arm_field(w, 15, 12);
    r.rn = arm_field(w, 19, 16);
    r.rm = r.regOffset ? arm_field(w, 3, 0) : arm_field(w, 3, 0) + 16 * arm_field(w, 11, 8);
  } else if (fmt == ARM_FMT_LDST) {
    r.byteSize = arm_bit(w, 22);
    r.rd = arm_field(w, 15, 12);
    ldst_offset(r, w);
  } else {  // PLD: no register, always an offset address
    r.cond = 14;
    ldst_offset(r, w);
    r.preIndex = 1;
  }
  if (fmt != ARM_FMT_PLD) {
    p.reg(r.rd);
    p.s(",");
  }
  if (p.on)
    arm_print_mem_operand(1, p.out, &r);
  pc_relative_symbol(p, address);
}

// SWP and the exclusive and acquire-release loads and stores.
template <bool On> void print_synchronisation(const Printer<On> &p, uint32_t fmt, uint32_t w) {
  ArmDecodedInst &r = p.r;
  uint32_t b1512 = arm_field(w, 15, 12), b1916 = arm_field(w, 19, 16), b30 = arm_field(w, 3, 0);
  if (fmt == ARM_FMT_SWP) {
    r.byteSize = arm_bit(w, 22);
    r.rd = b1512;
    r.rn = b30;
    r.rm = b1916;
    p.reg(r.rd);
    p.s(",");
    p.reg(r.rn);
    p.s(",[");
    p.reg(r.rm);
    p.s("]");
    return;
  }
  r.preIndex = 1;
  r.addOffset = 1;
  r.rn = b1916;
  r.byteSize = arm_field(w, 22, 21) == 2;
  r.rd = fmt == ARM_FMT_LDREX ? b1512 : b30;
  r.op5 = r.rd + 1;
  if (fmt == ARM_FMT_STREX) {
    r.op4 = b1512;
    p.reg(r.op4);
    p.s(", ");
  }
  p.reg(r.rd);
  p.s(", ");
  if (r.instClass == ARM_CLASS_LDREXD || (fmt == ARM_FMT_STREX && r.instClass == ARM_CLASS_STREXD)) {
    p.reg(r.rd + 1);
    p.s(", ");
  }
  p.s("[");
  p.reg(r.rn);
  p.s("]");
}

// Register-only media forms: BX, CLZ, the saturating adds, the parallel adds, SEL and the reverses.
template <bool On> void print_registers(const Printer<On> &p, uint32_t fmt, uint32_t w) {
  ArmDecodedInst &r = p.r;
  uint32_t b1512 = arm_field(w, 15, 12), b1916 = arm_field(w, 19, 16), b30 = arm_field(w, 3, 0);
  switch (fmt) {
    case ARM_FMT_BX:
      r.rd = b30;
      p.reg(r.rd);
      return;
    case ARM_FMT_CLZ:
    case ARM_FMT_REV:
      r.rd = b1512;
      r.rn = b30;
      p.regs({r.rd, r.rn}, ", ", fmt == ARM_FMT_CLZ ? " " : "");
      return;
    case ARM_FMT_QADD:
      r.rd = b1512;
      r.rn = b30;
      r.rm = b1916;
      p.regs({r.rd, r.rn, r.rm}, ", ", " ");
      return;
    default:  // PARALLEL, SEL
      r.rd = b1512;
      r.rn = b1916;
      r.rm = b30;
      p.regs({r.rd, r.rn, r.rm}, ", ", "");
      return;
  }
}

// Extends with an optional rotation (XTA adds Rn).
template <bool On> void print_extend(const Printer<On> &p, uint32_t fmt, uint32_t w) {
  ArmDecodedInst &r = p.r;
  r.rd = arm_field(w, 15, 12);
  r.rm = arm_field(w, 3, 0);
  r.regOffset = 1;
  if (fmt == ARM_FMT_XTA)
    r.rn = arm_field(w, 19, 16);
  if (arm_field(w, 11, 10)) {
    r.shiftType = ARM_ROR;
    r.shiftAmount = 8 * arm_field(w, 11, 10);
  }
  if (fmt == ARM_FMT_XTA)
    p.regs({r.rd, r.rn, r.rm}, ", ", "");
  else
    p.regs({r.rd, r.rm}, ", ", "");
  if (r.shiftAmount) {
    p.s(", ROR ");
    p.dec(r.shiftAmount);
  }
}

// SSAT, USAT with their optional shift; the 16-bit forms without.
template <bool On> void print_saturate(const Printer<On> &p, uint32_t fmt, uint32_t w) {
  ArmDecodedInst &r = p.r;
  bool is_signed = r.instClass == ARM_CLASS_SSAT || r.instClass == ARM_CLASS_SSAT16;
  r.rd = arm_field(w, 15, 12);
  r.rm = arm_field(w, 3, 0);
  r.regOffset = 1;
  r.rn = (fmt == ARM_FMT_SAT ? arm_field(w, 20, 16) : arm_field(w, 19, 16)) + (is_signed ? 1 : 0);
  uint32_t sh = arm_field(w, 11, 6);
  if (fmt == ARM_FMT_SAT) {
    r.shiftAmount = sh / 2;
    if (sh & 1) {
      r.shiftType = ARM_ASR;
      if (r.shiftAmount == 0)
        r.shiftAmount = 32;
    }
  }
  p.reg(r.rd);
  p.s(", ");
  p.dec(r.rn);
  p.s(", ");
  p.reg(r.rm);
  if (fmt == ARM_FMT_SAT && sh != 0) {
    p.s((sh & 1) ? ", ASR " : ", LSL ");
    p.dec(r.shiftAmount);
  }
}

template <bool On> void print_pack(const Printer<On> &p, uint32_t w) {
  ArmDecodedInst &r = p.r;
  r.rd = arm_field(w, 15, 12);
  r.rn = arm_field(w, 19, 16);
  r.rm = arm_field(w, 3, 0);
  r.regOffset = 1;
  r.shiftAmount = arm_field(w, 11, 7);
  if (arm_bit(w, 6)) {
    r.shiftType = ARM_ASR;
    if (r.shiftAmount == 0)
      r.shiftAmount = 32;
  }
  p.regs({r.rd, r.rn, r.rm}, ", ", "");
  if (arm_bit(w, 6)) {
    p.s(", ASR ");
    p.dec(r.shiftAmount);
  } else if (r.shiftAmount) {
    p.s(", LSL ");
    p.dec(r.shiftAmount);
  }
}

// Bit-field extract, insert and clear; MOVW and MOVT.
template <bool On> void print_bitfield_move(const Printer<On> &p, uint32_t fmt, uint32_t w) {
  ArmDecodedInst &r = p.r;
  r.rd = arm_field(w, 15, 12);
  if (fmt == ARM_FMT_MOVW || fmt == ARM_FMT_MOVT) {
    r.rm = 4096 * arm_field(w, 19, 16) + arm_field(w, 11, 0);
    p.reg(r.rd);
    p.s(", ");
    p.imm(r.rm);
    return;
  }
  r.rm = arm_field(w, 11, 7);
  r.op4 = arm_field(w, 20, 16) + 1 - (fmt == ARM_FMT_BFX ? 0 : r.rm);
  if (fmt != ARM_FMT_BFC)
    r.rn = arm_field(w, 3, 0);
  p.reg(r.rd);
  p.s(", ");
  if (fmt != ARM_FMT_BFC) {
    p.reg(r.rn);
    p.s(", ");
  }
  p.dec(r.rm);
  p.s(", ");
  p.dec(r.op4);
}

}  // namespace

// The format table of the core formats: each family prints its formats; the coprocessor and
// system formats are the other half (arm_operands_system.cpp).
template <bool On> bool print_core_format(const Printer<On> &p, uint32_t fmt, uint32_t address, uint32_t w) {
  switch (fmt) {
    case ARM_FMT_BRANCH:
      print_branch(p, address, w);
      return true;
    case ARM_FMT_DP:
    case ARM_FMT_DP_MOV:
    case ARM_FMT_DP_CMP:
      print_data_processing(p, fmt, w);
      return true;
    case ARM_FMT_MUL:
    case ARM_FMT_MLA:
    case ARM_FMT_MULL:
    case ARM_FMT_MLAL:
    case ARM_FMT_SMUL:
    case ARM_FMT_SMLA:
    case ARM_FMT_SMLAD:
    case ARM_FMT_SMLALD:
    case ARM_FMT_UMAAL:
    case ARM_FMT_SMUAD:
    case ARM_FMT_USAD8:
    case ARM_FMT_USADA8:
      print_multiply(p, fmt, w);
      return true;
    case ARM_FMT_LDST:
    case ARM_FMT_LDST_EXTRA:
    case ARM_FMT_PLD:
      print_load_store(p, fmt, address, w);
      return true;
    case ARM_FMT_LDM:
      print_ldm(p, w);
      return true;
    case ARM_FMT_SWP:
    case ARM_FMT_LDREX:
    case ARM_FMT_STREX:
    case ARM_FMT_STL:
      print_synchronisation(p, fmt, w);
      return true;
    case ARM_FMT_BX:
    case ARM_FMT_CLZ:
    case ARM_FMT_QADD:
    case ARM_FMT_PARALLEL:
    case ARM_FMT_SEL:
    case ARM_FMT_REV:
      print_registers(p, fmt, w);
      return true;
    case ARM_FMT_XTA:
    case ARM_FMT_XT:
      print_extend(p, fmt, w);
      return true;
    case ARM_FMT_SAT:
    case ARM_FMT_SAT16:
      print_saturate(p, fmt, w);
      return true;
    case ARM_FMT_PKH:
      print_pack(p, w);
      return true;
    case ARM_FMT_BFX:
    case ARM_FMT_BFI:
    case ARM_FMT_BFC:
    case ARM_FMT_MOVW:
    case ARM_FMT_MOVT:
      print_bitfield_move(p, fmt, w);
      return true;
    default:
      return print_system_format(p, fmt, address, w);
  }
}

template bool print_core_format(const Printer<true> &, uint32_t, uint32_t, uint32_t);
template bool print_core_format(const Printer<false> &, uint32_t, uint32_t, uint32_t);

}  // namespace arm_internal
