// Real Thumb and Thumb-2 code (clang output for A and M profiles, and hand-written forms) against
// llvm-objdump's reading of it: every instruction is decoded without printing and the record is
// compared on length, condition, S flag, writeback, branch target, registers and immediate.
// Mismatches are reported as one table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arm/arm_class.h"
#include "arm/arm_thumb.h"
#include "arm_fixture.h"
#include "corpus_compare.h"
#include "thumb_corpus.h"

namespace {

using corpus::join;
using corpus::r;

// The registers of the record in the order the reference prints them; false when not compared.
bool record_regs(const ArmDecodedInst &i, std::vector<std::string> &v) {
  auto shifted = [&] {
    if (!(i.regShift && i.length == 2))
      v.push_back(r(i.rm));  // 16-bit shifts: rm repeats rd
    if (i.regShift)
      v.push_back(r(i.shiftAmount));
  };
  bool dual = i.instClass == ARM_CLASS_LDREXD || i.instClass == ARM_CLASS_STREXD;
  switch (i.format) {
    case ARM_FMT_NONE_OPS:
      return false;  // "mov r8, r8" is a NOP without operands
    case ARM_FMT_BRANCH:
    case ARM_FMT_SWI:
    case ARM_FMT_BKPT:
    case ARM_FMT_SMI:
    case ARM_FMT_BARRIER:
    case ARM_FMT_DBG:
    case ARM_FMT_SETEND:
    case ARM_FMT_CPS:
    case 75:
      return true;
    case ARM_FMT_DP:
      v = {r(i.rd)};
      if (i.rn != 15 || i.regOffset)
        v.push_back(r(i.rn));  // "adr" names no PC
      if (i.regOffset)
        shifted();
      return true;
    case ARM_FMT_DP_MOV:
      v = {r(i.rd)};
      if (i.regOffset)
        shifted();
      return true;
    case ARM_FMT_DP_CMP:
      v = {r(i.rn)};
      if (i.regOffset)
        shifted();
      return true;
    case ARM_FMT_MUL:
    case ARM_FMT_SMUL:
    case ARM_FMT_QADD:
    case ARM_FMT_PARALLEL:
    case ARM_FMT_SEL:
    case ARM_FMT_XTA:
    case ARM_FMT_PKH:
    case ARM_FMT_SMUAD:
    case ARM_FMT_USAD8:
      v = {r(i.rd), r(i.rn), r(i.rm)};
      return true;
    case ARM_FMT_MLA:
    case ARM_FMT_MULL:
    case ARM_FMT_MLAL:
    case ARM_FMT_SMLA:
    case ARM_FMT_SMLAD:
    case ARM_FMT_SMLALD:
    case ARM_FMT_USADA8:
    case ARM_FMT_UMAAL:
      v = {r(i.rd), r(i.rn), r(i.rm), r(i.op4)};
      return true;
    case ARM_FMT_LDST:
    case ARM_FMT_LDST_EXTRA:
      v = {r(i.rd), r(i.rn)};
      if (i.regOffset)
        v.push_back(r(i.rm));
      return true;
    case ARM_FMT_PLD:
    case 82:
      v = {r(i.rn)};
      if (i.regOffset)
        v.push_back(r(i.rm));
      return true;
    case ARM_FMT_LDM:
      v = {r(i.rd)};
      for (uint32_t n = 0; n < 16; ++n)
        if (i.rn & (1u << n))
          v.push_back(r(n));
      return true;
    case ARM_FMT_MCR:
      v = {r(i.rm)};
      return true;
    case ARM_FMT_MCRR:
      v = {r(i.rm), r(i.op4)};
      return true;
    case ARM_FMT_MRS:
    case ARM_FMT_BX:
    case ARM_FMT_RFE:
    case ARM_FMT_MOVW:
    case ARM_FMT_MOVT:
    case ARM_FMT_BFC:
    case ARM_FMT_MRS_BANKED:
    case 76:
      v = {r(i.rd)};
      return true;
    case ARM_FMT_MSR:
    case ARM_FMT_MSR_BANKED:
      v = {r(i.rn)};
      return true;
    case ARM_FMT_CLZ:
    case ARM_FMT_REV:
    case ARM_FMT_BFX:
    case ARM_FMT_BFI:
    case 99:
      v = {r(i.rd), r(i.rn)};
      return true;
    case ARM_FMT_XT:
    case ARM_FMT_SAT:
    case ARM_FMT_SAT16:
      v = {r(i.rd), r(i.rm)};
      return true;
    case ARM_FMT_LDREX:
    case ARM_FMT_STL:
      v = {r(i.rd)};
      if (dual)
        v.push_back(r(i.op5));
      v.push_back(r(i.rn));
      return true;
    case ARM_FMT_STREX:
      v = {r(i.op4), r(i.rd)};
      if (dual)
        v.push_back(r(i.op5));
      v.push_back(r(i.rn));
      return true;
    case 85:
      v = {r(i.rd), r(i.op4), r(i.rn)};
      return true;
    default:
      return corpus::vfp_record_regs(i, v);  // through the A32 operand printer
  }
}

size_t count_regs(const char *regs) {
  if (!*regs)
    return 0;
  size_t n = 1;
  for (; *regs; ++regs)
    n += *regs == ',';
  return n;
}

bool has_s_flag(uint32_t format) {
  return format == ARM_FMT_DP || format == ARM_FMT_DP_MOV || format == ARM_FMT_MUL || format == ARM_FMT_MLA;
}

// The first immediate the reference prints, as the record holds it; false when not compared.
bool record_imm(const ArmDecodedInst &i, uint32_t &imm) {
  switch (i.format) {
    case ARM_FMT_DP:
    case ARM_FMT_DP_MOV:
    case ARM_FMT_DP_CMP: {
      if (i.regOffset) {
        if (i.regShift || i.shiftAmount == 0 || i.length != 2)
          return false;
        imm = i.shiftAmount;  // 16-bit shift by immediate
        return true;
      }
      imm = i.rm;
      // PC-relative additions hold the offset from the unaligned address + 4.
      bool addSub = i.instClass == ARM_CLASS_ADD || i.instClass == ARM_CLASS_SUB;
      if (addSub && i.rn == 15 && (i.address & 2))
        imm += i.instClass == ARM_CLASS_ADD ? 2 : (uint32_t)-2;
      return true;
    }
    case ARM_FMT_MOVW:
    case ARM_FMT_MOVT:
    case ARM_FMT_BFX:
    case ARM_FMT_BFI:
    case ARM_FMT_BFC:
      imm = i.rm;
      return true;
    case ARM_FMT_SWI:
    case ARM_FMT_BKPT:
      imm = i.rd;
      return true;
    case ARM_FMT_LDST:
    case ARM_FMT_LDST_EXTRA:
    case ARM_FMT_PLD:
    case 85:
      if (i.regOffset || i.rm == 0)
        return false;
      imm = i.addOffset ? i.rm : 0u - i.rm;
      return true;
    default:
      return false;
  }
}

bool compares_writeback(const ArmDecodedInst &i) {
  switch (i.format) {
    case ARM_FMT_LDST:
    case ARM_FMT_LDST_EXTRA:
    case 85:
      return i.preIndex;
    case ARM_FMT_LDM:
      return !(i.instClass == ARM_CLASS_LDM && i.length == 2 && (i.rn >> i.rd) & 1);
    case ARM_FMT_RFE:
      return true;
    default:
      return false;
  }
}

std::string compare(const CorpusRow &row, const ArmDecodedInst &i) {
  std::string what;
  uint32_t want = thumb_is_32bit(row.word & 0xffff) ? 4 : 2;
  if (i.length != want)
    what += " length";
  if (i.instClass == ARM_CLASS_UNKNOWN)
    return what + " unrecognised";
  if (i.cond != row.cond)
    what += " cond=" + std::to_string(i.cond);
  if (!i.thumb)
    what += " thumb";
  if (has_s_flag(i.format) && row.sflag >= 0 && (int)i.setsFlags != row.sflag &&
      i.instClass != ARM_CLASS_TST && i.instClass != ARM_CLASS_CMP && i.instClass != ARM_CLASS_CMN)
    what += " S";
  if (compares_writeback(i) && (int)i.writeBack != row.writeback)
    what += " writeback";
  if (row.target >= 0) {
    uint32_t offset = i.format == 76 ? i.rn : i.rd;
    if ((i.format != ARM_FMT_BRANCH && i.format != 76) || row.address + 4 + offset != (uint32_t)row.target)
      what += " target";
  }
  std::vector<std::string> regs;
  if (record_regs(i, regs)) {
    // Two-operand forms print the destination once.
    if (regs.size() == count_regs(row.regs) + 1 && regs.size() >= 2 && regs[0] == regs[1])
      regs.erase(regs.begin() + 1);
    if (join(regs) != row.regs)
      what += " regs=" + join(regs);
  }
  uint32_t imm;
  if (record_imm(i, imm) && (!row.hasImm || imm != row.imm))
    what += " imm=" + std::to_string((int32_t)imm);
  return what;
}

TEST(ThumbCorpus, RecordsAgreeWithTheReferenceDisassembly) {
  ScopedDecoder scope(nullptr, 50, false, 0, ARM_MODE_DECODE_ONLY);
  size_t count;
  const CorpusRow *corpus = thumb_corpus(&count);
  expect_records_agree(
      corpus, count, [](const CorpusRow &row) { thumb_disassemble(row.address, 0, nullptr, row.word); },
      compare, 6, 1000);
}

// Instruction class by the reference mnemonic (condition and width removed, S kept and tried
// without); the vector and floating-point forms (checked through the A32 corpus) and the
// core-dependent MRS and MSR are left out.
struct ClassByMnemonic {
  const char *mnemonic;
  uint32_t cls;
};

const ClassByMnemonic classes[] = {
    {"and", ARM_CLASS_AND},         {"eor", ARM_CLASS_EOR},         {"sub", ARM_CLASS_SUB},
    {"subw", ARM_CLASS_SUB},        {"rsb", ARM_CLASS_RSB},         {"add", ARM_CLASS_ADD},
    {"addw", ARM_CLASS_ADD},        {"adc", ARM_CLASS_ADC},         {"sbc", ARM_CLASS_SBC},
    {"tst", ARM_CLASS_TST},         {"teq", ARM_CLASS_TEQ},         {"cmp", ARM_CLASS_CMP},
    {"cmn", ARM_CLASS_CMN},         {"orr", ARM_CLASS_ORR},         {"orn", ARM_CLASS_ORN},
    {"mov", ARM_CLASS_MOV},         {"movw", ARM_CLASS_MOV},        {"lsl", ARM_CLASS_MOV},
    {"lsr", ARM_CLASS_MOV},         {"asr", ARM_CLASS_MOV},         {"ror", ARM_CLASS_MOV},
    {"rrx", ARM_CLASS_MOV},         {"movt", ARM_CLASS_MOVT},       {"bic", ARM_CLASS_BIC},
    {"mvn", ARM_CLASS_MVN},         {"mul", ARM_CLASS_MUL},         {"mla", ARM_CLASS_MLA},
    {"mls", ARM_CLASS_MLS},         {"ldr", ARM_CLASS_LDR},         {"ldrb", ARM_CLASS_LDR},
    {"ldrt", ARM_CLASS_LDR},        {"ldrbt", ARM_CLASS_LDR},       {"lda", ARM_CLASS_LDR},
    {"ldab", ARM_CLASS_LDR},        {"str", ARM_CLASS_STR},         {"strb", ARM_CLASS_STR},
    {"strt", ARM_CLASS_STR},        {"strbt", ARM_CLASS_STR},       {"stl", ARM_CLASS_STR},
    {"stlb", ARM_CLASS_STR},        {"ldrh", ARM_CLASS_LDRH},       {"ldrht", ARM_CLASS_LDRH},
    {"ldah", ARM_CLASS_LDRH},       {"strh", ARM_CLASS_STRH},       {"strht", ARM_CLASS_STRH},
    {"stlh", ARM_CLASS_STRH},       {"ldrsb", ARM_CLASS_LDRSB},     {"ldrsbt", ARM_CLASS_LDRSB},
    {"ldrsh", ARM_CLASS_LDRSH},     {"ldrsht", ARM_CLASS_LDRSH},    {"ldrd", ARM_CLASS_LDRD_T2},
    {"strd", ARM_CLASS_STRD_T2},    {"ldm", ARM_CLASS_LDM},         {"ldmdb", ARM_CLASS_LDM},
    {"pop", ARM_CLASS_LDM},         {"stm", ARM_CLASS_STM},         {"stmdb", ARM_CLASS_STM},
    {"push", ARM_CLASS_STM},        {"svc", ARM_CLASS_SWI},         {"b", ARM_CLASS_B},
    {"bl", ARM_CLASS_BL},           {"bx", ARM_CLASS_BX},           {"bxj", ARM_CLASS_BXJ},
    {"cbz", ARM_CLASS_CBZ},         {"cbnz", ARM_CLASS_CBZ},        {"tbb", ARM_CLASS_TBB},
    {"tbh", ARM_CLASS_TBH},         {"bkpt", ARM_CLASS_BKPT},       {"hlt", ARM_CLASS_BKPT},
    {"udf", ARM_CLASS_OTHER},       {"smc", ARM_CLASS_SMI},         {"hvc", ARM_CLASS_SMI},
    {"nop", ARM_CLASS_MISC},        {"dmb", ARM_CLASS_MISC},        {"dsb", ARM_CLASS_MISC},
    {"isb", ARM_CLASS_MISC},        {"csdb", ARM_CLASS_MISC},       {"dbg", ARM_CLASS_MISC},
    {"clrex", ARM_CLASS_CLREX},     {"yield", ARM_CLASS_YIELD},     {"wfi", ARM_CLASS_WFI},
    {"wfe", ARM_CLASS_WFE},         {"sev", ARM_CLASS_SEV},         {"sevl", ARM_CLASS_SEV},
    {"cps", ARM_CLASS_CPS},         {"cpsie", ARM_CLASS_CPS},       {"cpsid", ARM_CLASS_CPS},
    {"setend", ARM_CLASS_SETEND},   {"srsdb", ARM_CLASS_SRS},       {"srsia", ARM_CLASS_SRS},
    {"rfeia", ARM_CLASS_RFE},       {"rfedb", ARM_CLASS_RFE},       {"tt", ARM_CLASS_TT},
    {"ttt", ARM_CLASS_TTT},         {"tta", ARM_CLASS_TTA},         {"ttat", ARM_CLASS_TTAT},
    {"pld", ARM_CLASS_PLD},         {"pldw", ARM_CLASS_PLD},        {"pli", ARM_CLASS_PLI},
    {"ldrex", ARM_CLASS_LDREX},     {"ldaex", ARM_CLASS_LDREX},     {"strex", ARM_CLASS_STREX},
    {"stlex", ARM_CLASS_STREX},     {"ldrexb", ARM_CLASS_LDREXB},   {"ldaexb", ARM_CLASS_LDREXB},
    {"strexb", ARM_CLASS_STREXB},   {"stlexb", ARM_CLASS_STREXB},   {"ldrexh", ARM_CLASS_LDREXH},
    {"strexh", ARM_CLASS_STREXH},   {"stlexh", ARM_CLASS_STREXH},   {"ldrexd", ARM_CLASS_LDREXD},
    {"ldaexd", ARM_CLASS_LDREXD},   {"strexd", ARM_CLASS_STREXD},   {"mcr", ARM_CLASS_MCR},
    {"mcrr", ARM_CLASS_MCRR},       {"rev", ARM_CLASS_REV},         {"rev16", ARM_CLASS_REV16},
    {"revsh", ARM_CLASS_REVSH},     {"rbit", ARM_CLASS_RBIT},       {"clz", ARM_CLASS_CLZ},
    {"sel", ARM_CLASS_SEL},         {"qadd", ARM_CLASS_QADD},       {"qdsub", ARM_CLASS_QDSUB},
    {"sadd8", ARM_CLASS_SADD8},     {"uqsub16", ARM_CLASS_UQSUB16}, {"shasx", ARM_CLASS_SHADDSUBX},
    {"uhsax", ARM_CLASS_UHSUBADDX}, {"pkhbt", ARM_CLASS_PKHBT},     {"pkhtb", ARM_CLASS_PKHTB},
    {"ssat", ARM_CLASS_SSAT},       {"usat", ARM_CLASS_USAT},       {"ssat16", ARM_CLASS_SSAT16},
    {"usat16", ARM_CLASS_USAT16},   {"sbfx", ARM_CLASS_SBFX},       {"ubfx", ARM_CLASS_UBFX},
    {"bfi", ARM_CLASS_BFI},         {"bfc", ARM_CLASS_BFC},         {"sxtah", ARM_CLASS_SXTAH},
    {"uxtab16", ARM_CLASS_UXTAB16}, {"sxtb16", ARM_CLASS_SXTB16},   {"smulbb", ARM_CLASS_SMULBB},
    {"smultt", ARM_CLASS_SMULTT},   {"smulwb", ARM_CLASS_SMULWB},   {"smlabt", ARM_CLASS_SMLABT},
    {"smlawt", ARM_CLASS_SMLAWT},   {"smuad", ARM_CLASS_SMUAD},     {"smusdx", ARM_CLASS_SMUSD},
    {"smmulr", ARM_CLASS_SMMUL},    {"smlad", ARM_CLASS_SMLAD},     {"smlsdx", ARM_CLASS_SMLSD},
    {"smmla", ARM_CLASS_SMMLA},     {"smmls", ARM_CLASS_SMMLS},     {"usad8", ARM_CLASS_USAD8},
    {"usada8", ARM_CLASS_USADA8},   {"smull", ARM_CLASS_SMULL},     {"umull", ARM_CLASS_UMULL},
    {"sdiv", ARM_CLASS_SDIV},       {"udiv", ARM_CLASS_UDIV},       {"smlal", ARM_CLASS_SMLAL},
    {"umlal", ARM_CLASS_UMLAL},     {"umaal", ARM_CLASS_UMAAL},     {"smlalbt", ARM_CLASS_SMLALBT},
    {"smlald", ARM_CLASS_SMLALD},   {"smlsldx", ARM_CLASS_SMLSLD},  {"crc32b", ARM_CLASS_CRC32B},
    {"crc32cw", ARM_CLASS_CRC32CW},
};

// The class the reference names; ARM_CLASS_UNKNOWN when not compared.
uint32_t reference_class(const CorpusRow &row) {
  std::string m = row.base;
  bool narrow = !thumb_is_32bit(row.word & 0xffff);
  if (m.compare(0, 2, "it") == 0 && m.find_first_not_of("te", 2) == std::string::npos)
    return ARM_CLASS_IT;
  if (m == "blx")
    return row.target >= 0 ? ARM_CLASS_BLX_IMM : ARM_CLASS_BLX_REG;
  if (m == "adr")
    return row.imm >> 31 ? ARM_CLASS_SUB : ARM_CLASS_ADD;
  if (m == "mov" && narrow && (row.word & 0xff00) == 0x4600)
    return (row.word & 0xff) == 0xc0 ? ARM_CLASS_MISC
           : (row.word & 0xc0) == 0  ? ARM_CLASS_CPY
                                     : ARM_CLASS_MOV;
  if (narrow) {  // the 16-bit extends have classes of their own
    static const ClassByMnemonic extends[] = {{"sxth", ARM_CLASS_SEXT16},
                                              {"sxtb", ARM_CLASS_SEXT8},
                                              {"uxth", ARM_CLASS_UEXT16},
                                              {"uxtb", ARM_CLASS_UEXT8}};
    for (const ClassByMnemonic &c : extends)
      if (m == c.mnemonic)
        return c.cls;
  } else {
    static const ClassByMnemonic extends[] = {{"sxth", ARM_CLASS_SXTH},
                                              {"sxtb", ARM_CLASS_SXTB},
                                              {"uxth", ARM_CLASS_UXTH},
                                              {"uxtb", ARM_CLASS_UXTB}};
    for (const ClassByMnemonic &c : extends)
      if (m == c.mnemonic)
        return c.cls;
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (const ClassByMnemonic &c : classes)
      if (m == c.mnemonic)
        return c.cls;
    if (m.empty() || m.back() != 's')
      break;
    m.pop_back();  // the S form
  }
  return ARM_CLASS_UNKNOWN;
}

TEST(ThumbCorpus, ClassesAgreeWithTheReferenceMnemonic) {
  ScopedDecoder scope(nullptr, 50, false, 0, ARM_MODE_DECODE_ONLY);
  size_t count;
  const CorpusRow *corpus = thumb_corpus(&count);
  expect_reference_classes(
      corpus, count, reference_class,
      [](const CorpusRow &row) { thumb_disassemble(row.address, 0, nullptr, row.word); }, 900);
}

}  // namespace
