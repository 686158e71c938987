// The guard a caller reads ELF files under: its own error word instead of the end of the process,
// and the caller's sink, sink value and byte order back when it goes, also when guards nest.
#include "cpuservice/elf/elf_reader.h"
#include "elf_fixture.h"

namespace {

// A file header of the byte order followed by the 32-bit word 7 in that order.
std::vector<uint8_t> header_then_seven(int elf_class, bool big) {
  ByteBuilder b;
  b.v = hand_header(elf_class, big, 0, 0, 0, elf_class == 64 ? 64 : 40);
  b.big = big;
  b.u32(7);
  return b.v;
}

}  // namespace

// Two objects of opposite byte order read in turns, the second under an inner guard: each field
// is read in its own file's order.
TEST(ElfStateGuard, InterleavedBigAndLittleEndianReads) {
  ScopedNoSink none;
  ScopedByteOrder keep;
  elf_set_byte_order(ELF_ORDER_UNSET);
  Stream big(header_then_seven(32, true));
  Stream little(header_then_seven(64, false));
  {
    ElfStateGuard outer;
    elf32_ehdr h32;
    ASSERT_TRUE(elf_readheader_raw(big.get(), &h32));
    EXPECT_EQ(ELF_ORDER_BIG, elf_get_byte_order());
    {
      ElfStateGuard inner;
      elf64_ehdr h64;
      ASSERT_TRUE(elf64_readheader_raw(little.get(), &h64));
      EXPECT_EQ(ELF_ORDER_LITTLE, elf_get_byte_order());
      EXPECT_EQ(7u, elf_read_u32(little.get()));
      Stream bad(std::vector<uint8_t>{0x7F, 'E', 'L', 'G'});
      EXPECT_FALSE(elf_readheader_raw(bad.get(), &h32));  // "bad elf magic number"
      EXPECT_TRUE(inner.failed());
    }
    EXPECT_EQ(ELF_ORDER_BIG, elf_get_byte_order());
    EXPECT_EQ(7u, elf_read_u32(big.get()));
    EXPECT_FALSE(outer.failed()) << "the inner guard's error is its own";
    elf_file_overflow();
    EXPECT_EQ(-1, outer.value()) << "the outer word is the sink again";
  }
  EXPECT_EQ(ELF_ORDER_UNSET, elf_get_byte_order());
  EXPECT_EQ(nullptr, elf_get_error_sink());
}

// Without any sink a truncated object would end the process; under the guard it gives no table,
// and the caller's own word keeps the value it had.
TEST(ElfStateGuard, MalformedObjectUnderTheGuardLeavesTheCallersSinkAsItWas) {
  ScopedNoSink none;
  for (bool callerSink : {false, true}) {
    SCOPED_TRACE(callerSink);
    int word = -1;
    if (callerSink) {
      elf_set_error_sink(&word);
      word = -1;
    }
    std::vector<uint8_t> truncated = hand_header(32, false, 52, 4, 1, 40);
    Stream s(truncated);
    {
      ElfStateGuard guard;
      elf_section_rec *records = nullptr;
      char *names = nullptr;
      EXPECT_EQ(0u, elf_read_section_table(s.get(), &records, &names));
      EXPECT_EQ(nullptr, records);
      EXPECT_TRUE(guard.failed());
    }
    EXPECT_EQ(callerSink ? &word : nullptr, elf_get_error_sink());
    EXPECT_EQ(-1, word);
    elf_set_error_sink(nullptr);
  }
}
