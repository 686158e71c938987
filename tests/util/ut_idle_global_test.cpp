// The global notifier, one-shot alarms, the exit registry and the steps' trace scopes.
#include <math.h>
#include <stdlib.h>

#include "general/zeblog.h"
#include "platform/platform_time.h"
#include "ut_idle_fixture.h"
#include "ut_trace_capture_fixture.h"
#include "util/ut_callstats.h"

using idletest::fake_now;
using idletest::FakeIdler;
using idletest::FakeTimer;
using idletest::IdleTest;
using Log = std::vector<std::string>;

namespace {

struct TestAlarm : AlarmHandler {
  TestAlarm(Log *log, uint32_t ms) : AlarmHandler(ms), log(log) {}
  ~TestAlarm() override { log->push_back("deleted"); }
  void alarm() override { log->push_back("alarm"); }
  Log *log;
};

class GlobalTest : public IdleTest {};

TEST_F(GlobalTest, GlobalNotifierIsMadeOnFirstUseAndAnsweredNullOnceDestroyed) {
  IdleNotifier *global = IdleNotifier::getGlobalNotifier();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(IdleNotifier::getGlobalNotifier(), global);
  EXPECT_EXIT(
      {
        delete IdleNotifier::getGlobalNotifier();
        if (IdleNotifier::getGlobalNotifier())
          exit(2);
        TestAlarm alarm(&log, 5);
        exit(3);
      },
      testing::ExitedWithCode(1), "Unable to get IdleNotifier in AlarmHandler\\.");
  EXPECT_EXIT(
      {
        IdleNotifier second(true);
        exit(0);
      },
      testing::ExitedWithCode(1), "!global \\|\\| globalNotifier == 0");
}

TEST_F(GlobalTest, AlarmFiresOnceOutsideRetriesAndDeletesItself) {
  // As in a loaded library, the statistics listener (and its timer) exists before the test starts.
  ut_callstats_install();
  IdleNotifier *global = IdleNotifier::getGlobalNotifier();
  ASSERT_NE(global, nullptr);
  // Other parts of the library may keep timers of their own here, due from the real tick.
  fake_now() = platform_tick_ms();
  int32_t others = global->timers().count();
  Log alarms;
  new TestAlarm(&alarms, 10);
  TestAlarm *restarted = new TestAlarm(&alarms, 10);
  TestAlarm *cancelled = new TestAlarm(&alarms, 10);
  fake_now() += 5;
  restarted->restart();  // due 10 ms from now
  delete cancelled;      // before firing: leaves the queue
  EXPECT_EQ(alarms, (Log{"deleted"}));

  fake_now() += 5;
  global->notifyTimers(true);  // alarms do not run during retries
  EXPECT_EQ(alarms, (Log{"deleted"}));
  global->notifyTimers(false);
  EXPECT_EQ(alarms, (Log{"deleted", "alarm", "deleted"}));
  EXPECT_EQ(global->timers().count(), others + 1);
  fake_now() += 5;
  global->notifyTimers(false);
  global->notifyTimers(false);
  EXPECT_EQ(alarms, (Log{"deleted", "alarm", "deleted", "alarm", "deleted"}));
  EXPECT_EQ(global->timers().count(), others);
}

struct Zapped : DeleteAble {
  Zapped(Log *log, std::string name) : log(log), name(std::move(name)) {}
  ~Zapped() override { log->push_back(name); }
  Log *log;
  std::string name;
};

TEST(ExitRegistryTest, ZapDeletesByAscendingKeyEqualKeysInRegistrationOrder) {
  utcap::TraceCapture trace;
  Log deleted;
  DeleteAble::registerForExit(2.0f, new Zapped(&deleted, "2a"));
  DeleteAble::registerForExit(static_cast<float>(NAN), new Zapped(&deleted, "nan"));
  DeleteAble::registerForExit(1.0f, new Zapped(&deleted, "1"));
  DeleteAble::registerForExit(2.0f, new Zapped(&deleted, "2b"));
  DeleteAble::registerForExit(1.5f, nullptr);
  DeleteAble::registerForExit(1.5f, new Zapped(&deleted, "1.5"));
  zap_them();
  EXPECT_EQ(deleted, (Log{"1", "1.5", "2a", "2b", "nan"}));
  zap_them();
  EXPECT_EQ(trace.texts("deleteable"), (Log{"zap_them: called", "zap_them: returning", "zap_them: called",
                                            "zap_them: returning early"}));
}

struct StackEvent {
  std::string label;
  int32_t kind;
  int32_t depth;
  bool operator==(const StackEvent &o) const {
    return label == o.label && kind == o.kind && depth == o.depth;
  }
};
std::ostream &operator<<(std::ostream &out, const StackEvent &e) {
  return out << "{" << e.label << " " << e.kind << " " << e.depth << "}";
}

TEST_F(GlobalTest, EachStepOpensItsOwnStackScopeAlsoWhenNested) {
  IdleNotifier n;
  FakeIdler idler(&log, "i");
  idler.on_idle = [&] { n.notifyTimers(false); };
  n.addIdler(&idler);
  FakeTimer timer(&log, "t");
  n.addTimer(&timer, 0);
  int32_t base = ZEBLog_StackStream.depth;
  utcap::TraceCapture trace;
  n.notifyIdle(false);
  n.notifyTimers(false);
  n.notifySocketActivity(0, true, false);
  EXPECT_EQ(ZEBLog_StackStream.depth, base);

  const std::string idle = "void IdleNotifier::notifyIdle(bool)";
  const std::string timers = "void IdleNotifier::notifyTimers(bool)";
  const std::string sockets = "void IdleNotifier::notifySocketActivity(signed int, bool, bool)";
  std::vector<StackEvent> pushes;
  for (const utcap::CapturedEvent &e : trace.events)
    if (e.category == "Stack" && e.kind == ZEBLOG_KIND_STACK_PUSH)
      pushes.push_back({e.text, e.kind, e.depth - base});
  EXPECT_EQ(pushes, (std::vector<StackEvent>{{idle, ZEBLOG_KIND_STACK_PUSH, 1},
                                             {timers, ZEBLOG_KIND_STACK_PUSH, 2},
                                             {timers, ZEBLOG_KIND_STACK_PUSH, 1},
                                             {sockets, ZEBLOG_KIND_STACK_PUSH, 1}}));
  EXPECT_EQ(log, (Log{"i", "t", "t"}));
}

}  // namespace
