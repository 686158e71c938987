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
  while (tmpl[n] && lower(text[n]) == lower(tmpl[n])) n++;
  return n;
}

const char *skip_sign(const char *p) { return *p == '-' || *p == '+' ? p + 1 : p; }

// Counts are kept in 64 bits and capped far beyond any exponent that still changes the result.
const int64_t kCountCap = (int64_t)1 << 40;

struct accumulator {
  fpemu_bigint *acc;
  bool overflowed = false;
  int64_t pending = 0;  // P: powers of ten not yet applied

  void digit(int d) {
    if (d == 0 || overflowed) return count();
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
    if (pending < kCountCap) pending++;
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
      for (p += 4; is_digit(*p); p++) code = (code * 10 + (*p - '0')) % 256;
      out->nan_code = code;
    }
    return;
  }
  accumulator a;
  a.acc = &out->acc;
  int64_t fraction_digits = 0;
  while (*p == '0') p++;
  bool integer_digits = is_digit(*p);
  for (; is_digit(*p); p++) a.digit(*p - '0');
  if (*p == '.') {
    p++;
    if (!integer_digits)
      for (; *p == '0'; p++) fraction_digits += fraction_digits < kCountCap;
    for (; is_digit(*p); p++) {
      a.digit(*p - '0');
      fraction_digits += fraction_digits < kCountCap;
    }
  }
  int64_t exponent = 0;
  if (*p == 'e' || *p == 'E') {
    p++;
    bool minus = *p == '-';
    if (*p == '-' || *p == '+') p++;
    for (; is_digit(*p); p++) {
      exponent = exponent * 10 + (*p - '0');
      if (exponent > 20000) exponent = 20000;
    }
    if (minus) exponent = -exponent;
  }
  out->decimal_exponent = exponent + a.pending - fraction_digits;
}

int fpemu_text_starts_numeral(const char *text) {
  const char *p = skip_sign(text);
  return is_digit(*p) || *p == '.';
}

int fpemu_text_has_nonzero_digit(const char *text) {
  for (const char *p = skip_sign(text); is_digit(*p) || *p == '.'; p++)
    if (*p >= '1' && *p <= '9') return 1;
  return 0;
}
