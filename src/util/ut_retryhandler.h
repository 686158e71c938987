// Bounded retry loops. The user of a RetryHandler attempts or tests the awaited thing and, between
// attempts, asks retryOp whether another attempt may follow and lets wait spend one slice:
//
//   handler->start();
//   for (;;) {
//     handler->wait();
//     if (done()) break;
//     if (!handler->retryOp()) { failed = true; break; }
//   }
//   handler->finish();
//
// retryOp says no when a RetryCondition vetoes, when the process-wide time-to-die has run out or
// when the handler's time limit has run out since start.
#pragma once
#include <stdint.h>

#include <set>

#include "util/ut_list.h"

class IdleNotifier;

class RetryCondition {
public:
  virtual ~RetryCondition() {}
  // False vetoes further attempts.
  virtual bool allowRetry() = 0;
};

class RetryHandler {
public:
  enum : int32_t {
    kNoTimeLimit = -1,
    kDefaultTimeLimitMs = 15000,
    // Limits above this are milliseconds plus this value; 1 to this value count default periods.
    kMillisecondLimitBase = 1000000,
  };
  // Time-to-die value that means off.
  static const uint32_t kTimeToDieOff = 0xFFFFFFFFu;

  // No time limit.
  RetryHandler();
  // -1: the default 15000 ms; 1 to 1000000: that many periods of 15000 ms; above 1000000:
  // (limit - 1000000) ms. Limits that do not fit 31 bits are clamped to INT32_MAX ms. A limit of 0
  // or below -1 gives the default.
  explicit RetryHandler(int limit);
  // Deletes the owned conditions (oldest first, after uninstalling them); warns when conditions
  // that it does not own are still installed, and leaves those alone.
  virtual ~RetryHandler();

  RetryHandler(const RetryHandler &) = delete;
  RetryHandler &operator=(const RetryHandler &) = delete;

  // With a time limit, the limit counts from now.
  virtual void start();
  virtual bool retryOp();
  virtual void finish() {}
  virtual void restart() { start(); }
  // Spends one slice of waiting.
  virtual void wait() = 0;
  virtual bool extraFlag() { return false; }

  int32_t getTimeLimit() const { return m_timeLimit; }
  void setTimeLimit(int32_t ms) { m_timeLimit = ms; }
  uint32_t getStartTick() const { return m_startTick; }

  // To the front of the installed list; false with a warning when it is installed already.
  bool installCondition(RetryCondition *condition);
  // Removes every installation (warning for each after the first); whether there was one.
  bool uninstallCondition(RetryCondition *condition);
  // Installs the condition and hands it to the handler, which deletes it when it goes.
  bool installOwnedCondition(RetryCondition *condition);
  int installedConditionCount() const { return m_installed.count; }

  // The process-wide time-to-die: `seconds` from now (kTimeToDieOff turns it off).
  static void setTimeToDie(uint32_t seconds);
  static bool isTimeToDie();

  // The time limit that a constructor limit stands for (kNoTimeLimit never results).
  static int32_t timeLimitFor(int limit);

protected:
  int32_t m_timeLimit;   // ms; kNoTimeLimit: none
  uint32_t m_startTick;  // tick of the loop in progress; 0xFFFFFFFF before start
  UTList m_installed;    // RetryCondition*, newest first
  UTList m_owned;        // RetryCondition*, oldest first

private:
  static bool timeToDieExpired(uint32_t now);

  UTList m_spare;  // nodes of uninstalled conditions, kept so that a warm install allocates none
};

// Waits by running event-loop steps: one step of each of its notifiers per wait (idlers, the
// timers that run during retries, one socket step of at most a slice), or a sleep of one slice
// when it has none. The notifiers are not owned.
class IdleNotifierRetryHandler : public RetryHandler {
public:
  // No time limit.
  IdleNotifierRetryHandler(int sliceMs, IdleNotifier *notifier);
  // The time limit as RetryHandler(limit).
  IdleNotifierRetryHandler(int limit, int sliceMs, IdleNotifier *notifier);
  ~IdleNotifierRetryHandler() override {}

  void wait() override;
  bool extraFlag() override { return false; }

  void setSlice(int ms) { m_slice = ms; }
  int getSlice() const { return m_slice; }
  void addNotifier(IdleNotifier *notifier);
  // Whether it was in the set.
  bool removeNotifier(IdleNotifier *notifier);
  size_t notifierCount() const { return m_notifiers.size(); }

private:
  int32_t m_slice;                       // ms
  std::set<IdleNotifier *> m_notifiers;  // by address
};
