// Internals shared by the printf engine's integer/string part and its floating-point part.
#pragma once
#include <stddef.h>

#include "general/gen_format.h"

// Counts every produced character and hands it to the sink (none: count only).
struct gen_format_out {
  gen_sink_fn sink;
  void *context;
  long long count;

  void put(char c) {
    if (sink)
      sink(static_cast<unsigned char>(c), context);
    ++count;
  }
  void repeat(char c, long long n) {
    for (; n > 0; --n)
      put(c);
  }
  void text(const char *s, size_t n) {
    for (size_t i = 0; i < n; ++i)
      put(s[i]);
  }
};

// State of one conversion, reset for each '%'.
struct gen_format_spec {
  int width;      // minimum field width, 0 for none
  int precision;  // -1 for none
  bool left;      // '-'
  bool plus;      // '+'
  bool space;     // ' ' (only when no '+')
  bool zero;      // '0'
  bool alt;       // '#'
  bool upper;     // upper-case conversion letter
  char conversion;  // lower-case conversion letter
};

// Characters of fill that a field of `length` characters needs to reach the width.
inline long long gen_format_fill(const gen_format_spec *spec, long long length) {
  return spec->width > length ? spec->width - length : 0;
}

// Conversions a, e, f and g (either case) of one double.
void gen_format_float(gen_format_out *out, const gen_format_spec *spec, double value);

// Digit string of a double: the value is 0.d1d2...dn x 10^exponent; digits past `count` are '0'.
struct gen_float_digits_t {
  char digit[24];
  int count;
  int exponent;

  char at(long long index) const { return index >= 0 && index < count ? digit[index] : '0'; }
};

// `wanted` significant digits (fixed: fraction digits, to which the exponent is added), at most 17.
void gen_float_digits(double value, long long wanted, bool fixed, gen_float_digits_t *out);
