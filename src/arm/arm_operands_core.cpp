// The core (non-VFP) operand formats of the A32 printer.
#include "arm/arm_operands_internal.h"
#include "target/gadr.h"

namespace arm_internal {
namespace {
template <bool On>
void bad_opcode(const Printer<On> &p, uint32_t address) {
  p.s("Bad opcode");
  arm_inst_reset(&p.r);
  p.r.address = address;
  p.r.length = 4;
}

// Second operand of the data-processing formats (bit 25 = immediate).
template <bool On>
void dp_operand2(const Printer<On> &p, uint32_t w) {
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
template <bool On>
void pc_relative_symbol(const Printer<On> &p, uint32_t address) {
  if (p.r.rn == 15 && !p.r.regOffset)
    p.symbol(address + 8 + (p.r.addOffset ? p.r.rm : 0u - p.r.rm));
}

template <bool On>
void print_ldm(const Printer<On> &p, uint32_t w) {
  ArmDecodedInst &r = p.r;
  r.preIndex = arm_bit(w, 24);
  r.addOffset = arm_bit(w, 23);
  r.variant = arm_bit(w, 22);
  r.writeBack = arm_bit(w, 21);
  r.rd = arm_field(w, 19, 16);
  r.rn = arm_field(w, 15, 0);
  p.reg(r.rd);
  if (r.writeBack) p.s("!");
  p.s(", {");
  bool first = true;
  for (uint32_t n = 0; n < 16; ++n) {
    if (!(r.rn & (1u << n))) continue;
    if (!first) p.s(",");
    p.reg(n);
    first = false;
  }
  p.s("}");
  if (r.variant) p.s("^");
}

// VFP load/store multiple: count registers from first, wrapping from 31 to 0, at most 32.

template <bool On>
void print_cps(const Printer<On> &p, uint32_t w) {
  ArmDecodedInst &r = p.r;
  r.cond = 14;
  r.rd = arm_field(w, 4, 0);
  r.rn = arm_field(w, 8, 6);
  r.rm = arm_field(w, 19, 17);
  if (arm_bit(w, 19)) {
    if (arm_bit(w, 8)) p.s("a");
    if (arm_bit(w, 7)) p.s("i");
    if (arm_bit(w, 6)) p.s("f");
    if (arm_bit(w, 17)) p.s(", ");
  }
  if (arm_bit(w, 17)) p.s(arm_mode_name(r.rd));
}

}  // namespace

template <bool On>
bool print_core_format(const Printer<On> &p, uint32_t fmt, uint32_t address, uint32_t w) {
  ArmDecodedInst &r = p.r;
  uint32_t b1512 = arm_field(w, 15, 12), b1916 = arm_field(w, 19, 16), b30 = arm_field(w, 3, 0), b118 = arm_field(w, 11, 8);
  switch (fmt) {
    case ARM_FMT_BRANCH:
      r.rd = sign_extend(4 * arm_field(w, 23, 0), 26);
      if (r.instClass == ARM_CLASS_BLX_IMM) {
        r.rd += 2 * arm_bit(w, 24);
        r.cond = 14;
      }
      if (p.on) arm_out_hex(p.out, r.rd);
      p.symbol(address + 8 + r.rd);
      return true;
    case ARM_FMT_DP: case ARM_FMT_DP_MOV: case ARM_FMT_DP_CMP:
      if (fmt != ARM_FMT_DP_CMP) r.rd = b1512;
      if (fmt != ARM_FMT_DP_MOV) r.rn = b1916;
      r.setsFlags = fmt == ARM_FMT_DP_CMP || arm_bit(w, 20);
      r.variant = fmt == ARM_FMT_DP_CMP && b1512 == 15;
      if (fmt != ARM_FMT_DP_CMP) { p.reg(r.rd); p.s(", "); }
      if (fmt != ARM_FMT_DP_MOV) { p.reg(r.rn); p.s(", "); }
      dp_operand2(p, w);
      return true;
    case ARM_FMT_MUL: case ARM_FMT_MLA:
      r.setsFlags = arm_bit(w, 20);
      r.rd = b1916; r.rn = b30; r.rm = b118;
      p.reg(r.rd); p.s(", "); p.reg(r.rn); p.s(", "); p.reg(r.rm);
      if (fmt == ARM_FMT_MLA) { r.op4 = b1512; p.s(", "); p.reg(r.op4); }
      return true;
    case ARM_FMT_LDST:
      r.byteSize = arm_bit(w, 22);
      r.rd = b1512;
      ldst_offset(r, w);
      p.reg(r.rd); p.s(",");
      if (p.on) arm_print_mem_operand(1, p.out, &r);
      pc_relative_symbol(p, address);
      return true;
    case ARM_FMT_LDM: print_ldm(p, w); return true;
    case ARM_FMT_MCR: case ARM_FMT_CDP:
      r.rd = b118;
      r.rn = fmt == ARM_FMT_MCR ? arm_field(w, 23, 21) : arm_field(w, 23, 20);
      r.rm = b1512; r.op4 = b1916; r.op5 = b30 + 16 * arm_field(w, 7, 5);
      p.dec(r.rd); p.s(","); p.dec(r.rn); p.s(",");
      if (fmt == ARM_FMT_MCR) p.reg(r.rm); else p.creg(r.rm);
      p.s(","); p.creg(r.op4); p.s(","); p.creg(b30); p.s(","); p.dec(arm_field(w, 7, 5));
      return true;
    case ARM_FMT_LDC:
      r.preIndex = arm_bit(w, 24); r.addOffset = arm_bit(w, 23); r.byteSize = arm_bit(w, 22); r.writeBack = arm_bit(w, 21);
      r.op4 = b118; r.rd = b1512; r.rn = b1916; r.rm = 4 * arm_field(w, 7, 0);
      p.reg(r.rd); p.s(",");
      if (p.on) arm_print_mem_operand(1, p.out, &r);
      return true;
    case ARM_FMT_SWI: r.rd = arm_field(w, 23, 0); p.imm(r.rd); return true;
    case ARM_FMT_MRS:
      r.rd = b1512; r.rn = 2 * arm_bit(w, 22) + arm_bit(w, 16);
      p.reg(r.rd); p.s(", "); p.s(arm_status_reg_name(r.rn));
      return true;
    case ARM_FMT_MSR:
      r.rd = b1916 + (arm_bit(w, 22) ? 20 : 4);
      r.regOffset = !arm_bit(w, 25);
      if (r.regOffset && arm_field(w, 11, 4) != 0) { bad_opcode(p, address); return true; }
      r.rn = r.regOffset ? b30 : arm_ror32(arm_field(w, 7, 0), 2 * b118);
      p.s(arm_msr_field_name(r.rd)); p.s(",");
      if (r.regOffset) p.reg(r.rn); else p.imm(r.rn);
      return true;
    case ARM_FMT_SWP:
      r.byteSize = arm_bit(w, 22); r.rd = b1512; r.rn = b30; r.rm = b1916;
      p.reg(r.rd); p.s(","); p.reg(r.rn); p.s(",["); p.reg(r.rm); p.s("]");
      return true;
    case ARM_FMT_MULL: case ARM_FMT_MLAL:
      r.rd = b1512; r.rn = b1916; r.rm = b30; r.op4 = b118;
      r.setsFlags = arm_bit(w, 20);  // UMULLS and the other S forms set the flags too
      p.regs({r.rd, r.rn, r.rm, r.op4}, ", ", " ");
      return true;
    case ARM_FMT_LDST_EXTRA:
      r.preIndex = arm_bit(w, 24); r.addOffset = arm_bit(w, 23); r.writeBack = arm_bit(w, 21); r.regOffset = !arm_bit(w, 22);
      r.rd = b1512; r.rn = b1916; r.rm = r.regOffset ? b30 : b30 + 16 * b118;
      p.reg(r.rd); p.s(",");
      if (p.on) arm_print_mem_operand(1, p.out, &r);
      pc_relative_symbol(p, address);
      return true;
    case ARM_FMT_BX: r.rd = b30; p.reg(r.rd); return true;
    case ARM_FMT_CLZ: r.rd = b1512; r.rn = b30; p.regs({r.rd, r.rn}, ", ", " "); return true;
    case ARM_FMT_QADD: r.rd = b1512; r.rn = b30; r.rm = b1916; p.regs({r.rd, r.rn, r.rm}, ", ", " "); return true;
    case ARM_FMT_SMUL: r.rd = b1916; r.rn = b30; r.rm = b118; p.regs({r.rd, r.rn, r.rm}, ", ", " "); return true;
    case ARM_FMT_SMLA:
      r.rd = b1916; r.rn = b30; r.rm = b118; r.op4 = b1512;
      p.regs({r.rd, r.rn, r.rm, r.op4}, ", ", " ");
      return true;
    case ARM_FMT_MIA:
      r.rd = arm_field(w, 7, 5); r.rn = b30; r.rm = b1512;
      if (r.rd != 0) { bad_opcode(p, address); return true; }
      p.s("acc0, "); p.reg(r.rn); p.s(", "); p.reg(r.rm);
      return true;
    case ARM_FMT_MAR:
      if (arm_bit(w, 20)) {
        r.rd = b1512; r.rn = b1916; r.rm = arm_field(w, 2, 0);
        if (r.rm != 0) { bad_opcode(p, address); return true; }
        p.reg(r.rd); p.s(", "); p.reg(r.rn); p.s(", acc0");
      } else {
        r.rd = arm_field(w, 2, 0); r.rn = b1512; r.rm = b1916;
        if (r.rd != 0) { bad_opcode(p, address); return true; }
        p.s("acc0, "); p.reg(r.rn); p.s(", "); p.reg(r.rm);
      }
      return true;
    case ARM_FMT_NONE_OPS:
      if (r.instClass == ARM_CLASS_CLREX) r.cond = 14;
      return true;
    case ARM_FMT_PARALLEL: case ARM_FMT_SEL:
      r.rd = b1512; r.rn = b1916; r.rm = b30; p.regs({r.rd, r.rn, r.rm}, ", ", "");
      return true;
    case ARM_FMT_XTA: case ARM_FMT_XT:
      r.rd = b1512; r.rm = b30; r.regOffset = 1;
      if (fmt == ARM_FMT_XTA) r.rn = b1916;
      if (arm_field(w, 11, 10)) { r.shiftType = ARM_ROR; r.shiftAmount = 8 * arm_field(w, 11, 10); }
      if (fmt == ARM_FMT_XTA) p.regs({r.rd, r.rn, r.rm}, ", ", ""); else p.regs({r.rd, r.rm}, ", ", "");
      if (r.shiftAmount) { p.s(", ROR "); p.dec(r.shiftAmount); }
      return true;
    case ARM_FMT_SAT: case ARM_FMT_SAT16: {
      bool is_signed = r.instClass == ARM_CLASS_SSAT || r.instClass == ARM_CLASS_SSAT16;
      r.rd = b1512; r.rm = b30; r.regOffset = 1;
      r.rn = (fmt == ARM_FMT_SAT ? arm_field(w, 20, 16) : b1916) + (is_signed ? 1 : 0);
      uint32_t sh = arm_field(w, 11, 6);
      if (fmt == ARM_FMT_SAT) {
        r.shiftAmount = sh / 2;
        if (sh & 1) { r.shiftType = ARM_ASR; if (r.shiftAmount == 0) r.shiftAmount = 32; }
      }
      p.reg(r.rd); p.s(", "); p.dec(r.rn); p.s(", "); p.reg(r.rm);
      if (fmt == ARM_FMT_SAT && sh != 0) { p.s((sh & 1) ? ", ASR " : ", LSL "); p.dec(r.shiftAmount); }
      return true;
    }
    case ARM_FMT_PKH:
      r.rd = b1512; r.rn = b1916; r.rm = b30; r.regOffset = 1; r.shiftAmount = arm_field(w, 11, 7);
      if (arm_bit(w, 6)) { r.shiftType = ARM_ASR; if (r.shiftAmount == 0) r.shiftAmount = 32; }
      p.regs({r.rd, r.rn, r.rm}, ", ", "");
      if (arm_bit(w, 6)) { p.s(", ASR "); p.dec(r.shiftAmount); }
      else if (r.shiftAmount) { p.s(", LSL "); p.dec(r.shiftAmount); }
      return true;
    case ARM_FMT_SMLAD:
      r.rd = b1916; r.rn = b30; r.rm = b118; r.op4 = b1512; r.variant = arm_bit(w, 5);
      p.regs({r.rd, r.rn, r.rm, r.op4}, ", ", "");
      return true;
    case ARM_FMT_SMLALD: case ARM_FMT_UMAAL:
      r.rd = b1512; r.rn = b1916; r.rm = b30; r.op4 = b118;
      if (fmt == ARM_FMT_SMLALD) r.variant = arm_bit(w, 5);
      p.regs({r.rd, r.rn, r.rm, r.op4}, ", ", "");
      return true;
    case ARM_FMT_SMUAD: case ARM_FMT_USAD8:
      r.rd = b1916; r.rn = b30; r.rm = b118;
      if (fmt == ARM_FMT_SMUAD) r.variant = arm_bit(w, 5);
      p.regs({r.rd, r.rn, r.rm}, ", ", "");
      return true;
    case ARM_FMT_USADA8:
      r.rd = b1916; r.rn = b30; r.rm = b118; r.op4 = b1512;
      p.regs({r.rd, r.rn, r.rm, r.op4}, ", ", "");
      return true;
    case ARM_FMT_SETEND: r.cond = 14; r.rd = arm_bit(w, 9); p.s(r.rd ? "BE" : "LE"); return true;
    case ARM_FMT_REV: r.rd = b1512; r.rn = b30; p.regs({r.rd, r.rn}, ", ", ""); return true;
    case ARM_FMT_LDREX: case ARM_FMT_STREX: case ARM_FMT_STL: {
      r.preIndex = 1; r.addOffset = 1; r.rn = b1916; r.byteSize = arm_field(w, 22, 21) == 2;
      r.rd = fmt == ARM_FMT_LDREX ? b1512 : b30;
      r.op5 = r.rd + 1;
      if (fmt == ARM_FMT_STREX) { r.op4 = b1512; p.reg(r.op4); p.s(", "); }
      p.reg(r.rd); p.s(", ");
      if (r.instClass == ARM_CLASS_LDREXD || (fmt == ARM_FMT_STREX && r.instClass == ARM_CLASS_STREXD)) {
        p.reg(r.rd + 1); p.s(", ");
      }
      p.s("["); p.reg(r.rn); p.s("]");
      return true;
    }
    case ARM_FMT_SRS: case ARM_FMT_RFE:
      r.cond = 14; r.writeBack = arm_bit(w, 21); r.preIndex = arm_bit(w, 24); r.addOffset = arm_bit(w, 23);
      if (fmt == ARM_FMT_SRS) { r.rd = arm_field(w, 4, 0); p.s(arm_mode_name(r.rd)); }
      else { r.rd = b1916; p.reg(r.rd); }
      if (r.writeBack) p.s("!");
      return true;
    case ARM_FMT_CPS: print_cps(p, w); return true;
    case ARM_FMT_BKPT: r.rd = b30 + 16 * arm_field(w, 19, 8); p.dec(r.rd); return true;
    case ARM_FMT_BFX: case ARM_FMT_BFI: case ARM_FMT_BFC:
      r.rd = b1512; r.rm = arm_field(w, 11, 7);
      r.op4 = arm_field(w, 20, 16) + 1 - (fmt == ARM_FMT_BFX ? 0 : r.rm);
      if (fmt != ARM_FMT_BFC) r.rn = b30;
      p.reg(r.rd); p.s(", ");
      if (fmt != ARM_FMT_BFC) { p.reg(r.rn); p.s(", "); }
      p.dec(r.rm); p.s(", "); p.dec(r.op4);
      return true;
    case ARM_FMT_MOVW: case ARM_FMT_MOVT:
      r.rd = b1512; r.rm = 4096 * b1916 + arm_field(w, 11, 0);
      p.reg(r.rd); p.s(", "); p.imm(r.rm);
      return true;
    case ARM_FMT_MCRR:
      r.rd = b118; r.rn = arm_field(w, 7, 4); r.rm = b1512; r.op4 = b1916; r.op5 = b30;
      p.dec(r.rd); p.s(","); p.dec(r.rn); p.s(","); p.reg(r.rm); p.s(","); p.reg(r.op4); p.s(",");
      p.creg(r.op5);
      return true;
    case ARM_FMT_PLD:
      r.cond = 14;
      ldst_offset(r, w);
      r.preIndex = 1;
      if (p.on) arm_print_mem_operand(1, p.out, &r);
      pc_relative_symbol(p, address);
      return true;
    case ARM_FMT_SMI: r.rd = b30 + 16 * arm_field(w, 19, 8); p.imm(r.rd); return true;
    case ARM_FMT_BARRIER: r.cond = 14; r.rd = b30; p.s(arm_barrier_name(r.rd)); return true;
    case ARM_FMT_DBG: r.rd = b30; p.dec(r.rd); return true;
    case ARM_FMT_CP6: case ARM_FMT_CP6_AND3: case ARM_FMT_CP6_QADDSUB:
      r.rd = b1512; r.rn = b1916; r.rm = b30;
      if (fmt == ARM_FMT_CP6) { p.regs({r.rd, r.rn, r.rm}, ", ", " "); return true; }
      r.op4 = arm_field(w, 7, 5);
      p.regs({r.rd, r.rn, r.rm}, ", ", ", ");
      if (fmt == ARM_FMT_CP6_AND3) { p.reg(r.rm); p.s("+1, "); p.dec(r.op4); p.s(" "); }
      else { p.reg(r.op4); p.s(" "); }
      return true;
    case ARM_FMT_CP6_CNT32: r.rd = b1512; r.rn = b1916; p.regs({r.rd, r.rn}, ", ", " "); return true;
    case ARM_FMT_MSR_BANKED: case ARM_FMT_MRS_BANKED: {
      uint32_t banked = b1916 + 16 * arm_bit(w, 8) + 32 * arm_bit(w, 22);
      if (fmt == ARM_FMT_MSR_BANKED) {
        r.rd = banked; r.rn = b30;
        p.s(arm_banked_reg_name(r.rd)); p.s(", "); p.reg(r.rn);
      } else {
        r.rd = b1512; r.rn = banked;
        p.reg(r.rd); p.s(", "); p.s(arm_banked_reg_name(r.rn));
      }
      return true;
    }
    case ARM_FMT_NONE: bad_opcode(p, address); return true;
    default: return false;
  }
}

template bool print_core_format(const Printer<true> &, uint32_t, uint32_t, uint32_t);
template bool print_core_format(const Printer<false> &, uint32_t, uint32_t, uint32_t);

}  // namespace arm_internal
