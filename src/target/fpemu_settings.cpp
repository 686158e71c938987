// The two process-wide settings, the rounding decision and the format parameters.
#include "target/fpemu.h"
#include "target/fpemu_testing.h"

namespace {
int working_format = 5;
bool flush_to_zero = false;
}  // namespace

int fpemu_working_format(void) { return working_format; }
bool fpemu_flush_to_zero(void) { return flush_to_zero; }

void fpemu_set_settings_for_test(int format, bool flush) {
  working_format = format;
  flush_to_zero = flush;
}

int fpemu_round_decision(int mode, int prior, int guard, int sticky, int lowest, int negative) {
  bool exact_bits = !guard && !sticky;
  // A directed mode rounds a magnitude up unless the bits and the prior state show it exact; a
  // value already rounded up (prior 1) with nothing below goes one unit back down.
  auto away = [&]() { return exact_bits && prior != 2 ? 0 : 1; };
  auto toward = [&]() { return exact_bits && prior == 1 ? -1 : 0; };
  switch (mode) {
    case FPEMU_ROUND_TOWARD_ZERO:
      return toward();
    case FPEMU_ROUND_UP:
      return negative ? toward() : away();
    case FPEMU_ROUND_DOWN:
      return negative ? away() : toward();
    case FPEMU_ROUND_NEAREST_EVEN:
      if (prior == 1) return guard && sticky;
      if (prior == 2) return guard ? 1 : 0;
      return guard && (sticky || lowest);
    case FPEMU_ROUND_NEAREST_AWAY:
      if (prior == 1) return guard && sticky;
      return guard ? 1 : 0;
    default:
      return 0;
  }
}

void fpemu_format_params(int *min_exp, int *max_exp, int *bits, int format) {
  struct row {
    int min_exp, max_exp, bits;
  };
  static const row rows[] = {{-125, 128, 24}, {-1021, 1024, 53}, {-16381, 16384, 64},
                             {-16381, 16384, 128}, {-16381, 16384, 128}};
  if (format < FPEMU_SINGLE || format > FPEMU_DOUBLE_DOUBLE) return;
  const row &r = rows[format - FPEMU_SINGLE];
  *min_exp = r.min_exp;
  *max_exp = r.max_exp;
  *bits = r.bits;
}
