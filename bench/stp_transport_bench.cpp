// A small request (three u4 fields) and its reply, through an in-process pair and through a
// loopback TCP pair, both waited for by the same event loop; prints round trips per second of
// each, their ratio, and the allocations per round trip.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <map>
#include <string>

#include "general/gen_core.h"
#include "stp/stp_socket_listener.h"
#include "stp/stp_specclass.h"
#include "stp/stp_transport.h"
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

size_t g_allocations = 0;
gen_calloc_fn_t g_realCalloc = nullptr;
void *counting_calloc(size_t count, size_t size) {
  ++g_allocations;
  return g_realCalloc(count, size);
}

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
  IdleNotifierRetryHandler retry(RetryHandler::kMillisecondLimitBase + 10000, 500, IdleNotifier::getGlobalNotifier());
  for (uint32_t i = 0; i < 1000; ++i)  // buffers and free lists reach their working size
    round_trip(client, &retry, i);
  g_realCalloc = gen_calloc_fn;
  gen_calloc_fn = counting_calloc;
  g_allocations = 0;
  uint32_t i = 0;
  for (auto _ : state)
    round_trip(client, &retry, i++);
  gen_calloc_fn = g_realCalloc;
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs_per_trip"] = static_cast<double>(g_allocations) / static_cast<double>(state.iterations());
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
BENCHMARK(BM_RoundTripInProcess)->UseRealTime();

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
BENCHMARK(BM_RoundTripLoopbackTcp)->UseRealTime();

// Keeps the rates so that the ratio can be printed after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      auto found = run.counters.find("items_per_second");
      if (found != run.counters.end())
        rates[run.run_name.function_name] = found->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double inProcess = reporter.rates["BM_RoundTripInProcess"];
  double tcp = reporter.rates["BM_RoundTripLoopbackTcp"];
  printf("round trips/s: in-process %.0f, loopback TCP %.0f, ratio %.1f\n", inProcess, tcp,
         tcp > 0 ? inProcess / tcp : 0.0);
  return 0;
}
