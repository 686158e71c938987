// Internal: small rules shared by the conversions and operations of both working formats.
#pragma once
#include <stdint.h>

// The rounding decision of the half codes 0-5 (0 nearest even, 1 only above one half,
// 2 one half and above, 3 never, 4 any lost bit of a positive value, 5 of a negative value;
// other codes never). Returns whether one unit is added to the kept magnitude.
bool fpemu_half_code_up(int code, bool guard, bool sticky, bool lowest, int negative);

// A relation code (0 <, 1 <=, 2 ==, 3 >=, 4 >, 5 !=) decided from a comparison result
// (-1, 0, 1, or 2 for unordered, where only 5 holds).
int fpemu_relation_of(int compared, int relation);

// The flag rules of the native results on a stored IEEE pattern with the given field widths:
// `flag` holding -2 asks for flush to zero (a subnormal result of a finite nonzero value loses
// its fraction and the flag becomes 1, otherwise 0); then a finite nonzero value whose result
// is a zero or an infinity sets the flag to 1. A null flag does nothing.
void fpemu_native_flag(bool finite_nonzero, uint64_t *bits, int frac_bits, int exp_bits, int *flag);
// The native double and float of a stored double or single pattern, the flag rules applied.
double fpemu_native_double(uint64_t bits, bool finite_nonzero, int *flag);
float fpemu_native_single(uint32_t bits, bool finite_nonzero, int *flag);

// An IEEE pattern from its sign, biased exponent and fraction; a fraction of 2^frac_bits
// carries into the exponent.
inline uint64_t fpemu_ieee_pattern(int frac_bits, int exp_bits, int sign, int k, uint64_t frac) {
  return (uint64_t)sign << (frac_bits + exp_bits) | (((uint64_t)k << frac_bits) + frac);
}
