// The event loop of the process, one header per concept:
//   util/ut_time.h           ticks (ut_tick_fn, ut_tick_diff) and the wall clock
//   util/ut_exit_registry.h  objects deleted together at process exit
//   util/ut_listeners.h      the listener interfaces and their lifetime rule
//   util/ut_alarm.h          one-shot alarms on the global notifier
//   util/ut_listener_array.h listener arrays with flags
//   util/ut_timerqueue.h     the timer queue
//   util/ut_notifier.h       the notifier and its poll seam
// Including this header includes them all.
#pragma once

#include "util/ut_alarm.h"
#include "util/ut_exit_registry.h"
#include "util/ut_listener_array.h"
#include "util/ut_listeners.h"
#include "util/ut_notifier.h"
#include "util/ut_time.h"
#include "util/ut_timerqueue.h"
