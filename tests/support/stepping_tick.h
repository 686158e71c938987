// A scoped tick for tests whose code reads the millisecond tick through `ut_tick_fn`: while a
// SteppingTick lives, each read is `step` ms later than the previous one, so timeouts expire after
// a known number of reads and no test sleeps. The count goes on across scopes (it never steps
// back within a process); the destructor restores the tick function found at construction.
#pragma once
#include <stdint.h>

#include "support/scoped_hook.h"
#include "util/ut_time.h"

class SteppingTick {
public:
  explicit SteppingTick(uint32_t step) : m_hook(ut_tick_fn, read) { stepMs() = step; }
  SteppingTick(const SteppingTick &) = delete;
  SteppingTick &operator=(const SteppingTick &) = delete;

private:
  static uint32_t &stepMs() {
    static uint32_t step = 1;
    return step;
  }
  static uint32_t read() {
    static uint32_t tick = 5000;
    return tick += stepMs();
  }
  ScopedHook<ut_tick_fn_t> m_hook;
};
