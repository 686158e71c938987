// The cost of one event-loop pass, side by side with libuv and libevent passes of the same kind
// and with a bare poll(2) (the limit of a socket step): N timers all due, N timers none due,
// N idlers, one socket that is not ready with a time-out of 0; plus the pass of a hosted service
// waiting for its host. A libuv pass (uv_run with UV_RUN_NOWAIT) always asks the kernel once
// (epoll_wait), so it is compared with our step and a socket step on a quiet pipe (one poll);
// the step alone, which makes no system call, is shown beside it for what it is.
#include <benchmark/benchmark.h>
#include <event2/event.h>
#include <poll.h>
#include <unistd.h>
#include <uv.h>

#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "support/count_allocations.h"
#include "util/ut_bytebuffer.h"
#include "util/ut_idle.h"

namespace {

// The allocations of a timed loop (counted after one warm-up pass), reported per pass.
void report_allocations(benchmark::State &state, const CountAllocations &allocations) {
  state.counters["allocs_per_pass"] =
      static_cast<double>(allocations.count()) / static_cast<double>(state.iterations());
}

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

// A pipe's read end that never becomes readable while the benchmark runs.
struct QuietSocket : SocketListener {
  int fd;
  explicit QuietSocket(int f) : fd(f) {}
  bool usesSocket() override { return true; }
  int getSocket() override { return fd; }
  bool wantsRead() override { return true; }
  bool wantsWrite() override { return false; }
  bool hasBufferedInput() override { return false; }
  bool isClosed() override { return false; }
  void handleRead() override {}
  void handleWrite() override {}
  void handleBufferedInput() override {}
  void handleClosed() override {}
};

struct CountingIdler final : Idler {
  long calls = 0;
  void idle(IdleNotifier *) override { ++calls; }
  bool runsDuringRetry() override { return true; }
};

struct CountingTimer : TimerListener {
  long fired = 0;
  void timerExpired(uint32_t) override { ++fired; }
};

void BM_LoopPassWithHostDriver(benchmark::State &state) {
  IdleNotifier notifier;
  HostDriver driver;
  CountingIdler idler;
  CountingTimer timer;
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

// ---- timers ----

// interval 0: every timer is due in every pass; 1 hour: none is.
void project_timers(benchmark::State &state, uint32_t interval) {
  IdleNotifier notifier;
  std::vector<CountingTimer> timers(static_cast<size_t>(state.range(0)));
  for (CountingTimer &t : timers)
    notifier.addTimer(&t, interval);
  notifier.notifyTimers(false);
  {
    CountAllocations allocations;
    for (auto _ : state)
      notifier.notifyTimers(false);
    report_allocations(state, allocations);
  }
  for (CountingTimer &t : timers)
    notifier.removeTimer(&t);
  state.counters["fired"] = static_cast<double>(timers[0].fired);
}
void BM_TimersAllDue(benchmark::State &state) { project_timers(state, 0); }
void BM_TimersNoneDue(benchmark::State &state) { project_timers(state, 3600000); }
BENCHMARK(BM_TimersAllDue)->Arg(1)->Arg(100)->Arg(1000);
BENCHMARK(BM_TimersNoneDue)->Arg(1)->Arg(1000);

// A pipe whose read end never becomes readable, closed with the object.
struct QuietPipe {
  int fds[2] = {-1, -1};
  QuietPipe() {
    if (pipe(fds) != 0)
      fds[0] = fds[1] = -1;
  }
  ~QuietPipe() {
    for (int fd : fds)
      if (fd >= 0)
        close(fd);
  }
  QuietPipe(const QuietPipe &) = delete;
  QuietPipe &operator=(const QuietPipe &) = delete;
};

// One of our steps followed by a socket step of time-out 0 on a quiet pipe: the same system call
// a libuv pass makes.
template <typename Step>
void project_pass_with_poll(benchmark::State &state, IdleNotifier &notifier, Step step) {
  QuietPipe quietPipe;
  QuietSocket quiet(quietPipe.fds[0]);
  notifier.addSocketListener(&quiet);
  step();
  notifier.notifySocketActivity(0, true, false);
  for (auto _ : state) {
    step();
    notifier.notifySocketActivity(0, true, false);
  }
  notifier.removeSocketListener(&quiet);
}

void BM_TimersNoneDueWithPoll(benchmark::State &state) {
  IdleNotifier notifier;
  std::vector<CountingTimer> timers(static_cast<size_t>(state.range(0)));
  for (CountingTimer &t : timers)
    notifier.addTimer(&t, 3600000);
  project_pass_with_poll(state, notifier, [&] { notifier.notifyTimers(false); });
  for (CountingTimer &t : timers)
    notifier.removeTimer(&t);
}
BENCHMARK(BM_TimersNoneDueWithPoll)->Arg(1000);

struct LibeventTimer {
  event *ev;
  timeval tv;
  long *count;
};

// Re-armed from its callback, as the project reschedules a due timer: due again next pass.
void on_libevent_timer(evutil_socket_t, short, void *arg) {
  LibeventTimer *t = static_cast<LibeventTimer *>(arg);
  ++*t->count;
  event_add(t->ev, &t->tv);
}

void BM_LibeventTimersAllDue(benchmark::State &state) {
  event_base *base = event_base_new();
  long count = 0;
  std::vector<LibeventTimer> timers(static_cast<size_t>(state.range(0)));
  for (LibeventTimer &t : timers) {
    t = {event_new(base, -1, 0, on_libevent_timer, &t), {0, 0}, &count};
    event_add(t.ev, &t.tv);
  }
  for (auto _ : state)
    event_base_loop(base, EVLOOP_ONCE | EVLOOP_NONBLOCK);
  for (LibeventTimer &t : timers)
    event_free(t.ev);
  event_base_free(base);
  state.counters["fired"] = static_cast<double>(count) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_LibeventTimersAllDue)->Arg(1000);

void on_uv_timer(uv_timer_t *) {}
void on_uv_poll(uv_poll_t *, int, int) {}

// A libuv loop watching a quiet pipe for reading, as the project's passes with a poll do. The
// benchmark closes its own handles, then calls finish(), which runs their close callbacks while
// they still exist.
struct UvLoopWithQuietPipe {
  uv_loop_t loop;
  QuietPipe quietPipe;
  uv_poll_t poll;
  UvLoopWithQuietPipe() {
    uv_loop_init(&loop);
    uv_poll_init(&loop, &poll, quietPipe.fds[0]);
    uv_poll_start(&poll, UV_READABLE, on_uv_poll);
  }
  void finish() {
    uv_close(reinterpret_cast<uv_handle_t *>(&poll), nullptr);
    uv_run(&loop, UV_RUN_DEFAULT);
    uv_loop_close(&loop);
  }
  UvLoopWithQuietPipe(const UvLoopWithQuietPipe &) = delete;
  UvLoopWithQuietPipe &operator=(const UvLoopWithQuietPipe &) = delete;
};

void BM_LibuvTimersNoneDue(benchmark::State &state) {
  UvLoopWithQuietPipe uv;
  std::vector<uv_timer_t> timers(static_cast<size_t>(state.range(0)));
  for (uv_timer_t &t : timers) {
    uv_timer_init(&uv.loop, &t);
    uv_timer_start(&t, on_uv_timer, 3600000, 0);
  }
  for (auto _ : state)
    uv_run(&uv.loop, UV_RUN_NOWAIT);
  for (uv_timer_t &t : timers)
    uv_close(reinterpret_cast<uv_handle_t *>(&t), nullptr);
  uv.finish();
}
BENCHMARK(BM_LibuvTimersNoneDue)->Arg(1000);

// ---- idlers ----

void BM_Idlers(benchmark::State &state) {
  IdleNotifier notifier;
  std::vector<CountingIdler> idlers(static_cast<size_t>(state.range(0)));
  for (CountingIdler &i : idlers)
    notifier.addIdler(&i);
  notifier.notifyIdle(false);
  {
    CountAllocations allocations;
    for (auto _ : state)
      notifier.notifyIdle(false);
    report_allocations(state, allocations);
  }
  for (CountingIdler &i : idlers)
    notifier.removeIdler(&i);
}
BENCHMARK(BM_Idlers)->Arg(1)->Arg(1000);

void BM_IdlersWithPoll(benchmark::State &state) {
  IdleNotifier notifier;
  std::vector<CountingIdler> idlers(static_cast<size_t>(state.range(0)));
  for (CountingIdler &i : idlers)
    notifier.addIdler(&i);
  project_pass_with_poll(state, notifier, [&] { notifier.notifyIdle(false); });
  for (CountingIdler &i : idlers)
    notifier.removeIdler(&i);
}
BENCHMARK(BM_IdlersWithPoll)->Arg(1000);

void on_uv_idle(uv_idle_t *handle) { ++*static_cast<long *>(handle->data); }

void BM_LibuvIdlers(benchmark::State &state) {
  UvLoopWithQuietPipe uv;
  long calls = 0;
  std::vector<uv_idle_t> idlers(static_cast<size_t>(state.range(0)));
  for (uv_idle_t &i : idlers) {
    uv_idle_init(&uv.loop, &i);
    i.data = &calls;
    uv_idle_start(&i, on_uv_idle);
  }
  for (auto _ : state)
    uv_run(&uv.loop, UV_RUN_NOWAIT);
  for (uv_idle_t &i : idlers)
    uv_close(reinterpret_cast<uv_handle_t *>(&i), nullptr);
  uv.finish();
}
BENCHMARK(BM_LibuvIdlers)->Arg(1000);

// ---- sockets ----

void BM_SocketStepTimeoutZero(benchmark::State &state) {
  int fds[2];
  if (pipe(fds) != 0)
    state.SkipWithError("pipe");
  IdleNotifier notifier;
  QuietSocket quiet(fds[0]);
  notifier.addSocketListener(&quiet);
  notifier.notifySocketActivity(0, true, false);
  {
    CountAllocations allocations;
    for (auto _ : state)
      notifier.notifySocketActivity(0, true, false);
    report_allocations(state, allocations);
  }
  notifier.removeSocketListener(&quiet);
  close(fds[0]);
  close(fds[1]);
}
BENCHMARK(BM_SocketStepTimeoutZero);

void BM_BarePoll(benchmark::State &state) {
  int fds[2];
  if (pipe(fds) != 0)
    state.SkipWithError("pipe");
  for (auto _ : state) {
    pollfd p = {fds[0], POLLIN, 0};
    benchmark::DoNotOptimize(poll(&p, 1, 0));
  }
  close(fds[0]);
  close(fds[1]);
}
BENCHMARK(BM_BarePoll);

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

void summary(const BenchRatioReporter &r) {
  r.ratio("timers none due, N=1000 / N=1", "BM_TimersNoneDue/1000", "BM_TimersNoneDue/1", "(aim <= 2)");
  r.ratio("timers none due N=1000 + poll / libuv", "BM_TimersNoneDueWithPoll/1000",
          "BM_LibuvTimersNoneDue/1000", "(one poll against one epoll_wait)");
  r.ratio("  timers step alone / libuv", "BM_TimersNoneDue/1000", "BM_LibuvTimersNoneDue/1000",
          "(ours no system call, libuv one epoll_wait)");
  r.ratio("timers all due N=1000 / libevent", "BM_TimersAllDue/1000", "BM_LibeventTimersAllDue/1000",
          "(aim under 100 us)");
  r.ratio("timers all due N=1000 / N=100", "BM_TimersAllDue/1000", "BM_TimersAllDue/100", "(linear: ~10)");
  r.ratio("idlers N=1000 + poll / libuv", "BM_IdlersWithPoll/1000", "BM_LibuvIdlers/1000",
          "(one poll against one epoll_wait)");
  r.ratio("  idlers step alone / libuv", "BM_Idlers/1000", "BM_LibuvIdlers/1000",
          "(ours no system call, libuv one epoll_wait)");
  r.ratio("socket step, time-out 0 / bare poll", "BM_SocketStepTimeoutZero", "BM_BarePoll", "");
}

}  // namespace

BENCH_RATIO_MAIN(summary)
