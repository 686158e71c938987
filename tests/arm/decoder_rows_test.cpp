// One word for every row of the A32 table and for every encoding the Thumb decoders select, each with
// the line the decoder prints for it; and the checks that no row or selection is left without a word.
// The A32 rows are the table's indices; a Thumb selection is the class, format and mnemonic that
// the decoder chooses (the IT mnemonics and the conditional branch mnemonics count as one each).
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>
#include <set>
#include <string>

#include "arm/arm_decode.h"
#include "arm/arm_thumb.h"
#include "arm_fixture.h"

namespace {

struct RowWord {
  uint32_t core;  // armCoreNum: 0 has the XScale accumulator and the coprocessor 6 extension, 2 neither,
                  // 12 is an M-profile core
  uint32_t word;  // Thumb: first halfword in bits 15-0, the second in bits 31-16
  const char *text;
};

const RowWord kA32Rows[] = {
#include "a32_rows.inc"
};

const RowWord kThumbRows[] = {
#include "thumb_rows.inc"
};

std::string hex(uint32_t word) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%08x", word);
  return buf;
}

// The selection of the last Thumb decode.
std::string thumb_selection() {
  const ArmDecodedInst &r = armDecodedInst;
  std::string mnemonic = r.mnemonic ? r.mnemonic : "";
  if (r.instClass == ARM_CLASS_IT)
    mnemonic = "IT";
  else if (r.instClass == ARM_CLASS_B && r.format == ARM_FMT_BRANCH && mnemonic.size() == 3 &&
           mnemonic != "BLX")
    mnemonic = "Bcc";
  return std::to_string(r.instClass) + "/" + std::to_string(r.format) + "/" + mnemonic;
}

TEST(DecoderRows, EveryA32WordPrintsItsText) {
  FakeDebugger debugger;
  for (const RowWord &row : kA32Rows) {
    ScopedDecoder decoder(&debugger, row.core);
    EXPECT_EQ(arm_text(row.word), row.text) << hex(row.word) << " on core " << row.core;
  }
}

TEST(DecoderRows, EveryThumbWordPrintsItsText) {
  FakeDebugger debugger;
  for (const RowWord &row : kThumbRows) {
    ScopedDecoder decoder(&debugger, row.core);
    EXPECT_EQ(thumb_text(row.word), row.text) << hex(row.word) << " on core " << row.core;
  }
}

TEST(DecoderRows, EveryRecognisedA32RowHasAWord) {
  FakeDebugger debugger;
  std::set<uint32_t> reached;
  for (const RowWord &row : kA32Rows) {
    ScopedDecoder decoder(&debugger, row.core);
    reached.insert(arm_decode_index(row.word));
  }
  // The tree never selects the half-precision integer conversions.
  auto selected = [](uint32_t i) { return i < ARM_RUN_VFP_HALF_INT || i >= ARM_RUN_VFP_HALF_INT + 4; };
  std::string missing;
  for (uint32_t i = 0; i < ARM_INST_TABLE_ROWS; ++i)
    if (ArmInstTable[i].instClass != ARM_CLASS_UNKNOWN && selected(i) && !reached.count(i))
      missing += " " + std::to_string(i) + ":" + ArmInstTable[i].mnemonic;
  EXPECT_EQ(missing, "") << "rows no word of a32_rows.inc reaches";
}

// Every 16-bit halfword, and every first halfword of a 32-bit encoding with a sample of second
// halfwords (those of the table and a spread of others), on each core family whose branches differ.
TEST(DecoderRows, EveryThumbSelectionHasAWord) {
  FakeDebugger debugger;
  std::set<uint32_t> seconds;
  for (const RowWord &row : kThumbRows)
    seconds.insert(row.word >> 16);
  for (uint32_t i = 0; i < 64; ++i)
    seconds.insert((i * 40503u + 977u) & 0xffff);
  for (uint32_t core : {0u, 12u}) {
    ScopedDecoder decoder(&debugger, core);
    std::set<std::string> covered;
    for (const RowWord &row : kThumbRows) {
      thumb_disassemble(0x8000, 0, nullptr, row.word);
      covered.insert(thumb_selection());
    }
    std::map<std::string, uint32_t> missing;  // selection -> the first word that makes it
    auto check = [&](uint32_t word) {
      thumb_disassemble(0x8000, 0, nullptr, word);
      if (armDecodedInst.instClass != ARM_CLASS_UNKNOWN && !covered.count(thumb_selection()))
        missing.emplace(thumb_selection(), word);
    };
    for (uint32_t hw = 0; hw < 0x10000; ++hw)
      if (!thumb_is_32bit(hw))
        check(hw);
    for (uint32_t hw1 = 0xe800; hw1 < 0x10000; ++hw1)
      for (uint32_t hw2 : seconds)
        check(hw1 | hw2 << 16);
    std::string list;
    for (const auto &[selection, word] : missing)
      list += " " + selection + " (" + hex(word) + ")";
    EXPECT_EQ(list, "") << "selections no word of thumb_rows.inc reaches on core " << core;
  }
}

}  // namespace
