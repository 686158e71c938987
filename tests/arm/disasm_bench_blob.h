// The instruction streams of the disassembly benchmark, made from the test corpora: the A32 words
// and the compiled Thumb code (not the hand-written forms) repeated, each round in another order,
// into about 64 Ki words or halfwords. Shared with a test that checks the streams decode to the
// lengths the corpus records, so that the benchmark times the instructions it claims to.
#pragma once
#include <stdint.h>
#include <string.h>

#include <vector>

#include "a32_corpus.h"
#include "arm/arm_thumb.h"
#include "thumb_corpus.h"

// A32 words in stream order.
inline const std::vector<uint32_t> &disasm_bench_a32_words() {
  static const std::vector<uint32_t> words = [] {
    size_t count;
    const CorpusRow *rows = a32_corpus(&count);
    std::vector<uint32_t> w;
    for (int rep = 0; w.size() < 65536; ++rep)
      for (size_t i = 0; i < count; ++i)
        w.push_back(rows[(i * 7 + rep) % count].word);
    return w;
  }();
  return words;
}

// A halfword stream and, per instruction, its length in bytes as the corpus records it (a 32-bit
// encoding by its first halfword); one zero halfword pads the end.
struct ThumbBenchBlob {
  std::vector<uint16_t> halfwords;
  std::vector<uint8_t> lengths;
};

inline const ThumbBenchBlob &disasm_bench_thumb_blob() {
  static const ThumbBenchBlob blob = [] {
    size_t count;
    const CorpusRow *rows = thumb_corpus(&count);
    ThumbBenchBlob b;
    for (int rep = 0; b.halfwords.size() < 65536; ++rep) {
      for (size_t i = 0; i < count; ++i) {
        const CorpusRow &row = rows[(i * 7 + rep) % count];
        if (strncmp(row.config, "asm", 3) == 0)
          continue;
        bool wide = thumb_is_32bit(row.word & 0xffff);
        b.halfwords.push_back(static_cast<uint16_t>(row.word));
        if (wide)
          b.halfwords.push_back(static_cast<uint16_t>(row.word >> 16));
        b.lengths.push_back(wide ? 4 : 2);
      }
    }
    b.halfwords.push_back(0);
    return b;
  }();
  return blob;
}
