// Shared by the corpus tests: every row whose reference names a class is decoded without printing
// and the rows whose record class differs are reported as one table.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>

#include <sstream>

#include "a32_corpus.h"
#include "arm/arm_class.h"
#include "arm/arm_inst.h"

// reference(row) -> class, ARM_CLASS_UNKNOWN when not compared; decode(row) fills armDecodedInst.
template <class Reference, class Decode>
void expect_reference_classes(const CorpusRow *corpus, size_t count, Reference reference, Decode decode,
                              int minCompared) {
  std::ostringstream table;
  int mismatches = 0, compared = 0;
  for (size_t k = 0; k < count; ++k) {
    const CorpusRow &row = corpus[k];
    uint32_t want = reference(row);
    if (want == ARM_CLASS_UNKNOWN) continue;
    ++compared;
    decode(row);
    if (armDecodedInst.instClass != want) {
      ++mismatches;
      char line[160];
      snprintf(line, sizeof line, "%08x  %-28s %-14s %3u, reference %3u\n", row.word, row.text, armDecodedInst.mnemonic,
               armDecodedInst.instClass, want);
      table << line;
    }
  }
  EXPECT_GT(compared, minCompared);
  EXPECT_EQ(mismatches, 0) << "word      reference                    record         class\n" << table.str();
}
