// The event loop of the process. Idle callbacks, timers, socket and object listeners register with
// an IdleNotifier; whoever waits drives it one step at a time: notifyIdle, notifyTimers,
// notifySocketActivity, in that order. Handlers run from inside the steps and may add or remove
// any listener or drive a nested step; removal leaves holes that every pass skips, and arrays are
// compacted only when the outermost pass over them ends.
#pragma once
#include <poll.h>
#include <stddef.h>
#include <stdint.h>

#include <map>

class IdleNotifier;

// ---- Ticks ----
// The 32-bit millisecond tick (CLOCK_MONOTONIC); it wraps every 2^32 ms. Tests replace it.
typedef uint32_t (*ut_tick_fn_t)(void);
extern ut_tick_fn_t ut_tick_fn;
// a - b as a signed 32-bit value: the only way two ticks are compared.
inline int32_t ut_tick_diff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

// ---- Objects deleted together at process exit ----
class DeleteAble {
public:
  virtual ~DeleteAble() {}
  // Deleted by zap_them at exit in ascending key order, equal keys in registration order.
  static void registerForExit(float key, DeleteAble *object);
};
// The exit handler (installed with atexit by the first registration).
void zap_them(void);

// ---- Listener interfaces ----
class Idler {
public:
  virtual void idle(IdleNotifier *notifier) = 0;
  virtual bool runsDuringRetry() = 0;

protected:
  ~Idler() {}
};

class TimerListener {
public:
  IdleNotifier *owner = nullptr;  // the notifier that holds its timer

  virtual ~TimerListener() {}
  virtual void timerExpired(uint32_t now) = 0;
  virtual bool runsDuringRetry() { return true; }

  void setOwner(IdleNotifier *notifier) { owner = notifier; }
  IdleNotifier *getOwner() const { return owner; }
};

// A one-shot alarm on the global notifier: on its due tick it leaves the queue, runs alarm() and
// deletes itself. Without a global notifier every operation ends the process (exit code 1).
class AlarmHandler : public TimerListener {
public:
  bool fired = false;

  explicit AlarmHandler(uint32_t ms);
  ~AlarmHandler() override;
  void timerExpired(uint32_t now) override;
  bool runsDuringRetry() override { return false; }
  virtual void alarm() = 0;
  // Due a whole interval from now again (before it fired).
  void restart();
};

class SocketListener {
public:
  virtual ~SocketListener() {}
  // False: no socket of its own; the notifier sets the wanted flags directly and does not sleep.
  virtual bool usesSocket() = 0;
  virtual int getSocket() = 0;
  virtual bool wantsRead() = 0;
  virtual bool wantsWrite() = 0;
  virtual bool wantsExcept() { return false; }
  virtual bool hasBufferedInput() = 0;
  virtual bool isClosed() = 0;
  // Read by nothing: the wait never changes a socket's blocking mode, so none is restored.
  virtual bool keepsBlocking() { return false; }
  virtual void handleRead() = 0;
  virtual void handleWrite() = 0;
  virtual void handleExcept() {}
  virtual void handleBufferedInput() = 0;
  virtual void handleClosed() = 0;
};

// A waitable object: a pollable descriptor (pidfd, eventfd, pipe read end); readable means signalled.
class ObjectListener : public DeleteAble {
public:
  int handle = -1;

  ObjectListener() {}
  explicit ObjectListener(int h) : handle(h) {}
  ~ObjectListener() override {}
  virtual bool isWaiting() = 0;
  virtual int getHandle() = 0;
  virtual void handleSignaled() = 0;
};

// Flagged by markCompleted and handled by the object dispatch.
class CompletionListener {
public:
  virtual ~CompletionListener() {}
  virtual uintptr_t completionKey() = 0;
  virtual void handleCompletion() = 0;
  virtual void completed(uintptr_t a, uintptr_t b) = 0;
  virtual bool canHandle() = 0;
  virtual uintptr_t sourceKey() = 0;
};

// ---- Listener arrays ----
// A flat array of listener pointers with parallel flag bytes. Removal leaves a hole (null);
// an iteration bracket (beginIteration/endIteration) defers compaction to the outermost end,
// which moves the last entry into each hole. Entries added during a pass lie at or beyond the
// count the pass started with; passes read the count afresh.
template <typename L, int NFlags> class ListenerArray {
public:
  ListenerArray();
  ~ListenerArray();
  ListenerArray(const ListenerArray &) = delete;
  ListenerArray &operator=(const ListenerArray &) = delete;

  void add(L *listener);            // at the end, flags clear
  bool remove(L *listener);         // every entry of it becomes a hole; whether one was found
  void beginIteration() { ++_depth; }
  void endIteration();
  int32_t count() const { return _count; }  // holes included
  int32_t capacity() const { return _capacity; }
  int32_t depth() const { return _depth; }
  L *at(int32_t i) const { return _items[i]; }
  int32_t find(const L *listener) const;  // first position, -1 when absent
  unsigned char &flag(int which, int32_t i) { return _flags[which][i]; }
  unsigned char flag(int which, int32_t i) const { return _flags[which][i]; }

private:
  L **_items;
  unsigned char *_flags[NFlags];
  int32_t _count;
  int32_t _capacity;
  int32_t _depth;
};

extern template class ListenerArray<SocketListener, 3>;
extern template class ListenerArray<ObjectListener, 1>;
extern template class ListenerArray<CompletionListener, 1>;

enum { SOCKET_FLAG_READ = 0, SOCKET_FLAG_WRITE = 1, SOCKET_FLAG_EXCEPT = 2 };
class SocketListenerSet : public ListenerArray<SocketListener, 3> {};
class ObjectListenerSet : public ListenerArray<ObjectListener, 1> {};          // flag 0: signalled
class CompletionListenerSet : public ListenerArray<CompletionListener, 1> {};  // flag 0: completed

// ---- Timer queue ----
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
  // Unlinks and returns the first due entry (the first eligible one during retries), or null.
  TimerEntry *popDue(uint32_t now, bool duringRetry);
  // Unlinks and frees every entry of the listener; whether there was one.
  bool remove(TimerListener *listener);
  // Interval of the listener's first entry, -1 when it has none.
  int64_t interval(const TimerListener *listener) const;
  // Milliseconds until the first (eligible) entry is due, 0 when overdue, -1 when none.
  int32_t msUntilNext(uint32_t now, bool duringRetry) const;
  TimerEntry *findId(uint64_t id) const;
  bool contains(uint64_t id) const { return findId(id) != nullptr; }
  int32_t count() const;
  bool empty() const { return _head.next == nullptr; }
  const TimerEntry *first() const { return _head.next; }

private:
  const TimerEntry *candidate(bool duringRetry, const TimerEntry **before) const;
  void unlinkAfter(TimerEntry *before);

  TimerEntry _head;  // holds no timer
  TimerEntry *_last;
  uint64_t _next_id;
};

// ---- The notifier ----
class IdleNotifier : public DeleteAble {
public:
  explicit IdleNotifier(bool global = false);
  ~IdleNotifier() override;
  IdleNotifier(const IdleNotifier &) = delete;
  IdleNotifier &operator=(const IdleNotifier &) = delete;

  // Made on the first call; null once it has been destroyed.
  static IdleNotifier *getGlobalNotifier();

  // Socket entries (holes included) + idlers + timer entries.
  int32_t listenerCount() const;

  void addIdler(Idler *idler);
  void removeIdler(Idler *idler);
  // Registers at most once; registering again clears the pending flags.
  void addSocketListener(SocketListener *listener);
  void removeSocketListener(SocketListener *listener);
  void addTimer(TimerListener *listener, uint32_t ms);
  bool removeTimer(TimerListener *listener);
  int64_t getTimerInterval(TimerListener *listener) const;
  bool resetTimer(TimerListener *listener, uint32_t ms);
  void addObjectListener(ObjectListener *listener);
  bool removeObjectListener(ObjectListener *listener);
  void addCompletionListener(CompletionListener *listener);
  bool removeCompletionListener(CompletionListener *listener);
  void setAlwaysWait(bool on) { _always_wait = on; }
  bool getAlwaysWait() const { return _always_wait; }

  // One loop step.
  void notifyIdle(bool duringRetry);
  void notifyTimers(bool duringRetry);
  // Dispatches what is pending, else sleeps at most timeoutMs (negative: without limit) in one
  // poll, asks the listeners again with a zero-timeout poll and dispatches.
  void notifySocketActivity(int timeoutMs, bool dispatch, bool duringRetry);
  int32_t msUntilNextTimer(bool duringRetry) const;

  // Run the handlers of pending events; whether any ran.
  bool dispatchPendingSockets();
  bool dispatchPendingObjects();
  bool anySocketReady();
  bool anyBufferedInput();

  // Completions: the completionKey of the first listener whose sourceKey is key (0 for key 0 or
  // none); markCompleted flags and tells every listener whose completionKey is key.
  uintptr_t findCompletionKey(uintptr_t key);
  void markCompleted(uintptr_t key, uintptr_t a, uintptr_t b);

  // Inspection.
  const SocketListenerSet &socketListeners() const { return _sockets; }
  const ObjectListenerSet &objectListeners() const { return _objects; }
  const CompletionListenerSet &completionListeners() const { return _completions; }
  const TimerQueue &timers() const { return _timers; }
  int32_t idlerCount() const { return static_cast<int32_t>(_idlers.size()); }

private:
  struct AddressLess {
    bool operator()(const Idler *a, const Idler *b) const {
      return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    }
  };
  // What socket entry i waits for: a listener without a socket has its wanted flags set and,
  // like one with buffered input, sets *now; the result is the poll events of one with a socket.
  short askInterest(int32_t i, SocketListener *listener, bool *now);
  // Readiness of the socket entries below limit, asked afresh, by a zero-timeout poll.
  bool pollReadiness(struct pollfd *polls, int32_t *slots, int32_t limit);

  // Idler -> generation of its registration: an idler registered during a pass (even at the
  // address of one removed in it) is called from the next pass on.
  std::map<Idler *, uint64_t, AddressLess> _idlers;
  uint64_t _idler_generation = 0;
  SocketListenerSet _sockets;
  TimerQueue _timers;
  bool _always_wait = false;
  ObjectListenerSet _objects;
  CompletionListenerSet _completions;
};

// ---- Test support ----
// The poll of the socket step (both the sleep and the readiness pass). Tests replace it.
typedef int (*ut_idle_poll_fn_t)(struct pollfd *fds, nfds_t count, int timeout_ms);
extern ut_idle_poll_fn_t ut_idle_poll_fn;
