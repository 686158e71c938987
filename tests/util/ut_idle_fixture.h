// Fakes for the event-loop tests: an injected tick, a recording poll, scripted listeners.
#pragma once
#include <errno.h>
#include <poll.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scoped_hook.h"
#include "util/ut_idle.h"

namespace idletest {

inline uint32_t &fake_now() {
  static uint32_t now;
  return now;
}
inline uint32_t fake_tick() { return fake_now(); }

// Every poll call of the socket step: its descriptor count and time-out. A call with a time-out
// other than 0 returns `sleep_result` at once (with `sleep_errno`) instead of sleeping, unless
// `real_sleep` is set, in which case it polls for at most 50 ms.
struct PollLog {
  struct Call {
    nfds_t count;
    int timeout;
  };
  std::vector<Call> calls;
  int sleep_result = 0;
  int sleep_errno = 0;
  bool real_sleep = false;
};
inline PollLog *&poll_log() {
  static PollLog *log;
  return log;
}
inline int recording_poll(struct pollfd *fds, nfds_t count, int timeout) {
  PollLog *log = poll_log();
  log->calls.push_back({count, timeout});
  if (timeout == 0)
    return poll(fds, count, 0);
  if (log->real_sleep)
    return poll(fds, count, timeout < 0 || timeout > 50 ? 50 : timeout);
  errno = log->sleep_errno;
  return log->sleep_result;
}

// Installs the fake tick and the recording poll for a test.
class IdleTest : public ::testing::Test {
protected:
  void SetUp() override {
    fake_now() = 1000;
    poll_log() = &polls;
  }
  void TearDown() override { poll_log() = nullptr; }
  // Time-outs of the calls that could sleep (time-out not 0).
  std::vector<int> sleeps() const {
    std::vector<int> result;
    for (const PollLog::Call &c : polls.calls)
      if (c.timeout != 0)
        result.push_back(c.timeout);
    return result;
  }

  PollLog polls;
  std::vector<std::string> log;

private:
  ScopedHook<ut_tick_fn_t> tick_{ut_tick_fn, fake_tick};
  ScopedHook<ut_idle_poll_fn_t> poll_{ut_idle_poll_fn, recording_poll};
};

struct FakeTimer : TimerListener {
  FakeTimer(std::vector<std::string> *log, std::string name, bool duringRetry = true)
      : log(log), name(std::move(name)), during_retry(duringRetry) {}
  void timerExpired(uint32_t now) override {
    log->push_back(name);
    last_now = now;
    if (on_fire)
      on_fire();
  }
  bool runsDuringRetry() override { return during_retry; }

  std::vector<std::string> *log;
  std::string name;
  bool during_retry;
  uint32_t last_now = 0;
  std::function<void()> on_fire;
};

struct FakeIdler : Idler {
  FakeIdler(std::vector<std::string> *log, std::string name, bool duringRetry = true)
      : log(log), name(std::move(name)), during_retry(duringRetry) {}
  virtual ~FakeIdler() {}
  void idle(IdleNotifier *) override {
    log->push_back(name);
    if (on_idle)
      on_idle();
  }
  bool runsDuringRetry() override { return during_retry; }

  std::vector<std::string> *log;
  std::string name;
  bool during_retry;
  std::function<void()> on_idle;
};

// A socket listener whose answers are fields and whose handlers log "name:kind".
struct FakeSocket : SocketListener {
  FakeSocket(std::vector<std::string> *log, std::string name) : log(log), name(std::move(name)) {}
  bool usesSocket() override { return fd >= 0; }
  int getSocket() override { return fd; }
  bool wantsRead() override { return want_read; }
  bool wantsWrite() override { return want_write; }
  bool wantsExcept() override { return want_except; }
  bool hasBufferedInput() override { return buffered; }
  bool isClosed() override { return closed; }
  void handleRead() override { note("read", on_read); }
  void handleWrite() override { note("write", on_write); }
  void handleExcept() override { note("except", on_except); }
  void handleBufferedInput() override { note("buffered", on_buffered); }
  void handleClosed() override { note("closed", on_closed); }

  void note(const char *kind, const std::function<void()> &then) {
    log->push_back(name + ":" + kind);
    if (then)
      then();
  }

  std::vector<std::string> *log;
  std::string name;
  int fd = -1;  // -1: no socket of its own
  bool want_read = false, want_write = false, want_except = false, buffered = false, closed = false;
  std::function<void()> on_read, on_write, on_except, on_buffered, on_closed;
};

struct FakeObject : ObjectListener {
  FakeObject(std::vector<std::string> *log, std::string name, int fd)
      : ObjectListener(fd), log(log), name(std::move(name)) {}
  bool isWaiting() override { return waiting; }
  int getHandle() override { return handle; }
  void handleSignaled() override {
    log->push_back(name + ":signaled");
    if (on_signaled)
      on_signaled();
  }

  std::vector<std::string> *log;
  std::string name;
  bool waiting = true;
  std::function<void()> on_signaled;
};

}  // namespace idletest
