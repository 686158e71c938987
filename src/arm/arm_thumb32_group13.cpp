// The 32-bit Thumb decoder, group 13 (hw1 0xfa00-0xfbff): register shifts, extends, parallel
// add/subtract, miscellaneous register operations, multiplies, divides and long multiplies.
#include "arm/arm_bits.h"
#include "arm/arm_class.h"
#include "arm/arm_thumb32.h"
#include "arm/arm_thumb_internal.h"

namespace thumb_internal {

namespace {

struct Row {
  uint16_t cls;
  const char *mn;
};

const char *const shiftMn[2][4] = {{"LSL", "LSR", "ASR", "ROR"}, {"LSLS", "LSRS", "ASRS", "RORS"}};
const Row extendRows[2][6] = {{{ARM_CLASS_SXTAH, "SXTAH"},
                               {ARM_CLASS_UXTAH, "UXTAH"},
                               {ARM_CLASS_SXTAB16, "SXTAB16"},
                               {ARM_CLASS_UXTAB16, "UXTAB16"},
                               {ARM_CLASS_SXTAB, "SXTAB"},
                               {ARM_CLASS_UXTAB, "UXTAB"}},
                              {{ARM_CLASS_SXTH, "SXTH"},
                               {ARM_CLASS_UXTH, "UXTH"},
                               {ARM_CLASS_SXTB16, "SXTB16"},
                               {ARM_CLASS_UXTB16, "UXTB16"},
                               {ARM_CLASS_SXTB, "SXTB"},
                               {ARM_CLASS_UXTB, "UXTB"}}};

// Parallel add/subtract: prefix by hw2 bits 6-4, operation by hw1 bits 6-4 (null: unassigned).
#define ARM_PAR(p)                                                                                           \
  { p "ADD8", p "ADD16", p "ADDSUBX", nullptr, p "SUB8", p "SUB16", p "SUBADDX", nullptr }
const char *const parallelMn[8][8] = {ARM_PAR("S"), ARM_PAR("Q"),  ARM_PAR("SH"), {nullptr},
                                      ARM_PAR("U"), ARM_PAR("UQ"), ARM_PAR("UH"), {nullptr}};
#undef ARM_PAR
// First class of each prefix's run (ADD16, ADD8, ADDSUBX, SUB16, SUB8, SUBADDX) and the offset
// of each operation in it.
const uint16_t parallelBase[8] = {ARM_CLASS_SADD16, ARM_CLASS_QADD16,  ARM_CLASS_SHADD16, 0,
                                  ARM_CLASS_UADD16, ARM_CLASS_UQADD16, ARM_CLASS_UHADD16, 0};
const uint8_t parallelOffset[8] = {1, 0, 2, 0, 4, 3, 5, 0};

Sel32 misc_select(uint32_t key) {  // 8 * hw1 bits 6-4 + hw2 bits 6-4
  switch (key) {
    case 0:
      return sel(ARM_CLASS_QADD, ARM_FMT_QADD, THUMB_KIND_QADD, "QADD");
    case 1:
      return sel(ARM_CLASS_QDADD, ARM_FMT_QADD, THUMB_KIND_QADD, "QDADD");
    case 2:
      return sel(ARM_CLASS_QSUB, ARM_FMT_QADD, THUMB_KIND_QADD, "QSUB");
    case 3:
      return sel(ARM_CLASS_QDSUB, ARM_FMT_QADD, THUMB_KIND_QADD, "QDSUB");
    case 8:
      return sel(ARM_CLASS_REV, ARM_FMT_REV, THUMB_KIND_REV_CLZ, "REV");
    case 9:
      return sel(ARM_CLASS_REV16, ARM_FMT_REV, THUMB_KIND_REV_CLZ, "REV16");
    case 10:
      return sel(ARM_CLASS_RBIT, ARM_FMT_CLZ, THUMB_KIND_REV_CLZ, "RBIT");
    case 11:
      return sel(ARM_CLASS_REVSH, ARM_FMT_REV, THUMB_KIND_REV_CLZ, "REVSH");
    case 16:
      return sel(ARM_CLASS_SEL, ARM_FMT_SEL, THUMB_KIND_THREE_REGS, "SEL");
    case 24:
      return sel(ARM_CLASS_CLZ, ARM_FMT_CLZ, THUMB_KIND_REV_CLZ, "CLZ");
    case 32:
      return sel(ARM_CLASS_CRC32B, ARM_FMT_QADD, THUMB_KIND_THREE_REGS, "CRC32B");
    case 33:
      return sel(ARM_CLASS_CRC32H, ARM_FMT_QADD, THUMB_KIND_THREE_REGS, "CRC32H");
    case 34:
      return sel(ARM_CLASS_CRC32W, ARM_FMT_QADD, THUMB_KIND_THREE_REGS, "CRC32W");
    case 40:
      return sel(ARM_CLASS_CRC32CB, ARM_FMT_QADD, THUMB_KIND_THREE_REGS, "CRC32CB");
    case 41:
      return sel(ARM_CLASS_CRC32CH, ARM_FMT_QADD, THUMB_KIND_THREE_REGS, "CRC32CH");
    case 42:
      return sel(ARM_CLASS_CRC32CW, ARM_FMT_QADD, THUMB_KIND_THREE_REGS, "CRC32CW");
    default:
      return none;
  }
}

Sel32 mul_select(uint32_t key, bool ra15) {  // 16 * hw1 bits 6-4 + hw2 bits 7-4
  if (ra15) {
    switch (key) {
      case 0x00:
        return sel(ARM_CLASS_MUL, ARM_FMT_MUL, THUMB_KIND_MUL, "MUL");
      case 0x10:
        return sel(ARM_CLASS_SMULBB, ARM_FMT_SMUL, THUMB_KIND_MUL, "SMULBB");
      case 0x11:
        return sel(ARM_CLASS_SMULBT, ARM_FMT_SMUL, THUMB_KIND_MUL, "SMULBT");
      case 0x12:
        return sel(ARM_CLASS_SMULTB, ARM_FMT_SMUL, THUMB_KIND_MUL, "SMULTB");
      case 0x13:
        return sel(ARM_CLASS_SMULTT, ARM_FMT_SMUL, THUMB_KIND_MUL, "SMULTT");
      case 0x30:
        return sel(ARM_CLASS_SMULWB, ARM_FMT_SMUL, THUMB_KIND_MUL, "SMULWB");
      case 0x31:
        return sel(ARM_CLASS_SMULWT, ARM_FMT_SMUL, THUMB_KIND_MUL, "SMULWT");
      case 0x20:
        return sel(ARM_CLASS_SMUAD, ARM_FMT_SMUAD, THUMB_KIND_DUAL_MUL, "SMUAD");
      case 0x21:
        return sel(ARM_CLASS_SMUAD, ARM_FMT_SMUAD, THUMB_KIND_DUAL_MUL, "SMUADX");
      case 0x40:
        return sel(ARM_CLASS_SMUSD, ARM_FMT_SMUAD, THUMB_KIND_DUAL_MUL, "SMUSD");
      case 0x41:
        return sel(ARM_CLASS_SMUSD, ARM_FMT_SMUAD, THUMB_KIND_DUAL_MUL, "SMUSDX");
      case 0x50:
        return sel(ARM_CLASS_SMMUL, ARM_FMT_SMUAD, THUMB_KIND_DUAL_MUL, "SMMUL");
      case 0x51:
        return sel(ARM_CLASS_SMMUL, ARM_FMT_SMUAD, THUMB_KIND_DUAL_MUL, "SMMULR");
      case 0x70:
        return sel(ARM_CLASS_USAD8, ARM_FMT_USAD8, THUMB_KIND_MUL, "USAD8");
      default:
        return none;
    }
  }
  switch (key) {
    case 0x00:
      return sel(ARM_CLASS_MLA, ARM_FMT_MLA, THUMB_KIND_MLA, "MLA");
    case 0x01:
      return sel(ARM_CLASS_MLS, ARM_FMT_MLA, THUMB_KIND_MLA, "MLS");
    case 0x10:
      return sel(ARM_CLASS_SMLABB, ARM_FMT_SMLA, THUMB_KIND_MLA, "SMLABB");
    case 0x11:
      return sel(ARM_CLASS_SMLABT, ARM_FMT_SMLA, THUMB_KIND_MLA, "SMLABT");
    case 0x12:
      return sel(ARM_CLASS_SMLATB, ARM_FMT_SMLA, THUMB_KIND_MLA, "SMLATB");
    case 0x13:
      return sel(ARM_CLASS_SMLATT, ARM_FMT_SMLA, THUMB_KIND_MLA, "SMLATT");
    case 0x30:
      return sel(ARM_CLASS_SMLAWB, ARM_FMT_SMLA, THUMB_KIND_MLA, "SMLAWB");
    case 0x31:
      return sel(ARM_CLASS_SMLAWT, ARM_FMT_SMLA, THUMB_KIND_MLA, "SMLAWT");
    case 0x20:
      return sel(ARM_CLASS_SMLAD, ARM_FMT_SMLAD, THUMB_KIND_DUAL_MLA, "SMLAD");
    case 0x21:
      return sel(ARM_CLASS_SMLAD, ARM_FMT_SMLAD, THUMB_KIND_DUAL_MLA, "SMLADX");
    case 0x40:
      return sel(ARM_CLASS_SMLSD, ARM_FMT_SMLAD, THUMB_KIND_DUAL_MLA, "SMLSD");
    case 0x41:
      return sel(ARM_CLASS_SMLSD, ARM_FMT_SMLAD, THUMB_KIND_DUAL_MLA, "SMLSDX");
    case 0x50:
      return sel(ARM_CLASS_SMMLA, ARM_FMT_SMLAD, THUMB_KIND_DUAL_MLA, "SMMLA");
    case 0x51:
      return sel(ARM_CLASS_SMMLA, ARM_FMT_SMLAD, THUMB_KIND_DUAL_MLA, "SMMLAR");
    case 0x60:
      return sel(ARM_CLASS_SMMLS, ARM_FMT_SMLAD, THUMB_KIND_DUAL_MLA, "SMMLS");
    case 0x61:
      return sel(ARM_CLASS_SMMLS, ARM_FMT_SMLAD, THUMB_KIND_DUAL_MLA, "SMMLSR");
    case 0x70:
      return sel(ARM_CLASS_USADA8, ARM_FMT_USADA8, THUMB_KIND_MLA, "USADA8");
    default:
      return none;
  }
}

Sel32 long_mul_select(uint32_t hw1, uint32_t hw2) {
  if (!arm_bit(hw1, 6)) {
    switch (arm_field(hw1, 5, 4)) {
      case 0:
        return sel(ARM_CLASS_SMULL, ARM_FMT_MULL, THUMB_KIND_MULL, "SMULL");
      case 1:
        return sel(ARM_CLASS_SDIV, ARM_FMT_MUL, THUMB_KIND_THREE_REGS, "SDIV");
      case 2:
        return sel(ARM_CLASS_UMULL, ARM_FMT_MULL, THUMB_KIND_MULL, "UMULL");
      default:
        return sel(ARM_CLASS_UDIV, ARM_FMT_MUL, THUMB_KIND_THREE_REGS, "UDIV");
    }
  }
  switch (16 * arm_field(hw1, 5, 4) + arm_field(hw2, 7, 4)) {
    case 0x00:
      return sel(ARM_CLASS_SMLAL, ARM_FMT_MLAL, THUMB_KIND_MLAL, "SMLAL");
    case 0x08:
      return sel(ARM_CLASS_SMLALBB, ARM_FMT_MLAL, THUMB_KIND_MLAL, "SMLALBB");
    case 0x09:
      return sel(ARM_CLASS_SMLALBT, ARM_FMT_MLAL, THUMB_KIND_MLAL, "SMLALBT");
    case 0x0a:
      return sel(ARM_CLASS_SMLALTB, ARM_FMT_MLAL, THUMB_KIND_MLAL, "SMLALTB");
    case 0x0b:
      return sel(ARM_CLASS_SMLALTT, ARM_FMT_MLAL, THUMB_KIND_MLAL, "SMLALTT");
    case 0x20:
      return sel(ARM_CLASS_UMLAL, ARM_FMT_MLAL, THUMB_KIND_MLAL, "UMLAL");
    case 0x26:
      return sel(ARM_CLASS_UMAAL, ARM_FMT_UMAAL, THUMB_KIND_MLAL, "UMAAL");
    case 0x0c:
      return sel(ARM_CLASS_SMLALD, ARM_FMT_SMLALD, THUMB_KIND_DUAL_MLAL, "SMLALD");
    case 0x0d:
      return sel(ARM_CLASS_SMLALD, ARM_FMT_SMLALD, THUMB_KIND_DUAL_MLAL, "SMLALDX");
    case 0x1c:
      return sel(ARM_CLASS_SMLSLD, ARM_FMT_SMLALD, THUMB_KIND_DUAL_MLAL, "SMLSLD");
    case 0x1d:
      return sel(ARM_CLASS_SMLSLD, ARM_FMT_SMLALD, THUMB_KIND_DUAL_MLAL, "SMLSLDX");
    default:
      return none;
  }
}

}  // namespace

Sel32 thumb_select_group13(uint32_t hw1, uint32_t hw2) {
  bool h7 = arm_bit(hw2, 7);
  switch (arm_field(hw1, 8, 7)) {
    case 0:
      if (!h7)
        return sel(ARM_CLASS_MOV, ARM_FMT_DP_MOV, THUMB_KIND_SHIFT_REG,
                   shiftMn[arm_bit(hw1, 4)][arm_field(hw1, 6, 5)]);
      if (arm_field(hw1, 6, 4) <= 5) {
        bool rn15 = arm_field(hw1, 3, 0) == 15;
        const Row &e = extendRows[rn15][arm_field(hw1, 6, 4)];
        return rn15 ? sel(e.cls, ARM_FMT_XT, THUMB_KIND_EXTEND, e.mn)
                    : sel(e.cls, ARM_FMT_XTA, THUMB_KIND_EXTEND_ADD, e.mn);
      }
      return none;
    case 1:
      if (!h7) {
        uint32_t prefix = arm_field(hw2, 6, 4), op = arm_field(hw1, 6, 4);
        const char *mn = parallelMn[prefix][op];
        if (!mn)
          return none;
        return sel(parallelBase[prefix] + parallelOffset[op], ARM_FMT_PARALLEL, THUMB_KIND_THREE_REGS, mn);
      }
      return misc_select(8 * arm_field(hw1, 6, 4) + arm_field(hw2, 6, 4));
    case 2:
      return mul_select(16 * arm_field(hw1, 6, 4) + arm_field(hw2, 7, 4), arm_field(hw2, 15, 12) == 15);
    default:
      return long_mul_select(hw1, hw2);
  }
}

}  // namespace thumb_internal
