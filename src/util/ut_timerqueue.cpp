// Timer queue of the event loop: a singly linked list ordered by due tick, wrap-safe.
#include <algorithm>

#include "general/gen_core.h"
#include "util/ut_idle.h"

TimerQueue::TimerQueue() : _head(), _last(&_head), _next_id(1) {}

TimerQueue::~TimerQueue() {
  TimerEntry *e = _head.next;
  while (e) {
    TimerEntry *next = e->next;
    delete e;
    e = next;
  }
}

TimerEntry *TimerQueue::add(TimerListener *listener, uint32_t ms, uint32_t now) {
  TimerEntry *entry = new TimerEntry();
  entry->listener = listener;
  entry->interval = ms;
  entry->due = now + ms;
  entry->id = _next_id++;
  _by_id[entry->id] = entry;
  insert(entry, now);
  return entry;
}

void TimerQueue::insert(TimerEntry *entry, uint32_t now) {
  int32_t wait = ut_tick_diff(entry->due, now);
  TimerEntry *before = &_head;
  if (_last != &_head && wait >= ut_tick_diff(_last->due, now))
    before = _last;  // due no earlier than the last: append
  while (before->next && wait >= ut_tick_diff(before->next->due, now))
    before = before->next;
  entry->next = before->next;
  before->next = entry;
  if (!entry->next)
    _last = entry;
}

void TimerQueue::insertAll(TimerEntry *const *entries, size_t count, uint32_t now) {
  _pending.clear();
  for (size_t i = 0; i < count; ++i)
    _pending.push_back(Pending{ut_tick_diff(entries[i]->due, now), i, entries[i]});
  // By wait, equal waits in their given order: each lands where inserting it in turn would put it.
  auto earlier = [](const Pending &a, const Pending &b) {
    return a.wait < b.wait || (a.wait == b.wait && a.order < b.order);
  };
  if (!std::is_sorted(_pending.begin(), _pending.end(), earlier))  // equal intervals usually are
    std::sort(_pending.begin(), _pending.end(), earlier);
  TimerEntry *before = &_head;
  for (const Pending &p : _pending) {
    if (_last != &_head && p.wait >= ut_tick_diff(_last->due, now))
      before = _last;  // due no earlier than the last: append
    while (before->next && p.wait >= ut_tick_diff(before->next->due, now))
      before = before->next;
    p.entry->next = before->next;
    before->next = p.entry;
    if (!p.entry->next)
      _last = p.entry;
    before = p.entry;  // the next one is due no earlier
  }
}

const TimerEntry *TimerQueue::candidate(bool duringRetry, const TimerEntry **before) const {
  const TimerEntry *prev = &_head;
  const TimerEntry *e = _head.next;
  if (duringRetry)
    while (e && !e->listener->runsDuringRetry()) {
      prev = e;
      e = e->next;
    }
  *before = prev;
  return e;
}

void TimerQueue::unlinkAfter(TimerEntry *before) {
  TimerEntry *e = before->next;
  before->next = e->next;
  if (_last == e)
    _last = before;
  e->next = nullptr;
}

TimerEntry *TimerQueue::popDue(uint32_t now, bool duringRetry) {
  const TimerEntry *before;
  const TimerEntry *e = candidate(duringRetry, &before);
  if (!e || ut_tick_diff(now, e->due) < 0)
    return nullptr;
  TimerEntry *prev = const_cast<TimerEntry *>(before);
  TimerEntry *entry = prev->next;
  unlinkAfter(prev);
  return entry;
}

bool TimerQueue::remove(TimerListener *listener) {
  bool found = false;
  TimerEntry *before = &_head;
  while (before->next) {
    if (before->next->listener == listener) {
      TimerEntry *e = before->next;
      unlinkAfter(before);
      uint64_t id = e->id;
      delete e;  // before the index node, so the entry's block is the first one freed
      _by_id.erase(id);
      found = true;
    } else {
      before = before->next;
    }
  }
  return found;
}

int64_t TimerQueue::interval(const TimerListener *listener) const {
  for (const TimerEntry *e = _head.next; e; e = e->next)
    if (e->listener == listener)
      return e->interval;
  return -1;
}

int32_t TimerQueue::msUntilNext(uint32_t now, bool duringRetry) const {
  const TimerEntry *before;
  const TimerEntry *e = candidate(duringRetry, &before);
  if (!e)
    return -1;
  int32_t wait = ut_tick_diff(e->due, now);
  return wait < 0 ? 0 : wait;
}

TimerEntry *TimerQueue::findId(uint64_t id) const {
  auto found = _by_id.find(id);
  return found == _by_id.end() ? nullptr : found->second;
}
