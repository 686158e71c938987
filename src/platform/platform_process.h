// Process state from the host's process table, and sleeps that last their whole time.
#pragma once
#include <stdint.h>

enum platform_process_state_t {
  PLATFORM_PROCESS_ABSENT = 0,   // no process has the id
  PLATFORM_PROCESS_RUNNING = 1,  // exists and has not exited
  PLATFORM_PROCESS_ENDED = 2,    // exited, not yet reaped (a zombie)
};

// State of the process with the given id; ids below 1 are never a process.
platform_process_state_t platform_process_state(int pid);

// Sleeps the whole time; a signal handler that runs meanwhile does not shorten it.
void platform_sleep_ms(uint64_t ms);
void platform_sleep_ns(uint64_t ns);
// Never returns.
[[noreturn]] void platform_sleep_forever(void);
