// Random words and the bit-flip neighbourhood of real code through every door of the decoder:
// nothing may crash or read out of bounds (the sanitizer build checks that), every text stays
// terminated inside its buffer, the record stays within its value ranges, and decoding without
// printing fills the same record as printing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "a32_corpus.h"
#include "arm/arm_class.h"
#include "arm_fixture.h"
#include "arm_fuzz_fixture.h"

namespace {

class A32Fuzz : public ::testing::Test {
protected:
  VerboseDebugger dbg;
  char buf[96];  // smaller than a long line: every append meets the bound
  std::string failure;

  void check(uint32_t word) {
    armDisassemblyMode = ARM_MODE_DECODE_ONLY;
    if (arm_disassemble(0x1000, 0, nullptr, word) != 4)
      return fail(word, "decode length");
    std::vector<uint32_t> decoded = record_fields(armDecodedInst);
    std::string mnemonic = armDecodedInst.mnemonic;
    armDisassemblyMode = ARM_MODE_PRINT;
    memset(buf, 'z', sizeof buf);
    ArmOut out = arm_out_make(buf, sizeof buf);
    if (arm_disassemble(0x1000, 1, &out, word) != 4)
      return fail(word, "print length");
    const ArmDecodedInst &r = armDecodedInst;
    if (!memchr(buf, 0, sizeof buf) || out.cur != buf + strlen(buf))
      return fail(word, "unterminated text");
    if (r.instClass > ARM_CLASS_UNKNOWN || r.format > ARM_FMT_NONE || r.length != 4 || r.cond > 15)
      return fail(word, "field range");
    if (!r.mnemonic || strlen(r.mnemonic) >= 20)
      return fail(word, "mnemonic");
    if (record_fields(r) != decoded || mnemonic != r.mnemonic)
      return fail(word, "print changes the record");
  }
  void fail(uint32_t word, const char *what) { note_first_failure(&failure, word, what); }
};

TEST_F(A32Fuzz, RandomWordsOnEveryCoreFamily) {
  Xorshift rng;
  for (uint32_t core : {0u, 7u, 12u, 20u}) {
    ScopedDecoder scope(&dbg, core);
    for (int i = 0; i < 200000; ++i)
      check(rng.next());
    // Conditional and unconditional spaces alike.
    for (int i = 0; i < 75000; ++i)
      check(rng.next() | 0xf0000000);
  }
  EXPECT_EQ(failure, "");
}

TEST_F(A32Fuzz, BitFlipNeighbourhoodOfRealCode) {
  ScopedDecoder scope(&dbg, 0);
  size_t count;
  const CorpusRow *corpus = a32_corpus(&count);
  for (size_t k = 0; k < count; ++k) {
    const CorpusRow &row = corpus[k];
    for (int a = 0; a < 32; ++a) {
      check(row.word ^ (1u << a));
      for (int b = a + 1; b < 32; ++b)
        check(row.word ^ (1u << a) ^ (1u << b));
    }
  }
  EXPECT_EQ(failure, "");
}

TEST_F(A32Fuzz, LibraryPathWithoutLibrary) {
  Xorshift rng;
  ScopedDecoder scope(&dbg, 0, true);
  for (int i = 0; i < 200000; ++i) {
    uint32_t word = rng.next();
    ArmOut out = arm_out_make(buf, sizeof buf);
    ASSERT_EQ(arm_disassemble(0, 1, &out, word), 4);
    ASSERT_LT(strlen(buf), sizeof buf);
  }
}

}  // namespace
