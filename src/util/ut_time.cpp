#include "util/ut_time.h"

#include <time.h>

#include "util/ut_idle.h"

namespace {

int64_t realtime_us() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Floor division, so that an instant before 1970 still maps to the millisecond that holds it.
int64_t floor_div(int64_t value, int64_t by) {
  int64_t q = value / by;
  return (value % by < 0) ? q - 1 : q;
}

}  // namespace

int64_t (*ut_unix_time_us_source)(void) = realtime_us;

void ut_time_reset_wall_clock(void) { ut_unix_time_us_source = realtime_us; }

uint32_t ut_get_tick_count(void) { return ut_tick_fn(); }

uint64_t ut_time_ms(void) {
  return static_cast<uint64_t>(floor_div(ut_unix_time_us_source(), 1000)) + UT_EPOCH_1601_MS;
}

uint64_t ut_time_us(void) {
  return static_cast<uint64_t>(ut_unix_time_us_source()) + UT_EPOCH_1601_MS * 1000;
}
