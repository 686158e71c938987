// The notifier: one step of the event loop at a time, in the order notifyIdle, notifyTimers,
// notifySocketActivity. Handlers run from inside the steps and may add or remove any listener or
// drive a nested step; removal leaves holes that every pass skips, and arrays are compacted only
// when the outermost pass over them ends.
//
// A notifier holds its listeners by pointer and owns none of them (see util/ut_listeners.h for the
// lifetime rule). Times are milliseconds; a negative time-out waits without limit.
#pragma once
#include <poll.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "util/ut_exit_registry.h"
#include "util/ut_listener_array.h"
#include "util/ut_listeners.h"
#include "util/ut_time.h"
#include "util/ut_timerqueue.h"

class IdleNotifier : public DeleteAble {
public:
  explicit IdleNotifier(bool global = false);
  ~IdleNotifier() override;
  IdleNotifier(const IdleNotifier &) = delete;
  IdleNotifier &operator=(const IdleNotifier &) = delete;

  // Made on the first call; null once it has been destroyed.
  static IdleNotifier *getGlobalNotifier();
  // Destroys the global notifier, if one was made, when the module that holds it goes (the
  // service library's unload).
  static void releaseGlobalNotifier();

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
  struct RegisteredIdler {
    Idler *idler;
    uint64_t generation;  // of its registration
  };
  // Index of the first idler at an address above (or, with `orEqual`, at) the given one.
  size_t idlerIndexAfter(const Idler *idler, bool orEqual) const;
  // What socket entry i waits for: a listener without a socket has its wanted flags set and,
  // like one with buffered input, sets *now; the result is the poll events of one with a socket.
  short askInterest(int32_t i, SocketListener *listener, bool *now);
  // The steps of notifySocketActivity.
  struct SocketWait;
  // Dispatches what is pending and cuts *timeoutMs by the next timer; false when the step ends here.
  bool socketStepTimeout(int *timeoutMs, bool dispatch, bool duringRetry);
  // Poll entries of the sockets below limit (each listener asked once per step); whether a
  // listener without a socket was flagged.
  bool collectSocketInterest(SocketWait &wait, int32_t limit);
  // Poll entries of the waited-for objects below limit.
  void collectObjectHandles(SocketWait &wait, int32_t limit);
  // The one sleeping poll; whether an object was flagged signalled. *answered: the poll took no
  // time-out and succeeded, so its socket entries are the readiness of this step.
  bool sleepAndFlagObjects(SocketWait &wait, int timeoutMs, bool *answered);
  // Readiness of the collected sockets: a zero-timeout poll of their entries unless `answered`;
  // whether any was flagged.
  bool flagReadiness(SocketWait &wait, bool answered);

  // Idlers in address order with the generation of their registration: an idler registered
  // during a pass (even at the address of one removed in it) is called from the next pass on.
  // A pass walks the array in place; a change to it (counted in _idler_changes) makes the pass
  // find its place again by address.
  std::vector<RegisteredIdler> _idlers;
  uint64_t _idler_generation = 0;
  uint64_t _idler_changes = 0;
  // Storage of the socket step, kept for reuse while no step is using it.
  std::vector<struct pollfd> _step_polls;
  std::vector<int32_t> _step_slots;
  std::vector<int32_t> _step_positions;
  bool _step_storage_busy = false;
  // Due timers of the timer passes in progress, one list per nesting depth, kept for reuse.
  std::vector<std::vector<uint64_t>> _due_ids;
  std::vector<TimerEntry *> _due_entries;  // entries being rescheduled, before any callback
  size_t _timer_depth = 0;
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
