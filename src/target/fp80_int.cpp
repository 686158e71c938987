// Integers, Q31, Q15 and VAX D_floating to and from the 80-bit working format.
#include "target/fp80.h"
#include "target/fpemu_bits.h"

namespace {

void from_magnitude(fpemu_value *out, int sign, uint64_t n) {
  // Zero leaves early because the count of leading zeros is undefined for it; the result is
  // positive whatever `sign` says.
  if (n == 0)
    return fp80_put(out, 0, 0, 0, 0);
  // Exact for any 64-bit n: 1 gives z = 63, exponent `FP_BIAS` and only the integer bit set.
  int z = __builtin_clzll(n);
  fp80_put(out, sign, FP_BIAS + 63 - z, n << z, 0);
}

// Infinities and NaNs land above every integer limit and so saturate by sign; zeros land far below
// 0 and truncate to 0.
int unbiased(const fpemu_value *v) { return fp80_exp(v) - FP_BIAS; }

// The top e + 1 significand bits (e < 64), 0 for e < 0.
uint64_t truncated(const fpemu_value *v) {
  int e = unbiased(v);
  // 5.5 has e = 2, so the shift by 61 leaves binary 101, which is 5. Callers must rule out e above
  // 63 first.
  return e < 0 ? 0 : fp80_mant(v) >> (63 - e);
}

// Rounds to nearest even at the units bit; `limit` is the unbiased exponent from which the
// result saturates. Returns false on saturation.
bool nearest(const fpemu_value *v, int limit, uint64_t *mag) {
  int e = unbiased(v);
  uint64_t m = fp80_mant(v);
  if (e >= limit)
    return false;
  // Below one half the answer is 0. From one half up to 1 it is 1, except exactly 0.5, a tie that
  // goes to the even 0.
  if (e < -1) {
    *mag = 0;
  } else if (e == -1) {
    *mag = m == 1ull << 63 ? 0 : 1;
  } else {
    // 2.5 has e = 1: kept is 2, the guard is set and sticky clear, so the tie stays at 2, while
    // 3.5 goes to 4.
    uint64_t kept = m >> (63 - e);
    bool guard = e < 63 && ((m >> (62 - e)) & 1);
    bool sticky = e < 62 && (m & ((1ull << (62 - e)) - 1)) != 0;
    if (guard && (sticky || (kept & 1)))
      kept++;
    // Rounding up can reach 2^limit, as 2147483647.5 does for limit 31. For a negative value the
    // caller's saturated minimum is then the rounded result itself.
    if (kept >> limit)
      return false;
    *mag = kept;
  }
  return true;
}

// Negates in unsigned arithmetic, where wrapping is defined.
template <typename T> T apply_sign(int neg, uint64_t mag) { return (T)(neg ? (uint64_t)0 - mag : mag); }

uint32_t q31_of(const fpemu_value *v) {
  // The top 31 significand bits are the Q31 fraction of a value in [0.5, 1), whose exponent is
  // 16382: 0.5 gives 0x40000000.
  int64_t m = v->x.mant_hi >> 1;
  if (fp80_neg_bit(v))
    m = -m;
  int s = fp80_exp(v) - 16382;
  if (s > 0)
    return fp80_neg_bit(v) ? 0x80000000u : 0x7FFFFFFFu;
  // Keeps the shift within 64 bits. At 32 places the magnitude is gone, leaving 0 or, for a
  // negative m, -1.
  if (s < -32)
    s = -32;
  return (uint32_t)(m >> -s);  // arithmetic: rounds toward minus infinity
}

}  // namespace

void fp80_from_i32(fpemu_value *out, int32_t n) { fp80_from_i64(out, n); }
void fp80_from_u32(fpemu_value *out, uint32_t n) { from_magnitude(out, 0, n); }
void fp80_from_i64(fpemu_value *out, int64_t n) {
  // The unsigned negation gives `INT64_MIN` its magnitude 2^63, which a signed one could not hold.
  from_magnitude(out, n < 0, n < 0 ? (uint64_t)0 - (uint64_t)n : (uint64_t)n);
}
void fp80_from_u64(fpemu_value *out, uint64_t n) { from_magnitude(out, 0, n); }

void fp80_from_int64_typed(fpemu_value *out, const uint32_t words[2], int type) {
  // `words[0]` is the low half. With any other `type`, `out` is left untouched.
  uint64_t n = (uint64_t)words[1] << 32 | words[0];
  if (type == FP_INT64_SIGNED)
    fp80_from_i64(out, (int64_t)n);
  else if (type == FP_INT64_UNSIGNED)
    fp80_from_u64(out, n);
}

int32_t fp80_to_i32(const fpemu_value *v) {
  int neg = fp80_neg_bit(v);
  // -2^31 itself takes this branch and still comes out exact.
  if (unbiased(v) >= 31)
    return neg ? INT32_MIN : INT32_MAX;
  return apply_sign<int32_t>(neg, truncated(v));
}

int32_t fp80_to_i32_nearest(const fpemu_value *v) {
  uint64_t mag;
  int neg = fp80_neg_bit(v);
  if (!nearest(v, 31, &mag))
    return neg ? INT32_MIN : INT32_MAX;
  return apply_sign<int32_t>(neg, mag);
}

uint32_t fp80_to_u32(const fpemu_value *v) {
  // Negative values keep their two's complement pattern, so -1.0 gives 0xFFFFFFFF;
  // `fp80_to_u32_clamped` returns 0 for them.
  if (fp80_neg_bit(v))
    return (uint32_t)fp80_to_i32(v);
  return unbiased(v) >= 32 ? 0xFFFFFFFFu : (uint32_t)truncated(v);
}

uint32_t fp80_to_u32_clamped(const fpemu_value *v) {
  if (fp80_neg_bit(v))
    return 0;
  return unbiased(v) >= 32 ? 0xFFFFFFFFu : (uint32_t)truncated(v);
}

uint32_t fp80_to_u32_nearest(const fpemu_value *v) {
  int e = unbiased(v);
  if (fp80_neg_bit(v) || e < 30)
    return (uint32_t)fp80_to_i32_nearest(v);
  uint64_t m = fp80_mant(v);
  uint64_t kept;
  bool guard, sticky;
  // Handled apart from the signed path, which would saturate at 0x7FFFFFFF when a value just under
  // 2^31 rounds up to it.
  if (e == 30) {
    kept = m >> 33;
    guard = (m >> 32) & 1;
    sticky = (uint32_t)m != 0;
  } else if (e == 31 && v->x.mant_hi != 0xFFFFFFFFu) {
    kept = v->x.mant_hi;
    guard = v->x.mant_lo >> 31;
    sticky = (v->x.mant_lo & 0x7FFFFFFFu) != 0;
  } else {
    return 0xFFFFFFFFu;
  }
  // The increment cannot wrap, because an all-ones high word was already sent to the saturating
  // branch.
  if (guard && (sticky || (kept & 1)))
    kept++;
  return (uint32_t)kept;
}

uint32_t fp80_to_u32_high_part(const fpemu_value *v) {
  int e = unbiased(v);
  if (fp80_neg_bit(v) || e < 31)
    return 0;
  if (e > 31)
    return 0xFFFFFFFFu;
  // Adding the first dropped bit rounds halves up: 2^31 + 0.5 gives 0x80000001, where
  // `fp80_to_u32_nearest` gives the even 0x80000000.
  uint64_t r = (uint64_t)v->x.mant_hi + (v->x.mant_lo >> 31);
  return r > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)r;
}

int64_t fp80_to_i64(const fpemu_value *v) {
  int neg = fp80_neg_bit(v);
  if (unbiased(v) >= 63)
    return neg ? INT64_MIN : INT64_MAX;
  return apply_sign<int64_t>(neg, truncated(v));
}

int64_t fp80_to_i64_nearest(const fpemu_value *v) {
  uint64_t mag;
  int neg = fp80_neg_bit(v);
  if (!nearest(v, 63, &mag))
    return neg ? INT64_MIN : INT64_MAX;
  return apply_sign<int64_t>(neg, mag);
}

uint64_t fp80_to_u64(const fpemu_value *v) {
  int e = unbiased(v);
  if (fp80_neg_bit(v))
    return e >= 63 ? 1ull << 63 : (uint64_t)0 - truncated(v);
  return e >= 64 ? ~0ull : truncated(v);
}

int64_t fp80_to_i64_sat(const fpemu_value *v) {
  // Must come first: `fp80_to_u64` would return a pattern with the top bit set, which reads as
  // negative here.
  if (!fp80_neg_bit(v) && unbiased(v) >= 63)
    return INT64_MAX;
  return (int64_t)fp80_to_u64(v);
}

uint64_t fp80_to_u64_trunc(const fpemu_value *v) {
  if (fp80_neg_bit(v))
    return (uint64_t)fp80_to_i64(v);
  return unbiased(v) >= 64 ? ~0ull : truncated(v);
}

void fp80_to_q31(const fpemu_value *v, uint32_t *out) { *out = q31_of(v); }
// Q15 sits in the upper 16 bits of the word; clearing the rest of a two's complement value moves
// it toward minus infinity.
void fp80_to_q15(const fpemu_value *v, uint32_t *out) { *out = q31_of(v) & 0xFFFF0000u; }

void fp80_from_q31(fpemu_value *out, uint32_t q) {
  int32_t n = (int32_t)q;
  if (n == INT32_MIN)
    return fp80_put(out, 1, FP_BIAS, 1ull << 63, 0);
  uint32_t mag = n < 0 ? 0u - q : q;
  if (mag == 0)
    return fp80_put(out, 0, 0, 0, 0);
  int z = __builtin_clz(mag);
  // 0x40000000 has z = 1, giving exponent `FP_BIAS` - 1 and only the integer bit: 0.5.
  fp80_put(out, n < 0, FP_BIAS - z, (uint64_t)mag << (32 + z), 0);
}

void fp80_from_q15(fpemu_value *out, uint32_t q) { fp80_from_q31(out, q & 0xFFFF0000u); }

void fp80_to_vax_d(const fpemu_value *v, uint16_t out[4]) {
  int k = fp80_exp(v) - 16254;
  // Too small for the format: all words are zero and the sign is dropped, since a VAX sign bit
  // over exponent 0 is a reserved operand.
  if (k <= 0) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  const uint64_t all = (1ull << 55) - 1;
  uint64_t m = fp80_mant(v);
  uint64_t frac = (m >> 8) & all;
  bool guard = (m >> 7) & 1, sticky = (m & 0x7F) != 0;
  // A carry out of the 55 fraction bits leaves zero and moves to the next exponent.
  if (guard && (sticky || (frac & 1)) && ++frac > all) {
    frac = 0;
    k++;
  }
  // Infinities and NaNs come here too and keep their sign.
  if (k >= 255) {
    k = 254;
    frac = all;
  }
  // The first word holds the sign, 8 exponent bits and the top 7 fraction bits; 1.0 has k = 129
  // and gives 0x4080.
  out[0] = (uint16_t)(fp80_neg_bit(v) << 15 | k << 7 | (int)(frac >> 48));
  out[1] = (uint16_t)(frac >> 32);
  out[2] = (uint16_t)(frac >> 16);
  out[3] = (uint16_t)frac;
}
