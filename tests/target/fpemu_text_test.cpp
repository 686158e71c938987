// Decimal text of the 80-bit format: printing and parsing rules as tables, the parser against
// strtold on random and near-halfway numerals, printing read back, and random texts and sizes
// under the sanitizers.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "target/fp80.h"
#include "target/fpemu_bigint.h"
#include "target/fpemu_test_support.h"
#include "target/fpwide.h"

namespace {

// Checks the decimal printer and parser of the 80-bit format in three ways: fixed tables of
// expected texts and bit patterns, slow re-derivations of the digit routines built from the
// library's own arithmetic, and comparison with strtold, snprintf and MPFR. Helpers here produce
// the printed string, the reference digits and the difficult numerals that the tests consume. The
// random generators start from fixed seeds, so a failing case comes back on the next run. Tests
// share no mutable state and can run in any order.
const uint64_t one_m = 1ull << 63;

// The end pointer passed on names the last usable byte, not the one after it, so `size` counts the
// terminating NUL: with size 4, "-Infinity" comes out as "-In", and with size 1 just the NUL fits.
std::string print(const fpemu_value &v, int precision, int size = 64) {
  std::vector<char> buf(size > 0 ? size : 1, '#');
  fp80_to_text(&v, buf.data(), buf.data() + size - 1, precision);
  return std::string(buf.data());
}

// Precision counts digits after the point, and the point stays even when none follow, as in
// "5.e-1". Rounding can lengthen the number: 9.9996 at precision 3 becomes 10.00 and must print as
// 1.000e1. A NaN's code sits in the significand from bit 48 up, so a fraction with just bit 0 set
// prints an empty code.
TEST(Fp80Text, PrintingTable) {
  fpemu_value tenp100;
  fp80_parse_plain("1e100", &tenp100);
  struct row {
    const char *name;
    fpemu_value v;
    int precision;
    const char *want;
  } rows[] = {
      {"1234.5", from_ld(1234.5L), 5, "1.23450e3"},
      {"0.001", from_ld(0.001L), 2, "1.00e-3"},
      {"5 shortest", from_ld(5.0L), INT32_MIN, "5."},
      {"0.25 shortest", from_ld(0.25L), INT32_MIN, "2.5e-1"},
      {"zero", x80(0, 0, 0), 6, "0.000000"},
      {"minus zero", x80(1, 0, 0), 6, "-0.000000"},
      {"10^100", tenp100, 3, "1.000e100"},
      {"carry into a new digit", from_ld(9.9996L), 3, "1.000e1"},
      {"0.5 precision 0", from_ld(0.5L), 0, "5.e-1"},
      {"largest", x80(0, 32766, ~0ull), 3, "1.190e4932"},
      {"smallest subnormal", x80(0, 0, 1), 2, "3.65e-4951"},
      {"-1/3", from_ld(-1.0L / 3), 10, "-3.3333333333e-1"},
      {"2^64", from_ld(0x1p64L), 19, "1.8446744073709551616e19"},
      {"-infinity", x80(1, 32767, one_m), 5, "-Infinity"},
      {"NaN 105", x80(0, 32767, 105ull << 48), 5, "NaN'105'"},
      {"NaN code 0", x80(1, 32767, 1), 5, "NaN''"},
      {"NaN 2 negative", x80(1, 32767, 2ull << 48), 5, "NaN'2'"},
  };
  for (const row &r : rows)
    EXPECT_EQ(print(r.v, r.precision), r.want) << r.name;
  EXPECT_EQ(print(x80(1, 32767, one_m), 5, 4), "-In");
  EXPECT_EQ(print(from_ld(1234.5L), 5, 5), "1.23");
  EXPECT_EQ(print(from_ld(1234.5L), 5, 1), "");
  // An end before the start writes nothing at all.
  char guard[2] = {'a', 'b'};
  fp80_to_text(&rows[0].v, guard + 1, guard, 5);
  // Index 13 is the "-infinity" row, which takes the special-text path; a row inserted above it
  // shifts the index and would silently test something else.
  fp80_special_text(&rows[13].v, guard + 1, guard);
  EXPECT_EQ(guard[0], 'a');
  EXPECT_EQ(guard[1], 'b');
}

TEST(Fp80Text, DigitRecordAndSteps) {
  fpemu_digits d;
  fpemu_value v = from_ld(1234.5L);
  fp80_digits(&d, &v, 5);
  EXPECT_EQ(d.exponent, 3);
  EXPECT_EQ(d.count, 5);
  EXPECT_EQ(d.significant, 5);
  // Digits are stored as numbers 0 to 9, not as characters.
  const uint8_t want[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(memcmp(d.digits, want, 5), 0);
  fp80_digits(&d, &v, -2);  // r <= 0 with X >= 1: X - r digits
  EXPECT_EQ(d.count, 5);
  v = from_ld(-0.03125L);
  // Here X is -2, and the count is 3, the negated request, rather than X - r = 1: below one, the
  // request counts places after the decimal point.
  fp80_digits(&d, &v, -3);
  EXPECT_EQ(d.count, 3);
  EXPECT_EQ(d.exponent, -2);
  EXPECT_EQ(d.negative, 1);
  v = from_ld(0x1p100L);
  // The count saturates at 20, the most digits a record reports.
  fp80_digits(&d, &v, INT32_MIN);  // X - r cannot overflow
  EXPECT_EQ(d.count, 20);
  v = from_ld(1.5L);
  fp80_times10_plus(&v, 3);
  EXPECT_EQ(to_ld(v), 18.0L);
  // The addend may exceed 9: 18 * 10 + 15 = 195.
  fp80_times10_plus(&v, 15);
  EXPECT_EQ(to_ld(v), 195.0L);
  v = x80(0, 0, 0);
  fp80_times10_plus(&v, 7);
  EXPECT_EQ(to_ld(v), 7.0L);
  // Ten times 2^k is 1.25 * 2^(k+3), so the exponent field 32764 reaches 32767 and the result is
  // infinite. The input is negative but the expected infinity is positive: the sign is not carried
  // over.
  v = x80(1, 32764, one_m);
  fp80_times10_plus(&v, 1);
  EXPECT_TRUE(same_bits(v, x80(0, 32767, one_m)));
  v = from_ld(3.25L);
  // The step returns the integer part and leaves ten times the fraction: 3.25 gives 3 and leaves
  // 0.25 * 10 = 2.5. Repeated calls therefore yield successive decimal digits.
  EXPECT_EQ(fp80_digit_step(&v), 3u);
  EXPECT_EQ(to_ld(v), 2.5L);
  v = from_ld(0.5L);
  EXPECT_EQ(fp80_digit_step(&v), 0u);
  EXPECT_EQ(to_ld(v), 5.0L);
}

// The integer form of the digit step against its definition: the integer part removed by an
// addition, then 8 * fraction + 2 * fraction.
TEST(Fp80Text, DigitStepEqualsItsDefinition) {
  std::mt19937_64 rng(0xd161);
  for (int i = 0; i < 100000; i++) {
    // Exponents run from -67 to 31, so the integer part ranges from absent to a full 32 bits and
    // still fits the uint32_t the step returns.
    fpemu_value w = x80(0, 16383 + (int)(rng() % 99) - 67, rng() | one_m), want = w, got = w;
    uint32_t integer = 0;
    int E = want.x.sign_exp;
    if (E >= 16383) {
      // `keep` is how many leading significand bits lie above the binary point. For 3.25 the field
      // is 16384, keep is 2, and the top two bits, 11, give 3; masking off the rest leaves 3.0,
      // which is added with a minus sign to remove it.
      int keep = E - 16382;
      integer = (uint32_t)(mant_of(w) >> (64 - keep));
      fpemu_value part = x80(1, E, keep >= 64 ? mant_of(w) : mant_of(w) & ~(~0ull >> keep));
      fp80_add(&w, &part, &want);
    }
    fpemu_value eight = want, two = want;
    // Raising the exponent field by 3 or 1 multiplies by 8 or 2 without rounding. Zero has to be
    // left alone, because a nonzero exponent over a zero significand is no longer the encoding of
    // zero.
    if (mant_of(want)) {
      eight.x.sign_exp += 3;
      two.x.sign_exp += 1;
    }
    // The one rounding of 10 * fraction happens in this addition, which is why the test compares
    // round_state as well as the bits.
    fp80_add(&eight, &two, &want);
    ASSERT_EQ(fp80_digit_step(&got), integer) << i;
    ASSERT_TRUE(same_bits(got, want)) << i;
    ASSERT_EQ(got.x.round_state, want.x.round_state) << i;
  }
}

// Digit generation for values in [1, 2^102) by its definition: the powers formed one by one
// from 1 (ten times the one before, 10^10 times the one ten below at each tenth), each digit
// taken by a rounded quotient, its multiple and a subtraction, then the digit steps.
fpemu_digits digits_by_definition(const fpemu_value &v, int count) {
  fpemu_value ten, e10, one, w = v;
  fp80_from_u32(&one, 1);
  fp80_from_u32(&ten, 10);
  // 10^10 does not fit in 32 bits, so it is formed as 10 * 10^9.
  fp80_from_u32(&e10, 1000000000);
  fp80_mul(&e10, &ten, &e10);
  fp80_abs(&w);
  std::vector<fpemu_value> ring(1, one);
  fpemu_value acc = one;
  // ring[k] holds 10^k, and the loop stops at the first power above w; for 1234.5 that is 10^4, so
  // five entries give X = 3. The route to each power matters: 10^27 is the last that fits 64
  // significant bits (5^27 < 2^64), and beyond it a different order of multiplications can round
  // differently.
  while (fp80_compare(&w, &ring.back()) >= 0) {
    size_t j = ring.size();
    fpemu_value next;
    if (j % 10 == 0) {
      fp80_mul(&acc, &e10, &next);
      acc = next;
    } else {
      fp80_mul(&ring[j - 1], &ten, &next);
    }
    ring.push_back(next);
  }
  // Digits d[0] to d[c] are generated, one more than the c that are reported. The extra one
  // decides the rounding, hence 21 slots for at most 20 digits.
  int64_t X = (int64_t)ring.size() - 2, c = count > 20 ? 20 : count;
  int d[21] = {};
  int n = 0;
  for (int64_t k = X; k >= 1 && n <= c; k--, n++) {
    fpemu_value q, iv, prod;
    fp80_div(&w, &ring[k], &q);
    // A quotient below one means the digit is 0; d[n] already holds that, and the loop still moves
    // on to the next power and position.
    if (fp80_compare(&q, &one) < 0)
      continue;
    d[n] = (int)fp80_to_u32(&q);
    fp80_from_u32(&iv, (uint32_t)d[n]);
    fp80_mul(&iv, &ring[k], &prod);
    fp80_sub(&w, &prod, &w);
  }
  // With the powers above 10^0 used up, w holds the units and the fraction, and the digit step
  // supplies what remains.
  for (; n <= c; n++)
    d[n] = (int)fp80_digit_step(&w);
  // A rounded quotient can leave a digit of 10 or more. Working from the last digit to the first
  // lets a carry ripple left: 1, 9, 10 becomes 1, 10, 0 and then 2, 0, 0.
  for (int64_t k = c; k >= 1; k--)
    for (; d[k] > 9; d[k] -= 10)
      d[k - 1]++;
  // An overflowing first digit adds a decimal place: 10, 3, 5 becomes 1, 0, 3 with X one higher.
  // The old d[c] drops out, so this must come before the rounding below, which looks at the new
  // d[c].
  if (d[0] >= 10) {
    X++;
    for (int64_t k = c; k >= 1; k--)
      d[k] = d[k - 1];
    d[1] -= 10;
    d[0] = 1;
  }
  // The extra digit rounds halves away from zero. Nines turn to zeros as the carry passes: 9, 9, 9
  // followed by 6 becomes 0, 0, 0, and k < 0 then sets the leading 1 and raises the exponent.
  if (c >= 1 && d[c] >= 5) {
    int64_t k = c - 1;
    for (; k >= 0 && ++d[k] == 10; k--)
      d[k] = 0;
    if (k < 0) {
      d[0] = 1;
      X++;
    }
  }
  fpemu_digits r{};
  r.negative = v.x.sign_exp >> 15;
  r.exponent = (int32_t)X;
  r.count = (int)c;
  r.significant = 1;
  // `significant` is the count without trailing zeros, but at least 1: 1, 2, 0, 0 gives 2.
  for (int64_t k = 1; k < c; k++)
    if (d[k])
      r.significant = (int)k + 1;
  // The digit used for rounding is copied along with the reported ones, and the caller compares
  // the whole array, so fp80_digits has to match beyond `count` too.
  for (int k = 0; k <= 20; k++)
    r.digits[k] = (uint8_t)(d[k] < 0 || d[k] > 9 ? 0 : d[k]);
  return r;
}

// The generation's integer shortcuts (the table of formed powers, the digit found without the
// quotient) give its definition's digits: on random values, and on values one unit either side
// of n * 10^k, where the rounded quotient reaches n from below.
TEST(Fp80Text, DigitsEqualTheirDefinition) {
  std::mt19937_64 rng(0xd1917);
  std::vector<fpemu_value> values;
  for (int i = 0; i < 20000; i++)
    values.push_back(x80((int)(rng() & 1), 16383 + (int)(rng() % 102), rng() | one_m));
  for (int k = 1; k <= 30; k++)
    for (long double n : {1.0L, 2.0L, 3.0L, 7.0L, 9.0L, 10.0L}) {
      fpemu_value p = from_ld(n * powl(10.0L, (long double)k)), below = p, above = p;
      below.x.mant_lo--;
      above.x.mant_lo++;
      if (mant_of(p) == one_m)
        below = x80(0, p.x.sign_exp - 1, ~0ull);
      values.insert(values.end(), {p, below, above});
    }
  for (const fpemu_value &v : values)
    for (int count : {1, 7, 19, 20}) {
      fpemu_digits got, want = digits_by_definition(v, count);
      fp80_digits(&got, &v, count);
      ASSERT_EQ(got.exponent, want.exponent) << to_ld(v) << " " << count;
      ASSERT_EQ(got.negative, want.negative);
      ASSERT_EQ(got.count, want.count);
      ASSERT_EQ(got.significant, want.significant);
      ASSERT_EQ(memcmp(got.digits, want.digits, sizeof got.digits), 0) << to_ld(v) << " " << count;
    }
}

// Parsing stops at the first character that does not fit and keeps what it has, so a leading blank
// gives zero and a lone "-" gives minus zero. The flag marks overflow to infinity and nonzero
// numerals that vanish to zero, not infinities spelled out or real zeros. NaN codes wrap modulo
// 256: 300 becomes 44.
TEST(Fp80Text, ParsingTable) {
  const fpemu_value inf = x80(0, 32767, one_m), ninf = x80(1, 32767, one_m);
  struct row {
    const char *text;
    fpemu_value want;
    int flag;
  } rows[] = {
      {"1.5", from_ld(1.5L), 0},
      {" 1", x80(0, 0, 0), 0},
      {"1e", from_ld(1.0L), 0},
      {".5", from_ld(0.5L), 0},
      {"-.5e1x", from_ld(-5.0L), 0},
      {"00012.50e-1", from_ld(1.25L), 0},
      {"0.000", x80(0, 0, 0), 0},
      {"-", x80(1, 0, 0), 0},
      {"1e99999", inf, 1},
      {"+1e99999", inf, 1},
      {"1e-99999", x80(0, 0, 0), 1},
      {"-1e-99999", x80(1, 0, 0), 1},
      {"0e5", x80(0, 0, 0), 0},
      {"1e20000", inf, 1},
      {"1e25000", inf, 1},
      {"1e-20000", x80(0, 0, 0), 1},
      {"1e4933", inf, 1},
      {"inf", inf, 0},
      {"Infinity", inf, 0},
      {"iXYZ", inf, 0},
      {"-INF", ninf, 0},
      {"nan", x80(0, 32767, 17ull << 48), 0},
      {"NaN'21'", x80(0, 32767, 21ull << 48), 0},
      {"nan'300'", x80(0, 32767, 44ull << 48), 0},
      {"-NaN'7", x80(1, 32767, 7ull << 48), 0},
      {"NaN'0'", x80(0, 32767, 1), 0},  // code 0 keeps a fraction bit: still a NaN
      {"NaN'99999999999999999999'", x80(0, 32767, 255ull << 48), 0},  // (10^20 - 1) mod 256
      // The smallest subnormals: rounded at 64 bits first, then truncated.
      {"3.6451995318824746025e-4951", x80(0, 0, 1), 0},
      {"5.4e-4951", x80(0, 0, 1), 0},
      {"1e-4960", x80(0, 0, 0), 1},
      // Below the normal range the rounded significand is truncated: strtold gives ...265 here.
      {"1e-4933", x80(0, 0, 0x03CEA0C74B752264ull), 0},
  };
  for (const row &r : rows) {
    fpemu_value v;
    // Starting at -1 exposes a parser that never writes the flag, since the rows expect 0 or 1.
    int flag = -1, state = 0;
    fp80_from_decimal(&v, r.text, &flag, &state);
    EXPECT_TRUE(same_bits(v, r.want)) << r.text << " " << std::hex << mant_of(v) << " " << v.x.sign_exp;
    EXPECT_EQ(flag, r.flag) << r.text;
  }
  fpemu_value v;
  // The parser's own state convention: above the decimal value 1, below 2.
  const struct {
    const char *text;
    int state;
  } states[] = {{"1.5", 0}, {"0.1", 1}, {"-0.1", 2}, {"0.3", 1}, {"-0.3", 2}, {"0.7", 2}};
  // These states compare signed values, unlike the magnitude-based state_of_ternary: 0.1 is stored
  // slightly too large (1), and its mirror image -0.1 is therefore too small (2).
  for (const auto &s : states) {
    int state = -1;
    fp80_parse(s.text, &v, &state);
    EXPECT_EQ(state, s.state) << s.text;
  }
  // Text for infinity has no rounding to report, and the caller's state variable keeps its old
  // value.
  int untouched = 42;
  fp80_parse("inf", &v, &untouched);
  EXPECT_EQ(untouched, 42);
}

TEST(Fp80Text, LongNumerals) {
  // Digits that arrive after the accumulator holds 2^164 count only as powers of ten.
  std::string a = "123456789012345678901234567890123456789012345678901234567890";
  // The first 50 digits make about 1.2e49, still under 2^164 (about 2.3e49), and the 51st passes
  // it. Keeping 52 and zeroing the other 8 preserves the length, and so the power of ten, while
  // changing only digits that no longer count.
  std::string b = a.substr(0, 52) + "00000000";
  fpemu_value va, vb;
  fp80_parse_plain(a.c_str(), &va);
  fp80_parse_plain(b.c_str(), &vb);
  EXPECT_TRUE(same_bits(va, vb));
  EXPECT_EQ(to_ld(va), strtold(a.c_str(), nullptr));
  // A million digits: the counts stay in range and the results saturate.
  std::string big = "1" + std::string(1000000, '0');
  int flag = 0, state;
  fp80_from_decimal(&va, big.c_str(), &flag, &state);
  EXPECT_TRUE(same_bits(va, x80(0, 32767, one_m)));
  EXPECT_EQ(flag, 1);
  std::string tiny = "0." + std::string(1000000, '0') + "1";
  fp80_from_decimal(&va, tiny.c_str(), &flag, &state);
  EXPECT_TRUE(same_bits(va, x80(0, 0, 0)));
  EXPECT_EQ(flag, 1);
  // The exponent is capped at 20000 before the digit count joins it.
  std::string fine = std::string(1000000, '3') + "e-999990";
  fp80_parse_plain(fine.c_str(), &va);
  EXPECT_TRUE(same_bits(va, x80(0, 32767, one_m)));
  fine = std::string(30000, '3') + "e-20000";
  fp80_parse_plain(fine.c_str(), &va);
  EXPECT_EQ(to_ld(va),
            strtold(("3.3333333333333333333333333333333e" + std::to_string(29999 - 20000)).c_str(), nullptr));
  std::string exps = "1e" + std::string(60, '9');
  fp80_parse_plain(exps.c_str(), &va);
  EXPECT_TRUE(same_bits(va, x80(0, 32767, one_m)));
  exps = "1e-" + std::string(60, '9');
  fp80_parse_plain(exps.c_str(), &va);
  EXPECT_TRUE(same_bits(va, x80(0, 0, 0)));
}

TEST(Fp80Text, PowerTablesHoldTheirPowers) {
  // 40000 bits hold the positive powers exactly (10^4096 needs fewer than 14000) and make the
  // rounding of the negative ones negligible against the 2^-166 tolerance.
  mp exact(40000), row(40000), diff(40000);
  const fpemu_pow10_row *tables[3] = {fpemu_pow10_positive, fpemu_pow10_negative, fpwide_pow10_negative};
  for (int t = 0; t < 3; t++) {
    for (int i = 0; i < FPEMU_POW10_ROWS; i++) {
      const fpemu_pow10_row &r = tables[t][i];
      mpfr_set_ui(exact, 10, MPFR_RNDN);
      mpfr_pow_si(exact, exact, r.power, MPFR_RNDN);
      mpz_t m;
      mpz_init(m);
      // The significand is read as 24 bytes, least significant first; the row's value is that
      // integer times 2^exponent, and `bytes` must equal its length without leading zero bytes.
      mpz_import(m, 24, -1, 1, 0, 0, r.significand);
      mpfr_set_z_2exp(row, m, r.exponent, MPFR_RNDN);
      EXPECT_EQ((mpz_sizeinbase(m, 2) + 7) / 8, r.bytes) << r.power;
      mpz_clear(m);
      mpfr_sub(diff, row, exact, MPFR_RNDN);
      mpfr_div(diff, diff, exact, MPFR_RNDN);
      // MPFR's exponent convention makes this a relative error below 2^-166. Zero is tested first
      // because it has no exponent to read.
      EXPECT_TRUE(mpfr_zero_p(diff) || mpfr_get_exp(diff) <= -166) << t << " " << r.power;
    }
  }
  EXPECT_EQ(fpemu_pow10_positive[6].power, 128);
  // The exponent belongs to the significand's lowest bit: 10^128 is about 2^425.2, and 258 + 168 =
  // 426, so the significand fills 168 bits.
  EXPECT_EQ(fpemu_pow10_positive[6].exponent, 258);
  EXPECT_EQ(fpemu_pow10_positive[11].exponent, 13439);
  EXPECT_EQ(fpemu_pow10_positive[5].exponent, 45);
  EXPECT_EQ(fpemu_pow10_negative[0].exponent, -171);
  EXPECT_EQ(fpemu_pow10_negative[11].exponent, -6971);
  EXPECT_EQ(fpwide_pow10_negative[11].exponent, -6970);
}

// The exact value of a numeral lies within 2^-150 (relative) of a rounding boundary of the
// 64-bit significand: there a 168-bit accumulator may round to the other side.
bool near_boundary(const char *text, long double a, long double b) {
  mp exact(20000), mid(20000), d(20000);
  mpfr_set_str(exact, text, 10, MPFR_RNDN);
  mpfr_set_ld(mid, a, MPFR_RNDN);
  mpfr_set_ld(d, b, MPFR_RNDN);
  mpfr_add(mid, mid, d, MPFR_RNDN);
  mpfr_div_2ui(mid, mid, 1, MPFR_RNDN);
  mpfr_sub(d, exact, mid, MPFR_RNDN);
  mpfr_div(d, d, exact, MPFR_RNDN);
  return mpfr_zero_p(d) || mpfr_get_exp(d) < -150;
}

std::string random_numeral(std::mt19937_64 &rng) {
  int n = 1 + (int)(rng() % 40);
  std::string s;
  if (rng() % 2)
    s += '-';
  // A point position equal to n is never reached in the loop, so some numerals have no decimal
  // point.
  int point = (int)(rng() % (n + 1));
  for (int i = 0; i < n; i++) {
    if (i == point)
      s += '.';
    s += (char)('0' + rng() % 10);
  }
  s += 'e' + std::to_string((int)(rng() % 9900) - 4950);
  return s;
}

// Halfway between two adjacent 80-bit values, printed with 40 digits and nudged in the last.
std::string near_halfway(std::mt19937_64 &rng) {
  // The midpoint of two adjacent 64-bit significands needs one bit more, so 66 bits hold it
  // exactly.
  mp a(66), next(66);
  long double x = random_ld(rng, (int)(rng() % 32000) - 16000);
  if (x < 0)
    x = -x;
  mpfr_set_ld(a, x, MPFR_RNDN);
  mpfr_set_ld(next, nextafterl(x, __builtin_infl()), MPFR_RNDN);
  mpfr_add(a, a, next, MPFR_RNDN);
  mpfr_div_2ui(a, a, 1, MPFR_RNDN);
  char buf[80];
  mpfr_snprintf(buf, sizeof buf, "%.39Re", (mpfr_ptr)a);
  std::string s = buf;
  size_t e = s.find('e');
  int nudge = (int)(rng() % 3) - 1;
  // The last digit before the 'e' moves by one at most, and stays put at 9 or 0 so that no carry
  // is needed. The numeral then falls just above, just below or as near the midpoint as 40 digits
  // allow.
  char &last = s[e - 1];
  if (nudge > 0 && last < '9')
    last++;
  if (nudge < 0 && last > '0')
    last--;
  return s;
}

TEST(Fp80Text, ParserMatchesStrtold) {
  std::mt19937_64 rng(0xdec1);
  int boundary = 0, total = 0;
  for (int i = 0; i < 60000; i++) {
    std::string s = i % 3 == 2 ? near_halfway(rng) : random_numeral(rng);
    fpemu_value v;
    fp80_parse_plain(s.c_str(), &v);
    long double want = strtold(s.c_str(), nullptr);
    if ((from_ld(want).x.sign_exp & 0x7FFF) == 0)
      continue;  // subnormals truncate: a table checks them
    total++;
    if (same_bits(v, from_ld(want)))
      continue;
    long double got = to_ld(v);
    // A mismatch is tolerated solely next to a rounding boundary; elsewhere it fails the test.
    ASSERT_TRUE(near_boundary(s.c_str(), got, want)) << s << " got " << (double)got;
    boundary++;
    printf("boundary case: %s\n", s.c_str());
  }
  printf("parser: %d numerals, %d boundary cases differ from strtold\n", total, boundary);
}

// Splits "%.*Le" output into its digits and decimal exponent.
void glibc_digits(const char *text, std::string *digits, int *exponent) {
  digits->clear();
  const char *p = text;
  if (*p == '-')
    p++;
  for (; *p && *p != 'e'; p++)
    if (*p >= '0' && *p <= '9')
      *digits += *p;
  *exponent = atoi(p + 1);
}

TEST(Fp80Text, PrintedTextReadsBackWithinOneUnit) {
  std::mt19937_64 rng(0x9417);
  int equal[19] = {}, count[19] = {};
  for (int i = 0; i < 8000; i++) {
    long double x = random_ld(rng, (int)(rng() % 32000) - 16000);
    fpemu_value v = from_ld(x);
    for (int p = 0; p <= 18; p++) {
      std::string t = print(v, p);
      long double back = strtold(t.c_str(), nullptr);
      fpemu_digits d;
      // Precision p prints p + 1 digits, one before the point, so the record is asked for p + 1 to
      // match the text.
      fp80_digits(&d, &v, p + 1);
      if (p <= 15) {
        // One unit of the last printed place: exponent 3 at precision 5 gives 10^-2. The factor
        // 1.0001 absorbs rounding in powl and strtold.
        long double unit = powl(10.0L, (long double)(d.exponent - p));
        ASSERT_LE(fabsl(back - x), unit * 1.0001L) << t << " for " << (double)x << " precision " << p;
      }
      char g[64];
      snprintf(g, sizeof g, "%.*Le", p, x);
      std::string gd, od;
      int ge;
      glibc_digits(g, &gd, &ge);
      int oe = d.exponent;
      for (int k = 0; k < d.count; k++)
        od += (char)('0' + d.digits[k]);
      count[p]++;
      // Agreement with the C library's digits is only counted and reported; it does not decide the
      // test.
      equal[p] += gd == od && ge == oe;
    }
  }
  for (int p = 0; p <= 18; p++)
    printf("precision %2d: %5.1f%% equal to glibc's %%.*Le\n", p, 100.0 * equal[p] / count[p]);
}

TEST(Fp80Text, RandomTextsStayInsideTheirBuffers) {
  std::mt19937_64 rng(0xf022);
  const char alphabet[] = "0123456789.eE+-iInNaAfFy' x";
  for (int i = 0; i < 50000; i++) {
    size_t n = rng() % 48;
    char *text = (char *)malloc(n + 1);  // exact size: a read past the NUL is a sanitizer error
    for (size_t k = 0; k < n; k++)
      text[k] = alphabet[rng() % (sizeof alphabet - 1)];
    text[n] = 0;
    fpemu_value v, w;
    int flag, state;
    fp80_from_decimal(&v, text, &flag, &state);
    fpwide_parse(text, &w);
    free(text);
  }
  for (int i = 0; i < 50000; i++) {
    fpemu_value v = x80((int)(rng() & 1), (int)(rng() % 32768), rng());
    // Random exponents seldom hit the all-ones field, so every seventh value is forced to be an
    // infinity or NaN pattern.
    if (i % 7 == 0)
      v.x.sign_exp |= 0x7FFF;
    int size = (int)(rng() % 65);
    int precision = (int)(rng() % 30) - 5;
    if (i % 11 == 0)
      precision = INT32_MIN;
    // Eight guard bytes on either side catch stray writes. Size 0 puts the end one before the
    // start, and then nothing at all may be written.
    std::vector<char> buf(size + 16, '#');
    fp80_to_text(&v, buf.data() + 8, buf.data() + 8 + size - 1, precision);
    for (int k = 0; k < 8; k++)
      ASSERT_EQ(buf[k], '#');
    for (int k = size + 8; k < size + 16; k++)
      ASSERT_EQ(buf[k], '#');
    if (size > 0) {
      ASSERT_NE(memchr(buf.data() + 8, 0, size), nullptr);
    }
    fpemu_value w;
    fp80_widen(&v, &w);
    // Widening alone would supply just 64-bit significands; random bits here give the wide printer
    // more to convert.
    w.w.mant[0] = (uint32_t)rng();
    std::vector<char> wbuf(size + 16, '#');
    // The offset shifts the usual precisions to 15 through 44, and INT32_MIN + 20 stays a hugely
    // negative request without overflowing.
    fpwide_to_text(&w, wbuf.data() + 8, wbuf.data() + 8 + size - 1, precision + 20);
    for (int k = 0; k < 8; k++)
      ASSERT_EQ(wbuf[k], '#');
    for (int k = size + 8; k < size + 16; k++)
      ASSERT_EQ(wbuf[k], '#');
  }
}

}  // namespace
