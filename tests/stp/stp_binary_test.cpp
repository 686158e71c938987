/*
 * Pins the binary field format of STPMessage: the bytes the put functions write, how the getters
 * find and convert fields, and how they behave on damaged bodies. A field is a little-endian tag
 * word, with the field number above a type byte, followed by its value; strings, structures and
 * arrays have a length word in between. Layout cases compare with hand-written bytes, while later
 * ones read packets that come from round_trip or are assembled by hand_packet. Lookups work inside
 * the range from readStart to readEnd, which entering a structure narrows and leaving it restores.
 * A lookup also narrows the readable end of the buffer to the field found, so state carries over
 * from one getter to the next. The random cases at the end lean on this by running many reads on
 * one message.
 */
#include "stp/stp_binary.h"

#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>

#include "general/gen_core.h"
#include "stp/stp_message.h"
#include "stp_packet_fixture.h"

namespace {

// flags selects the order of the two words of a 64-bit value and whether arrays state their
// element size. body() sets the sequence number before taking the bytes; the message stays usable
// afterwards, and several tests make packets from it again.
struct Built {
  STPMessage m;
  explicit Built(uint32_t flags = 0) : m(1, 2, STP_KIND_BINARY, 3, 0, flags, 0x10001, 1) {}
  Bytes body() {
    m.setSequence(2);
    return body_of(m);
  }
};

// Frees the string it is given and turns null into "<null>", so that a null field and an empty one
// compare as different.
std::string take(char *s) {
  std::string out = s ? s : "<null>";
  gen_free_fn(s);
  return out;
}

// ---- layout, checked against bytes written by hand ----

TEST(STPBinaryLayout, ByteThenWordLeavesThreeZeroFillBytes) {
  // The first tag is 0x121: field 1 shifted left by 8 bits plus type 0x21. Its value is one byte,
  // and three zero bytes bring the next tag to a multiple of 4. The zero word at the end closes
  // the field list.
  Built b;
  b.m.putU1(1, 0x5A);
  b.m.putU4(2, 0x01020304);
  EXPECT_EQ(b.body(), (Bytes{0x21, 1, 0, 0, 0x5A, 0, 0, 0, 0x24, 2, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0}));
}

TEST(STPBinaryLayout, U8AndF8WordOrderFollowsTheFlag) {
  Built high;
  // The low word is passed first and the high word second, so the value is 0x100000002. By default
  // the high word goes out first, giving 1, 2; with the flag the order is 2, 1. The double 1.0 is
  // 0x3FF00000 and 0 and follows the same rule.
  high.m.putU8(7, 2u, 1u);
  high.m.putF8(8, 1.0);
  EXPECT_EQ(high.body(), le_words({0x728, 1, 2, 0x838, 0x3FF00000, 0, 0}));

  Built low(STP_FLAG_LOW_WORD_FIRST);
  low.m.putU8(7, 2u, 1u);
  low.m.putF8(8, 1.0);
  EXPECT_EQ(low.body(), le_words({0x728, 2, 1, 0x838, 0, 0x3FF00000, 0}));

  // Both packets read back as the same values.
  for (uint32_t flags : {0u, STP_FLAG_LOW_WORD_FIRST}) {
    Bytes body = flags ? le_words({0x728, 2, 1, 0x838, 0, 0x3FF00000, 0})
                       : le_words({0x728, 1, 2, 0x838, 0x3FF00000, 0, 0});
    auto r = receive(hand_packet(flags, body));
    EXPECT_EQ(r->getU8(7), 0x0000000100000002ull) << flags;
    EXPECT_EQ(r->getF8(8), 1.0) << flags;
  }
}

TEST(STPBinaryLayout, Strings) {
  Built b;
  // The length counts the NUL, which is how null (0) and the empty string (1) stay distinct on the
  // wire. For "abc" the length is 4, and the field needs no fill.
  b.m.putString(1, nullptr);
  b.m.putString(2, "");
  b.m.putString(3, "abc");
  EXPECT_EQ(b.body(), (Bytes{0x10, 1, 0, 0, 0, 0, 0, 0,                    // null: length 0
                             0x10, 2, 0, 0, 1, 0, 0, 0, 0,   0,   0,   0,  // "": length 1, NUL, fill
                             0x10, 3, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0,  // "abc"
                             0,    0, 0, 0}));
  auto r = receive(packet_of(b.m));
  EXPECT_EQ(take(r->getStringCopy(1)), "<null>");
  EXPECT_EQ(take(r->getStringCopy(2)), "");
  EXPECT_EQ(take(r->getStringCopy(3)), "abc");
  // Received anew, because the copies above were read in order and so consumed their fields. The
  // references below point into the packet, so they are not freed and last just as long as r.
  r = receive(packet_of(b.m));
  EXPECT_EQ(r->getStringRef(1), nullptr);
  EXPECT_STREQ(r->getStringRef(2), "");
  EXPECT_STREQ(r->getStringRef(3), "abc");
}

TEST(STPBinaryLayout, StructLengthsArePatched) {
  Built b;
  // beginStruct returns where the payload starts: 44 header bytes, 4 for the tag and 4 for the
  // length give 52. endStruct needs that position to fill in the length, so it has to be kept
  // until then, and inner structures end first.
  uint32_t outer = b.m.beginStruct(5);
  b.m.putU4(1, 7);
  b.m.putU1(2, 9);
  uint32_t inner = b.m.beginStruct(3);
  b.m.putU2(4, 0xBEEF);
  b.m.endStruct(inner);
  b.m.endStruct(outer);
  b.m.putU4(6, 1);
  EXPECT_EQ(outer, 44u + 8);
  // The outer 30 is 8 for the first field, 8 for the byte field with its fill, 8 for the inner tag
  // and length, and 6 for the inner payload. Fill after the last inner field is not counted in
  // either length, although it is written before the next tag.
  EXPECT_EQ(b.body(), (Bytes{0x40, 5, 0, 0, 30,   0,    0, 0,  // outer struct, 30 payload bytes
                             0x24, 1, 0, 0, 7,    0,    0, 0,  //
                             0x21, 2, 0, 0, 9,    0,    0, 0,  //
                             0x40, 3, 0, 0, 6,    0,    0, 0,  // inner struct, 6 payload bytes
                             0x22, 4, 0, 0, 0xEF, 0xBE, 0, 0,  //
                             0x24, 6, 0, 0, 1,    0,    0, 0, 0, 0, 0, 0}));

  auto r = receive(packet_of(b.m));
  // One saved range per level: entering the inner structure while o still holds the outer range
  // must not overwrite it. Field 6 exists behind the structure and can be read just before
  // entering or after leaving.
  STPReadRange o, i;
  r->enterStruct(&o, 5);
  EXPECT_EQ(r->getU4(1), 7u);
  EXPECT_EQ(r->getU4(6), 0u);  // outside the structure
  EXPECT_EQ(r->getU1(2), 9u);
  r->enterStruct(&i, 3);
  EXPECT_EQ(r->getU2(4), 0xBEEF);
  r->leaveStruct(&i);
  r->leaveStruct(&o);
  EXPECT_EQ(r->getU4(6), 1u);
}

TEST(STPBinaryLayout, Arrays) {
  const uint16_t halves[] = {1, 2, 3};
  const uint32_t words[] = {5, 6};
  // The last two arguments are element count and element size. A counted array puts its count
  // inside the payload, so two words take 4 + 8 = 12 bytes.
  Built plain;
  plain.m.putArray(8, halves, 3, 2);
  plain.m.putCountedArray(9, words, 2, 4);
  EXPECT_EQ(plain.body(), (Bytes{0x50, 8, 0, 0, 6,  0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0,              //
                                 0x50, 9, 0, 0, 12, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0,  //
                                 0,    0, 0, 0}));

  // With the flag every array starts with its element size.
  Built sized(STP_FLAG_LOW_WORD_FIRST);
  // The element size is part of the payload: 2 bytes of it before the 16-bit elements make 2 + 6 =
  // 8, and in the counted array the count comes first, then the size, so 4 + 4 + 8 = 16.
  sized.m.putArray(8, halves, 3, 2);
  sized.m.putCountedArray(9, words, 2, 4);
  EXPECT_EQ(sized.body(),
            (Bytes{0x50, 8, 0, 0, 8,  0, 0, 0, 2, 0, 1, 0, 2, 0, 3, 0,                          //
                   0x50, 9, 0, 0, 16, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0,  //
                   0,    0, 0, 0}));
}

// ---- array reading ----

TEST(STPBinaryArrays, MissingElementsAreZero) {
  Built b;
  const uint32_t three[] = {7, 8, 9};
  b.m.putArray(1, three, 3, 4);
  b.m.putU4(2, 42);
  auto r = round_trip(b.m);
  uint32_t five[5];
  // Filled with ones so that elements the reader left untouched would show; the zeros expected
  // below must have been written by it.
  memset(five, 0xFF, sizeof five);
  r->getArray(1, five, 5, 4);
  EXPECT_EQ(std::vector<uint32_t>(five, five + 5), (std::vector<uint32_t>{7, 8, 9, 0, 0}));
  EXPECT_EQ(r->getU4(2), 42u);  // found in order after the array
  memset(five, 0xFF, sizeof five);
  r->getArray(3, five, 5, 4);  // absent
  EXPECT_EQ(std::vector<uint32_t>(five, five + 5), (std::vector<uint32_t>(5, 0)));
}

TEST(STPBinaryArrays, ElementSizeConversionWithTheFlag) {
  // Field 1: three 16-bit elements; field 2: two 64-bit elements, low word first.
  Bytes body = Bytes{0x50, 1, 0, 0, 8, 0, 0, 0, 2, 0, 1, 0, 2, 0, 3, 0} +
               le_words({0x250, 20, 8, 2, 1, 4, 3}) + le_words({0});
  // The lengths include the element size: 2 + 6 = 8 for the 16-bit array and 4 + 16 = 20 for the
  // 64-bit one. The words 2, 1 form the first 64-bit element, 0x100000002.
  auto r = receive(hand_packet(STP_FLAG_LOW_WORD_FIRST, body));
  uint64_t big[2];
  r->getArray(2, big, 2, 8);
  EXPECT_EQ(big[0], 0x0000000100000002ull);
  EXPECT_EQ(big[1], 0x0000000300000004ull);
  // Field 2 can be read a second time because field 1 stands before it, so the first read was out
  // of order and did not consume it. Narrowing to 32 bits keeps the low words, 2 and 4.
  uint32_t cut[2];
  r->getArray(2, cut, 2, 4);
  EXPECT_EQ(cut[0], 2u);
  EXPECT_EQ(cut[1], 4u);
  // Widening goes the other way: each 16-bit element becomes a full word with zero above it.
  uint32_t wide[3];
  r->getArray(1, wide, 3, 4);
  EXPECT_EQ(std::vector<uint32_t>(wide, wide + 3), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(STPBinaryArrays, CountedArrays) {
  Built b;
  const uint8_t bytes[] = {9, 8, 7};
  b.m.putCountedArray(1, bytes, 3, 1);
  auto r = round_trip(b.m);
  uint32_t n = 99;
  // The array is allocated for the caller, who frees it. For an absent field the result is null
  // and the count is set to 0, so a loop over the result does nothing.
  uint8_t *got = static_cast<uint8_t *>(r->getCountedArray(1, 1, &n));
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(Bytes(got, got + 3), (Bytes{9, 8, 7}));
  gen_free_fn(got);
  EXPECT_EQ(r->getCountedArray(2, 1, &n), nullptr);
  EXPECT_EQ(n, 0u);

  // A count beyond the elements present gives only those.
  auto h = receive(hand_packet(0, le_words({0x150, 12, 1000000, 5, 6, 0})));
  uint32_t *w = static_cast<uint32_t *>(h->getCountedArray(1, 4, &n));
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(w[0], 5u);
  EXPECT_EQ(w[1], 6u);
  gen_free_fn(w);
}

// ---- lookup order ----

class STPBinaryLookup : public ::testing::Test {
protected:
  // Three fields of 8 bytes each, a tag and a value, starting at offset 44; the readStart values
  // checked below follow from this.
  std::unique_ptr<STPMessage> abc() {
    Built b;
    b.m.putU4(1, 10);
    b.m.putU4(2, 20);
    b.m.putU4(3, 30);
    return round_trip(b.m);
  }
};

TEST_F(STPBinaryLookup, InOrderFieldsAreConsumed) {
  auto r = abc();
  // findField returns the tag it matched and leaves the cursor on the value, so the buffer read
  // gives 10. Since the field was first in the range, readStart moves past it from 44 to 52, and a
  // later search for field 1 starts too late to see it.
  EXPECT_EQ(r->findField(1), 0x124u);
  EXPECT_EQ(r->buffer.getU32(), 10u);
  EXPECT_EQ(r->readStart, 44u + 8);
  EXPECT_EQ(r->getU4(2), 20u);
  EXPECT_EQ(r->getU4(3), 30u);
  EXPECT_EQ(r->getU4(1), 0u);  // consumed
  EXPECT_EQ(r->getU4(3), 0u);
}

TEST_F(STPBinaryLookup, SameFieldTwiceInOrderIsAbsentTheSecondTime) {
  auto r = abc();
  EXPECT_EQ(r->getU4(1), 10u);
  // The search now starts at 52 and finds no other field 1. The miss does not use up field 2,
  // which the next line still reads.
  EXPECT_EQ(r->getU4(1), 0u);
  EXPECT_EQ(r->getU4(2), 20u);
}

// A field found after skipping others is not consumed; the lookup after it starts again from
// the start of the range and is therefore not in order either.
TEST_F(STPBinaryLookup, OutOfOrderFieldsAreNotConsumed) {
  auto r = abc();
  EXPECT_EQ(r->getU4(2), 20u);
  // Field 1 was skipped on the way, so readStart stays at 44 and the skipped field remains within
  // reach.
  EXPECT_EQ(r->readStart, 44u);
  EXPECT_EQ(r->getU4(1), 10u);
  EXPECT_EQ(r->readStart, 44u);
  EXPECT_EQ(r->getU4(3), 30u);
  EXPECT_EQ(r->getU4(1), 10u);
  EXPECT_EQ(r->getU4(2), 20u);
}

TEST_F(STPBinaryLookup, NarrowedReadableEnd) {
  auto r = abc();
  EXPECT_EQ(r->findField(2), 0x224u);
  EXPECT_EQ(r->buffer.getU32(), 20u);
  // Without the narrowed end this read would return the tag of field 3. Past the end a read gives
  // 0, so a value with missing bytes cannot pick up its neighbour's.
  EXPECT_EQ(r->buffer.getU32(), 0u);  // the next field is beyond the readable end
  EXPECT_EQ(r->findField(-1), 0u);
  EXPECT_EQ(r->buffer.getU32(), 0u);
  // seekField gives 0 for this field although it is there, where findField gives the tag. The
  // cursor does stand on the value, as the next read shows, so the two results must not be mixed
  // up.
  EXPECT_EQ(r->seekField(3), 0u);
  EXPECT_EQ(r->buffer.getU32(), 30u);
}

TEST(STPBinaryLookupEdges, AbsentFieldsReadAsZero) {
  Built b;
  // The field is written like the others, but a lookup with this number reports absent even when a
  // matching tag is in the body.
  b.m.putU4(-1, 5);  // a field number no peer name maps to
  auto r = round_trip(b.m);
  EXPECT_EQ(r->getU4(-1), 0u);

  // The first word ends the list: nothing after it is found.
  auto e = receive(hand_packet(0, le_words({0, 0x124, 5, 0})));
  EXPECT_EQ(e->getU4(1), 0u);
  EXPECT_EQ(e->getU1(1), 0u);
  EXPECT_EQ(e->getU2(1), 0u);
  EXPECT_EQ(e->getU8(1), 0u);
  EXPECT_EQ(e->getF4(1), 0.0f);
  EXPECT_EQ(e->getF8(1), 0.0);
  EXPECT_EQ(e->getStringRef(1), nullptr);
  EXPECT_EQ(e->getStringCopy(1), nullptr);
}

TEST(STPBinaryLookupEdges, RepeatedElementFieldsReadInTurn) {
  Built b;
  // Element fields share one number, so reading a list depends on each read consuming its field.
  // Reading in the order of writing is what makes the second count reachable after the three
  // strings.
  b.m.putU4(STP_FIELD_ELEMENT_COUNT, 3);
  for (const char *s : {"x", "y", "z"})
    b.m.putString(STP_FIELD_ELEMENT, s);
  b.m.putU4(STP_FIELD_ELEMENT_COUNT, 2);
  for (uint32_t v : {10u, 20u}) {
    uint32_t s = b.m.beginStruct(STP_FIELD_ELEMENT);
    b.m.putU4(1, v);
    b.m.endStruct(s);
  }
  auto r = round_trip(b.m);
  ASSERT_EQ(r->getU4(STP_FIELD_ELEMENT_COUNT), 3u);
  std::string joined;
  for (int i = 0; i < 3; ++i)
    joined += take(r->getStringCopy(STP_FIELD_ELEMENT));
  EXPECT_EQ(joined, "xyz");
  ASSERT_EQ(r->getU4(STP_FIELD_ELEMENT_COUNT), 2u);
  for (uint32_t v : {10u, 20u}) {
    STPReadRange saved;
    // Entering in order also consumes the structure in the outer range, so after leaveStruct the
    // next round enters the second element and not the first again.
    r->enterStruct(&saved, STP_FIELD_ELEMENT);
    EXPECT_EQ(r->getU4(1), v);
    r->leaveStruct(&saved);
  }
}

TEST(STPBinaryLookupEdges, AbsentStructIsEmpty) {
  Built b;
  b.m.putU4(1, 11);
  uint32_t s = b.m.beginStruct(2);
  b.m.putU4(1, 22);
  b.m.endStruct(s);
  auto r = round_trip(b.m);
  STPReadRange saved;
  // An absent structure gives an empty range. If the outer range stayed in force, the lookup of
  // field 1 would return the outer 11 as though it were a member. The leave call is needed here
  // too, to get the outer range back.
  r->enterStruct(&saved, 9);  // absent
  EXPECT_EQ(r->readStart, r->readEnd);
  EXPECT_EQ(r->getU4(1), 0u);
  r->leaveStruct(&saved);
  EXPECT_EQ(r->getU4(1), 11u);
  r->enterStruct(&saved, 2);
  EXPECT_EQ(r->getU4(1), 22u);
  r->leaveStruct(&saved);
}

// ---- hostile and truncated bodies ----

TEST(STPBinaryHostile, StringsNeedTheirBytesAndTheirNul) {
  struct Case {
    const char *name;
    Bytes body;
  };
  // The last case has a structure of 12 bytes: tag, length word and "abcd". The string claims 8
  // bytes, and its NUL does exist in the packet but lies behind the structure, so it must not be
  // used.
  const Case cases[] = {
      {"length past the packet", le_words({0x110, 100}) + Bytes{'a', 'b', 0, 0}},
      {"no NUL in the counted bytes", le_words({0x110, 4}) + Bytes{'a', 'b', 'c', 'd'} + le_words({0})},
      {"length word missing", le_words({0x110})},
      {"length past the structure",
       le_words({0x240, 12, 0x110, 8}) + Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 0}},
  };
  for (const Case &c : cases) {
    auto r = receive(hand_packet(0, c.body));
    STPReadRange saved;
    r->enterStruct(&saved, 2);
    // Three of the cases have no field 2. Entering it then leaves an empty range, which is undone
    // so that the string is looked up at the top level; in the last case the lookup stays inside
    // the structure.
    if (r->readStart == r->readEnd)
      r->leaveStruct(&saved);
    EXPECT_EQ(r->getStringRef(1), nullptr) << c.name;
    EXPECT_EQ(r->getStringCopy(1), nullptr) << c.name;
  }
}

TEST(STPBinaryHostile, LengthsAreBoundedByTheRange) {
  // A structure claiming more bytes than the packet holds is read up to the packet end.
  auto r = receive(hand_packet(0, le_words({0x140, 0xFFFFFFF0, 0x124, 5, 0})));
  STPReadRange saved;
  r->enterStruct(&saved, 1);
  EXPECT_EQ(r->readEnd, r->headerLength + r->bodyLength);
  EXPECT_EQ(r->getU4(1), 5u);
  r->leaveStruct(&saved);
  EXPECT_EQ(r->getU4(2), 0u);

  // A word cut by the packet end yields the bytes that are there.
  auto cut = receive(hand_packet(0, le_words({0x124}) + Bytes{0x11, 0x22}));
  // The two bytes present are the low ones, 0x11 and 0x22, and the missing high bytes count as
  // zero, which gives 0x2211.
  EXPECT_EQ(cut->getU4(1), 0x2211u);
  EXPECT_EQ(cut->buffer.writePos(), cut->readEnd);
}

// Readers never leave the packet: not the read position, not the readable end, not a string.
void check_bounds(const STPMessage &m) {
  // The limit comes from the header and body lengths, because getters narrow writePos and it
  // cannot serve as the packet end. ASSERT macros return from the function they are in, so this
  // helper returns void and a failure here does not stop the caller's loop.
  const uint8_t *end = m.buffer.data() + m.headerLength + m.bodyLength;
  ASSERT_LE(m.buffer.readPtr(), end);
  ASSERT_LE((m.buffer.data() + m.buffer.writePos()), end);
  ASSERT_LE(m.readEnd, m.headerLength + m.bodyLength);
}

void random_reads(STPMessage &m, std::mt19937 &rng, int steps) {
  // Works as a stack: depth counts the entered structures, so ranges are left in reverse order,
  // and entering is skipped once eight are open.
  STPReadRange saved[8];
  int depth = 0;
  for (int i = 0; i < steps; ++i) {
    // Numbers from -1 to 4: the negative one, which lookups treat as absent, and the range that
    // the random tags use.
    int32_t id = static_cast<int32_t>(rng() % 6) - 1;
    switch (rng() % 11) {
      case 0:
        m.getU1(id);
        break;
      case 1:
        m.getU2(id);
        break;
      case 2:
        m.getU4(id);
        break;
      case 3:
        m.getU8(id);
        break;
      case 4:
        m.getF8(id);
        break;
      case 5: {
        const char *s = m.getStringRef(id);
        if (s) {
          ASSERT_LE(reinterpret_cast<const uint8_t *>(s + strlen(s)),
                    m.buffer.data() + m.headerLength + m.bodyLength);
        }
        gen_free_fn(m.getStringCopy(id));
        break;
      }
      case 6: {
        // Six elements of up to 8 bytes fit exactly, matching the largest size the next line can
        // choose, 1 << 3.
        uint64_t dest[6];
        m.getArray(id, dest, 6, 1u << (rng() % 4));
        break;
      }
      case 7: {
        uint32_t n;
        gen_free_fn(m.getCountedArray(id, 1u << (rng() % 4), &n));
        break;
      }
      case 8:
        if (depth < 8)
          m.enterStruct(&saved[depth++], id);
        break;
      case 9:
        if (depth > 0)
          m.leaveStruct(&saved[--depth]);
        break;
      default:
        m.findField(id);
        break;
    }
    check_bounds(m);
  }
}

// Random words can form a NaN, which is unequal even to itself, and -0.0 equals 0.0. Comparing the
// bit patterns avoids both cases.
uint64_t float_bits(float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  return v;
}

uint64_t double_bits(double d) {
  uint64_t v;
  memcpy(&v, &d, 8);
  return v;
}

// A body of random words, tags of every type among them, its last word possibly cut.
Bytes random_body(std::mt19937 &rng) {
  static const uint8_t types[] = {0x10, 0x21, 0x22, 0x24, 0x28, 0x34, 0x38, 0x40, 0x50, 0x00, 0x13, 0x4F};
  Bytes body;
  size_t words = rng() % 24;
  for (size_t w = 0; w < words; ++w) {
    uint32_t word;
    // A quarter of the words are tags for fields 0 to 4 and a quarter are numbers below 40, which
    // can pass as lengths or counts that fit. Purely random words would rarely get a reader beyond
    // the first tag.
    switch (rng() % 4) {
      case 0:
        word = stp_tag(static_cast<int32_t>(rng() % 5), types[rng() % sizeof types]);
        break;
      case 1:
        word = rng() % 40;
        break;
      default:
        word = rng();
        break;
    }
    body = body + le_words({word});
  }
  // Cuts 0 to 3 bytes so that the last word may be incomplete. The test for an empty body keeps
  // the unsigned size from wrapping below zero.
  body.resize(body.size() - (body.empty() ? 0 : rng() % 4));
  return body;
}

TEST(STPBinaryHostile, RandomBodies) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    auto m = receive(hand_packet(rng() % 2 ? STP_FLAG_LOW_WORD_FIRST : 0, random_body(rng)));
    // The body is arbitrary, but the packet must still be accepted; damage inside the body is for
    // the getters to handle.
    ASSERT_TRUE(m);
    random_reads(*m, rng, 40);
  }
}

// Each typed getter reads what findField followed by the byte buffer's reader of that type
// reads, and leaves the cursor, the readable end and the search range as they leave them; the
// counted-array reader too, which then moves to the end of the field.
TEST(STPBinaryHostile, GettersReadAsTheFieldFinderAndTheBufferReader) {
  using Value = uint64_t;
  // Results are brought to one 64-bit type so that a single comparison serves for all readers.
  // Strings are compared by address, which demands the same place in the packet and not just equal
  // text.
  struct Reader {
    const char *name;
    uint8_t type;  // of the fields it reads
    Value (*getter)(STPMessage &, int32_t);
    Value (*buffer)(UTByteBuffer &);
  };
  static const Reader readers[] = {
      {"U1", STP_TYPE_U1, [](STPMessage &m, int32_t id) -> Value { return m.getU1(id); },
       [](UTByteBuffer &b) -> Value { return b.getU8(); }},
      {"U2", STP_TYPE_U2, [](STPMessage &m, int32_t id) -> Value { return m.getU2(id); },
       [](UTByteBuffer &b) -> Value { return b.getU16(); }},
      {"U4", STP_TYPE_U4, [](STPMessage &m, int32_t id) -> Value { return m.getU4(id); },
       [](UTByteBuffer &b) -> Value { return b.getU32(); }},
      {"U8", STP_TYPE_U8, [](STPMessage &m, int32_t id) -> Value { return m.getU8(id); },
       [](UTByteBuffer &b) -> Value { return b.getU64(); }},
      {"F4", STP_TYPE_F4, [](STPMessage &m, int32_t id) { return float_bits(m.getF4(id)); },
       [](UTByteBuffer &b) { return float_bits(b.getFloat()); }},
      {"F8", STP_TYPE_F8, [](STPMessage &m, int32_t id) { return double_bits(m.getF8(id)); },
       [](UTByteBuffer &b) { return double_bits(b.getDouble()); }},
      {"string", STP_TYPE_STRING,
       [](STPMessage &m, int32_t id) -> Value { return reinterpret_cast<uintptr_t>(m.getStringRef(id)); },
       [](UTByteBuffer &b) -> Value { return reinterpret_cast<uintptr_t>(b.getStringInPlace()); }},
  };
  struct State {
    uint32_t cursor, end, readStart, readEnd;
    bool operator==(const State &o) const {
      return cursor == o.cursor && end == o.end && readStart == o.readStart && readEnd == o.readEnd;
    }
  };
  // Taken before and after a read: the same lookup is run twice from the same starting state, once
  // by hand and once through the getter, and both must end in the same state.
  auto state = [](const STPMessage &m) {
    return State{m.buffer.readPos(), m.buffer.writePos(), m.readStart, m.readEnd};
  };
  auto restore = [](STPMessage &m, const State &s) {
    // The end goes back first, since the cursor being restored may lie beyond the narrowed end
    // that the last read left.
    m.buffer.setReadableEnd(s.end);
    m.buffer.setCursor(s.cursor);
    m.readStart = s.readStart;
    m.readEnd = s.readEnd;
  };
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    auto m = receive(hand_packet(rng() % 2 ? STP_FLAG_LOW_WORD_FIRST : 0, random_body(rng)));
    ASSERT_TRUE(m);
    for (int step = 0; step < 12; ++step) {
      const Reader *r = &readers[rng() % (sizeof readers / sizeof readers[0])];
      int32_t id = static_cast<int32_t>(rng() % 6) - 1;
      // Every other step reads the field that comes next, with the reader of its type.
      size_t next = (m->readStart + 3) & ~3u;
      // next is readStart rounded up to a multiple of 4, for example 53 to 56, where the next tag
      // would start. The size check keeps the 4-byte load inside the packet. Random numbers alone
      // would seldom pair a field with the reader of its type.
      if (rng() % 2 && next + 4 <= m->headerLength + m->bodyLength) {
        uint32_t tag = stp_load_le32(m->buffer.data() + next);
        for (const Reader &candidate : readers)
          if (candidate.type == stp_tag_type(tag))
            r = &candidate;
        id = stp_tag_field(tag);
      }
      State before = state(*m);
      if (rng() % 4 == 0) {  // a counted array instead, with its elements
        uint32_t size = 1u << (rng() % 4), n = 0, expectedCount = 0;
        void *expectedArray = nullptr;
        if (m->findField(id)) {
          expectedArray = m->buffer.getCountedArray(&expectedCount, size);
          // The message's own reader ends at the end of the field even if elements are left over,
          // so the manual way has to move there before the states are compared.
          m->buffer.setCursor(m->buffer.writePos());
        }
        State after = state(*m);
        restore(*m, before);
        void *array = m->getCountedArray(id, size, &n);
        ASSERT_EQ(n, expectedCount) << "counted array round " << round;
        ASSERT_EQ(array == nullptr, expectedArray == nullptr) << "counted array round " << round;
        // Both pointers are known to agree on null by now, so this also guards memcmp against a
        // null argument.
        if (array) {
          EXPECT_EQ(memcmp(array, expectedArray, static_cast<size_t>(n) * size), 0)
              << "counted array round " << round;
        }
        gen_free_fn(array);
        gen_free_fn(expectedArray);
        ASSERT_TRUE(state(*m) == after) << "counted array round " << round;
        continue;
      }
      // An absent field counts as 0, and the buffer reader is then not called. The getter must
      // give the same 0 and leave the same state after a miss.
      Value expected = m->findField(id) ? r->buffer(m->buffer) : 0;
      State after = state(*m);
      restore(*m, before);
      ASSERT_EQ(r->getter(*m, id), expected) << r->name << " round " << round;
      ASSERT_TRUE(state(*m) == after) << r->name << " round " << round;
      if (rng() % 4 == 0) {  // now and then inside a structure or further on
        STPReadRange saved;
        // Deliberately not left again: the range just shrinks over the remaining steps. If the
        // structure is absent the range is empty, and the later steps check reading from nothing.
        m->enterStruct(&saved, static_cast<int32_t>(rng() % 5));
      }
    }
  }
}

// Every prefix of a well-formed body: what is there reads back, nothing beyond is touched.
TEST(STPBinaryHostile, TruncatedBodies) {
  for (uint32_t flags : {0u, STP_FLAG_LOW_WORD_FIRST}) {
    Built b(flags);
    // 64-bit elements, so with the flag a cut can also fall into the element size or between the
    // two words of an element.
    const uint64_t wide[] = {1, 2, 3};
    b.m.putString(1, "first");
    b.m.putU8(2, 0x1122334455667788ull);
    uint32_t s = b.m.beginStruct(3);
    b.m.putU2(1, 7);
    b.m.putCountedArray(2, wide, 3, 8);
    b.m.putString(3, "inner");
    b.m.endStruct(s);
    b.m.putU1(4, 1);
    b.m.setSequence(2);
    Bytes full = packet_of(b.m);
    std::mt19937 rng(flags + 1);
    // Starts at 44, the bare header with no body, and ends with the complete packet.
    for (size_t cut = 44; cut <= full.size(); ++cut) {
      auto m = receive(Bytes(full.begin(), full.begin() + cut));
      ASSERT_TRUE(m);
      const char *first = m->getStringRef(1);
      // The string is either complete or null: tag, length word and 6 bytes with the NUL end at
      // 58, so shorter cuts must give null and not a shortened text.
      if (first) {
        EXPECT_STREQ(first, "first");
      }
      random_reads(*m, rng, 30);
    }
  }
}

}  // namespace
