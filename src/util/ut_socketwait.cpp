// The socket step of the event loop: pending dispatch, one poll that sleeps until a socket or
// object handle is ready or the time-out ends, a zero-timeout poll that takes readiness afresh,
// then dispatch. Also the object and completion dispatch.
#include <errno.h>
#include <string.h>

#include <vector>

#include "general/gen_core.h"
#include "general/gen_format.h"
#include "general/gen_switch.h"
#include "util/ut_callstats.h"
#include "util/ut_idle.h"
#include "util/ut_idle_internal.h"

using ut_idle_internal::Bracket;

// On: object and completion events are dispatched only in steps without pending socket events,
// and that does not end the step. Off: they are dispatched together with the socket events.
ZSWITCH_DEFINE(FixSocketActivityStarvation, 1);
ZSWITCH_DEFINE(FixNotifySocketActivityObjectSignal, 1);

namespace {

// The poll events that make a descriptor ready for each interest, as select decides.
const short read_ready = POLLIN | POLLRDNORM | POLLRDBAND | POLLHUP | POLLERR;
const short write_ready = POLLOUT | POLLWRNORM | POLLWRBAND | POLLERR;
const short except_ready = POLLPRI;
// An object handle is signalled when it is readable (a pidfd of an ended process, an eventfd
// with a count, a pipe with data or without writers).
const short object_signalled = POLLIN | POLLHUP | POLLERR;

// Written without the message printer's prefix.
void report_wait_failed(int error) {
  char line[512];
  int n = gen_snprintf(line, sizeof line, "Wait failed: %s\n", strerror(error));
  if (n < 0)
    return;
  size_t length = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
  gen_write_stderr_raw(line, length);
}

}  // namespace

short IdleNotifier::askInterest(int32_t i, SocketListener *listener, bool *now) {
  struct Interest {
    bool (SocketListener::*wants)();
    short events;
    int flag;
  };
  static const Interest interests[] = {
      {&SocketListener::wantsWrite, POLLOUT, SOCKET_FLAG_WRITE},
      {&SocketListener::wantsExcept, POLLPRI, SOCKET_FLAG_EXCEPT},
      {&SocketListener::wantsRead, POLLIN, SOCKET_FLAG_READ},
  };
  bool uses = listener->usesSocket();
  short events = 0;
  for (const Interest &interest : interests) {
    if (!(listener->*interest.wants)())
      continue;
    if (uses) {
      events |= interest.events;
    } else {
      _sockets.flag(interest.flag, i) = 1;
      *now = true;
    }
  }
  if (listener->hasBufferedInput())
    *now = true;
  return events;
}

// The descriptors of one socket step: socket interest first, then the object handles. The
// notifier's storage is borrowed when no other step holds it, so a steady loop allocates nothing.
struct IdleNotifier::SocketWait {
  SocketWait(IdleNotifier &notifier, int32_t sockets, int32_t objects)
      : owner(notifier), borrowed(!notifier._step_storage_busy),
        polls(borrowed ? notifier._step_polls : ownPolls), slots(borrowed ? notifier._step_slots : ownSlots),
        positions(borrowed ? notifier._step_positions : ownPositions) {
    if (borrowed)
      owner._step_storage_busy = true;
    polls.resize(static_cast<size_t>(sockets) + static_cast<size_t>(objects));
    slots.assign(static_cast<size_t>(sockets), -1);
    positions.resize(static_cast<size_t>(objects));
  }
  ~SocketWait() {
    if (borrowed)
      owner._step_storage_busy = false;
  }
  SocketWait(const SocketWait &) = delete;
  SocketWait &operator=(const SocketWait &) = delete;

  IdleNotifier &owner;
  bool borrowed;
  std::vector<pollfd> ownPolls;
  std::vector<int32_t> ownSlots, ownPositions;
  std::vector<pollfd> &polls;
  std::vector<int32_t> &slots;      // poll entry of each socket entry, -1 for none
  std::vector<int32_t> &positions;  // object position of each handle
  nfds_t count = 0;
  nfds_t firstHandle = 0;
  int32_t handles = 0;
};

bool IdleNotifier::socketStepTimeout(int *timeoutMs, bool dispatch, bool duringRetry) {
  if (dispatch) {
    if (dispatchPendingSockets())
      return false;
    if (ZSwitch_IsOn(&FixSocketActivityStarvation) && dispatchPendingObjects())
      *timeoutMs = 0;
  } else if (anySocketReady()) {
    *timeoutMs = 0;
  }
  // Only a positive time-out is cut by the next timer.
  if (*timeoutMs > 0) {
    int32_t next = msUntilNextTimer(duringRetry);
    if (next >= 0 && next < *timeoutMs)
      *timeoutMs = next;
  }
  return dispatch || *timeoutMs > 0 || _always_wait;
}

bool IdleNotifier::collectSocketInterest(SocketWait &wait, int32_t sockets) {
  bool now_any = false;
  for (int32_t i = 0; i < sockets && i < _sockets.count(); ++i) {
    SocketListener *listener = _sockets.at(i);
    if (!listener)
      continue;
    bool now = false;
    if (short events = askInterest(i, listener, &now)) {
      wait.slots[static_cast<size_t>(i)] = static_cast<int32_t>(wait.count);
      wait.polls[wait.count++] = pollfd{listener->getSocket(), events, 0};
    }
    now_any |= now;
  }
  return now_any;
}

void IdleNotifier::collectObjectHandles(SocketWait &wait, int32_t objects) {
  wait.firstHandle = wait.count;
  for (int32_t j = 0; j < objects && j < _objects.count(); ++j) {
    ObjectListener *object = _objects.at(j);
    if (!object || !object->isWaiting())
      continue;
    wait.positions[static_cast<size_t>(wait.handles++)] = j;
    wait.polls[wait.count++] = pollfd{object->getHandle(), POLLIN, 0};
  }
}

bool IdleNotifier::sleepAndFlagObjects(SocketWait &wait, int timeoutMs, bool *answered) {
  *answered = false;
  if (wait.count == 0 && timeoutMs == 0)
    return false;
  int r = ut_idle_poll_fn(wait.polls.data(), wait.count, timeoutMs < 0 ? -1 : timeoutMs);
  *answered = r >= 0 && timeoutMs == 0;
  if (r < 0) {
    if (errno != EINTR)  // a signal counts as the time-out
      report_wait_failed(errno);
    return false;
  }
  bool flagged = false, invalid = false;
  for (int32_t k = 0; r > 0 && k < wait.handles; ++k) {
    short revents = wait.polls[wait.firstHandle + static_cast<nfds_t>(k)].revents;
    if (revents & POLLNVAL) {
      invalid = true;
    } else if (revents & object_signalled) {
      _objects.flag(0, wait.positions[static_cast<size_t>(k)]) = 1;
      flagged = true;
    }
  }
  if (invalid)
    report_wait_failed(EBADF);
  return flagged;
}

void IdleNotifier::notifySocketActivity(int timeoutMs, bool dispatch, bool duringRetry) {
  UT_TRACED_CALL("void IdleNotifier::notifySocketActivity(signed int, bool, bool)");
  if (!socketStepTimeout(&timeoutMs, dispatch, duringRetry))
    return;

  Bracket<SocketListenerSet> bracket(_sockets);
  int32_t sockets = _sockets.count();
  int32_t objects = _objects.count();
  SocketWait wait(*this, sockets, objects);
  // Listeners without a socket are flagged now and keep the step from sleeping.
  bool activity = collectSocketInterest(wait, sockets);
  if (activity)
    timeoutMs = 0;
  collectObjectHandles(wait, objects);
  // Socket readiness seen in the sleep only ends it; objects are flagged from it.
  bool answered = false;
  activity |= sleepAndFlagObjects(wait, timeoutMs, &answered);
  // Readiness, asked afresh after a sleep; a poll that did not sleep already answered it.
  activity |= flagReadiness(wait, answered);

  if (dispatch && activity)
    dispatchPendingSockets();
}

bool IdleNotifier::flagReadiness(SocketWait &wait, bool answered) {
  nfds_t n = wait.firstHandle;
  if (n == 0)
    return false;
  if (!answered) {
    for (nfds_t k = 0; k < n; ++k)
      wait.polls[k].revents = 0;
    // A failing poll counts as nothing ready.
    if (ut_idle_poll_fn(wait.polls.data(), n, 0) <= 0)
      return false;
  }
  bool activity = false;
  int32_t limit = static_cast<int32_t>(wait.slots.size());
  for (int32_t i = 0; i < limit && i < _sockets.count(); ++i) {
    int32_t slot = wait.slots[static_cast<size_t>(i)];
    if (slot < 0 || !_sockets.at(i))
      continue;
    const pollfd &p = wait.polls[static_cast<size_t>(slot)];
    if ((p.events & POLLIN) && (p.revents & read_ready))
      _sockets.flag(SOCKET_FLAG_READ, i) = 1, activity = true;
    if ((p.events & POLLPRI) && (p.revents & except_ready))
      _sockets.flag(SOCKET_FLAG_EXCEPT, i) = 1, activity = true;
    if ((p.events & POLLOUT) && (p.revents & write_ready))
      _sockets.flag(SOCKET_FLAG_WRITE, i) = 1, activity = true;
  }
  return activity;
}

bool IdleNotifier::dispatchPendingSockets() {
  struct Flagged {
    int flag;
    void (SocketListener::*handle)();
  };
  static const Flagged flagged[] = {
      {SOCKET_FLAG_READ, &SocketListener::handleRead},
      {SOCKET_FLAG_EXCEPT, &SocketListener::handleExcept},
      {SOCKET_FLAG_WRITE, &SocketListener::handleWrite},
  };
  bool ran = false;
  {
    Bracket<SocketListenerSet> bracket(_sockets);
    for (int32_t i = 0; i < _sockets.count(); ++i) {
      SocketListener *listener = _sockets.at(i);
      if (!listener)
        continue;
      // Each flag is cleared before its handler, so a nested step does not run it again; once
      // the entry has become a hole its remaining handlers are skipped (the listener may be gone).
      bool gone = false;
      for (const Flagged &f : flagged) {
        if (!_sockets.flag(f.flag, i))
          continue;
        _sockets.flag(f.flag, i) = 0;
        (listener->*f.handle)();
        ran = true;
        if ((gone = _sockets.at(i) != listener))
          break;
      }
      if (gone)
        continue;
      if (listener->hasBufferedInput()) {
        listener->handleBufferedInput();
        ran = true;
        if (_sockets.at(i) != listener)
          continue;
      }
      if (listener->isClosed()) {
        listener->handleClosed();
        ran = true;
      }
    }
  }
  if (!ZSwitch_IsOn(&FixSocketActivityStarvation) && dispatchPendingObjects())
    ran = true;
  return ran;
}

bool IdleNotifier::dispatchPendingObjects() {
  bool ran = false;
  {
    Bracket<ObjectListenerSet> bracket(_objects);
    for (int32_t j = 0; j < _objects.count(); ++j) {
      ObjectListener *object = _objects.at(j);
      if (!object || !_objects.flag(0, j))
        continue;
      _objects.flag(0, j) = 0;
      object->handleSignaled();
      ran = true;
    }
  }
  {
    Bracket<CompletionListenerSet> bracket(_completions);
    for (int32_t j = 0; j < _completions.count(); ++j) {
      CompletionListener *listener = _completions.at(j);
      if (!listener || !_completions.flag(0, j) || !listener->canHandle())
        continue;
      _completions.flag(0, j) = 0;
      listener->handleCompletion();
      ran = true;
    }
  }
  return ran;
}

bool IdleNotifier::anySocketReady() {
  for (int32_t i = 0; i < _sockets.count(); ++i) {
    SocketListener *listener = _sockets.at(i);
    if (!listener)
      continue;
    if (_sockets.flag(SOCKET_FLAG_READ, i) || _sockets.flag(SOCKET_FLAG_EXCEPT, i) ||
        _sockets.flag(SOCKET_FLAG_WRITE, i) || listener->hasBufferedInput() || listener->isClosed())
      return true;
  }
  return false;
}

bool IdleNotifier::anyBufferedInput() {
  for (int32_t i = 0; i < _sockets.count(); ++i) {
    SocketListener *listener = _sockets.at(i);
    if (listener && listener->hasBufferedInput())
      return true;
  }
  return false;
}

uintptr_t IdleNotifier::findCompletionKey(uintptr_t key) {
  if (key == 0)
    return 0;
  Bracket<CompletionListenerSet> bracket(_completions);
  for (int32_t j = 0; j < _completions.count(); ++j) {
    CompletionListener *listener = _completions.at(j);
    if (listener && listener->sourceKey() == key)
      return listener->completionKey();
  }
  return 0;
}

void IdleNotifier::markCompleted(uintptr_t key, uintptr_t a, uintptr_t b) {
  Bracket<CompletionListenerSet> bracket(_completions);
  for (int32_t j = 0; j < _completions.count(); ++j) {
    CompletionListener *listener = _completions.at(j);
    if (!listener || listener->completionKey() != key)
      continue;
    _completions.flag(0, j) = 1;
    listener->completed(a, b);
  }
}
