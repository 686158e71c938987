// The text grammar of the decimal parsers: sign, the special texts and the numeral with its exact
// digit accumulation.
#include "target/fpemu_bigint.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// Compares without regard to case up to the template's end or the first difference; returns
// the number of characters that matched.
int match(const char *text, const char *tmpl) {
  int n = 0;
  while (tmpl[n] && lower(text[n]) == lower(tmpl[n]))
    n++;
  return n;
}

const char *skip_sign(const char *p) { return *p == '-' || *p == '+' ? p + 1 : p; }

// Counts are kept in 64 bits and capped far beyond any exponent that still changes the result.
const int64_t kCountCap = (int64_t)1 << 40;

// The digit accumulation. While the accumulator holds at most 100 bits, up to 19 digits are
// gathered in one word and applied at once: no step of the digit-by-digit rules could be refused
// there (10^19 < 2^64 and 100 + 64 < 164), so the result is the same.
struct accumulator {
  fpemu_bigint *acc;
  bool overflowed = false;
  int64_t pending = 0;  // P: powers of ten not yet applied
  uint64_t chunk = 0;
  int chunk_digits = 0;
  bool batching = true;

  void flush() {
    if (!chunk_digits)
      return;
    fpemu_bigint_mul_add(acc, fpemu_pow10_u64[chunk_digits], chunk);
    chunk = 0;
    chunk_digits = 0;
    batching = fpemu_bigint_bits(acc) <= 100;
  }
  bool batch(int d) {
    if (chunk_digits + pending + 1 > 19)
      flush();
    if (!batching || chunk_digits + pending + 1 > 19)
      return false;
    chunk = chunk * fpemu_pow10_u64[pending + 1] + (uint64_t)d;
    chunk_digits += (int)pending + 1;
    pending = 0;
    return true;
  }
  void digit(int d) {
    if (d == 0 || overflowed)
      return count();
    if (batching && batch(d))
      return;
    flush();
    if (pending) {
      if (fpemu_bigint_scale10(acc, pending)) {
        overflowed = true;
        return count();
      }
      pending = 0;
    }
    if (fpemu_bigint_push_digit(acc, d)) {
      overflowed = true;
      pending = 1;
    }
  }
  void count() {
    if (pending < kCountCap)
      pending++;
  }
};

}  // namespace

void fpemu_scan_numeral(const char *text, fpemu_numeral *out) {
  *out = fpemu_numeral{};
  const char *p = text;
  out->negative = *p == '-';
  p = skip_sign(p);
  char c = lower(*p);
  if (c == 'i') {
    out->special = 1;
    return;
  }
  if (c == 'n') {
    out->special = 2;
    out->nan_code = 17;
    if (match(p, "NaN'") == 4) {
      int code = 0;
      for (p += 4; is_digit(*p); p++)
        code = (code * 10 + (*p - '0')) % 256;
      out->nan_code = code;
    }
    return;
  }
  accumulator a;
  a.acc = &out->acc;
  int64_t fraction_digits = 0;
  while (*p == '0')
    p++;
  bool integer_digits = is_digit(*p);
  for (; is_digit(*p); p++)
    a.digit(*p - '0');
  if (*p == '.') {
    p++;
    if (!integer_digits)
      for (; *p == '0'; p++)
        fraction_digits += fraction_digits < kCountCap;
    for (; is_digit(*p); p++) {
      a.digit(*p - '0');
      fraction_digits += fraction_digits < kCountCap;
    }
  }
  int64_t exponent = 0;
  if (*p == 'e' || *p == 'E') {
    p++;
    bool minus = *p == '-';
    if (*p == '-' || *p == '+')
      p++;
    for (; is_digit(*p); p++) {
      exponent = exponent * 10 + (*p - '0');
      if (exponent > 20000)
        exponent = 20000;
    }
    if (minus)
      exponent = -exponent;
  }
  a.flush();
  out->decimal_exponent = exponent + a.pending - fraction_digits;
}

int fpemu_text_starts_numeral(const char *text) {
  const char *p = skip_sign(text);
  return is_digit(*p) || *p == '.';
}

int fpemu_text_has_nonzero_digit(const char *text) {
  for (const char *p = skip_sign(text); is_digit(*p) || *p == '.'; p++)
    if (*p >= '1' && *p <= '9')
      return 1;
  return 0;
}
