// The 16-bit Thumb decoder: classification by the leading bits of the first halfword, then the
// operands by print kind.
#include "arm/arm_disasm.h"
#include "arm/arm_operands.h"
#include "arm/arm_thumb.h"
#include "arm/arm_thumb_internal.h"

namespace {

struct Sel {
  uint16_t cls;
  uint8_t fmt;
  uint8_t kind;  // 0: unrecognised
  const char *mn;
};

// 010000 data processing by bits 9-6.
const Sel dpRows[16] = {
    {ARM_CLASS_AND, 1, 54, "ANDS"}, {ARM_CLASS_EOR, 1, 54, "EORS"}, {ARM_CLASS_MOV, 2, 54, "LSLS"},
    {ARM_CLASS_MOV, 2, 54, "LSRS"}, {ARM_CLASS_MOV, 2, 54, "ASRS"}, {ARM_CLASS_ADC, 1, 54, "ADCS"},
    {ARM_CLASS_SBC, 1, 54, "SBCS"}, {ARM_CLASS_MOV, 2, 54, "RORS"}, {ARM_CLASS_TST, 3, 54, "TST"},
    {ARM_CLASS_RSB, 1, 54, "NEGS"}, {ARM_CLASS_CMP, 3, 54, "CMP"},  {ARM_CLASS_CMN, 3, 54, "CMN"},
    {ARM_CLASS_ORR, 1, 54, "ORRS"}, {ARM_CLASS_MUL, 4, 54, "MULS"}, {ARM_CLASS_BIC, 1, 54, "BICS"},
    {ARM_CLASS_MVN, 2, 54, "MVNS"}};
// Shift of the register-shift rows 2, 3, 4, 7.
const uint8_t dpShift[16] = {0, 0, ARM_LSL, ARM_LSR, ARM_ASR, 0, 0, ARM_ROR, 0, 0, 0, 0, 0, 0, 0, 0};

const Sel ldstRegRows[8] = {
    {ARM_CLASS_STR, 6, 57, "STR"},    {ARM_CLASS_STR, 6, 57, "STRB"},    {ARM_CLASS_LDR, 6, 57, "LDR"},
    {ARM_CLASS_LDR, 6, 57, "LDRB"},   {ARM_CLASS_STRH, 16, 58, "STRH"},  {ARM_CLASS_LDRSB, 16, 58, "LDRSB"},
    {ARM_CLASS_LDRH, 16, 58, "LDRH"}, {ARM_CLASS_LDRSH, 16, 58, "LDRSH"}};
const Sel ldstImmRows[4] = {{ARM_CLASS_STR, 6, 59, "STR"}, {ARM_CLASS_LDR, 6, 59, "LDR"},
                            {ARM_CLASS_STR, 6, 59, "STRB"}, {ARM_CLASS_LDR, 6, 59, "LDRB"}};
const Sel immRows[4] = {{ARM_CLASS_MOV, 2, 53, "MOVS"}, {ARM_CLASS_CMP, 3, 53, "CMP"},
                        {ARM_CLASS_ADD, 1, 53, "ADDS"}, {ARM_CLASS_SUB, 1, 53, "SUBS"}};
const Sel revRows[4] = {{ARM_CLASS_REV, 40, 77, "REV"}, {ARM_CLASS_REV16, 40, 77, "REV16"},
                        {ARM_CLASS_BKPT, 46, 82, "HLT"}, {ARM_CLASS_REVSH, 40, 77, "REVSH"}};
const Sel extRows[4] = {{ARM_CLASS_SEXT16, 40, 77, "SEXT16"}, {ARM_CLASS_SEXT8, 40, 77, "SEXT8"},
                        {ARM_CLASS_UEXT16, 40, 77, "UEXT16"}, {ARM_CLASS_UEXT8, 40, 77, "UEXT8"}};
const Sel hintRows[6] = {{ARM_CLASS_MISC, 25, 73, "NOP"}, {ARM_CLASS_YIELD, 25, 73, "YIELD"},
                         {ARM_CLASS_WFE, 25, 73, "WFE"},  {ARM_CLASS_WFI, 25, 73, "WFI"},
                         {ARM_CLASS_SEV, 25, 73, "SEV"},  {ARM_CLASS_SEV, 25, 73, "SEVL"}};
const char *const cpsFlags[8] = {"", "f", "i", "if", "a", "af", "ai", "aif"};

Sel sel(uint32_t cls, uint32_t fmt, uint32_t kind, const char *mn) {
  return Sel{(uint16_t)cls, (uint8_t)fmt, (uint8_t)kind, mn};
}

Sel classify_shift_add(uint32_t hw) {
  uint32_t op = arm_field(hw, 12, 11);
  if (op == 3) {
    uint32_t kind = arm_bit(hw, 10) ? 70 : 52;
    if (arm_bit(hw, 9))
      return sel(ARM_CLASS_SUB, 1, kind, "SUBS");
    if (arm_field(hw, 8, 6) == 0 && arm_bit(hw, 10))
      return sel(ARM_CLASS_ADD, 1, 70, "MOVS");
    return sel(ARM_CLASS_ADD, 1, kind, "ADDS");
  }
  if (op == 0)
    return sel(ARM_CLASS_MOV, 2, 51, arm_field(hw, 10, 6) ? "LSLS" : "MOVS");
  return sel(ARM_CLASS_MOV, 2, 51, op == 1 ? "LSRS" : "ASRS");
}

Sel classify_special(uint32_t hw) {  // 010001
  switch (arm_field(hw, 9, 8)) {
    case 0: return sel(ARM_CLASS_ADD, 1, 55, "ADD");
    case 1: return sel(ARM_CLASS_CMP, 3, 55, "CMP");
    case 2:
      if (arm_field(hw, 7, 6) == 0) return sel(ARM_CLASS_CPY, 40, 77, "CPY");
      if (arm_field(hw, 7, 0) == 0xc0) return sel(ARM_CLASS_MISC, 25, 73, "NOP");
      return sel(ARM_CLASS_MOV, 2, 55, "MOV");
    default:
      return arm_bit(hw, 7) ? sel(ARM_CLASS_BLX_REG, 17, 55, "BLX") : sel(ARM_CLASS_BX, 17, 55, "BX");
  }
}

Sel classify_misc(uint32_t hw) {  // 1011
  bool b11 = arm_bit(hw, 11);
  if (arm_bit(hw, 8) && !arm_bit(hw, 10))
    return sel(ARM_CLASS_CBZ, 76, 80, b11 ? "CBNZ" : "CBZ");
  switch (arm_field(hw, 10, 9)) {
    case 0: return arm_bit(hw, 7) ? sel(ARM_CLASS_SUB, 1, 63, "SUB") : sel(ARM_CLASS_ADD, 1, 63, "ADD");
    case 1: return (b11 ? revRows : extRows)[arm_field(hw, 7, 6)];
    case 2: return b11 ? sel(ARM_CLASS_LDM, 7, 64, "POP") : sel(ARM_CLASS_STM, 7, 64, "PUSH");
    default: break;
  }
  if (!b11) {
    if (arm_bit(hw, 5)) return sel(ARM_CLASS_CPS, 45, 78, arm_bit(hw, 4) ? "CPSID" : "CPSIE");
    return sel(ARM_CLASS_SETEND, 39, 79, "SETEND");
  }
  if (!arm_bit(hw, 8))
    return sel(ARM_CLASS_BKPT, 46, 67, "BKPT");
  if (arm_field(hw, 3, 0))
    return sel(ARM_CLASS_IT, 75, 81, thumb_it_mnemonic(arm_field(hw, 4, 0)));
  uint32_t hint = arm_field(hw, 7, 4);
  return hintRows[hint <= 5 ? hint : 0];
}

Sel classify_branch_swi(uint32_t hw) {  // 1101
  uint32_t c = arm_field(hw, 11, 8);
  if (c == 14) return sel(ARM_CLASS_OTHER, 46, 67, "UDF");
  if (c == 15) return sel(ARM_CLASS_SWI, 11, 67, "SWI");
  return sel(ARM_CLASS_B, 0, 66, thumbBranchNames[c]);
}

// The classification row of a 16-bit encoding.
Sel classify16(uint32_t hw) {
  switch (hw >> 12) {
    case 0: case 1: return classify_shift_add(hw);
    case 2: case 3: return immRows[arm_field(hw, 12, 11)];
    case 4:
      if (arm_bit(hw, 11)) return sel(ARM_CLASS_LDR, 6, 56, "LDR");
      if (arm_bit(hw, 10)) return classify_special(hw);
      return dpRows[arm_field(hw, 9, 6)];
    case 5: return ldstRegRows[arm_field(hw, 11, 9) >> 1 | (arm_bit(hw, 9) << 2)];
    case 6: case 7: return ldstImmRows[arm_field(hw, 12, 11)];
    case 8: return arm_bit(hw, 11) ? sel(ARM_CLASS_LDRH, 16, 60, "LDRH") : sel(ARM_CLASS_STRH, 16, 60, "STRH");
    case 9: return arm_bit(hw, 11) ? sel(ARM_CLASS_LDR, 6, 61, "LDR") : sel(ARM_CLASS_STR, 6, 61, "STR");
    case 10: return sel(ARM_CLASS_ADD, 1, 62, "ADD");
    case 11: return classify_misc(hw);
    case 12: return arm_bit(hw, 11) ? sel(ARM_CLASS_LDM, 7, 65, "LDMIA") : sel(ARM_CLASS_STM, 7, 65, "STMIA");
    case 13: return classify_branch_swi(hw);
    default: return sel(ARM_CLASS_B, 0, 68, "B");  // bits 15-11 = 0x1c: the rest are 32-bit
  }
}

// The BL/BLX pair (kind 69) or, kind 0, an encoding for the 32-bit decoder.
Sel classify_wide(uint32_t hw, uint32_t hw2) {
  if (hw >> 11 == 0x1e && arm_field(hw2, 15, 14) == 3)
    return arm_bit(hw2, 12) ? sel(ARM_CLASS_BL, 0, 69, "BL") : sel(ARM_CLASS_BLX_IMM, 0, 69, "BLX");
  return sel(0, 0, 0, nullptr);
}

// Fills the operand fields of a recognised row and prints them.
void operands16(ArmDecodedInst &r, uint32_t kind, uint32_t hw, uint32_t hw2) {
  uint32_t lo3 = arm_field(hw, 2, 0), mid3 = arm_field(hw, 5, 3), hi3 = arm_field(hw, 10, 8);
  switch (kind) {
    case 51: {
      r.rd = lo3; r.rm = mid3; r.regOffset = 1; r.setsFlags = 1;
      r.shiftType = arm_field(hw, 12, 11) == 1 ? ARM_LSR : arm_field(hw, 12, 11) == 2 ? ARM_ASR : ARM_LSL;
      uint32_t amount = arm_field(hw, 10, 6);
      r.shiftAmount = amount == 0 && r.shiftType != ARM_LSL ? 32 : amount;
      thumb_regs2(r.rd, r.rm);
      if (r.shiftAmount != 0 || r.shiftType != ARM_LSL) { thumb_s(", "); thumb_dec(r.shiftAmount); }
      return;
    }
    case 52:
      r.rd = lo3; r.rn = mid3; r.rm = arm_field(hw, 8, 6); r.regOffset = 1; r.setsFlags = 1;
      thumb_regs3(r.rd, r.rn, r.rm);
      return;
    case 53:
      r.rd = r.rn = hi3; r.rm = arm_field(hw, 7, 0); r.setsFlags = 1;
      thumb_reg(r.rd); thumb_s(", "); thumb_dec((int32_t)r.rm);
      return;
    case 54: {
      uint32_t op = arm_field(hw, 9, 6);
      r.rd = r.rn = lo3; r.rm = mid3; r.regOffset = 1; r.setsFlags = 1;
      if (op == 13) { r.rn = mid3; r.rm = r.rd; }
      else if (op == 9) { r.rn = mid3; r.rm = 0; r.regOffset = 0; }
      else if (op == 2 || op == 3 || op == 4 || op == 7) {
        r.regShift = 1; r.shiftType = dpShift[op]; r.shiftAmount = mid3; r.rm = r.rn;
      }
      thumb_regs2(r.rd, mid3);
      return;
    }
    case 55:
      r.rd = r.rn = lo3 + 8 * arm_bit(hw, 7); r.rm = mid3 + 8 * arm_bit(hw, 6); r.regOffset = 1;
      r.setsFlags = r.instClass == ARM_CLASS_CMP;
      if (r.format == ARM_FMT_BX) { r.rd = r.rm; thumb_reg(r.rm); }
      else thumb_regs2(r.rd, r.rm);
      return;
    case 56:
      r.rd = hi3; r.rn = 15; r.rm = 4 * arm_field(hw, 7, 0);
      thumb_reg(r.rd); thumb_s(",["); thumb_reg(15); thumb_s(","); thumb_dec((int32_t)r.rm); thumb_s("]");
      if (thumbPrint && thumb_output_wanted()) arm_print_symbol(thumbOut, (r.address & ~3u) + 4 + r.rm);
      return;
    case 57: case 58:
      r.rd = lo3; r.rn = mid3; r.rm = arm_field(hw, 8, 6); r.regOffset = 1;
      r.byteSize = kind == 57 ? arm_bit(hw, 10) : arm_field(hw, 11, 10) == 1;
      thumb_reg(r.rd); thumb_s(",["); thumb_reg(r.rn); thumb_s(","); thumb_reg(r.rm); thumb_s("]");
      return;
    case 59: case 60: case 61:
      if (kind == 61) { r.rd = hi3; r.rn = 13; r.rm = 4 * arm_field(hw, 7, 0); }
      else { r.rd = lo3; r.rn = mid3; r.rm = arm_field(hw, 10, 6); }
      if (kind == 59) { r.byteSize = arm_bit(hw, 12); if (!r.byteSize) r.rm *= 4; }
      if (kind == 60) r.rm *= 2;
      thumb_reg(r.rd); thumb_s(",["); thumb_reg(r.rn); thumb_s(","); thumb_dec((int32_t)r.rm); thumb_s("]");
      return;
    case 62: case 63:
      if (kind == 62) {
        r.rd = hi3; r.rn = arm_bit(hw, 11) ? 13 : 15; r.rm = 4 * arm_field(hw, 7, 0);
        if (r.rn == 15 && (r.address & 2)) r.rm -= 2;
      } else {
        r.rd = r.rn = 13; r.rm = 4 * arm_field(hw, 6, 0);
      }
      r.regOffset = 0; r.setsFlags = 0;
      thumb_regs2(r.rd, r.rn); thumb_s(", "); thumb_dec((int32_t)r.rm);
      return;
    case 64: {
      bool pop = r.instClass == ARM_CLASS_LDM;
      r.rd = 13; r.rn = arm_field(hw, 7, 0);
      if (arm_bit(hw, 8)) r.rn |= pop ? 0x8000 : 0x4000;
      r.preIndex = !pop; r.addOffset = pop; r.writeBack = 1;
      thumb_print_reg_list(r.rn);
      return;
    }
    case 65:
      r.rd = hi3; r.rn = arm_field(hw, 7, 0); r.preIndex = 0; r.writeBack = 1;
      thumb_reg(r.rd);
      thumb_s(r.instClass == ARM_CLASS_LDM && (r.rn & (1u << r.rd)) ? ", " : "!, ");
      thumb_print_reg_list(r.rn);
      return;
    case 66: case 68: case 69:
      if (kind == 66) { r.rd = 2 * thumb_sign_extend(hw, 8); r.cond = arm_field(hw, 11, 8); }
      else if (kind == 68) r.rd = 2 * thumb_sign_extend(hw, 11);
      else {
        uint32_t s = arm_bit(hw, 10);
        uint32_t i1 = !(arm_bit(hw2, 13) ^ s), i2 = !(arm_bit(hw2, 11) ^ s);
        uint32_t imm = s << 24 | i1 << 23 | i2 << 22 | arm_field(hw, 9, 0) << 12 | arm_field(hw2, 10, 0) << 1;
        r.rd = thumb_sign_extend(imm, 25);
        if (r.instClass == ARM_CLASS_BLX_IMM && ((r.address + r.rd) & 2)) r.rd -= 2;
      }
      thumb_print_branch_target(r.rd);
      return;
    case 67: case 82:
      r.rd = kind == 67 ? arm_field(hw, 7, 0) : arm_field(hw, 5, 0);
      thumb_dec((int32_t)r.rd);
      return;
    case 70:
      r.rd = lo3; r.rn = mid3; r.rm = arm_field(hw, 8, 6); r.regOffset = 0; r.setsFlags = 1;
      thumb_regs2(r.rd, r.rn);
      if (r.rm != 0 || r.instClass != ARM_CLASS_ADD) { thumb_s(", "); thumb_dec((int32_t)r.rm); }
      return;
    case 77:
      r.rd = lo3; r.rn = mid3;
      thumb_regs2(r.rd, r.rn);
      return;
    case 78:
      r.rd = 0; r.rn = lo3; r.rm = 4 + 2 * arm_bit(hw, 4);
      thumb_s(cpsFlags[r.rn]);
      return;
    case 79:
      r.rd = arm_bit(hw, 3);
      thumb_s(r.rd ? "BE" : "LE");
      return;
    case 80:
      r.rd = lo3; r.rn = 2 * (32 * arm_bit(hw, 9) + arm_field(hw, 7, 3)); r.rm = arm_bit(hw, 11);
      thumb_reg(r.rd); thumb_s(", ");
      thumb_print_branch_target(r.rn);
      return;
    case 81:
      r.rd = arm_field(hw, 3, 0); r.rn = arm_field(hw, 7, 4);
      thumb_s(thumbItCondNames[r.rn]);
      return;
    default:  // 73: no operands
      return;
  }
}

}  // namespace

int thumb_decode16(int printFlag, ArmOut *out, int *kindOut) {
  thumbPrint = printFlag && out;
  thumbOut = out;
  uint32_t hw = thumbWord & 0xffff;
  uint32_t hw2 = thumbWord >> 16;
  ArmDecodedInst &r = armDecodedInst;
  Sel s;
  if (thumb_is_32bit(hw)) {
    s = classify_wide(hw, hw2);
    if (s.kind == 0)
      return thumb_decode32(&r, hw2, kindOut);
  } else {
    s = classify16(hw);
  }
  r.instClass = s.cls;
  r.mnemonic = s.mn;
  r.format = s.fmt;
  *kindOut = s.kind;
  thumb_mnemonic(s.mn);
  operands16(r, s.kind, hw, hw2);
  return s.kind == 69 ? 4 : 2;
}
