// Every 16-bit halfword and millions of random 32-bit pairs through the Thumb decoder: nothing may
// crash or read out of bounds (the sanitizer build checks that), every text stays terminated
// inside its buffer, the record stays within its value ranges and the length matches the
// encoding, and decoding without printing fills the same record as printing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arm/arm_class.h"
#include "arm/arm_thumb.h"
#include "arm_fixture.h"
#include "arm_fuzz_fixture.h"

namespace {

class ThumbFuzz : public ::testing::Test {
protected:
  VerboseDebugger dbg;
  char buf[96];  // smaller than a long line: every append meets the bound
  std::string failure;

  void check(uint32_t word, uint32_t address) {
    uint32_t want = thumb_is_32bit(word & 0xffff) ? 4 : 2;
    armDisassemblyMode = ARM_MODE_DECODE_ONLY;
    if ((uint32_t)thumb_disassemble(address, 0, nullptr, word) != want)
      return fail(word, "decode length");
    std::vector<uint32_t> decoded = record_fields(armDecodedInst);
    std::string mnemonic = armDecodedInst.mnemonic;
    armDisassemblyMode = ARM_MODE_PRINT;
    memset(buf, 'z', sizeof buf);
    ArmOut out = arm_out_make(buf, sizeof buf);
    if ((uint32_t)thumb_disassemble(address, 1, &out, word) != want)
      return fail(word, "print length");
    const ArmDecodedInst &r = armDecodedInst;
    if (!memchr(buf, 0, sizeof buf) || out.cur != buf + strlen(buf) || !buf[0])
      return fail(word, "text");
    if (r.instClass > ARM_CLASS_UNKNOWN || r.format > ARM_FMT_NONE || r.length != want || r.cond > 15 ||
        !r.thumb)
      return fail(word, "field range");
    if (!r.mnemonic || strlen(r.mnemonic) >= 20)
      return fail(word, "mnemonic");
    if (record_fields(r) != decoded || mnemonic != r.mnemonic)
      return fail(word, "print changes the record");
  }
  void fail(uint32_t word, const char *what) { note_first_failure(&failure, word, what); }
};

TEST_F(ThumbFuzz, EveryHalfwordWithSeveralSecondHalves) {
  Xorshift rng{0x2545f4914f6cdd1dull};
  for (uint32_t core : {0u, 12u, 50u}) {
    ScopedDecoder scope(&dbg, core);
    for (uint32_t hw = 0; hw < 0x10000; ++hw) {
      check(hw, 0x1000);
      check(hw | rng.next() << 16, 0x1002);
    }
  }
  EXPECT_EQ(failure, "");
}

TEST_F(ThumbFuzz, RandomThirtyTwoBitPairs) {
  Xorshift rng{0x2545f4914f6cdd1dull};
  for (uint32_t core : {0u, 13u, 49u}) {
    ScopedDecoder scope(&dbg, core);
    for (int i = 0; i < 700000; ++i) {
      uint32_t word = rng.next();
      // Force a 32-bit first halfword: bits 15-11 of 0x1d-0x1f.
      word = (word & 0xffff07ffu) | ((0x1d + (word >> 11) % 3) << 11);
      check(word, 0x2000 + 2 * (i & 1));
    }
  }
  EXPECT_EQ(failure, "");
}

TEST_F(ThumbFuzz, LibraryPathWithoutLibrary) {
  Xorshift rng{0x2545f4914f6cdd1dull};
  ScopedDecoder scope(&dbg, 0, true);
  for (int i = 0; i < 200000; ++i) {
    ArmOut out = arm_out_make(buf, sizeof buf);
    thumb_disassemble(0, 1, &out, rng.next());
    ASSERT_LT(strlen(buf), sizeof buf);
  }
}

}  // namespace
