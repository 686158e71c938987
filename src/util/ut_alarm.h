// One-shot alarms on the global notifier.
//
// An AlarmHandler is made with new and owns itself once it fires: it deletes itself after alarm()
// returns. Deleting it before it fires removes its timer.
#pragma once
#include <stdint.h>

#include "util/ut_listeners.h"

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
