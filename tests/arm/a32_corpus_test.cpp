// Real A32 code (clang output for several architecture levels) against llvm-objdump's reading of
// it: every word is decoded without printing and the record is compared on condition, S flag,
// writeback, branch target, registers and immediate. Mismatches are reported as one table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "a32_corpus.h"
#include "arm_fixture.h"
#include "arm/arm_class.h"

namespace {


std::string r(uint32_t n) { return "r" + std::to_string(n & 15); }
std::string s(uint32_t n) { return "s" + std::to_string(n & 31); }
std::string d(uint32_t n) { return "d" + std::to_string(n & 31); }

// The registers of the record in the order the reference prints them; false when the format's
// reference text names registers in another way (not compared).
bool record_regs(const ArmDecodedInst &i, std::vector<std::string> &v) {
  auto shifted = [&] {
    v.push_back(r(i.rm));
    if (i.regShift) v.push_back(r(i.shiftAmount));
  };
  bool pair = i.instClass == ARM_CLASS_LDRD || i.instClass == ARM_CLASS_STRD;
  bool dbl = i.instClass == ARM_CLASS_LDREXD || i.instClass == ARM_CLASS_STREXD;
  switch (i.format) {
    case ARM_FMT_BRANCH: case ARM_FMT_NONE_OPS: case ARM_FMT_SWI: case ARM_FMT_BKPT: case ARM_FMT_SMI:
    case ARM_FMT_BARRIER: case ARM_FMT_DBG: case ARM_FMT_SETEND: case ARM_FMT_CPS: case ARM_FMT_SRS:
      return true;
    case ARM_FMT_DP: v = {r(i.rd), r(i.rn)}; if (i.regOffset) shifted(); return true;
    case ARM_FMT_DP_MOV: v = {r(i.rd)}; if (i.regOffset) shifted(); return true;
    case ARM_FMT_DP_CMP: v = {r(i.rn)}; if (i.regOffset) shifted(); return true;
    case ARM_FMT_MUL: case ARM_FMT_SMUL: case ARM_FMT_QADD: case ARM_FMT_PARALLEL: case ARM_FMT_SEL:
    case ARM_FMT_XTA: case ARM_FMT_PKH: case ARM_FMT_SMUAD: case ARM_FMT_USAD8: case ARM_FMT_SWP:
      v = {r(i.rd), r(i.rn), r(i.rm)}; return true;
    case ARM_FMT_MLA: case ARM_FMT_MULL: case ARM_FMT_MLAL: case ARM_FMT_SMLA: case ARM_FMT_SMLAD:
    case ARM_FMT_SMLALD: case ARM_FMT_USADA8: case ARM_FMT_UMAAL:
      v = {r(i.rd), r(i.rn), r(i.rm), r(i.op4)}; return true;
    case ARM_FMT_LDST: case ARM_FMT_LDST_EXTRA:
      v = {r(i.rd)};
      if (pair) v.push_back(r(i.rd + 1));
      v.push_back(r(i.rn));
      if (i.regOffset) v.push_back(r(i.rm));
      return true;
    case ARM_FMT_PLD: v = {r(i.rn)}; if (i.regOffset) v.push_back(r(i.rm)); return true;
    case ARM_FMT_LDM:
      v = {r(i.rd)};
      for (uint32_t n = 0; n < 16; ++n)
        if (i.rn & (1u << n)) v.push_back(r(n));
      return true;
    case ARM_FMT_MCR: v = {r(i.rm)}; return true;
    case ARM_FMT_MCRR: v = {r(i.rm), r(i.op4)}; return true;
    case ARM_FMT_LDC: v = {r(i.rn)}; return true;
    case ARM_FMT_MRS: case ARM_FMT_BX: case ARM_FMT_RFE: case ARM_FMT_MOVW: case ARM_FMT_MOVT:
    case ARM_FMT_BFC: case ARM_FMT_MRS_BANKED:
      v = {r(i.rd)}; return true;
    case ARM_FMT_MSR: case ARM_FMT_MSR_BANKED: if (i.regOffset || i.format == ARM_FMT_MSR_BANKED) v = {r(i.rn)}; return true;
    case ARM_FMT_CLZ: case ARM_FMT_REV: case ARM_FMT_BFX: case ARM_FMT_BFI: v = {r(i.rd), r(i.rn)}; return true;
    case ARM_FMT_XT: case ARM_FMT_SAT: case ARM_FMT_SAT16: v = {r(i.rd), r(i.rm)}; return true;
    case ARM_FMT_LDREX: case ARM_FMT_STL:
      v = {r(i.rd)};
      if (dbl) v.push_back(r(i.rd + 1));
      v.push_back(r(i.rn));
      return true;
    case ARM_FMT_STREX:
      v = {r(i.op4), r(i.rd)};
      if (dbl) v.push_back(r(i.rd + 1));
      v.push_back(r(i.rn));
      return true;
    case ARM_FMT_VFP3_D: v = {d(i.rd), d(i.rn), d(i.rm)}; return true;
    case ARM_FMT_VFP3_S: v = {s(i.rd), s(i.rn), s(i.rm)}; return true;
    case ARM_FMT_VCMPZ_S: case ARM_FMT_FCONSTS: v = {s(i.rd)}; return true;
    case ARM_FMT_VCMPZ_D: case ARM_FMT_FCONSTD: v = {d(i.rd)}; return true;
    case ARM_FMT_VFP2_DD: v = {d(i.rd), d(i.rn)}; return true;
    case ARM_FMT_VFP2_DS: v = {d(i.rd), s(i.rn)}; return true;
    case ARM_FMT_VFP2_SD: v = {s(i.rd), d(i.rn)}; return true;
    case ARM_FMT_VFP2_SS: v = {s(i.rd), s(i.rn)}; return true;
    case ARM_FMT_FMSR: case ARM_FMT_FMHR: case ARM_FMT_FLDS: v = {s(i.rd), r(i.rn)}; return true;
    case ARM_FMT_FMRS: case ARM_FMT_FMRH: v = {r(i.rd), s(i.rn)}; return true;
    case ARM_FMT_FMDXR: case ARM_FMT_FLDD: case ARM_FMT_VMOV_TO_SCALAR: v = {d(i.rd), r(i.rn)}; return true;
    case ARM_FMT_FMRDX: case ARM_FMT_VMOV_TO_CORE: v = {r(i.rd), d(i.rn)}; return true;
    case ARM_FMT_FMXR: v = {r(i.rn)}; return true;
    case ARM_FMT_FMRX: v = {r(i.rd)}; return true;
    case ARM_FMT_FLDMS: case ARM_FMT_FLDMD: {
      v = {r(i.rd)};
      uint32_t n = i.rm > 32 ? 32 : i.rm == 0 ? 1 : i.rm;
      for (uint32_t k = 0; k < n; ++k)
        v.push_back(i.format == ARM_FMT_FLDMD ? d(i.rn + k) : s(i.rn + k));
      return true;
    }
    case ARM_FMT_FMDRR: v = {d(i.rd), r(i.rn), r(i.rm)}; return true;
    case ARM_FMT_FMRRD: v = {r(i.rd), r(i.rn), d(i.rm)}; return true;
    default: return false;
  }
}

std::string join(const std::vector<std::string> &v) {
  std::string out;
  for (const std::string &x : v) out += (out.empty() ? "" : ",") + x;
  return out;
}

bool has_s_flag(uint32_t format) {
  return format == ARM_FMT_DP || format == ARM_FMT_DP_MOV || format == ARM_FMT_MUL || format == ARM_FMT_MLA ||
         format == ARM_FMT_MULL || format == ARM_FMT_MLAL;
}

// The signed immediate the reference prints first, as the record holds it; false when not compared.
bool record_imm(const ArmDecodedInst &i, uint32_t &imm) {
  switch (i.format) {
    case ARM_FMT_DP: case ARM_FMT_DP_MOV: case ARM_FMT_DP_CMP:
    case ARM_FMT_MOVW: case ARM_FMT_MOVT: case ARM_FMT_BFX: case ARM_FMT_BFI: case ARM_FMT_BFC:
      if (i.regOffset) return false;
      imm = i.rm;
      return true;
    case ARM_FMT_SWI: case ARM_FMT_BKPT: imm = i.rd; return true;
    case ARM_FMT_LDST: case ARM_FMT_LDST_EXTRA: case ARM_FMT_PLD: case ARM_FMT_FLDS: case ARM_FMT_FLDD:
      if (i.regOffset || i.rm == 0) return false;
      imm = i.addOffset ? i.rm : 0u - i.rm;
      return true;
    default: return false;
  }
}

bool compares_writeback(const ArmDecodedInst &i) {
  switch (i.format) {
    case ARM_FMT_LDST: case ARM_FMT_LDST_EXTRA: return i.preIndex;
    case ARM_FMT_LDM: case ARM_FMT_FLDMS: case ARM_FMT_FLDMD: case ARM_FMT_RFE: case ARM_FMT_SRS: return true;
    default: return false;
  }
}

TEST(A32Corpus, RecordsAgreeWithTheReferenceDisassembly) {
  ScopedDecoder scope(nullptr, 0, false, 0, ARM_MODE_DECODE_ONLY);
  std::ostringstream table;
  int mismatches = 0, compared = 0;
  size_t count;
  const CorpusRow *corpus = a32_corpus(&count);
  for (size_t k = 0; k < count; ++k) {
    const CorpusRow &row = corpus[k];
    ASSERT_EQ(arm_disassemble(row.address, 0, nullptr, row.word), 4) << row.text;
    const ArmDecodedInst &i = armDecodedInst;
    std::string what;
    if (i.length != 4) what += " length";
    if (i.instClass == ARM_CLASS_UNKNOWN) what += " unrecognised";
    if (i.cond != row.cond) what += " cond=" + std::to_string(i.cond);
    if (has_s_flag(i.format) && (int)i.setsFlags != row.sflag) what += " S";
    if (compares_writeback(i) && (int)i.writeBack != row.writeback) what += " writeback";
    if (row.target >= 0 && (i.format != ARM_FMT_BRANCH || row.address + 8 + i.rd != (uint32_t)row.target))
      what += " target";
    std::vector<std::string> regs;
    if (i.instClass != ARM_CLASS_MISC || i.format != ARM_FMT_LDC) {
      if (record_regs(i, regs) && join(regs) != row.regs) what += " regs=" + join(regs);
    }
    uint32_t imm;
    if (record_imm(i, imm) && (!row.hasImm || imm != row.imm)) what += " imm=" + std::to_string((int32_t)imm);
    ++compared;
    if (!what.empty()) {
      ++mismatches;
      char head[64];
      snprintf(head, sizeof head, "%-8s %08x  ", row.config, row.word);
      table << head << row.text << "  | " << i.mnemonic << " fmt " << i.format << ":" << what << "\n";
    }
  }
  EXPECT_GT(compared, 500);
  EXPECT_EQ(mismatches, 0) << "config   word      reference  | record: differences\n" << table.str();
}

}  // namespace
