// In-process hand-over: a packet given straight to a peer transport that takes it alone is seen
// exactly as one that went through the writer's and the reader's buffers. Each scenario runs over
// a pair whose read functions are the transports' own (hand-over possible) and over a pair whose
// read functions are wrappers (always the byte path); the traces of what every handler sees, and
// of the ends afterwards, must be equal.
#include <stdio.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "stp/stp_transport.h"
#include "stp_transport_fixture.h"

namespace {

void read_by_wrapper(intptr_t id) { STPTransport::readById(id); }

struct Pair {
  STPTransport *a = new STPTransport();
  STPTransport *b = new STPTransport();
  explicit Pair(bool handOver) {
    LoopbackPairWords wordsOfA = a->getPairWords(), wordsOfB = b->getPairWords();
    if (!handOver)
      wordsOfA.read = wordsOfB.read = &read_by_wrapper;
    a->pairWithPeer(0, wordsOfB);
    b->pairWithPeer(0, wordsOfA);
  }
  ~Pair() {
    a->release();
    b->release();
  }
  Pair(const Pair &) = delete;
  Pair &operator=(const Pair &) = delete;
};

std::string buffer_state(const STPPairBuffer &w) {
  char text[64];
  snprintf(text, sizeof text, "%u+%u/%u", w.start, w.used, w.capacity);
  return text;
}

// Both ends and the process-wide delivery state, as a handler sees them.
std::string state(const Pair &p, const char *where) {
  char text[160];
  const STPMessageContext *c = STPTransport::currentContext();
  // The chain number is left out: the process's chain counter goes on from run to run.
  snprintf(text, sizeof text, " responses %zu/%zu delayed %zu/%zu depth %d holds %d context %u.%u\n",
           p.a->responseCount(), p.b->responseCount(), p.a->delayedCount(), p.b->delayedCount(),
           STPTransport::getMessageDepth(), STPTransport::getHolds(), c->origin, c->depth);
  return std::string(where) + " a " + buffer_state(p.a->writeBufferState()) + " " +
         buffer_state(p.a->readBufferState()) + " b " + buffer_state(p.b->writeBufferState()) + " " +
         buffer_state(p.b->readBufferState()) + text;
}

std::string seen_by(const RecordingListener &l) {
  std::string text;
  for (const RecordingListener::Seen &s : l.seen)
    text += " " + std::to_string(s.sequence) + "/" + std::to_string(s.id) + "@" + std::to_string(s.depth);
  return text + "\n";
}

using Scenario =
    std::function<void(Pair &, RecordingListener &onA, RecordingListener &onB, std::string &trace)>;

std::string run(bool handOver, const Scenario &scenario) {
  Pair p(handOver);
  RecordingListener onA, onB;
  p.a->addListener(2, 1, &onA, STP_KIND_BINARY);
  p.b->addListener(1, 2, &onB, STP_KIND_BINARY);
  std::string trace;
  scenario(p, onA, onB, trace);
  trace += state(p, "end") + seen_by(onA) + seen_by(onB);
  p.a->removeListener(&onA);
  p.b->removeListener(&onB);
  EXPECT_EQ(STPTransport::getMessageDepth(), 0);
  EXPECT_TRUE(STPTransport::contextStackEmpty());
  return trace;
}

STPMessage *request_from_b(int32_t id, uint32_t flags, uint32_t value) {
  STPMessage *m = STPTransport::newRequestMessage(2, 1, STP_KIND_BINARY, id, flags);
  m->putU4(1, value);
  return m;
}

void reply(STPTransport *t, uint32_t from, uint32_t to, STPMessage *request, uint32_t value) {
  STPMessage *r = STPTransport::newReplyMessage(from, to, static_cast<int32_t>(request->sequence), 0);
  r->putU4(1, value);
  t->sendAndFlush(r, 2, nullptr);
  delete r;
}

// Sends the request (deleted here) and waits for its reply, noting both steps as `who`.
void send_and_wait(Pair &p, STPTransport *t, STPMessage *request, const std::string &who,
                   std::string &trace) {
  uint32_t sequence = t->sendMessage(request, nullptr, nullptr);
  delete request;
  trace += state(p, (who + " sent").c_str());
  STPMessage *answer = t->awaitResponse(sequence, nullptr, nullptr, nullptr);
  trace += who + " got " + std::to_string(answer ? answer->getU4(1) : 0) + "\n";
  delete answer;
}

// A's request makes B send a request back and wait for its reply before B replies.
void nested_round_trips(Pair &p, RecordingListener &onA, RecordingListener &onB, std::string &trace) {
  onA.onMessage = [&](STPMessage *m) {
    trace += state(p, "A handles");
    reply(p.a, 1, 2, m, m->getU4(1) * 2);
  };
  onB.onMessage = [&](STPMessage *m) {
    trace += state(p, "B handles");
    send_and_wait(p, p.b, request_from_b(5, STP_FLAG_REPLY_WANTED, m->getU4(1) + 1), "B", trace);
    reply(p.b, 2, 1, m, 7);
  };
  for (uint32_t i = 0; i < 3; ++i)
    send_and_wait(p, p.a, test_request(STP_KIND_BINARY, 9, STP_FLAG_REPLY_WANTED, 10 * i), "A", trace);
}

// A packet queued before a send goes first; a packet refused by the gate waits on the delayed
// list and is delivered again, before the next packet, once it is accepted.
void queued_and_delayed(Pair &p, RecordingListener &, RecordingListener &onB, std::string &trace) {
  int refusals = 1;
  onB.accept = [&](STPMessage *) { return refusals-- <= 0; };
  onB.onMessage = [&](STPMessage *m) { trace += state(p, "B handles") + std::to_string(m->getU4(1)) + "\n"; };
  STPMessage *queued = test_request(STP_KIND_BINARY, 1, STP_FLAG_ONE_WAY, 1);
  p.a->enqueueMessage(queued);
  delete queued;
  for (uint32_t value = 2; value <= 4; ++value) {
    STPMessage *m = test_request(STP_KIND_BINARY, 2, STP_FLAG_ONE_WAY, value);
    p.a->sendMessage(m, nullptr, nullptr);
    delete m;
    trace += state(p, "A sent");
  }
}

TEST(STPTransportHandOver, HandlersAndEndsSeeWhatTheBytePathShows) {
  for (const Scenario &scenario : {Scenario(nested_round_trips), Scenario(queued_and_delayed)}) {
    std::string bytes = run(false, scenario), handed = run(true, scenario);
    EXPECT_EQ(handed, bytes);
    EXPECT_NE(bytes.find("handles"), std::string::npos) << bytes;
  }
}

}  // namespace
