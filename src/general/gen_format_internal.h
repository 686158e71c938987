// Internals shared by the printf engine's integer/string part and its floating-point part.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <string.h>

#include "general/gen_format.h"

// Receives the produced characters in runs (n >= 1); the engine's own writers use it.
typedef void (*gen_format_chunk_fn)(const char *text, size_t n, void *context);

// Counts every produced character and hands the characters to the chunk sink in runs gathered
// here (none: count only). flush() hands over what is gathered; the engine flushes before it
// returns.
struct gen_format_out {
  gen_format_chunk_fn chunk;
  void *context;
  long long count = 0;
  size_t used = 0;
  char run[256];

  gen_format_out(gen_format_chunk_fn chunk_, void *context_) : chunk(chunk_), context(context_) {}
  gen_format_out(const gen_format_out &) = delete;
  gen_format_out &operator=(const gen_format_out &) = delete;

  void put(char c) {
    ++count;
    if (!chunk)
      return;
    run[used++] = c;
    if (used == sizeof run)
      flush();
  }
  void repeat(char c, long long n) {
    if (n <= 0)
      return;
    count += n;
    while (chunk && n > 0) {
      size_t k =
          sizeof run - used < static_cast<unsigned long long>(n) ? sizeof run - used : static_cast<size_t>(n);
      memset(run + used, c, k);
      used += k;
      n -= static_cast<long long>(k);
      if (used == sizeof run)
        flush();
    }
  }
  void text(const char *s, size_t n) {
    count += static_cast<long long>(n);
    if (!chunk || n == 0)
      return;
    if (n > sizeof run - used) {
      flush();
      if (n >= sizeof run) {
        chunk(s, n, context);
        return;
      }
    }
    if (n <= 8) {  // the usual piece: cheaper than a call
      for (size_t i = 0; i < n; ++i)
        run[used + i] = s[i];
    } else {
      memcpy(run + used, s, n);
    }
    used += n;
  }
  void flush() {
    if (used)
      chunk(run, used, context);
    used = 0;
  }
};

// gen_format_engine with a chunk sink.
int gen_format_engine_runs(void *context, gen_format_chunk_fn chunk, const char *format, va_list *args,
                           int *error_word);

// State of one conversion, reset for each '%'.
struct gen_format_spec {
  int width;        // minimum field width, 0 for none
  int precision;    // -1 for none
  bool left;        // '-'
  bool plus;        // '+'
  bool space;       // ' ' (only when no '+')
  bool zero;        // '0'
  bool alt;         // '#'
  bool upper;       // upper-case conversion letter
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
