// Software floating point: stored formats of targets and the front layer over two working formats.
//
// Every value crosses the interface in a 24-byte `fpemu_value` laid out as the selected working
// format: 5 (the 80-bit extended layout, `x`) or 6 (the wide layout with a 128-bit significand, `w`).
// Stored values are caller buffers holding the little-endian bit pattern of their format: 2 bytes
// for half, 4 for Q15, Q31 and single, 8 for double, 12 for format 5, 24 for format 6, 16 for a
// double-double (high double first). Buffers are never null unless an entry point says so. The
// library keeps no state besides its two read-only settings; it never allocates, prints or stops.
// Text outputs take a buffer and its size in bytes; a size of 0 or less writes nothing.
#pragma once
#include <stdint.h>

enum fpemu_format {
  FPEMU_Q15 = 0,
  FPEMU_Q31 = 1,
  FPEMU_HALF = 2,
  FPEMU_SINGLE = 3,
  FPEMU_DOUBLE = 4,
  FPEMU_X80 = 5,
  FPEMU_WIDE = 6,
  FPEMU_DOUBLE_DOUBLE = 7,
};

// Modes of the rounding decision; 0-2 and codes above 7 keep the truncated value.
enum fpemu_rounding_mode {
  FPEMU_ROUND_TOWARD_ZERO = 3,
  FPEMU_ROUND_UP = 4,
  FPEMU_ROUND_DOWN = 5,
  FPEMU_ROUND_NEAREST_EVEN = 6,
  FPEMU_ROUND_NEAREST_AWAY = 7,
};

// How a working value relates to the exact result that produced it (by magnitude).
enum fpemu_round_state {
  FPEMU_EXACT = 0,
  FPEMU_ROUNDED_UP = 1,
  FPEMU_ROUNDED_DOWN = 2,
};

// Format 5: significand bits 63..0 in mant_hi:mant_lo (integer bit = bit 31 of mant_hi),
// sign_exp bit 15 the sign and bits 14..0 the exponent biased by 16383.
struct fp80_fields {
  uint32_t mant_lo;
  uint32_t mant_hi;
  uint16_t sign_exp;
  uint16_t round_state;
  uint8_t unused[12];
};

// Format 6: significand bits 127..0 in mant[3]..mant[0] (integer bit = bit 31 of mant[3]).
struct fpwide_fields {
  uint32_t mant[4];
  uint16_t sign_exp;
  uint8_t extra[6];
};

union fpemu_value {
  fp80_fields x;
  fpwide_fields w;
  uint8_t bytes[24];
};
static_assert(sizeof(fpemu_value) == 24, "the value buffer is 24 bytes");

// Settings: the working format (5 or 6; every value but 6 acts as 5) and flush to zero.
int fpemu_working_format(void);
bool fpemu_flush_to_zero(void);

// Stores, loads and composition.
int fpemu_store(void *out, fpemu_value *v, int format, int rounding);
int fpemu_store_plain(void *out, fpemu_value *v, int format);
int fpemu_load(fpemu_value *out, const void *stored, int format);
void fpemu_compose(void *out, int format, int sign, int exponent, const uint32_t *words);

// Decimal text.
void fpemu_to_decimal(char *buf, const fpemu_value *v, int size, int precision);
void fpemu_to_decimal_for_format(char *buf, const fpemu_value *v, int size, int format);
int fpemu_from_decimal(fpemu_value *out, const char *text, int *state);
int fpemu_from_text(fpemu_value *out, const char *text);

// Integers. A 64-bit integer is two 32-bit words, low first.
void fpemu_from_int(fpemu_value *out, const void *integer, int bits);
void fpemu_from_uint(fpemu_value *out, const void *integer, int bits);
int fpemu_to_int(void *out, const fpemu_value *v, int bits);
int fpemu_to_uint(void *out, const fpemu_value *v, int bits, int negative_to_zero);
int fpemu_to_int_rounded(void *out, const fpemu_value *v, int bits);
int fpemu_to_uint_rounded(void *out, const fpemu_value *v, int bits);

// Arithmetic; out may alias an operand.
int fpemu_add(fpemu_value *out, const fpemu_value *a, const fpemu_value *b);
int fpemu_sub(fpemu_value *out, const fpemu_value *a, const fpemu_value *b);
int fpemu_mul(fpemu_value *out, const fpemu_value *a, const fpemu_value *b);
int fpemu_div(fpemu_value *out, const fpemu_value *a, const fpemu_value *b);
int fpemu_compare(const fpemu_value *a, const fpemu_value *b);
int fpemu_neg(fpemu_value *out, const fpemu_value *v);
void fpemu_trunc(fpemu_value *out, const fpemu_value *v);
fpemu_value *fpemu_pow2(fpemu_value *out, int n);
int fpemu_sqrt_estimate(fpemu_value *out, const fpemu_value *v);

// Classification.
int fpemu_is_inf(const fpemu_value *v);
int fpemu_is_nan(const fpemu_value *v);
int fpemu_is_zero(const fpemu_value *v);
int fpemu_is_pos_zero(const fpemu_value *v);
int fpemu_sign(const fpemu_value *v);
int fpemu_sign_class(const fpemu_value *v);
int fpemu_double_sign_class(const void *stored_double);
int fpemu_is_pow2(const fpemu_value *v);
int fpemu_to_exact_i32(const fpemu_value *v, int32_t *out);

// Parameters and rounding.
void fpemu_format_params(int *min_exp, int *max_exp, int *bits, int format);
int fpemu_round_decision(int mode, int prior, int guard, int sticky, int lowest, int negative);
int fpemu_int_bounds(fpemu_value *half_below, fpemu_value *i32_max_half, fpemu_value *i32_min_half,
                     fpemu_value *i32_max_half2, fpemu_value *minus_half, fpemu_value *u32_max_half);

// Bit extraction.
const void *fpemu_split_pair(const void **high, const void **low, const void *pair);
uint32_t fpemu_double_high_word(const void *stored_double);
uint32_t fpemu_double_low_word(const void *stored_double);
uint64_t fpemu_double_bits(const void *stored_double);
uint32_t fpemu_x87_top_word(const void *stored_x80);
uint32_t fpemu_x87_mid_word(const void *stored_x80);
uint32_t fpemu_x87_low_word(const void *stored_x80);
uint32_t fpemu_as_half_bits(const fpemu_value *v);
uint32_t fpemu_as_single_bits(const fpemu_value *v);
uint32_t fpemu_as_double_high(const fpemu_value *v);
uint32_t fpemu_as_double_low(const fpemu_value *v);
uint64_t fpemu_as_double_bits(const fpemu_value *v);
uint32_t fpemu_as_x87_top(const fpemu_value *v);
uint32_t fpemu_as_x87_mid(const fpemu_value *v);
uint32_t fpemu_as_x87_low(const fpemu_value *v);
