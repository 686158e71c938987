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
const Sel dpRows[16] = {{ARM_CLASS_AND, ARM_FMT_DP, THUMB_KIND_ALU, "ANDS"},
                        {ARM_CLASS_EOR, ARM_FMT_DP, THUMB_KIND_ALU, "EORS"},
                        {ARM_CLASS_MOV, ARM_FMT_DP_MOV, THUMB_KIND_ALU, "LSLS"},
                        {ARM_CLASS_MOV, ARM_FMT_DP_MOV, THUMB_KIND_ALU, "LSRS"},
                        {ARM_CLASS_MOV, ARM_FMT_DP_MOV, THUMB_KIND_ALU, "ASRS"},
                        {ARM_CLASS_ADC, ARM_FMT_DP, THUMB_KIND_ALU, "ADCS"},
                        {ARM_CLASS_SBC, ARM_FMT_DP, THUMB_KIND_ALU, "SBCS"},
                        {ARM_CLASS_MOV, ARM_FMT_DP_MOV, THUMB_KIND_ALU, "RORS"},
                        {ARM_CLASS_TST, ARM_FMT_DP_CMP, THUMB_KIND_ALU, "TST"},
                        {ARM_CLASS_RSB, ARM_FMT_DP, THUMB_KIND_ALU, "NEGS"},
                        {ARM_CLASS_CMP, ARM_FMT_DP_CMP, THUMB_KIND_ALU, "CMP"},
                        {ARM_CLASS_CMN, ARM_FMT_DP_CMP, THUMB_KIND_ALU, "CMN"},
                        {ARM_CLASS_ORR, ARM_FMT_DP, THUMB_KIND_ALU, "ORRS"},
                        {ARM_CLASS_MUL, ARM_FMT_MUL, THUMB_KIND_ALU, "MULS"},
                        {ARM_CLASS_BIC, ARM_FMT_DP, THUMB_KIND_ALU, "BICS"},
                        {ARM_CLASS_MVN, ARM_FMT_DP_MOV, THUMB_KIND_ALU, "MVNS"}};
// Shift of the register-shift rows 2, 3, 4, 7.
const uint8_t dpShift[16] = {0, 0, ARM_LSL, ARM_LSR, ARM_ASR, 0, 0, ARM_ROR, 0, 0, 0, 0, 0, 0, 0, 0};

const Sel ldstRegRows[8] = {{ARM_CLASS_STR, ARM_FMT_LDST, THUMB_KIND_LDST_REG, "STR"},
                            {ARM_CLASS_STR, ARM_FMT_LDST, THUMB_KIND_LDST_REG, "STRB"},
                            {ARM_CLASS_LDR, ARM_FMT_LDST, THUMB_KIND_LDST_REG, "LDR"},
                            {ARM_CLASS_LDR, ARM_FMT_LDST, THUMB_KIND_LDST_REG, "LDRB"},
                            {ARM_CLASS_STRH, ARM_FMT_LDST_EXTRA, THUMB_KIND_LDST_REG_EXTRA, "STRH"},
                            {ARM_CLASS_LDRSB, ARM_FMT_LDST_EXTRA, THUMB_KIND_LDST_REG_EXTRA, "LDRSB"},
                            {ARM_CLASS_LDRH, ARM_FMT_LDST_EXTRA, THUMB_KIND_LDST_REG_EXTRA, "LDRH"},
                            {ARM_CLASS_LDRSH, ARM_FMT_LDST_EXTRA, THUMB_KIND_LDST_REG_EXTRA, "LDRSH"}};
const Sel ldstImmRows[4] = {{ARM_CLASS_STR, ARM_FMT_LDST, THUMB_KIND_LDST_IMM, "STR"},
                            {ARM_CLASS_LDR, ARM_FMT_LDST, THUMB_KIND_LDST_IMM, "LDR"},
                            {ARM_CLASS_STR, ARM_FMT_LDST, THUMB_KIND_LDST_IMM, "STRB"},
                            {ARM_CLASS_LDR, ARM_FMT_LDST, THUMB_KIND_LDST_IMM, "LDRB"}};
const Sel immRows[4] = {{ARM_CLASS_MOV, ARM_FMT_DP_MOV, THUMB_KIND_IMM8, "MOVS"},
                        {ARM_CLASS_CMP, ARM_FMT_DP_CMP, THUMB_KIND_IMM8, "CMP"},
                        {ARM_CLASS_ADD, ARM_FMT_DP, THUMB_KIND_IMM8, "ADDS"},
                        {ARM_CLASS_SUB, ARM_FMT_DP, THUMB_KIND_IMM8, "SUBS"}};
const Sel revRows[4] = {{ARM_CLASS_REV, ARM_FMT_REV, THUMB_KIND_TWO_REGS, "REV"},
                        {ARM_CLASS_REV16, ARM_FMT_REV, THUMB_KIND_TWO_REGS, "REV16"},
                        {ARM_CLASS_BKPT, ARM_FMT_BKPT, THUMB_KIND_HLT, "HLT"},
                        {ARM_CLASS_REVSH, ARM_FMT_REV, THUMB_KIND_TWO_REGS, "REVSH"}};
const Sel extRows[4] = {{ARM_CLASS_SEXT16, ARM_FMT_REV, THUMB_KIND_TWO_REGS, "SEXT16"},
                        {ARM_CLASS_SEXT8, ARM_FMT_REV, THUMB_KIND_TWO_REGS, "SEXT8"},
                        {ARM_CLASS_UEXT16, ARM_FMT_REV, THUMB_KIND_TWO_REGS, "UEXT16"},
                        {ARM_CLASS_UEXT8, ARM_FMT_REV, THUMB_KIND_TWO_REGS, "UEXT8"}};
const Sel hintRows[6] = {{ARM_CLASS_MISC, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "NOP"},
                         {ARM_CLASS_YIELD, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "YIELD"},
                         {ARM_CLASS_WFE, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "WFE"},
                         {ARM_CLASS_WFI, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "WFI"},
                         {ARM_CLASS_SEV, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "SEV"},
                         {ARM_CLASS_SEV, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "SEVL"}};
const char *const cpsFlags[8] = {"", "f", "i", "if", "a", "af", "ai", "aif"};

Sel sel(uint32_t cls, uint32_t fmt, uint32_t kind, const char *mn) {
  return Sel{(uint16_t)cls, (uint8_t)fmt, (uint8_t)kind, mn};
}

Sel classify_shift_add(uint32_t hw) {
  uint32_t op = arm_field(hw, 12, 11);
  if (op == 3) {
    uint32_t kind = arm_bit(hw, 10) ? THUMB_KIND_ADDSUB_IMM3 : THUMB_KIND_ADDSUB_REG;
    if (arm_bit(hw, 9))
      return sel(ARM_CLASS_SUB, ARM_FMT_DP, kind, "SUBS");
    if (arm_field(hw, 8, 6) == 0 && arm_bit(hw, 10))
      return sel(ARM_CLASS_ADD, ARM_FMT_DP, THUMB_KIND_ADDSUB_IMM3, "MOVS");
    return sel(ARM_CLASS_ADD, ARM_FMT_DP, kind, "ADDS");
  }
  if (op == 0)
    return sel(ARM_CLASS_MOV, ARM_FMT_DP_MOV, THUMB_KIND_SHIFT_IMM, arm_field(hw, 10, 6) ? "LSLS" : "MOVS");
  return sel(ARM_CLASS_MOV, ARM_FMT_DP_MOV, THUMB_KIND_SHIFT_IMM, op == 1 ? "LSRS" : "ASRS");
}

Sel classify_special(uint32_t hw) {  // 010001
  switch (arm_field(hw, 9, 8)) {
    case 0:
      return sel(ARM_CLASS_ADD, ARM_FMT_DP, THUMB_KIND_HIGH_REG, "ADD");
    case 1:
      return sel(ARM_CLASS_CMP, ARM_FMT_DP_CMP, THUMB_KIND_HIGH_REG, "CMP");
    case 2:
      if (arm_field(hw, 7, 6) == 0)
        return sel(ARM_CLASS_CPY, ARM_FMT_REV, THUMB_KIND_TWO_REGS, "CPY");
      if (arm_field(hw, 7, 0) == 0xc0)
        return sel(ARM_CLASS_MISC, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "NOP");
      return sel(ARM_CLASS_MOV, ARM_FMT_DP_MOV, THUMB_KIND_HIGH_REG, "MOV");
    default:
      return arm_bit(hw, 7) ? sel(ARM_CLASS_BLX_REG, ARM_FMT_BX, THUMB_KIND_HIGH_REG, "BLX")
                            : sel(ARM_CLASS_BX, ARM_FMT_BX, THUMB_KIND_HIGH_REG, "BX");
  }
}

Sel classify_misc(uint32_t hw) {  // 1011
  bool b11 = arm_bit(hw, 11);
  if (arm_bit(hw, 8) && !arm_bit(hw, 10))
    return sel(ARM_CLASS_CBZ, ARM_FMT_CBZ, THUMB_KIND_CBZ, b11 ? "CBNZ" : "CBZ");
  switch (arm_field(hw, 10, 9)) {
    case 0:
      return arm_bit(hw, 7) ? sel(ARM_CLASS_SUB, ARM_FMT_DP, THUMB_KIND_ADJUST_SP, "SUB")
                            : sel(ARM_CLASS_ADD, ARM_FMT_DP, THUMB_KIND_ADJUST_SP, "ADD");
    case 1:
      return (b11 ? revRows : extRows)[arm_field(hw, 7, 6)];
    case 2:
      return b11 ? sel(ARM_CLASS_LDM, ARM_FMT_LDM, THUMB_KIND_PUSH_POP, "POP")
                 : sel(ARM_CLASS_STM, ARM_FMT_LDM, THUMB_KIND_PUSH_POP, "PUSH");
    default:
      break;
  }
  if (!b11) {
    if (arm_bit(hw, 5))
      return sel(ARM_CLASS_CPS, ARM_FMT_CPS, THUMB_KIND_CPS, arm_bit(hw, 4) ? "CPSID" : "CPSIE");
    return sel(ARM_CLASS_SETEND, ARM_FMT_SETEND, THUMB_KIND_SETEND, "SETEND");
  }
  if (!arm_bit(hw, 8))
    return sel(ARM_CLASS_BKPT, ARM_FMT_BKPT, THUMB_KIND_IMM8_ONLY, "BKPT");
  if (arm_field(hw, 3, 0))
    return sel(ARM_CLASS_IT, ARM_FMT_IT, THUMB_KIND_IT, thumb_it_mnemonic(arm_field(hw, 4, 0)));
  uint32_t hint = arm_field(hw, 7, 4);
  return hintRows[hint <= 5 ? hint : 0];
}

Sel classify_branch_swi(uint32_t hw) {  // 1101
  uint32_t c = arm_field(hw, 11, 8);
  if (c == 14)
    return sel(ARM_CLASS_OTHER, ARM_FMT_BKPT, THUMB_KIND_IMM8_ONLY, "UDF");
  if (c == 15)
    return sel(ARM_CLASS_SWI, ARM_FMT_SWI, THUMB_KIND_IMM8_ONLY, "SWI");
  return sel(ARM_CLASS_B, ARM_FMT_BRANCH, THUMB_KIND_BRANCH_COND, thumbBranchNames[c]);
}

// The classification row of a 16-bit encoding.
Sel classify16(uint32_t hw) {
  switch (hw >> 12) {
    case 0:
    case 1:
      return classify_shift_add(hw);
    case 2:
    case 3:
      return immRows[arm_field(hw, 12, 11)];
    case 4:
      if (arm_bit(hw, 11))
        return sel(ARM_CLASS_LDR, ARM_FMT_LDST, THUMB_KIND_LDR_LITERAL, "LDR");
      if (arm_bit(hw, 10))
        return classify_special(hw);
      return dpRows[arm_field(hw, 9, 6)];
    case 5:
      return ldstRegRows[arm_field(hw, 11, 9) >> 1 | (arm_bit(hw, 9) << 2)];
    case 6:
    case 7:
      return ldstImmRows[arm_field(hw, 12, 11)];
    case 8:
      return arm_bit(hw, 11) ? sel(ARM_CLASS_LDRH, ARM_FMT_LDST_EXTRA, THUMB_KIND_LDSTH_IMM, "LDRH")
                             : sel(ARM_CLASS_STRH, ARM_FMT_LDST_EXTRA, THUMB_KIND_LDSTH_IMM, "STRH");
    case 9:
      return arm_bit(hw, 11) ? sel(ARM_CLASS_LDR, ARM_FMT_LDST, THUMB_KIND_LDST_SP, "LDR")
                             : sel(ARM_CLASS_STR, ARM_FMT_LDST, THUMB_KIND_LDST_SP, "STR");
    case 10:
      return sel(ARM_CLASS_ADD, ARM_FMT_DP, THUMB_KIND_ADD_PC_SP, "ADD");
    case 11:
      return classify_misc(hw);
    case 12:
      return arm_bit(hw, 11) ? sel(ARM_CLASS_LDM, ARM_FMT_LDM, THUMB_KIND_LDM_STM, "LDMIA")
                             : sel(ARM_CLASS_STM, ARM_FMT_LDM, THUMB_KIND_LDM_STM, "STMIA");
    case 13:
      return classify_branch_swi(hw);
    default:
      return sel(ARM_CLASS_B, ARM_FMT_BRANCH, THUMB_KIND_BRANCH,
                 "B");  // bits 15-11 = 0x1c: the rest are 32-bit
  }
}

// The BL/BLX pair (kind 69) or, kind 0, an encoding for the 32-bit decoder.
Sel classify_wide(uint32_t hw, uint32_t hw2) {
  if (hw >> 11 == 0x1e && arm_field(hw2, 15, 14) == 3)
    return arm_bit(hw2, 12) ? sel(ARM_CLASS_BL, ARM_FMT_BRANCH, THUMB_KIND_BL_PAIR, "BL")
                            : sel(ARM_CLASS_BLX_IMM, ARM_FMT_BRANCH, THUMB_KIND_BL_PAIR, "BLX");
  return sel(0, 0, 0, nullptr);
}

// Fills the operand fields of a recognised row and prints them.
void operands16(ArmDecodedInst &r, uint32_t kind, uint32_t hw, uint32_t hw2) {
  uint32_t lo3 = arm_field(hw, 2, 0), mid3 = arm_field(hw, 5, 3), hi3 = arm_field(hw, 10, 8);
  switch (kind) {
    case THUMB_KIND_SHIFT_IMM: {
      r.rd = lo3;
      r.rm = mid3;
      r.regOffset = 1;
      r.setsFlags = 1;
      r.shiftType = arm_field(hw, 12, 11) == 1 ? ARM_LSR : arm_field(hw, 12, 11) == 2 ? ARM_ASR : ARM_LSL;
      uint32_t amount = arm_field(hw, 10, 6);
      r.shiftAmount = amount == 0 && r.shiftType != ARM_LSL ? 32 : amount;
      thumb_regs2(r.rd, r.rm);
      if (r.shiftAmount != 0 || r.shiftType != ARM_LSL) {
        thumb_s(", ");
        thumb_dec(r.shiftAmount);
      }
      return;
    }
    case THUMB_KIND_ADDSUB_REG:
      r.rd = lo3;
      r.rn = mid3;
      r.rm = arm_field(hw, 8, 6);
      r.regOffset = 1;
      r.setsFlags = 1;
      thumb_regs3(r.rd, r.rn, r.rm);
      return;
    case THUMB_KIND_IMM8:
      r.rd = r.rn = hi3;
      r.rm = arm_field(hw, 7, 0);
      r.setsFlags = 1;
      thumb_reg(r.rd);
      thumb_s(", ");
      thumb_dec((int32_t)r.rm);
      return;
    case THUMB_KIND_ALU: {
      uint32_t op = arm_field(hw, 9, 6);
      r.rd = r.rn = lo3;
      r.rm = mid3;
      r.regOffset = 1;
      r.setsFlags = 1;
      if (op == 13) {
        r.rn = mid3;
        r.rm = r.rd;
      } else if (op == 9) {
        r.rn = mid3;
        r.rm = 0;
        r.regOffset = 0;
      } else if (op == 2 || op == 3 || op == 4 || op == 7) {
        r.regShift = 1;
        r.shiftType = dpShift[op];
        r.shiftAmount = mid3;
        r.rm = r.rn;
      }
      thumb_regs2(r.rd, mid3);
      return;
    }
    case THUMB_KIND_HIGH_REG:
      r.rd = r.rn = lo3 + 8 * arm_bit(hw, 7);
      r.rm = mid3 + 8 * arm_bit(hw, 6);
      r.regOffset = 1;
      r.setsFlags = r.instClass == ARM_CLASS_CMP;
      if (r.format == ARM_FMT_BX) {
        r.rd = r.rm;
        thumb_reg(r.rm);
      } else
        thumb_regs2(r.rd, r.rm);
      return;
    case THUMB_KIND_LDR_LITERAL:
      r.rd = hi3;
      r.rn = 15;
      r.rm = 4 * arm_field(hw, 7, 0);
      thumb_reg(r.rd);
      thumb_s(",[");
      thumb_reg(15);
      thumb_s(",");
      thumb_dec((int32_t)r.rm);
      thumb_s("]");
      if (thumbPrint && thumb_output_wanted())
        arm_print_symbol(thumbOut, (r.address & ~3u) + 4 + r.rm);
      return;
    case THUMB_KIND_LDST_REG:
    case THUMB_KIND_LDST_REG_EXTRA:
      r.rd = lo3;
      r.rn = mid3;
      r.rm = arm_field(hw, 8, 6);
      r.regOffset = 1;
      r.byteSize = kind == THUMB_KIND_LDST_REG ? arm_bit(hw, 10) : arm_field(hw, 11, 10) == 1;
      thumb_reg(r.rd);
      thumb_s(",[");
      thumb_reg(r.rn);
      thumb_s(",");
      thumb_reg(r.rm);
      thumb_s("]");
      return;
    case THUMB_KIND_LDST_IMM:
    case THUMB_KIND_LDSTH_IMM:
    case THUMB_KIND_LDST_SP:
      if (kind == THUMB_KIND_LDST_SP) {
        r.rd = hi3;
        r.rn = 13;
        r.rm = 4 * arm_field(hw, 7, 0);
      } else {
        r.rd = lo3;
        r.rn = mid3;
        r.rm = arm_field(hw, 10, 6);
      }
      if (kind == THUMB_KIND_LDST_IMM) {
        r.byteSize = arm_bit(hw, 12);
        if (!r.byteSize)
          r.rm *= 4;
      }
      if (kind == THUMB_KIND_LDSTH_IMM)
        r.rm *= 2;
      thumb_reg(r.rd);
      thumb_s(",[");
      thumb_reg(r.rn);
      thumb_s(",");
      thumb_dec((int32_t)r.rm);
      thumb_s("]");
      return;
    case THUMB_KIND_ADD_PC_SP:
    case THUMB_KIND_ADJUST_SP:
      if (kind == THUMB_KIND_ADD_PC_SP) {
        r.rd = hi3;
        r.rn = arm_bit(hw, 11) ? 13 : 15;
        r.rm = 4 * arm_field(hw, 7, 0);
        if (r.rn == 15 && (r.address & 2))
          r.rm -= 2;
      } else {
        r.rd = r.rn = 13;
        r.rm = 4 * arm_field(hw, 6, 0);
      }
      r.regOffset = 0;
      r.setsFlags = 0;
      thumb_regs2(r.rd, r.rn);
      thumb_s(", ");
      thumb_dec((int32_t)r.rm);
      return;
    case THUMB_KIND_PUSH_POP: {
      bool pop = r.instClass == ARM_CLASS_LDM;
      r.rd = 13;
      r.rn = arm_field(hw, 7, 0);
      if (arm_bit(hw, 8))
        r.rn |= pop ? 0x8000 : 0x4000;
      r.preIndex = !pop;
      r.addOffset = pop;
      r.writeBack = 1;
      thumb_print_reg_list(r.rn);
      return;
    }
    case THUMB_KIND_LDM_STM:
      r.rd = hi3;
      r.rn = arm_field(hw, 7, 0);
      r.preIndex = 0;
      r.writeBack = 1;
      thumb_reg(r.rd);
      thumb_s(r.instClass == ARM_CLASS_LDM && (r.rn & (1u << r.rd)) ? ", " : "!, ");
      thumb_print_reg_list(r.rn);
      return;
    case THUMB_KIND_BRANCH_COND:
    case THUMB_KIND_BRANCH:
    case THUMB_KIND_BL_PAIR:
      if (kind == THUMB_KIND_BRANCH_COND) {
        r.rd = 2 * thumb_sign_extend(hw, 8);
        r.cond = arm_field(hw, 11, 8);
      } else if (kind == THUMB_KIND_BRANCH)
        r.rd = 2 * thumb_sign_extend(hw, 11);
      else {
        uint32_t s = arm_bit(hw, 10);
        uint32_t i1 = !(arm_bit(hw2, 13) ^ s), i2 = !(arm_bit(hw2, 11) ^ s);
        uint32_t imm = s << 24 | i1 << 23 | i2 << 22 | arm_field(hw, 9, 0) << 12 | arm_field(hw2, 10, 0) << 1;
        r.rd = thumb_sign_extend(imm, 25);
        if (r.instClass == ARM_CLASS_BLX_IMM && ((r.address + r.rd) & 2))
          r.rd -= 2;
      }
      thumb_print_branch_target(r.rd);
      return;
    case THUMB_KIND_IMM8_ONLY:
    case THUMB_KIND_HLT:
      r.rd = kind == THUMB_KIND_IMM8_ONLY ? arm_field(hw, 7, 0) : arm_field(hw, 5, 0);
      thumb_dec((int32_t)r.rd);
      return;
    case THUMB_KIND_ADDSUB_IMM3:
      r.rd = lo3;
      r.rn = mid3;
      r.rm = arm_field(hw, 8, 6);
      r.regOffset = 0;
      r.setsFlags = 1;
      thumb_regs2(r.rd, r.rn);
      if (r.rm != 0 || r.instClass != ARM_CLASS_ADD) {
        thumb_s(", ");
        thumb_dec((int32_t)r.rm);
      }
      return;
    case THUMB_KIND_TWO_REGS:
      r.rd = lo3;
      r.rn = mid3;
      thumb_regs2(r.rd, r.rn);
      return;
    case THUMB_KIND_CPS:
      r.rd = 0;
      r.rn = lo3;
      r.rm = 4 + 2 * arm_bit(hw, 4);
      thumb_s(cpsFlags[r.rn]);
      return;
    case THUMB_KIND_SETEND:
      r.rd = arm_bit(hw, 3);
      thumb_s(r.rd ? "BE" : "LE");
      return;
    case THUMB_KIND_CBZ:
      r.rd = lo3;
      r.rn = 2 * (32 * arm_bit(hw, 9) + arm_field(hw, 7, 3));
      r.rm = arm_bit(hw, 11);
      thumb_reg(r.rd);
      thumb_s(", ");
      thumb_print_branch_target(r.rn);
      return;
    case THUMB_KIND_IT:
      r.rd = arm_field(hw, 3, 0);
      r.rn = arm_field(hw, 7, 4);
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
  return s.kind == THUMB_KIND_BL_PAIR ? 4 : 2;
}
