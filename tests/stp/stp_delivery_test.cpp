// Sending, waiting and the delivery gate: depth and contexts, causal chains, the delayed list,
// time-outs and replies that arrive too late.
#include <functional>

#include <gtest/gtest.h>

#include "stp/stp_retry.h"
#include "stp/stp_transport.h"
#include "stp_transport_fixture.h"

namespace {

// A retry loop whose wait step runs the script with the step number (1, 2, ...).
class ScriptedRetry : public RetryHandler {
public:
  ScriptedRetry(int limit, std::function<void(int)> script)
      : RetryHandler(limit), m_script(std::move(script)) {}
  void wait() override { m_script(++steps); }
  int steps = 0;

private:
  std::function<void(int)> m_script;
};

STPMessage *message_with(uint32_t inReplyTo, uint32_t flags, uint32_t causality, uint32_t depth) {
  return new STPMessage(1, 2, STP_KIND_BINARY, 5, static_cast<int32_t>(inReplyTo), flags, causality, depth);
}

}  // namespace

TEST(STPDeliveryGate, TableOfDepthFlagsAndCausalChains) {
  struct Case {
    const char *what;
    bool inMessage;  // depth raised and a context (origin 7, chain 3, depth 1) pushed
    uint32_t inReplyTo;
    uint32_t flags;
    uint32_t causality;
    uint32_t depth;
    bool deliverable;
  };
  const uint32_t chain = 7u << 16 | 3;
  const Case cases[] = {
      {"no wait: anything", false, 0, STP_FLAG_CAUSAL_ONLY, 0x99, 9, true},
      {"reply always passes", true, 4, STP_FLAG_CAUSAL_ONLY, 0x99, 1, true},
      {"plain request, no holds", true, 0, 0, 0x99, 1, true},
      {"causal-only, other chain", true, 0, STP_FLAG_CAUSAL_ONLY, 7u << 16 | 4, 2, false},
      {"causal-only, other origin", true, 0, STP_FLAG_CAUSAL_ONLY, 8u << 16 | 3, 2, false},
      {"causal-only, same chain, deeper", true, 0, STP_FLAG_CAUSAL_ONLY, chain, 2, true},
      {"causal-only, same chain, same depth", true, 0, STP_FLAG_CAUSAL_ONLY, chain, 1, false},
      {"causal-only but always-deliver", true, 0, STP_FLAG_CAUSAL_ONLY | STP_FLAG_ALWAYS_DELIVER, 0x99, 1,
       true},
  };
  STPTransport *t = new STPTransport();
  for (const Case &c : cases) {
    if (c.inMessage) {
      STPTransport::incMessageDepth();
      STPTransport::pushContext(chain, 1, 0);
    }
    STPMessage *m = message_with(c.inReplyTo, c.flags, c.causality, c.depth);
    EXPECT_EQ(t->canDeliver(m), c.deliverable) << c.what;
    delete m;
    if (c.inMessage) {
      STPTransport::popContext();
      STPTransport::decMessageDepth();
    }
  }
  // Depth raised with no context at all: causal-only requests wait.
  STPTransport::incMessageDepth();
  STPMessage *m = message_with(0, STP_FLAG_CAUSAL_ONLY, chain, 2);
  EXPECT_FALSE(t->canDeliver(m));
  delete m;
  STPTransport::decMessageDepth();
  t->release();
}

// During a wait for a request with flags 0x41: an unrelated request is held until the wait
// has ended, a call-back in the waiting request's chain runs at once, the reply is taken.
TEST(STPDelivery, HoldOthersDelaysUnrelatedRequestsButNotCallBacks) {
  TransportPair p;
  RecordingListener onA, onB;
  p.a->addListener(2, 1, &onA, STP_KIND_BINARY);
  p.b->addListener(1, 2, &onB, STP_KIND_BINARY);
  onA.accept = [&](STPMessage *m) { return p.a->canDeliver(m); };
  uint32_t requestSequence = 0, requestCausality = 0, requestDepth = 0;
  onB.onMessage = [&](STPMessage *m) {
    requestSequence = m->sequence;
    requestCausality = m->causality;
    requestDepth = m->depth;
  };
  auto sendFromB = [&](STPMessage *m) {
    p.b->sendAndFlush(m, 1, nullptr);
    delete m;
  };
  ScriptedRetry retry(RetryHandler::kMillisecondLimitBase + 60000, [&](int step) {
    if (step == 1) {  // unrelated: another chain
      sendFromB(new STPMessage(2, 1, STP_KIND_BINARY, 21, 0, 0, requestCausality ^ 0x5, 1));
    } else if (step == 2) {  // call-back one level deeper in the same chain
      sendFromB(new STPMessage(2, 1, STP_KIND_BINARY, 22, 0, 0, requestCausality, requestDepth + 1));
    } else if (step == 3) {
      sendFromB(STPTransport::newReplyMessage(2, 1, static_cast<int32_t>(requestSequence), 0));
    }
  });
  STPMessage *request = STPTransport::newRequestMessage(1, 2, STP_KIND_BINARY, 20, 0x41);
  uint32_t sequence = p.a->sendMessage(request, nullptr, nullptr);
  delete request;
  ASSERT_EQ(requestSequence, sequence);
  STPError error;
  STPMessage *reply = p.a->awaitResponse(sequence, &retry, nullptr, &error);
  ASSERT_NE(reply, nullptr);
  delete reply;
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(STPTransport::getHolds(), 0);
  ASSERT_EQ(onA.seen.size(), 1u);
  EXPECT_EQ(onA.seen[0].id, 22);
  EXPECT_EQ(p.a->delayedCount(), 1u);
  EXPECT_TRUE(p.a->hasDeliverableInput());
  p.a->processInput(nullptr);
  ASSERT_EQ(onA.seen.size(), 2u);
  EXPECT_EQ(onA.seen[1].id, 21);
  EXPECT_EQ(p.a->delayedCount(), 0u);
  p.a->removeListener(&onA);
  p.b->removeListener(&onB);
}

// A wait that ends without its reply: time-out (code 7) or the connection going down (code 5);
// a reply that arrives afterwards is dropped, and the depth and context are undone either way.
TEST(STPDelivery, WaitsEndOnTimeOutOrCloseAndLateRepliesAreDropped) {
  struct Case {
    const char *what;
    bool closeDuringWait;
    int code;
    const char *text;
  };
  const Case cases[] = {
      {"time-out", false, 7, "[awaitResponse]: reached timeout while waiting to receive response"},
      {"closed", true, 5, "[awaitResponse]: connection closed while waiting to receive response"},
  };
  for (const Case &c : cases) {
    TransportPair p;
    RecordingListener onB;
    p.b->addListener(1, 2, &onB, STP_KIND_BINARY);
    uint32_t got = 0;
    onB.onMessage = [&](STPMessage *m) { got = m->sequence; };
    STPMessage *request = STPTransport::newRequestMessage(1, 2, STP_KIND_BINARY, 20, STP_FLAG_REPLY_WANTED);
    uint32_t sequence = p.a->sendMessage(request, nullptr, nullptr);
    delete request;
    SteppingTick tick(10);
    TimeoutSTPRetryHandler retry(p.a, 50);
    ScriptedRetry closing(RetryHandler::kMillisecondLimitBase + 50, [&](int) { p.a->close(); });
    STPError error;
    STPMessage *reply = p.a->awaitResponse(sequence,
                                           c.closeDuringWait ? static_cast<RetryHandler *>(&closing)
                                                             : static_cast<RetryHandler *>(&retry),
                                           nullptr, &error);
    EXPECT_EQ(reply, nullptr) << c.what;
    EXPECT_EQ(error.code, c.code) << c.what;
    EXPECT_STREQ(error.text, c.text) << c.what;
    EXPECT_EQ(STPTransport::getMessageDepth(), 0) << c.what;
    EXPECT_TRUE(STPTransport::contextStackEmpty()) << c.what;
    if (!c.closeDuringWait) {
      STPMessage *late = STPTransport::newReplyMessage(2, 1, static_cast<int32_t>(got), 0);
      p.b->sendAndFlush(late, 2, nullptr);
      delete late;
      EXPECT_EQ(p.a->responseCount(), 0u) << c.what;
    }
    p.b->removeListener(&onB);
  }
}

TEST(STPDelivery, MessagesNobodyListensForStayUnclaimedUntilAsked) {
  TransportPair p;
  STPMessage *m = STPTransport::newRequestMessage(1, 2, STP_KIND_CONTROL, 1, STP_FLAG_ONE_WAY);
  p.a->sendMessage(m, nullptr, nullptr);
  delete m;
  EXPECT_EQ(p.b->unclaimedCount(), 1u);
  RecordingListener l;
  p.b->addListener(1, 2, &l, STP_KIND_CONTROL);
  EXPECT_FALSE(p.b->deliverUnclaimed(1, 2, STP_KIND_BINARY));
  EXPECT_TRUE(p.b->deliverUnclaimed(1, 2, STP_KIND_CONTROL));
  EXPECT_EQ(l.seen.size(), 1u);
  EXPECT_EQ(p.b->unclaimedCount(), 0u);
  p.b->removeListener(&l);
}

TEST(STPDelivery, NewChainsAdvanceTheCounterAndSkipZero) {
  STPTransport *t = new STPTransport();  // the context records live while a transport does
  STPMessage *first = STPTransport::newRequestMessage(1, 2, STP_KIND_BINARY, 1, 0);
  EXPECT_EQ(first->depth, 1u);
  uint16_t chain = static_cast<uint16_t>(first->causality);
  delete first;
  for (uint32_t i = 1; i <= 0x10000; ++i) {
    STPMessage *m = STPTransport::newRequestMessage(1, 2, STP_KIND_BINARY, 1, 0);
    uint16_t next = static_cast<uint16_t>(m->causality);
    delete m;
    ASSERT_NE(next, 0);
    ASSERT_EQ(next, chain == 0xFFFF ? 1 : chain + 1);
    chain = next;
  }
  // A reply made while handling a request carries the request's causality and depth.
  STPTransport::pushContext(0x00010005, 1, 0);
  STPMessage *reply = STPTransport::newReplyMessage(2, 1, 9, 0);
  EXPECT_EQ(reply->causality, 0x00010005u);
  EXPECT_EQ(reply->depth, 1u);
  delete reply;
  STPTransport::popContext();
  t->release();
}

TEST(STPDeliveryDeathTest, NegativeMessageDepthStopsTheProcess) {
  EXPECT_EXIT(STPTransport::decMessageDepth(), ::testing::ExitedWithCode(1), "negative message depth!");
}

// The awaited reply and a new request at the same depth from the same peer in one read: the
// request waits until the waiter has taken its reply.
TEST(STPDelivery, RequestBehindAQueuedReplyWaitsForTheReplyToBeTaken) {
  RawPeer peer;
  RecordingListener l;
  peer.t->addListener(1, 2, &l, STP_KIND_BINARY);
  l.accept = [&](STPMessage *m) { return peer.t->canDeliver(m); };
  STPMessage *request = STPTransport::newRequestMessage(2, 1, STP_KIND_BINARY, 1, STP_FLAG_REPLY_WANTED);
  uint32_t sequence = peer.t->sendMessage(request, nullptr, nullptr);
  delete request;
  auto packet = [](STPMessage *m) {
    m->setSequence(7);
    uint32_t h, b;
    const uint8_t *p = m->getPacket(&h, &b);
    std::vector<uint8_t> bytes(p, p + h + b);
    delete m;
    return bytes;
  };
  std::vector<uint8_t> both =
      packet(new STPMessage(1, 2, STP_KIND_REPLY, -1, static_cast<int32_t>(sequence), 0, 0x30003, 1));
  std::vector<uint8_t> next = packet(new STPMessage(1, 2, STP_KIND_BINARY, 8, 0, 0, 0x40004, 1));
  both.insert(both.end(), next.begin(), next.end());
  size_t seenDuringWait = 99;
  ScriptedRetry retry(RetryHandler::kMillisecondLimitBase + 60000, [&](int step) {
    if (step == 1)
      peer.feed(both);
    seenDuringWait = l.seen.size();
  });
  STPMessage *reply = peer.t->awaitResponse(sequence, &retry, nullptr, nullptr);
  ASSERT_NE(reply, nullptr);
  delete reply;
  EXPECT_EQ(seenDuringWait, 0u);
  EXPECT_EQ(peer.t->delayedCount(), 1u);
  peer.t->processInput(nullptr);
  ASSERT_EQ(l.seen.size(), 1u);
  EXPECT_EQ(l.seen[0].id, 8);
  peer.t->removeListener(&l);
}
