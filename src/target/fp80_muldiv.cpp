// Product and quotient of the 80-bit working format.
//
// Both round to nearest even at 64 bits; a result below the normal range is then shifted right
// with the shifted-out bits dropped, and `round_state` keeps the state of the full-precision
// rounding.
#include "target/fp80.h"
#include "target/fpemu_bits.h"

namespace {

bool is_zero_bits(int e, uint64_t m) { return e == 0 && m == 0; }

// Rounds mant with the given guard and sticky, then stores by the product's and quotient's rules.
void round_and_store(fpemu_value *out, int sign, int e, uint64_t mant, bool guard, bool sticky) {
  int state = guard || sticky ? FPEMU_ROUNDED_DOWN : FPEMU_EXACT;
  if (guard && (sticky || (mant & 1))) {
    state = FPEMU_ROUNDED_UP;
    if (++mant == 0) {
      mant = 1ull << 63;
      e++;
    }
  }
  if (mant == 0) {
    e = 0;
  } else {
    int z = __builtin_clzll(mant);
    mant <<= z;
    e -= z;
  }
  if (e >= FP_EXP_MAX) {
    fp80_put(out, sign, FP_EXP_MAX, 1ull << 63, state);
  } else if (e < -66) {
    fp80_put(out, sign, 0, 0, state);
  } else if (e < 1) {
    fp80_put(out, sign, 0, fp_shr64(mant, 1 - e), state);
  } else {
    fp80_put(out, sign, e, mant, state);
  }
}

// Brings a nonzero significand's top bit to bit 63; returns the effective exponent.
int normalise(int field, uint64_t *mant) {
  int z = __builtin_clzll(*mant);
  *mant <<= z;
  return (field ? field : 1) - z;
}

}  // namespace

void fp80_mul(const fpemu_value *a, const fpemu_value *b, fpemu_value *out) {
  int ea = fp80_exp(a), eb = fp80_exp(b);
  uint64_t ma = fp80_mant(a), mb = fp80_mant(b);
  int sign = fp80_neg_bit(a) ^ fp80_neg_bit(b);
  if (fp_is_nan_bits(ea, ma))
    return fp80_put(out, sign, ea, ma, 0);
  if (fp_is_nan_bits(eb, mb))
    return fp80_put(out, sign, eb, mb, 0);
  if (ea == FP_EXP_MAX || eb == FP_EXP_MAX) {
    if (is_zero_bits(ea, ma) || is_zero_bits(eb, mb)) {
      fp80_make_nan(out, FP_NAN_ZERO_INF);
      out->x.sign_exp |= (uint16_t)((ea == FP_EXP_MAX ? fp80_neg_bit(a) : fp80_neg_bit(b)) << 15);
      return;
    }
    return fp80_put(out, sign, FP_EXP_MAX, 1ull << 63, 0);
  }
  int e = (ea ? ea : 1) + (eb ? eb : 1) - 16382;
  u128 p = (u128)ma * mb;
  // Up to 15 normalising shifts of the kept 80 bits (64 + the 16-bit extension).
  if (p) {
    int z = fp_clz128(p);
    int sh = z < 15 ? z : 15;
    p <<= sh;
    e -= sh;
  }
  uint64_t low = (uint64_t)p;
  round_and_store(out, sign, e, (uint64_t)(p >> 64), low >> 63, (low << 1) != 0);
}

void fp80_div(const fpemu_value *a, const fpemu_value *b, fpemu_value *out) {
  int ea = fp80_exp(a), eb = fp80_exp(b);
  uint64_t ma = fp80_mant(a), mb = fp80_mant(b);
  int sign = fp80_neg_bit(a) ^ fp80_neg_bit(b);
  if (ea != FP_EXP_MAX && eb != FP_EXP_MAX) {
    bool za = is_zero_bits(ea, ma), zb = is_zero_bits(eb, mb);
    if (za && zb)
      return fp80_make_nan(out, FP_NAN_DIV);
    if (zb)
      return fp80_put(out, sign, FP_EXP_MAX, 1ull << 63, 0);
    if (za)
      return fp80_put(out, sign, 0, 0, 0);
  } else {
    if (fp_is_nan_bits(ea, ma))
      return fp80_put(out, sign, ea, ma, 0);
    if (fp_is_nan_bits(eb, mb))
      return fp80_put(out, sign, eb, mb, 0);
    if (ea == FP_EXP_MAX && eb == FP_EXP_MAX) {
      fp80_make_nan(out, FP_NAN_DIV);
      out->x.sign_exp |= (uint16_t)(sign << 15);
      return;
    }
    if (ea == FP_EXP_MAX)
      return fp80_put(out, sign, FP_EXP_MAX, 1ull << 63, 0);
    return fp80_put(out, sign, 0, 0, 0);
  }
  if (ma == 0 || mb == 0) {  // a nonzero exponent over a zero significand: not a number we divide
    return fp80_put(out, sign, 0, 0, 0);
  }
  int xa = normalise(ea, &ma), xb = normalise(eb, &mb);
  int e = xa - xb + FP_BIAS;
  uint64_t q, rem;
  bool guard;
  if (ma >= mb) {
    // Quotient in [1, 2): one integer bit, 63 fraction bits, then the guard.
    uint64_t frac = fp_div128(ma - mb, 0, mb, &rem);
    q = 1ull << 63 | frac >> 1;
    guard = frac & 1;
  } else {
    q = fp_div128(ma, 0, mb, &rem);
    e--;
    u128 twice = (u128)rem << 1;
    guard = twice >= mb;
    if (guard)
      rem = (uint64_t)(twice - mb);
  }
  round_and_store(out, sign, e, q, guard, rem != 0);
}
