// The fused product and sum of the 80-bit format, through the wide format, and the moves between
// the two layouts.
#include "target/fp80.h"
#include "target/fpemu_bits.h"
#include "target/fpwide.h"

void fp80_widen(const fpemu_value *v, fpemu_value *wide) {
  uint64_t m = fp80_mant(v);
  uint16_t se = v->x.sign_exp;
  *wide = fpemu_value{};
  fpwide_put(wide, se >> 15, se & FP_EXP_MAX, (u128)m << 64);
}

void fp80_from_wide(const fpemu_value *wide, fpemu_value *out, int mode, int prior, int *state) {
  u128 m = fpwide_mant(wide);
  int sign = fpwide_neg_bit(wide), e = fpwide_exp(wide);
  uint64_t top = (uint64_t)(m >> 64), low = (uint64_t)m;
  if (e == FP_EXP_MAX) {
    // A NaN whose code bits all lie in the low half stays a NaN.
    fp80_put(out, sign, e, top | (low != 0), 0);
    *state = 0;
    return;
  }
  bool guard = low >> 63, sticky = (low << 1) != 0;
  int s = guard || sticky ? FPEMU_ROUNDED_DOWN : prior;
  switch (fpemu_round_decision(mode, prior, guard, sticky, (int)(top & 1), sign)) {
    case 1:
      s = FPEMU_ROUNDED_UP;
      if (++top == 0) {
        top = 1ull << 63;
        e++;
      } else if (e == 0 && top == 1ull << 63) {
        e = 1;
      }
      break;
    case -1:
      s = FPEMU_ROUNDED_DOWN;
      if (--top == 0x7FFFFFFFFFFFFFFFull && e > 0) {
        e--;
        if (e)
          top = ~0ull;
      }
      break;
    default:
      break;
  }
  fp80_put(out, sign, e, top, s);
  *state = s;
}

int fp80_fma(const fpemu_value *a, const fpemu_value *b, const fpemu_value *c, fpemu_value *out) {
  fpemu_value wa, wb, wc, prod, sum;
  fp80_widen(a, &wa);
  fp80_widen(b, &wb);
  fp80_widen(c, &wc);
  int state;
  fpwide_mul_core(&wa, &wb, &prod, &state);
  fpwide_add_core(&prod, &wc, &sum, &state);
  fp80_from_wide(&sum, out, FPEMU_ROUND_NEAREST_EVEN, state, &state);
  return state;
}
