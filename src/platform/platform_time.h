// Clocks of the host: monotonic 32-bit millisecond ticks, wall time, the time-stamp counter.
#pragma once
#include <stdint.h>

uint32_t platform_tick_ms(void);
int64_t platform_unix_time_ms(void);
uint64_t platform_timestamp_counter(void);
