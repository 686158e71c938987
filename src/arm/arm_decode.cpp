#include "arm/arm_decode.h"

#include <string.h>

#include "arm/arm_bits.h"
#include "arm/arm_target.h"

const char *const armCondNames[16] = {"EQ", "NE", "CS", "CC", "MI", "PL", "VS", "VC",
                                      "HI", "LS", "GE", "LT", "GT", "LE", "",   "NV"};

namespace {

constexpr uint32_t UNKNOWN = ARM_RUN_UNKNOWN;

// Cores with the XScale DSP accumulator (no core known, arm7tm, xscale).
bool has_xscale_acc(void) { return armCoreNum == 0 || armCoreNum == 1 || armCoreNum == 7; }
// Cores with the coprocessor-6 extension (no core known, arm7tm, pj4, pj4v6).
bool has_cp6_ext(void) { return armCoreNum == 0 || armCoreNum == 1 || armCoreNum == 20 || armCoreNum == 21; }

bool is_unknown(uint32_t row) { return ArmInstTable[row].instClass == ARM_CLASS_UNKNOWN; }

uint32_t decode_data_processing(uint32_t w) {
  uint32_t row;
  if (arm_field(w, 27, 8) == 0x320f0) {
    uint32_t hint = arm_field(w, 7, 0);
    if (arm_field(w, 7, 4) == 15)
      return ARM_RUN_S_DBG;
    if (hint >= 1 && hint <= 5)
      return ARM_RUN_S_UDF + hint;
    return hint == 20 ? ARM_RUN_S_CSDB : ARM_RUN_S_NOP;
  }
  if (arm_field(w, 25, 23) == 6 && arm_field(w, 21, 20) == 0)
    return arm_bit(w, 22) ? ARM_RUN_S_MOVT : ARM_RUN_S_MOVW;
  row = ARM_RUN_DP + arm_field(w, 24, 20);
  if (ArmInstTable[row].format == ARM_FMT_DP_CMP && arm_field(w, 15, 12) != 0 && arm_field(w, 15, 12) != 15)
    return UNKNOWN;
  return row;
}

// Multiplies, extra load/stores, exclusives and swaps (bits 27-24 = 0 or 1, bits 7 and 4 set).
uint32_t decode_mul_extra(uint32_t w) {
  if (arm_field(w, 6, 5) != 0) {
    if (arm_bit(w, 22) == 0 && arm_field(w, 11, 8) != 0)
      return UNKNOWN;
    uint32_t i = arm_field(w, 6, 5) + 4 * arm_bit(w, 20);
    bool user = arm_bit(w, 24) == 0 && arm_bit(w, 21) == 1;
    return (user ? ARM_RUN_EXTRA_LDST_USER : ARM_RUN_EXTRA_LDST) + i;
  }
  if (arm_field(w, 24, 22) == 0)
    return ARM_RUN_MUL + arm_field(w, 21, 20);
  if (arm_field(w, 27, 23) == 1)
    return ARM_RUN_LONG_MUL + arm_field(w, 22, 20);
  if (arm_field(w, 27, 23) == 3) {
    switch (arm_field(w, 9, 8)) {
      case 0:
        return ARM_RUN_LDA_STL + arm_field(w, 22, 20);
      case 2:
        return ARM_RUN_LDA_STL + 8 + arm_field(w, 22, 20);
      case 3:
        return ARM_RUN_EXCL + arm_field(w, 22, 20);
      default:
        return UNKNOWN;
    }
  }
  if (arm_field(w, 27, 24) == 1 && arm_field(w, 11, 8) == 0) {
    if (arm_field(w, 23, 20) == 0)
      return ARM_RUN_S_SWP;
    return arm_field(w, 23, 20) == 4 ? ARM_RUN_S_SWPB : UNKNOWN;
  }
  if (arm_field(w, 27, 20) == 4)
    return ARM_RUN_S_UMAAL;
  return arm_field(w, 24, 20) == 6 ? ARM_RUN_S_MLS : UNKNOWN;
}

// Miscellaneous and DSP instructions of bits 27-24 = 0 or 1: the first rule that selects a row.
uint32_t decode_misc(uint32_t w) {
  uint32_t op = arm_field(w, 27, 20), lo = arm_field(w, 7, 4), cond = arm_field(w, 31, 28);
  bool top1 = arm_field(w, 27, 24) == 1;
  if ((op & 0xf9) == 0x10 && lo == 0 && arm_bit(w, 9) == 1 && cond != 15)
    return arm_bit(w, 21) ? ARM_RUN_S_MSR_BANKED : ARM_RUN_S_MRS_BANKED;
  if (op == 0x12) {
    if (lo == 1)
      return ARM_RUN_S_BX;
    if (lo == 3)
      return ARM_RUN_S_BLX_REG;
    if (lo == 2 && arm_field(w, 19, 8) == 0xfff)
      return ARM_RUN_S_BXJ;
    if (lo == 7)
      return ARM_RUN_S_BKPT;
  }
  if (op == 0x16) {
    if (lo == 1)
      return ARM_RUN_S_CLZ;
    if (lo == 7)
      return ARM_RUN_S_SMI;
    if (lo == 6)
      return ARM_RUN_S_ERET;
  }
  if (op == 0x10 && lo == 0 && arm_field(w, 19, 16) == 1 && cond == 15)
    return ARM_RUN_S_SETEND;
  uint32_t sub = arm_field(w, 23, 20);
  if (lo == 5 && top1 && arm_field(w, 11, 8) == 0) {
    static const uint32_t qrows[8] = {ARM_RUN_S_QADD,  UNKNOWN, ARM_RUN_S_QSUB,  UNKNOWN,
                                      ARM_RUN_S_QDADD, UNKNOWN, ARM_RUN_S_QDSUB, UNKNOWN};
    if (sub < 8 && qrows[sub] != UNKNOWN)
      return qrows[sub];
  }
  if (lo == 4 && (w & 0xf900df0) == 0x1000040 && arm_field(w, 22, 21) < 3)
    return ARM_RUN_CRC + 3 * arm_bit(w, 9) + arm_field(w, 22, 21);
  // The halfword multiplies: bits 6-5 select x/y as B/T (8, 10, 12, 14).
  if (sub == 0 && lo >= 8 && top1) {
    static const uint32_t r[4] = {ARM_RUN_S_SMLABB, ARM_RUN_S_SMLATB, ARM_RUN_S_SMLABT, ARM_RUN_S_SMLATT};
    return (lo & 1) ? UNKNOWN : r[(lo - 8) / 2];
  }
  if (sub == 2 && top1 && (lo == 8 || lo == 12))
    return lo == 8 ? ARM_RUN_S_SMLAWB : ARM_RUN_S_SMLAWT;
  if (sub == 4 && lo >= 8 && top1 && arm_bit(w, 4) == 0) {
    static const uint32_t r[4] = {ARM_RUN_S_SMLALBB, ARM_RUN_S_SMLALTB, ARM_RUN_S_SMLALBT, ARM_RUN_S_SMLALTT};
    return r[(lo - 8) / 2];
  }
  if (op == 0x16 && lo >= 8 && arm_field(w, 15, 12) == 0) {
    static const uint32_t r[4] = {ARM_RUN_S_SMULBB, ARM_RUN_S_SMULTB, ARM_RUN_S_SMULBT, ARM_RUN_S_SMULTT};
    if (!(lo & 1))
      return r[(lo - 8) / 2];
  }
  if (sub == 2 && (lo == 10 || lo == 14) && arm_field(w, 15, 12) == 0 && top1)
    return lo == 10 ? ARM_RUN_S_SMULWB : ARM_RUN_S_SMULWT;
  if (op == 0x14 && lo == 7)
    return ARM_RUN_S_HVC;
  if (op == 0x10 && lo == 7)
    return ARM_RUN_S_HLT;
  return decode_data_processing(w);
}

uint32_t decode_space01(uint32_t w) {
  if (arm_field(w, 31, 28) == 15 && arm_field(w, 27, 20) == 0x10 && arm_bit(w, 16) == 0 && arm_bit(w, 5) == 0)
    return ARM_RUN_CPS + arm_field(w, 19, 18);
  if (arm_bit(w, 4) && arm_bit(w, 7))
    return decode_mul_extra(w);
  return decode_misc(w);
}

uint32_t decode_single_ldst(uint32_t w) {
  if (w == 0xf57ff01f)
    return ARM_RUN_S_CLREX;
  uint32_t i = 2 * arm_bit(w, 22) + arm_bit(w, 20);
  if (arm_bit(w, 24) == 0 && arm_bit(w, 21) == 1)
    return ARM_RUN_LDST_USER + i;
  if (!(arm_field(w, 15, 12) == 15 && arm_field(w, 31, 28) == 15 && arm_bit(w, 20) == 1))
    return ARM_RUN_LDST + i;
  // Preload and barrier space.
  if (arm_bit(w, 22) == 0)
    return (arm_bit(w, 21) == 1 || arm_bit(w, 24) == 0) ? UNKNOWN : ARM_RUN_S_PLDW;
  if (arm_bit(w, 21) == 1)
    return ARM_RUN_BARRIER + arm_field(w, 5, 4);
  return arm_bit(w, 24) ? ARM_RUN_S_PLD : ARM_RUN_S_PLI;
}

uint32_t decode_media_signed_mul(uint32_t w) {
  uint32_t op1 = arm_field(w, 22, 20), op2 = arm_field(w, 7, 5);
  bool ra15 = arm_field(w, 15, 12) == 15;
  if (op1 >= 6)
    return UNKNOWN;
  if ((op1 == 0 || op1 == 4) && op2 < 4) {
    if (!ra15)
      return ARM_RUN_SMLAD + op1 + op2;
    return op1 == 0 ? ARM_RUN_SMUAD + op2 : UNKNOWN;
  }
  if (op1 == 1)
    return ARM_RUN_S_SDIV;
  if (op1 == 3)
    return ARM_RUN_S_UDIV;
  if (op1 == 5) {
    if (!ra15 && op2 <= 1)
      return ARM_RUN_SMMLA + op2;
    if (!ra15 && op2 >= 6)
      return ARM_RUN_SMMLA + 2 + (op2 & 1);
    if (ra15 && op2 <= 1)
      return ARM_RUN_SMMUL + op2;
  }
  return UNKNOWN;
}

uint32_t decode_media_pack(uint32_t w) {
  if (arm_bit(w, 5) && arm_bit(w, 6)) {
    if (arm_bit(w, 7) == 0 && arm_field(w, 21, 20) != 1)
      return (arm_field(w, 19, 16) != 15 ? ARM_RUN_EXTEND_ADD : ARM_RUN_EXTEND) + arm_field(w, 22, 20);
    return UNKNOWN;
  }
  if (arm_bit(w, 5)) {
    if (arm_field(w, 22, 20) == 0)
      return ARM_RUN_SELECT + arm_bit(w, 7);
    if (arm_bit(w, 7) == 0 && arm_field(w, 21, 20) == 2)
      return ARM_RUN_SAT16 + arm_bit(w, 22);
    if (arm_field(w, 21, 20) == 3) {
      if (arm_bit(w, 22) == 0)
        return ARM_RUN_REV + arm_bit(w, 7);
      return arm_bit(w, 7) ? ARM_RUN_S_REVSH : ARM_RUN_S_RBIT;
    }
    return UNKNOWN;
  }
  if (arm_bit(w, 21) == 1)
    return ARM_RUN_SAT + arm_bit(w, 22);
  return arm_field(w, 22, 20) == 0 ? ARM_RUN_PKH + arm_bit(w, 6) : UNKNOWN;
}

uint32_t decode_media_parallel(uint32_t w) {
  uint32_t op2 = arm_field(w, 7, 5), g = arm_field(w, 22, 20);
  if (op2 == 5 || op2 == 6 || arm_field(w, 21, 20) == 0)
    return UNKNOWN;
  if (op2 == 7)
    op2 = 5;
  uint32_t group = g <= 3 ? g - 1 : g - 2;
  return ARM_RUN_PARALLEL + 6 * group + op2;
}

uint32_t decode_media(uint32_t w) {
  switch (arm_field(w, 24, 23)) {
    case 3:
      if (arm_bit(w, 21) == 1 && arm_field(w, 6, 5) == 2)
        return arm_bit(w, 22) ? ARM_RUN_S_UBFX : ARM_RUN_S_SBFX;
      if (arm_field(w, 22, 21) == 2 && arm_field(w, 6, 5) == 0)
        return arm_field(w, 3, 0) == 15 ? ARM_RUN_S_BFC : ARM_RUN_S_BFI;
      if (arm_field(w, 22, 20) == 0 && arm_field(w, 7, 5) == 0)
        return arm_field(w, 15, 12) == 15 ? ARM_RUN_S_USAD8 : ARM_RUN_S_USADA8;
      return ARM_RUN_S_UDF;
    case 2:
      return decode_media_signed_mul(w);
    case 1:
      return decode_media_pack(w);
    default:
      return decode_media_parallel(w);
  }
}

uint32_t decode_block(uint32_t w) {
  if (arm_field(w, 31, 28) != 15)
    return ARM_RUN_BLOCK + 2 * arm_field(w, 24, 23) + arm_bit(w, 20);
  if (arm_bit(w, 20) == 0 && arm_bit(w, 22) == 1 && arm_field(w, 19, 16) == 13 && arm_field(w, 11, 8) == 5)
    return ARM_RUN_SRS + arm_field(w, 24, 23);
  if (arm_bit(w, 20) == 1 && arm_bit(w, 22) == 0 && arm_field(w, 11, 8) == 10)
    return ARM_RUN_RFE + arm_field(w, 24, 23);
  return UNKNOWN;
}

uint32_t decode_coproc_ldst(uint32_t w) {
  uint32_t cp = arm_field(w, 11, 8);
  if (cp == 0 && has_xscale_acc())
    return ARM_RUN_ACC + arm_bit(w, 20);
  if (cp == 10 || cp == 11) {
    uint32_t row = ARM_RUN_VFP_LDST + arm_bit(w, 0) + 2 * arm_bit(w, 8) + 4 * arm_field(w, 21, 20) +
                   16 * arm_field(w, 24, 23);
    if (!is_unknown(row))
      return row;
  }
  if (arm_field(w, 24, 23) == 0 && arm_bit(w, 21) == 0)
    return ARM_RUN_MCRR + arm_bit(w, 20);
  return ARM_RUN_COPROC_LDST + 2 * arm_bit(w, 22) + arm_bit(w, 20);
}

uint32_t decode_vfp_data(uint32_t w) {
  uint32_t v = arm_bit(w, 8) + 2 * arm_bit(w, 6) + 4 * arm_field(w, 21, 20) + 16 * arm_bit(w, 23);
  bool uncond = arm_field(w, 31, 28) == 15;
  if (v < 20) {
    if (!uncond)
      return v < 18 ? ARM_RUN_VFP3 + v : UNKNOWN;
    if (v >= 16)
      return ARM_RUN_VMAXNM + (v & 3);
    return (v & 2) == 0 ? ARM_RUN_VSEL + arm_bit(w, 8) + 2 * arm_field(w, 21, 20) : UNKNOWN;
  }
  if (v < 28)
    return ARM_RUN_VFP3 + v - 2;
  if (v == 28)
    return ARM_RUN_S_FCONSTS;
  if (v == 29)
    return ARM_RUN_S_FCONSTD;
  uint32_t x = arm_bit(w, 8) + 2 * arm_bit(w, 7) + 4 * arm_field(w, 19, 16);
  return (!uncond || x < 32) ? ARM_RUN_VFP2 + x : ARM_RUN_VFP_RINT + x - 32;
}

uint32_t decode_vfp_transfer(uint32_t w) {
  if (arm_bit(w, 8)) {
    if (arm_field(w, 6, 5) == 0 && arm_field(w, 23, 22) == 0)
      return ARM_RUN_VFP_DHALF_XFER + arm_field(w, 21, 20);
    if (arm_bit(w, 23) == 0 || arm_bit(w, 20) == 1)
      return ARM_RUN_SCALAR_MOVE + arm_bit(w, 20) + 2 * arm_field(w, 23, 22);
    return ARM_RUN_VDUP + arm_bit(w, 5) + 2 * arm_bit(w, 22);
  }
  if (arm_field(w, 23, 21) == 0)
    return ARM_RUN_VFP_SINGLE_XFER + arm_bit(w, 20);
  if (arm_field(w, 23, 21) == 7)
    return arm_field(w, 15, 12) < 15 ? ARM_RUN_VFP_SYSREG_XFER + arm_bit(w, 20) : ARM_RUN_S_FMSTAT;
  return UNKNOWN;
}

uint32_t coproc_operation(uint32_t w) { return ARM_RUN_COPROC_OP + arm_bit(w, 4) + 2 * arm_bit(w, 20); }

}  // namespace

uint32_t arm_decode_coproc(uint32_t w) {
  uint32_t cp = arm_field(w, 11, 8);
  if (cp == 0 && has_xscale_acc())
    return ARM_RUN_MIA + arm_field(w, 19, 16);
  if (cp == 6 && has_cp6_ext()) {
    uint32_t op = arm_field(w, 23, 21), sub = arm_field(w, 7, 5);
    uint32_t i = op == 0 ? sub + 8 : op == 1 ? sub / 4 : op == 2 ? sub + 2 : op + 1;
    if (i < 14)
      return ARM_RUN_CP6 + i;
  }
  if (cp == 9)
    return (arm_bit(w, 4) == 1 && arm_field(w, 23, 21) == 0) ? ARM_RUN_VFP_HALF_XFER + arm_bit(w, 20)
                                                             : UNKNOWN;
  if (cp == 10 || cp == 11) {
    uint32_t row = arm_bit(w, 4) == 0 ? decode_vfp_data(w) : decode_vfp_transfer(w);
    if (!is_unknown(row))
      return row;
  }
  return coproc_operation(w);
}

uint32_t arm_decode_index(uint32_t w) {
  switch (arm_field(w, 27, 24)) {
    case 0:
    case 1:
      return decode_space01(w);
    case 2:
    case 3:
      return decode_data_processing(w);
    case 4:
    case 5:
      return decode_single_ldst(w);
    case 6:
    case 7:
      return arm_bit(w, 4) ? decode_media(w) : decode_single_ldst(w);
    case 8:
    case 9:
      return decode_block(w);
    case 10:
    case 11:
      if (arm_field(w, 31, 28) == 15)
        return ARM_RUN_S_BLX_IMM;
      return arm_field(w, 27, 24) == 10 ? ARM_RUN_S_B : ARM_RUN_S_BL;
    case 12:
    case 13:
      return decode_coproc_ldst(w);
    case 14:
      return arm_decode_coproc(w);
    default:
      return ARM_RUN_S_SWI;
  }
}

// The expanded mnemonic is at most 19 characters; the storage behind it is padded so that the
// expansion below can use fixed-size copies.
static char expansionBuffer[48];

const char *arm_expand_mnemonic(const char *templ, const char *cond) {
  char *p = expansionBuffer, *end = expansionBuffer + 19;
  for (const char *t = templ; *t && p < end; ++t) {
    if (*t != 'x') {
      *p++ = *t;
      continue;
    }
    for (const char *c = cond; *c && p < end; ++c)
      *p++ = *c;
  }
  *p = '\0';
  return expansionBuffer;
}

namespace {

// Each row's template (at most 16 characters), zero-padded, and the text after its condition
// place: expansion is two fixed-size copies and the two condition letters.
struct SplitTemplate {
  char text[24];
  char after[24];  // the template after the "x"
  uint8_t condAt;  // index of the "x", or NO_COND
};
constexpr uint8_t NO_COND = 0xff;

void split_template(const char *templ, SplitTemplate *out) {
  memset(out, 0, sizeof *out);
  out->condAt = NO_COND;
  size_t n = 0;
  for (size_t i = 0; templ[i] && i < 16; ++i) {
    out->text[i] = templ[i];
    if (out->condAt != NO_COND)
      out->after[n++] = templ[i];
    else if (templ[i] == 'x')
      out->condAt = (uint8_t)i;
  }
}

struct SplitTables {
  SplitTemplate rows[ARM_INST_TABLE_ROWS];
  SplitTemplate compareP[4];
  SplitTables() {
    for (uint32_t i = 0; i < ARM_INST_TABLE_ROWS; ++i)
      split_template(ArmInstTable[i].mnemonic, &rows[i]);
    for (int i = 0; i < 4; ++i)
      split_template(armCompareTemplatesP[i], &compareP[i]);
  }
};

// Made on first use, so a decode from any static initialiser finds it ready.
const SplitTables &split_tables() {
  static const SplitTables tables;
  return tables;
}

const char *expand_split(const SplitTemplate &t, uint32_t cond) {
  char *buf = expansionBuffer;
  memcpy(buf, t.text, sizeof t.text);
  if (t.condAt == NO_COND)
    return buf;
  char *p = buf + t.condAt;
  const char *c = armCondNames[cond & 15];
  if (c[0]) {
    p[0] = c[0];
    p[1] = c[1];
    p += 2;
  }
  memcpy(p, t.after, sizeof t.after);
  return buf;
}

}  // namespace

ArmInstRow arm_decode(uint32_t word) {
  uint32_t index = arm_decode_index(word);
  ArmInstRow row = ArmInstTable[index];
  const SplitTables &t = split_tables();
  bool compareP = row.format == ARM_FMT_DP_CMP && ((word >> 12) & 15) == 15;
  row.mnemonic =
      expand_split(compareP ? t.compareP[(index - ARM_RUN_DP) / 2 - 8] : t.rows[index], word >> 28);
  return row;
}
