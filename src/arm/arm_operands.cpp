#include "arm/arm_operands.h"

#include <initializer_list>

#include "arm/arm_debugger.h"
#include "arm/arm_names.h"
#include "arm/arm_regtext.h"
#include "general/gen_core.h"
#include "target/gadr.h"

namespace {

inline uint32_t bits(uint32_t w, int hi, int lo) { return (w >> lo) & ((2u << (hi - lo)) - 1); }
inline uint32_t bit(uint32_t w, int n) { return (w >> n) & 1; }
inline uint32_t ror32(uint32_t v, uint32_t n) { return n ? (v >> n) | (v << (32 - n)) : v; }

// Appends pieces only while printing (On); the record is filled either way. The decode-only
// instance compiles the text pieces away.
template <bool On>
struct Printer {
  static constexpr bool on = On;
  ArmDecodedInst &r;
  ArmOut *out;

  void s(const char *text) const {
    if (on) arm_out_str(out, text);
  }
  void reg(uint32_t n) const {
    if (on) arm_out_str(out, arm_core_reg_text(n));
  }
  void sreg(uint32_t n) const {
    if (on) arm_out_str(out, arm_sreg_text(n));
  }
  void dreg(uint32_t n) const {
    if (on) arm_out_str(out, arm_dreg_text(n));
  }
  void qreg(uint32_t n) const {
    if (on) arm_out_str(out, arm_qreg_text(n));
  }
  void creg(uint32_t n) const { s(arm_coproc_reg_name(n)); }
  void imm(uint32_t v) const { s(on ? arm_imm_text(v) : nullptr); }
  void dec(int32_t v) const {
    if (on) arm_out_dec(out, v);
  }
  void symbol(uint32_t target) const {
    if (on) arm_print_symbol(out, target);
  }
  // Register list pieces separated by sep: reg(a) sep reg(b) ...
  void regs(std::initializer_list<uint32_t> list, const char *sep, const char *last) const {
    size_t i = 0;
    for (uint32_t n : list) {
      reg(n);
      s(++i < list.size() ? sep : last);
    }
  }
};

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
  if (!bit(w, 25)) {
    r.regOffset = 1;
    r.rm = bits(w, 3, 0);
    r.regShift = bit(w, 4);
    r.shiftType = bits(w, 6, 5);
    r.shiftAmount = r.regShift ? bits(w, 11, 8) : bits(w, 11, 7);
    arm_normalise_shift(&r);
    p.reg(r.rm);
    if (r.shiftType != 0 || r.regShift || r.shiftAmount != 0) {
      p.s(", ");
      p.s(armShiftNames[r.shiftType]);
      p.s(" ");
      if (r.regShift)
        p.reg(r.shiftAmount);
      else
        p.dec(r.shiftAmount);
    }
    return;
  }
  uint32_t imm8 = bits(w, 7, 0), rot = 2 * bits(w, 11, 8);
  r.rm = ror32(imm8, rot);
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
  r.preIndex = bit(w, 24);
  r.regOffset = bit(w, 25);
  r.addOffset = bit(w, 23);
  r.writeBack = bit(w, 21);
  r.rn = bits(w, 19, 16);
  if (r.regOffset) {
    r.rm = bits(w, 3, 0);
    r.shiftType = bits(w, 6, 5);
    r.shiftAmount = bits(w, 11, 7);
    arm_normalise_shift(&r);
  } else {
    r.rm = bits(w, 11, 0);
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
  r.preIndex = bit(w, 24);
  r.addOffset = bit(w, 23);
  r.variant = bit(w, 22);
  r.writeBack = bit(w, 21);
  r.rd = bits(w, 19, 16);
  r.rn = bits(w, 15, 0);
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
void print_vfp_list(const Printer<On> &p, uint32_t first, uint32_t count, bool dbl) {
  p.s(", {");
  uint32_t n = count > 32 ? 32 : count == 0 ? 1 : count;
  for (uint32_t i = 0; i < n; ++i) {
    if (i) p.s(",");
    if (dbl) p.dreg((first + i) & 31);
    else p.sreg((first + i) & 31);
  }
  p.s("}");
}

template <bool On>
void print_cps(const Printer<On> &p, uint32_t w) {
  ArmDecodedInst &r = p.r;
  r.cond = 14;
  r.rd = bits(w, 4, 0);
  r.rn = bits(w, 8, 6);
  r.rm = bits(w, 19, 17);
  if (bit(w, 19)) {
    if (bit(w, 8)) p.s("a");
    if (bit(w, 7)) p.s("i");
    if (bit(w, 6)) p.s("f");
    if (bit(w, 17)) p.s(", ");
  }
  if (bit(w, 17)) p.s(arm_mode_name(r.rd));
}

uint32_t scalar_index(uint32_t w) {
  return bit(w, 22) ? bits(w, 6, 5) + 4 * bit(w, 21) : bit(w, 6) + 2 * bit(w, 21);
}

// Formats 0-46 and 77-100 other than VFP.
template <bool On>
bool print_core_format(const Printer<On> &p, uint32_t fmt, uint32_t address, uint32_t w);
// VFP and NEON-register formats 47-74, 93-95.
template <bool On>
bool print_vfp_format(const Printer<On> &p, uint32_t fmt, uint32_t w);
template <bool On>
int print_row(const Printer<On> &p, const ArmInstRow &row, uint32_t address, uint32_t word, int width);

}  // namespace

void arm_print_symbol(ArmOut *out, uint32_t target) {
  const char *sym = arm_dbg_nearest(target);
  arm_out_char(out, '(');
  if (sym)
    arm_out_str(out, sym);
  else
    arm_out_hex(out, target);
  arm_out_char(out, ')');
}

void arm_print_mem_operand(int printFlag, ArmOut *out, const ArmDecodedInst *r) {
  if (!printFlag)
    return;
  arm_out_char(out, '[');
  arm_out_str(out, arm_core_reg_text(r->rn));
  if (!r->preIndex)
    arm_out_char(out, ']');
  if (r->regOffset) {
    arm_out_str(out, r->addOffset ? "," : ",-");
    arm_out_str(out, arm_core_reg_text(r->rm));
    if (r->shiftType != 0 || r->shiftAmount != 0) {
      arm_out_char(out, ',');
      arm_out_str(out, armShiftNames[r->shiftType]);
      arm_out_char(out, ' ');
      arm_out_dec(out, r->shiftAmount);
    }
  } else if (r->rm != 0) {
    arm_out_str(out, r->addOffset ? "," : ",-");
    arm_out_str(out, arm_imm_text(r->rm));
  }
  if (r->preIndex)
    arm_out_str(out, r->writeBack ? "]!" : "]");
}

int arm_print_operands(const ArmInstRow &row, uint32_t address, uint32_t word, int printFlag, ArmOut *out,
                       int width) {
  ArmDecodedInst &r = armDecodedInst;
  arm_inst_reset(&r);
  r.instClass = row.instClass;
  r.mnemonic = row.mnemonic;
  r.format = row.format;
  r.address = address;
  r.cond = row.instClass == ARM_CLASS_OTHER ? 14 : word >> 28;
  r.length = 4;
  if (printFlag && out)
    return print_row(Printer<true>{r, out}, row, address, word, width);
  return print_row(Printer<false>{r, out}, row, address, word, width);
}

namespace {

template <bool On>
int print_row(const Printer<On> &p, const ArmInstRow &row, uint32_t address, uint32_t word, int width) {
  ArmDecodedInst &r = p.r;
  ArmOut *out = p.out;
  if (word == 0xe1a00000 || word == 0xf3a00000 || word == 0) {
    if (p.on) arm_out_padded(out, "NOP", width);
    r.instClass = ARM_CLASS_MISC;
    r.rd = 0;
    r.regOffset = 1;
    r.rm = 0;
    r.setsFlags = 0;
    r.variant = 0;
    return 4;
  }
  if (p.on) arm_out_padded(out, row.mnemonic, width);
  if (!print_core_format(p, row.format, address, word) && !print_vfp_format(p, row.format, word))
    gen_assert_fail(0, "0", __FILE__, __LINE__, 0);  // a row with a format the printer lacks
  return 4;
}

template <bool On>
bool print_core_format(const Printer<On> &p, uint32_t fmt, uint32_t address, uint32_t w) {
  ArmDecodedInst &r = p.r;
  uint32_t b1512 = bits(w, 15, 12), b1916 = bits(w, 19, 16), b30 = bits(w, 3, 0), b118 = bits(w, 11, 8);
  switch (fmt) {
    case ARM_FMT_BRANCH:
      r.rd = sign_extend(4 * bits(w, 23, 0), 26);
      if (r.instClass == ARM_CLASS_BLX_IMM) {
        r.rd += 2 * bit(w, 24);
        r.cond = 14;
      }
      if (p.on) arm_out_hex(p.out, r.rd);
      p.symbol(address + 8 + r.rd);
      return true;
    case ARM_FMT_DP: case ARM_FMT_DP_MOV: case ARM_FMT_DP_CMP:
      if (fmt != ARM_FMT_DP_CMP) r.rd = b1512;
      if (fmt != ARM_FMT_DP_MOV) r.rn = b1916;
      r.setsFlags = fmt == ARM_FMT_DP_CMP || bit(w, 20);
      r.variant = fmt == ARM_FMT_DP_CMP && b1512 == 15;
      if (fmt != ARM_FMT_DP_CMP) { p.reg(r.rd); p.s(", "); }
      if (fmt != ARM_FMT_DP_MOV) { p.reg(r.rn); p.s(", "); }
      dp_operand2(p, w);
      return true;
    case ARM_FMT_MUL: case ARM_FMT_MLA:
      r.setsFlags = bit(w, 20);
      r.rd = b1916; r.rn = b30; r.rm = b118;
      p.reg(r.rd); p.s(", "); p.reg(r.rn); p.s(", "); p.reg(r.rm);
      if (fmt == ARM_FMT_MLA) { r.op4 = b1512; p.s(", "); p.reg(r.op4); }
      return true;
    case ARM_FMT_LDST:
      r.byteSize = bit(w, 22);
      r.rd = b1512;
      ldst_offset(r, w);
      p.reg(r.rd); p.s(",");
      if (p.on) arm_print_mem_operand(1, p.out, &r);
      pc_relative_symbol(p, address);
      return true;
    case ARM_FMT_LDM: print_ldm(p, w); return true;
    case ARM_FMT_MCR: case ARM_FMT_CDP:
      r.rd = b118;
      r.rn = fmt == ARM_FMT_MCR ? bits(w, 23, 21) : bits(w, 23, 20);
      r.rm = b1512; r.op4 = b1916; r.op5 = b30 + 16 * bits(w, 7, 5);
      p.dec(r.rd); p.s(","); p.dec(r.rn); p.s(",");
      if (fmt == ARM_FMT_MCR) p.reg(r.rm); else p.creg(r.rm);
      p.s(","); p.creg(r.op4); p.s(","); p.creg(b30); p.s(","); p.dec(bits(w, 7, 5));
      return true;
    case ARM_FMT_LDC:
      r.preIndex = bit(w, 24); r.addOffset = bit(w, 23); r.byteSize = bit(w, 22); r.writeBack = bit(w, 21);
      r.op4 = b118; r.rd = b1512; r.rn = b1916; r.rm = 4 * bits(w, 7, 0);
      p.reg(r.rd); p.s(",");
      if (p.on) arm_print_mem_operand(1, p.out, &r);
      return true;
    case ARM_FMT_SWI: r.rd = bits(w, 23, 0); p.imm(r.rd); return true;
    case ARM_FMT_MRS:
      r.rd = b1512; r.rn = 2 * bit(w, 22) + bit(w, 16);
      p.reg(r.rd); p.s(", "); p.s(arm_status_reg_name(r.rn));
      return true;
    case ARM_FMT_MSR:
      r.rd = b1916 + (bit(w, 22) ? 20 : 4);
      r.regOffset = !bit(w, 25);
      if (r.regOffset && bits(w, 11, 4) != 0) { bad_opcode(p, address); return true; }
      r.rn = r.regOffset ? b30 : ror32(bits(w, 7, 0), 2 * b118);
      p.s(arm_msr_field_name(r.rd)); p.s(",");
      if (r.regOffset) p.reg(r.rn); else p.imm(r.rn);
      return true;
    case ARM_FMT_SWP:
      r.byteSize = bit(w, 22); r.rd = b1512; r.rn = b30; r.rm = b1916;
      p.reg(r.rd); p.s(","); p.reg(r.rn); p.s(",["); p.reg(r.rm); p.s("]");
      return true;
    case ARM_FMT_MULL: case ARM_FMT_MLAL:
      r.rd = b1512; r.rn = b1916; r.rm = b30; r.op4 = b118;
      r.setsFlags = bit(w, 20);  // UMULLS and the other S forms set the flags too
      p.regs({r.rd, r.rn, r.rm, r.op4}, ", ", " ");
      return true;
    case ARM_FMT_LDST_EXTRA:
      r.preIndex = bit(w, 24); r.addOffset = bit(w, 23); r.writeBack = bit(w, 21); r.regOffset = !bit(w, 22);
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
      r.rd = bits(w, 7, 5); r.rn = b30; r.rm = b1512;
      if (r.rd != 0) { bad_opcode(p, address); return true; }
      p.s("acc0, "); p.reg(r.rn); p.s(", "); p.reg(r.rm);
      return true;
    case ARM_FMT_MAR:
      if (bit(w, 20)) {
        r.rd = b1512; r.rn = b1916; r.rm = bits(w, 2, 0);
        if (r.rm != 0) { bad_opcode(p, address); return true; }
        p.reg(r.rd); p.s(", "); p.reg(r.rn); p.s(", acc0");
      } else {
        r.rd = bits(w, 2, 0); r.rn = b1512; r.rm = b1916;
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
      if (bits(w, 11, 10)) { r.shiftType = ARM_ROR; r.shiftAmount = 8 * bits(w, 11, 10); }
      if (fmt == ARM_FMT_XTA) p.regs({r.rd, r.rn, r.rm}, ", ", ""); else p.regs({r.rd, r.rm}, ", ", "");
      if (r.shiftAmount) { p.s(", ROR "); p.dec(r.shiftAmount); }
      return true;
    case ARM_FMT_SAT: case ARM_FMT_SAT16: {
      bool is_signed = r.instClass == ARM_CLASS_SSAT || r.instClass == ARM_CLASS_SSAT16;
      r.rd = b1512; r.rm = b30; r.regOffset = 1;
      r.rn = (fmt == ARM_FMT_SAT ? bits(w, 20, 16) : b1916) + (is_signed ? 1 : 0);
      uint32_t sh = bits(w, 11, 6);
      if (fmt == ARM_FMT_SAT) {
        r.shiftAmount = sh / 2;
        if (sh & 1) { r.shiftType = ARM_ASR; if (r.shiftAmount == 0) r.shiftAmount = 32; }
      }
      p.reg(r.rd); p.s(", "); p.dec(r.rn); p.s(", "); p.reg(r.rm);
      if (fmt == ARM_FMT_SAT && sh != 0) { p.s((sh & 1) ? ", ASR " : ", LSL "); p.dec(r.shiftAmount); }
      return true;
    }
    case ARM_FMT_PKH:
      r.rd = b1512; r.rn = b1916; r.rm = b30; r.regOffset = 1; r.shiftAmount = bits(w, 11, 7);
      if (bit(w, 6)) { r.shiftType = ARM_ASR; if (r.shiftAmount == 0) r.shiftAmount = 32; }
      p.regs({r.rd, r.rn, r.rm}, ", ", "");
      if (bit(w, 6)) { p.s(", ASR "); p.dec(r.shiftAmount); }
      else if (r.shiftAmount) { p.s(", LSL "); p.dec(r.shiftAmount); }
      return true;
    case ARM_FMT_SMLAD:
      r.rd = b1916; r.rn = b30; r.rm = b118; r.op4 = b1512; r.variant = bit(w, 5);
      p.regs({r.rd, r.rn, r.rm, r.op4}, ", ", "");
      return true;
    case ARM_FMT_SMLALD: case ARM_FMT_UMAAL:
      r.rd = b1512; r.rn = b1916; r.rm = b30; r.op4 = b118;
      if (fmt == ARM_FMT_SMLALD) r.variant = bit(w, 5);
      p.regs({r.rd, r.rn, r.rm, r.op4}, ", ", "");
      return true;
    case ARM_FMT_SMUAD: case ARM_FMT_USAD8:
      r.rd = b1916; r.rn = b30; r.rm = b118;
      if (fmt == ARM_FMT_SMUAD) r.variant = bit(w, 5);
      p.regs({r.rd, r.rn, r.rm}, ", ", "");
      return true;
    case ARM_FMT_USADA8:
      r.rd = b1916; r.rn = b30; r.rm = b118; r.op4 = b1512;
      p.regs({r.rd, r.rn, r.rm, r.op4}, ", ", "");
      return true;
    case ARM_FMT_SETEND: r.cond = 14; r.rd = bit(w, 9); p.s(r.rd ? "BE" : "LE"); return true;
    case ARM_FMT_REV: r.rd = b1512; r.rn = b30; p.regs({r.rd, r.rn}, ", ", ""); return true;
    case ARM_FMT_LDREX: case ARM_FMT_STREX: case ARM_FMT_STL: {
      r.preIndex = 1; r.addOffset = 1; r.rn = b1916; r.byteSize = bits(w, 22, 21) == 2;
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
      r.cond = 14; r.writeBack = bit(w, 21); r.preIndex = bit(w, 24); r.addOffset = bit(w, 23);
      if (fmt == ARM_FMT_SRS) { r.rd = bits(w, 4, 0); p.s(arm_mode_name(r.rd)); }
      else { r.rd = b1916; p.reg(r.rd); }
      if (r.writeBack) p.s("!");
      return true;
    case ARM_FMT_CPS: print_cps(p, w); return true;
    case ARM_FMT_BKPT: r.rd = b30 + 16 * bits(w, 19, 8); p.dec(r.rd); return true;
    case ARM_FMT_BFX: case ARM_FMT_BFI: case ARM_FMT_BFC:
      r.rd = b1512; r.rm = bits(w, 11, 7);
      r.op4 = bits(w, 20, 16) + 1 - (fmt == ARM_FMT_BFX ? 0 : r.rm);
      if (fmt != ARM_FMT_BFC) r.rn = b30;
      p.reg(r.rd); p.s(", ");
      if (fmt != ARM_FMT_BFC) { p.reg(r.rn); p.s(", "); }
      p.dec(r.rm); p.s(", "); p.dec(r.op4);
      return true;
    case ARM_FMT_MOVW: case ARM_FMT_MOVT:
      r.rd = b1512; r.rm = 4096 * b1916 + bits(w, 11, 0);
      p.reg(r.rd); p.s(", "); p.imm(r.rm);
      return true;
    case ARM_FMT_MCRR:
      r.rd = b118; r.rn = bits(w, 7, 4); r.rm = b1512; r.op4 = b1916; r.op5 = b30;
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
    case ARM_FMT_SMI: r.rd = b30 + 16 * bits(w, 19, 8); p.imm(r.rd); return true;
    case ARM_FMT_BARRIER: r.cond = 14; r.rd = b30; p.s(arm_barrier_name(r.rd)); return true;
    case ARM_FMT_DBG: r.rd = b30; p.dec(r.rd); return true;
    case ARM_FMT_CP6: case ARM_FMT_CP6_AND3: case ARM_FMT_CP6_QADDSUB:
      r.rd = b1512; r.rn = b1916; r.rm = b30;
      if (fmt == ARM_FMT_CP6) { p.regs({r.rd, r.rn, r.rm}, ", ", " "); return true; }
      r.op4 = bits(w, 7, 5);
      p.regs({r.rd, r.rn, r.rm}, ", ", ", ");
      if (fmt == ARM_FMT_CP6_AND3) { p.reg(r.rm); p.s("+1, "); p.dec(r.op4); p.s(" "); }
      else { p.reg(r.op4); p.s(" "); }
      return true;
    case ARM_FMT_CP6_CNT32: r.rd = b1512; r.rn = b1916; p.regs({r.rd, r.rn}, ", ", " "); return true;
    case ARM_FMT_MSR_BANKED: case ARM_FMT_MRS_BANKED: {
      uint32_t banked = b1916 + 16 * bit(w, 8) + 32 * bit(w, 22);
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

template <bool On>
bool print_vfp_format(const Printer<On> &p, uint32_t fmt, uint32_t w) {
  ArmDecodedInst &r = p.r;
  uint32_t b1512 = bits(w, 15, 12), b1916 = bits(w, 19, 16);
  switch (fmt) {
    case ARM_FMT_VFP3_D:
      r.fpSize = 1; r.rd = arm_vfp_dd(w); r.rn = arm_vfp_dn(w); r.rm = arm_vfp_dm(w);
      p.dreg(r.rd); p.s(", "); p.dreg(r.rn); p.s(", "); p.dreg(r.rm);
      return true;
    case ARM_FMT_VFP3_S:
      r.rd = arm_vfp_sd(w); r.rn = arm_vfp_sn(w); r.rm = arm_vfp_sm(w);
      p.sreg(r.rd); p.s(", "); p.sreg(r.rn); p.s(", "); p.sreg(r.rm);
      return true;
    case ARM_FMT_VCMPZ_S: r.rd = arm_vfp_sd(w); p.sreg(r.rd); return true;
    case ARM_FMT_VCMPZ_D: r.fpSize = 1; r.rd = arm_vfp_dd(w); p.dreg(r.rd); return true;
    case ARM_FMT_VFP2_DD: r.fpSize = 1; r.rd = arm_vfp_dd(w); r.rn = arm_vfp_dm(w); p.dreg(r.rd); p.s(", "); p.dreg(r.rn); return true;
    case ARM_FMT_VFP2_DS: r.fpSize = 1; r.rd = arm_vfp_dd(w); r.rn = arm_vfp_sm(w); p.dreg(r.rd); p.s(", "); p.sreg(r.rn); return true;
    case ARM_FMT_VFP2_SD: r.rd = arm_vfp_sd(w); r.rn = arm_vfp_dm(w); p.sreg(r.rd); p.s(", "); p.dreg(r.rn); return true;
    case ARM_FMT_VFP2_SS: r.rd = arm_vfp_sd(w); r.rn = arm_vfp_sm(w); p.sreg(r.rd); p.s(", "); p.sreg(r.rn); return true;
    case ARM_FMT_FMSR: case ARM_FMT_FMHR: r.rd = arm_vfp_sn(w); r.rn = b1512; p.sreg(r.rd); p.s(", "); p.reg(r.rn); return true;
    case ARM_FMT_FMRS: case ARM_FMT_FMRH: r.rd = b1512; r.rn = arm_vfp_sn(w); p.reg(r.rd); p.s(", "); p.sreg(r.rn); return true;
    case ARM_FMT_FMDXR: r.fpSize = 1; r.rd = arm_vfp_dn(w); r.rn = b1512; p.dreg(r.rd); p.s(", "); p.reg(r.rn); return true;
    case ARM_FMT_FMRDX: r.fpSize = 1; r.rd = b1512; r.rn = arm_vfp_dn(w); p.reg(r.rd); p.s(", "); p.dreg(r.rn); return true;
    case ARM_FMT_FMXR: r.rd = b1916; r.rn = b1512; p.s(arm_vfp_sysreg_name(r.rd)); p.s(", "); p.reg(r.rn); return true;
    case ARM_FMT_FMRX: r.rd = b1512; r.rn = b1916; p.reg(r.rd); p.s(", "); p.s(arm_vfp_sysreg_name(r.rn)); return true;
    case ARM_FMT_FLDS: case ARM_FMT_FLDD:
      r.fpSize = fmt == ARM_FMT_FLDD; r.addOffset = bit(w, 23); r.preIndex = 1;
      r.rd = r.fpSize ? arm_vfp_dd(w) : arm_vfp_sd(w); r.rn = b1916; r.rm = 4 * bits(w, 7, 0);
      if (r.fpSize) p.dreg(r.rd); else p.sreg(r.rd);
      p.s(", ");
      if (p.on) arm_print_mem_operand(1, p.out, &r);
      return true;
    case ARM_FMT_FLDMS: case ARM_FMT_FLDMD:
      r.fpSize = fmt == ARM_FMT_FLDMD;
      r.preIndex = bit(w, 24); r.addOffset = bit(w, 23); r.writeBack = bit(w, 21); r.rd = b1916;
      r.rn = r.fpSize ? arm_vfp_dd(w) : arm_vfp_sd(w);
      r.rm = r.fpSize ? bits(w, 7, 1) : bits(w, 7, 0);
      p.reg(r.rd);
      if (r.writeBack) p.s("!");
      print_vfp_list(p, r.rn, r.rm, r.fpSize);
      return true;
    case ARM_FMT_FMDRR: r.fpSize = 1; r.rd = arm_vfp_dm(w); r.rn = b1512; r.rm = b1916;
      p.dreg(r.rd); p.s(", "); p.reg(r.rn); p.s(", "); p.reg(r.rm); return true;
    case ARM_FMT_FMRRD: r.fpSize = 1; r.rd = b1512; r.rn = b1916; r.rm = arm_vfp_dm(w);
      p.reg(r.rd); p.s(", "); p.reg(r.rn); p.s(", "); p.dreg(r.rm); return true;
    case ARM_FMT_FMSRR: r.rd = arm_vfp_sm(w); r.rn = b1512; r.rm = b1916;
      p.sreg(r.rd); p.s(", "); p.reg(r.rn); p.s(", "); p.reg(r.rm); return true;
    case ARM_FMT_FMRRS: r.rd = b1512; r.rn = b1916; r.rm = arm_vfp_sm(w);
      p.reg(r.rd); p.s(", "); p.reg(r.rn); p.s(", "); p.sreg(r.rm); return true;
    case ARM_FMT_FCONSTD: case ARM_FMT_FCONSTS:
      r.fpSize = fmt == ARM_FMT_FCONSTD;
      r.rd = r.fpSize ? arm_vfp_dd(w) : arm_vfp_sd(w); r.rn = 16 * b1916 + bits(w, 3, 0);
      if (r.fpSize) p.dreg(r.rd); else p.sreg(r.rd);
      p.s(", "); p.dec(r.rn);
      return true;
    case ARM_FMT_VCVT_FIX_D: case ARM_FMT_VCVT_FIX_S:
      r.fpSize = fmt == ARM_FMT_VCVT_FIX_D;
      r.rd = r.fpSize ? arm_vfp_dd(w) : arm_vfp_sd(w); r.rn = 2 * bits(w, 3, 0) + bit(w, 5);
      if (r.fpSize) p.dreg(r.rd); else p.sreg(r.rd);
      p.s(", "); p.dec((bit(w, 7) ? 32 : 16) - (int32_t)r.rn);
      return true;
    case ARM_FMT_VMOV_TO_CORE:
      r.rd = b1512; r.rn = arm_vfp_dn(w); r.rm = scalar_index(w);
      p.reg(r.rd); p.s(", "); p.dreg(r.rn); p.s("["); p.dec(r.rm); p.s("]");
      return true;
    case ARM_FMT_VMOV_TO_SCALAR:
      r.rd = arm_vfp_dn(w); r.rn = b1512; r.rm = scalar_index(w);
      p.dreg(r.rd); p.s("["); p.dec(r.rm); p.s("], "); p.reg(r.rn);
      return true;
    case ARM_FMT_VDUP:
      r.rd = arm_vfp_dn(w); r.rn = b1512;
      if (bit(w, 21)) p.qreg(r.rd / 2); else p.dreg(r.rd);
      p.s(", "); p.reg(r.rn);
      return true;
    default: return false;
  }
}

}  // namespace
