// A small request (three u4 fields, 72 bytes) and its reply (56 bytes), through an in-process
// pair and through a loopback TCP pair, both waited for by the same event loop, with the
// allocations per round trip; beside them the same bytes handed through a single-thread ring
// (the limit of an in-process pair) and through a socketpair (the limit of a socket). All in one
// thread, so CPU time is the cost.
#include <benchmark/benchmark.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "bench_ratio.h"

#include "general/gen_core.h"
#include "stp/stp_socket_listener.h"
#include "stp/stp_specclass.h"
#include "stp/stp_transport.h"
#include "support/count_allocations.h"
#include "util/ut_idle.h"
#include "util/ut_retryhandler.h"

namespace {

const char *const kTags[] = {"a", "b", "c", "sum"};
const STPMessageDesc kReceive[] = {{"Add3", "", 0, STP_ROW_REQUEST}};

class AdderGroup : public STPSpecClass {
public:
  AdderGroup() { describeGroup("Bench", "server", "1", 0, kTags, 4, kReceive, 1, nullptr, 0); }
  int defaultLocalRN() override { return 2; }
  int defaultRemoteRN() override { return 1; }
  void dispatch(STPMessage *request, STPMessage *reply, int) override {
    uint32_t sum = request->getU4(0) + request->getU4(1) + request->getU4(2);
    if (reply)
      reply->putU4(3, sum);
  }
};

// One round trip from the client end; the reply's sum is checked. Both ends share this process's
// context stack, so the request does not ask to hold others (the server end would take itself for
// an unrelated caller while the client waits).
void round_trip(STPTransport *client, RetryHandler *retry, uint32_t i) {
  STPMessage *m = STPTransport::newRequestMessage(1, 2, STP_KIND_BINARY, 0, STP_FLAG_REPLY_WANTED);
  m->putU4(0, i);
  m->putU4(1, 2);
  m->putU4(2, 3);
  uint32_t sequence = client->sendMessage(m, nullptr, nullptr);
  delete m;
  STPMessage *reply = client->awaitResponse(sequence, retry, nullptr, nullptr);
  if (!reply || reply->getU4(3) != i + 5)
    gen_fatal(1, "round trip failed");
  delete reply;
}

void run(benchmark::State &state, STPTransport *client, STPTransport *server) {
  AdderGroup *group = new AdderGroup();
  group->attach(server, 0, 0, 0);
  group->assumeSameInterface();
  IdleNotifierRetryHandler retry(RetryHandler::kMillisecondLimitBase + 10000, 500,
                                 IdleNotifier::getGlobalNotifier());
  for (uint32_t i = 0; i < 1000; ++i)  // buffers and free lists reach their working size
    round_trip(client, &retry, i);
  long allocations = 0;
  {
    CountAllocations counting;
    uint32_t i = 0;
    for (auto _ : state)
      round_trip(client, &retry, i++);
    allocations = counting.count();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs_per_trip"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  group->release();
}

void BM_RoundTripInProcess(benchmark::State &state) {
  STPTransport *client = new STPTransport(), *server = new STPTransport();
  client->pairWithPeer(0, server->getPairWords());
  server->pairWithPeer(0, client->getPairWords());
  run(state, client, server);
  client->release();
  server->release();
}
BENCHMARK(BM_RoundTripInProcess);

void BM_RoundTripLoopbackTcp(benchmark::State &state) {
  STPTransport *client = new STPTransport(), *server = new STPTransport();
  int port = 0;
  server->startListenOnFD(STPTransport::getListenSocketAnyPort(&port, nullptr), nullptr);
  client->connect("127.0.0.1", port, nullptr);
  while (!server->isConnected()) {
    server->serviceOnce(100, nullptr);
    server->tryAccept(true, nullptr);
  }
  STPSocketListener *serverListener = new STPSocketListener(server);
  STPSocketListener *clientListener = new STPSocketListener(client);
  run(state, client, server);
  delete serverListener;
  delete clientListener;
  client->release();
  server->release();
}
BENCHMARK(BM_RoundTripLoopbackTcp);

// ---- the limits: the same bytes without a transport ----

constexpr size_t kRequestBytes = 72;  // the packets of round_trip: a header, three u4 fields, the end word
constexpr size_t kReplyBytes = 56;    // a header, one u4 field, the end word

// A single-thread ring of fixed-size slots: the hand-off a transport pair could at best be.
struct Ring {
  alignas(64) uint8_t slots[8][128];
  std::atomic<uint32_t> head{0}, tail{0};
  void push(const uint8_t *bytes, size_t n) {
    uint32_t t = tail.load(std::memory_order_relaxed);
    memcpy(slots[t % 8], bytes, n);
    tail.store(t + 1, std::memory_order_release);
  }
  void pop(uint8_t *bytes, size_t n) {
    uint32_t h = head.load(std::memory_order_relaxed);
    while (tail.load(std::memory_order_acquire) == h) {
    }
    memcpy(bytes, slots[h % 8], n);
    head.store(h + 1, std::memory_order_release);
  }
};

// The sum of the three request words, written into the reply at the offset the codec uses.
void answer(const uint8_t *request, uint8_t *reply) {
  uint32_t a, b, c;
  memcpy(&a, request + 48, 4);
  memcpy(&b, request + 56, 4);
  memcpy(&c, request + 64, 4);
  uint32_t sum = a + b + c;
  memcpy(reply + 48, &sum, 4);
}

void BM_QueueHandOff(benchmark::State &state) {
  Ring ring;
  uint8_t request[kRequestBytes] = {}, received[kRequestBytes], reply[kReplyBytes] = {}, back[kReplyBytes];
  uint32_t i = 0;
  for (auto _ : state) {
    memcpy(request + 48, &i, 4);
    ring.push(request, sizeof request);
    ring.pop(received, sizeof received);
    answer(received, reply);
    ring.push(reply, sizeof reply);
    ring.pop(back, sizeof back);
    benchmark::DoNotOptimize(back);
    ++i;
  }
}
BENCHMARK(BM_QueueHandOff);

// Both ends of a socketpair in this thread: request written and read, reply written and read.
void BM_SocketpairPingPong(benchmark::State &state) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  uint8_t request[kRequestBytes] = {}, received[kRequestBytes], reply[kReplyBytes] = {}, back[kReplyBytes];
  for (auto _ : state) {
    if (write(fds[0], request, sizeof request) != static_cast<ssize_t>(sizeof request) ||
        read(fds[1], received, sizeof received) != static_cast<ssize_t>(sizeof received))
      gen_fatal(1, "socketpair request failed");
    answer(received, reply);
    if (write(fds[1], reply, sizeof reply) != static_cast<ssize_t>(sizeof reply) ||
        read(fds[0], back, sizeof back) != static_cast<ssize_t>(sizeof back))
      gen_fatal(1, "socketpair reply failed");
  }
  close(fds[0]);
  close(fds[1]);
}
BENCHMARK(BM_SocketpairPingPong);

void summary(const BenchRatioReporter &r) {
  r.ratio("in-process round trip / queue hand-off", "BM_RoundTripInProcess", "BM_QueueHandOff", "(aim <= 3)");
  r.ratio("in-process round trip / socketpair ping-pong", "BM_RoundTripInProcess", "BM_SocketpairPingPong",
          "");
  r.ratio("in-process round trip / loopback TCP", "BM_RoundTripInProcess", "BM_RoundTripLoopbackTcp", "");
  r.ratio("loopback TCP / socketpair ping-pong", "BM_RoundTripLoopbackTcp", "BM_SocketpairPingPong", "");
}

}  // namespace

BENCH_RATIO_MAIN(summary)
