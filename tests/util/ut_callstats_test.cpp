#include "util/ut_callstats.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "general/gen_switch.h"
#include "general/zeblog.h"
#include "support/scoped_hook.h"
#include "ut_trace_capture_fixture.h"
#include "util/ut_idle.h"
#include "util/ut_time.h"

using utcap::CapturedEvent;
using utcap::MessageCapture;
using utcap::TraceCapture;

namespace {

// Values of the 64-bit number events of one category.
std::vector<uint64_t> numbers(const TraceCapture &trace, const std::string &category) {
  std::vector<uint64_t> values;
  for (const CapturedEvent &event : trace.events)
    if (event.category == category && event.kind == ZEBLOG_KIND_NUMBER64_FIRST)
      values.push_back(event.number);
  return values;
}

int64_t fake_us = 1700000000000000;
int64_t read_fake_us() { return fake_us; }

// Drives the wall clock by hand, in milliseconds. The clock never goes back between tests: the
// records of UT_TRACED_CALL live as long as the process, so each test starts an hour after the
// previous one, a quiet spell that every record has seen end.
class CallStatsTest : public ::testing::Test {
protected:
  void SetUp() override { fake_us += int64_t(3600) * 1000 * 1000; }
  ScopedHook<int64_t (*)(void)> clock_{ut_unix_time_us_source, read_fake_us};

  static void advance(int64_t ms) { fake_us += ms * 1000; }

  // n calls, `spacing` ms apart (the clock moves before each call); how many were traced.
  static int calls(LogCallStats &record, int n, int64_t spacing = 0) {
    int traced = 0;
    for (int i = 0; i < n; ++i) {
      advance(spacing);
      traced += record.tick() ? 1 : 0;
    }
    return traced;
  }

  // Calls at one instant until tracing is switched off (at most 200 calls: the first window
  // boundary may only open a window).
  static void disable(LogCallStats &record) {
    for (int i = 0; i < 200 && record.tick(); ++i) {
    }
    ASSERT_FALSE(record.enabled());
  }
};

TEST_F(CallStatsTest, HundredCallsWithinTheWindowSwitchTracingOff) {
  TraceCapture trace;
  LogCallStats record("void f()", "Stats__void f()", 25, 100);
  EXPECT_EQ(calls(record, 100), 100);  // opens the first window only
  uint64_t before = LogCallStats::disableSequence();
  EXPECT_EQ(calls(record, 99, 0), 99);
  advance(25);  // still within the window
  EXPECT_FALSE(record.tick());
  EXPECT_FALSE(record.enabled());
  EXPECT_EQ(record.disableNumber(), before + 1);
  EXPECT_EQ(LogCallStats::disableSequence(), before + 1);
  EXPECT_EQ(record.blockedCount(), 1u);
  EXPECT_EQ(record.totalCount(), 200u);
  EXPECT_EQ(trace.texts("LogSpam"),
            (std::vector<std::string>{std::to_string(before + 1) + ": void f(), logging disabled"}));
}

TEST_F(CallStatsTest, SlowerCallsStayTraced) {
  LogCallStats record("g", "Stats__g", 25, 100);
  // 100 calls take 26 ms or more: every window is too long to count as spam.
  EXPECT_EQ(calls(record, 1000, 1), 1000);
  EXPECT_TRUE(record.enabled());
  EXPECT_EQ(record.blockedCount(), 0u);
}

TEST_F(CallStatsTest, TracingComesBackAfterAQuietSpellWithoutReports) {
  TraceCapture trace;
  LogCallStats record("h", "Stats__h", 25, 100);
  disable(record);
  // Calls keep coming within the window of each other: the window follows them, for a long time.
  EXPECT_EQ(calls(record, 3000, 20), 0);
  EXPECT_FALSE(record.enabled());
  // A quiet spell: the next call is traced again and reports what was blocked.
  advance(2000);
  EXPECT_TRUE(record.tick());
  EXPECT_TRUE(record.enabled());
  EXPECT_EQ(record.blockedCount(), 3001u);
  std::vector<std::string> spam = trace.texts("LogSpam");
  ASSERT_EQ(spam.size(), 2u);
  EXPECT_EQ(spam[1], std::to_string(record.disableNumber()) + ": h, logging enabled, 3001 calls blocked");
  // The burst resumes: the first window boundary only restarts the window, the next one stops it.
  EXPECT_EQ(calls(record, 300), 198);
  EXPECT_FALSE(record.enabled());
}

TEST_F(CallStatsTest, EveryDisabledFunctionComesBack) {
  // Functions called one after another (as the three steps of the event loop are) all come back
  // after the same pause, not only the first one called after it.
  LogCallStats a("a", "Stats__a", 25, 100), b("b", "Stats__b", 25, 100), c("c", "Stats__c", 25, 100);
  for (LogCallStats *record : {&a, &b, &c})
    disable(*record);
  for (int i = 0; i < 150; ++i) {
    advance(1);
    a.tick(), b.tick(), c.tick();
  }
  advance(5000);
  EXPECT_TRUE(a.tick());
  EXPECT_TRUE(b.tick());
  EXPECT_TRUE(c.tick());
}

TEST_F(CallStatsTest, ShortPauseAfterABurstKeepsTracingOff) {
  LogCallStats record("k", "Stats__k", 25, 100);
  disable(record);
  // Fewer than 100 calls since the count restarted, then a pause longer than the window: back on.
  calls(record, 50, 1);
  advance(30);
  EXPECT_TRUE(record.tick());

  disable(record);
  // 500 calls within half a second, then the same pause: still counted as one burst.
  calls(record, 500, 1);
  advance(30);
  EXPECT_FALSE(record.tick());
  // Once the count has restarted (at least once a second), the next pause ends it.
  calls(record, 50, 10);
  advance(30);
  EXPECT_TRUE(record.tick());
}

TEST_F(CallStatsTest, ReportCountsCallsSinceThePreviousReport) {
  ZEBLogStatsTimerListener *listener = ZEBLogStatsTimerListener::process();
  ASSERT_NE(listener, nullptr);
  TraceCapture trace;
  auto reported = [&](const std::string &name) { return numbers(trace, name); };
  {
    LogCallStats first("r1", "Stats__r1", 25, 100), second("r2", "Stats__r2", 25, 100);
    calls(first, 150);
    calls(second, 3);
    EXPECT_EQ(first.windowCount(), 50u);
    listener->timerExpired(0);
    EXPECT_EQ(first.windowCount(), 0u);
    calls(first, 7);
    listener->timerExpired(0);
    EXPECT_EQ(reported("Stats__r1"), (std::vector<uint64_t>{150, 7}));
    EXPECT_EQ(reported("Stats__r2"), (std::vector<uint64_t>{3, 0}));
    // Registration order.
    std::vector<std::string> order;
    for (const CapturedEvent &event : trace.events)
      if (event.category.compare(0, 8, "Stats__r") == 0)
        order.push_back(event.category);
    EXPECT_EQ(order, (std::vector<std::string>{"Stats__r1", "Stats__r2", "Stats__r1", "Stats__r2"}));
  }
  // Destroyed records leave the list.
  trace.events.clear();
  listener->timerExpired(0);
  EXPECT_TRUE(reported("Stats__r1").empty());
}

uint32_t fake_tick;
uint32_t read_fake_tick() { return fake_tick; }

TEST_F(CallStatsTest, ReportRunsOnTheGlobalNotifiersTimer) {
  ScopedHook<ut_tick_fn_t> tick(ut_tick_fn, read_fake_tick);
  fake_tick = 5000;
  IdleNotifier *global = IdleNotifier::getGlobalNotifier();
  ZEBLogStatsTimerListener *listener = ZEBLogStatsTimerListener::process();
  // Registered at load (the switch is on by default); due 1000 ms from now after the reset.
  ASSERT_TRUE(global->resetTimer(listener, 1000));
  EXPECT_EQ(global->getTimerInterval(listener), 1000);
  LogCallStats record("t", "Stats__t", 25, 100);
  calls(record, 42);
  TraceCapture trace;
  fake_tick += 999;
  global->notifyTimers(true);
  EXPECT_TRUE(numbers(trace, "Stats__t").empty());
  fake_tick += 1;
  global->notifyTimers(true);  // fires inside retry waits too
  EXPECT_EQ(numbers(trace, "Stats__t"), (std::vector<uint64_t>{42}));
}

TEST_F(CallStatsTest, ReportTimerOnlyWhenTheSwitchIsOn) {
  int argc = 1;
  char program[] = "ut_callstats_test";
  char *argv[] = {program, nullptr};
  ZSwitch_ProcessArgs(&argc, argv);
  ZSwitch *report = ZSwitch_Find("ReportZEBLogStats");
  ASSERT_NE(report, nullptr);
  // The process-wide listener is made while the switch is on, as at load, so that the records
  // this test makes with the switch off cannot make it without its timer.
  ASSERT_NE(ZEBLogStatsTimerListener::process(), nullptr);
  IdleNotifier *global = IdleNotifier::getGlobalNotifier();
  int32_t timers = global->timers().count();
  {
    ZEBLogStatsTimerListener on;
    EXPECT_EQ(global->getTimerInterval(&on), 1000);
    EXPECT_EQ(on.getOwner(), global);
  }
  EXPECT_EQ(global->timers().count(), timers);  // the destructor removed it
  {
    MessageCapture messages;  // changing a switch read at load warns
    ZSwitch_Set(report, 0);
    ZEBLogStatsTimerListener off;
    EXPECT_EQ(global->getTimerInterval(&off), -1);
    EXPECT_EQ(global->timers().count(), timers);
    // Throttling does not depend on the report.
    LogCallStats record("s", "Stats__s", 25, 100);
    disable(record);
    calls(record, 500, 1);
    advance(1500);
    EXPECT_TRUE(record.tick());
    ZSwitch_Set(report, 1);
  }
}

TEST(StackTraceGuard, PushesAndPopsInPairs) {
  TraceCapture trace;
  int32_t depth = ZEBLog_StackStream.depth;
  {
    StackTraceGuard outer("outer");
    EXPECT_EQ(ZEBLog_StackStream.depth, depth + 1);
    {
      StackTraceGuard off("off", false);
      EXPECT_FALSE(off.active());
      EXPECT_EQ(ZEBLog_StackStream.depth, depth + 1);
      StackTraceGuard inner("inner", true);
      EXPECT_EQ(ZEBLog_StackStream.depth, depth + 2);
    }
    EXPECT_EQ(ZEBLog_StackStream.depth, depth + 1);
  }
  EXPECT_EQ(ZEBLog_StackStream.depth, depth);
  std::vector<std::string> pushed;
  int pops = 0;
  for (const CapturedEvent &event : trace.events) {
    if (event.kind == ZEBLOG_KIND_STACK_PUSH) {
      EXPECT_EQ(event.category, "Stack");
      pushed.push_back(event.text);
    }
    pops += event.kind == ZEBLOG_KIND_STACK_POP;
  }
  EXPECT_EQ(pushed, (std::vector<std::string>{"outer", "inner"}));
  EXPECT_EQ(pops, 2);
}

int traced_function_depth;
void traced_function() {
  UT_TRACED_CALL("void traced_function()");
  traced_function_depth = ZEBLog_StackStream.depth;
}

TEST_F(CallStatsTest, TracedCallBalancesTheStackWhileThrottled) {
  TraceCapture trace;
  int32_t depth = ZEBLog_StackStream.depth;
  std::vector<int32_t> inside;
  for (int i = 0; i < 300; ++i) {
    traced_function();
    inside.push_back(traced_function_depth);
    EXPECT_EQ(ZEBLog_StackStream.depth, depth);
  }
  // 199 calls traced, then the scope is switched off.
  EXPECT_EQ(inside[198], depth + 1);
  EXPECT_EQ(inside[199], depth);
  int pushes = 0, pops = 0;
  for (const CapturedEvent &event : trace.events) {
    pushes += event.kind == ZEBLOG_KIND_STACK_PUSH && event.text == "void traced_function()";
    pops += event.kind == ZEBLOG_KIND_STACK_POP;
  }
  EXPECT_EQ(pushes, 199);
  EXPECT_EQ(pops, 199);
  bool reported = false;
  for (const CapturedEvent &event : trace.events)
    reported |= event.text == std::to_string(LogCallStats::disableSequence()) +
                                  ": void traced_function(), logging disabled";
  EXPECT_TRUE(reported);
}

TEST_F(CallStatsTest, GuardOpenedWhileDisabledPopsNothing) {
  LogCallStats record("m", "Stats__m", 25, 100);
  disable(record);
  int32_t depth = ZEBLog_StackStream.depth;
  {
    StackTraceGuard guard("m", record.tick());
    advance(5000);
    ASSERT_TRUE(record.tick());  // switched on while the guard lives
  }
  EXPECT_EQ(ZEBLog_StackStream.depth, depth);
}

}  // namespace
