// Transport endpoints: queuing and buffer growth, in-process exchange, the registry, cutting of
// received bytes, and hostile byte streams.
#include <string.h>

#include <random>

#include <gtest/gtest.h>

#include "stp/stp_transport.h"
#include "stp_packet_fixture.h"
#include "stp_transport_fixture.h"

namespace {

// A message whose packet takes exactly `size` stream bytes (size a multiple of 4, at least 56).
STPMessage *message_of_size(uint32_t size) {
  STPMessage *m = new STPMessage(1, 2, STP_KIND_BINARY, 7, 0, 0, 0, 1);
  std::vector<uint8_t> filler(size - 56, 0xAB);
  m->putArray(1, filler.data(), static_cast<uint32_t>(filler.size()), 1);
  return m;
}

Bytes packet_bytes(STPMessage *m, uint32_t sequence) {
  m->setSequence(sequence);
  return packet_of(*m);
}

}  // namespace

TEST(STPTransportBuffers, QueuingGrowsStorageAndKeepsUnwrittenBytesFirst) {
  STPTransport *a, *b;
  ASSERT_TRUE(STPTransport::makeInProcessPair(&a, &b));
  STPMessage *big = message_of_size(32700);
  STPMessage *small = message_of_size(100);
  EXPECT_EQ(a->enqueueMessage(big), 2u);
  const STPPairBuffer &w = a->writeBufferState();
  EXPECT_EQ(w.used, 32700u);
  EXPECT_EQ(w.capacity, 32768u);
  Bytes first(w.data, w.data + 32700);
  EXPECT_EQ(a->enqueueMessage(small), 3u);
  EXPECT_EQ(w.capacity, 65400u);
  EXPECT_EQ(w.used, 32800u);
  EXPECT_EQ(Bytes(w.data, w.data + 32700), first);
  delete big;
  delete small;
  a->release();
  b->release();
}

TEST(STPTransportBuffers, CloseEmptiesBuffersAndRestartsSequenceNumbers) {
  STPTransport *a, *b;
  ASSERT_TRUE(STPTransport::makeInProcessPair(&a, &b));
  STPMessage *m = message_of_size(64);
  a->enqueueMessage(m);
  a->enqueueMessage(m);
  a->close();
  EXPECT_FALSE(a->isConnected());
  EXPECT_EQ(a->writeBufferState().used, 0u);
  EXPECT_EQ(a->readBufferState().used, 0u);
  // A closed transport still queues; numbering starts again.
  EXPECT_EQ(a->enqueueMessage(m), 2u);
  delete m;
  STPMessage none(1, 2, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(a->enqueueMessage(&none), 0u);
  EXPECT_EQ(a->getError()->code, 3);
  EXPECT_STREQ(a->getError()->text, "[enqueueMessage]: invalid message header");
  a->release();
  b->release();
}

TEST(STPTransportPair, SendHandsThePacketToThePeerBeforeReturning) {
  TransportPair p;
  RecordingListener onB;
  p.b->addListener(1, 2, &onB, STP_KIND_BINARY);
  uint32_t valueSeen = 0;
  onB.onMessage = [&](STPMessage *m) { valueSeen = m->getU4(1); };
  STPMessage *m = test_request(STP_KIND_BINARY, 9, STP_FLAG_ONE_WAY, 0x1234);
  STPError error;
  uint32_t sequence = p.a->sendMessage(m, nullptr, &error);
  delete m;
  EXPECT_EQ(sequence, 2u);
  ASSERT_EQ(onB.seen.size(), 1u);
  EXPECT_EQ(onB.seen[0].id, 9);
  EXPECT_EQ(valueSeen, 0x1234u);
  EXPECT_EQ(p.a->writeBufferState().used, 0u);  // the reader emptied the writer's buffer
  EXPECT_EQ(STPTransport::getMessageDepth(), 0);
  EXPECT_TRUE(STPTransport::contextStackEmpty());
  p.b->removeListener(&onB);
}

TEST(STPTransportPair, ReplySentDuringTheSendIsTakenWithoutWaiting) {
  TransportPair p;
  RecordingListener onB;
  p.b->addListener(1, 2, &onB, STP_KIND_BINARY);
  onB.onMessage = [&](STPMessage *request) {
    STPMessage *reply = STPTransport::newReplyMessage(2, 1, static_cast<int32_t>(request->sequence), 0);
    reply->putU4(1, request->getU4(1) + 1);
    p.b->sendAndFlush(reply, 2, nullptr);
    delete reply;
  };
  STPMessage *m = test_request(STP_KIND_BINARY, 9, STP_FLAG_REPLY_WANTED, 41);
  uint32_t sequence = p.a->sendMessage(m, nullptr, nullptr);
  delete m;
  EXPECT_EQ(STPTransport::getMessageDepth(), 1);  // the request is outstanding
  EXPECT_EQ(p.a->responseCount(), 1u);
  STPError error;
  STPMessage *reply = p.a->awaitResponse(sequence, nullptr, nullptr, &error);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(reply->getU4(1), 42u);
  EXPECT_EQ(reply->kind, STP_KIND_REPLY);
  delete reply;
  EXPECT_EQ(STPTransport::getMessageDepth(), 0);
  EXPECT_TRUE(STPTransport::contextStackEmpty());
  p.b->removeListener(&onB);
}

TEST(STPTransportRegistry, IdsAreNeverReusedAndDestroyedIdsAreNotFound) {
  STPTransport *t = new STPTransport();
  intptr_t id = t->getId();
  STPPeerReadFn read;
  intptr_t readId;
  ASSERT_TRUE(t->getReadFunction(&read, &readId));
  EXPECT_EQ(readId, id);
  EXPECT_EQ(read, &STPTransport::readById);
  EXPECT_EQ(STPTransport::findById(id), t);  // now cached
  t->release();
  EXPECT_EQ(STPTransport::findById(id), nullptr);
  STPTransport::readById(id);  // nothing happens
  EXPECT_EQ(STPTransport::liveCount(), 0u);
  STPTransport *next = new STPTransport();
  EXPECT_EQ(next->getId(), id + 1);
  next->release();
}

TEST(STPTransportRead, PacketSplitAcrossReadsIsCutWhenComplete) {
  RawPeer peer;
  RecordingListener l;
  peer.t->addListener(1, 2, &l, STP_KIND_BINARY);
  Bytes packet = hand_packet(0, le_words({0x124, 5}));
  peer.feed(Bytes(packet.begin(), packet.begin() + 30));
  EXPECT_TRUE(l.seen.empty());
  EXPECT_FALSE(peer.t->hasDeliverableInput());
  EXPECT_EQ(peer.t->readBufferState().used, 30u);
  peer.feed(Bytes(packet.begin() + 30, packet.end()));
  ASSERT_EQ(l.seen.size(), 1u);
  EXPECT_EQ(l.seen[0].id, 3);
  EXPECT_EQ(peer.t->readBufferState().used, 0u);
  // Nothing pending: reading takes nothing.
  peer.t->handleRead(nullptr);
  EXPECT_EQ(l.seen.size(), 1u);
  peer.t->removeListener(&l);
}

TEST(STPTransportRead, BadHeadersCloseTheTransportWithCodeOne) {
  struct Case {
    const char *what;
    uint32_t headerLength;
    uint32_t bodyLength;
  };
  const Case cases[] = {
      {"header too short", 28, 0},
      {"header not a multiple of 4", 46, 0},
      {"header too long", 132, 0},
      {"negative body", 44, 0x80000000u},
      {"body above the limit", 44, STP_MAX_BODY_LENGTH + 4},
  };
  for (const Case &c : cases) {
    RawPeer peer;
    peer.feed(le_words({c.headerLength, c.bodyLength, 1, 2}));
    EXPECT_FALSE(peer.t->isConnected()) << c.what;
    EXPECT_EQ(peer.t->getError()->code, 1) << c.what;
    EXPECT_STREQ(peer.t->getError()->text, "[handleRead]: remote host sent invalid packet") << c.what;
  }
  // A body at the limit is waited for, not refused.
  RawPeer peer;
  peer.feed(le_words({44, STP_MAX_BODY_LENGTH, 1, 2}));
  EXPECT_TRUE(peer.t->isConnected());
}

// Every prefix of a good stream, and random and corrupted streams, fed in chunks: the transport
// either delivers, waits or closes with code 1; it never reads outside what it was given.
TEST(STPTransportRead, HostileStreamsNeverCrashOrHang) {
  std::vector<Bytes> packets;
  for (uint32_t i = 0; i < 3; ++i) {
    STPMessage *m = test_request(STP_KIND_BINARY, static_cast<int32_t>(i), 0, i);
    packets.push_back(packet_bytes(m, 2 + i));
    delete m;
  }
  Bytes good = packets[0] + packets[1] + packets[2];
  for (size_t n = 0; n <= good.size(); ++n) {
    RawPeer peer;
    RecordingListener l;
    peer.t->addListener(1, 2, &l, STP_KIND_BINARY);
    peer.feed(Bytes(good.begin(), good.begin() + n));
    size_t whole = n >= good.size()                             ? 3
                   : n >= packets[0].size() + packets[1].size() ? 2
                   : n >= packets[0].size()                     ? 1
                                                                : 0;
    EXPECT_EQ(l.seen.size(), whole) << n;
    EXPECT_TRUE(peer.t->isConnected());
    peer.t->removeListener(&l);
  }
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    Bytes stream = good;
    for (int flips = 0; flips < 4; ++flips)
      stream[random() % stream.size()] = static_cast<uint8_t>(random());
    if (round % 3 == 0)
      for (uint8_t &byte : stream)
        byte = static_cast<uint8_t>(random());
    RawPeer peer;
    RecordingListener l;
    peer.t->addListener(1, 2, &l, STP_KIND_BINARY);
    for (size_t at = 0; at < stream.size() && peer.t->isConnected();) {
      size_t chunk = 1 + random() % 40;
      chunk = std::min(chunk, stream.size() - at);
      peer.feed(Bytes(stream.begin() + at, stream.begin() + at + chunk));
      at += chunk;
    }
    if (!peer.t->isConnected()) {
      EXPECT_EQ(peer.t->getError()->code, 1);
    }
    EXPECT_LE(peer.t->readBufferState().capacity, 2u * STPTransport::INITIAL_BUFFER_SIZE + 4096);
    peer.t->removeListener(&l);
  }
}

// A handler that makes the peer write more than the read buffer holds and reads it at once:
// the storage is replaced under the outer cutting loop, which must not touch the old block.
TEST(STPTransportRead, BufferGrowsWhileADeliveryReenters) {
  RawPeer peer;
  RecordingListener l;
  peer.t->addListener(1, 2, &l, STP_KIND_BINARY);
  STPMessage *small = test_request(STP_KIND_BINARY, 1, 0, 1);
  Bytes first = packet_bytes(small, 2);
  delete small;
  STPMessage *big = message_of_size(3 * STPTransport::INITIAL_BUFFER_SIZE);
  Bytes large = packet_bytes(big, 3);
  delete big;
  bool injected = false;
  l.onMessage = [&](STPMessage *) {
    if (injected)
      return;
    injected = true;
    peer.feed(large + large);
  };
  peer.feed(first + first);
  ASSERT_EQ(l.seen.size(), 4u);
  EXPECT_EQ(l.seen[0].sequence, 2u);
  EXPECT_EQ(l.seen[1].sequence, 3u);  // the nested read ran first
  EXPECT_EQ(l.seen[3].sequence, 2u);
  EXPECT_EQ(peer.t->readBufferState().used, 0u);
  peer.t->removeListener(&l);
}

TEST(STPTransportRead, PeerWordsOutsideThePeersStorageAreNotRead) {
  RawPeer peer;
  peer.feed(Bytes(4, 0));  // too short to cut: waits
  ASSERT_TRUE(peer.t->isConnected());
  peer.start = 8;
  peer.used = peer.capacity;  // runs past the end of the peer's block
  peer.t->handleRead(nullptr);
  EXPECT_FALSE(peer.t->isConnected());
  EXPECT_EQ(peer.t->getError()->code, 1);
}
