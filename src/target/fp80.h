// The 80-bit working format (layout `fpemu_value::x`): arithmetic, conversions and decimal text.
//
// Every arithmetic result rounds to nearest with ties to even and records in `round_state` whether
// the stored magnitude lies above (1) or below (2) the exact one, so that a later store to a
// narrower format rounds once. Outputs may alias inputs. Stored IEEE, VAX D, Q15 and Q31 values are
// their bit patterns in host integers. NaNs created here carry a code in significand bits 55..48:
// 2 inf - inf, 4 0/0 and inf/inf, 8 0 * inf, 17 a NaN text.
#pragma once
#include <stdint.h>

#include "target/fpemu.h"

enum { FP_NAN_INF_SUB = 2, FP_NAN_DIV = 4, FP_NAN_ZERO_INF = 8, FP_NAN_TEXT = 17 };

// Arithmetic.
void fp80_make_nan(fpemu_value *out, int code);
void fp80_add(const fpemu_value *a, const fpemu_value *b, fpemu_value *out);
void fp80_sub(const fpemu_value *a, const fpemu_value *b, fpemu_value *out);
void fp80_add_core(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int *state);
void fp80_mul(const fpemu_value *a, const fpemu_value *b, fpemu_value *out);
void fp80_div(const fpemu_value *a, const fpemu_value *b, fpemu_value *out);
int fp80_fma(const fpemu_value *a, const fpemu_value *b, const fpemu_value *c, fpemu_value *out);
int fp80_compare(const fpemu_value *a, const fpemu_value *b);
int fp80_relation(const fpemu_value *a, const fpemu_value *b, int relation);
void fp80_min(const fpemu_value *a, const fpemu_value *b, fpemu_value *out);
void fp80_max(const fpemu_value *a, const fpemu_value *b, fpemu_value *out);
void fp80_floor(const fpemu_value *v, fpemu_value *out);
void fp80_ceil(const fpemu_value *v, fpemu_value *out);
void fp80_neg(const fpemu_value *v, fpemu_value *out);
fpemu_value *fp80_abs(fpemu_value *v);
int fp80_sign(const fpemu_value *v);
int fp80_is_nan(const fpemu_value *v);
int fp80_is_inf_as(fpemu_value *v, int bits);
int fp80_fits_single(fpemu_value *v);
void fp80_apply(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int op);
void fp80_widen(const fpemu_value *v, fpemu_value *wide);
void fp80_from_wide(const fpemu_value *wide, fpemu_value *out, int mode, int prior, int *state);

// IEEE, VAX D and fixed-point stores and loads.
void fp80_to_single(const fpemu_value *v, uint32_t *out, int mode, int prior);
void fp80_to_double(const fpemu_value *v, uint64_t *out, int mode, int prior);
void fp80_to_single_code(const fpemu_value *v, uint32_t *out, int code);
void fp80_to_double_code(const fpemu_value *v, uint64_t *out, int code);
void fp80_to_single_state(fpemu_value *v, uint32_t *out);
void fp80_to_double_state(fpemu_value *v, uint64_t *out);
void fp80_to_half(fpemu_value *v, uint16_t *out);
void fp80_to_vax_d(const fpemu_value *v, uint16_t out[4]);
void fp80_to_q31(const fpemu_value *v, uint32_t *out);
void fp80_to_q15(const fpemu_value *v, uint32_t *out);
void fp80_from_half(fpemu_value *out, uint16_t h);
void fp80_from_single(fpemu_value *out, uint32_t s);
void fp80_from_double(fpemu_value *out, uint64_t d);
void fp80_from_q31(fpemu_value *out, uint32_t q);
void fp80_from_q15(fpemu_value *out, uint32_t q);

// Integers.
void fp80_from_i32(fpemu_value *out, int32_t n);
void fp80_from_u32(fpemu_value *out, uint32_t n);
void fp80_from_i64(fpemu_value *out, int64_t n);
void fp80_from_u64(fpemu_value *out, uint64_t n);
enum { FP_INT64_SIGNED = 19, FP_INT64_UNSIGNED = 20 };
void fp80_from_int64_typed(fpemu_value *out, const uint32_t words[2], int type);
int32_t fp80_to_i32(const fpemu_value *v);
int32_t fp80_to_i32_nearest(const fpemu_value *v);
uint32_t fp80_to_u32(const fpemu_value *v);
uint32_t fp80_to_u32_clamped(const fpemu_value *v);
uint32_t fp80_to_u32_nearest(const fpemu_value *v);
uint32_t fp80_to_u32_high_part(const fpemu_value *v);
int64_t fp80_to_i64(const fpemu_value *v);
int64_t fp80_to_i64_nearest(const fpemu_value *v);
uint64_t fp80_to_u64(const fpemu_value *v);
int64_t fp80_to_i64_sat(const fpemu_value *v);
uint64_t fp80_to_u64_trunc(const fpemu_value *v);

// The conversion switch; `word` is read or written as the code says (code 1: the buffer size).
void fp80_convert(char *text, fpemu_value *v, uint32_t *word, int code);
enum { FP_D2S_LOST = 0x02, FP_D2S_SUBNORMAL = 0x08, FP_D2S_INF = 0x10, FP_D2S_NAN = 0x20 };
int fpemu_double_to_single(uint64_t d, uint32_t *out, int half_code, int keep_subnormal, int flush);
// Native results. `flag` may be null. Holding -2 on entry it asks for flush to zero: a subnormal
// result of a finite nonzero value becomes a zero of its sign and the flag 1, else the flag 0.
// Then a finite nonzero value whose result is a zero or an infinity sets it to 1; otherwise it
// is left as it was.
double fp80_to_native_double(fpemu_value *v, int *flag);
float fp80_to_native_single(fpemu_value *v, int *flag);
float fp80_double_to_native_single(double d, int *flag);
double fp80_text_to_double(const char *text);
double fp80_text_to_native_double(const char *text, int *flag);

// Decimal text. `end` is the position reserved for the NUL (buffer + size - 1); nothing is
// written when end < start.
struct fpemu_digits {
  int32_t exponent;
  int negative;
  uint8_t digits[21];
  int significant;
  int count;
};
enum { FP_PRECISION_SHORTEST = INT32_MIN };
void fp80_to_text(const fpemu_value *v, char *start, char *end, int precision);
void fp80_special_text(const fpemu_value *v, char *start, char *end);
void fp80_digits(fpemu_digits *out, const fpemu_value *v, int count);
void fp80_times10_plus(fpemu_value *v, int digit);
uint32_t fp80_digit_step(fpemu_value *v);
void fp80_parse(const char *text, fpemu_value *out, int *state);
void fp80_parse_plain(const char *text, fpemu_value *out);
void fp80_from_decimal(fpemu_value *out, const char *text, int *range_flag, int *state);
