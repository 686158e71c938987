// The 32-bit Thumb decoder, selection step: the encoding groups of hw1 bits 12-9 pick class,
// mnemonic, operand format and print kind; arm_thumb32_ops.cpp fills and prints the operands.
#include "arm/arm_thumb32.h"
#include "arm/arm_decode.h"
#include "arm/arm_disasm.h"
#include "arm/arm_operands.h"
#include "arm/arm_target.h"
#include "arm/arm_thumb.h"
#include "arm/arm_thumb_internal.h"
#include "general/gen_core.h"

using thumb_internal::none;
using thumb_internal::sel;
using thumb_internal::Sel32;

namespace {

// Group 5 and the modified-immediate forms share one op table: {class, plain, S form}; the
// compare/move specials by Rd or Rn field 15 are resolved in dp_select.
struct DpOp {
  uint16_t cls;
  const char *mn[2];
};
const DpOp dpOps[16] = {
    {ARM_CLASS_AND, {"AND", "ANDS"}}, {ARM_CLASS_BIC, {"BIC", "BICS"}}, {ARM_CLASS_ORR, {"ORR", "ORRS"}},
    {ARM_CLASS_ORN, {"ORN", "ORNS"}}, {ARM_CLASS_EOR, {"EOR", "EORS"}}, {0, {nullptr, nullptr}},
    {0, {nullptr, nullptr}},          {0, {nullptr, nullptr}},          {ARM_CLASS_ADD, {"ADD", "ADDS"}},
    {0, {nullptr, nullptr}},          {ARM_CLASS_ADC, {"ADC", "ADCS"}}, {ARM_CLASS_SBC, {"SBC", "SBCS"}},
    {0, {nullptr, nullptr}},          {ARM_CLASS_SUB, {"SUB", "SUBS"}}, {ARM_CLASS_RSB, {"RSB", "RSBS"}},
    {0, {nullptr, nullptr}}};

// kinds: three operands, move, compare (register forms 110/111/112, immediate 100/101/102).
Sel32 dp_select(uint32_t hw1, uint32_t hw2, int k3, int kMov, int kCmp, bool reg) {
  uint32_t op = arm_field(hw1, 8, 5), s = arm_bit(hw1, 4);
  bool rd15 = arm_field(hw2, 11, 8) == 15, rn15 = arm_field(hw1, 3, 0) == 15;
  switch (op) {
    case 0:
      if (rd15)
        return sel(ARM_CLASS_TST, ARM_FMT_DP_CMP, kCmp, "TST");
      break;
    case 2:
      if (rn15)
        return sel(ARM_CLASS_MOV, ARM_FMT_DP_MOV, kMov, s ? "MOVS" : "MOV");
      break;
    case 3:
      if (rn15)
        return sel(ARM_CLASS_MVN, ARM_FMT_DP_MOV, kMov, s ? "MVNS" : "MVN");
      break;
    case 4:
      if (rd15)
        return sel(ARM_CLASS_TEQ, ARM_FMT_DP_CMP, kCmp, "TEQ");
      break;
    case 6:
      if (!reg)
        return none;
      return arm_bit(hw2, 5) ? sel(ARM_CLASS_PKHTB, ARM_FMT_PKH, THUMB_KIND_PKH, "PKHTB")
                             : sel(ARM_CLASS_PKHBT, ARM_FMT_PKH, THUMB_KIND_PKH, "PKHBT");
    case 8:
      if (rd15)
        return sel(ARM_CLASS_CMN, ARM_FMT_DP_CMP, kCmp, "CMN");
      break;
    case 13:
      if (rd15)
        return sel(ARM_CLASS_CMP, ARM_FMT_DP_CMP, kCmp, "CMP");
      break;
    default:
      break;
  }
  if (!dpOps[op].mn[0])
    return none;
  return sel(dpOps[op].cls, ARM_FMT_DP, k3, dpOps[op].mn[s]);
}

Sel32 plain_imm_select(uint32_t hw1, uint32_t hw2) {
  if (!arm_bit(hw1, 8)) {
    bool b7 = arm_bit(hw1, 7);
    if (!arm_bit(hw1, 6))
      return b7 ? sel(ARM_CLASS_SUB, ARM_FMT_DP, THUMB_KIND_ADDW, "SUBW")
                : sel(ARM_CLASS_ADD, ARM_FMT_DP, THUMB_KIND_ADDW, "ADDW");
    return b7 ? sel(ARM_CLASS_MOVT, ARM_FMT_MOVT, THUMB_KIND_MOVW, "MOVT")
              : sel(ARM_CLASS_MOV, ARM_FMT_MOVW, THUMB_KIND_MOVW, "MOVW");
  }
  bool sat16 = arm_field(hw2, 14, 12) == 0 && arm_field(hw2, 7, 6) == 0;
  switch (arm_field(hw1, 7, 5)) {
    case 0:
      return sel(ARM_CLASS_SSAT, ARM_FMT_SAT, THUMB_KIND_SAT, "SSAT");
    case 1:
      return sat16 ? sel(ARM_CLASS_SSAT16, ARM_FMT_SAT16, THUMB_KIND_SAT16, "SSAT16")
                   : sel(ARM_CLASS_SSAT, ARM_FMT_SAT, THUMB_KIND_SAT, "SSAT");
    case 2:
      return sel(ARM_CLASS_SBFX, ARM_FMT_BFX, THUMB_KIND_BFX, "SBFX");
    case 3:
      if (arm_field(hw1, 3, 0) == 15)
        return sel(ARM_CLASS_BFC, ARM_FMT_BFC, THUMB_KIND_BFC, "BFC");
      return sel(ARM_CLASS_BFI, ARM_FMT_BFI, THUMB_KIND_BFI, "BFI");
    case 4:
      return sel(ARM_CLASS_USAT, ARM_FMT_SAT, THUMB_KIND_SAT, "USAT");
    case 5:
      return sat16 ? sel(ARM_CLASS_USAT16, ARM_FMT_SAT16, THUMB_KIND_SAT16, "USAT16")
                   : sel(ARM_CLASS_USAT, ARM_FMT_SAT, THUMB_KIND_SAT, "USAT");
    case 6:
      return sel(ARM_CLASS_UBFX, ARM_FMT_BFX, THUMB_KIND_BFX, "UBFX");
    default:
      return none;
  }
}

Sel32 hint_select(uint32_t hw2) {
  uint32_t op = arm_field(hw2, 10, 8);
  if (op) {
    switch (arm_field(hw2, 10, 9)) {
      case 0:
        return sel(ARM_CLASS_CPS, ARM_FMT_CPS, THUMB_KIND_CPS_W, "CPS");
      case 2:
        return sel(ARM_CLASS_CPS, ARM_FMT_CPS, THUMB_KIND_CPS_W, "CPSIE");
      case 3:
        return sel(ARM_CLASS_CPS, ARM_FMT_CPS, THUMB_KIND_CPS_W, "CPSID");
      default:
        return none;
    }
  }
  if (arm_field(hw2, 7, 4) == 15)
    return sel(ARM_CLASS_MISC, ARM_FMT_DBG, THUMB_KIND_DBG, "DBG");
  switch (arm_field(hw2, 7, 0)) {
    case 1:
      return sel(ARM_CLASS_YIELD, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "YIELD");
    case 2:
      return sel(ARM_CLASS_WFE, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "WFE");
    case 3:
      return sel(ARM_CLASS_WFI, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "WFI");
    case 4:
      return sel(ARM_CLASS_SEV, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "SEV");
    case 5:
      return sel(ARM_CLASS_SEV, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "SEVL");
    case 20:
      return sel(ARM_CLASS_MISC, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "CSDB");
    default:
      return sel(ARM_CLASS_MISC, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "NOP");
  }
}

Sel32 branch_misc_select(uint32_t hw1, uint32_t hw2) {
  if (arm_bit(hw2, 12))
    return sel(ARM_CLASS_B, ARM_FMT_BRANCH, THUMB_KIND_BRANCH_W, "B");
  if (arm_field(hw1, 9, 7) != 7)
    return sel(ARM_CLASS_B, ARM_FMT_BRANCH, THUMB_KIND_BRANCH_COND_W, thumbBranchNames[arm_field(hw1, 9, 6)]);
  bool b4 = arm_bit(hw1, 4), b5 = arm_bit(hw1, 5), b6 = arm_bit(hw1, 6);
  bool m = thumb_is_m_profile_core(armCoreNum);
  if (!b5 && !b6) {
    if (hw1 == 0xf78f && arm_field(hw2, 15, 2) == 0x2000) {
      static const char *const dcps[4] = {nullptr, "DCPS1", "DCPS2", "DCPS3"};
      uint32_t n = arm_field(hw2, 1, 0);
      return n ? sel(ARM_CLASS_MISC, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, dcps[n]) : none;
    }
    if (!arm_bit(hw2, 5))
      return sel(m ? ARM_CLASS_MSR_M : ARM_CLASS_MSR, ARM_FMT_MSR, THUMB_KIND_MSR, "MSR");
    return sel(ARM_CLASS_MSR_BANKED, ARM_FMT_MSR_BANKED, THUMB_KIND_MSR_BANKED, "MSR");
  }
  if (!b5 && b6)
    return b4 ? sel(ARM_CLASS_SUB, ARM_FMT_DP, THUMB_KIND_SUBS_PC_LR, "SUBS")
              : sel(ARM_CLASS_BXJ, ARM_FMT_BX, THUMB_KIND_BXJ, "BXJ");
  if (b5 && b6) {
    if (!arm_bit(hw1, 10)) {
      if (!arm_bit(hw2, 5))
        return sel(m ? ARM_CLASS_MRS_M : ARM_CLASS_MRS, ARM_FMT_MRS, THUMB_KIND_MRS, "MRS");
      return sel(ARM_CLASS_MRS_BANKED, ARM_FMT_MRS_BANKED, THUMB_KIND_MRS_BANKED, "MRS");
    }
    if (arm_field(hw2, 13, 12) == 0)
      return b4 ? sel(ARM_CLASS_SMI, ARM_FMT_SMI, THUMB_KIND_SMI, "SMI")
                : sel(ARM_CLASS_SMI, ARM_FMT_SMI, THUMB_KIND_IMM16, "HVC");
    return sel(ARM_CLASS_OTHER, ARM_FMT_BKPT, THUMB_KIND_IMM16, "UDF");
  }
  if (b4) {
    switch (arm_field(hw2, 6, 4)) {
      case 4:
        return sel(ARM_CLASS_MISC, ARM_FMT_BARRIER, THUMB_KIND_BARRIER, "DSB");
      case 5:
        return sel(ARM_CLASS_MISC, ARM_FMT_BARRIER, THUMB_KIND_BARRIER, "DMB");
      case 6:
        return sel(ARM_CLASS_MISC, ARM_FMT_BARRIER, THUMB_KIND_BARRIER, "ISB");
      case 7:
        return none;
      default:
        return sel(ARM_CLASS_CLREX, ARM_FMT_NONE_OPS, THUMB_KIND_NONE, "CLREX");
    }
  }
  return hint_select(hw2);
}

// Exclusive, acquire/release and table-branch forms by 2 * hw2 bits 7-4 + hw1 bit 4.
struct ExRow {
  uint16_t cls;
  uint8_t fmt;
  int16_t kind;
  const char *mn;
};
const ExRow exRows[32] = {{ARM_CLASS_TBB, ARM_FMT_TBB, THUMB_KIND_TABLE_BRANCH, "TBB"},
                          {ARM_CLASS_TBB, ARM_FMT_TBB, THUMB_KIND_TABLE_BRANCH, "TBB"},
                          {ARM_CLASS_TBH, ARM_FMT_TBB, THUMB_KIND_TABLE_BRANCH, "TBH"},
                          {ARM_CLASS_TBH, ARM_FMT_TBB, THUMB_KIND_TABLE_BRANCH, "TBH"},
                          {0, 0, -1, nullptr},
                          {0, 0, -1, nullptr},
                          {0, 0, -1, nullptr},
                          {0, 0, -1, nullptr},
                          {ARM_CLASS_STREXB, ARM_FMT_STREX, THUMB_KIND_EXCL_STORE, "STREXB"},
                          {ARM_CLASS_LDREXB, ARM_FMT_LDREX, THUMB_KIND_EXCL_LOAD, "LDREXB"},
                          {ARM_CLASS_STREXH, ARM_FMT_STREX, THUMB_KIND_EXCL_STORE, "STREXH"},
                          {ARM_CLASS_LDREXH, ARM_FMT_LDREX, THUMB_KIND_EXCL_LOAD, "LDREXH"},
                          {0, 0, -1, nullptr},
                          {0, 0, -1, nullptr},
                          {ARM_CLASS_STREXD, ARM_FMT_STREX, THUMB_KIND_EXCL_STORE_D, "STREXD"},
                          {ARM_CLASS_LDREXD, ARM_FMT_LDREX, THUMB_KIND_EXCL_LOAD_D, "LDREXD"},
                          {ARM_CLASS_STR, ARM_FMT_STL, THUMB_KIND_EXCL_LOAD, "STLB"},
                          {ARM_CLASS_LDR, ARM_FMT_LDREX, THUMB_KIND_EXCL_LOAD, "LDAB"},
                          {ARM_CLASS_STRH, ARM_FMT_STL, THUMB_KIND_EXCL_LOAD, "STLH"},
                          {ARM_CLASS_LDRH, ARM_FMT_LDREX, THUMB_KIND_EXCL_LOAD, "LDAH"},
                          {ARM_CLASS_STR, ARM_FMT_STL, THUMB_KIND_EXCL_LOAD, "STL"},
                          {ARM_CLASS_LDR, ARM_FMT_LDREX, THUMB_KIND_EXCL_LOAD, "LDA"},
                          {0, 0, -1, nullptr},
                          {0, 0, -1, nullptr},
                          {ARM_CLASS_STREXB, ARM_FMT_STREX, THUMB_KIND_EXCL_STORE, "STLEXB"},
                          {ARM_CLASS_LDREXB, ARM_FMT_LDREX, THUMB_KIND_EXCL_LOAD, "LDAEXB"},
                          {ARM_CLASS_STREXH, ARM_FMT_STREX, THUMB_KIND_EXCL_STORE, "STLEXH"},
                          {ARM_CLASS_LDREXH, ARM_FMT_LDREX, THUMB_KIND_EXCL_LOAD, "LDAEXH"},
                          {ARM_CLASS_STREX, ARM_FMT_STREX, THUMB_KIND_EXCL_STORE, "STLEX"},
                          {ARM_CLASS_LDREX, ARM_FMT_LDREX, THUMB_KIND_EXCL_LOAD, "LDAEX"},
                          {ARM_CLASS_STREXD, ARM_FMT_STREX, THUMB_KIND_EXCL_STORE_D, "STLEXD"},
                          {ARM_CLASS_LDREXD, ARM_FMT_LDREX, THUMB_KIND_EXCL_LOAD_D, "LDAEXD"}};

Sel32 ldm_select(uint32_t hw1, uint32_t hw2) {  // group 4
  bool b4 = arm_bit(hw1, 4), b7 = arm_bit(hw1, 7), b8 = arm_bit(hw1, 8);
  if (!arm_bit(hw1, 6)) {
    if (b8 == b7) {
      if (b4)
        return sel(ARM_CLASS_RFE, ARM_FMT_RFE, THUMB_KIND_RFE, b7 ? "RFEIA" : "RFEDB");
      return sel(ARM_CLASS_SRS, ARM_FMT_SRS, THUMB_KIND_SRS, b7 ? "SRSIA" : "SRSDB");
    }
    if (b4)
      return sel(ARM_CLASS_LDM, ARM_FMT_LDM, THUMB_KIND_LDM_STM_W, b7 ? "LDMIA" : "LDMDB");
    return sel(ARM_CLASS_STM, ARM_FMT_LDM, THUMB_KIND_LDM_STM_W, b7 ? "STMIA" : "STMDB");
  }
  if (!b8 && !arm_bit(hw1, 5)) {
    if (!b7) {
      if (b4)
        return sel(ARM_CLASS_LDREX, ARM_FMT_LDREX, THUMB_KIND_LDREX, "LDREX");
      if (arm_field(hw2, 15, 12) != 15)
        return sel(ARM_CLASS_STREX, ARM_FMT_STREX, THUMB_KIND_STREX, "STREX");
      static const char *const tt[4] = {"TT", "TTT", "TTA", "TTAT"};
      uint32_t n = arm_field(hw2, 7, 6);
      return sel(ARM_CLASS_TT + n, ARM_FMT_TT, THUMB_KIND_TT, tt[n]);
    }
    const ExRow &e = exRows[2 * arm_field(hw2, 7, 4) + b4];
    return sel(e.cls, e.fmt, e.kind, e.mn);
  }
  return b4 ? sel(ARM_CLASS_LDRD_T2, ARM_FMT_LDRD, THUMB_KIND_LDRD_STRD, "LDRD")
            : sel(ARM_CLASS_STRD_T2, ARM_FMT_LDRD, THUMB_KIND_LDRD_STRD, "STRD");
}

Sel32 ldst_select(uint32_t hw1, uint32_t hw2) {  // group 12
  uint32_t key = 8 * arm_bit(hw1, 8) + arm_field(hw1, 6, 4);
  bool rt15 = arm_field(hw2, 15, 12) == 15;
  bool t = thumb_internal::thumb_is_unprivileged_ldst(hw1, hw2);
  switch (key) {
    case 0:
      return sel(ARM_CLASS_STR, ARM_FMT_LDST, THUMB_KIND_LDST_W, t ? "STRBT" : "STRB");
    case 1:
      if (rt15)
        return sel(ARM_CLASS_PLD, ARM_FMT_PLD, THUMB_KIND_PRELOAD, "PLD");
      return sel(ARM_CLASS_LDR, ARM_FMT_LDST, THUMB_KIND_LDST_W, t ? "LDRBT" : "LDRB");
    case 2:
      return sel(ARM_CLASS_STRH, ARM_FMT_LDST, THUMB_KIND_LDST_W, t ? "STRHT" : "STRH");
    case 3:
      if (rt15)
        return sel(ARM_CLASS_PLD, ARM_FMT_PLD, THUMB_KIND_PRELOAD, "PLDW");
      return sel(ARM_CLASS_LDRH, ARM_FMT_LDST, THUMB_KIND_LDST_W, t ? "LDRHT" : "LDRH");
    case 4:
      return sel(ARM_CLASS_STR, ARM_FMT_LDST, THUMB_KIND_LDST_W, t ? "STRT" : "STR");
    case 5:
      return sel(ARM_CLASS_LDR, ARM_FMT_LDST, THUMB_KIND_LDST_W, t ? "LDRT" : "LDR");
    case 8:
    case 10:
    case 12:
    case 14:
      return sel(ARM_CLASS_MISC, ARM_FMT_LDC, THUMB_KIND_NEON_LDST, "NEON ld/st");
    case 9:
      if (rt15)
        return sel(ARM_CLASS_PLI, ARM_FMT_PLD, THUMB_KIND_PRELOAD, "PLI");
      return sel(ARM_CLASS_LDRSB, ARM_FMT_LDST, THUMB_KIND_LDST_W, t ? "LDRSBT" : "LDRSB");
    case 11:
      return sel(ARM_CLASS_LDRSH, ARM_FMT_LDST, THUMB_KIND_LDST_W, t ? "LDRSHT" : "LDRSH");
    default:
      return none;
  }
}

}  // namespace

namespace thumb_internal {

bool thumb_is_unprivileged_ldst(uint32_t hw1, uint32_t hw2) {
  if (arm_field(hw1, 3, 0) == 15 || arm_bit(hw1, 7))
    return false;
  return arm_field(hw2, 11, 8) == 14;
}

Sel32 thumb_select32(uint32_t hw1, uint32_t hw2) {
  switch (arm_field(hw1, 12, 9)) {
    case 4:
      return ldm_select(hw1, hw2);
    case 5:
      return dp_select(hw1, hw2, THUMB_KIND_DP_REG, THUMB_KIND_MOV_REG, THUMB_KIND_CMP_REG, true);
    case 8:
    case 9:
    case 10:
    case 11:
      if (!arm_bit(hw2, 15)) {
        if (!arm_bit(hw1, 9))
          return dp_select(hw1, hw2, THUMB_KIND_DP_IMM, THUMB_KIND_MOV_IMM, THUMB_KIND_CMP_IMM, false);
        return plain_imm_select(hw1, hw2);
      }
      GEN_ASSERT(arm_bit(hw2, 14) == 0);  // BL and BLX are decoded as a 16-bit pair
      return branch_misc_select(hw1, hw2);
    case 12:
      return ldst_select(hw1, hw2);
    case 13:
      return thumb_select_group13(hw1, hw2);
    default:
      GEN_ASSERT(0);  // 16-bit encodings and coprocessor groups never arrive here
      return none;
  }
}

}  // namespace thumb_internal

int thumb_decode_coproc(ArmDecodedInst *r, uint32_t hw2) {
  uint32_t word = thumb_with_high_half(hw2);
  if (arm_field(word, 25, 24) != 3) {
    ArmInstRow row = arm_decode(word);
    if (row.instClass != ARM_CLASS_UNKNOWN) {
      arm_print_operands(row, r->address, word, thumbPrint, thumbOut, thumb_mnemonic_width());
      r->thumb = 1;
    }
    return 4;
  }
  r->format = ARM_FMT_CDP;
  r->instClass = ARM_CLASS_MISC;
  r->mnemonic = "NEON dataop";
  if (thumbPrint && !thumb_cpuinfo_text(word, r->address, thumbOut, thumb_mnemonic_width())) {
    arm_out_padded(thumbOut, r->mnemonic, thumb_mnemonic_width());
    arm_out_hex(thumbOut, word);
  }
  return 4;
}

int thumb_decode32(ArmDecodedInst *r, uint32_t hw2, int *kindOut) {
  uint32_t hw1 = thumbWord & 0xffff;
  hw2 &= 0xffff;
  if (arm_field(hw1, 11, 10) == 3)  // groups 6, 7, 14 and 15
    return thumb_decode_coproc(r, hw2);
  Sel32 s = thumb_internal::thumb_select32(hw1, hw2);
  if (s.kind < 0)
    return 4;
  *kindOut = s.kind;
  r->instClass = s.cls;
  r->mnemonic = s.mn;
  r->format = s.fmt;
  if (s.kind != THUMB_KIND_NEON_LDST)
    thumb_mnemonic(s.mn);
  thumb_internal::thumb_operands32(r, s.kind, hw1, hw2);
  return 4;
}
