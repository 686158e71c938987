// Front layer: classification of working values and bit extraction from stored values.
#include "target/fp80.h"
#include "target/fpemu_bits.h"
#include "target/fpwide.h"

namespace {

// The layout is chosen anew at each call and nothing read here records it in the value, so a value
// must be classified under the working format it was made in.
bool is_wide() { return fpemu_working_format() == FPEMU_WIDE; }

struct parts {
  int sign, exp;
  bool fraction;  // any significand bit below the integer bit
  bool mant;      // any significand bit
};

// The left shift drops the integer bit: a significand of 1 << 63 alone gives fraction false but
// mant true, which tells infinity from NaN.
parts parts_of(const fpemu_value *v) {
  if (is_wide()) {
    u128 m = fpwide_mant(v);
    return {fpwide_neg_bit(v), fpwide_exp(v), (m << 1) != 0, m != 0};
  }
  uint64_t m = fp80_mant(v);
  return {fp80_neg_bit(v), fp80_exp(v), (m << 1) != 0, m != 0};
}

template <typename T> T as_stored(const fpemu_value *v, int format) {
  uint8_t tmp[24] = {};
  // The store works on a private copy and a zeroed buffer, so the caller's value stays as it was
  // and bytes the store leaves alone read as 0.
  fpemu_value copy = *v;
  fpemu_store_plain(tmp, &copy, format);
  T r;
  memcpy(&r, tmp, sizeof r);
  return r;
}

// One word of the value stored as format 5 (0 when the working format cannot store it).
uint32_t x87_word(const fpemu_value *v, uint32_t (*extract)(const void *)) {
  uint8_t tmp[24] = {};
  fpemu_value copy = *v;
  fpemu_store_plain(tmp, &copy, FPEMU_X80);
  return extract(tmp);
}

}  // namespace

int fpemu_is_inf(const fpemu_value *v) {
  parts p = parts_of(v);
  return p.exp == FP_EXP_MAX && !p.fraction;
}

int fpemu_is_nan(const fpemu_value *v) {
  parts p = parts_of(v);
  return p.exp == FP_EXP_MAX && p.fraction;
}

int fpemu_is_zero(const fpemu_value *v) {
  parts p = parts_of(v);
  return p.exp == 0 && !p.mant;
}

int fpemu_is_pos_zero(const fpemu_value *v) { return fpemu_is_zero(v) && !parts_of(v).sign; }
int fpemu_sign(const fpemu_value *v) { return parts_of(v).sign; }

int fpemu_sign_class(const fpemu_value *v) {
  if (is_wide())
    return fpwide_sign_class(v);
  // NaN is tested first so that its sign bit cannot make it -1. The sign comes before the zero
  // test, so negative zero yields -1.
  if (fpemu_is_nan(v))
    return 2;
  if (parts_of(v).sign)
    return -1;
  return fpemu_is_zero(v) ? 0 : 1;
}

int fpemu_double_sign_class(const void *stored_double) {
  uint64_t d = fp_load_u64(stored_double);
  // Shifting by 12 drops the sign and the 11 exponent bits; an infinity has nothing left and is
  // classed by its sign below.
  if (((d >> 52) & 0x7FF) == 0x7FF && (d << 12) != 0)
    return 2;
  if (d >> 63)
    return -1;
  return d == 0 ? 0 : 1;
}

int fpemu_is_pow2(const fpemu_value *v) {
  if (is_wide())
    return fpwide_is_pow2(v);
  parts p = parts_of(v);
  // The biased limits stand for 2^-99 to 2^99. The sign is not looked at, so -2 passes as well.
  return !p.fraction && p.exp >= 16284 && p.exp <= 16482;
}

int fpemu_to_exact_i32(const fpemu_value *v, int32_t *out) {
  if (is_wide())
    return fpwide_to_exact_i32(v, out);
  if (fpemu_is_zero(v)) {
    *out = 0;
    return 1;
  }
  int e = fp80_exp(v) - FP_BIAS;
  uint64_t m = fp80_mant(v);
  // The shift drops the integer bit and the e bits below it, so what remains is the fraction. For
  // 5, e is 2, m << 3 is 0 and m >> 61 gives 5. On refusal *out is left untouched; -2^31 has e =
  // 31 and is refused too.
  if (e < 0 || e > 30 || (m << (e + 1)) != 0)
    return 0;  // fraction bits or 2^31 and beyond
  *out = (int32_t)(fp80_neg_bit(v) ? -(int64_t)(m >> (63 - e)) : (int64_t)(m >> (63 - e)));
  return 1;
}

const void *fpemu_split_pair(const void **high, const void **low, const void *pair) {
  *high = pair;
  *low = (const uint8_t *)pair + 8;
  return pair;
}

uint32_t fpemu_double_high_word(const void *d) { return (uint32_t)(fp_load_u64(d) >> 32); }
uint32_t fpemu_double_low_word(const void *d) { return (uint32_t)fp_load_u64(d); }
uint64_t fpemu_double_bits(const void *d) { return fp_load_u64(d); }

// The three x87 words cut the 80-bit pattern from the top into 32, 32 and 16 bits. For 1.0 they
// are 0x3FFF8000, 0 and 0.
uint32_t fpemu_x87_top_word(const void *x) {
  uint16_t se;
  memcpy(&se, (const uint8_t *)x + 8, 2);
  return (uint32_t)se << 16 | fp_load_u32((const uint8_t *)x + 4) >> 16;
}
uint32_t fpemu_x87_mid_word(const void *x) {
  return fp_load_u32((const uint8_t *)x + 4) << 16 | fp_load_u32(x) >> 16;
}
uint32_t fpemu_x87_low_word(const void *x) { return fp_load_u32(x) & 0xFFFF; }

uint32_t fpemu_as_half_bits(const fpemu_value *v) { return as_stored<uint16_t>(v, FPEMU_HALF); }
uint32_t fpemu_as_single_bits(const fpemu_value *v) { return as_stored<uint32_t>(v, FPEMU_SINGLE); }
uint32_t fpemu_as_double_high(const fpemu_value *v) { return (uint32_t)(fpemu_as_double_bits(v) >> 32); }
uint32_t fpemu_as_double_low(const fpemu_value *v) { return (uint32_t)fpemu_as_double_bits(v); }
uint64_t fpemu_as_double_bits(const fpemu_value *v) { return as_stored<uint64_t>(v, FPEMU_DOUBLE); }
uint32_t fpemu_as_x87_top(const fpemu_value *v) { return x87_word(v, fpemu_x87_top_word); }
uint32_t fpemu_as_x87_mid(const fpemu_value *v) { return x87_word(v, fpemu_x87_mid_word); }
uint32_t fpemu_as_x87_low(const fpemu_value *v) { return x87_word(v, fpemu_x87_low_word); }
