// Messages reused or recycled: a reset or received message is indistinguishable from a new one,
// whatever its block held before.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "general/gen_core.h"
#include "stp/stp_ascii.h"
#include "stp/stp_message.h"
#include "stp/stp_message_pool_internal.h"
#include "stp_packet_fixture.h"

namespace {

// A message filled with non-zero bytes beyond a short body once it has been written.
void dirty(STPMessage &m) {
  m.putString(1, "a long text that grows the block well beyond its first size, twice over at least"
                 " and then some more so that the block grows a second time");
  m.setSequence(9);
  memset(m.buffer.data() + STP_HEADER_LENGTH, 0xAB, m.buffer.capacity() - STP_HEADER_LENGTH);
}

void build(STPMessage &m) {
  m.putU1(1, 7);
  m.putU4(2, 0x01020304);  // 3 fill bytes after the u1
  uint16_t halves[2] = {0x1111, 0x2222};
  m.putArray(3, halves, 2, 2);
  m.putString(4, "x");
  m.putU2(5, 0x3333);  // fill after the string
}

TEST(STPMessageReuse, ResetMessageWritesTheBytesOfANewOne) {
  for (uint32_t flags : {0u, STP_FLAG_LOW_WORD_FIRST}) {
    STPMessage fresh(1, 2, STP_KIND_BINARY, 3, 0, flags, 0x10001, 1);
    build(fresh);
    fresh.setSequence(2);

    STPMessage reused(5, 6, STP_KIND_ASCII, 7, 8, STP_FLAG_LOW_WORD_FIRST ^ flags, 9, 9);
    dirty(reused);
    reused.reset(1, 2, STP_KIND_BINARY, 3, 0, flags, 0x10001, 1);
    EXPECT_EQ(reused.buffer.writePos(), STP_HEADER_LENGTH);
    EXPECT_EQ(reused.sequence, 0u);
    build(reused);
    reused.setSequence(2);
    EXPECT_EQ(packet_of(reused), packet_of(fresh)) << "flags " << flags;
  }
}

// The ascii writers leave the body terminated by the zero tail of the block.
TEST(STPMessageReuse, ResetMessageKeepsAsciiBodiesTerminated) {
  STPMessage m(0, 0, 0, 0, 0, 0, 0, 0);
  dirty(m);
  m.reset(0, 0, 0, 0, 0, 0, 0, 0);
  asciiPutBareToken(&m, "Hello");
  EXPECT_STREQ(asciiBody(&m), "Hello ");
}

TEST(STPMessageReuse, ReceiveReplacesEveryHeaderWordAndTheReaders) {
  STPMessage built(1, 2, STP_KIND_BINARY, 3, 0, 0, 0x10001, 1);
  built.putU4(1, 55);
  built.putString(2, "text");
  built.setSequence(2);
  uint32_t header = 0, body = 0;
  const uint8_t *packet = built.getPacket(&header, &body);

  STPMessage *expected = STPMessage::fromBytes(packet, header, body);
  STPMessage target(9, 9, STP_KIND_ASCII, 9, 9, STP_FLAG_LOW_WORD_FIRST, 9, 9);
  dirty(target);
  for (int round = 0; round < 2; ++round) {  // a new block, then the same one again
    ASSERT_TRUE(target.receive(packet, header, body));
    EXPECT_EQ(packet_of(target), packet_of(*expected));
    EXPECT_EQ(target.buffer.capacity(), header + body + STP_GUARD_BYTES);
    EXPECT_EQ(target.kind, STP_KIND_BINARY);
    EXPECT_EQ(target.sequence, 2u);
    EXPECT_EQ(target.buffer.lowWordFirst, 0);
    EXPECT_EQ(target.readStart, header);
    EXPECT_EQ(target.getU4(1), 55u);
    EXPECT_STREQ(target.getStringRef(2), "text");
    EXPECT_EQ(target.buffer.data()[header + body], 0);
    memset(target.buffer.data() + header + body, 0xCD, STP_GUARD_BYTES);
  }
  EXPECT_FALSE(target.receive(packet, 28, body));
  EXPECT_FALSE(target.receive(nullptr, header, body));
  EXPECT_EQ(target.headerLength, header);  // unchanged
  EXPECT_EQ(packet_of(target), packet_of(*expected));
  delete expected;
}

TEST(STPMessageReuse, AdoptedBlockIsReadInPlace) {
  Bytes packet = hand_packet(0, le_words({0x124, 77, 0}));
  size_t capacity = packet.size() + STP_GUARD_BYTES;
  uint8_t *block = static_cast<uint8_t *>(gen_calloc_fn(1, capacity));
  memcpy(block, packet.data(), packet.size());
  memset(block + packet.size(), 0xEE, STP_GUARD_BYTES);
  STPMessage *m = STPMessage::adoptBytes(block, capacity, 44, static_cast<uint32_t>(packet.size() - 44));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->buffer.data(), block);
  EXPECT_EQ(m->buffer.data()[packet.size()], 0);  // the guard is zeroed
  EXPECT_EQ(m->kind, STP_KIND_BINARY);
  EXPECT_EQ(m->getU4(1), 77u);
  delete m;

  // Refused: each frees the block (the leak check would tell).
  struct Refused {
    size_t capacity;
    uint32_t header;
  } refused[] = {{packet.size(), 44}, {capacity, 28}, {capacity, 132}};
  for (const Refused &r : refused) {
    uint8_t *b = static_cast<uint8_t *>(gen_calloc_fn(1, capacity));
    memcpy(b, packet.data(), packet.size());
    EXPECT_EQ(STPMessage::adoptBytes(b, r.capacity, r.header, static_cast<uint32_t>(packet.size() - 44)),
              nullptr);
  }
}

// Messages deleted and made again get recycled storage: none of the old contents shows.
// A message does not keep, nor take, a block much larger than it needs: one reset after holding
// a large body, and one made after a large message was freed, hold a small block and write the
// bytes of a new message.
TEST(STPMessageReuse, SmallMessagesAfterLargeOnesHoldSmallBlocks) {
  STPMessage fresh(1, 2, STP_KIND_BINARY, 3, 0, 0, 0x10001, 1);
  build(fresh);
  fresh.setSequence(2);
  std::vector<uint8_t> bulk(1 << 20, 0x5A);
  for (size_t large : {size_t(60000), size_t(100000), size_t(1) << 20}) {
    STPMessage *big = new STPMessage(1, 2, STP_KIND_BINARY, 3, 0, 0, 0, 0);
    big->putArray(1, bulk.data(), static_cast<uint32_t>(large), 1);
    big->reset(1, 2, STP_KIND_BINARY, 3, 0, 0, 0x10001, 1);
    if (large > STP_POOL_MAX_BLOCK) {
      EXPECT_LE(big->buffer.capacity(), 4 * STP_INITIAL_CAPACITY) << large;
    }
    build(*big);
    big->setSequence(2);
    EXPECT_EQ(packet_of(*big), packet_of(fresh)) << large;
    big->reset(1, 2, STP_KIND_BINARY, 3, 0, 0, 0, 0);
    big->putArray(1, bulk.data(), static_cast<uint32_t>(large), 1);
    delete big;
    STPMessage *next = new STPMessage(1, 2, STP_KIND_BINARY, 3, 0, 0, 0x10001, 1);
    EXPECT_LE(next->buffer.capacity(), 4 * STP_INITIAL_CAPACITY) << large;
    build(*next);
    next->setSequence(2);
    EXPECT_EQ(packet_of(*next), packet_of(fresh)) << large;
    delete next;
  }
}

TEST(STPMessageReuse, RecycledStorageLooksNew) {
  for (int round = 0; round < 3; ++round) {
    STPMessage *old = new STPMessage(1, 2, STP_KIND_BINARY, 3, 0, 0, 0, 0);
    dirty(*old);
    Bytes packet = packet_of(*old);
    delete old;
    STPMessage *m = new STPMessage(1, 2, STP_KIND_BINARY, 3, 0, 0, 0, 0);
    EXPECT_EQ(m->buffer.writePos(), STP_HEADER_LENGTH);
    EXPECT_GE(m->buffer.capacity(), STP_INITIAL_CAPACITY);
    for (uint32_t i = 0; i < m->buffer.capacity(); ++i)
      ASSERT_EQ(m->buffer.data()[i], 0) << "byte " << i;
    EXPECT_EQ(m->delayed, 0);
    delete m;
    STPMessage *r = STPMessage::fromBytes(packet.data(), 44, static_cast<uint32_t>(packet.size() - 44));
    EXPECT_EQ(r->buffer.capacity(), packet.size() + STP_GUARD_BYTES);
    EXPECT_EQ(packet_of(*r), packet);
    delete r;
  }
}

}  // namespace
