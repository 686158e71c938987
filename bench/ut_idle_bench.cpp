// The cost of one event-loop pass while a hosted service waits for its host: a listener without a
// socket that always wants to read (so every socket step waits 0 ms), plus one idler and one timer.
#include <benchmark/benchmark.h>

#include "util/ut_bytebuffer.h"
#include "util/ut_idle.h"

namespace {

struct HostDriver : SocketListener {
  long reads = 0;
  bool usesSocket() override { return false; }
  int getSocket() override { return -1; }
  bool wantsRead() override { return true; }
  bool wantsWrite() override { return false; }
  bool hasBufferedInput() override { return false; }
  bool isClosed() override { return false; }
  void handleRead() override { ++reads; }
  void handleWrite() override {}
  void handleBufferedInput() override {}
  void handleClosed() override {}
};

struct CountingIdler : Idler {
  long calls = 0;
  void idle(IdleNotifier *) override { ++calls; }
  bool runsDuringRetry() override { return true; }
};

struct QuietTimer : TimerListener {
  void timerExpired(uint32_t) override {}
};

void BM_LoopPassWithHostDriver(benchmark::State &state) {
  IdleNotifier notifier;
  HostDriver driver;
  CountingIdler idler;
  QuietTimer timer;
  notifier.addSocketListener(&driver);
  notifier.addIdler(&idler);
  notifier.addTimer(&timer, 1000);
  for (auto _ : state) {
    notifier.notifyIdle(true);
    notifier.notifyTimers(true);
    notifier.notifySocketActivity(500, true, true);
  }
  notifier.removeTimer(&timer);
  notifier.removeIdler(&idler);
  notifier.removeSocketListener(&driver);
  benchmark::DoNotOptimize(driver.reads);
}
BENCHMARK(BM_LoopPassWithHostDriver);

void BM_ByteBufferWordsRoundTrip(benchmark::State &state) {
  for (auto _ : state) {
    UTByteBuffer buffer(256);
    for (uint32_t i = 0; i < 32; ++i)
      buffer.putU32(i);
    uint32_t sum = 0;
    for (int i = 0; i < 32; ++i)
      sum += buffer.getU32();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ByteBufferWordsRoundTrip);

}  // namespace

BENCHMARK_MAIN();
