// The streams the disassembly benchmark times decode, in its walk, to one instruction per corpus
// row and to the length the corpus records for it: a stream that fell out of step would time
// other instructions than the ratio claims.
#include <gtest/gtest.h>

#include "arm_fixture.h"
#include "disasm_bench_blob.h"

namespace {

FakeDebugger debugger;

TEST(DisasmBenchBlob, ThumbStreamDecodesToTheCorpusLengthsInBothModes) {
  const ThumbBenchBlob &b = disasm_bench_thumb_blob();
  for (uint32_t mode : {ARM_MODE_PRINT, ARM_MODE_DECODE_ONLY}) {
    ScopedDecoder decoder(&debugger, 0, false, 0, mode);
    char line[1024];
    const uint16_t *h = b.halfwords.data();
    size_t end = b.halfwords.size() - 1, i = 0, n = 0, wrong = 0;
    for (; i < end && n < b.lengths.size(); ++n) {
      uint32_t word = h[i] | static_cast<uint32_t>(h[i + 1]) << 16;
      ArmOut out = arm_out_make(line, sizeof line);
      int printFlag = mode == ARM_MODE_PRINT;
      int length = thumb_disassemble(0x8000 + 2 * static_cast<uint32_t>(i), printFlag,
                                     printFlag ? &out : nullptr, word);
      wrong += length != b.lengths[n];
      i += static_cast<size_t>(length) / 2;
    }
    EXPECT_EQ(wrong, 0u) << "mode " << mode;
    EXPECT_EQ(n, b.lengths.size()) << "mode " << mode;
    EXPECT_EQ(i, end) << "mode " << mode;
  }
}

}  // namespace
