// Decimal text of the wide working format: printing with up to 39 digits and parsing to 128
// significand bits.
#include "target/fp80.h"
#include "target/fpemu_bigint.h"
#include "target/fpemu_bits.h"
#include "target/fpemu_digits_impl.h"
#include "target/fpwide.h"

namespace {

const u128 integer_bit = (u128)1 << 127;

fpemu_value make(int exp, uint64_t hi, uint64_t lo) {
  fpemu_value v{};
  fpwide_put(&v, 0, exp, (u128)hi << 64 | lo);
  return v;
}

fpemu_value constant(int exp, uint64_t hi, uint64_t lo) {
  fpemu_value v{};
  v.w = fpwide_fields{
      {(uint32_t)lo, (uint32_t)(lo >> 32), (uint32_t)hi, (uint32_t)(hi >> 32)}, (uint16_t)exp, {}};
  return v;
}

const fpemu_value kOne = constant(16383, 1ull << 63, 0), kTen = constant(16386, 0xA000000000000000ull, 0);
const fpemu_value kE10 = constant(16416, 0x9502F90000000000ull, 0);
const fpemu_value kE100 = constant(16715, 0x924D692CA61BE758ull, 0x593C2626705F9C56ull);
const fpemu_value kE1000 = constant(19704, 0xF38DB1F9DD3DAC05ull, 0x78D2969539BCB6D3ull);

struct wide_traits {
  static const int kMaxDigits = 39;
  static const int kCoarseOffset = 132;
  static const fpemu_value &one() { return kOne; }
  static const fpemu_value &ten() { return kTen; }
  static const fpemu_value &e10() { return kE10; }
  static const fpemu_value &e100() { return kE100; }
  static const fpemu_value &e1000() { return kE1000; }
  static int exp(const fpemu_value *v) { return fpwide_exp(v); }
  static int sign(const fpemu_value *v) { return fpwide_neg_bit(v); }
  static bool is_zero(const fpemu_value *v) { return fpwide_mant(v) == 0; }
  static void abs(fpemu_value *v) { fpwide_abs(v); }
  static int compare(const fpemu_value *a, const fpemu_value *b) { return fpwide_compare(a, b); }
  static void mul(const fpemu_value *a, const fpemu_value *b, fpemu_value *o) { fpwide_mul(a, b, o); }
  static void sub(const fpemu_value *a, const fpemu_value *b, fpemu_value *o) { fpwide_sub(a, b, o); }
  static void div(const fpemu_value *a, const fpemu_value *b, fpemu_value *o) { fpwide_div(a, b, o); }
  static void from_u32(fpemu_value *o, uint32_t n) { fpwide_from_u32(o, n); }
  static uint32_t to_u32(const fpemu_value *v) { return fpwide_to_u32(v); }
  static void digit_steps(fpemu_value *v, int *d, int count) {
    for (int k = 0; k < count; k++)
      d[k] = (int)fpwide_digit_step(v);
  }
  static const int kChainSize = 0;
  static const fpemu_value *chain(int) { return nullptr; }
  static int64_t digit_by_power(fpemu_value *, const fpemu_value *) { return -1; }
};

fpemu_value scaled(const fpemu_value *v, int k) {
  fpemu_value r = *v;
  if (fpwide_mant(v))
    r.w.sign_exp = (uint16_t)(r.w.sign_exp + k);
  return r;
}

}  // namespace

void fpwide_special_text(const fpemu_value *v, char *start, char *end) {
  u128 m = fpwide_mant(v);
  fpemu_internal::write_special(fpwide_neg_bit(v), (m << 1) != 0, (int)((m >> 112) & 0xFF), start, end);
}

void fpwide_to_text(const fpemu_value *v, char *start, char *end, int precision) {
  if (fpwide_exp(v) == FP_EXP_MAX)
    return fpwide_special_text(v, start, end);
  fpemu_internal::write_text<wide_traits, fpwide_digit_record>(v, start, end, precision);
}

void fpwide_digits(fpwide_digit_record *out, const fpemu_value *v, int count) {
  fpemu_internal::generate_digits<wide_traits>(out, v, count);
}

uint64_t fpwide_digit_step(fpemu_value *v) {
  int E = fpwide_exp(v);
  uint64_t integer = 0;
  fpemu_value frac = *v;
  if (E >= 16383) {
    int keep = E - 16382;
    u128 m = fpwide_mant(v);
    integer = keep >= 64 ? (uint64_t)(m >> 64) : (uint64_t)(m >> 64) >> (64 - keep);
    fpemu_value part = *v;
    fpwide_put(&part, !fpwide_neg_bit(v), E, keep >= 128 ? m : m & ~(~(u128)0 >> keep));
    fpwide_add(v, &part, &frac);
  }
  fpemu_value eight = scaled(&frac, 3), two = scaled(&frac, 1);
  fpwide_add(&eight, &two, v);
  return integer;
}

void fpwide_times10_plus(fpemu_value *v, int digit) {
  if (fpwide_exp(v) >= 32764)
    return fpwide_put(v, 0, FP_EXP_MAX, integer_bit);
  if (fpwide_mant(v)) {
    fpemu_value eight = scaled(v, 3), two = scaled(v, 1);
    fpwide_add(&eight, &two, v);
  }
  if (digit == 0)
    return;
  uint64_t n = (uint64_t)(digit & 15);
  fpemu_value d = n == 1  ? make(16383, 1ull << 63, 0)
                  : n < 4 ? make(16384, n << 62, 0)
                  : n < 8 ? make(16385, n << 61, 0)
                          : make(16386, n << 60, 0);
  fpwide_add(v, &d, v);
}

void fpwide_bigint_to_wide(const fpemu_bigint *acc, int32_t B, int negative, fpemu_value *out) {
  int L = fpemu_bigint_bits(acc);
  bool guard, sticky;
  u128 mant = fpemu_bigint_top(acc, 128, &guard, &sticky);
  if (guard && (sticky || (mant & 1)) && ++mant == 0) {
    mant = integer_bit;
    L++;
  }
  int64_t G = (int64_t)B + L + 16382;
  if (L == 0 || G < -128)
    return fpwide_put(out, negative, 0, 0);
  if (G >= FP_EXP_MAX)
    return fpwide_put(out, negative, FP_EXP_MAX, integer_bit);
  if (G < 1)
    return fpwide_put(out, negative, 0, fp_shr128(mant, (int)(1 - G)));
  fpwide_put(out, negative, (int)G, mant);
}

void fpwide_parse(const char *text, fpemu_value *out) {
  fpemu_numeral n;
  fpemu_scan_numeral(text, &n);
  if (n.special) {
    u128 mant = n.special == 2 ? ((u128)n.nan_code << 112 | (n.nan_code == 0)) : integer_bit;
    return fpwide_put(out, n.negative, FP_EXP_MAX, mant);
  }
  int32_t B = fpemu_bigint_pow10(&n.acc, n.decimal_exponent, fpwide_pow10_negative);
  fpwide_bigint_to_wide(&n.acc, B, n.negative, out);
}

int fpwide_from_decimal(fpemu_value *out, const char *text) {
  fpwide_parse(text, out);
  int e = fpwide_exp(out);
  u128 m = fpwide_mant(out);
  bool inf = e == FP_EXP_MAX && (m << 1) == 0;
  bool zero = e == 0 && m == 0;
  return (inf && fpemu_text_starts_numeral(text)) || (zero && fpemu_text_has_nonzero_digit(text));
}

int fpwide_int_bounds(fpemu_value *half_below, fpemu_value *i32_max_half, fpemu_value *i32_min_half,
                      fpemu_value *i32_max_half2, fpemu_value *minus_half, fpemu_value *u32_max_half) {
  *half_below = fpemu_value{};
  fpwide_put(half_below, 0, 16381, ~(u128)0 << 75);
  fpemu_value *outs[5] = {i32_max_half, i32_min_half, i32_max_half2, minus_half, u32_max_half};
  const char *texts[5] = {"2147483647.5", "-2147483648.5", "2147483647.5", "-0.5", "4294967295.5"};
  int flag = 0;
  for (int i = 0; i < 5; i++) {
    *outs[i] = fpemu_value{};
    flag = fpwide_from_decimal(outs[i], texts[i]);
  }
  return flag;
}
