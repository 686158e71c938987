// The wide working format (layout `fpemu_value::w`): a 128-bit significand with an explicit integer
// bit and the 15-bit exponent of the 80-bit format.
//
// Arithmetic rounds to nearest with ties to even; the cores return the rounding state (0 exact,
// 1 magnitude rounded up, 2 rounded down) through their last argument, the plain forms drop it and
// nothing stores one in a value. Outputs may alias inputs. NaNs created here carry their code in
// significand bits 127..112 (the code byte is bits 119..112). Stored values are host integers
// holding IEEE bit patterns; a double-double is two 64-bit patterns, high first.
#pragma once
#include <stdint.h>

#include "target/fpemu.h"

// Arithmetic.
void fpwide_make_nan(fpemu_value *out, int code);
void fpwide_add_core(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int *state);
void fpwide_sub_core(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int *state);
void fpwide_mul_core(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int *state);
void fpwide_div_core(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int *state);
void fpwide_add(const fpemu_value *a, const fpemu_value *b, fpemu_value *out);
void fpwide_sub(const fpemu_value *a, const fpemu_value *b, fpemu_value *out);
void fpwide_mul(const fpemu_value *a, const fpemu_value *b, fpemu_value *out);
void fpwide_div(const fpemu_value *a, const fpemu_value *b, fpemu_value *out);
// Moves a value from exponent `current` to `target` (a right shift rounds, ties toward `parity`).
void fpwide_align(fpemu_value *out, const fpemu_value *in, int current, int target, int parity, int *state);
void fpwide_round_shift(fpemu_value *out, const fpemu_value *in, int current, int target);
int fpwide_compare(const fpemu_value *a, const fpemu_value *b);
int fpwide_relation(const fpemu_value *a, const fpemu_value *b, int relation);
void fpwide_apply(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int op);
void fpwide_floor(const fpemu_value *v, fpemu_value *out);
void fpwide_ceil(const fpemu_value *v, fpemu_value *out);
void fpwide_neg(const fpemu_value *v, fpemu_value *out);
fpemu_value *fpwide_abs(fpemu_value *v);
int fpwide_sign(const fpemu_value *v);
int fpwide_is_nan(const fpemu_value *v);

// Stores (half codes 0-5 of the front layer) and loads.
void fpwide_to_single(const fpemu_value *v, uint32_t *out, int code);
void fpwide_to_double(const fpemu_value *v, uint64_t *out, int code);
void fpwide_to_single_nearest(const fpemu_value *v, uint32_t *out);
void fpwide_to_double_nearest(const fpemu_value *v, uint64_t *out);
void fpwide_to_double_double(const fpemu_value *v, uint64_t out[2]);
void fpwide_from_single(fpemu_value *out, uint32_t s);
void fpwide_from_double(fpemu_value *out, uint64_t d);
void fpwide_from_double_double(fpemu_value *out, const uint64_t pair[2]);

// Integers.
void fpwide_from_i32(fpemu_value *out, int32_t n);
void fpwide_from_u32(fpemu_value *out, uint32_t n);
void fpwide_from_i64(fpemu_value *out, int64_t n);
void fpwide_from_u64(fpemu_value *out, uint64_t n);
void fpwide_from_int64_typed(fpemu_value *out, const uint32_t words[2], int type);
int32_t fpwide_to_i32(const fpemu_value *v);
int32_t fpwide_to_i32_nearest(const fpemu_value *v);
uint32_t fpwide_to_u32(const fpemu_value *v);
uint32_t fpwide_to_u32_nearest(const fpemu_value *v);
int64_t fpwide_to_i64(const fpemu_value *v);
int64_t fpwide_to_i64_nearest(const fpemu_value *v);
uint64_t fpwide_to_u64(const fpemu_value *v);
int64_t fpwide_to_i64_sat(const fpemu_value *v);
int fpwide_is_pow2(const fpemu_value *v);
int fpwide_to_exact_i32(const fpemu_value *v, int32_t *out);
int fpwide_sign_class(const fpemu_value *v);

// Native results, with the flag convention of the 80-bit members.
double fpwide_to_native_double(const fpemu_value *v, int *flag);
float fpwide_to_native_single(const fpemu_value *v, int *flag);
float fpwide_double_to_native_single(double d, int *flag);
double fpwide_text_to_native_double(const char *text, int *flag);
void fpwide_convert(char *text, fpemu_value *v, uint32_t *word, int code);

// Decimal text: up to 39 significant digits.
struct fpwide_digit_record {
  int32_t exponent;
  int negative;
  uint8_t digits[40];
  int significant;
  int count;
};
void fpwide_to_text(const fpemu_value *v, char *start, char *end, int precision);
void fpwide_special_text(const fpemu_value *v, char *start, char *end);
void fpwide_digits(fpwide_digit_record *out, const fpemu_value *v, int count);
void fpwide_times10_plus(fpemu_value *v, int digit);
uint64_t fpwide_digit_step(fpemu_value *v);
void fpwide_parse(const char *text, fpemu_value *out);
int fpwide_from_decimal(fpemu_value *out, const char *text);
int fpwide_int_bounds(fpemu_value *half_below, fpemu_value *i32_max_half, fpemu_value *i32_min_half,
                      fpemu_value *i32_max_half2, fpemu_value *minus_half, fpemu_value *u32_max_half);
