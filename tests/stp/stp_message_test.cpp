#include "stp/stp_message.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <string>

#include "stp_packet_fixture.h"

namespace {

TEST(STPMessage, SyncPacketIsHeaderAndOneZeroWord) {
  STPMessage sync(7, 9, STP_KIND_SYNC, 0, 0, 0, 0x00030004, 1);
  sync.setSequence(2);
  const Bytes expected = {
      44, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0,  // lengths, RNs
      2,  0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0,  // sequence, inReplyTo, kind, id
      0,  0, 0, 0, 4, 0, 3, 0, 1, 0, 0, 0,              // flags, causality, depth
      0,  0, 0, 0,                                      // trailing zero word
  };
  EXPECT_EQ(packet_of(sync), expected);
  uint32_t hl = 0, bl = 0;
  sync.getPacket(&hl, &bl);
  EXPECT_EQ(hl, 44u);
  EXPECT_EQ(bl, 4u);
}

TEST(STPMessage, ReplyCarriesMinusOneKindAndIdAndTheRequestSequence) {
  STPMessage reply(2, 1, STP_KIND_REPLY, -1, 0x1234, 0, 0x00050006, 3);
  reply.putU4(1, 0xA1B2C3D4);
  reply.setSequence(0x01020304);
  const Bytes expected = {
      44,   0,    0,    0,    12,   0,    0,    0,    2, 0, 0,    0,    1,    0,
      0,    0,    4,    3,    2,    1,    0x34, 0x12, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,  // kind -1
      0xFF, 0xFF, 0xFF, 0xFF,                                                        // id -1
      0,    0,    0,    0,    6,    0,    5,    0,    3, 0, 0,    0,    0x24, 1,
      0,    0,    0xD4, 0xC3, 0xB2, 0xA1, 0,    0,    0, 0,  // field 1 u4, end
  };
  EXPECT_EQ(packet_of(reply), expected);
}

// The trailing word lands at the next multiple of 4, with zero filler even where the write end
// was moved back over older bytes.
TEST(STPMessage, TrailingWordIsAlignedWithZeroFiller) {
  STPMessage m(1, 2, STP_KIND_ASCII, 3, 0, 0, 0, 1);
  m.buffer.putBytes("abcdefgh");
  m.buffer.setWritePos(44 + 5);
  m.setSequence(2);
  EXPECT_EQ(m.bodyLength, 12u);
  EXPECT_EQ(body_of(m), (Bytes{'a', 'b', 'c', 'd', 'e', 0, 0, 0, 0, 0, 0, 0}));
}

TEST(STPMessage, LowWordFirstFlagLeavesHeaderWordsPlain) {
  STPMessage m(1, 2, STP_KIND_BINARY, 3, 0, STP_FLAG_LOW_WORD_FIRST | STP_FLAG_REPLY_WANTED, 0x10001, 1);
  m.setSequence(2);
  EXPECT_EQ(packet_of(m), hand_packet(0x201, le_words({0})));
  EXPECT_TRUE(m.buffer.lowWordFirst);
}

TEST(STPSequenceCounter, StartsAtTwoAndWrapsToOne) {
  STPSequenceCounter c;
  EXPECT_EQ(c.next(), 2u);
  EXPECT_EQ(c.next(), 3u);
  c.last = 0xFFFFFFFE;
  EXPECT_EQ(c.next(), 0xFFFFFFFFu);
  EXPECT_EQ(c.next(), 1u);
  EXPECT_EQ(c.next(), 2u);
  c.reset();
  EXPECT_EQ(c.next(), 2u);
}

TEST(STPMessageFromBytes, DecodesHeaderAndPositionsReaders) {
  Bytes packet = hand_packet(STP_FLAG_LOW_WORD_FIRST | 0x40, le_words({0x124, 77, 0}));
  auto m = receive(packet);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->headerLength, 44u);
  EXPECT_EQ(m->bodyLength, 12u);
  EXPECT_EQ(m->sourceRN, 1u);
  EXPECT_EQ(m->destinationRN, 2u);
  EXPECT_EQ(m->sequence, 2u);
  EXPECT_EQ(m->kind, STP_KIND_BINARY);
  EXPECT_EQ(m->id, 3);
  EXPECT_EQ(m->flags, 0x240u);
  EXPECT_EQ(m->causality, 0x10001u);
  EXPECT_EQ(m->depth, 1u);
  EXPECT_TRUE(m->buffer.lowWordFirst);
  EXPECT_EQ(m->readStart, 44u);
  EXPECT_EQ(m->readEnd, 56u);
  EXPECT_EQ(m->buffer.readPos(), 44u);
  EXPECT_EQ(m->asciiCursor, reinterpret_cast<const char *>(m->buffer.data() + 44));
  EXPECT_EQ(packet_of(*m), packet);
}

// Every field and reader position of a received message, with its bytes and guard.
std::string received_state(const STPMessage &m) {
  char text[256];
  snprintf(text, sizeof text, "%u %u %u %u %u %d %d %d %u %u %u %u %u %u %u %u %u %u %d %ld", m.headerLength,
           m.bodyLength, m.sourceRN, m.destinationRN, m.sequence, m.inReplyTo, m.kind, m.id, m.flags,
           m.causality, m.depth, m.delayed, m.readStart, m.readEnd, m.buffer.readPos(), m.buffer.writePos(),
           m.buffer.capacity(), m.buffer.lowWordFirst, m.buffer.pendingCR,
           static_cast<long>(m.asciiCursor - reinterpret_cast<const char *>(m.buffer.data())));
  const uint8_t *b = m.buffer.data();
  return text + std::string(b, b + m.buffer.capacity());
}

TEST(STPMessageFromBytes, ReceivedCopyOfAQueuedMessageIsWhatFromBytesGives) {
  for (uint32_t flags : {0u, STP_FLAG_LOW_WORD_FIRST | STP_FLAG_REPLY_WANTED}) {
    STPMessage sent(3, 4, STP_KIND_BINARY, 9, 5, flags, 0x20003, 2);
    sent.putU4(1, 0x11223344);
    sent.putString(2, "text of odd length");
    sent.putU1(3, 7);
    sent.setSequence(12);
    STPMessage *copy = STPMessage::receivedCopy(sent);
    STPMessage *decoded = STPMessage::fromBytes(sent.buffer.data(), sent.headerLength, sent.bodyLength);
    ASSERT_TRUE(copy && decoded);
    EXPECT_EQ(received_state(*copy), received_state(*decoded)) << flags;
    EXPECT_EQ(copy->getU4(1), 0x11223344u);
    delete copy;
    delete decoded;
  }
}

TEST(STPMessageFromBytes, ShortAndLongHeaders) {
  // 32 bytes: flags, causality and depth are missing and read as 0.
  Bytes shortHeader = le_words({32, 4, 1, 2, 9, 0, 15, 3}) + le_words({0});
  auto s = receive(shortHeader);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->sequence, 9u);
  EXPECT_EQ(s->flags, 0u);
  EXPECT_EQ(s->causality, 0u);
  EXPECT_EQ(s->depth, 0u);
  EXPECT_EQ(s->readStart, 32u);

  // 48 bytes: the twelfth word is skipped and the body starts after it.
  Bytes longHeader =
      le_words({48, 12, 1, 2, 9, 0, 15, 3, 0, 0x20002, 2, 0xDEADBEEF}) + le_words({0x124, 55, 0});
  auto l = receive(longHeader);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->depth, 2u);
  EXPECT_EQ(l->readStart, 48u);
  EXPECT_EQ(l->asciiCursor, reinterpret_cast<const char *>(l->buffer.data() + 48));
  EXPECT_EQ(l->getU4(1), 55u);

  uint8_t raw[256] = {};
  EXPECT_EQ(STPMessage::fromBytes(raw, 28, 0), nullptr);
  EXPECT_EQ(STPMessage::fromBytes(raw, 132, 0), nullptr);
  EXPECT_EQ(STPMessage::fromBytes(nullptr, 44, 0), nullptr);
}

// A body without its trailing zero word is still followed by zero bytes in memory, which are not
// part of the packet.
TEST(STPMessageFromBytes, GuardBytesFollowTheBody) {
  Bytes packet = hand_packet(0, Bytes{'a', 'b', 'c'});
  memset(&packet[44], 'x', 3);
  auto m = receive(packet);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->bodyLength, 3u);
  EXPECT_EQ(m->buffer.writePos(), 47u);
  EXPECT_EQ(m->buffer.capacity(), 47u + STP_GUARD_BYTES);
  EXPECT_STREQ(m->asciiCursor, "xxx");
  EXPECT_EQ(packet_of(*m), packet);
}

struct CutCase {
  const char *name;
  Bytes stream;
  STPCutResult result;
  size_t consumed;
};

TEST(STPCutPacket, FramingRules) {
  Bytes body5 = {1, 2, 3, 4, 5};
  Bytes packet5 = hand_packet(0, body5);  // 49 bytes, 52 on the stream
  const CutCase cases[] = {
      {"empty", {}, STP_CUT_NEED_MORE, 0},
      {"seven bytes", Bytes(packet5.begin(), packet5.begin() + 7), STP_CUT_NEED_MORE, 0},
      {"header only", Bytes(packet5.begin(), packet5.begin() + 44), STP_CUT_NEED_MORE, 0},
      {"unpadded", packet5, STP_CUT_NEED_MORE, 0},
      {"padded", packet5 + Bytes{0, 0, 0}, STP_CUT_PACKET, 52},
      {"padded and more", packet5 + Bytes{0, 0, 0, 44, 0}, STP_CUT_PACKET, 52},
      {"header 32", le_words({32, 0}) + Bytes(24, 0), STP_CUT_PACKET, 32},
      {"header 128", le_words({128, 0}) + Bytes(120, 0), STP_CUT_PACKET, 128},
      {"header 28", le_words({28, 0}) + Bytes(40, 0), STP_CUT_INVALID, 0},
      {"header 132", le_words({132, 0}) + Bytes(200, 0), STP_CUT_INVALID, 0},
      {"header 34", le_words({34, 0}) + Bytes(40, 0), STP_CUT_INVALID, 0},
      // Refused from the first 8 bytes, without waiting for the 2 GB the header announces.
      {"negative body", le_words({44, 0x80000000}), STP_CUT_INVALID, 0},
      {"bad header, huge body", le_words({0xFFFFFFFF, 0x7FFFFFFF}), STP_CUT_INVALID, 0},
      // The body cap is a framing rule: a body above it is refused before any of it arrives.
      {"body at the cap", le_words({44, STP_MAX_BODY_LENGTH}), STP_CUT_NEED_MORE, 0},
      {"body above the cap", le_words({44, STP_MAX_BODY_LENGTH + 1}), STP_CUT_INVALID, 0},
  };
  for (const CutCase &c : cases) {
    STPPacketFrame frame;
    frame.size = 99;
    EXPECT_EQ(stp_cut_packet(c.stream.data(), c.stream.size(), &frame), c.result) << c.name;
    EXPECT_EQ(frame.size, c.consumed) << c.name;
  }
}

TEST(STPCutPacket, ConsecutivePackets) {
  STPMessage a(1, 2, STP_KIND_BINARY, 3, 0, 0, 0x10001, 1);
  a.putU4(1, 11);
  a.setSequence(2);
  STPMessage b(1, 2, STP_KIND_BINARY, 4, 0, 0, 0x10001, 1);
  b.putString(1, "hello");
  b.setSequence(3);
  Bytes stream = packet_of(a) + packet_of(b);

  size_t offset = 0;
  std::vector<std::unique_ptr<STPMessage>> got;
  for (;;) {
    STPPacketFrame frame;
    STPCutResult r = stp_cut_packet(stream.data() + offset, stream.size() - offset, &frame);
    if (r != STP_CUT_PACKET) {
      EXPECT_EQ(r, STP_CUT_NEED_MORE);
      break;
    }
    got.emplace_back(STPMessage::fromBytes(stream.data() + offset, frame.headerLength, frame.bodyLength));
    offset += frame.size;
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(offset, stream.size());
  EXPECT_EQ(got[0]->sequence, 2u);
  EXPECT_EQ(got[0]->getU4(1), 11u);
  EXPECT_EQ(got[1]->sequence, 3u);
  EXPECT_STREQ(got[1]->getStringRef(1), "hello");
}

// Random streams: whatever is cut must lie inside the stream, and a packet's readers stay inside
// the packet.
TEST(STPCutPacket, RandomStreams) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; ++round) {
    Bytes stream(rng() % 200);
    for (uint8_t &b : stream)
      b = static_cast<uint8_t>(rng());
    if (stream.size() >= 8 && rng() % 2) {
      uint32_t hl = 32 + 4 * (rng() % 25);
      uint32_t bl = rng() % 2 ? rng() % 160 : rng();
      memcpy(&stream[0], le_words({hl, bl}).data(), 8);
    }
    STPPacketFrame frame;
    STPCutResult r = stp_cut_packet(stream.data(), stream.size(), &frame);
    if (r != STP_CUT_PACKET)
      continue;
    ASSERT_LE(frame.size, stream.size());
    std::unique_ptr<STPMessage> m(STPMessage::fromBytes(stream.data(), frame.headerLength, frame.bodyLength));
    ASSERT_TRUE(m);
    ASSERT_LE(m->headerLength + m->bodyLength, frame.size);
    ASSERT_EQ(m->readEnd, m->headerLength + m->bodyLength);
  }
}

}  // namespace
