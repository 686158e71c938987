// Front layer: decimal text, integers and arithmetic, dispatched on the working format.
#include "target/fp80.h"
#include "target/fpemu_bits.h"
#include "target/fpwide.h"

namespace {

bool is_wide() { return fpemu_working_format() == FPEMU_WIDE; }

// Zero yields -16383, infinity and NaN 16384, so the range tests in the integer conversions catch
// the last two without a separate check.
int unbiased(const fpemu_value *v) { return (is_wide() ? fpwide_exp(v) : fp80_exp(v)) - FP_BIAS; }

// Exactly -2^(bits - 1): negative, exponent bits - 1 and a significand of the integer bit alone.
bool is_min_int(const fpemu_value *v, int bits) {
  if (unbiased(v) != bits - 1)
    return false;
  if (is_wide())
    return fpwide_neg_bit(v) && fpwide_mant(v) == (u128)1 << 127;
  return fp80_neg_bit(v) && fp80_mant(v) == 1ull << 63;
}

int sign_bit(const fpemu_value *v) { return is_wide() ? fpwide_neg_bit(v) : fp80_neg_bit(v); }

}  // namespace

void fpemu_to_decimal(char *buf, const fpemu_value *v, int size, int precision) {
  if (size <= 0)
    return;  // the NUL would land before the buffer
  // The end passed on is the last byte of the buffer, the place of the NUL, not one past it.
  if (is_wide())
    fpwide_to_text(v, buf, buf + size - 1, precision);
  else
    fp80_to_text(v, buf, buf + size - 1, precision);
}

void fpemu_to_decimal_for_format(char *buf, const fpemu_value *v, int size, int format) {
  // write_text prints one digit before the point and `precision` after it, so 10 means 11
  // significant digits.
  fpemu_to_decimal(buf, v, size, format == FPEMU_SINGLE ? 10 : format == FPEMU_DOUBLE ? 19 : 23);
}

int fpemu_from_decimal(fpemu_value *out, const char *text, int *state) {
  // Clears the bytes that the put helpers leave alone. It runs before the text is read, so the
  // text must not lie inside *out.
  memset(out, 0, sizeof *out);
  // The wide parser has no rounding state to report: *state is not written on this path.
  if (is_wide())
    return fpwide_from_decimal(out, text);
  int flag, discard;
  fp80_from_decimal(out, text, &flag, state ? state : &discard);
  return flag;
}

int fpemu_from_text(fpemu_value *out, const char *text) {
  int state;
  return fpemu_from_decimal(out, text, &state);
}

void fpemu_from_int(fpemu_value *out, const void *integer, int bits) {
  // Any width other than 64 reads 32 bits. The cast to int32_t extends the sign, so 0xFFFFFFFF
  // becomes -1 here and 4294967295 in fpemu_from_uint.
  int64_t n = bits == 64 ? (int64_t)fp_load_u64(integer) : (int32_t)fp_load_u32(integer);
  if (is_wide())
    fpwide_from_i64(out, n);
  else
    fp80_from_i64(out, n);
}

void fpemu_from_uint(fpemu_value *out, const void *integer, int bits) {
  uint64_t n = bits == 64 ? fp_load_u64(integer) : fp_load_u32(integer);
  if (is_wide())
    fpwide_from_u64(out, n);
  else
    fp80_from_u64(out, n);
}

int fpemu_to_int(void *out, const fpemu_value *v, int bits) {
  bool wide = is_wide();
  if (bits == 64) {
    // Exponent 62 is the largest whose whole range lies below 2^63. The one value let through at
    // exponent 63 is -2^63. Refused values, infinity and NaN included, store 0 and return 1.
    if (unbiased(v) > 62 && !is_min_int(v, 64)) {
      fp_store_u64(out, 0);
      return 1;
    }
    fp_store_u64(out, (uint64_t)(wide ? fpwide_to_i64(v) : fp80_to_i64(v)));
    return 0;
  }
  if (unbiased(v) > 30 && !is_min_int(v, 32)) {
    fp_store_u32(out, 0);
    return 1;
  }
  fp_store_u32(out, (uint32_t)(wide ? fpwide_to_i32(v) : fp80_to_i32(v)));
  return 0;
}

int fpemu_to_uint(void *out, const fpemu_value *v, int bits, int negative_to_zero) {
  bool wide = is_wide();
  int limit = bits == 64 ? 63 : 31;
  // The range test ignores the sign and comes before negative_to_zero. With that option and 32
  // bits, -3 stores 0 and returns 0, while -2^40 stores 0 and returns 1.
  bool overflow = unbiased(v) > limit;
  uint64_t r = 0;
  if (!overflow && !(sign_bit(v) && negative_to_zero)) {
    if (bits == 64)
      r = wide ? fpwide_to_u64(v) : fp80_to_u64(v);
    else
      r = wide ? fpwide_to_u32(v) : fp80_to_u32(v);
  }
  if (bits == 64)
    fp_store_u64(out, r);
  else
    fp_store_u32(out, (uint32_t)r);
  return overflow;
}

int fpemu_to_int_rounded(void *out, const fpemu_value *v, int bits) {
  // Only the 32-bit form exists; for 64 bits *out is left unwritten and the caller must test for
  // -1.
  if (bits == 64)
    return -1;
  fp_store_u32(out, (uint32_t)(is_wide() ? fpwide_to_i32_nearest(v) : fp80_to_i32_nearest(v)));
  return 0;
}

int fpemu_to_uint_rounded(void *out, const fpemu_value *v, int bits) {
  if (bits == 64)
    return -1;
  fp_store_u32(out, is_wide() ? fpwide_to_u32_nearest(v) : fp80_to_u32_nearest(v));
  return 0;
}

// The front takes the result first, the format functions take it last; keep that order in mind
// when adding an operation. The return is 0 whatever the operands, so it tells nothing about
// overflow or NaN.
int fpemu_add(fpemu_value *out, const fpemu_value *a, const fpemu_value *b) {
  if (is_wide())
    fpwide_add(a, b, out);
  else
    fp80_add(a, b, out);
  return 0;
}

int fpemu_sub(fpemu_value *out, const fpemu_value *a, const fpemu_value *b) {
  if (is_wide())
    fpwide_sub(a, b, out);
  else
    fp80_sub(a, b, out);
  return 0;
}

int fpemu_mul(fpemu_value *out, const fpemu_value *a, const fpemu_value *b) {
  if (is_wide())
    fpwide_mul(a, b, out);
  else
    fp80_mul(a, b, out);
  return 0;
}

int fpemu_div(fpemu_value *out, const fpemu_value *a, const fpemu_value *b) {
  if (is_wide())
    fpwide_div(a, b, out);
  else
    fp80_div(a, b, out);
  return 0;
}

int fpemu_compare(const fpemu_value *a, const fpemu_value *b) {
  return is_wide() ? fpwide_compare(a, b) : fp80_compare(a, b);
}

int fpemu_neg(fpemu_value *out, const fpemu_value *v) {
  if (is_wide())
    fpwide_neg(v, out);
  else
    fp80_neg(v, out);
  return 0;
}

void fpemu_trunc(fpemu_value *out, const fpemu_value *v) {
  if (!sign_bit(v)) {
    if (is_wide())
      fpwide_floor(v, out);
    else
      fp80_floor(v, out);
    return;
  }
  // Negating around the floor rounds toward zero: -2.5 becomes 2.5, then 2, then -2, where a
  // direct floor would give -3. The recursion relies on fpemu_neg clearing the sign bit. The local
  // m lets out alias v.
  fpemu_value m;
  fpemu_neg(&m, v);
  fpemu_trunc(&m, &m);
  fpemu_neg(out, &m);
}

fpemu_value *fpemu_pow2(fpemu_value *out, int n) {
  // The sum is formed in 64 bits so that no n overflows it, then wraps to 15 bits. Callers keep n
  // within -16382 to 16383 for a normal power; 16384 already gives the exponent field of infinity.
  int field = (int)(((int64_t)n + FP_BIAS) & FP_EXP_MAX);
  if (is_wide())
    fpwide_put(out, 0, field, (u128)1 << 127);
  else
    fp80_put(out, 0, field, 1ull << 63, 0);
  return out;
}

int fpemu_sqrt_estimate(fpemu_value *out, const fpemu_value *v) {
  if (out != v)
    *out = *v;
  uint16_t *se = is_wide() ? &out->w.sign_exp : &out->x.sign_exp;
  int e = *se & FP_EXP_MAX;
  // Halves the exponent and keeps significand and sign, a starting point rather than a root. For
  // 16 the field is 16387, (16387 - 16382) / 2 is 2 and the result is 4; for 2 the result is 2.
  int half = (e - 16382) / 2 + FP_BIAS;
  *se = (uint16_t)((*se & 0x8000) | (half & FP_EXP_MAX));
  return 0;
}

int fpemu_int_bounds(fpemu_value *half_below, fpemu_value *i32_max_half, fpemu_value *i32_min_half,
                     fpemu_value *i32_max_half2, fpemu_value *minus_half, fpemu_value *u32_max_half) {
  if (is_wide())
    return fpwide_int_bounds(half_below, i32_max_half, i32_min_half, i32_max_half2, minus_half, u32_max_half);
  memset(half_below, 0, sizeof *half_below);
  // Exponent 16381 with the top 53 significand bits set is 0.5 - 2^-54, the largest double below
  // one half.
  fp80_put(half_below, 0, 16381, ~0ull << 11, 0);
  fpemu_from_text(i32_max_half, "2147483647.5");
  fpemu_from_text(i32_min_half, "-2147483648.5");
  fpemu_from_text(i32_max_half2, "2147483647.5");
  fpemu_from_text(minus_half, "-0.5");
  // Only the flag of this last parse is returned; those of the earlier ones are dropped.
  return fpemu_from_text(u32_max_half, "4294967295.5");
}
