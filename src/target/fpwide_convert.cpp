// Stores, loads, integer and native conversions and the conversion switch of the wide format.
#include "target/fp80.h"
#include "target/fpwide.h"
#include "target/fpemu_bits.h"
#include "target/fpemu_shared.h"

namespace {

// Converts the wide format to and from IEEE patterns, integers and native floating point. store()
// and load() serve single and double alike, steered by an ieee_format record. Integer results are
// worked out as unsigned magnitudes by truncated() or nearest(), after which the callers apply the
// sign and the limits. Native results take the nearest store and then the shared flag rules, and
// fpwide_convert reaches a selection of these through a numeric code.
const u128 integer_bit = (u128)1 << 127;

// `offset` is the difference of the two biases, so a wide exponent minus it is the target's
// exponent field: 1.0 as a double gives 16383 - 15360 = 1023. At or below `tiny_limit` that field
// means a result of zero.
struct ieee_format {
  int frac_bits, exp_bits, offset, tiny_limit;
  bool subnormal_nearest;  // subnormal results round to nearest even whatever the code
};
const ieee_format single_fmt = {23, 8, 16256, -25, true};
const ieee_format double_fmt = {52, 11, 15360, -53, false};

int kmax(const ieee_format &f) { return (1 << f.exp_bits) - 1; }

uint64_t pattern(const ieee_format &f, int sign, int k, uint64_t frac) {
  return fpemu_ieee_pattern(f.frac_bits, f.exp_bits, sign, k, frac);
}

struct cut {
  uint64_t frac;
  bool guard, sticky;
};

// Fraction, guard and sticky from the top of the 128 bits, n further places shifted out.
cut cut_at(u128 mant, int frac_bits, int n) {
  // g is the position of the guard bit. A normal double has n = 0 and g = 74, so its fraction is
  // bits 126 to 75.
  int g = 126 - frac_bits + n;
  // Only an unshifted cut hides the integer bit. With n of 1 or more it becomes part of a
  // subnormal's fraction and has to stay.
  if (n == 0) mant &= ~integer_bit;
  cut c;
  c.frac = (uint64_t)fp_shr128(mant, g + 1);
  // A deep single subnormal can push g to 128, outside the significand; then the guard is 0 and
  // everything is sticky.
  c.guard = g < 128 && ((mant >> g) & 1);
  c.sticky = g >= 128 ? mant != 0 : (mant & (((u128)1 << g) - 1)) != 0;
  return c;
}

uint64_t store(const fpemu_value *v, const ieee_format &f, int code) {
  int sign = fpwide_neg_bit(v), e = fpwide_exp(v);
  u128 mant = fpwide_mant(v);
  uint64_t frac_max = (1ull << f.frac_bits) - 1;
  int k = e - f.offset;
  if ((e == 0 && mant == 0) || k <= f.tiny_limit) return pattern(f, sign, 0, 0);
  if (k <= 0) {
    cut c = cut_at(mant, f.frac_bits, 1 - k);
    int rc = f.subnormal_nearest ? 0 : code;
    // Rounding may bring the fraction to 2^frac_bits; pattern() adds it, so it carries into
    // exponent 1 and gives the smallest normal number.
    if (fpemu_half_code_up(rc, c.guard, c.sticky, c.frac & 1, sign)) c.frac++;
    return pattern(f, sign, 0, c.frac);
  }
  // Must precede the overflow test, which would turn NaNs into infinities.
  if (e == FP_EXP_MAX) {
    cut c = cut_at(mant, f.frac_bits, 0);
    // A NaN whose payload lies wholly in the dropped bits would read as infinity, so it gets an
    // all-ones fraction.
    if (c.frac == 0 && (c.guard || c.sticky)) c.frac = frac_max;
    return pattern(f, sign, kmax(f), c.frac);
  }
  if (k >= kmax(f)) return pattern(f, sign, kmax(f), 0);
  cut c = cut_at(mant, f.frac_bits, 0);
  // A fraction rounded past its maximum becomes zero in the next exponent, which may be the
  // infinity one.
  if (fpemu_half_code_up(code, c.guard, c.sticky, c.frac & 1, sign) && ++c.frac > frac_max) {
    c.frac = 0;
    if (++k >= kmax(f)) return pattern(f, sign, kmax(f), 0);
  }
  return pattern(f, sign, k, c.frac);
}

void load(fpemu_value *out, uint64_t bits, const ieee_format &f) {
  int sign = (int)(bits >> (f.frac_bits + f.exp_bits)) & 1;
  int e = (int)(bits >> f.frac_bits) & kmax(f);
  uint64_t frac = bits & ((1ull << f.frac_bits) - 1);
  int shift = 127 - f.frac_bits;
  *out = fpemu_value{};
  if (e == 0) {
    if (frac == 0) return fpwide_put(out, sign, 0, 0);
    // z is the distance from the top fraction bit to the integer place. The smallest double
    // subnormal has frac 1 and z = 52, giving exponent 15309, which is 2^-1074, with its bit moved
    // to 127.
    int z = __builtin_clzll(frac) - (63 - f.frac_bits);
    return fpwide_put(out, sign, f.offset + 1 - z, (u128)frac << (shift + z));
  }
  // The payload of a NaN keeps its place just below the integer bit, so store() can recover it.
  fpwide_put(out, sign, e == kmax(f) ? FP_EXP_MAX : e + f.offset, integer_bit | (u128)frac << shift);
}

void from_magnitude(fpemu_value *out, int sign, uint64_t n) {
  *out = fpemu_value{};
  // Leaves positive zero and avoids __builtin_clzll(0), which is undefined.
  if (n == 0) return;
  int z = __builtin_clzll(n);
  fpwide_put(out, sign, FP_BIAS + 63 - z, (u128)(n << z) << 64);
}

int unbiased(const fpemu_value *v) { return fpwide_exp(v) - FP_BIAS; }

uint64_t truncated(const fpemu_value *v) {
  int e = unbiased(v);
  // Meant for exponents up to 63; callers deal with larger ones first. For 3, e is 1 and the
  // significand shifted down by 126 leaves 3.
  return e < 0 ? 0 : (uint64_t)(fpwide_mant(v) >> (127 - e));
}

// `limit` is the number of magnitude bits allowed. False means out of range, leaves `mag` unset
// and tells the caller to saturate by sign.
bool nearest(const fpemu_value *v, int limit, uint64_t *mag) {
  int e = unbiased(v);
  u128 m = fpwide_mant(v);
  if (e >= limit) return false;
  // Below one half the answer is 0. Exponent -1 covers one half up to one, where only exactly one
  // half, a tie, goes to the even 0.
  if (e < -1) {
    *mag = 0;
  } else if (e == -1) {
    *mag = m == integer_bit ? 0 : 1;
  } else {
    uint64_t kept = (uint64_t)(m >> (127 - e));
    bool guard = (m >> (126 - e)) & 1;
    bool sticky = (m & (((u128)1 << (126 - e)) - 1)) != 0;
    // 2.5 keeps 2 and 3.5 becomes 4.
    if (guard && (sticky || (kept & 1))) kept++;
    // Rounding can reach the limit itself: for 31 bits, 2147483647.5 becomes 2^31 and is refused.
    if (kept >> limit) return false;
    *mag = kept;
  }
  return true;
}

bool finite_nonzero(const fpemu_value *v) {
  return fpwide_exp(v) < FP_EXP_MAX && (fpwide_exp(v) != 0 || fpwide_mant(v) != 0);
}

}  // namespace

void fpwide_to_single(const fpemu_value *v, uint32_t *out, int code) { *out = (uint32_t)store(v, single_fmt, code); }
void fpwide_to_double(const fpemu_value *v, uint64_t *out, int code) { *out = store(v, double_fmt, code); }
void fpwide_to_single_nearest(const fpemu_value *v, uint32_t *out) { fpwide_to_single(v, out, 0); }
void fpwide_to_double_nearest(const fpemu_value *v, uint64_t *out) { fpwide_to_double(v, out, 0); }

void fpwide_to_double_double(const fpemu_value *v, uint64_t out[2]) {
  uint64_t high;
  fpwide_to_double_nearest(v, &high);
  out[1] = 0;
  // An infinite or NaN high part keeps a zero low part, since subtracting infinity from itself
  // would make a NaN. Otherwise the low part is the nearest double to what the high one missed.
  if (((high >> 52) & 0x7FF) != 0x7FF) {
    fpemu_value h, rest;
    fpwide_from_double(&h, high);
    fpwide_sub(v, &h, &rest);
    fpwide_to_double_nearest(&rest, &out[1]);
  }
  out[0] = high;
}

void fpwide_from_single(fpemu_value *out, uint32_t s) { load(out, s, single_fmt); }
void fpwide_from_double(fpemu_value *out, uint64_t d) { load(out, d, double_fmt); }

void fpwide_from_double_double(fpemu_value *out, const uint64_t pair[2]) {
  fpemu_value h, l;
  fpwide_from_double(&h, pair[0]);
  fpwide_from_double(&l, pair[1]);
  fpwide_add(&h, &l, out);
  // Adding zeros of unlike sign gives +0, so a zero result with a zero high part takes the sign of
  // that high part.
  if (fpwide_exp(out) == 0 && fpwide_mant(out) == 0 && (pair[0] << 1) == 0)
    out->w.sign_exp = (uint16_t)((out->w.sign_exp & 0x7FFF) | (pair[0] >> 63) << 15);
}

void fpwide_from_i32(fpemu_value *out, int32_t n) { fpwide_from_i64(out, n); }
void fpwide_from_u32(fpemu_value *out, uint32_t n) { from_magnitude(out, 0, n); }
void fpwide_from_i64(fpemu_value *out, int64_t n) {
  // The magnitude is formed in unsigned arithmetic, so INT64_MIN gives 2^63 without overflow.
  from_magnitude(out, n < 0, n < 0 ? (uint64_t)0 - (uint64_t)n : (uint64_t)n);
}
void fpwide_from_u64(fpemu_value *out, uint64_t n) { from_magnitude(out, 0, n); }
void fpwide_from_int64_typed(fpemu_value *out, const uint32_t words[2], int type) {
  // The low word comes first. An unknown type leaves `out` unchanged.
  uint64_t n = (uint64_t)words[1] << 32 | words[0];
  if (type == FP_INT64_SIGNED) fpwide_from_i64(out, (int64_t)n);
  else if (type == FP_INT64_UNSIGNED) fpwide_from_u64(out, n);
}

int32_t fpwide_to_i32(const fpemu_value *v) {
  int neg = fpwide_neg_bit(v);
  // Exponent 31 and above covers infinities and NaNs as well, which saturate by their sign.
  // Exactly -2^31 also ends here and gets its true value.
  if (unbiased(v) >= 31) return neg ? INT32_MIN : INT32_MAX;
  uint64_t m = truncated(v);
  return (int32_t)(neg ? 0 - m : m);
}

int32_t fpwide_to_i32_nearest(const fpemu_value *v) {
  uint64_t m;
  int neg = fpwide_neg_bit(v);
  if (!nearest(v, 31, &m)) return neg ? INT32_MIN : INT32_MAX;
  return (int32_t)(neg ? 0 - m : m);
}

uint32_t fpwide_to_u32(const fpemu_value *v) {
  // Negative values go through the signed conversion, so -1.5 gives 0xFFFFFFFF and values below
  // -2^31 give 0x80000000.
  if (fpwide_neg_bit(v)) return (uint32_t)fpwide_to_i32(v);
  return unbiased(v) >= 32 ? 0xFFFFFFFFu : (uint32_t)truncated(v);
}

uint32_t fpwide_to_u32_nearest(const fpemu_value *v) {
  int e = unbiased(v);
  if (fpwide_neg_bit(v) || e < 31) return (uint32_t)fpwide_to_i32_nearest(v);
  if (e > 31) return 0xFFFFFFFFu;
  u128 m = fpwide_mant(v);
  // Exponent is exactly 31 here, so the top 32 bits are the integer part and bit 95 is the half.
  uint64_t r = (uint64_t)(m >> 96) + (uint64_t)((m >> 95) & 1);  // half-way cases upward
  return r > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)r;
}

int64_t fpwide_to_i64(const fpemu_value *v) {
  int neg = fpwide_neg_bit(v);
  if (unbiased(v) >= 63) return neg ? INT64_MIN : INT64_MAX;
  uint64_t m = truncated(v);
  return (int64_t)(neg ? 0 - m : m);
}

int64_t fpwide_to_i64_nearest(const fpemu_value *v) {
  uint64_t m;
  int neg = fpwide_neg_bit(v);
  if (!nearest(v, 63, &m)) return neg ? INT64_MIN : INT64_MAX;
  return (int64_t)(neg ? 0 - m : m);
}

uint64_t fpwide_to_u64(const fpemu_value *v) {
  int e = unbiased(v);
  // A negative value returns the two's complement of its truncated magnitude, held at the pattern
  // of -2^63.
  if (fpwide_neg_bit(v)) return e >= 63 ? 1ull << 63 : (uint64_t)0 - truncated(v);
  return e >= 64 ? ~0ull : truncated(v);
}

int64_t fpwide_to_i64_sat(const fpemu_value *v) {
  // Without this test, positive values from 2^63 upward would turn negative in the cast.
  if (!fpwide_neg_bit(v) && unbiased(v) >= 63) return INT64_MAX;
  return (int64_t)fpwide_to_u64(v);
}

int fpwide_is_pow2(const fpemu_value *v) {
  int e = fpwide_exp(v);
  // The shift drops the integer bit, so no fraction bit may be set. The exponents stand for 2^-99
  // to 2^99; the sign is not looked at.
  return (fpwide_mant(v) << 1) == 0 && e >= 16284 && e <= 16482;
}

int fpwide_to_exact_i32(const fpemu_value *v, int32_t *out) {
  u128 m = fpwide_mant(v);
  if (fpwide_exp(v) == 0 && m == 0) {
    *out = 0;
    return 1;
  }
  int e = unbiased(v);
  if ((uint64_t)m != 0 || v->w.mant[2] != 0) return 0;  // the low three words must be zero
  // Shifting out the e + 1 integer bits must leave nothing: 2.5 has e = 1 and a fraction bit
  // remains, so it fails. The limit of 30 also rejects -2^31.
  if (e < 0 || e > 30 || (m << (e + 1)) != 0) return 0;
  uint64_t mag = (uint64_t)(m >> (127 - e));
  *out = (int32_t)(fpwide_neg_bit(v) ? -(int64_t)mag : (int64_t)mag);
  return 1;
}

int fpwide_sign_class(const fpemu_value *v) {
  if (fpwide_is_nan(v)) return 2;
  // Tested before zero, so negative zero is classed with the negative values.
  if (fpwide_neg_bit(v)) return -1;
  return fpwide_exp(v) == 0 && fpwide_mant(v) == 0 ? 0 : 1;
}

double fpwide_to_native_double(const fpemu_value *v, int *flag) {
  uint64_t bits;
  fpwide_to_double_nearest(v, &bits);
  // Takes the wide value's own finite and nonzero state, as the rounded bits no longer show
  // whether a zero or infinity came from the conversion.
  fpemu_native_flag(finite_nonzero(v), &bits, 52, 11, flag);
  double r;
  memcpy(&r, &bits, 8);
  return r;
}

float fpwide_to_native_single(const fpemu_value *v, int *flag) {
  uint32_t s;
  fpwide_to_single_nearest(v, &s);
  uint64_t bits = s;
  fpemu_native_flag(finite_nonzero(v), &bits, 23, 8, flag);
  s = (uint32_t)bits;
  float r;
  memcpy(&r, &s, 4);
  return r;
}

float fpwide_double_to_native_single(double d, int *flag) {
  uint64_t bits;
  memcpy(&bits, &d, 8);
  fpemu_value v;
  // Loading a double is exact, so the value is rounded only once, by the same path and flag rules
  // as a wide value.
  fpwide_from_double(&v, bits);
  return fpwide_to_native_single(&v, flag);
}

double fpwide_text_to_native_double(const char *text, int *flag) {
  fpemu_value v;
  fpwide_parse(text, &v);
  return fpwide_to_native_double(&v, flag);
}

// The code decides which arguments are read and which written; `word` is the input for some codes
// and the result for others.
void fpwide_convert(char *text, fpemu_value *v, uint32_t *word, int code) {
  switch (code) {
    case 0: return fpwide_parse(text, v);
    case 1: {
      int32_t size = (int32_t)*word;
      if (size <= 0) return;
      // On entry `word` holds the buffer size, and the end pointer is its last byte. Size 20 asks
      // for precision 15; from 43 upward it stays at 37.
      fpwide_to_text(v, text, text + size - 1, size < 43 ? size - 5 : 37);
      return;
    }
    case 2: *word = (uint32_t)fpwide_to_i32(v); return;
    case 3: return fpwide_from_i32(v, (int32_t)*word);
    case 4: return fpwide_to_single_nearest(v, word);
    case 5:
    case 6:
    case 7:
    case 8: {
      uint64_t d;
      fpwide_to_double_nearest(v, &d);
      *word = code == 5 || code == 7 ? (uint32_t)(d >> 32) : (uint32_t)d;
      return;
    }
    case 14: return fpwide_from_u32(v, *word);
    case 15:
      // Adds the word to the exponent, scaling a normal value by a power of two. The sum wraps
      // within 15 bits, which lets a negative count work, and the sign bit is kept apart.
      v->w.sign_exp = (uint16_t)((v->w.sign_exp & 0x8000) | ((v->w.sign_exp + *word) & FP_EXP_MAX));
      return;
    case 16: *word = (uint32_t)fpwide_to_i32_nearest(v); return;
    case 17: *word = fpwide_to_u32(v); return;
    case 18: *word = fpwide_to_u32_nearest(v); return;
    default: return;  // 9 to 13 have no wide form
  }
}
