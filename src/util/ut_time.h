// Clocks of the utility library: the 32-bit millisecond tick and the wall clock counted from
// 1601-01-01 UTC.
#pragma once
#include <stdint.h>

// Milliseconds between 1601-01-01 and 1970-01-01 (UTC).
#define UT_EPOCH_1601_MS UINT64_C(11644473600000)

// The event loop's tick: CLOCK_MONOTONIC milliseconds, wrapping every 2^32 ms; read through
// ut_tick_fn, which tests replace. Compare two ticks only through ut_tick_diff.
typedef uint32_t (*ut_tick_fn_t)(void);
extern ut_tick_fn_t ut_tick_fn;
// a - b as a signed 32-bit value: the only way two ticks are compared.
inline int32_t ut_tick_diff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }
// The tick now (ut_tick_fn).
uint32_t ut_get_tick_count(void);
// Wall clock: milliseconds, respectively microseconds, since 1601-01-01 UTC.
uint64_t ut_time_ms(void);
uint64_t ut_time_us(void);

// Source of the wall clock: microseconds since 1970 (default CLOCK_REALTIME). Tests replace it
// and put the default back with ut_time_reset_wall_clock.
extern int64_t (*ut_unix_time_us_source)(void);
void ut_time_reset_wall_clock(void);
