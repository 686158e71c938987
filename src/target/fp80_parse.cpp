// Decimal text to the 80-bit working format: the exact accumulator scaled by the power tables,
// rounded once to 64 bits.
#include "target/fp80.h"
#include "target/fpemu_bigint.h"
#include "target/fpemu_bits.h"

void fpemu_bigint_to_fp80(const fpemu_bigint *acc, int32_t B, int negative, fpemu_value *out, int *state) {
  int L = fpemu_bigint_bits(acc);
  bool guard, sticky;
  uint64_t mant = (uint64_t)fpemu_bigint_top(acc, 64, &guard, &sticky);
  // The parser's own convention: 1 when the stored value lies above the decimal value.
  int above = negative ? FPEMU_ROUNDED_DOWN : FPEMU_ROUNDED_UP;
  int below = negative ? FPEMU_ROUNDED_UP : FPEMU_ROUNDED_DOWN;
  *state = guard || sticky ? below : FPEMU_EXACT;
  if (guard && (sticky || (mant & 1))) {
    *state = above;
    if (++mant == 0) {
      mant = 1ull << 63;
      L++;
    }
  }
  int64_t G = (int64_t)B + L + 16382;
  if (L == 0 || G < -64)
    return fp80_put(out, negative, 0, 0, 0);
  // Infinities keep the integer bit, as every stored 80-bit infinity needs.
  if (G >= FP_EXP_MAX)
    return fp80_put(out, negative, FP_EXP_MAX, 1ull << 63, 0);
  if (G < 1)
    return fp80_put(out, negative, 0, fp_shr64(mant, (int)(1 - G)), 0);
  fp80_put(out, negative, (int)G, mant, 0);
}

void fp80_parse(const char *text, fpemu_value *out, int *state) {
  fpemu_numeral n;
  fpemu_scan_numeral(text, &n);
  if (n.special) {
    // A NaN whose code is 0 keeps one low fraction bit so that it stays a NaN.
    uint64_t mant = n.special == 2 ? ((uint64_t)n.nan_code << 48 | (n.nan_code == 0)) : 1ull << 63;
    return fp80_put(out, n.negative, FP_EXP_MAX, mant, 0);
  }
  int32_t B = fpemu_bigint_pow10(&n.acc, n.decimal_exponent, fpemu_pow10_negative);
  fpemu_bigint_to_fp80(&n.acc, B, n.negative, out, state);
}

void fp80_parse_plain(const char *text, fpemu_value *out) {
  int state;
  fp80_parse(text, out, &state);
}

void fp80_from_decimal(fpemu_value *out, const char *text, int *range_flag, int *state) {
  fp80_parse(text, out, state);
  if (!range_flag)
    return;
  int e = fp80_exp(out);
  bool inf = e == FP_EXP_MAX && (fp80_mant(out) << 1) == 0;
  bool zero = e == 0 && fp80_mant(out) == 0;
  *range_flag = (inf && fpemu_text_starts_numeral(text)) || (zero && fpemu_text_has_nonzero_digit(text));
}
