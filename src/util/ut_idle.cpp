// The event loop: the global notifier, registration, the idle and timer steps, one-shot alarms
// and the exit-time deletion registry. The socket step is in ut_socketwait.cpp.
#include "util/ut_idle.h"

#include <math.h>
#include <stdlib.h>

#include <map>

#include "general/gen_core.h"
#include "general/zeblog.h"
#include "platform/platform_time.h"
#include "util/ut_callstats.h"
#include "util/ut_idle_internal.h"

using ut_idle_internal::Bracket;

namespace {

IdleNotifier *globalNotifier = nullptr;
bool globalDestroyed = false;

// NaN keys sort after every number, so the map's ordering stays strict.
struct ExitKeyLess {
  bool operator()(float a, float b) const { return a < b || (!isnan(a) && isnan(b)); }
};
typedef std::multimap<float, DeleteAble *, ExitKeyLess> ExitRegistry;
ExitRegistry *exitRegistry = nullptr;
bool zapInstalled = false;

}  // namespace

ut_tick_fn_t ut_tick_fn = platform_tick_ms;
ut_idle_poll_fn_t ut_idle_poll_fn = poll;

// ---- Exit registry ----

void DeleteAble::registerForExit(float key, DeleteAble *object) {
  if (!zapInstalled) {
    atexit(zap_them);
    zapInstalled = true;
  }
  if (!exitRegistry)
    exitRegistry = new ExitRegistry();
  exitRegistry->insert(ExitRegistry::value_type(key, object));  // after equal keys
}

void zap_them(void) {
  ZEBLogC_Message("deleteable", "zap_them: called");
  if (!exitRegistry) {
    ZEBLogC_Message("deleteable", "zap_them: returning early");
    return;
  }
  // Detached first: a destructor that registers again starts a new registry.
  ExitRegistry *registry = exitRegistry;
  exitRegistry = nullptr;
  for (ExitRegistry::iterator it = registry->begin(); it != registry->end(); ++it)
    if (it->second)
      delete it->second;
  delete registry;
  ZEBLogC_Message("deleteable", "zap_them: returning");
}

// ---- Creation ----

IdleNotifier::IdleNotifier(bool global) { GEN_ASSERT(!global || globalNotifier == 0); }

IdleNotifier::~IdleNotifier() {
  if (this == globalNotifier)
    globalDestroyed = true;
}

IdleNotifier *IdleNotifier::getGlobalNotifier() {
  if (globalDestroyed)
    return nullptr;
  if (!globalNotifier) {
    IdleNotifier *notifier = new IdleNotifier(true);
    globalNotifier = notifier;
  }
  return globalNotifier;
}

void IdleNotifier::releaseGlobalNotifier() {
  IdleNotifier *notifier = globalNotifier;
  globalNotifier = nullptr;
  delete notifier;
}

int32_t IdleNotifier::listenerCount() const {
  return _sockets.count() + static_cast<int32_t>(_idlers.size()) + _timers.count();
}

// ---- Registration ----

size_t IdleNotifier::idlerIndexAfter(const Idler *idler, bool orEqual) const {
  uintptr_t key = reinterpret_cast<uintptr_t>(idler);
  size_t low = 0, high = _idlers.size();
  while (low < high) {
    size_t mid = low + (high - low) / 2;
    uintptr_t at = reinterpret_cast<uintptr_t>(_idlers[mid].idler);
    if (at < key || (!orEqual && at == key))
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

void IdleNotifier::addIdler(Idler *idler) {
  size_t i = idlerIndexAfter(idler, true);
  if (i < _idlers.size() && _idlers[i].idler == idler)
    return;
  _idlers.insert(_idlers.begin() + static_cast<ptrdiff_t>(i), RegisteredIdler{idler, ++_idler_generation});
  ++_idler_changes;
}

void IdleNotifier::removeIdler(Idler *idler) {
  size_t i = idlerIndexAfter(idler, true);
  if (i == _idlers.size() || _idlers[i].idler != idler)
    return;
  _idlers.erase(_idlers.begin() + static_cast<ptrdiff_t>(i));
  ++_idler_changes;
}

void IdleNotifier::addSocketListener(SocketListener *listener) {
  Bracket<SocketListenerSet> bracket(_sockets);
  _sockets.remove(listener);
  _sockets.add(listener);
}

void IdleNotifier::removeSocketListener(SocketListener *listener) {
  Bracket<SocketListenerSet> bracket(_sockets);
  _sockets.remove(listener);
}

void IdleNotifier::addTimer(TimerListener *listener, uint32_t ms) {
  _timers.add(listener, ms, ut_tick_fn());
  listener->setOwner(this);
}

bool IdleNotifier::removeTimer(TimerListener *listener) { return _timers.remove(listener); }

int64_t IdleNotifier::getTimerInterval(TimerListener *listener) const { return _timers.interval(listener); }

bool IdleNotifier::resetTimer(TimerListener *listener, uint32_t ms) {
  if (!removeTimer(listener))
    return false;
  _timers.add(listener, ms, ut_tick_fn());
  return true;
}

void IdleNotifier::addObjectListener(ObjectListener *listener) { _objects.add(listener); }

bool IdleNotifier::removeObjectListener(ObjectListener *listener) { return _objects.remove(listener); }

void IdleNotifier::addCompletionListener(CompletionListener *listener) { _completions.add(listener); }

bool IdleNotifier::removeCompletionListener(CompletionListener *listener) {
  return _completions.remove(listener);
}

int32_t IdleNotifier::msUntilNextTimer(bool duringRetry) const {
  if (_timers.empty())
    return -1;
  return _timers.msUntilNext(ut_tick_fn(), duringRetry);
}

// ---- Idle step ----

void IdleNotifier::notifyIdle(bool duringRetry) {
  UT_TRACED_CALL("void IdleNotifier::notifyIdle(bool)");
  if (_idlers.empty())
    return;
  // The idlers registered when the pass starts, in address order, each while it is still
  // registered: one removed by an earlier one is skipped, one registered during the pass (a
  // later generation) waits for the next.
  uint64_t started = _idler_generation;
  uint64_t seen = _idler_changes;
  const Idler *last = nullptr;
  for (size_t i = 0;;) {
    if (_idler_changes != seen) {
      seen = _idler_changes;
      i = last ? idlerIndexAfter(last, false) : 0;
    }
    if (i >= _idlers.size())
      return;
    RegisteredIdler entry = _idlers[i++];
    last = entry.idler;
    if (entry.generation > started)
      continue;
    if (duringRetry && !entry.idler->runsDuringRetry())
      continue;
    entry.idler->idle(this);
  }
}

// ---- Timer step ----

void IdleNotifier::notifyTimers(bool duringRetry) {
  UT_TRACED_CALL("void IdleNotifier::notifyTimers(bool)");
  if (_timers.empty())
    return;
  uint32_t now = ut_tick_fn();

  // This depth's list of due ids; nested passes (from callbacks) use the next ones.
  if (_due_ids.size() <= _timer_depth)
    _due_ids.resize(_timer_depth + 1);
  struct Depth {
    size_t &depth;
    explicit Depth(size_t &d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(_timer_depth);
  std::vector<uint64_t> &ids = _due_ids[_timer_depth - 1];
  ids.clear();
  // Every due timer is taken off first, then rescheduled from this call's tick before the first
  // callback (a 0 ms timer is due again only in the next pass), all in one walk of the queue.
  std::vector<TimerEntry *> &taken = _due_entries;
  taken.clear();
  while (TimerEntry *entry = _timers.popDue(now, duringRetry)) {
    entry->due = now + entry->interval;
    ids.push_back(entry->id);
    taken.push_back(entry);
  }
  _timers.insertAll(taken.data(), taken.size(), now);
  // Entries are named by id from here on: a callback may free any of them. The list is indexed
  // afresh: a nested pass may have grown the outer lists.
  for (size_t k = 0; k < _due_ids[depth.depth - 1].size(); ++k) {
    TimerEntry *entry = _timers.findId(_due_ids[depth.depth - 1][k]);
    if (entry)
      entry->listener->timerExpired(now);
  }
}

// ---- Alarms ----

namespace {
IdleNotifier *alarm_notifier() {
  IdleNotifier *notifier = IdleNotifier::getGlobalNotifier();
  if (!notifier)
    gen_fatal(1, "Unable to get IdleNotifier in AlarmHandler.\n");
  return notifier;
}
}  // namespace

AlarmHandler::AlarmHandler(uint32_t ms) {
  if (IdleNotifier *notifier = alarm_notifier())
    notifier->addTimer(this, ms);
}

AlarmHandler::~AlarmHandler() {
  if (fired)
    return;
  if (IdleNotifier *notifier = alarm_notifier())
    notifier->removeTimer(this);
}

void AlarmHandler::timerExpired(uint32_t) {
  fired = true;
  if (IdleNotifier *notifier = alarm_notifier())
    notifier->removeTimer(this);
  alarm();
  delete this;
}

void AlarmHandler::restart() {
  if (fired)
    return;
  IdleNotifier *notifier = alarm_notifier();
  if (!notifier)
    return;
  int64_t interval = notifier->getTimerInterval(this);
  notifier->removeTimer(this);
  if (interval >= 0)
    notifier->addTimer(this, static_cast<uint32_t>(interval));
}
