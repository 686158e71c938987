// The event loop: the global notifier, registration, the idle and timer steps, one-shot alarms
// and the exit-time deletion registry. The socket step is in ut_socketwait.cpp.
#include "util/ut_idle.h"

#include <math.h>
#include <stdlib.h>

#include "general/gen_core.h"
#include "general/zeblog.h"
#include "platform/platform_time.h"
#include "util/ut_callstats.h"
#include "util/ut_idle_internal.h"

using ut_idle_internal::Bracket;
using ut_idle_internal::Scratch;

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

IdleNotifier::IdleNotifier(bool global) {
  GEN_ASSERT(!global || globalNotifier == 0);
}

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

int32_t IdleNotifier::listenerCount() const {
  return _sockets.count() + static_cast<int32_t>(_idlers.size()) + _timers.count();
}

// ---- Registration ----

void IdleNotifier::addIdler(Idler *idler) {
  if (_idlers.find(idler) == _idlers.end())
    _idlers[idler] = ++_idler_generation;
}

void IdleNotifier::removeIdler(Idler *idler) { _idlers.erase(idler); }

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
  size_t len = _idlers.size();
  if (len == 0)
    return;

  // A snapshot tested against the live set: an idler removed by an earlier one is skipped, one
  // registered during the pass waits for the next.
  struct Registered {
    Idler *idler;
    uint64_t generation;
  };
  Scratch<Registered, 16> snapshot(len);
  size_t i = 0;
  for (std::map<Idler *, uint64_t, AddressLess>::const_iterator it = _idlers.begin(); it != _idlers.end(); ++it) {
    GEN_ASSERT(i < len);
    snapshot[i].idler = it->first;
    snapshot[i].generation = it->second;
    ++i;
  }
  for (size_t k = 0; k < len; ++k) {
    std::map<Idler *, uint64_t, AddressLess>::const_iterator it = _idlers.find(snapshot[k].idler);
    if (it == _idlers.end() || it->second != snapshot[k].generation)
      continue;
    Idler *idler = snapshot[k].idler;
    if (duringRetry && !idler->runsDuringRetry())
      continue;
    idler->idle(this);
  }
}

// ---- Timer step ----

void IdleNotifier::notifyTimers(bool duringRetry) {
  UT_TRACED_CALL("void IdleNotifier::notifyTimers(bool)");
  if (_timers.empty())
    return;
  uint32_t now = ut_tick_fn();

  size_t total = static_cast<size_t>(_timers.count());
  Scratch<TimerEntry *, 16> due(total);
  Scratch<uint64_t, 16> ids(total);
  size_t n = 0;
  while (TimerEntry *entry = _timers.popDue(now, duringRetry)) {
    GEN_ASSERT(n < total);
    due[n++] = entry;
  }
  // Every due timer is rescheduled before the first callback, from this call's tick.
  for (size_t k = 0; k < n; ++k) {
    due[k]->due = now + due[k]->interval;
    ids[k] = due[k]->id;
    _timers.insert(due[k], now);
  }
  // Entries are named by id from here on: a callback may free any of them.
  for (size_t k = 0; k < n; ++k) {
    TimerEntry *entry = _timers.findId(ids[k]);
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
