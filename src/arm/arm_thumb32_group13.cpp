// The 32-bit Thumb decoder, group 13 (hw1 0xfa00-0xfbff): register shifts, extends, parallel
// add/subtract, miscellaneous register operations, multiplies, divides and long multiplies.
#include "arm/arm_bits.h"
#include "arm/arm_class.h"
#include "arm/arm_thumb32.h"

namespace thumb_internal {

namespace {

struct Row {
  uint16_t cls;
  const char *mn;
};

const char *const shiftMn[2][4] = {{"LSL", "LSR", "ASR", "ROR"}, {"LSLS", "LSRS", "ASRS", "RORS"}};
const Row extendRows[2][6] = {
    {{ARM_CLASS_SXTAH, "SXTAH"}, {ARM_CLASS_UXTAH, "UXTAH"}, {ARM_CLASS_SXTAB16, "SXTAB16"},
     {ARM_CLASS_UXTAB16, "UXTAB16"}, {ARM_CLASS_SXTAB, "SXTAB"}, {ARM_CLASS_UXTAB, "UXTAB"}},
    {{ARM_CLASS_SXTH, "SXTH"}, {ARM_CLASS_UXTH, "UXTH"}, {ARM_CLASS_SXTB16, "SXTB16"},
     {ARM_CLASS_UXTB16, "UXTB16"}, {ARM_CLASS_SXTB, "SXTB"}, {ARM_CLASS_UXTB, "UXTB"}}};

// Parallel add/subtract: prefix by hw2 bits 6-4, operation by hw1 bits 6-4 (null: unassigned).
#define ARM_PAR(p) {p "ADD8", p "ADD16", p "ADDSUBX", nullptr, p "SUB8", p "SUB16", p "SUBADDX", nullptr}
const char *const parallelMn[8][8] = {ARM_PAR("S"), ARM_PAR("Q"), ARM_PAR("SH"), {nullptr},
                                      ARM_PAR("U"), ARM_PAR("UQ"), ARM_PAR("UH"), {nullptr}};
#undef ARM_PAR
// First class of each prefix's run (ADD16, ADD8, ADDSUBX, SUB16, SUB8, SUBADDX) and the offset
// of each operation in it.
const uint16_t parallelBase[8] = {ARM_CLASS_SADD16, ARM_CLASS_QADD16, ARM_CLASS_SHADD16, 0,
                                  ARM_CLASS_UADD16, ARM_CLASS_UQADD16, ARM_CLASS_UHADD16, 0};
const uint8_t parallelOffset[8] = {1, 0, 2, 0, 4, 3, 5, 0};

Sel32 misc_select(uint32_t key) {  // 8 * hw1 bits 6-4 + hw2 bits 6-4
  switch (key) {
    case 0: return sel(ARM_CLASS_QADD, 19, 118, "QADD");
    case 1: return sel(ARM_CLASS_QDADD, 19, 118, "QDADD");
    case 2: return sel(ARM_CLASS_QSUB, 19, 118, "QSUB");
    case 3: return sel(ARM_CLASS_QDSUB, 19, 118, "QDSUB");
    case 8: return sel(ARM_CLASS_REV, 40, 119, "REV");
    case 9: return sel(ARM_CLASS_REV16, 40, 119, "REV16");
    case 10: return sel(ARM_CLASS_RBIT, 18, 119, "RBIT");
    case 11: return sel(ARM_CLASS_REVSH, 40, 119, "REVSH");
    case 16: return sel(ARM_CLASS_SEL, 29, 117, "SEL");
    case 24: return sel(ARM_CLASS_CLZ, 18, 119, "CLZ");
    case 32: return sel(ARM_CLASS_CRC32B, 19, 117, "CRC32B");
    case 33: return sel(ARM_CLASS_CRC32H, 19, 117, "CRC32H");
    case 34: return sel(ARM_CLASS_CRC32W, 19, 117, "CRC32W");
    case 40: return sel(ARM_CLASS_CRC32CB, 19, 117, "CRC32CB");
    case 41: return sel(ARM_CLASS_CRC32CH, 19, 117, "CRC32CH");
    case 42: return sel(ARM_CLASS_CRC32CW, 19, 117, "CRC32CW");
    default: return none;
  }
}

Sel32 mul_select(uint32_t key, bool ra15) {  // 16 * hw1 bits 6-4 + hw2 bits 7-4
  if (ra15) {
    switch (key) {
      case 0x00: return sel(ARM_CLASS_MUL, 4, 121, "MUL");
      case 0x10: return sel(ARM_CLASS_SMULBB, 20, 121, "SMULBB");
      case 0x11: return sel(ARM_CLASS_SMULBT, 20, 121, "SMULBT");
      case 0x12: return sel(ARM_CLASS_SMULTB, 20, 121, "SMULTB");
      case 0x13: return sel(ARM_CLASS_SMULTT, 20, 121, "SMULTT");
      case 0x30: return sel(ARM_CLASS_SMULWB, 20, 121, "SMULWB");
      case 0x31: return sel(ARM_CLASS_SMULWT, 20, 121, "SMULWT");
      case 0x20: return sel(ARM_CLASS_SMUAD, 35, 149, "SMUAD");
      case 0x21: return sel(ARM_CLASS_SMUAD, 35, 149, "SMUADX");
      case 0x40: return sel(ARM_CLASS_SMUSD, 35, 149, "SMUSD");
      case 0x41: return sel(ARM_CLASS_SMUSD, 35, 149, "SMUSDX");
      case 0x50: return sel(ARM_CLASS_SMMUL, 35, 149, "SMMUL");
      case 0x51: return sel(ARM_CLASS_SMMUL, 35, 149, "SMMULR");
      case 0x70: return sel(ARM_CLASS_USAD8, 36, 121, "USAD8");
      default: return none;
    }
  }
  switch (key) {
    case 0x00: return sel(ARM_CLASS_MLA, 5, 120, "MLA");
    case 0x01: return sel(ARM_CLASS_MLS, 5, 120, "MLS");
    case 0x10: return sel(ARM_CLASS_SMLABB, 21, 120, "SMLABB");
    case 0x11: return sel(ARM_CLASS_SMLABT, 21, 120, "SMLABT");
    case 0x12: return sel(ARM_CLASS_SMLATB, 21, 120, "SMLATB");
    case 0x13: return sel(ARM_CLASS_SMLATT, 21, 120, "SMLATT");
    case 0x30: return sel(ARM_CLASS_SMLAWB, 21, 120, "SMLAWB");
    case 0x31: return sel(ARM_CLASS_SMLAWT, 21, 120, "SMLAWT");
    case 0x20: return sel(ARM_CLASS_SMLAD, 33, 150, "SMLAD");
    case 0x21: return sel(ARM_CLASS_SMLAD, 33, 150, "SMLADX");
    case 0x40: return sel(ARM_CLASS_SMLSD, 33, 150, "SMLSD");
    case 0x41: return sel(ARM_CLASS_SMLSD, 33, 150, "SMLSDX");
    case 0x50: return sel(ARM_CLASS_SMMLA, 33, 150, "SMMLA");
    case 0x51: return sel(ARM_CLASS_SMMLA, 33, 150, "SMMLAR");
    case 0x60: return sel(ARM_CLASS_SMMLS, 33, 150, "SMMLS");
    case 0x61: return sel(ARM_CLASS_SMMLS, 33, 150, "SMMLSR");
    case 0x70: return sel(ARM_CLASS_USADA8, 37, 120, "USADA8");
    default: return none;
  }
}

Sel32 long_mul_select(uint32_t hw1, uint32_t hw2) {
  if (!arm_bit(hw1, 6)) {
    switch (arm_field(hw1, 5, 4)) {
      case 0: return sel(ARM_CLASS_SMULL, 15, 122, "SMULL");
      case 1: return sel(ARM_CLASS_SDIV, 4, 117, "SDIV");
      case 2: return sel(ARM_CLASS_UMULL, 15, 122, "UMULL");
      default: return sel(ARM_CLASS_UDIV, 4, 117, "UDIV");
    }
  }
  switch (16 * arm_field(hw1, 5, 4) + arm_field(hw2, 7, 4)) {
    case 0x00: return sel(ARM_CLASS_SMLAL, 22, 123, "SMLAL");
    case 0x08: return sel(ARM_CLASS_SMLALBB, 22, 123, "SMLALBB");
    case 0x09: return sel(ARM_CLASS_SMLALBT, 22, 123, "SMLALBT");
    case 0x0a: return sel(ARM_CLASS_SMLALTB, 22, 123, "SMLALTB");
    case 0x0b: return sel(ARM_CLASS_SMLALTT, 22, 123, "SMLALTT");
    case 0x20: return sel(ARM_CLASS_UMLAL, 22, 123, "UMLAL");
    case 0x26: return sel(ARM_CLASS_UMAAL, 38, 123, "UMAAL");
    case 0x0c: return sel(ARM_CLASS_SMLALD, 34, 151, "SMLALD");
    case 0x0d: return sel(ARM_CLASS_SMLALD, 34, 151, "SMLALDX");
    case 0x1c: return sel(ARM_CLASS_SMLSLD, 34, 151, "SMLSLD");
    case 0x1d: return sel(ARM_CLASS_SMLSLD, 34, 151, "SMLSLDX");
    default: return none;
  }
}

}  // namespace

Sel32 thumb_select_group13(uint32_t hw1, uint32_t hw2) {
  bool h7 = arm_bit(hw2, 7);
  switch (arm_field(hw1, 8, 7)) {
    case 0:
      if (!h7) return sel(ARM_CLASS_MOV, 2, 114, shiftMn[arm_bit(hw1, 4)][arm_field(hw1, 6, 5)]);
      if (arm_field(hw1, 6, 4) <= 5) {
        bool rn15 = arm_field(hw1, 3, 0) == 15;
        const Row &e = extendRows[rn15][arm_field(hw1, 6, 4)];
        return rn15 ? sel(e.cls, 28, 116, e.mn) : sel(e.cls, 27, 115, e.mn);
      }
      return none;
    case 1:
      if (!h7) {
        uint32_t prefix = arm_field(hw2, 6, 4), op = arm_field(hw1, 6, 4);
        const char *mn = parallelMn[prefix][op];
        if (!mn) return none;
        return sel(parallelBase[prefix] + parallelOffset[op], 26, 117, mn);
      }
      return misc_select(8 * arm_field(hw1, 6, 4) + arm_field(hw2, 6, 4));
    case 2:
      return mul_select(16 * arm_field(hw1, 6, 4) + arm_field(hw2, 7, 4), arm_field(hw2, 15, 12) == 15);
    default:
      return long_mul_select(hw1, hw2);
  }
}

}  // namespace thumb_internal
