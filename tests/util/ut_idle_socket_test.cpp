// The socket step of the event loop: pending dispatch, the sleep, the readiness pass, objects
// and completions. Sleeps are faked except where a real descriptor is waited on (at most 50 ms).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "general/gen_switch.h"
#include "ut_idle_fixture.h"
#include "ut_trace_capture_fixture.h"

using idletest::fake_now;
using idletest::FakeObject;
using idletest::FakeSocket;
using idletest::FakeTimer;
using idletest::IdleTest;
using Log = std::vector<std::string>;

namespace {

class SocketStepTest : public IdleTest {
protected:
  void TearDown() override {
    for (int fd : fds_)
      close(fd);
    IdleTest::TearDown();
  }
  // A pipe whose ends are closed at the end of the test: [0] read, [1] write.
  std::pair<int, int> pipe_pair() {
    int p[2];
    EXPECT_EQ(pipe(p), 0);
    fds_.push_back(p[0]);
    fds_.push_back(p[1]);
    return {p[0], p[1]};
  }
  // A connected TCP pair on the loopback address: {accepted, client}.
  std::pair<int, int> tcp_pair() {
    int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    EXPECT_EQ(listen(server, 1), 0);
    socklen_t length = sizeof address;
    getsockname(server, reinterpret_cast<sockaddr *>(&address), &length);
    int client = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    int accepted = accept(server, nullptr, nullptr);
    close(server);
    fds_.push_back(accepted);
    fds_.push_back(client);
    return {accepted, client};
  }
  void forget_fd(int fd) { fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end()); }

  std::vector<int> fds_;
};

// Sets FixSocketActivityStarvation for a test and restores it.
class StarvationSwitch {
public:
  explicit StarvationSwitch(int value) {
    ZSwitch_RegisterStatic();
    zsw_ = ZSwitch_Find("FixSocketActivityStarvation");
    EXPECT_NE(zsw_, nullptr);
    utcap::MessageCapture quiet;  // warnings about changing a used switch
    saved_ = ZSwitch_IsOn(zsw_);
    ZSwitch_Set(zsw_, value);
  }
  ~StarvationSwitch() {
    utcap::MessageCapture quiet;
    ZSwitch_Set(zsw_, saved_);
  }

private:
  ZSwitch *zsw_;
  int saved_;
};

std::vector<SocketListener *> entries(const IdleNotifier &n) {
  std::vector<SocketListener *> result;
  for (int32_t i = 0; i < n.socketListeners().count(); ++i)
    result.push_back(n.socketListeners().at(i));
  return result;
}

TEST_F(SocketStepTest, CollectingStepWithNothingToDoReturnsWithoutWaiting) {
  IdleNotifier n;
  n.notifySocketActivity(0, false, false);
  n.notifySocketActivity(-1, false, false);
  EXPECT_TRUE(polls.calls.empty());
  n.setAlwaysWait(true);
  n.notifySocketActivity(-1, false, false);
  EXPECT_EQ(sleeps(), (std::vector<int>{-1}));
}

TEST_F(SocketStepTest, PendingEventsAreDispatchedFirstWithoutWaiting) {
  IdleNotifier n;
  FakeSocket s(&log, "s");
  s.want_read = true;
  n.addSocketListener(&s);
  n.notifySocketActivity(40, false, true);  // collects only
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(n.anySocketReady());
  polls.calls.clear();
  n.notifySocketActivity(40, true, true);
  EXPECT_EQ(log, (Log{"s:read"}));
  EXPECT_TRUE(polls.calls.empty());
}

TEST_F(SocketStepTest, ListenerWithoutSocketIsFlaggedAndHandledInTheSameStepWithoutSleeping) {
  struct Case {
    bool read, write, except, buffered;
    Log expected;
  };
  const Case cases[] = {
      {true, false, false, false, {"h:read"}},
      {false, true, false, false, {"h:write"}},
      {false, false, true, false, {"h:except"}},
      {false, false, false, true, {"h:buffered"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected[0]);
    log.clear();
    polls.calls.clear();
    IdleNotifier n;
    FakeSocket host(&log, "h"), quiet(&log, "q");
    host.want_read = c.read;
    host.want_write = c.write;
    host.want_except = c.except;
    host.buffered = c.buffered;
    quiet.fd = pipe_pair().first;  // a real descriptor with nothing to read, so the sleep is a poll call
    quiet.want_read = true;
    n.addSocketListener(&host);
    n.addSocketListener(&quiet);
    FakeTimer t(&log, "t");
    n.addTimer(&t, 30);
    n.notifySocketActivity(500, true, true);
    EXPECT_EQ(log, c.expected);
    EXPECT_TRUE(sleeps().empty());
    n.removeTimer(&t);
  }
}

TEST_F(SocketStepTest, OnlyAPositiveTimeoutIsCutByTheNextEligibleTimer) {
  struct Case {
    int timeout;
    int timer;  // ms from now; -1: none; -2: overdue
    bool timer_runs_during_retry;
    int expected;
  };
  const Case cases[] = {
      {40, 10, true, 10}, {40, -1, true, 40}, {40, 100, true, 40}, {40, -2, true, 0},
      {-1, 10, true, -1}, {0, 10, true, 0},   {40, 10, false, 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.timeout << " " << c.timer << " " << c.timer_runs_during_retry);
    polls.calls.clear();
    fake_now() = 1000;
    IdleNotifier n;
    FakeSocket quiet(&log, "q");
    quiet.fd = pipe_pair().first;
    quiet.want_read = true;
    n.addSocketListener(&quiet);
    FakeTimer t(&log, "t", c.timer_runs_during_retry);
    if (c.timer != -1)
      n.addTimer(&t, c.timer == -2 ? 5 : static_cast<uint32_t>(c.timer));
    if (c.timer == -2)
      fake_now() = 1010;
    n.notifySocketActivity(c.timeout, true, true);
    ASSERT_FALSE(polls.calls.empty());
    EXPECT_EQ(polls.calls[0].timeout, c.expected);
    n.removeTimer(&t);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(SocketStepTest, DispatchOrderAndAListenerThatRemovesItselfGetsNoMoreHandlers) {
  IdleNotifier n;
  FakeSocket a(&log, "a"), b(&log, "b"), c(&log, "c");
  for (FakeSocket *s : {&a, &b, &c}) {
    s->want_read = s->want_write = s->want_except = true;
    n.addSocketListener(s);
  }
  n.notifySocketActivity(40, false, true);  // collects the flags
  EXPECT_TRUE(log.empty());
  for (FakeSocket *s : {&a, &b, &c})
    s->buffered = s->closed = true;
  b.on_read = [&] { n.removeSocketListener(&b); };
  n.notifySocketActivity(0, true, true);
  EXPECT_EQ(log, (Log{"a:read", "a:except", "a:write", "a:buffered", "a:closed", "b:read", "c:read",
                      "c:except", "c:write", "c:buffered", "c:closed"}));
  EXPECT_EQ(entries(n), (std::vector<SocketListener *>{&a, &c}));  // the last entry moved into the hole
}

TEST_F(SocketStepTest, AddingAListenerTwiceKeepsOneEntryAndClearsItsFlags) {
  IdleNotifier n;
  FakeSocket a(&log, "a"), b(&log, "b");
  a.want_read = true;
  n.addSocketListener(&a);
  n.addSocketListener(&b);
  n.notifySocketActivity(40, false, true);
  EXPECT_TRUE(n.anySocketReady());
  a.want_read = false;
  n.addSocketListener(&a);
  EXPECT_EQ(n.socketListeners().count(), 2);
  EXPECT_FALSE(n.anySocketReady());
  n.notifySocketActivity(0, true, true);
  EXPECT_TRUE(log.empty());
}

TEST_F(SocketStepTest, NestedStepFromAHandlerRunsEachEventOnceAndDefersCompaction) {
  IdleNotifier n;
  FakeSocket a(&log, "a"), b(&log, "b"), c(&log, "c");
  a.want_read = true;
  b.want_write = true;
  c.want_read = true;
  for (FakeSocket *s : {&a, &b, &c})
    n.addSocketListener(s);
  b.on_write = [&] { n.removeSocketListener(&b); };
  int depth = 0;
  std::vector<SocketListener *> inside;
  a.on_read = [&] {
    if (depth++ == 0) {
      n.notifyIdle(false);
      n.notifyTimers(true);
      n.notifySocketActivity(0, true, true);
      inside = entries(n);
    }
    --depth;
  };
  n.notifySocketActivity(0, true, true);
  // The nested step ran the flags the outer one had set; the outer one found them cleared.
  EXPECT_EQ(log, (Log{"a:read", "b:write", "c:read"}));
  EXPECT_EQ(inside, (std::vector<SocketListener *>{&a, nullptr, &c}));
  EXPECT_EQ(entries(n), (std::vector<SocketListener *>{&a, &c}));
}

// A handler deletes a listener later in the array and registers enough new ones to reallocate the
// arrays in the middle of the pass, then runs a nested step: the deleted listener is never asked
// or called again, and the pass goes on over the new arrays.
TEST_F(SocketStepTest, HandlerThatDeletesAndGrowsDuringThePassTouchesNoFreedEntry) {
  IdleNotifier n;
  FakeSocket a(&log, "a"), c(&log, "c");
  FakeSocket *b = new FakeSocket(&log, "b");
  std::vector<std::unique_ptr<FakeSocket>> added;
  for (FakeSocket *s : {&a, b, &c}) {
    s->want_read = true;
    n.addSocketListener(s);
  }
  a.on_read = [&] {
    a.want_read = false;
    n.removeSocketListener(b);
    delete b;
    for (int i = 0; i < 20; ++i) {
      added.emplace_back(new FakeSocket(&log, "new"));
      n.addSocketListener(added.back().get());
    }
    n.notifySocketActivity(0, true, true);
  };
  n.notifySocketActivity(0, true, true);
  EXPECT_EQ(log, (Log{"a:read", "c:read"}));
  EXPECT_EQ(n.socketListeners().depth(), 0);
  std::vector<SocketListener *> left = entries(n);
  EXPECT_EQ(left.size(), 22u);
  EXPECT_EQ(std::count(left.begin(), left.end(), nullptr), 0);
  for (auto &s : added)
    n.removeSocketListener(s.get());
}

TEST_F(SocketStepTest, TcpPairReadWriteUrgentAndClose) {
  polls.real_sleep = true;
  IdleNotifier n;
  std::pair<int, int> pair = tcp_pair();
  FakeSocket s(&log, "s");
  s.fd = pair.first;
  s.want_read = true;
  std::string received;
  s.on_read = [&] {
    char buffer[16];
    ssize_t got = recv(s.fd, buffer, sizeof buffer, 0);
    received += got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string("<eof>");
  };
  n.addSocketListener(&s);

  n.notifySocketActivity(20, true, true);  // nothing to read yet
  EXPECT_TRUE(log.empty());

  ASSERT_EQ(send(pair.second, "hi", 2, MSG_NOSIGNAL), 2);
  n.notifySocketActivity(50, true, true);
  EXPECT_EQ(log, (Log{"s:read"}));
  EXPECT_EQ(received, "hi");

  log.clear();
  s.want_read = false;
  s.want_write = true;
  s.want_except = true;
  s.on_except = [&] {
    char mark;
    recv(s.fd, &mark, 1, MSG_OOB);
  };
  ASSERT_EQ(send(pair.second, "!", 1, MSG_OOB | MSG_NOSIGNAL), 1);
  n.notifySocketActivity(50, true, true);
  EXPECT_EQ(log, (Log{"s:except", "s:write"}));

  log.clear();
  s.want_write = s.want_except = false;
  s.want_read = true;
  close(pair.second);
  forget_fd(pair.second);
  n.notifySocketActivity(50, true, true);
  EXPECT_EQ(log, (Log{"s:read"}));
  EXPECT_EQ(received, "hi<eof>");
}

TEST_F(SocketStepTest, PipeAndEventfdAsObjectHandles) {
  for (bool use_eventfd : {false, true}) {
    SCOPED_TRACE(use_eventfd ? "eventfd" : "pipe");
    polls.real_sleep = true;
    int handle, signal_fd;
    if (use_eventfd) {
      handle = signal_fd = eventfd(0, EFD_CLOEXEC);
      fds_.push_back(handle);
    } else {
      std::pair<int, int> p = pipe_pair();
      handle = p.first;
      signal_fd = p.second;
    }
    auto signal = [&] {
      uint64_t one = 1;
      ASSERT_EQ(write(signal_fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    };
    auto consume = [&] {
      uint64_t value;
      ASSERT_EQ(read(handle, &value, sizeof value), static_cast<ssize_t>(sizeof value));
    };

    log.clear();
    IdleNotifier n;
    FakeObject o(&log, "o", handle), idle_one(&log, "idle", handle);
    idle_one.waiting = false;
    o.on_signaled = consume;
    n.addObjectListener(&idle_one);
    n.addObjectListener(&o);

    // Starvation fix on: flagged by the wait, handled at the start of the next step, which then
    // does not sleep.
    signal();
    n.notifySocketActivity(50, true, true);
    EXPECT_TRUE(log.empty());
    polls.calls.clear();
    n.notifySocketActivity(50, true, true);
    EXPECT_EQ(log, (Log{"o:signaled"}));
    EXPECT_TRUE(sleeps().empty());

    {
      // Off: handled at the end of the step that saw it.
      StarvationSwitch off(0);
      log.clear();
      signal();
      n.notifySocketActivity(50, true, true);
      EXPECT_EQ(log, (Log{"o:signaled"}));
    }

    // A removed listener is no longer waited for.
    log.clear();
    EXPECT_TRUE(n.removeObjectListener(&o));
    EXPECT_FALSE(n.removeObjectListener(&o));
    signal();
    n.notifySocketActivity(20, true, true);
    n.notifySocketActivity(20, true, true);
    EXPECT_TRUE(log.empty());
    consume();
  }
}

TEST_F(SocketStepTest, FailedWaitIsReportedRawAndTheStepGoesOnWhileASignalIsATimeout) {
  struct Case {
    int error;
    const char *expected;
  };
  for (Case c : {Case{ENOMEM, "Wait failed: Cannot allocate memory\n"}, Case{EINTR, ""}}) {
    SCOPED_TRACE(c.error);
    log.clear();
    polls.sleep_result = -1;
    polls.sleep_errno = c.error;
    IdleNotifier n;
    FakeSocket s(&log, "s");
    std::pair<int, int> p = pipe_pair();
    ASSERT_EQ(write(p.second, "x", 1), 1);
    s.fd = p.first;
    s.want_read = true;
    n.addSocketListener(&s);
    testing::internal::CaptureStderr();
    n.notifySocketActivity(40, true, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    EXPECT_EQ(log, (Log{"s:read"}));  // readiness is still taken afresh
  }
}

TEST_F(SocketStepTest, InvalidObjectHandleFailsTheWait) {
  polls.real_sleep = true;
  int stale = 4000;  // not open (the capture below would reuse a freshly closed number)
  ASSERT_EQ(fcntl(stale, F_GETFD), -1);
  IdleNotifier n;
  FakeObject o(&log, "o", stale);
  n.addObjectListener(&o);
  testing::internal::CaptureStderr();
  n.notifySocketActivity(20, true, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Wait failed: Bad file descriptor\n");
  EXPECT_TRUE(log.empty());
}

struct FakeCompletion : CompletionListener {
  FakeCompletion(Log *log, std::string name, uintptr_t key, uintptr_t source)
      : log(log), name(std::move(name)), key(key), source(source) {}
  uintptr_t completionKey() override { return key; }
  void handleCompletion() override { log->push_back(name + ":handled"); }
  void completed(uintptr_t a, uintptr_t b) override {
    log->push_back(name + ":completed " + std::to_string(a) + "," + std::to_string(b));
  }
  bool canHandle() override { return can_handle; }
  uintptr_t sourceKey() override { return source; }

  Log *log;
  std::string name;
  uintptr_t key, source;
  bool can_handle = true;
};

TEST_F(SocketStepTest, CompletionsAreMarkedThenHandledWhenTheListenerCanHandleThem) {
  IdleNotifier n;
  FakeCompletion a(&log, "a", 7, 70), b(&log, "b", 7, 71), other(&log, "other", 8, 80);
  for (FakeCompletion *c : {&a, &b, &other})
    n.addCompletionListener(c);
  EXPECT_EQ(n.findCompletionKey(0), 0u);
  EXPECT_EQ(n.findCompletionKey(71), 7u);
  EXPECT_EQ(n.findCompletionKey(99), 0u);

  b.can_handle = false;
  n.markCompleted(7, 1, 2);
  EXPECT_EQ(log, (Log{"a:completed 1,2", "b:completed 1,2"}));
  log.clear();
  n.notifySocketActivity(0, true, true);
  EXPECT_EQ(log, (Log{"a:handled"}));
  log.clear();
  b.can_handle = true;
  EXPECT_TRUE(n.dispatchPendingObjects());
  EXPECT_EQ(log, (Log{"b:handled"}));
  EXPECT_FALSE(n.dispatchPendingObjects());
  EXPECT_TRUE(n.removeCompletionListener(&b));
}

}  // namespace
