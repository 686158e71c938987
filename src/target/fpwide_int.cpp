// Integer conversions, integer tests and the conversion switch of the wide working format.
#include "target/fp80.h"
#include "target/fpemu_bits.h"
#include "target/fpemu_shared.h"
#include "target/fpwide.h"

namespace {

const u128 integer_bit = (u128)1 << 127;

void from_magnitude(fpemu_value *out, int sign, uint64_t n) {
  *out = fpemu_value{};
  if (n == 0)
    return;
  int z = __builtin_clzll(n);
  fpwide_put(out, sign, FP_BIAS + 63 - z, (u128)(n << z) << 64);
}

int unbiased(const fpemu_value *v) { return fpwide_exp(v) - FP_BIAS; }

uint64_t truncated(const fpemu_value *v) {
  int e = unbiased(v);
  return e < 0 ? 0 : (uint64_t)(fpwide_mant(v) >> (127 - e));
}

bool nearest(const fpemu_value *v, int limit, uint64_t *mag) {
  int e = unbiased(v);
  u128 m = fpwide_mant(v);
  if (e >= limit)
    return false;
  if (e < -1) {
    *mag = 0;
  } else if (e == -1) {
    *mag = m == integer_bit ? 0 : 1;
  } else {
    uint64_t kept = (uint64_t)(m >> (127 - e));
    bool guard = (m >> (126 - e)) & 1;
    bool sticky = (m & (((u128)1 << (126 - e)) - 1)) != 0;
    if (guard && (sticky || (kept & 1)))
      kept++;
    if (kept >> limit)
      return false;
    *mag = kept;
  }
  return true;
}

}  // namespace

void fpwide_from_i32(fpemu_value *out, int32_t n) { fpwide_from_i64(out, n); }
void fpwide_from_u32(fpemu_value *out, uint32_t n) { from_magnitude(out, 0, n); }
void fpwide_from_i64(fpemu_value *out, int64_t n) {
  from_magnitude(out, n < 0, n < 0 ? (uint64_t)0 - (uint64_t)n : (uint64_t)n);
}
void fpwide_from_u64(fpemu_value *out, uint64_t n) { from_magnitude(out, 0, n); }
void fpwide_from_int64_typed(fpemu_value *out, const uint32_t words[2], int type) {
  uint64_t n = (uint64_t)words[1] << 32 | words[0];
  if (type == FP_INT64_SIGNED)
    fpwide_from_i64(out, (int64_t)n);
  else if (type == FP_INT64_UNSIGNED)
    fpwide_from_u64(out, n);
}

int32_t fpwide_to_i32(const fpemu_value *v) {
  int neg = fpwide_neg_bit(v);
  if (unbiased(v) >= 31)
    return neg ? INT32_MIN : INT32_MAX;
  uint64_t m = truncated(v);
  return (int32_t)(neg ? 0 - m : m);
}

int32_t fpwide_to_i32_nearest(const fpemu_value *v) {
  uint64_t m;
  int neg = fpwide_neg_bit(v);
  if (!nearest(v, 31, &m))
    return neg ? INT32_MIN : INT32_MAX;
  return (int32_t)(neg ? 0 - m : m);
}

uint32_t fpwide_to_u32(const fpemu_value *v) {
  if (fpwide_neg_bit(v))
    return (uint32_t)fpwide_to_i32(v);
  return unbiased(v) >= 32 ? 0xFFFFFFFFu : (uint32_t)truncated(v);
}

uint32_t fpwide_to_u32_nearest(const fpemu_value *v) {
  int e = unbiased(v);
  if (fpwide_neg_bit(v) || e < 31)
    return (uint32_t)fpwide_to_i32_nearest(v);
  if (e > 31)
    return 0xFFFFFFFFu;
  u128 m = fpwide_mant(v);
  uint64_t r = (uint64_t)(m >> 96) + (uint64_t)((m >> 95) & 1);  // half-way cases upward
  return r > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)r;
}

int64_t fpwide_to_i64(const fpemu_value *v) {
  int neg = fpwide_neg_bit(v);
  if (unbiased(v) >= 63)
    return neg ? INT64_MIN : INT64_MAX;
  uint64_t m = truncated(v);
  return (int64_t)(neg ? 0 - m : m);
}

int64_t fpwide_to_i64_nearest(const fpemu_value *v) {
  uint64_t m;
  int neg = fpwide_neg_bit(v);
  if (!nearest(v, 63, &m))
    return neg ? INT64_MIN : INT64_MAX;
  return (int64_t)(neg ? 0 - m : m);
}

uint64_t fpwide_to_u64(const fpemu_value *v) {
  int e = unbiased(v);
  if (fpwide_neg_bit(v))
    return e >= 63 ? 1ull << 63 : (uint64_t)0 - truncated(v);
  return e >= 64 ? ~0ull : truncated(v);
}

int64_t fpwide_to_i64_sat(const fpemu_value *v) {
  if (!fpwide_neg_bit(v) && unbiased(v) >= 63)
    return INT64_MAX;
  return (int64_t)fpwide_to_u64(v);
}

int fpwide_is_pow2(const fpemu_value *v) {
  int e = fpwide_exp(v);
  return (fpwide_mant(v) << 1) == 0 && e >= 16284 && e <= 16482;
}

int fpwide_to_exact_i32(const fpemu_value *v, int32_t *out) {
  u128 m = fpwide_mant(v);
  if (fpwide_exp(v) == 0 && m == 0) {
    *out = 0;
    return 1;
  }
  int e = unbiased(v);
  if ((uint64_t)m != 0 || v->w.mant[2] != 0)
    return 0;  // the low three words must be zero
  if (e < 0 || e > 30 || (m << (e + 1)) != 0)
    return 0;
  uint64_t mag = (uint64_t)(m >> (127 - e));
  *out = (int32_t)(fpwide_neg_bit(v) ? -(int64_t)mag : (int64_t)mag);
  return 1;
}

int fpwide_sign_class(const fpemu_value *v) {
  if (fpwide_is_nan(v))
    return 2;
  if (fpwide_neg_bit(v))
    return -1;
  return fpwide_exp(v) == 0 && fpwide_mant(v) == 0 ? 0 : 1;
}

void fpwide_convert(char *text, fpemu_value *v, uint32_t *word, int code) {
  switch (code) {
    case 0:
      return fpwide_parse(text, v);
    case 1: {
      int32_t size = (int32_t)*word;
      if (size <= 0)
        return;
      fpwide_to_text(v, text, text + size - 1, size < 43 ? size - 5 : 37);
      return;
    }
    case 2:
      *word = (uint32_t)fpwide_to_i32(v);
      return;
    case 3:
      return fpwide_from_i32(v, (int32_t)*word);
    case 4:
      return fpwide_to_single_nearest(v, word);
    case 5:
    case 6:
    case 7:
    case 8: {
      uint64_t d;
      fpwide_to_double_nearest(v, &d);
      *word = code == 5 || code == 7 ? (uint32_t)(d >> 32) : (uint32_t)d;
      return;
    }
    case 14:
      return fpwide_from_u32(v, *word);
    case 15:
      v->w.sign_exp = (uint16_t)((v->w.sign_exp & 0x8000) | ((v->w.sign_exp + *word) & FP_EXP_MAX));
      return;
    case 16:
      *word = (uint32_t)fpwide_to_i32_nearest(v);
      return;
    case 17:
      *word = fpwide_to_u32(v);
      return;
    case 18:
      *word = fpwide_to_u32_nearest(v);
      return;
    default:
      return;  // 9 to 13 have no wide form
  }
}
