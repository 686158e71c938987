// The front layer: stores and loads with their status, composition, integers, the rounding
// decision, classification and bit extraction, in both working formats.
#include <gtest/gtest.h>

#include "target/fp80.h"
#include "target/fpemu_test_support.h"
#include "target/fpwide.h"

namespace {

// The explicit integer bit of the 80-bit significand, and thus the significand of a power of two.
const uint64_t one_m = 1ull << 63;

fpemu_value ld(long double d) { return from_ld(d); }

// Status 1 reports a nonzero value stored as zero or a finite one stored as infinity. Inputs that
// already are zero or infinite give 0, and so does a saturated fixed-point store.
TEST(FpemuFront, StoreStatusFollowsTheMagnitudeRule) {
  struct row {
    const char *name;
    fpemu_value v;
    int format;
    int status;
    uint64_t bits;
  } rows[] = {
      {"single underflow", ld(1e-50L), FPEMU_SINGLE, 1, 0},
      {"single overflow", ld(-1e50L), FPEMU_SINGLE, 1, 0xFF800000},
      {"zero", ld(0.0L), FPEMU_SINGLE, 0, 0},
      {"infinity", ld(__builtin_infl()), FPEMU_SINGLE, 0, 0x7F800000},
      {"ordinary double", ld(1.5L), FPEMU_DOUBLE, 0, 0x3FF8000000000000ull},
      {"half overflow", ld(1e6L), FPEMU_HALF, 1, 0x7C00},
      {"half subnormal kept", ld(0x1p-20L), FPEMU_HALF, 0, 0x0010},
      {"Q31 saturates silently", ld(3.0L), FPEMU_Q31, 0, 0x7FFFFFFF},
      {"Q15", ld(-0.5L), FPEMU_Q15, 0, 0xC0000000},
  };
  for (const row &r : rows) {
    uint8_t out[24] = {};
    // The store takes a non-const pointer, and a half store resets round_state, so the table row
    // is not passed directly.
    fpemu_value v = r.v;
    EXPECT_EQ(fpemu_store_plain(out, &v, r.format), r.status) << r.name;
    uint64_t got = 0;
    // Copies only as many bytes as the format has. They land in the low end of got, which relies
    // on the little-endian host.
    memcpy(&got, out, r.format == FPEMU_DOUBLE ? 8 : r.format == FPEMU_HALF ? 2 : 4);
    EXPECT_EQ(got, r.bits) << r.name;
  }
  // The rounding argument is the single and double stores' prior state.
  uint32_t s;
  // 1 + 2^-24 lies halfway between two singles. Prior state 2 says that more was cut off above it,
  // so it goes up; with 0 it ties to the even 1.
  fpemu_value tie = x80(0, 16383, one_m | 1ull << 39);
  fpemu_store(&s, &tie, FPEMU_SINGLE, 2);
  EXPECT_EQ(s, 0x3F800001u);
  fpemu_store(&s, &tie, FPEMU_SINGLE, 0);
  EXPECT_EQ(s, 0x3F800000u);
}

TEST(FpemuFront, FlushToZeroClearsSubnormalResults) {
  settings_scope flush(5, true);
  fpemu_value v = ld(0x1p-130L);
  // Nonzero beforehand, so the zero checked below must come from the store.
  uint32_t s = 1;
  EXPECT_EQ(fpemu_store_plain(&s, &v, FPEMU_SINGLE), 1);
  EXPECT_EQ(s, 0u);
  // Subnormal as a double as well. The flushed result keeps the sign, so -0 is expected, and the
  // loss is reported as 1.
  v = ld(-0x1p-1060L);
  uint64_t d = 1;
  EXPECT_EQ(fpemu_store_plain(&d, &v, FPEMU_DOUBLE), 1);
  EXPECT_EQ(d, 1ull << 63);
  v = ld(1.0L);
  EXPECT_EQ(fpemu_store_plain(&s, &v, FPEMU_SINGLE), 0);
}

TEST(FpemuFront, DoubleDoubleAndX80InWorkingFormat5) {
  uint8_t out[16];
  // The fill makes the later zero check meaningful: in this working format the store has to write
  // the low half itself, as zeros.
  memset(out, 0xAA, sizeof out);
  fpemu_value v = ld(1.0L / 3);
  EXPECT_EQ(fpemu_store_plain(out, &v, FPEMU_DOUBLE_DOUBLE), 0);
  double hi;
  memcpy(&hi, out, 8);
  EXPECT_EQ(hi, (double)(1.0L / 3));
  const uint8_t zeros[8] = {};
  EXPECT_EQ(memcmp(out + 8, zeros, 8), 0);
  // 1e-20 is less than half the last place of 2 in the 80-bit format, about 1.1e-19, so 2 is the
  // right result for the pair.
  const double pair[2] = {2.0, 1e-20};
  fpemu_value back;
  EXPECT_EQ(fpemu_load(&back, pair, FPEMU_DOUBLE_DOUBLE), 0);
  EXPECT_EQ(to_ld(back), 2.0L);
  fpemu_value state = x80(0, 16383, one_m, 2);
  // Twelve bytes take in the state besides the significand and exponent, so a rounding state
  // survives the round trip in this format.
  uint8_t raw[12];
  EXPECT_EQ(fpemu_store_plain(raw, &state, FPEMU_X80), 0);
  fpemu_value loaded{};
  EXPECT_EQ(fpemu_load(&loaded, raw, FPEMU_X80), 0);
  EXPECT_EQ(loaded.x.round_state, 2);
  EXPECT_EQ(fpemu_store_plain(raw, &state, FPEMU_WIDE), -1);
  EXPECT_EQ(fpemu_load(&loaded, raw, FPEMU_WIDE), -1);
  EXPECT_EQ(fpemu_store_plain(raw, &state, 8), -1);
  // The half store takes its code from round_state and resets it.
  fpemu_value h = ld(1 + 0x1p-11L);
  // For the half store, state 4 is a rounding code meaning upward, so 1 + 2^-11 becomes 0x3C01.
  h.x.round_state = 4;
  uint16_t half;
  fpemu_store_plain(&half, &h, FPEMU_HALF);
  EXPECT_EQ(half, 0x3C01);
  EXPECT_EQ(h.x.round_state, 0);
}

TEST(FpemuFront, WorkingFormat6RefusesTheNarrowCodes) {
  settings_scope wide(6, false);
  fpemu_value v{};
  fpwide_from_double(&v, 0x3FF8000000000000ull);
  uint8_t out[24];
  for (int code : {0, 1, 2, 5, 8}) {
    EXPECT_EQ(fpemu_store_plain(out, &v, code), -1) << code;
    // Loads go into the same v that is stored as a double right after the loop. The 1.5 expected
    // there also shows that a refused load leaves its target alone.
    EXPECT_EQ(fpemu_load(&v, out, code), -1) << code;
  }
  double d;
  EXPECT_EQ(fpemu_store_plain(&d, &v, FPEMU_DOUBLE), 0);
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(fpemu_store_plain(out, &v, FPEMU_WIDE), 0);
  fpemu_value back;
  EXPECT_EQ(fpemu_load(&back, out, FPEMU_WIDE), 0);
  EXPECT_EQ(memcmp(&back, &v, 24), 0);
  // Double-double in both directions, and flush to zero judging both halves.
  fpemu_value third, one, three;
  fpwide_from_u32(&one, 1);
  fpwide_from_u32(&three, 3);
  fpwide_div(&one, &three, &third);
  double pair[2];
  EXPECT_EQ(fpemu_store_plain(pair, &third, FPEMU_DOUBLE_DOUBLE), 0);
  EXPECT_EQ(pair[0], 1.0 / 3);
  // The high half is the double nearest to 1/3, so the remainder has to appear in the low half; in
  // working format 5 that half was zero.
  EXPECT_NE(pair[1], 0.0);
  EXPECT_EQ(fpemu_load(&back, pair, FPEMU_DOUBLE_DOUBLE), 0);
  fpemu_value diff;
  fpwide_sub(&back, &third, &diff);
  // Two doubles hold about 106 bits together, so the round trip may be off, but by less than
  // 2^-100. The mask drops the sign of the difference.
  EXPECT_LT(diff.w.sign_exp & 0x7FFF, 16383 - 100);
  fpemu_value b1, b2, b3, b4, b5, b6;
  fpemu_int_bounds(&b1, &b2, &b3, &b4, &b5, &b6);
  EXPECT_EQ(fpwide_to_native_double(&b5, nullptr), -0.5);
  EXPECT_EQ(fpwide_to_native_double(&b1, nullptr), 0.5 - 0x1p-54);
  EXPECT_EQ(fpemu_is_pow2(&one), 1);
}

TEST(FpemuFront, ComposeBuildsFromParts) {
  // Most significant word first. Single, double and wide take the words as the fraction below an
  // integer bit, so 0xC0000000 means 1.75. The 80-bit format takes them as the whole significand.
  const uint32_t words[4] = {0xC0000000u, 0x00000001u, 0x80000000u, 0x00000003u};
  uint32_t s;
  // Sign 1 and exponent 1 with 1.75 give -3.5, which is 0xC0600000.
  fpemu_compose(&s, FPEMU_SINGLE, 1, 1, words);
  EXPECT_EQ(s, 0xC0600000u);
  uint64_t d;
  fpemu_compose(&d, FPEMU_DOUBLE, 0, -1, words);
  EXPECT_EQ(d, 0x3FEC000000000000ull);
  fpemu_value x;
  fpemu_compose(&x, FPEMU_X80, 0, 0, words);
  EXPECT_EQ(mant_of(x), 0xC000000000000001ull);
  EXPECT_EQ(x.x.sign_exp, 16383);
  EXPECT_EQ(x.x.round_state, 0);
  const uint32_t low[4] = {0x40000000u, 0, 0, 0};
  fpemu_compose(&x, FPEMU_X80, 0, -16383, low);
  EXPECT_EQ(mant_of(x), 0x4000000000000000ull);  // exponent field 0: the integer bit is not forced
  fpemu_value w;
  // The integer bit pushes the words down by one place: 0xC0000000 becomes 0xE0000000, the last
  // bit of words[1] moves to the top of mant[1], and the last bit of words[3] drops out, turning 3
  // into 1.
  fpemu_compose(&w, FPEMU_WIDE, 0, 0, words);
  EXPECT_EQ(w.w.mant[3], 0xE0000000u);
  EXPECT_EQ(w.w.mant[2], 0x00000000u);
  EXPECT_EQ(w.w.mant[1], 0xC0000000u);
  EXPECT_EQ(w.w.mant[0], 0x00000001u);
  uint8_t dd[16];
  memset(dd, 0xAA, sizeof dd);
  fpemu_compose(dd, FPEMU_DOUBLE_DOUBLE, 0, -1, words);
  memcpy(&d, dd, 8);
  EXPECT_EQ(d, 0x3FEC000000000000ull);
  EXPECT_EQ(dd[8] | dd[15], 0);
  uint8_t untouched[4] = {1, 2, 3, 4};
  // Half can't be composed; the call leaves the target bytes as they were.
  fpemu_compose(untouched, FPEMU_HALF, 0, 0, words);
  EXPECT_EQ(untouched[0], 1);
}

TEST(FpemuFront, IntegerConversions) {
  int32_t i = 7;
  fpemu_value v = ld(-2147483648.0L);
  EXPECT_EQ(fpemu_to_int(&i, &v, 32), 0);
  EXPECT_EQ(i, INT32_MIN);
  v = ld(2147483648.0L);
  // Out of range gives status 1 and writes 0, unlike fp80_to_i32, which saturates.
  EXPECT_EQ(fpemu_to_int(&i, &v, 32), 1);
  EXPECT_EQ(i, 0);
  v = ld(-0.9L);
  EXPECT_EQ(fpemu_to_int(&i, &v, 32), 0);
  EXPECT_EQ(i, 0);
  v = ld(__builtin_nanl(""));
  EXPECT_EQ(fpemu_to_int(&i, &v, 32), 1);
  int64_t l;
  v = ld(-0x1p63L);
  EXPECT_EQ(fpemu_to_int(&l, &v, 64), 0);
  EXPECT_EQ(l, INT64_MIN);
  v = ld(0x1p63L);
  EXPECT_EQ(fpemu_to_int(&l, &v, 64), 1);
  EXPECT_EQ(l, 0);
  uint32_t u;
  v = ld(-1.5L);
  // The last argument picks the treatment of negative input: 0 truncates and wraps, so -1.5
  // becomes -1 or 0xFFFFFFFF, and 1 clamps to 0. Neither counts as a failure.
  EXPECT_EQ(fpemu_to_uint(&u, &v, 32, 0), 0);
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_EQ(fpemu_to_uint(&u, &v, 32, 1), 0);
  EXPECT_EQ(u, 0u);
  v = ld(0x1p32L);
  EXPECT_EQ(fpemu_to_uint(&u, &v, 32, 0), 1);
  uint64_t ul;
  // 2^64 - 2048 is still in range and must come through exactly; 2^64 itself is the first value
  // refused.
  v = ld(0x1p64L - 2048);
  EXPECT_EQ(fpemu_to_uint(&ul, &v, 64, 0), 0);
  EXPECT_EQ(ul, ~0ull - 2047);
  v = ld(0x1p64L);
  EXPECT_EQ(fpemu_to_uint(&ul, &v, 64, 0), 1);
  EXPECT_EQ(ul, 0u);
  v = ld(2.5L);
  EXPECT_EQ(fpemu_to_int_rounded(&i, &v, 32), 0);
  EXPECT_EQ(i, 2);
  // The rounded variants refuse a width of 64 with -1, while the truncating ones above accept it.
  EXPECT_EQ(fpemu_to_int_rounded(&l, &v, 64), -1);
  EXPECT_EQ(fpemu_to_uint_rounded(&u, &v, 64), -1);
  const uint32_t words[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  fpemu_from_int(&v, words, 64);
  EXPECT_EQ(to_ld(v), -1.0L);
  fpemu_from_uint(&v, words, 64);
  EXPECT_EQ(to_ld(v), 18446744073709551615.0L);
  fpemu_from_int(&v, words, 32);
  EXPECT_EQ(to_ld(v), -1.0L);
  // A width of 16 is read like 32 here: the whole first word is taken, giving 2^32 - 1.
  fpemu_from_uint(&v, words, 16);
  EXPECT_EQ(to_ld(v), 4294967295.0L);
}

TEST(FpemuFront, RoundDecisionTable) {
  struct row {
    // want is the correction to the truncated magnitude: 1 adds a last place, -1 takes one away.
    // For example, mode 3 with prior 1 and no bits cut off gives -1, because the exact value lies
    // just below. With the guard bit set the truncation has already gone below it, so 0 is right.
    int mode, prior, guard, sticky, lowest, negative, want;
  } rows[] = {
      {6, 0, 1, 0, 0, 0, 0}, {6, 0, 1, 0, 1, 0, 1},  {6, 2, 1, 0, 0, 0, 1}, {6, 1, 1, 0, 1, 0, 0},
      {6, 1, 1, 1, 0, 0, 1}, {3, 1, 0, 0, 0, 0, -1}, {3, 1, 1, 0, 0, 0, 0}, {3, 2, 0, 0, 0, 0, 0},
      {4, 2, 0, 0, 0, 0, 1}, {4, 1, 0, 0, 0, 0, 0},  {4, 0, 0, 1, 0, 0, 1}, {4, 1, 0, 0, 0, 1, -1},
      {4, 0, 1, 1, 0, 1, 0}, {5, 1, 0, 0, 0, 0, -1}, {5, 0, 0, 1, 0, 1, 1}, {5, 2, 0, 0, 0, 1, 1},
      {7, 0, 1, 0, 0, 0, 1}, {7, 1, 1, 0, 0, 0, 0},  {7, 2, 0, 1, 0, 0, 0}, {2, 0, 1, 1, 1, 0, 0},
      {8, 0, 1, 1, 1, 0, 0},
  };
  for (const row &r : rows)
    EXPECT_EQ(fpemu_round_decision(r.mode, r.prior, r.guard, r.sticky, r.lowest, r.negative), r.want)
        << r.mode << " " << r.prior << " " << r.guard << r.sticky << r.lowest << r.negative;
  // The outputs are the lowest exponent, the highest exponent and the precision in bits. They
  // start from arbitrary values to show that they are written, and code 2 later must leave them
  // alone.
  int a = 11, b = 22, c = 33;
  fpemu_format_params(&a, &b, &c, 7);
  EXPECT_EQ(a, -16381);
  EXPECT_EQ(b, 16384);
  EXPECT_EQ(c, 128);
  fpemu_format_params(&a, &b, &c, 3);
  EXPECT_EQ(c, 24);
  a = b = c = 5;
  fpemu_format_params(&a, &b, &c, 2);
  EXPECT_EQ(a + b + c, 15);
}

TEST(FpemuFront, ClassificationAndArithmetic) {
  const fpemu_value nan = x80(1, 32767, 3ull << 62), inf = x80(1, 32767, one_m),
                    pseudo_inf = x80(0, 32767, 0);
  const fpemu_value pz = x80(0, 0, 0), nz = x80(1, 0, 0), sub = x80(0, 0, 1);
  EXPECT_EQ(fpemu_is_nan(&nan), 1);
  EXPECT_EQ(fpemu_is_inf(&inf), 1);
  EXPECT_EQ(fpemu_is_inf(&pseudo_inf), 1);  // the integer bit is ignored
  EXPECT_EQ(fpemu_is_zero(&sub), 0);
  EXPECT_EQ(fpemu_is_pos_zero(&nz), 0);
  EXPECT_EQ(fpemu_is_pos_zero(&pz), 1);
  EXPECT_EQ(fpemu_sign(&nan), 1);
  // The class follows the sign bit, not the value: -0 is -1 while +0 is 0. A NaN gives 2 whatever
  // its sign.
  EXPECT_EQ(fpemu_sign_class(&nz), -1);
  EXPECT_EQ(fpemu_sign_class(&pz), 0);
  EXPECT_EQ(fpemu_sign_class(&nan), 2);
  EXPECT_EQ(fpemu_sign_class(&sub), 1);
  const uint64_t dnan = 0xFFF0000000000001ull, dneg0 = 1ull << 63;
  EXPECT_EQ(fpemu_double_sign_class(&dnan), 2);
  EXPECT_EQ(fpemu_double_sign_class(&dneg0), -1);
  fpemu_value p;
  // fpemu_pow2 returns its target, so the calls can nest. Recognition covers 2^-99 and 2^99 but
  // not 2^100, so a 0 doesn't prove that a value is no power of two.
  EXPECT_EQ(fpemu_is_pow2(fpemu_pow2(&p, 99)), 1);
  EXPECT_EQ(fpemu_is_pow2(fpemu_pow2(&p, -99)), 1);
  EXPECT_EQ(fpemu_is_pow2(fpemu_pow2(&p, 100)), 0);
  EXPECT_EQ(to_ld(*fpemu_pow2(&p, -16382)), 0x1p-16382L);
  fpemu_value three = ld(3.0L);
  EXPECT_EQ(fpemu_is_pow2(&three), 0);
  int32_t n = 5;
  fpemu_value t = ld(2147483647.0L);
  EXPECT_EQ(fpemu_to_exact_i32(&t, &n), 1);
  EXPECT_EQ(n, INT32_MAX);
  // INT32_MIN is refused although it would fit, whereas INT32_MAX is accepted.
  t = ld(-2147483648.0L);
  EXPECT_EQ(fpemu_to_exact_i32(&t, &n), 0);
  t = ld(0.5L);
  EXPECT_EQ(fpemu_to_exact_i32(&t, &n), 0);
  EXPECT_EQ(fpemu_to_exact_i32(&nz, &n), 1);
  EXPECT_EQ(n, 0);
  fpemu_value r, a = ld(-2.5L), b = ld(2.5L);
  fpemu_trunc(&r, &a);
  EXPECT_EQ(to_ld(r), -2.0L);
  fpemu_trunc(&r, &b);
  EXPECT_EQ(to_ld(r), 2.0L);
  EXPECT_EQ(fpemu_add(&r, &a, &b), 0);
  // Opposite values cancel to +0, not -0.
  EXPECT_EQ(fpemu_is_pos_zero(&r), 1);
  fpemu_mul(&r, &a, &b);
  EXPECT_EQ(to_ld(r), -6.25L);
  fpemu_div(&r, &a, &b);
  EXPECT_EQ(to_ld(r), -1.0L);
  fpemu_sub(&r, &a, &b);
  EXPECT_EQ(to_ld(r), -5.0L);
  EXPECT_EQ(fpemu_compare(&a, &b), -1);
  EXPECT_EQ(fpemu_compare(&nan, &b), 2);
  fpemu_neg(&r, &nan);
  // Negation flips the sign bit even of a NaN, here from set to clear.
  EXPECT_EQ(r.x.sign_exp, 0x7FFF);
  fpemu_value big = ld(0x1p100L), est;
  // The estimate halves the exponent. For 2^100 the field is 16483, and (16483 - 16382) / 2 is 50.
  fpemu_sqrt_estimate(&est, &big);
  EXPECT_EQ(to_ld(est), 0x1p50L);
  fpemu_value small = ld(0x1p-101L);
  fpemu_sqrt_estimate(&est, &small);
  EXPECT_EQ(to_ld(est), 0x1p-50L);  // (e - 16382) / 2 rounds toward zero
}

TEST(FpemuFront, BitExtraction) {
  fpemu_value v = ld(-1.5L);
  EXPECT_EQ(fpemu_as_single_bits(&v), 0xBFC00000u);
  EXPECT_EQ(fpemu_as_double_high(&v), 0xBFF80000u);
  EXPECT_EQ(fpemu_as_double_low(&v), 0u);
  EXPECT_EQ(fpemu_as_double_bits(&v), 0xBFF8000000000000ull);
  EXPECT_EQ(fpemu_as_half_bits(&v), 0xBE00u);
  // The three parts are the sign and exponent with the top 16 significand bits, then the middle 32
  // bits, then the lowest 16 right-aligned: 0xBFFF and 0xC000, 0x12345678, 0x9ABC.
  fpemu_value x = x80(1, 0x3FFF, 0xC000123456789ABCull);
  EXPECT_EQ(fpemu_as_x87_top(&x), 0xBFFFC000u);
  EXPECT_EQ(fpemu_as_x87_mid(&x), 0x12345678u);
  EXPECT_EQ(fpemu_as_x87_low(&x), 0x9ABCu);
  const double pair[2] = {1.0, 2.0};
  const void *hi, *lo;
  // Nothing is copied: hi and lo point into pair and stay valid only as long as it does.
  EXPECT_EQ(fpemu_split_pair(&hi, &lo, pair), pair);
  EXPECT_EQ(hi, (const void *)&pair[0]);
  EXPECT_EQ(lo, (const void *)&pair[1]);
  EXPECT_EQ(fpemu_double_high_word(&pair[1]), 0x40000000u);
  EXPECT_EQ(fpemu_double_low_word(&pair[1]), 0u);
  EXPECT_EQ(fpemu_double_bits(&pair[0]), 0x3FF0000000000000ull);
  settings_scope wide(6, false);
  fpemu_value w{};
  fpwide_from_double(&w, 0xBFF8000000000000ull);
  // The x87 view gives 0 in working format 6, while the double view still converts the value.
  EXPECT_EQ(fpemu_as_x87_top(&w), 0u);
  EXPECT_EQ(fpemu_as_double_bits(&w), 0xBFF8000000000000ull);
}

TEST(FpemuFront, IntBoundsAndDecimalEntries) {
  fpemu_value b[6];
  EXPECT_EQ(fpemu_int_bounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]), 0);
  const long double want[6] = {0.5L - 0x1p-54L, 2147483647.5L, -2147483648.5L,
                               2147483647.5L,   -0.5L,         4294967295.5L};
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(to_ld(b[i]), want[i]) << i;
  fpemu_value v;
  int state = 9;
  // Fills the value with junk so that the check of byte 20 proves the clearing.
  memset(&v, 0x55, sizeof v);
  EXPECT_EQ(fpemu_from_decimal(&v, "0.1", &state), 0);
  // The 64-bit significand of 0.1 is rounded up, so the state is 1 and not the 9 put there before.
  EXPECT_EQ(state, 1);
  EXPECT_EQ(v.bytes[20], 0);  // all 24 bytes were cleared first
  EXPECT_EQ(fpemu_from_text(&v, "1e99999"), 1);
  char text[40];
  v = ld(1234.5L);
  fpemu_to_decimal(text, &v, sizeof text, 5);
  EXPECT_STREQ(text, "1.23450e3");
  fpemu_to_decimal_for_format(text, &v, sizeof text, FPEMU_SINGLE);
  EXPECT_STREQ(text, "1.2345000000e3");
  fpemu_to_decimal_for_format(text, &v, sizeof text, FPEMU_DOUBLE);
  EXPECT_STREQ(text, "1.2345000000000000000e3");
  fpemu_to_decimal_for_format(text, &v, sizeof text, FPEMU_X80);
  EXPECT_STREQ(text, "1.2345000000000000000e3");  // 20 digits at most
  // A size of 0 or less writes nothing at all.
  char guard[4] = {'a', 'b', 'c', 'd'};
  fpemu_to_decimal(guard + 2, &v, 0, 5);
  fpemu_to_decimal(guard + 2, &v, -3, 5);
  EXPECT_EQ(memcmp(guard, "abcd", 4), 0);
  // A size of 1 leaves room for the NUL only, so the byte after it must stay.
  fpemu_to_decimal(guard, &v, 1, 5);
  EXPECT_EQ(guard[0], 0);
  EXPECT_EQ(guard[1], 'b');
  // Precision INT_MAX asks for more digits than exist, without overflow.
  fpemu_to_decimal(text, &v, sizeof text, INT32_MAX);
  EXPECT_STREQ(text, "1.2345000000000000000e3");
}

}  // namespace
