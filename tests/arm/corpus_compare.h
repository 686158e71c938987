// Shared by the corpus tests: register names as the reference prints them, the registers of the
// VFP formats, and the record and class comparisons (every row, or every row whose reference names
// a class, is decoded without printing; the rows that differ are reported as one table).
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

#include "a32_corpus.h"
#include "arm/arm_class.h"
#include "arm/arm_inst.h"

namespace corpus {

inline std::string r(uint32_t n) { return "r" + std::to_string(n & 15); }
inline std::string s(uint32_t n) { return "s" + std::to_string(n & 31); }
inline std::string d(uint32_t n) { return "d" + std::to_string(n & 31); }

inline std::string join(const std::vector<std::string> &v) {
  std::string out;
  for (const std::string &x : v)
    out += (out.empty() ? "" : ",") + x;
  return out;
}

// The registers of a VFP-format record in the order the reference prints them; false for other
// formats.
inline bool vfp_record_regs(const ArmDecodedInst &i, std::vector<std::string> &v) {
  switch (i.format) {
    case ARM_FMT_VFP3_D:
      v = {d(i.rd), d(i.rn), d(i.rm)};
      return true;
    case ARM_FMT_VFP3_S:
      v = {s(i.rd), s(i.rn), s(i.rm)};
      return true;
    case ARM_FMT_VCMPZ_S:
    case ARM_FMT_FCONSTS:
      v = {s(i.rd)};
      return true;
    case ARM_FMT_VCMPZ_D:
    case ARM_FMT_FCONSTD:
      v = {d(i.rd)};
      return true;
    case ARM_FMT_VFP2_DD:
      v = {d(i.rd), d(i.rn)};
      return true;
    case ARM_FMT_VFP2_DS:
      v = {d(i.rd), s(i.rn)};
      return true;
    case ARM_FMT_VFP2_SD:
      v = {s(i.rd), d(i.rn)};
      return true;
    case ARM_FMT_VFP2_SS:
      v = {s(i.rd), s(i.rn)};
      return true;
    case ARM_FMT_FMSR:
    case ARM_FMT_FMHR:
    case ARM_FMT_FLDS:
      v = {s(i.rd), r(i.rn)};
      return true;
    case ARM_FMT_FMRS:
    case ARM_FMT_FMRH:
      v = {r(i.rd), s(i.rn)};
      return true;
    case ARM_FMT_FMDXR:
    case ARM_FMT_FLDD:
    case ARM_FMT_VMOV_TO_SCALAR:
      v = {d(i.rd), r(i.rn)};
      return true;
    case ARM_FMT_FMRDX:
    case ARM_FMT_VMOV_TO_CORE:
      v = {r(i.rd), d(i.rn)};
      return true;
    case ARM_FMT_FMXR:
      v = {r(i.rn)};
      return true;
    case ARM_FMT_FMRX:
      v = {r(i.rd)};
      return true;
    case ARM_FMT_FLDMS:
    case ARM_FMT_FLDMD: {
      v = {r(i.rd)};
      uint32_t n = i.rm > 32 ? 32 : i.rm == 0 ? 1 : i.rm;
      for (uint32_t k = 0; k < n; ++k)
        v.push_back(i.format == ARM_FMT_FLDMD ? d(i.rn + k) : s(i.rn + k));
      return true;
    }
    case ARM_FMT_FMDRR:
      v = {d(i.rd), r(i.rn), r(i.rm)};
      return true;
    case ARM_FMT_FMRRD:
      v = {r(i.rd), r(i.rn), d(i.rm)};
      return true;
    default:
      return false;
  }
}

}  // namespace corpus

// decode(row) fills armDecodedInst; compare(row, inst) -> the differences, empty when the record
// agrees. Each row of the table starts with its configuration in configWidth columns.
template <class Decode, class Compare> void expect_records_agree(const CorpusRow *corpus, size_t count,
                                                                 Decode decode, Compare compare,
                                                                 int configWidth, int minCompared) {
  std::ostringstream table;
  int mismatches = 0, compared = 0;
  for (size_t k = 0; k < count; ++k) {
    const CorpusRow &row = corpus[k];
    decode(row);
    if (::testing::Test::HasFatalFailure())
      return;
    std::string what = compare(row, armDecodedInst);
    ++compared;
    if (!what.empty()) {
      ++mismatches;
      char head[64];
      snprintf(head, sizeof head, "%-*s %08x  ", configWidth, row.config, row.word);
      table << head << row.text << "  | " << armDecodedInst.mnemonic << " fmt " << armDecodedInst.format
            << ":" << what << "\n";
    }
  }
  EXPECT_GT(compared, minCompared);
  char head[96];
  snprintf(head, sizeof head, "%-*s word      reference  | record: differences\n", configWidth, "config");
  EXPECT_EQ(mismatches, 0) << head << table.str();
}

// reference(row) -> class, ARM_CLASS_UNKNOWN when not compared; decode(row) fills armDecodedInst.
template <class Reference, class Decode> void expect_reference_classes(const CorpusRow *corpus, size_t count,
                                                                       Reference reference, Decode decode,
                                                                       int minCompared) {
  std::ostringstream table;
  int mismatches = 0, compared = 0;
  for (size_t k = 0; k < count; ++k) {
    const CorpusRow &row = corpus[k];
    uint32_t want = reference(row);
    if (want == ARM_CLASS_UNKNOWN)
      continue;
    ++compared;
    decode(row);
    if (armDecodedInst.instClass != want) {
      ++mismatches;
      char line[160];
      snprintf(line, sizeof line, "%08x  %-28s %-14s %3u, reference %3u\n", row.word, row.text,
               armDecodedInst.mnemonic, armDecodedInst.instClass, want);
      table << line;
    }
  }
  EXPECT_GT(compared, minCompared);
  EXPECT_EQ(mismatches, 0) << "word      reference                    record         class\n" << table.str();
}
