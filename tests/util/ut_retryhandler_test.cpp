/*
 * Drives retry loops on a tick that the tests move by hand, so limits of minutes or days are
 * checked without real sleeping. The loop under test is start, then wait and retryOp in turn until
 * retryOp refuses, then finish. A refusal comes from the handler's time limit, the process-wide
 * time-to-die or a veto by an installed condition. The event loop tests add a fake poll, which
 * moves the same tick by its timeout and so ties timers, slices and limits to one clock. The last
 * test turns to wall clock conversion and signed tick differences.
 */
#include "util/ut_retryhandler.h"

#include <limits.h>
#include <time.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/count_allocations.h"
#include "support/scoped_hook.h"
#include "ut_trace_capture_fixture.h"
#include "util/ut_idle.h"
#include "util/ut_time.h"

using utcap::MessageCapture;
using utcap::TraceCapture;

namespace {

// Milliseconds shared by the fixture, the stepping handlers and the fake poll. It is unsigned, so
// adding past 0xFFFFFFFF wraps to 0, which the wrap test relies on.
uint32_t fake_tick;
uint32_t read_fake_tick() { return fake_tick; }

// Drives the tick by hand; every test starts with the time-to-die off.
class RetryTest : public ::testing::Test {
protected:
  // The time-to-die is static, not part of a handler, so a value left by another test would reach
  // handlers made here.
  void SetUp() override {
    fake_tick = 1000;
    RetryHandler::setTimeToDie(RetryHandler::kTimeToDieOff);
  }
  void TearDown() override { RetryHandler::setTimeToDie(RetryHandler::kTimeToDieOff); }
  // As a member, the hook is built before SetUp runs and destroyed after TearDown, so both already
  // work on the fake tick.
  ScopedHook<ut_tick_fn_t> tick_{ut_tick_fn, read_fake_tick};
};

// Each wait spends `step` ms of the fake tick.
class SteppingHandler : public RetryHandler {
public:
  // The limit is passed on in its encoded form; LimitEncoding shows how it turns into
  // milliseconds.
  explicit SteppingHandler(int limit, uint32_t step = 100) : RetryHandler(limit), m_step(step) {}
  // Uses the base class's default constructor, which sets no time limit.
  SteppingHandler() : m_step(100) {}
  void wait() override {
    fake_tick += m_step;
    ++waits;
  }
  int waits = 0;

private:
  uint32_t m_step;
};

// Answers a fixed value and counts deletions and questions.
class FixedCondition : public RetryCondition {
public:
  // Both pointers may be null, which turns off that record. The condition keeps only the pointers,
  // so the vector and the counter must outlive it.
  FixedCondition(bool allow, std::vector<int> *asked, int id, int *deleted = nullptr)
      : m_allow(allow), m_asked(asked), m_id(id), m_deleted(deleted) {}
  // Counts the end of a stack object as well as a delete, so a test has to read the counter while
  // its stack conditions still live.
  ~FixedCondition() override {
    if (m_deleted)
      ++*m_deleted;
  }
  bool allowRetry() override {
    // The question is noted before the answer is given, so a vetoing condition shows up in the
    // list too.
    if (m_asked)
      m_asked->push_back(m_id);
    return m_allow;
  }

private:
  bool m_allow;
  std::vector<int> *m_asked;
  int m_id;
  int *m_deleted;
};

// Runs the loop protocol until retryOp refuses; the number of waits.
int run_until_refused(RetryHandler &handler, int max_waits = 1000000) {
  handler.start();
  int waits = 0;
  // The bound ends the loop if retryOp never refuses; the result is then max_waits itself.
  while (waits < max_waits) {
    handler.wait();
    ++waits;
    // The question follows the wait, so the refused round is counted: 1000 ms in steps of 100
    // gives 10, not 9.
    if (!handler.retryOp())
      break;
  }
  handler.finish();
  return waits;
}

// Limits from 1 to 1000000 count periods of 15000 ms, and larger ones mean limit - 1000000 ms. So
// 2 gives 30000, while 1010000 gives 10000. At the edge, 143165 periods make 2147475000 ms, just
// under INT32_MAX, and one more period would make 2147490000.
TEST_F(RetryTest, LimitEncoding) {
  struct Case {
    int limit;
    int32_t ms;
  } cases[] = {
      {-1, 15000},
      {1, 15000},
      {2, 30000},
      {143165, 143165 * 15000},  // the largest product that fits 31 bits
      {143166, INT32_MAX},       // the product would overflow: clamped
      {1000000, INT32_MAX},      // 15e9 ms
      {1000001, 1},
      {1010000, 10000},
      {INT_MAX, INT_MAX - 1000000},
      {0, 15000},  // no meaning of their own: the default
      {-2, 15000},
      {INT_MIN, 15000},
  };
  for (const Case &c : cases) {
    SteppingHandler handler(c.limit);
    EXPECT_EQ(handler.getTimeLimit(), c.ms) << "limit " << c.limit;
  }
  SteppingHandler unlimited;
  EXPECT_EQ(unlimited.getTimeLimit(), RetryHandler::kNoTimeLimit);
}

// A retry is refused as soon as the elapsed time reaches the limit: 15000 / 100 gives 150 waits.
// With a limit of 1 ms the first wait of 100 ms already overshoots, so one wait is the least
// possible.
TEST_F(RetryTest, TimeLimitEndsTheLoop) {
  TraceCapture trace;
  struct Case {
    int limit;
    int waits;  // of 100 ms each
  } cases[] = {{-1, 150}, {2, 300}, {1010000, 100}, {1000001, 1}};
  for (const Case &c : cases) {
    SteppingHandler handler(c.limit);
    EXPECT_EQ(run_until_refused(handler), c.waits) << "limit " << c.limit;
  }
  std::vector<std::string> texts = trace.texts("retryOp");
  // One trace text per loop: the allowed retries write nothing, only the refusal does.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "bool RetryHandler::retryOp(): Time limit exceeded");
}

TEST_F(RetryTest, LargeLimitDoesNotEndAtOnce) {
  // 200000 periods: the 32-bit product is negative and would refuse the first retry.
  SteppingHandler handler(200000, 3600 * 1000);
  handler.start();
  // 24 hours are 86400000 ms, far below the clamped limit of 2147483647 ms, so each retry has to
  // be allowed.
  for (int hour = 0; hour < 24; ++hour) {
    handler.wait();
    EXPECT_TRUE(handler.retryOp()) << "hour " << hour;
  }
}

TEST_F(RetryTest, LimitHoldsAcrossTheTickWrap) {
  // Starts 4000 ms before the highest tick. Adding 9999 leaves the tick at 5998, smaller than at
  // the start, so the elapsed time comes out right only as a 32-bit unsigned difference: 9999 is
  // still under the limit of 10000, and one more reaches it.
  fake_tick = 0xFFFFFFFFu - 4000;
  SteppingHandler handler(1010000);
  handler.start();
  fake_tick += 9999;  // past the wrap
  EXPECT_TRUE(handler.retryOp());
  fake_tick += 1;
  EXPECT_FALSE(handler.retryOp());
}

TEST_F(RetryTest, RestartCountsFromNow) {
  SteppingHandler handler(1001000);
  handler.start();
  fake_tick += 900;
  // The restart happens at 900 ms of a 1000 ms limit. The next question comes 1800 ms after start
  // but 900 ms after restart, so it passes only if restart replaces the starting tick.
  handler.restart();
  fake_tick += 900;
  EXPECT_TRUE(handler.retryOp());
  fake_tick += 100;
  EXPECT_FALSE(handler.retryOp());
}

TEST_F(RetryTest, UnlimitedHandlerRetriesUntilVetoed) {
  TraceCapture trace;
  SteppingHandler handler;
  std::vector<int> asked;
  FixedCondition allow(true, &asked, 1);
  FixedCondition veto(false, &asked, 2);
  FixedCondition newest(true, &asked, 3);
  ASSERT_TRUE(handler.installCondition(&allow));
  handler.start();
  // About 11.5 days, more than any default period, to show that elapsed time does not matter
  // without a limit.
  fake_tick += 1000000000;
  EXPECT_TRUE(handler.retryOp());

  ASSERT_TRUE(handler.installCondition(&veto));
  ASSERT_TRUE(handler.installCondition(&newest));
  // The retryOp above already asked condition 1, so its entry has to go before the order is
  // checked.
  asked.clear();
  EXPECT_FALSE(handler.retryOp());
  EXPECT_EQ(asked, (std::vector<int>{3, 2}));  // newest first; the first veto ends the questions
  EXPECT_EQ(
      trace.texts("retryOp"),
      (std::vector<std::string>{"bool RetryHandler::retryOp(): Retry condition blocked further attempts"}));

  EXPECT_TRUE(handler.uninstallCondition(&veto));
  EXPECT_TRUE(handler.retryOp());
  // The conditions were declared after the handler and are destroyed before it, so they have to be
  // taken out first or the handler would keep pointers to dead objects.
  handler.uninstallCondition(&allow);
  handler.uninstallCondition(&newest);
}

TEST_F(RetryTest, VetoEndsALimitedLoop) {
  SteppingHandler handler(-1);
  FixedCondition veto(false, nullptr, 1);
  handler.installCondition(&veto);
  // Only 100 of the 15000 ms have passed at the first question, so the refusal can come only from
  // the veto.
  EXPECT_EQ(run_until_refused(handler), 1);
  handler.uninstallCondition(&veto);
}

TEST_F(RetryTest, TimeToDie) {
  TraceCapture trace;
  SteppingHandler limited(-1);
  SteppingHandler unlimited;
  limited.start();
  RetryHandler::setTimeToDie(2);
  EXPECT_FALSE(RetryHandler::isTimeToDie());
  // The deadline is 1000 + 2000 = 3000. Reaching it exactly does not count as expired, tick 3001
  // does. The handler's own limit differs here, as it refuses on equality.
  fake_tick += 2000;
  EXPECT_FALSE(RetryHandler::isTimeToDie());
  EXPECT_TRUE(limited.retryOp());
  fake_tick += 1;
  EXPECT_TRUE(RetryHandler::isTimeToDie());
  // Only 2001 ms of the handler's 15000 are used, so it is the time-to-die that refuses.
  EXPECT_FALSE(limited.retryOp());
  EXPECT_TRUE(unlimited.retryOp());  // without a time limit the time-to-die is not looked at
  EXPECT_EQ(trace.texts("retryOp"),
            (std::vector<std::string>{"static bool RetryHandler::isTimeToDie(): Time limit expired",
                                      "bool RetryHandler::retryOp(): Time to die limit exceeded"}));

  // Turning the time-to-die off also works for a handler that is already running and was just
  // refused.
  RetryHandler::setTimeToDie(RetryHandler::kTimeToDieOff);
  EXPECT_FALSE(RetryHandler::isTimeToDie());
  EXPECT_TRUE(limited.retryOp());
}

TEST_F(RetryTest, LongTimeToDieDoesNotWrap) {
  // 5000000 s * 1000 overflows 32 bits; the deadline must not come early.
  RetryHandler::setTimeToDie(5000000);
  // 5000000000 ms cut to 32 bits would be 705032704, which this step of 2000000000 has passed; the
  // true deadline is still ahead.
  fake_tick += 2000000000;
  EXPECT_FALSE(RetryHandler::isTimeToDie());
}

TEST_F(RetryTest, ConditionBookkeeping) {
  MessageCapture messages;
  SteppingHandler handler;
  FixedCondition a(true, nullptr, 1);
  FixedCondition b(true, nullptr, 2);
  EXPECT_TRUE(handler.installCondition(&a));
  EXPECT_FALSE(handler.installCondition(&a));
  // The refused second install left no second entry, so one uninstall is enough to remove the
  // condition.
  EXPECT_EQ(handler.installedConditionCount(), 1);
  EXPECT_FALSE(handler.uninstallCondition(&b));
  EXPECT_TRUE(handler.uninstallCondition(&a));
  EXPECT_FALSE(handler.uninstallCondition(&a));
  // Only the double install is reported; uninstalling something that is not installed just returns
  // false.
  EXPECT_EQ(messages.messages, (std::vector<std::string>{
                                   "Attempting to install a RetryCondition that is already installed.\n"}));
}

// Waits nest: a condition installed while another is installed comes first and vetoes; once the
// handler is warm, installing allocates nothing.
TEST_F(RetryTest, WarmInstallsReuseNodesAndKeepTheOrder) {
  SteppingHandler handler;
  std::vector<int> asked;
  FixedCondition outer(true, &asked, 1), inner(false, &asked, 2);
  // The handler outlives the rounds, so nodes made in round 0 can serve the later ones. That is
  // why allocations are tolerated in the first round only.
  for (int round = 0; round < 3; ++round) {
    long installing = 0;
    {
      // The counter covers just the install calls; the vectors used by the checks below allocate
      // on their own and must stay outside its scope.
      CountAllocations counter;
      ASSERT_TRUE(handler.installCondition(&outer));
      ASSERT_TRUE(handler.installCondition(&inner));
      installing = counter.count();
    }
    asked.clear();
    EXPECT_FALSE(handler.retryOp());
    // The veto of the inner condition ends the questions, so the outer one is not asked until the
    // inner is uninstalled.
    EXPECT_EQ(asked, (std::vector<int>{2}));
    {
      CountAllocations counter;
      EXPECT_TRUE(handler.uninstallCondition(&inner));
      installing += counter.count();
    }
    asked.clear();
    EXPECT_TRUE(handler.retryOp());
    EXPECT_EQ(asked, (std::vector<int>{1}));
    EXPECT_TRUE(handler.uninstallCondition(&outer));
    EXPECT_EQ(handler.installedConditionCount(), 0);
    if (round > 0) {
      EXPECT_EQ(installing, 0) << "round " << round;
    }
  }
}

TEST_F(RetryTest, OwnedConditionsAreDeletedStrayOnesAreReported) {
  int deleted = 0;
  FixedCondition *owned1 = new FixedCondition(true, nullptr, 1, &deleted);
  FixedCondition *owned2 = new FixedCondition(true, nullptr, 2, &deleted);
  FixedCondition stray(true, nullptr, 3, &deleted);
  MessageCapture messages;
  {
    SteppingHandler handler;
    EXPECT_TRUE(handler.installOwnedCondition(owned1));
    EXPECT_FALSE(handler.installOwnedCondition(owned1));  // already installed: refused before the owned list
    // Uninstalling does not give up ownership: owned1 stays on the owned list and is still deleted
    // with the handler.
    EXPECT_TRUE(handler.uninstallCondition(owned1));
    EXPECT_FALSE(handler.installOwnedCondition(owned1));  // installed again, but already owned
    EXPECT_EQ(handler.installedConditionCount(), 1);
    EXPECT_TRUE(handler.installOwnedCondition(owned2));
    EXPECT_TRUE(handler.installCondition(&stray));
  }
  // The stray condition shares the counter but is still alive here, so it would show up only if
  // the handler had deleted it.
  EXPECT_EQ(deleted, 2);  // the two owned ones; the stray one is left to its owner
  EXPECT_EQ(messages.messages,
            (std::vector<std::string>{
                "Attempting to install a RetryCondition that is already installed.\n",
                "Attempting to install a RetryCondition that is already installed into the owned list.\n",
                "Deleting RetryHandler, but it still has 1 RetryConditions installed on it.\n"}));
}

// ---- IdleNotifierRetryHandler ----

std::vector<int> poll_timeouts;
// Sleeping in the socket step moves the fake tick instead.
int fake_poll(struct pollfd *, nfds_t, int timeout_ms) {
  poll_timeouts.push_back(timeout_ms);
  // A zero or negative timeout leaves the tick alone; cast to unsigned, -1 would move it back by
  // one.
  if (timeout_ms > 0)
    fake_tick += static_cast<uint32_t>(timeout_ms);
  // For poll, 0 means that the timeout passed with no descriptor ready.
  return 0;
}

class EventLoopRetryTest : public RetryTest {
protected:
  void SetUp() override {
    RetryTest::SetUp();
    // The list is global and would otherwise still hold the timeouts of the test before.
    poll_timeouts.clear();
  }
  ScopedHook<ut_idle_poll_fn_t> poll_{ut_idle_poll_fn, fake_poll};
};

class CountingIdler : public Idler {
public:
  void idle(IdleNotifier *) override {
    ++calls;
    // The callback is optional, and an empty std::function would throw when called.
    if (on_idle)
      on_idle();
  }
  bool runsDuringRetry() override { return false; }
  int calls = 0;
  std::function<void()> on_idle;
};

// The flag decides whether the timer may fire while a retry handler waits, so a test can hold one
// timer of each kind.
class CountingTimer : public TimerListener {
public:
  explicit CountingTimer(bool duringRetry) : m_duringRetry(duringRetry) {}
  void timerExpired(uint32_t) override { ++fired; }
  bool runsDuringRetry() override { return m_duringRetry; }
  int fired = 0;

private:
  bool m_duringRetry;
};

TEST_F(EventLoopRetryTest, WaitRunsOneStepOfTheLoop) {
  IdleNotifier notifier;
  CountingIdler idler;  // not a retry idler, yet called: the idle step runs outside retry mode
  CountingTimer retry_timer(true), other_timer(false);
  notifier.addIdler(&idler);
  notifier.addTimer(&retry_timer, 50);
  notifier.addTimer(&other_timer, 50);
  // Two arguments give slice and notifier and leave the handler unlimited; the form with three
  // puts the encoded limit first.
  IdleNotifierRetryHandler handler(200, &notifier);
  EXPECT_EQ(handler.getTimeLimit(), RetryHandler::kNoTimeLimit);

  handler.wait();  // nothing due yet: the socket step sleeps until the retry timer is due
  EXPECT_EQ(idler.calls, 1);
  // The sleep is the shorter of the 200 ms slice and the 50 ms to the timer, and it takes the tick
  // to 1050, where the timer is due for the second wait.
  EXPECT_EQ(poll_timeouts, (std::vector<int>{50}));
  handler.wait();
  EXPECT_EQ(idler.calls, 2);
  EXPECT_EQ(retry_timer.fired, 1);
  EXPECT_EQ(other_timer.fired, 0);  // does not run during retries
  // The notifier was declared first and outlives the idler and the timers, so they have to be
  // deregistered before they are destroyed.
  notifier.removeIdler(&idler);
  notifier.removeTimer(&retry_timer);
  notifier.removeTimer(&other_timer);
}

TEST_F(EventLoopRetryTest, LoopEndsAfterItsLimitOfSlices) {
  IdleNotifier notifier;
  IdleNotifierRetryHandler handler(1001000, 100, &notifier);  // 1000 ms in slices of 100 ms
  EXPECT_EQ(run_until_refused(handler), 10);
  EXPECT_EQ(poll_timeouts, std::vector<int>(10, 100));
}

TEST_F(EventLoopRetryTest, NotifiersAreSteppedInAddressOrderAndMayBeRemoved) {
  // An array fixes the order of the addresses, which two separate locals would not.
  IdleNotifier notifiers[2];
  CountingIdler first, second;
  notifiers[0].addIdler(&first);
  notifiers[1].addIdler(&second);
  IdleNotifierRetryHandler handler(0, nullptr);
  EXPECT_EQ(handler.notifierCount(), 0u);
  handler.wait();  // no notifier: one sleep of the slice (0 here)
  // Added in reverse and one of them twice: the count stays at 2, and the steps follow the
  // addresses rather than the order of adding.
  handler.addNotifier(&notifiers[1]);
  handler.addNotifier(&notifiers[0]);
  handler.addNotifier(&notifiers[0]);
  EXPECT_EQ(handler.notifierCount(), 2u);
  std::vector<int> order;
  first.on_idle = [&] { order.push_back(0); };
  second.on_idle = [&] { order.push_back(1); };
  handler.wait();
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
  // A handler run by the first step removes the second notifier: it is not stepped.
  first.on_idle = [&] { EXPECT_TRUE(handler.removeNotifier(&notifiers[1])); };
  handler.wait();
  // The one call comes from the wait before; the wait that removed the notifier added none.
  EXPECT_EQ(second.calls, 1);
  EXPECT_FALSE(handler.removeNotifier(&notifiers[1]));
  notifiers[0].removeIdler(&first);
  notifiers[1].removeIdler(&second);
}

int64_t fake_unix_us;
int64_t read_fake_unix_us() { return fake_unix_us; }

// The offset from 1601 to 1970 is 11644473600 s. Milliseconds round down, even before 1970: -1 us
// gives ...599999 ms, whereas dividing -1 by 1000 before adding the offset would give 0 and end up
// 1 ms too high.
TEST(UtTime, WallClockCountsFrom1601) {
  ScopedHook<int64_t (*)(void)> clock(ut_unix_time_us_source, read_fake_unix_us);
  struct Case {
    int64_t unix_us;
    uint64_t ms;
    uint64_t us;
  } cases[] = {
      {0, 11644473600000ull, 11644473600000000ull},
      {1234567, 11644473601234ull, 11644473601234567ull},
      {-1, 11644473599999ull, 11644473599999999ull},
  };
  for (const Case &c : cases) {
    fake_unix_us = c.unix_us;
    EXPECT_EQ(ut_time_ms(), c.ms) << c.unix_us;
    EXPECT_EQ(ut_time_us(), c.us) << c.unix_us;
  }
  // From here on the real clock counts, although the hook object is still in scope.
  ut_time_reset_wall_clock();
  uint64_t now_s = static_cast<uint64_t>(time(nullptr)) + 11644473600ull;
  uint64_t ms = ut_time_ms();
  // Unsigned arithmetic checks both sides at once: a difference from -5 to 5 becomes 0 to 10, and
  // anything lower wraps to a huge value and fails.
  EXPECT_LE(ms / 1000 - now_s + 5, 10u);  // within 5 s of time()
  // The difference is signed across the wrap: 0xFFFFFFFB lies 5 before 0, so it is 10 away from 5.
  EXPECT_EQ(ut_tick_diff(5, 0xFFFFFFFBu), 10);
  EXPECT_EQ(ut_tick_diff(0xFFFFFFFBu, 5), -10);
}

}  // namespace
