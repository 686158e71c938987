// Floating-point conversions of the printf engine: own decimal digit generation and the hex form.
#include <locale.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "general/gen_format_internal.h"

namespace {

// Scaling into [1, 1e8): steps of the decimal exponent with their thresholds and factors.
const int kScaleStep[3] = {100, 10, 1};
// Each large threshold is the reciprocal of its factor times 1e8, so a step never takes x below
// 1e8 before the last one: 1e18 * 1e-10 is 1e8, and the final steps of 0.1 leave x in [1e7, 1e8).
const double kLargeThreshold[3] = {1e108, 1e18, 1e8};
const double kLargeFactor[3] = {1e-100, 1e-10, 0.1};
// Here a threshold times its factor is at most 1e8, so scaling up cannot overshoot the chunk
// range: just under 0.01 * 1e10 stays under 1e8.
const double kSmallThreshold[3] = {1e-92, 0.01, 1.0};
const double kSmallFactor[3] = {1e100, 1e10, 10.0};
const double kChunk = 1e8;  // digits come 8 at a time
const int kMaxDigits = 17;
const int kExponentLimit = 20000;

}  // namespace

// Brings |value| into [1, 1e8) while tracking the power of ten, takes the whole part and then
// eight-digit chunks of the fraction as text, and rounds at the cut. Values already in that range
// skip the scaling and its rounding errors.
void gen_float_digits(double value, long long wanted, bool fixed, gen_float_digits_t *out) {
  double x = fabs(value);
  int exponent = 0;
  if (x >= kChunk) {
    for (int s = 0; s < 3; ++s)
      while (x >= kLargeThreshold[s] && exponent <= kExponentLimit) {
        x *= kLargeFactor[s];
        exponent += kScaleStep[s];
      }
  } else if (x > 0 && x < 1.0) {
    for (int s = 0; s < 3; ++s)
      while (x < kSmallThreshold[s] && exponent >= -kExponentLimit) {
        x *= kSmallFactor[s];
        exponent -= kScaleStep[s];
      }
  }
  // Written as a negation so that a NaN is caught too. Infinity also ends here, because the
  // exponent limit stops its scaling loop. Without the clamp the conversion to uint32_t below
  // could be undefined.
  if (!(x < kChunk))
    x = kChunk - 1;

  char raw[8 + 32];
  int n = 0;
  uint32_t whole = static_cast<uint32_t>(x);
  char reversed[8];
  int r = 0;
  for (uint32_t w = whole; w != 0; w /= 10)
    reversed[r++] = static_cast<char>('0' + w % 10);
  while (r > 0)
    raw[n++] = reversed[--r];
  // The point now stands before the first digit: 1234.5 has four whole digits, so it reads as
  // 0.12345 x 10^4.
  exponent += n;

  // Fixed form counts places after the point, so the exponent turns them into significant digits:
  // 1234.5 with two places needs 2 + 4 = 6. The cap keeps `keep` within raw and digit; places past
  // the cap print as '0' through at().
  long long want = fixed ? wanted + exponent : wanted;
  if (want > kMaxDigits)
    want = kMaxDigits;
  out->exponent = exponent;
  out->count = 0;
  // The first digit lies at least two places beyond the last one wanted, so it cannot round up
  // into view. A count of 0 makes at() answer '0' everywhere.
  if (want < 0)
    return;

  int keep = static_cast<int>(want);
  double f = (x - whole) * kChunk;
  // At most 17 digits are kept and each pass adds eight, so n ends at 25 or less and raw has room.
  while (n <= keep) {  // one digit past the kept ones decides the rounding
    uint32_t part = static_cast<uint32_t>(f);
    // The part must stay below 1e8, because exactly eight digits are written for it.
    if (part >= kChunk)
      part = static_cast<uint32_t>(kChunk) - 1;
    f = (f - part) * kChunk;
    for (int k = 7; k >= 0; --k, part /= 10)
      raw[n + k] = static_cast<char>('0' + part % 10);
    n += 8;
  }

  // No digit is kept, but the first one can still round up into the last place: 0.006 with two
  // places becomes digit '1' with exponent -1, which is 0.01.
  if (keep == 0) {
    if (raw[0] >= '5') {
      out->digit[0] = '1';
      out->count = 1;
      out->exponent = exponent + 1;
    }
    return;
  }
  memcpy(out->digit, raw, static_cast<size_t>(keep));
  out->count = keep;
  // Only the next digit is looked at, so a tie moves away from zero: 2.5 with no places gives 3.
  if (raw[keep] < '5')
    return;
  // Carries through trailing nines, turning them into zeros, until a digit can take the one.
  int k = keep - 1;
  while (k >= 0 && out->digit[k] == '9')
    out->digit[k--] = '0';
  if (k >= 0) {
    ++out->digit[k];
    return;
  }
  // Every kept digit was a nine. 9.99 with one place keeps "99", which becomes "10" with exponent
  // 2; fixed form then needs one more digit, "100", to show 10.0. With a fixed number of
  // significant digits the count stays as it is.
  out->digit[0] = '1';
  ++out->exponent;
  if (fixed)
    out->digit[out->count++] = '0';
}

namespace {

// The point depends on the current locale and may be longer than one byte, so callers add its
// length to the field width. The string belongs to the C library and must not be freed or kept.
const char *decimal_point(size_t *length) {
  const struct lconv *conventions = localeconv();
  const char *point = conventions && conventions->decimal_point && *conventions->decimal_point
                          ? conventions->decimal_point
                          : ".";
  *length = strlen(point);
  return point;
}

// Sign, then zeros when the '0' flag fills, else spaces around.
void pad_before(gen_format_out *out, const gen_format_spec *spec, long long fill, char sign,
                const char *prefix, bool zero_fill) {
  // Left alignment overrides the '0' flag. The same fill goes to pad_before and pad_after, and
  // only one place writes it.
  zero_fill = zero_fill && spec->zero && !spec->left;
  if (!spec->left && !zero_fill)
    out->repeat(' ', fill);
  if (sign)
    out->put(sign);
  // Zeros follow the prefix, so a hex value reads 0x0001p+0 rather than 0000x1p+0.
  if (prefix)
    out->text(prefix, strlen(prefix));
  if (zero_fill)
    out->repeat('0', fill);
}

void pad_after(gen_format_out *out, const gen_format_spec *spec, long long fill) {
  if (spec->left)
    out->repeat(' ', fill);
}

// "e+05", "E-123": at least two exponent digits.
int exponent_text(char *text, char letter, long long exponent, int min_digits) {
  int n = 0;
  text[n++] = letter;
  text[n++] = exponent < 0 ? '-' : '+';
  // Negating in unsigned arithmetic avoids overflow for the smallest long long.
  unsigned long long magnitude = exponent < 0 ? 0ull - static_cast<unsigned long long>(exponent)
                                              : static_cast<unsigned long long>(exponent);
  char reversed[24];
  int r = 0;
  // Runs at least once, so an exponent of 0 still gets a digit. The text has no terminator;
  // callers use the returned length.
  do {
    reversed[r++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 || r < min_digits);
  while (r > 0)
    text[n++] = reversed[--r];
  return n;
}

// One decimal value laid out in fixed form (exp_form false) or exponent form.
struct Decimal {
  gen_float_digits_t digits;
  bool exp_form;
  long long fraction;  // digits after the point
  long long exponent;  // exponent form: the power of ten of the first digit
};

// The full length is worked out before anything is written, since the fill may have to come first.
void put_decimal(gen_format_out *out, const gen_format_spec *spec, char sign, const Decimal &v) {
  size_t point_length;
  const char *point = decimal_point(&point_length);
  bool with_point = v.fraction > 0 || spec->alt;
  long long length = (sign ? 1 : 0) + (with_point ? static_cast<long long>(point_length) : 0) + v.fraction;
  char exponent[32];
  int exponent_length = 0;
  const gen_float_digits_t &d = v.digits;
  if (v.exp_form) {
    exponent_length = exponent_text(exponent, spec->upper ? 'E' : 'e', v.exponent, 2);
    length += 1 + exponent_length;
  } else {
    // A value below one has no integer digits of its own but still prints a single '0'.
    length += d.exponent > 0 ? d.exponent : 1;
  }
  long long fill = gen_format_fill(spec, length);
  pad_before(out, spec, fill, sign, nullptr, true);
  if (v.exp_form) {
    out->put(d.at(0));
    if (with_point)
      out->text(point, point_length);
    for (long long j = 1; j <= v.fraction; ++j)
      out->put(d.at(j));
    out->text(exponent, static_cast<size_t>(exponent_length));
  } else {
    if (d.exponent > 0)
      for (long long k = 0; k < d.exponent; ++k)
        out->put(d.at(k));
    else
      out->put('0');
    if (with_point)
      out->text(point, point_length);
    // A negative index makes at() return '0', which supplies the zeros after the point: 0.05 has
    // digit '5' and exponent -1, so j = 0 gives '0' and j = 1 gives '5'.
    for (long long j = 0; j < v.fraction; ++j)
      out->put(d.at(j + d.exponent));
  }
  pad_after(out, spec, fill);
}

void put_hex(gen_format_out *out, const gen_format_spec *spec, char sign, double value) {
  const uint64_t fraction_mask = (uint64_t{1} << 52) - 1;
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & fraction_mask;
  // Zero and subnormal numbers have no implicit leading one. Subnormals share the fixed exponent
  // -1022, and zero prints exponent 0.
  int lead = biased != 0 ? 1 : 0;
  int exponent = biased != 0 ? biased - 1023 : mantissa != 0 ? -1022 : 0;

  const char *hex = spec->upper ? "0123456789ABCDEF" : "0123456789abcdef";
  int shown = 13;
  long long extra_zeros = 0;
  if (spec->precision >= 0 && spec->precision < 13) {
    shown = spec->precision;
    int shift = 4 * (13 - shown);
    // Adds half a unit of the last shown hex digit, with the leading bit included so that a carry
    // reaches it. 1.5 with precision 0 becomes lead 2 and prints 0x2p+0; the exponent is not
    // adjusted.
    uint64_t full = (static_cast<uint64_t>(lead) << 52 | mantissa) + (uint64_t{1} << (shift - 1));
    lead = static_cast<int>(full >> 52);
    mantissa = full & fraction_mask & ~((uint64_t{1} << shift) - 1);
  } else if (spec->precision > 13) {
    // The 52 fraction bits fill exactly 13 hex digits, so further places can only be zeros.
    extra_zeros = spec->precision - 13;
  }
  char digits[13];
  for (int i = 0; i < 13; ++i)
    digits[i] = hex[(mantissa >> (48 - 4 * i)) & 0xF];
  // Without a precision the shortest exact form is shown: 1.5 prints 0x1.8p+0.
  if (spec->precision < 0)
    while (shown > 0 && digits[shown - 1] == '0')
      --shown;

  size_t point_length;
  const char *point = decimal_point(&point_length);
  bool with_point = shown > 0 || extra_zeros > 0 || spec->alt;
  char exponent_part[32];
  int exponent_length = exponent_text(exponent_part, spec->upper ? 'P' : 'p', exponent, 1);
  // The 3 covers the two prefix characters and the leading digit.
  long long length = (sign ? 1 : 0) + 3 + (with_point ? static_cast<long long>(point_length) : 0) + shown +
                     extra_zeros + exponent_length;
  long long fill = gen_format_fill(spec, length);
  pad_before(out, spec, fill, sign, spec->upper ? "0X" : "0x", true);
  out->put(hex[lead]);
  if (with_point)
    out->text(point, point_length);
  out->text(digits, static_cast<size_t>(shown));
  out->repeat('0', extra_zeros);
  out->text(exponent_part, static_cast<size_t>(exponent_length));
  pad_after(out, spec, fill);
}

// Last fraction digit that is not a zero, counting `fraction` digits from `first`.
long long trim_zeros(const gen_float_digits_t &d, long long first, long long fraction) {
  // `first` is the index of the first fraction digit: the decimal exponent in fixed form, 1 in
  // exponent form. 100 under %g drops all its fraction digits, and the integer digits are never
  // touched.
  while (fraction > 0 && d.at(first + fraction - 1) == '0')
    --fraction;
  return fraction;
}

}  // namespace

void gen_format_float(gen_format_out *out, const gen_format_spec *spec, double value) {
  // signbit also sees the minus of -0.0, which a comparison with zero would miss.
  char sign = signbit(value) ? '-' : spec->plus ? '+' : spec->space ? ' ' : 0;
  if (isnan(value) || isinf(value)) {
    if (isnan(value) && sign == '-')
      sign = spec->plus ? '+' : spec->space ? ' ' : 0;
    const char *text = isnan(value) ? (spec->upper ? "NAN" : "nan") : (spec->upper ? "INF" : "inf");
    long long fill = gen_format_fill(spec, (sign ? 1 : 0) + 3);
    // The word goes out as the prefix with zero filling off, so "inf" and "nan" are padded with
    // spaces even under the '0' flag.
    pad_before(out, spec, fill, sign, text, false);
    pad_after(out, spec, fill);
    return;
  }
  if (spec->conversion == 'a') {
    put_hex(out, spec, sign, value);
    return;
  }

  Decimal v;
  // Held as long long so that adding one to the largest int precision does not overflow.
  long long precision = spec->precision < 0 ? 6 : spec->precision;
  if (spec->conversion == 'e') {
    gen_float_digits(value, precision + 1, false, &v.digits);
    v.exp_form = true;
    v.fraction = precision;
    // The digit string puts the point before the first digit and the exponent form after it, hence
    // the minus one. Zero would otherwise print e-01.
    v.exponent = value == 0 ? 0 : v.digits.exponent - 1;
  } else if (spec->conversion == 'f') {
    gen_float_digits(value, precision, true, &v.digits);
    v.exp_form = false;
    v.fraction = precision;
  } else {  // g
    long long significant = precision == 0 ? 1 : precision;
    long long exponent = 0;
    // Zero leaves the digits unset here, but its exponent 0 always selects the fixed branch below,
    // which fills them.
    if (value != 0) {
      gen_float_digits(value, significant, false, &v.digits);
      // The exponent is taken after rounding, which can change the form: 999999.5 with six digits
      // rounds to 1000000, so its exponent is 6 and it prints as 1e+06.
      exponent = v.digits.exponent - 1;
    }
    if (exponent >= -4 && exponent < significant) {
      long long integer_digits = exponent + 1;
      v.fraction = significant - 1 - exponent;
      if (integer_digits < kMaxDigits && integer_digits + v.fraction > kMaxDigits)
        v.fraction = kMaxDigits - integer_digits;
      gen_float_digits(value, v.fraction, true, &v.digits);
      v.exp_form = false;
      if (!spec->alt)
        v.fraction = trim_zeros(v.digits, v.digits.exponent, v.fraction);
    } else {
      v.exp_form = true;
      v.exponent = exponent;
      v.fraction = significant - 1;
      if (!spec->alt)
        v.fraction = trim_zeros(v.digits, 1, v.fraction);
    }
  }
  put_decimal(out, spec, sign, v);
}
