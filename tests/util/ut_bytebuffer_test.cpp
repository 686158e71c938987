#include "util/ut_bytebuffer.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "general/gen_core.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes written(const UTByteBuffer &b) { return Bytes(b.data(), b.data() + b.writePos()); }

std::string text(const UTByteBuffer &b) { return std::string(b.data(), b.data() + b.writePos()); }

bool at_end(const UTByteBuffer &b) { return b.readPos() == b.writePos(); }

TEST(UTByteBuffer, AlignedScalarsLayout) {
  UTByteBuffer b;
  b.putU8(1);
  b.putU32(2);
  EXPECT_EQ(written(b), Bytes({1, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(b.getU8(), 1);
  EXPECT_EQ(b.getU32(), 2u);
  EXPECT_TRUE(at_end(b));

  UTByteBuffer c;
  c.putU8(0xAA);
  c.putU16(0x1234);
  c.putU8(0xBB);
  c.putU16(0x5678);
  c.putU32(0xDEADBEEF);
  EXPECT_EQ(written(c), Bytes({0xAA, 0, 0x34, 0x12, 0xBB, 0, 0x78, 0x56, 0xEF, 0xBE, 0xAD, 0xDE}));
  EXPECT_EQ(c.getU8(), 0xAA);
  EXPECT_EQ(c.getU16(), 0x1234);
  EXPECT_EQ(c.getU8(), 0xBB);
  EXPECT_EQ(c.getU16(), 0x5678);
  EXPECT_EQ(c.getU32(), 0xDEADBEEFu);
  EXPECT_TRUE(at_end(c));
}

// The fill bytes a writer skips are written as zero: a block that held other bytes (a reused
// one) gives the same layout as a new one.
TEST(UTByteBuffer, FillBytesAreZeroInABlockThatHeldOtherBytes) {
  struct Case {
    const char *what;
    void (*write)(UTByteBuffer &);
    Bytes expected;
  };
  static const uint32_t words[1] = {0x01020304};
  const Case cases[] = {
      {"u8 u16", [](UTByteBuffer &b) { b.putU8(1), b.putU16(0x0302); }, {1, 0, 2, 3}},
      {"u8 u32", [](UTByteBuffer &b) { b.putU8(1), b.putU32(0x05040302); }, {1, 0, 0, 0, 2, 3, 4, 5}},
      {"u8 u64", [](UTByteBuffer &b) { b.putU8(1), b.putU64Value(0); }, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"u8 array of u32",
       [](UTByteBuffer &b) { b.putU8(1), b.putArray(words, 1, 4); },
       {1, 0, 0, 0, 4, 3, 2, 1}},
      {"u8 array with size byte",
       [](UTByteBuffer &b) {
         b.lowWordFirst = 1;
         b.putU8(1);
         b.putArray(words, 1, 4);
       },
       {1, 4, 0, 0, 4, 3, 2, 1}},
  };
  for (const Case &c : cases) {
    uint8_t *block = gen_new_array<uint8_t>(64);
    memset(block, 0xAB, 64);
    UTByteBuffer b;
    b.adopt(block, 0, 64);
    c.write(b);
    EXPECT_EQ(written(b), c.expected) << c.what;
  }
}

TEST(UTByteBuffer, SixtyFourBitWordOrder) {
  for (uint8_t low : {0, 1}) {
    UTByteBuffer b;
    b.lowWordFirst = low;
    b.putU64(2, 1);  // low word 2, high word 1
    b.putU64Value(0x0000000300000004ull);
    Bytes expect = low ? Bytes({2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0})
                       : Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
    EXPECT_EQ(written(b), expect);
    EXPECT_EQ(b.getU64(), 0x0000000100000002ull);
    EXPECT_EQ(b.getU64(), 0x0000000300000004ull);
  }
  UTByteBuffer d;
  d.putU8(9);
  d.putDouble(-2.5);
  d.putFloat(0.75f);
  EXPECT_EQ(d.writePos(), 16u);
  EXPECT_EQ(d.getU8(), 9);
  EXPECT_EQ(d.getDouble(), -2.5);
  EXPECT_EQ(d.getFloat(), 0.75f);
}

TEST(UTByteBuffer, CountedStrings) {
  UTByteBuffer b;
  b.putString(nullptr);
  EXPECT_EQ(written(b), Bytes({0, 0, 0, 0}));
  EXPECT_EQ(b.getString(), nullptr);

  UTByteBuffer e;
  e.putString("");
  EXPECT_EQ(written(e), Bytes({1, 0, 0, 0, 0}));
  char *empty = e.getString();
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  gen_free_fn(empty);

  UTByteBuffer h;
  h.putU8(7);
  h.putString("hi");
  h.putBytes("xyz");
  EXPECT_EQ(written(h), Bytes({7, 0, 0, 0, 3, 0, 0, 0, 'h', 'i', 0, 'x', 'y', 'z'}));
  EXPECT_EQ(h.getU8(), 7);
  const char *inPlace = h.getStringInPlace();
  EXPECT_EQ(inPlace, reinterpret_cast<const char *>(h.data() + 8));
  EXPECT_STREQ(inPlace, "hi");
  uint32_t offset = 1;
  char *copy = h.getStringAt(&offset);
  EXPECT_STREQ(copy, "hi");
  EXPECT_EQ(offset, 11u);
  gen_free_fn(copy);

  // Writing a string read in place from the same buffer, while the buffer grows.
  UTByteBuffer f(9);
  f.putString("abcd");
  EXPECT_EQ(f.capacity(), 9u);
  f.putString(f.getStringInPlace());
  f.putBytes(reinterpret_cast<const char *>(f.data() + 4));
  EXPECT_EQ(text(f), std::string("\5\0\0\0abcd\0\0\0\0\5\0\0\0abcd\0abcd", 25));
}

TEST(UTByteBuffer, UnterminatedOrTruncatedStringsReadAsAbsent) {
  // A length of 3 followed by "abc" without its NUL, then a length of 5 with one byte after it.
  const uint8_t raw[] = {3, 0, 0, 0, 'a', 'b', 'c', 0xEE, 5, 0, 0, 0, 'x'};
  UTByteBuffer b(raw, sizeof raw);
  EXPECT_EQ(b.getStringInPlace(), nullptr);
  EXPECT_EQ(b.readPos(), 7u);  // the counted bytes are still consumed
  uint32_t offset = 0;
  EXPECT_EQ(b.getStringInPlaceAt(&offset), nullptr);
  offset = 0;
  char *copy = b.getStringAt(&offset);  // a copy is always terminated
  EXPECT_STREQ(copy, "abc");
  gen_free_fn(copy);
  EXPECT_EQ(b.getString(), nullptr);
  EXPECT_TRUE(at_end(b));
}

TEST(UTByteBuffer, ShortReadTable) {
  enum Op { U8, U16, U32 };
  struct Case {
    Bytes data;
    int skip;  // bytes consumed by getU8 first
    Op op;
    uint32_t value;
  } cases[] = {
      {{}, 0, U8, 0},
      {{0x11}, 0, U16, 0x11},
      {{}, 0, U16, 0},
      {{0x11, 0x22, 0x33}, 0, U32, 0},
      {{0x11, 0x22}, 0, U32, 0x2211},
      {{0x11}, 0, U32, 0x11},
      {{}, 0, U32, 0},
      {{0xAA, 0x11}, 1, U16, 0},              // aligned to 2: nothing left
      {{0xAA, 0, 0, 0, 0x44}, 1, U32, 0x44},  // aligned to 4: one byte left
      {{0xAA, 0, 0, 0, 0x44, 0x55}, 1, U32, 0x5544},
      {{0xAA, 0, 0x33}, 1, U16, 0x33},
  };
  for (const Case &c : cases) {
    UTByteBuffer b(c.data.data(), static_cast<int>(c.data.size()));
    for (int i = 0; i < c.skip; ++i)
      b.getU8();
    uint32_t got = c.op == U8 ? b.getU8() : c.op == U16 ? b.getU16() : b.getU32();
    EXPECT_EQ(got, c.value) << "case with " << c.data.size() << " bytes, op " << c.op;
    EXPECT_TRUE(at_end(b));
    EXPECT_EQ(b.getU8(), 0);
    EXPECT_EQ(b.getU32(), 0u);
  }
  // A read position between the write end and the capacity end reads nothing.
  UTByteBuffer g(64);
  g.putU32(5);
  g.setReadPos(32);
  EXPECT_EQ(g.getU32(), 0u);
  EXPECT_TRUE(at_end(g));
  g.setReadPos(1000);
  EXPECT_TRUE(at_end(g));
}

TEST(UTByteBuffer, ArraysWithElementSizeByteAndConversion) {
  const uint16_t three[] = {1, 0xFFFF, 3};
  UTByteBuffer b;
  b.lowWordFirst = 1;
  b.putArray(three, 3, 2);
  EXPECT_EQ(written(b), Bytes({2, 0, 1, 0, 0xFF, 0xFF, 3, 0}));
  uint32_t wide[3] = {9, 9, 9};
  b.getArray(wide, 3, 4);
  EXPECT_EQ(wide[0], 1u);
  EXPECT_EQ(wide[1], 0xFFFFu);  // zero-extended
  EXPECT_EQ(wide[2], 3u);
  EXPECT_TRUE(at_end(b));

  // 64-bit elements: words swapped on the wire unless lowWordFirst.
  const uint64_t big[] = {0x1111111122222222ull};
  UTByteBuffer hi;
  hi.putU8(0);
  hi.putArray(big, 1, 8);
  EXPECT_EQ(written(hi), Bytes({0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22}));
  hi.getU8();
  uint64_t back = 0;
  hi.getArray(&back, 1, 8);
  EXPECT_EQ(back, big[0]);

  UTByteBuffer lo;
  lo.lowWordFirst = 1;
  lo.putArray(big, 1, 8);
  EXPECT_EQ(written(lo), Bytes({8, 0, 0, 0, 0x22, 0x22, 0x22, 0x22, 0x11, 0x11, 0x11, 0x11}));
  uint32_t narrow = 0;
  lo.getArray(&narrow, 1, 4);  // narrowing keeps the low word
  EXPECT_EQ(narrow, 0x22222222u);

  // Byte arrays are not aligned; unknown element sizes are written as zeros.
  UTByteBuffer raw;
  raw.putU8(1);
  raw.putArray("abc", 3, 1);
  raw.putArray("zzzzzz", 2, 3);
  EXPECT_EQ(written(raw), Bytes({1, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0}));
}

TEST(UTByteBuffer, PartialArrayIsZeroFilled) {
  const uint8_t raw[] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0};  // two and a half 32-bit elements
  UTByteBuffer b(raw, sizeof raw);
  uint32_t out[4] = {7, 7, 7, 7};
  b.getArray(out, 4, 4);
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(out[1], 2u);
  EXPECT_EQ(out[2], 0u);
  EXPECT_EQ(out[3], 0u);
  EXPECT_TRUE(at_end(b));
}

TEST(UTByteBuffer, CountedArrayCountIsCappedByTheData) {
  for (uint8_t low : {0, 1}) {
    UTByteBuffer b;
    b.lowWordFirst = low;
    const uint32_t two[] = {0xA, 0xB};
    b.putCountedArray(two, 2, 4);
    uint32_t offset = 0;
    uint32_t n = 0;
    uint32_t *copy = static_cast<uint32_t *>(b.getCountedArrayAt(&offset, &n, 4));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(copy[1], 0xBu);
    EXPECT_EQ(offset, b.writePos());
    gen_free_fn(copy);

    // A peer claims 0xFFFFFFFF elements of 8 bytes but sends two 4-byte ones.
    UTByteBuffer lie;
    lie.lowWordFirst = low;
    lie.putU32(0xFFFFFFFF);
    lie.putArray(two, 2, 4);
    uint32_t *got = static_cast<uint32_t *>(lie.getCountedArray(&n, 4));
    EXPECT_EQ(n, 2u);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[0], 0xAu);
    EXPECT_EQ(got[1], 0xBu);
    EXPECT_TRUE(at_end(lie));
    gen_free_fn(got);
  }
  UTByteBuffer zero;
  zero.putCountedArray(nullptr, 0, 4);
  uint32_t n = 5;
  EXPECT_EQ(zero.getCountedArray(&n, 4), nullptr);
  EXPECT_EQ(n, 0u);
}

TEST(UTByteBuffer, GrowthAndPositions) {
  UTByteBuffer b;
  EXPECT_EQ(b.data(), nullptr);
  b.putU8(1);
  EXPECT_EQ(b.capacity(), 15u);  // need 1 + 14
  b.putBytes("0123456789abcd");  // 15 bytes used, full
  b.putU32(7);                   // need 7 + 2 * 15
  EXPECT_EQ(b.capacity(), 37u);
  EXPECT_EQ(b.writePos(), 20u);
  EXPECT_EQ(b.data()[15], 0);  // fill bytes are zero

  EXPECT_EQ(b.skip(3), 0u);
  EXPECT_EQ(b.skip(-10), 3u);
  EXPECT_EQ(b.readPos(), 0u);
  b.skip(1000);
  EXPECT_TRUE(at_end(b));
  b.setReadPosFromEnd(4);
  EXPECT_EQ(b.getU32(), 7u);
  b.setReadPosFromEnd(1000);
  EXPECT_EQ(b.readPos(), 0u);
  b.limitReadable(1);
  EXPECT_EQ(b.writePos(), 1u);
  b.limitReadable(1000);
  EXPECT_EQ(b.writePos(), 37u);
  EXPECT_EQ(b.setWritePos(100), 37u);
  EXPECT_GE(b.capacity(), 100u);
}

TEST(UTByteBuffer, CompactKeepsTheTailZero) {
  UTByteBuffer b(16);
  b.putBytes("abcdefghijklmnop");
  b.skip(10);
  EXPECT_EQ(b.compact(), 10u);
  EXPECT_EQ(text(b), "klmnop");
  EXPECT_EQ(b.readPos(), 0u);
  b.putU8(1);
  b.putU32(2);  // its fill bytes come from the compacted tail
  EXPECT_EQ(written(b), Bytes({'k', 'l', 'm', 'n', 'o', 'p', 1, 0, 2, 0, 0, 0}));
}

TEST(UTByteBuffer, WritesAtAnOffset) {
  UTByteBuffer b;
  b.putU32(0);
  b.putU32(0);
  b.putU8(0xEE);
  uint32_t offset = 1;
  EXPECT_EQ(b.putU32At(&offset, 0x01020304), 8u);
  EXPECT_EQ(b.writePos(), 9u);
  EXPECT_EQ(written(b), Bytes({0, 0, 0, 0, 4, 3, 2, 1, 0xEE}));
  offset = 0;
  b.putU64At(&offset, 5, 6);
  EXPECT_EQ(written(b), Bytes({6, 0, 0, 0, 5, 0, 0, 0, 0xEE}));
  offset = 0;
  EXPECT_EQ(b.getU64At(&offset), 0x0000000600000005ull);
  EXPECT_EQ(b.readPos(), 0u);
  offset = 2;
  b.putArrayAt(&offset, "xy", 2, 1);
  EXPECT_EQ(offset, 4u);
  EXPECT_EQ(b.writePos(), 9u);
  EXPECT_EQ(b.data()[2], 'x');
  offset = 8;
  EXPECT_EQ(b.getU16At(&offset), 0xEE);  // aligned to 8: one byte left
  EXPECT_EQ(offset, 9u);
}

TEST(UTByteBuffer, CrLfConversionAcrossChunks) {
  UTByteBuffer b;
  b.appendText("ab\r", 3);
  EXPECT_EQ(text(b), "ab\r");  // held CR is visible until the next chunk
  EXPECT_TRUE(b.pendingCR);
  b.appendText("\ncd\r\r\n", 6);
  EXPECT_EQ(text(b), "ab\ncd\r\n");
  EXPECT_FALSE(b.pendingCR);
  EXPECT_EQ(b.data()[7], 0);  // the bytes freed by the conversion are zero again
  EXPECT_EQ(b.data()[8], 0);
  b.appendText("\r", 1);
  b.appendText("x\r\n", 3);
  EXPECT_EQ(text(b), "ab\ncd\r\n\rx\n");

  UTByteBuffer c;
  c.putBytes("a\nb\n\n");
  EXPECT_EQ(c.toCrlf(2), 7u);
  EXPECT_EQ(text(c), "a\nb\r\n\r\n");
  EXPECT_EQ(c.crlfToLf(0), 5u);
  EXPECT_EQ(text(c), "a\nb\n\n");

  // Text that shrinks behind the read cursor takes the cursor along.
  UTByteBuffer d;
  d.putBytes("a\r\nb\r\ncd");
  d.skip(6);
  EXPECT_EQ(d.getU8(), 'c');
  EXPECT_EQ(d.crlfToLf(0), 6u);
  EXPECT_EQ(d.readable(), 1u);
  EXPECT_EQ(d.getU8(), 'd');
}

TEST(UTByteBuffer, ReadLine) {
  UTByteBuffer b;
  b.appendText("one\r\ntwo\0three", 14);
  char *line = b.readLine(false);
  EXPECT_STREQ(line, "one");
  gen_free_fn(line);
  line = b.readLine(false);
  EXPECT_STREQ(line, "two");
  gen_free_fn(line);
  uint32_t before = b.readPos();
  EXPECT_EQ(b.readLine(false), nullptr);
  EXPECT_EQ(b.readPos(), before);
  line = b.readLine(true);
  EXPECT_STREQ(line, "three");
  gen_free_fn(line);
  EXPECT_TRUE(at_end(b));
  EXPECT_EQ(b.readLine(true), nullptr);
}

}  // namespace
