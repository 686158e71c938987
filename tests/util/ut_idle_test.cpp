// Timer queue, idle step and listener arrays of the event loop, driven by an injected tick.
#include <string.h>

#include <algorithm>
#include <memory>
#include <new>

#include "general/gen_core.h"
#include "support/scoped_hook.h"
#include "ut_idle_fixture.h"

using idletest::fake_now;
using idletest::FakeIdler;
using idletest::FakeTimer;
using idletest::IdleTest;
using Log = std::vector<std::string>;

namespace {

class TimerTest : public IdleTest {};

TEST_F(TimerTest, EqualDueTimersFireInRegistrationOrderAndEarlierDueFirst) {
  IdleNotifier n;
  FakeTimer a(&log, "a"), b(&log, "b"), c(&log, "c"), d(&log, "d");
  n.addTimer(&a, 30);  // due 1030
  fake_now() = 1010;
  n.addTimer(&b, 20);  // due 1030, registered after a
  n.addTimer(&c, 5);   // due 1015
  n.addTimer(&d, 20);  // due 1030
  EXPECT_EQ(a.getOwner(), &n);
  EXPECT_EQ(n.listenerCount(), 4);

  fake_now() = 1029;
  n.notifyTimers(false);
  EXPECT_EQ(log, (Log{"c"}));
  fake_now() = 1030;
  n.notifyTimers(false);
  EXPECT_EQ(log, (Log{"c", "a", "b", "d"}));
  EXPECT_EQ(a.last_now, 1030u);
}

// Timers of one pass with different intervals are rescheduled together: the queue ends in the
// order inserting them one by one gives (by new due tick, ties in firing order), around a timer
// that was not due.
TEST_F(TimerTest, TimersRescheduledTogetherKeepTheOrderOfSingleInsertions) {
  IdleNotifier n;
  FakeTimer late(&log, "late"), x(&log, "x20"), c(&log, "c12"), y(&log, "y5"), d(&log, "d5");
  fake_now() = 1000;
  n.addTimer(&late, 45);  // due 1045: not due in the pass below
  n.addTimer(&x, 20);     // due 1020
  n.addTimer(&c, 12);     // due 1012
  fake_now() = 1018;
  n.addTimer(&y, 5);  // due 1023
  n.addTimer(&d, 5);  // due 1023
  fake_now() = 1030;
  n.notifyTimers(false);
  EXPECT_EQ(log, (Log{"c12", "x20", "y5", "d5"}));
  Log order;
  for (const TimerEntry *t = n.timers().first(); t; t = t->next)
    order.push_back(static_cast<FakeTimer *>(t->listener)->name);
  // New dues: y5 and d5 1035, c12 1042, late 1045, x20 1050.
  EXPECT_EQ(order, (Log{"y5", "d5", "c12", "late", "x20"}));
  for (FakeTimer *t : {&late, &x, &c, &y, &d})
    n.removeTimer(t);
}

TEST_F(TimerTest, LateTimerFiresOnceAndIsRescheduledFromThisCall) {
  IdleNotifier n;
  FakeTimer a(&log, "a");
  n.addTimer(&a, 10);
  fake_now() = 1035;  // three intervals late
  n.notifyTimers(false);
  n.notifyTimers(false);
  EXPECT_EQ(log, (Log{"a"}));
  EXPECT_EQ(n.msUntilNextTimer(false), 10);
  fake_now() = 1045;
  n.notifyTimers(false);
  EXPECT_EQ(log, (Log{"a", "a"}));
}

TEST_F(TimerTest, IntervalZeroFiresOncePerCallAndATimerAddedByACallbackWaitsForTheNextPass) {
  IdleNotifier n;
  FakeTimer zero(&log, "zero"), added(&log, "added");
  zero.on_fire = [&] {
    if (log.size() == 1)
      n.addTimer(&added, 0);
  };
  n.addTimer(&zero, 0);
  n.notifyTimers(false);
  EXPECT_EQ(log, (Log{"zero"}));
  n.notifyTimers(false);
  n.notifyTimers(false);
  EXPECT_EQ(log, (Log{"zero", "zero", "added", "zero", "added"}));
}

TEST_F(TimerTest, CallbacksMayRemoveOrResetAnyTimerOfThePass) {
  IdleNotifier n;
  FakeTimer a(&log, "a"), b(&log, "b"), c(&log, "c"), d(&log, "d");
  a.on_fire = [&] {
    EXPECT_TRUE(n.removeTimer(&b));     // due in this pass: does not fire
    EXPECT_TRUE(n.resetTimer(&c, 50));  // a new entry: waits a whole interval
    EXPECT_TRUE(n.removeTimer(&a));     // itself
  };
  for (FakeTimer *t : {&a, &b, &c, &d})
    n.addTimer(t, 10);
  fake_now() = 1010;
  n.notifyTimers(false);
  EXPECT_EQ(log, (Log{"a", "d"}));
  EXPECT_EQ(n.getTimerInterval(&a), -1);
  EXPECT_EQ(n.getTimerInterval(&c), 50);
  EXPECT_FALSE(n.resetTimer(&a, 5));
  EXPECT_EQ(n.timers().count(), 2);
}

TEST_F(TimerTest, NestedTimerStepFromACallbackFiresNothingTwice) {
  IdleNotifier n;
  FakeTimer a(&log, "a"), b(&log, "b");
  bool nested = false;
  a.on_fire = [&] {
    if (!nested) {
      nested = true;
      n.notifyTimers(false);  // both are already rescheduled: nothing is due
    }
  };
  n.addTimer(&a, 10);
  n.addTimer(&b, 10);
  fake_now() = 1010;
  n.notifyTimers(false);
  EXPECT_EQ(log, (Log{"a", "b"}));
}

// A nested pass with timers due keeps its own list: the outer pass still fires the rest of its own.
TEST_F(TimerTest, NestedPassWithDueTimersLeavesTheOuterPassItsOwnTimers) {
  IdleNotifier n;
  FakeTimer a(&log, "a"), b(&log, "b"), c(&log, "c");
  bool nested = false;
  a.on_fire = [&] {
    if (!nested) {
      nested = true;
      n.notifyTimers(false);  // interval 0: all three are due again
    }
  };
  n.addTimer(&a, 0);
  n.addTimer(&b, 0);
  n.addTimer(&c, 0);
  fake_now() = 1010;
  n.notifyTimers(false);
  EXPECT_EQ(log, (Log{"a", "a", "b", "c", "b", "c"}));
}

// Allocation hooks that hand the next freed block to the next allocation of a given size, so that
// a new timer entry takes the address of the one a callback just freed.
struct AddressReuse {
  static gen_calloc_fn_t saved_calloc;
  static gen_free_fn_t saved_free;
  static bool armed;
  static void *held;
  static size_t size;

  static void *calloc_hook(size_t count, size_t each) {
    if (held && count * each == size) {
      void *block = held;
      held = nullptr;
      memset(block, 0, size);
      return block;
    }
    return saved_calloc(count, each);
  }
  static void free_hook(void *block) {
    if (armed && block) {
      armed = false;
      held = block;
      return;
    }
    saved_free(block);
  }
  AddressReuse() {
    saved_calloc = calloc_scope.saved();
    saved_free = free_scope.saved();
  }
  ~AddressReuse() {
    if (held)
      saved_free(held);
    held = nullptr;
  }
  ScopedHook<gen_calloc_fn_t> calloc_scope{gen_calloc_fn, calloc_hook};
  ScopedHook<gen_free_fn_t> free_scope{gen_free_fn, free_hook};
};
gen_calloc_fn_t AddressReuse::saved_calloc;
gen_free_fn_t AddressReuse::saved_free;
bool AddressReuse::armed;
void *AddressReuse::held;
size_t AddressReuse::size;

const TimerEntry *entry_of(const IdleNotifier &n, const TimerListener *listener) {
  for (const TimerEntry *e = n.timers().first(); e; e = e->next)
    if (e->listener == listener)
      return e;
  return nullptr;
}

TEST_F(TimerTest, TimerFreedAndReplacedAtTheSameAddressDoesNotFireInThatPass) {
  IdleNotifier n;
  FakeTimer a(&log, "a");
  alignas(FakeTimer) unsigned char slot[sizeof(FakeTimer)];
  FakeTimer *b = new (slot) FakeTimer(&log, "b");
  n.addTimer(&a, 10);
  n.addTimer(b, 10);
  const TimerEntry *old_entry = entry_of(n, b);
  const TimerEntry *new_entry = nullptr;

  AddressReuse reuse;
  a.on_fire = [&] {
    AddressReuse::size = sizeof(TimerEntry);
    AddressReuse::armed = true;
    n.removeTimer(b);
    b->~FakeTimer();
    FakeTimer *c = new (slot) FakeTimer(&log, "c");
    n.addTimer(c, 0);
    new_entry = entry_of(n, c);
  };
  fake_now() = 1010;
  n.notifyTimers(false);
  ASSERT_EQ(new_entry, old_entry);  // the case that matters: same listener and entry address
  EXPECT_EQ(log, (Log{"a"}));

  a.on_fire = nullptr;
  n.notifyTimers(false);
  EXPECT_EQ(log, (Log{"a", "c"}));
  n.removeTimer(reinterpret_cast<FakeTimer *>(slot));
  reinterpret_cast<FakeTimer *>(slot)->~FakeTimer();
}

TEST_F(TimerTest, TickWrapNeitherFiresEarlyNorReorders) {
  struct Case {
    uint32_t start;
  };
  for (Case c : {Case{0xFFFFFFF0u}, Case{0x7FFFFFF0u}, Case{0u}}) {
    SCOPED_TRACE(c.start);
    log.clear();
    fake_now() = c.start;
    IdleNotifier n;
    FakeTimer late(&log, "late"), soon(&log, "soon");
    n.addTimer(&late, 40);  // due start + 40, past the wrap for the first case
    n.addTimer(&soon, 10);
    EXPECT_EQ(n.msUntilNextTimer(false), 10);
    fake_now() = c.start + 39;
    n.notifyTimers(false);
    EXPECT_EQ(log, (Log{"soon"}));
    EXPECT_EQ(n.msUntilNextTimer(false), 1);
    fake_now() = c.start + 40;
    n.notifyTimers(false);
    EXPECT_EQ(log, (Log{"soon", "late"}));
    fake_now() = c.start + 200;  // both overdue
    EXPECT_EQ(n.msUntilNextTimer(false), 0);
    n.notifyTimers(false);
    EXPECT_EQ(log, (Log{"soon", "late", "soon", "late"}));
  }
}

TEST_F(TimerTest, RetryStepsSkipTimersThatDoNotRunDuringRetries) {
  IdleNotifier n;
  FakeTimer outside(&log, "outside", false), inside(&log, "inside", true);
  n.addTimer(&outside, 5);
  n.addTimer(&inside, 20);
  EXPECT_EQ(n.msUntilNextTimer(true), 20);
  EXPECT_EQ(n.msUntilNextTimer(false), 5);
  fake_now() = 1020;
  n.notifyTimers(true);
  EXPECT_EQ(log, (Log{"inside"}));
  n.notifyTimers(false);
  EXPECT_EQ(log, (Log{"inside", "outside"}));
}

TEST_F(TimerTest, RegistrationQueries) {
  IdleNotifier n;
  FakeTimer a(&log, "a");
  EXPECT_EQ(n.msUntilNextTimer(false), -1);
  EXPECT_EQ(n.getTimerInterval(&a), -1);
  EXPECT_FALSE(n.resetTimer(&a, 10));
  EXPECT_FALSE(n.removeTimer(&a));
  n.addTimer(&a, 7);
  n.addTimer(&a, 3);                     // one listener may hold several entries
  EXPECT_EQ(n.getTimerInterval(&a), 3);  // first in queue order
  EXPECT_TRUE(n.resetTimer(&a, 9));
  EXPECT_EQ(n.timers().count(), 1);
  EXPECT_EQ(n.getTimerInterval(&a), 9);
}

class IdlerTest : public IdleTest {};

TEST_F(IdlerTest, PassRunsASnapshotCheckedAgainstTheLiveSet) {
  IdleNotifier n;
  // Address order is the call order: an array fixes it.
  alignas(FakeIdler) unsigned char slots[4][sizeof(FakeIdler)];
  FakeIdler *idlers[4];
  const char *names[4] = {"0", "1", "2", "3"};
  for (int i = 0; i < 4; ++i) {
    idlers[i] = new (slots[i]) FakeIdler(&log, names[i]);
    n.addIdler(idlers[i]);
  }
  n.addIdler(idlers[0]);  // twice: one member
  EXPECT_EQ(n.idlerCount(), 4);
  FakeIdler late(&log, "late");
  idlers[0]->on_idle = [&] {
    n.removeIdler(idlers[0]);  // itself
    n.removeIdler(idlers[2]);  // later in this pass
    n.addIdler(&late);         // called from the next pass on
    // A new idler at the address of one removed in this pass waits for the next pass too.
    n.removeIdler(idlers[3]);
    idlers[3]->~FakeIdler();
    idlers[3] = new (slots[3]) FakeIdler(&log, "new3");
    n.addIdler(idlers[3]);
  };
  n.notifyIdle(false);
  EXPECT_EQ(log, (Log{"0", "1"}));
  log.clear();
  n.notifyIdle(false);
  EXPECT_EQ(log.size(), 3u);  // 1, new3 and late, in address order
  EXPECT_NE(std::find(log.begin(), log.end(), "new3"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "late"), log.end());
  for (FakeIdler *i : idlers)
    i->~FakeIdler();
}

// Changes below the pass's place shift the idlers after it: each later one still runs once.
TEST_F(IdlerTest, RemovingAndAddingBeforeThePassPlaceSkipsAndRepeatsNothing) {
  IdleNotifier n;
  alignas(FakeIdler) unsigned char slots[6][sizeof(FakeIdler)];
  FakeIdler *idlers[6];
  const char *names[6] = {"0", "1", "2", "3", "4", "5"};
  for (int i = 0; i < 6; ++i) {
    idlers[i] = new (slots[i]) FakeIdler(&log, names[i]);
    n.addIdler(idlers[i]);
  }
  idlers[2]->on_idle = [&] {
    n.removeIdler(idlers[0]);
    n.removeIdler(idlers[1]);
    n.addIdler(idlers[1]);  // a new registration: the next pass
  };
  idlers[4]->on_idle = [&] { n.removeIdler(idlers[3]); };  // already run: no effect on this pass
  n.notifyIdle(false);
  EXPECT_EQ(log, (Log{"0", "1", "2", "3", "4", "5"}));
  log.clear();
  idlers[2]->on_idle = nullptr;
  idlers[4]->on_idle = nullptr;
  n.notifyIdle(false);
  EXPECT_EQ(log, (Log{"1", "2", "4", "5"}));
  for (FakeIdler *i : idlers)
    i->~FakeIdler();
}

TEST_F(IdlerTest, RetryPassesSkipIdlersThatDoNotRunDuringRetriesAndManyIdlersAllRun) {
  IdleNotifier n;
  std::vector<std::unique_ptr<FakeIdler>> idlers;
  for (int i = 0; i < 40; ++i) {  // beyond the in-place snapshot
    idlers.emplace_back(new FakeIdler(&log, "x", i % 2 == 0));
    n.addIdler(idlers.back().get());
  }
  n.notifyIdle(true);
  EXPECT_EQ(log.size(), 20u);
  n.notifyIdle(false);
  EXPECT_EQ(log.size(), 60u);
  EXPECT_EQ(n.listenerCount(), 40);
}

// ---- Listener arrays ----

// Entries are only compared, never called.
struct Dummy : idletest::FakeSocket {
  Dummy() : FakeSocket(nullptr, "") {}
};
typedef SocketListenerSet Array;

std::vector<SocketListener *> entries(const Array &a) {
  std::vector<SocketListener *> result;
  for (int32_t i = 0; i < a.count(); ++i)
    result.push_back(a.at(i));
  return result;
}

TEST(ListenerArrayTest, HolesAreCompactedAtTheOutermostEndByMovingTheLastEntryIn) {
  Dummy d[5];
  Array a;
  for (Dummy &x : d)
    a.add(&x);
  for (int i = 0; i < 5; ++i)
    a.flag(1, i) = static_cast<unsigned char>(10 + i);

  a.beginIteration();
  a.beginIteration();
  EXPECT_TRUE(a.remove(&d[1]));
  EXPECT_TRUE(a.remove(&d[3]));
  EXPECT_FALSE(a.remove(&d[3]));
  a.endIteration();  // inner end: holes stay
  EXPECT_EQ(entries(a), (std::vector<SocketListener *>{&d[0], nullptr, &d[2], nullptr, &d[4]}));
  a.endIteration();
  EXPECT_EQ(entries(a), (std::vector<SocketListener *>{&d[0], &d[4], &d[2]}));
  EXPECT_EQ(a.flag(1, 1), 14);  // flags move with their entry
  EXPECT_EQ(a.find(&d[2]), 2);
  EXPECT_EQ(a.find(&d[1]), -1);
}

TEST(ListenerArrayTest, TrailingHolesAndGrowthKeepEntriesAndFlags) {
  std::vector<Dummy> d(40);
  Array a;
  for (Dummy &x : d)
    a.add(&x);
  EXPECT_EQ(a.capacity(), 64);
  EXPECT_EQ(a.at(39), &d[39]);
  a.flag(0, 39) = 1;
  a.beginIteration();
  a.remove(&d[39]);
  a.remove(&d[38]);
  a.remove(&d[0]);
  a.endIteration();
  EXPECT_EQ(a.count(), 37);
  EXPECT_EQ(a.at(0), &d[37]);
  EXPECT_EQ(a.flag(0, 0), 0);
}

}  // namespace
