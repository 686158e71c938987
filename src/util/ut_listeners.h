// The listener interfaces of the event loop: idle callbacks, timers, sockets, waitable objects and
// completions.
//
// Lifetime: a notifier holds its listeners by pointer and owns none of them. A listener must be
// removed from every notifier it was added to before it is deleted (a handler may remove, and then
// delete, any listener, itself included, from inside a step). Null is never a valid listener.
#pragma once
#include <stdint.h>

#include "util/ut_exit_registry.h"

class IdleNotifier;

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
