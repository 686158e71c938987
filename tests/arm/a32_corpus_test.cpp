// Real A32 code (clang output for several architecture levels) against llvm-objdump's reading of
// it: every word is decoded without printing and the record is compared on condition, S flag,
// writeback, branch target, registers and immediate. Mismatches are reported as one table.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "a32_corpus.h"
#include "arm/arm_class.h"
#include "arm_fixture.h"
#include "corpus_compare.h"

namespace {

using corpus::join;
using corpus::r;

// The registers of the record in the order the reference prints them; false when the format's
// reference text names registers in another way (not compared).
bool record_regs(const ArmDecodedInst &i, std::vector<std::string> &v) {
  // Appends the register operand of a data-processing record: rm, then a second register only when
  // regShift is set. In that case shiftAmount holds a register number; otherwise it is not a
  // register and stays out of the list. So "r2, lsl r3" gives two entries and "r2, lsl #3" gives
  // one. It appends to v, so each case must assign its fixed registers first.
  auto shifted = [&] {
    v.push_back(r(i.rm));
    if (i.regShift)
      v.push_back(r(i.shiftAmount));
  };
  // The record holds only the first register of a doubleword transfer, while the reference text
  // names both. The cases below therefore add rd + 1 when one of these flags is set.
  bool pair = i.instClass == ARM_CLASS_LDRD || i.instClass == ARM_CLASS_STRD;
  bool dbl = i.instClass == ARM_CLASS_LDREXD || i.instClass == ARM_CLASS_STREXD;
  switch (i.format) {
    // These return true with v untouched. The caller passes an empty vector, so the row must name
    // no registers either, or it is reported as a mismatch.
    case ARM_FMT_BRANCH:
    case ARM_FMT_NONE_OPS:
    case ARM_FMT_SWI:
    case ARM_FMT_BKPT:
    case ARM_FMT_SMI:
    case ARM_FMT_BARRIER:
    case ARM_FMT_DBG:
    case ARM_FMT_SETEND:
    case ARM_FMT_CPS:
      return true;
    case ARM_FMT_DP:
      v = {r(i.rd), r(i.rn)};
      if (i.regOffset)
        shifted();
      return true;
    case ARM_FMT_DP_MOV:
      v = {r(i.rd)};
      if (i.regOffset)
        shifted();
      return true;
    // Compares and tests have no destination, so the list starts at the first operand, rn.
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
    case ARM_FMT_SWP:
      v = {r(i.rd), r(i.rn), r(i.rm)};
      return true;
    // The fourth register of the multiply-accumulate and long multiply forms is kept in op4.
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
    // Transfer register first, then the base, then the index register if there is one. For "ldrd
    // r0, r1, [r2, r3]" the record has rd = 0, rn = 2 and rm = 3, and the list becomes registers
    // 0, 1, 2, 3. Without regOffset, rm is an immediate (see record_imm) and must not be listed.
    case ARM_FMT_LDST:
    case ARM_FMT_LDST_EXTRA:
      v = {r(i.rd)};
      if (pair)
        v.push_back(r(i.rd + 1));
      v.push_back(r(i.rn));
      if (i.regOffset)
        v.push_back(r(i.rm));
      return true;
    case ARM_FMT_PLD:
      v = {r(i.rn)};
      if (i.regOffset)
        v.push_back(r(i.rm));
      return true;
    // Here rd is the base register and rn is a bit mask, not a register number. A mask of 0x8010
    // appends registers 4 and 15; walking the bits upwards gives the ascending order of a register
    // list.
    case ARM_FMT_LDM:
      v = {r(i.rd)};
      for (uint32_t n = 0; n < 16; ++n)
        if (i.rn & (1u << n))
          v.push_back(r(n));
      return true;
    // Only the core register is listed; the coprocessor registers named by the instruction are not
    // part of this comparison.
    case ARM_FMT_MCR:
      v = {r(i.rm)};
      return true;
    case ARM_FMT_MCRR:
      v = {r(i.rm), r(i.op4)};
      return true;
    case ARM_FMT_LDC:
      v = {r(i.rn)};
      return true;
    case ARM_FMT_MRS:
    case ARM_FMT_BX:
    case ARM_FMT_RFE:
    case ARM_FMT_MOVW:
    case ARM_FMT_MOVT:
    case ARM_FMT_BFC:
    case ARM_FMT_MRS_BANKED:
      v = {r(i.rd)};
      return true;
    // The immediate form names no source register, so v stays empty and is still compared. The
    // banked form takes rn whatever regOffset says.
    case ARM_FMT_MSR:
    case ARM_FMT_MSR_BANKED:
      if (i.regOffset || i.format == ARM_FMT_MSR_BANKED)
        v = {r(i.rn)};
      return true;
    case ARM_FMT_CLZ:
    case ARM_FMT_REV:
    case ARM_FMT_BFX:
    case ARM_FMT_BFI:
      v = {r(i.rd), r(i.rn)};
      return true;
    // Unlike the group above, these keep their source register in rm.
    case ARM_FMT_XT:
    case ARM_FMT_SAT:
    case ARM_FMT_SAT16:
      v = {r(i.rd), r(i.rm)};
      return true;
    // STL shares this layout. Its class is neither of the two behind dbl, so it never gets the
    // second register.
    case ARM_FMT_LDREX:
    case ARM_FMT_STL:
      v = {r(i.rd)};
      if (dbl)
        v.push_back(r(i.rd + 1));
      v.push_back(r(i.rn));
      return true;
    // The status register comes first in the text and is held in op4. "strexd r0, r2, r3, [r4]" is
    // op4 = 0, rd = 2, rn = 4 and yields registers 0, 2, 3, 4.
    case ARM_FMT_STREX:
      v = {r(i.op4), r(i.rd)};
      if (dbl)
        v.push_back(r(i.rd + 1));
      v.push_back(r(i.rn));
      return true;
    // Every format not handled above goes to the VFP helper, and its result decides whether the
    // registers are compared at all. A new core format needs its own case here.
    default:
      return corpus::vfp_record_regs(i, v);
  }
}

// Formats whose setsFlags is compared with the reference. ARM_FMT_DP_CMP is absent: compares set
// the flags without an S in their mnemonic, so the two sides would not correspond.
bool has_s_flag(uint32_t format) {
  return format == ARM_FMT_DP || format == ARM_FMT_DP_MOV || format == ARM_FMT_MUL || format == ARM_FMT_MLA ||
         format == ARM_FMT_MULL || format == ARM_FMT_MLAL;
}

// The signed immediate the reference prints first, as the record holds it; false when not compared.
bool record_imm(const ArmDecodedInst &i, uint32_t &imm) {
  // Which field carries the immediate depends on the format: rm for data processing and offsets,
  // rd for SWI and BKPT.
  switch (i.format) {
    case ARM_FMT_DP:
    case ARM_FMT_DP_MOV:
    case ARM_FMT_DP_CMP:
    case ARM_FMT_MOVW:
    case ARM_FMT_MOVT:
    case ARM_FMT_BFX:
    case ARM_FMT_BFI:
    case ARM_FMT_BFC:
      // rm is shared between the register operand and the immediate, so regOffset has to be tested
      // first; otherwise a register number would be compared as a value.
      if (i.regOffset)
        return false;
      imm = i.rm;
      return true;
    case ARM_FMT_SWI:
    case ARM_FMT_BKPT:
      imm = i.rd;
      return true;
    case ARM_FMT_LDST:
    case ARM_FMT_LDST_EXTRA:
    case ARM_FMT_PLD:
    case ARM_FMT_FLDS:
    case ARM_FMT_FLDD:
      // A zero offset is left out because the usual text for it is just "[r1]", with no immediate
      // to compare against.
      if (i.regOffset || i.rm == 0)
        return false;
      // The record keeps the magnitude and the direction apart. For an offset of -4, rm is 4 and
      // addOffset is clear, so the unsigned subtraction wraps to 0xfffffffc; compare() casts that
      // back and prints -4.
      imm = i.addOffset ? i.rm : 0u - i.rm;
      return true;
    default:
      return false;
  }
}

// Selects the records whose writeBack flag can be matched with the text. Post-indexed loads and
// stores are excluded: in A32 they update the base in any case, and the W bit there selects the
// unprivileged access instead.
bool compares_writeback(const ArmDecodedInst &i) {
  switch (i.format) {
    case ARM_FMT_LDST:
    case ARM_FMT_LDST_EXTRA:
      return i.preIndex;
    case ARM_FMT_LDM:
    case ARM_FMT_FLDMS:
    case ARM_FMT_FLDMD:
    case ARM_FMT_RFE:
    case ARM_FMT_SRS:
      return true;
    default:
      return false;
  }
}

// Lists every field in which the record and the row differ; an empty string means that all
// compared fields agree. The checks are independent, so one row can report several differences,
// and each entry shows the record's value where that helps.
std::string compare(const CorpusRow &row, const ArmDecodedInst &i) {
  std::string what;
  if (i.length != 4)
    what += " length";
  if (i.instClass == ARM_CLASS_UNKNOWN)
    what += " unrecognised";
  if (i.cond != row.cond)
    what += " cond=" + std::to_string(i.cond);
  if (has_s_flag(i.format) && (int)i.setsFlags != row.sflag)
    what += " S";
  if (compares_writeback(i) && (int)i.writeBack != row.writeback)
    what += " writeback";
  // A negative target means the row names none. Otherwise rd must hold the displacement from the
  // instruction's address plus 8, which is what the A32 program counter reads as. At 0x1000 a
  // branch to 0xff8 needs rd = 0xfffffff0: 0x1008 + 0xfffffff0 wraps to 0xff8. A row with a target
  // also fails if the record is not in the branch format.
  if (row.target >= 0 && (i.format != ARM_FMT_BRANCH || row.address + 8 + i.rd != (uint32_t)row.target))
    what += " target";
  std::vector<std::string> regs;
  // Records of the MISC class in the LDC format are skipped; either property alone does not
  // exclude a record.
  if (i.instClass != ARM_CLASS_MISC || i.format != ARM_FMT_LDC) {
    if (record_regs(i, regs) && join(regs) != row.regs)
      what += " regs=" + join(regs);
  }
  // imm is set only when record_imm returns true, and the short-circuit keeps it from being read
  // otherwise. The check runs one way: an immediate in the record but not in the row is a
  // mismatch, while an immediate in the row that record_imm does not handle goes unreported.
  uint32_t imm;
  if (record_imm(i, imm) && (!row.hasImm || imm != row.imm))
    what += " imm=" + std::to_string((int32_t)imm);
  return what;
}

// Decodes each corpus word in decode-only mode, which is why a null output can be passed, and has
// compare() judge the resulting record against its row.
TEST(A32Corpus, RecordsAgreeWithTheReferenceDisassembly) {
  ScopedDecoder scope(nullptr, 0, false, 0, ARM_MODE_DECODE_ONLY);
  size_t count;
  const CorpusRow *corpus = a32_corpus(&count);
  expect_records_agree(
      corpus, count,
      [](const CorpusRow &row) {
        // A fatal assertion returns only from this lambda, not from the test, and needs a function
        // returning void. The 4 is the size in bytes of every A32 instruction.
        ASSERT_EQ(arm_disassemble(row.address, 0, nullptr, row.word), 4) << row.text;
      },
      compare, 8, 500);
}

// Instruction class by the reference mnemonic (condition removed, S kept), refined by the kinds
// of the registers it names ("sr": an S then a core register; "#": an immediate follows).
struct ClassByMnemonic {
  // kinds must equal the whole string built by reference_class, not just a prefix of it. That is
  // how "s" (vmov.f32 with an immediate whose presence is not recorded) differs from "ss"
  // (register to register).
  const char *mnemonic, *kinds;  // kinds null: any
  uint32_t cls;
};

// Searched from the top, and the first entry that fits wins, so an entry with null kinds hides
// later ones with the same mnemonic. Several spellings can share a class: lsl, lsr, asr, ror and
// rrx are all A32 encodings of MOV. Mnemonics that need more than the register kinds, such as blx,
// vmrs and vmov.32, are decided in reference_class before the table is consulted. A mnemonic found
// in neither place gives ARM_CLASS_UNKNOWN.
const ClassByMnemonic classes[] = {
    {"and", nullptr, ARM_CLASS_AND},
    {"eor", nullptr, ARM_CLASS_EOR},
    {"sub", nullptr, ARM_CLASS_SUB},
    {"rsb", nullptr, ARM_CLASS_RSB},
    {"add", nullptr, ARM_CLASS_ADD},
    {"adc", nullptr, ARM_CLASS_ADC},
    {"sbc", nullptr, ARM_CLASS_SBC},
    {"rsc", nullptr, ARM_CLASS_RSC},
    {"tst", nullptr, ARM_CLASS_TST},
    {"teq", nullptr, ARM_CLASS_TEQ},
    {"cmp", nullptr, ARM_CLASS_CMP},
    {"cmn", nullptr, ARM_CLASS_CMN},
    {"orr", nullptr, ARM_CLASS_ORR},
    {"mov", nullptr, ARM_CLASS_MOV},
    {"lsl", nullptr, ARM_CLASS_MOV},
    {"lsr", nullptr, ARM_CLASS_MOV},
    {"asr", nullptr, ARM_CLASS_MOV},
    {"ror", nullptr, ARM_CLASS_MOV},
    {"rrx", nullptr, ARM_CLASS_MOV},
    {"movw", nullptr, ARM_CLASS_MOV},
    {"movt", nullptr, ARM_CLASS_MOVT},
    {"bic", nullptr, ARM_CLASS_BIC},
    {"mvn", nullptr, ARM_CLASS_MVN},
    {"ldr", nullptr, ARM_CLASS_LDR},
    {"ldrb", nullptr, ARM_CLASS_LDR},
    {"ldrt", nullptr, ARM_CLASS_LDR},
    {"ldrbt", nullptr, ARM_CLASS_LDR},
    {"lda", nullptr, ARM_CLASS_LDR},
    {"ldab", nullptr, ARM_CLASS_LDR},
    {"str", nullptr, ARM_CLASS_STR},
    {"strb", nullptr, ARM_CLASS_STR},
    {"strt", nullptr, ARM_CLASS_STR},
    {"strbt", nullptr, ARM_CLASS_STR},
    {"stl", nullptr, ARM_CLASS_STR},
    {"stlb", nullptr, ARM_CLASS_STR},
    {"ldm", nullptr, ARM_CLASS_LDM},
    {"ldmib", nullptr, ARM_CLASS_LDM},
    {"ldmda", nullptr, ARM_CLASS_LDM},
    {"ldmdb", nullptr, ARM_CLASS_LDM},
    {"pop", nullptr, ARM_CLASS_LDM},
    {"stm", nullptr, ARM_CLASS_STM},
    {"stmib", nullptr, ARM_CLASS_STM},
    {"stmda", nullptr, ARM_CLASS_STM},
    {"stmdb", nullptr, ARM_CLASS_STM},
    {"push", nullptr, ARM_CLASS_STM},
    {"svc", nullptr, ARM_CLASS_SWI},
    {"cdp", nullptr, ARM_CLASS_CDP},
    {"ldc", nullptr, ARM_CLASS_LDC},
    {"ldcl", nullptr, ARM_CLASS_LDC},
    {"stc", nullptr, ARM_CLASS_STC},
    {"stcl", nullptr, ARM_CLASS_STC},
    {"mcr", nullptr, ARM_CLASS_MCR},
    {"mrc", nullptr, ARM_CLASS_MRC},
    {"swp", nullptr, ARM_CLASS_SWP},
    {"swpb", nullptr, ARM_CLASS_SWP},
    {"mul", nullptr, ARM_CLASS_MUL},
    {"mla", nullptr, ARM_CLASS_MLA},
    {"smull", nullptr, ARM_CLASS_SMULL},
    {"smlal", nullptr, ARM_CLASS_SMLAL},
    {"umull", nullptr, ARM_CLASS_UMULL},
    {"umlal", nullptr, ARM_CLASS_UMLAL},
    {"ldrh", nullptr, ARM_CLASS_LDRH},
    {"ldrht", nullptr, ARM_CLASS_LDRH},
    {"ldah", nullptr, ARM_CLASS_LDRH},
    {"strh", nullptr, ARM_CLASS_STRH},
    {"strht", nullptr, ARM_CLASS_STRH},
    {"stlh", nullptr, ARM_CLASS_STRH},
    {"ldrsb", nullptr, ARM_CLASS_LDRSB},
    {"ldrsh", nullptr, ARM_CLASS_LDRSH},
    {"ldrd", nullptr, ARM_CLASS_LDRD},
    {"strd", nullptr, ARM_CLASS_STRD},
    {"bkpt", nullptr, ARM_CLASS_BKPT},
    {"hlt", nullptr, ARM_CLASS_BKPT},
    {"nop", nullptr, ARM_CLASS_MISC},
    {"dmb", nullptr, ARM_CLASS_MISC},
    {"dsb", nullptr, ARM_CLASS_MISC},
    {"isb", nullptr, ARM_CLASS_MISC},
    {"csdb", nullptr, ARM_CLASS_MISC},
    {"dbg", nullptr, ARM_CLASS_MISC},
    {"bx", nullptr, ARM_CLASS_BX},
    {"clz", nullptr, ARM_CLASS_CLZ},
    {"qadd", nullptr, ARM_CLASS_QADD},
    {"qdadd", nullptr, ARM_CLASS_QDADD},
    {"qsub", nullptr, ARM_CLASS_QSUB},
    {"qdsub", nullptr, ARM_CLASS_QDSUB},
    {"smulbb", nullptr, ARM_CLASS_SMULBB},
    {"smultb", nullptr, ARM_CLASS_SMULTB},
    {"smulbt", nullptr, ARM_CLASS_SMULBT},
    {"smultt", nullptr, ARM_CLASS_SMULTT},
    {"smulwb", nullptr, ARM_CLASS_SMULWB},
    {"smulwt", nullptr, ARM_CLASS_SMULWT},
    {"smlabb", nullptr, ARM_CLASS_SMLABB},
    {"smlatb", nullptr, ARM_CLASS_SMLATB},
    {"smlabt", nullptr, ARM_CLASS_SMLABT},
    {"smlatt", nullptr, ARM_CLASS_SMLATT},
    {"smlawb", nullptr, ARM_CLASS_SMLAWB},
    {"smlawt", nullptr, ARM_CLASS_SMLAWT},
    {"smlalbb", nullptr, ARM_CLASS_SMLALBB},
    {"smlaltb", nullptr, ARM_CLASS_SMLALTB},
    {"smlalbt", nullptr, ARM_CLASS_SMLALBT},
    {"smlaltt", nullptr, ARM_CLASS_SMLALTT},
    {"b", nullptr, ARM_CLASS_B},
    {"bl", nullptr, ARM_CLASS_BL},
    {"pkhbt", nullptr, ARM_CLASS_PKHBT},
    {"pkhtb", nullptr, ARM_CLASS_PKHTB},
    {"sel", nullptr, ARM_CLASS_SEL},
    {"qadd16", nullptr, ARM_CLASS_QADD16},
    {"qadd8", nullptr, ARM_CLASS_QADD8},
    {"qasx", nullptr, ARM_CLASS_QADDSUBX},
    {"qsub16", nullptr, ARM_CLASS_QSUB16},
    {"qsub8", nullptr, ARM_CLASS_QSUB8},
    {"qsax", nullptr, ARM_CLASS_QSUBADDX},
    {"sadd16", nullptr, ARM_CLASS_SADD16},
    {"sadd8", nullptr, ARM_CLASS_SADD8},
    {"sasx", nullptr, ARM_CLASS_SADDSUBX},
    {"ssub16", nullptr, ARM_CLASS_SSUB16},
    {"ssub8", nullptr, ARM_CLASS_SSUB8},
    {"ssax", nullptr, ARM_CLASS_SSUBADDX},
    {"uadd16", nullptr, ARM_CLASS_UADD16},
    {"uadd8", nullptr, ARM_CLASS_UADD8},
    {"uasx", nullptr, ARM_CLASS_UADDSUBX},
    {"usub16", nullptr, ARM_CLASS_USUB16},
    {"usub8", nullptr, ARM_CLASS_USUB8},
    {"usax", nullptr, ARM_CLASS_USUBADDX},
    {"shadd16", nullptr, ARM_CLASS_SHADD16},
    {"shasx", nullptr, ARM_CLASS_SHADDSUBX},
    {"shsax", nullptr, ARM_CLASS_SHSUBADDX},
    {"shsub8", nullptr, ARM_CLASS_SHSUB8},
    {"uhadd8", nullptr, ARM_CLASS_UHADD8},
    {"uhsub16", nullptr, ARM_CLASS_UHSUB16},
    {"uqadd16", nullptr, ARM_CLASS_UQADD16},
    {"uqsax", nullptr, ARM_CLASS_UQSUBADDX},
    {"sxtah", nullptr, ARM_CLASS_SXTAH},
    {"sxtab16", nullptr, ARM_CLASS_SXTAB16},
    {"sxtab", nullptr, ARM_CLASS_SXTAB},
    {"uxtah", nullptr, ARM_CLASS_UXTAH},
    {"uxtab16", nullptr, ARM_CLASS_UXTAB16},
    {"uxtab", nullptr, ARM_CLASS_UXTAB},
    {"sxth", nullptr, ARM_CLASS_SXTH},
    {"sxtb16", nullptr, ARM_CLASS_SXTB16},
    {"sxtb", nullptr, ARM_CLASS_SXTB},
    {"uxth", nullptr, ARM_CLASS_UXTH},
    {"uxtb16", nullptr, ARM_CLASS_UXTB16},
    {"uxtb", nullptr, ARM_CLASS_UXTB},
    {"smlad", nullptr, ARM_CLASS_SMLAD},
    {"smladx", nullptr, ARM_CLASS_SMLAD},
    {"smlsd", nullptr, ARM_CLASS_SMLSD},
    {"smlsdx", nullptr, ARM_CLASS_SMLSD},
    {"smlald", nullptr, ARM_CLASS_SMLALD},
    {"smlsld", nullptr, ARM_CLASS_SMLSLD},
    {"smmla", nullptr, ARM_CLASS_SMMLA},
    {"smmlar", nullptr, ARM_CLASS_SMMLA},
    {"smmls", nullptr, ARM_CLASS_SMMLS},
    {"smmlsr", nullptr, ARM_CLASS_SMMLS},
    {"smmul", nullptr, ARM_CLASS_SMMUL},
    {"smuad", nullptr, ARM_CLASS_SMUAD},
    {"smusd", nullptr, ARM_CLASS_SMUSD},
    {"smusdx", nullptr, ARM_CLASS_SMUSD},
    {"ssat", nullptr, ARM_CLASS_SSAT},
    {"usat", nullptr, ARM_CLASS_USAT},
    {"ssat16", nullptr, ARM_CLASS_SSAT16},
    {"usat16", nullptr, ARM_CLASS_USAT16},
    {"umaal", nullptr, ARM_CLASS_UMAAL},
    {"usad8", nullptr, ARM_CLASS_USAD8},
    {"usada8", nullptr, ARM_CLASS_USADA8},
    {"setend", nullptr, ARM_CLASS_SETEND},
    {"rev", nullptr, ARM_CLASS_REV},
    {"rev16", nullptr, ARM_CLASS_REV16},
    {"revsh", nullptr, ARM_CLASS_REVSH},
    {"bxj", nullptr, ARM_CLASS_BXJ},
    {"srsdb", nullptr, ARM_CLASS_SRS},
    {"rfeia", nullptr, ARM_CLASS_RFE},
    {"cps", nullptr, ARM_CLASS_CPS},
    {"cpsie", nullptr, ARM_CLASS_CPS},
    {"cpsid", nullptr, ARM_CLASS_CPS},
    {"ldrex", nullptr, ARM_CLASS_LDREX},
    {"strex", nullptr, ARM_CLASS_STREX},
    {"ldrexb", nullptr, ARM_CLASS_LDREXB},
    {"strexb", nullptr, ARM_CLASS_STREXB},
    {"ldrexh", nullptr, ARM_CLASS_LDREXH},
    {"strexh", nullptr, ARM_CLASS_STREXH},
    {"ldrexd", nullptr, ARM_CLASS_LDREXD},
    {"strexd", nullptr, ARM_CLASS_STREXD},
    {"ldaex", nullptr, ARM_CLASS_LDREX},
    {"stlex", nullptr, ARM_CLASS_STREX},
    {"stlexb", nullptr, ARM_CLASS_STREXB},
    {"ldaexd", nullptr, ARM_CLASS_LDREXD},
    {"stlexd", nullptr, ARM_CLASS_STREXD},
    {"clrex", nullptr, ARM_CLASS_CLREX},
    {"yield", nullptr, ARM_CLASS_YIELD},
    {"wfi", nullptr, ARM_CLASS_WFI},
    {"wfe", nullptr, ARM_CLASS_WFE},
    {"sev", nullptr, ARM_CLASS_SEV},
    {"sevl", nullptr, ARM_CLASS_SEV},
    {"sbfx", nullptr, ARM_CLASS_SBFX},
    {"ubfx", nullptr, ARM_CLASS_UBFX},
    {"bfi", nullptr, ARM_CLASS_BFI},
    {"bfc", nullptr, ARM_CLASS_BFC},
    {"rbit", nullptr, ARM_CLASS_RBIT},
    {"mls", nullptr, ARM_CLASS_MLS},
    {"mcrr", nullptr, ARM_CLASS_MCRR},
    {"mrrc", nullptr, ARM_CLASS_MRRC},
    {"pld", nullptr, ARM_CLASS_PLD},
    {"pldw", nullptr, ARM_CLASS_PLD},
    {"pli", nullptr, ARM_CLASS_PLI},
    {"sdiv", nullptr, ARM_CLASS_SDIV},
    {"udiv", nullptr, ARM_CLASS_UDIV},
    {"smc", nullptr, ARM_CLASS_SMI},
    {"hvc", nullptr, ARM_CLASS_SMI},
    {"crc32b", nullptr, ARM_CLASS_CRC32B},
    {"crc32h", nullptr, ARM_CLASS_CRC32H},
    {"crc32w", nullptr, ARM_CLASS_CRC32W},
    {"crc32cb", nullptr, ARM_CLASS_CRC32CB},
    {"crc32ch", nullptr, ARM_CLASS_CRC32CH},
    {"crc32cw", nullptr, ARM_CLASS_CRC32CW},
    {"udf", nullptr, ARM_CLASS_OTHER},
    {"eret", nullptr, ARM_CLASS_OTHER},
    // VFP, by precision.
    {"vadd.f32", nullptr, ARM_CLASS_FADDS},
    {"vadd.f64", nullptr, ARM_CLASS_FADDD},
    {"vsub.f32", nullptr, ARM_CLASS_FSUBS},
    {"vsub.f64", nullptr, ARM_CLASS_FSUBD},
    {"vmul.f32", nullptr, ARM_CLASS_FMULS},
    {"vmul.f64", nullptr, ARM_CLASS_FMULD},
    {"vnmul.f32", nullptr, ARM_CLASS_FNMULS},
    {"vnmul.f64", nullptr, ARM_CLASS_FNMULD},
    {"vdiv.f32", nullptr, ARM_CLASS_FDIVS},
    {"vdiv.f64", nullptr, ARM_CLASS_FDIVD},
    {"vmla.f32", nullptr, ARM_CLASS_FMACS},
    {"vmla.f64", nullptr, ARM_CLASS_FMACD},
    {"vmls.f32", nullptr, ARM_CLASS_FNMACS},
    {"vmls.f64", nullptr, ARM_CLASS_FNMACD},
    {"vnmls.f32", nullptr, ARM_CLASS_FMSCS},
    {"vnmls.f64", nullptr, ARM_CLASS_FMSCD},
    {"vnmla.f32", nullptr, ARM_CLASS_FNMSCS},
    {"vnmla.f64", nullptr, ARM_CLASS_FNMSCD},
    {"vfma.f32", nullptr, ARM_CLASS_OTHER},
    {"vfma.f64", nullptr, ARM_CLASS_OTHER},
    {"vfms.f32", nullptr, ARM_CLASS_OTHER},
    {"vfnma.f64", nullptr, ARM_CLASS_OTHER},
    {"vfnms.f32", nullptr, ARM_CLASS_OTHER},
    {"vmov.f32", "ss", ARM_CLASS_FCPYS},
    {"vmov.f64", "dd", ARM_CLASS_FCPYD},
    {"vmov.f32", "s", ARM_CLASS_FCONSTS},
    {"vmov.f64", "d", ARM_CLASS_FCONSTD},
    {"vabs.f32", nullptr, ARM_CLASS_FABSS},
    {"vabs.f64", nullptr, ARM_CLASS_FABSD},
    {"vneg.f32", nullptr, ARM_CLASS_FNEGS},
    {"vneg.f64", nullptr, ARM_CLASS_FNEGD},
    {"vsqrt.f32", nullptr, ARM_CLASS_FSQRTS},
    {"vsqrt.f64", nullptr, ARM_CLASS_FSQRTD},
    {"vcmp.f32", "ss", ARM_CLASS_FCMPS},
    {"vcmp.f64", "dd", ARM_CLASS_FCMPD},
    {"vcmp.f32", "s#", ARM_CLASS_FCMPZS},
    {"vcmp.f64", "d#", ARM_CLASS_FCMPZD},
    {"vcmpe.f32", "ss", ARM_CLASS_FCMPES},
    {"vcmpe.f64", "dd", ARM_CLASS_FCMPED},
    {"vcmpe.f32", "s#", ARM_CLASS_FCMPEZS},
    {"vcmpe.f64", "d#", ARM_CLASS_FCMPEZD},
    {"vcvt.f64.f32", nullptr, ARM_CLASS_FCVTDS},
    {"vcvt.f32.f64", nullptr, ARM_CLASS_FCVTSD},
    {"vcvt.s32.f64", "sd", ARM_CLASS_FTOSIZD},
    {"vcvt.s32.f32", "ss", ARM_CLASS_FTOSIZS},
    {"vcvt.u32.f64", "sd", ARM_CLASS_FTOUIZD},
    {"vcvt.u32.f32", "ss", ARM_CLASS_FTOUIZS},
    {"vcvtr.s32.f64", nullptr, ARM_CLASS_FTOSID},
    {"vcvtr.u32.f32", nullptr, ARM_CLASS_FTOUIS},
    {"vcvt.f64.s32", nullptr, ARM_CLASS_FSITOD},
    {"vcvt.f32.s32", "ss", ARM_CLASS_FSITOS},
    {"vcvt.f64.u32", nullptr, ARM_CLASS_FUITOD},
    {"vcvt.f32.u32", "ss", ARM_CLASS_FUITOS},
    {"vcvt.f32.s16", "ss#", ARM_CLASS_FSHTOS},
    {"vcvt.u32.f64", "dd#", ARM_CLASS_FTOULD},
    {"vcvtb.f32.f16", nullptr, ARM_CLASS_VCVTB_F32_F16},
    {"vcvtb.f16.f32", nullptr, ARM_CLASS_VCVTB_F16_F32},
    {"vcvtb.f64.f16", nullptr, ARM_CLASS_VCVTB_F64_F16},
    {"vcvtb.f16.f64", nullptr, ARM_CLASS_VCVTB_F16_F64},
    {"vcvtt.f32.f16", nullptr, ARM_CLASS_VCVTT_F32_F16},
    {"vcvtt.f16.f32", nullptr, ARM_CLASS_VCVTT_F16_F32},
    {"vcvtt.f64.f16", nullptr, ARM_CLASS_VCVTT_F64_F16},
    {"vcvtt.f16.f64", nullptr, ARM_CLASS_VCVTT_F16_F64},
    {"vmov", "sr", ARM_CLASS_FMSR},
    {"vmov", "rs", ARM_CLASS_FMRS},
    {"vmov", "drr", ARM_CLASS_FMDRR},
    {"vmov", "rrd", ARM_CLASS_FMRRD},
    {"vmov", "ssrr", ARM_CLASS_FMSRR},
    {"vmov", "rrss", ARM_CLASS_FMRRS},
    {"vmsr", nullptr, ARM_CLASS_FMXR},
    {"vldr", "sr", ARM_CLASS_FLDS},
    {"vldr", "dr", ARM_CLASS_FLDD},
    {"vstr", "sr", ARM_CLASS_FSTS},
    {"vstr", "dr", ARM_CLASS_FSTD},
    {"vsel", nullptr, ARM_CLASS_OTHER},
    {"vseleq.f64", nullptr, ARM_CLASS_OTHER},
    {"vselge.f32", nullptr, ARM_CLASS_OTHER},
    {"vmaxnm.f32", nullptr, ARM_CLASS_OTHER},
    {"vminnm.f64", nullptr, ARM_CLASS_OTHER},
    {"vrinta.f32", nullptr, ARM_CLASS_OTHER},
    {"vrintm.f64", nullptr, ARM_CLASS_OTHER},
    {"vrintz.f32", nullptr, ARM_CLASS_OTHER},
    {"vrintx.f64", nullptr, ARM_CLASS_OTHER},
    {"vrintr.f32", nullptr, ARM_CLASS_OTHER},
    {"vcvta.s32.f32", nullptr, ARM_CLASS_OTHER},
    {"vcvtn.u32.f64", nullptr, ARM_CLASS_OTHER},
    {"vcvtp.s32.f64", nullptr, ARM_CLASS_OTHER},
    {"vcvtm.u32.f32", nullptr, ARM_CLASS_OTHER},
    {"vdup.32", nullptr, ARM_CLASS_MISC},
    {"vdup.16", nullptr, ARM_CLASS_MISC},
    {"vdup.8", nullptr, ARM_CLASS_MISC},
    {"vmov.s16", nullptr, ARM_CLASS_MISC},
    {"vmov.u8", nullptr, ARM_CLASS_MISC},
    {"vmov.16", nullptr, ARM_CLASS_MISC},
    {"vmov.8", nullptr, ARM_CLASS_MISC},
};

// The class the reference mnemonic names; ARM_CLASS_UNKNOWN when the table does not say.
uint32_t reference_class(const CorpusRow &row) {
  // Reduces the register list to one letter per register, taken at the start and directly after
  // each comma, so the list must have no space after its commas. "d0,r1,r2" becomes "drr", which
  // selects ARM_CLASS_FMDRR for vmov.
  std::string m = row.base, kinds;
  for (const char *p = row.regs; *p; ++p)
    if (p == row.regs || p[-1] == ',')
      kinds += *p;
  // The mark goes last wherever the immediate stands in the text, so kinds in the table must end
  // with it.
  if (row.hasImm)
    kinds += '#';
  // This has to come before the table. The words encode "mov r0, r0" and "andeq r0, r0, r0", whose
  // mnemonics would otherwise give the MOV and AND classes.
  if (row.word == 0xe1a00000 || row.word == 0)
    return ARM_CLASS_MISC;  // the no-operation words
  // Both forms share the mnemonic; only the immediate one has a branch target.
  if (m == "blx")
    return row.target >= 0 ? ARM_CLASS_BLX_IMM : ARM_CLASS_BLX_REG;
  // Lane [1] is the high half of the D register and lane [0] the low half. The first register is
  // the destination, so a leading 'd' means a move from a core register into the lane, and
  // anything else a move out of it.
  if (m == "vmov.32")
    return strstr(row.text, "[1]") ? (kinds[0] == 'd' ? ARM_CLASS_FMDHR : ARM_CLASS_FMRDH)
                                   : (kinds[0] == 'd' ? ARM_CLASS_FMDLR : ARM_CLASS_FMRDL);
  // A transfer to APSR_nzcv copies the floating-point flags into the core flags and has a class of
  // its own.
  if (m == "vmrs")
    return strstr(row.text, "APSR_nzcv") ? ARM_CLASS_FMSTAT : ARM_CLASS_FMRX;
  // kinds[0] is the base register, so the precision shows in the second letter: a base followed by
  // d8 and d9 gives "rdd", the double form. The row must therefore list at least one register;
  // with exactly one, kinds[1] reads the terminator and the single form is chosen. The two load
  // and store-increment cases below work the same way.
  if (m == "vpush" || m == "vstmdb")
    return kinds[1] == 'd' ? ARM_CLASS_FSTMDBD : ARM_CLASS_FSTMDBS;
  if (m == "vpop" || m == "vldmia")
    return kinds[1] == 'd' ? ARM_CLASS_FLDMIAD : ARM_CLASS_FLDMIAS;
  if (m == "vstmia")
    return kinds[1] == 'd' ? ARM_CLASS_FSTMIAD : ARM_CLASS_FSTMIAS;
  // The first pass looks for the mnemonic as it stands, the second without a final 's'. "adds" is
  // not in the table, so it is retried as "add". Trying the full name first matters for names that
  // end in 's' themselves, such as "mls" and "smmls", which match before anything is removed.
  for (int pass = 0; pass < 2; ++pass) {
    for (const ClassByMnemonic &c : classes)
      if (m == c.mnemonic && (!c.kinds || kinds == c.kinds))
        return c.cls;
    // Stops when there is no 's' to remove. A name with a dot carries a data type suffix, so its
    // ending is not the S form either.
    if (m.empty() || m.back() != 's' || m.find('.') != std::string::npos)
      break;
    m.pop_back();  // the S form
  }
  // Reached when neither spelling has an entry, or when entries exist but none has the row's
  // register kinds.
  return ARM_CLASS_UNKNOWN;
}

// Checks the instruction class separately from the record fields, since compare() only notices a
// class of ARM_CLASS_UNKNOWN and would accept a wrong but known one.
TEST(A32Corpus, ClassesAgreeWithTheReferenceMnemonic) {
  ScopedDecoder scope(nullptr, 0, false, 0, ARM_MODE_DECODE_ONLY);
  size_t count;
  const CorpusRow *corpus = a32_corpus(&count);
  expect_reference_classes(
      corpus, count, reference_class,
      [](const CorpusRow &row) { arm_disassemble(row.address, 0, nullptr, row.word); }, 600);
}

}  // namespace
