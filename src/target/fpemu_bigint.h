// Internal: the decimal parser's 168-bit accumulator, its power-of-ten tables and the numeral
// scanner shared by both working formats.
//
// The accumulator holds a non-negative integer below 2^168 in three 64-bit words, least
// significant first. Every step that would pass 168 bits either refuses (returns 1 and leaves
// the accumulator unchanged) or keeps the top 168 bits and reports how many it dropped.
#pragma once
#include <stdint.h>

struct fpemu_bigint {
  uint64_t w[3];
};

// One row of a power table: value = significand * 2^exponent, `bytes` significant bytes of the
// 24-byte significand, least significant first.
struct fpemu_pow10_row {
  int32_t power;
  int32_t exponent;
  uint32_t bytes;
  uint8_t significand[24];
};

enum { FPEMU_POW10_ROWS = 12 };
// Powers 10^2 .. 10^4096 (ascending) and 10^-1 .. 10^-2048 (descending in magnitude).
extern const fpemu_pow10_row fpemu_pow10_positive[FPEMU_POW10_ROWS];
extern const fpemu_pow10_row fpemu_pow10_negative[FPEMU_POW10_ROWS];
extern const fpemu_pow10_row fpwide_pow10_negative[FPEMU_POW10_ROWS];

// 10^0 .. 10^19.
extern const uint64_t fpemu_pow10_u64[20];

int fpemu_bigint_bits(const fpemu_bigint *a);
int fpemu_bigint_push_digit(fpemu_bigint *a, int digit);
int fpemu_bigint_scale10(fpemu_bigint *a, int64_t n);
// a = a * m + add for an accumulator known to stay below 2^168 (no refusal).
void fpemu_bigint_mul_add(fpemu_bigint *a, uint64_t m, uint64_t add);
int fpemu_bigint_mul_bytes(fpemu_bigint *a, const uint8_t *bytes, uint32_t length);
// Scales the accumulator by 10^d with the given negative table; returns the binary exponent B
// (value = accumulator * 2^B).
int32_t fpemu_bigint_pow10(fpemu_bigint *a, int64_t d, const fpemu_pow10_row *negative);
// The top `bits` bits (bits <= 128) from the accumulator's top set bit, with guard and sticky.
unsigned __int128 fpemu_bigint_top(const fpemu_bigint *a, int bits, bool *guard, bool *sticky);

// A scanned text: a special (infinity or NaN with its code), or a numeral with its accumulator
// and decimal exponent.
struct fpemu_numeral {
  int negative;
  int special;   // 0 numeral, 1 infinity, 2 NaN
  int nan_code;  // 0-255
  fpemu_bigint acc;
  int64_t decimal_exponent;
};
void fpemu_scan_numeral(const char *text, fpemu_numeral *out);
// The range flag's test on the text: whether, after one optional sign, it starts with a digit or
// "." (want_start) or holds a nonzero digit before its first character that is neither.
int fpemu_text_starts_numeral(const char *text);
int fpemu_text_has_nonzero_digit(const char *text);

#include "target/fpemu.h"
// value = accumulator * 2^B with the sign, rounded to nearest even; the parser's state is 1
// when the stored value lies above the decimal value, 2 below, 0 exact.
void fpemu_bigint_to_fp80(const fpemu_bigint *acc, int32_t B, int negative, fpemu_value *out, int *state);
void fpwide_bigint_to_wide(const fpemu_bigint *acc, int32_t B, int negative, fpemu_value *out);
