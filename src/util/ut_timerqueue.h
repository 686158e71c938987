// The timer queue of a notifier.
//
// The queue owns its entries (made by add, freed by remove and by the destructor) and holds the
// listeners by pointer without owning them. Ticks are 32-bit milliseconds (util/ut_time.h).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <unordered_map>
#include <vector>

#include "util/ut_listeners.h"

// Ordered by due tick (signed differences from now), equal due ticks in insertion order. Each
// entry has an id unique within its queue, so a pass can tell whether an entry it collected is
// still queued even when a callback freed it and a new entry took its address.
struct TimerEntry {
  TimerListener *listener;
  TimerEntry *next;
  uint32_t interval;  // ms
  uint32_t due;       // tick
  uint64_t id;
};

class TimerQueue {
public:
  TimerQueue();
  ~TimerQueue();
  TimerQueue(const TimerQueue &) = delete;
  TimerQueue &operator=(const TimerQueue &) = delete;

  // A new entry due at now + ms, in due order.
  TimerEntry *add(TimerListener *listener, uint32_t ms, uint32_t now);
  // Links an unlinked entry in front of the first entry due strictly later.
  void insert(TimerEntry *entry, uint32_t now);
  // The same for `count` unlinked entries, in their order, in one walk of the queue: as if each
  // were inserted in turn.
  void insertAll(TimerEntry *const *entries, size_t count, uint32_t now);
  // Unlinks and returns the first due entry (the first eligible one during retries), or null.
  TimerEntry *popDue(uint32_t now, bool duringRetry);
  // Unlinks and frees every entry of the listener; whether there was one.
  bool remove(TimerListener *listener);
  // Interval of the listener's first entry, -1 when it has none.
  int64_t interval(const TimerListener *listener) const;
  // Milliseconds until the first (eligible) entry is due, 0 when overdue, -1 when none.
  int32_t msUntilNext(uint32_t now, bool duringRetry) const;
  // Constant time: the queue keeps an index by id and a count.
  TimerEntry *findId(uint64_t id) const;
  bool contains(uint64_t id) const { return findId(id) != nullptr; }
  int32_t count() const { return static_cast<int32_t>(_by_id.size()); }
  bool empty() const { return _head.next == nullptr; }
  const TimerEntry *first() const { return _head.next; }

private:
  const TimerEntry *candidate(bool duringRetry, const TimerEntry **before) const;
  void unlinkAfter(TimerEntry *before);

  TimerEntry _head;  // holds no timer
  TimerEntry *_last;
  uint64_t _next_id;
  std::unordered_map<uint64_t, TimerEntry *> _by_id;  // every entry made by add and not yet freed
  // Scratch of insertAll, kept for reuse (no callback runs inside it).
  struct Pending {
    int32_t wait;
    size_t order;
    TimerEntry *entry;
  };
  std::vector<Pending> _pending;
};
