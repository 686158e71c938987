// The two process-wide settings, the rounding decisions, relations and the format parameters.
#include <string.h>

#include "target/fpemu.h"
#include "target/fpemu_shared.h"
#include "target/fpemu_testing.h"

namespace {
// Plain globals read by every dispatch: a change must not race with other threads, and values made
// under the old format would be read with the wrong layout afterwards.
int working_format = 5;
bool flush_to_zero = false;
}  // namespace

int fpemu_working_format(void) { return working_format; }
bool fpemu_flush_to_zero(void) { return flush_to_zero; }

void fpemu_set_settings_for_test(int format, bool flush) {
  working_format = format;
  flush_to_zero = flush;
}

// Returns the step, -1, 0 or 1, to add to the kept magnitude. `prior` tells how an earlier
// rounding left the value: 1 above the true one, 2 below, 0 exact. If 5 is kept with no lost bits
// and prior 1, the true value is just under 5, so rounding toward zero gives 4.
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
      // An apparent tie is not one after an earlier rounding: with prior 1 the true value is under
      // the half and stays down, with prior 2 it is over and goes up. Only prior 0 leaves the tie
      // to the lowest bit.
      if (prior == 1)
        return guard && sticky;
      if (prior == 2)
        return guard ? 1 : 0;
      return guard && (sticky || lowest);
    case FPEMU_ROUND_NEAREST_AWAY:
      if (prior == 1)
        return guard && sticky;
      return guard ? 1 : 0;
    default:
      return 0;
  }
}

void fpemu_format_params(int *min_exp, int *max_exp, int *bits, int format) {
  struct row {
    int min_exp, max_exp, bits;
  };
  static const row rows[] = {
      {-125, 128, 24}, {-1021, 1024, 53}, {-16381, 16384, 64}, {-16381, 16384, 128}, {-16381, 16384, 128}};
  if (format < FPEMU_SINGLE || format > FPEMU_DOUBLE_DOUBLE)
    return;
  // The rows are found by position, so they must follow the order of the format constants from
  // FPEMU_SINGLE on. Formats outside the range leave the outputs unwritten.
  const row &r = rows[format - FPEMU_SINGLE];
  *min_exp = r.min_exp;
  *max_exp = r.max_exp;
  *bits = r.bits;
}

bool fpemu_half_code_up(int code, bool guard, bool sticky, bool lowest, int negative) {
  switch (code) {
    case 0:
      // On a tie the lowest kept bit decides: 2.5 stays 2, 3.5 becomes 4.
      return guard && (sticky || lowest);
    case 1:
      return guard && sticky;
    case 2:
      return guard;
    case 4:
      return (guard || sticky) && !negative;
    case 5:
      return (guard || sticky) && negative;
    default:
      return false;
  }
}

int fpemu_relation_of(int compared, int relation) {
  // This must come before the switch, since 2 would pass as greater in relations 3 and 4. An
  // unordered pair satisfies "not equal" alone.
  if (compared == 2)
    return relation == 5;
  switch (relation) {
    case 0:
      return compared < 0;
    case 1:
      return compared <= 0;
    case 2:
      return compared == 0;
    case 3:
      return compared >= 0;
    case 4:
      return compared > 0;
    case 5:
      return compared != 0;
    default:
      return 0;
  }
}

void fpemu_native_flag(bool finite_nonzero, uint64_t *bits, int frac_bits, int exp_bits, int *flag) {
  if (!flag)
    return;
  uint64_t frac_mask = (1ull << frac_bits) - 1;
  uint64_t exp_field = (*bits >> frac_bits) & ((1ull << exp_bits) - 1);
  // An incoming -2 asks for subnormal results to be flushed; the sign bit survives. Other values
  // skip the flush and stay unless the test below sets 1. With a null flag neither happens.
  if (*flag == -2) {
    if (finite_nonzero && exp_field == 0 && (*bits & frac_mask)) {
      *bits &= ~frac_mask;
      *flag = 1;
    } else {
      *flag = 0;
    }
  }
  bool zero = exp_field == 0 && (*bits & frac_mask) == 0;
  bool inf = exp_field == (1ull << exp_bits) - 1 && (*bits & frac_mask) == 0;
  // A finite nonzero source that ended as zero or infinity has underflowed or overflowed.
  if (finite_nonzero && (zero || inf))
    *flag = 1;
}

double fpemu_native_double(uint64_t bits, bool finite_nonzero, int *flag) {
  fpemu_native_flag(finite_nonzero, &bits, 52, 11, flag);
  double r;
  memcpy(&r, &bits, 8);
  return r;
}

float fpemu_native_single(uint32_t bits, bool finite_nonzero, int *flag) {
  uint64_t wide = bits;
  fpemu_native_flag(finite_nonzero, &wide, 23, 8, flag);
  // Narrowing loses nothing, because the flush can only clear the low 23 bits.
  uint32_t narrow = (uint32_t)wide;
  float r;
  memcpy(&r, &narrow, 4);
  return r;
}
