// The service event loop: when it wants to exit, how it asks the router to disconnect (again
// every 30000 ms), how it ends, the actions it runs and the wait of one pass.
#include <string>
#include <vector>

#include "fake_router_fixture.h"
#include "router/servicerouter_proxy.h"
#include "router/svc_eventloop.h"
#include "router_client_fixture.h"
#include "support/stepping_tick.h"

namespace {

struct Condition : ExitCondition {
  Condition(bool satisfied, bool now, bool registered = false)
      : ExitCondition(registered), satisfied(satisfied), now(now) {}
  bool isSatisfied() override { return satisfied; }
  bool mustExitNow() override { return now; }
  bool satisfied, now;
};

struct Sleep : SleepTime {
  Sleep(int ms, bool registered) : SleepTime(registered), ms(ms) {}
  int getSleepTime() override { return ms; }
  int ms;
};

bool yes() { return true; }
bool no() { return false; }
int seven() { return 7; }
// Keeps the passes of a running loop short; the default wait would be 1000 ms.
int short_wait() { return 5; }

class EventLoop : public RouterClientTest {
protected:
  // The loop works with the global proxy, so a fresh one replaces it for the test and the saved
  // pointer is put back afterwards.
  void SetUp() override {
    RouterClientTest::SetUp();
    m_saved = globalServiceRouterProxy;
    globalServiceRouterProxy = new ServiceRouter_Proxy();
  }
  void TearDown() override {
    if (globalServiceRouterProxy)
      globalServiceRouterProxy->release();
    globalServiceRouterProxy = m_saved;
    RouterClientTest::TearDown();
  }

private:
  ServiceRouter_Proxy *m_saved = nullptr;
};

// Exit needs every condition satisfied and every function saying yes, unless one condition must
// exit now. That one overrides the rest: in its case no condition is satisfied and the function
// says no.
TEST_F(EventLoop, ExitIsWantedWhenAllAgreeOrOneMustExitNow) {
  struct Case {
    const char *what;
    std::vector<std::pair<bool, bool>> conditions;  // satisfied, must exit now
    std::vector<bool (*)()> functions;
    bool exit;
  } cases[] = {
      {"nothing to ask", {}, {}, true},
      {"all satisfied", {{true, false}, {true, false}}, {yes}, true},
      {"one not satisfied", {{true, false}, {false, false}}, {yes}, false},
      {"one must exit now", {{false, false}, {false, true}}, {no}, true},
      {"a function says no", {{true, false}}, {yes, no}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Svc_EventLoop loop;
    // The loop gets plain pointers, so this vector has to keep the conditions alive while
    // shouldExit() asks them.
    std::vector<std::unique_ptr<Condition>> conditions;
    for (auto s : c.conditions) {
      conditions.emplace_back(new Condition(s.first, s.second));
      loop.addExitCondition(conditions.back().get());
    }
    for (auto f : c.functions)
      loop.addExitFunction(f);
    EXPECT_EQ(loop.shouldExit(), c.exit);
  }
}

TEST_F(EventLoop, ARegisteredConditionJoinsLaterLoopsUntilItIsDestroyed) {
  {
    // Never added to the loop, yet it blocks the exit: registering is enough.
    Condition stay(false, false, true);
    Svc_EventLoop loop;
    EXPECT_FALSE(loop.shouldExit());
  }
  Svc_EventLoop later;  // would ask the destroyed condition if it had stayed in the list
  EXPECT_TRUE(later.shouldExit());
}

// The order of precedence is the loop's own SleepTime (3), its sleep function (7), the registered
// SleepTime (40), then 1000. Each step adds a stronger source and expects it to win.
TEST_F(EventLoop, TheWaitOfAPassComesFromTheLoopThenTheProcess) {
  Svc_EventLoop loop;
  EXPECT_EQ(loop.sleepTime(), 1000);
  {
    Sleep global(40, true);
    EXPECT_EQ(loop.sleepTime(), 40);
    loop.setSleepFunction(seven);
    EXPECT_EQ(loop.sleepTime(), 7);
    Sleep own(3, false);
    loop.setSleepTime(&own);
    EXPECT_EQ(loop.sleepTime(), 3);
    // Taken out before the block ends, because the loop would otherwise keep a pointer to a
    // destroyed object.
    loop.setSleepTime(nullptr);
  }
  loop.setSleepFunction(nullptr);
  // The registered 40 is gone too, since its object was destroyed with the block.
  EXPECT_EQ(loop.sleepTime(), 1000);
}

struct Counter : LoopAction {
  explicit Counter(Svc_EventLoop *loop, Counter *added = nullptr) : loop(loop), added(added) {}
  void run() override {
    ++runs;
    // Adds the other action from within a pass, while the loop is going through its actions, and
    // just once.
    if (added && runs == 1)
      loop->addLoopAction(added);
  }
  Svc_EventLoop *loop;
  Counter *added;
  int runs = 0;
};

int g_passes = 0;
// Says no on calls 1 to 3 and yes on the fourth.
bool after_three_passes() { return ++g_passes > 3; }

int g_exit_calls = 0;
void count_exit() { ++g_exit_calls; }
struct Action : ExitAction {
  void perform() override { ++g_exit_calls; }
};

TEST_F(EventLoop, ExitActionsRunOnceWhenTheLoopGoes) {
  // The counter is global, so it starts from zero for each run of the test.
  g_exit_calls = 0;
  // Declared outside the block because the loop calls it from its destructor.
  Action action;
  {
    Svc_EventLoop loop;
    loop.addExitAction(&action);
    loop.addExitActionFunction(count_exit);
    // The same function added twice is called twice: one action and two functions make 3.
    loop.addExitActionFunction(count_exit);
    EXPECT_EQ(g_exit_calls, 0);
  }
  EXPECT_EQ(g_exit_calls, 3);
}

TEST_F(EventLoop, WithoutAConnectionTheLoopEndsOnceExitIsWanted) {
  g_passes = 0;
  Svc_EventLoop loop;
  Counter late(&loop);
  Counter first(&loop, &late);
  loop.addLoopAction(&first);
  loop.addExitFunction(after_three_passes);
  loop.setSleepFunction(short_wait);
  EXPECT_TRUE(loop.run());
  // The actions of a pass run before the exit is decided, so the fourth pass, in which the
  // function first says yes, still counts.
  EXPECT_EQ(first.runs, 4);
  EXPECT_EQ(late.runs, 3);  // added during the first pass, run from the second on
  EXPECT_EQ(captured_messages(), std::vector<std::string>{});
}

// Connected to a router that closes only on a later disconnect request: the requests repeat
// every 30000 ms of ticks.
int disconnects_with_tick_step(uint32_t step, int closeAfter, int lifetimeMs) {
  RouterScript script;
  script.disconnectsBeforeClose = closeAfter;
  script.lifetimeMs = lifetimeMs;
  FakeRouter router(script);
  // If the router can't be reached, the test must not start a real one.
  globalServiceRouterProxy->setMayLaunchRouter(false);
  EXPECT_TRUE(globalServiceRouterProxy->connectToHost(true, "127.0.0.1", router.port(), nullptr));
  {
    // Replaces the tick while the loop runs, so the 30000 ms interval passes without real waiting.
    SteppingTick tick(step);
    Svc_EventLoop loop;
    loop.setSleepFunction(short_wait);
    EXPECT_TRUE(loop.run());
  }
  // Read after the loop has ended, when the router has received all the requests it will get.
  return static_cast<int>(lines_with(router.finish(), "RECV: RequestServiceRouterDisconnect").size());
}

TEST_F(EventLoop, TheDisconnectRequestRepeatsEvery30000Ms) {
  // A step of 40000 exceeds the interval, so requests repeat until the third closes the
  // connection. With a step of 1 the interval isn't reached within the router's 500 ms, so the
  // second request never goes out.
  EXPECT_EQ(disconnects_with_tick_step(40000, 3, 10000), 3);
  EXPECT_EQ(disconnects_with_tick_step(1, 2, 500), 1);  // the router ended first
}

}  // namespace
