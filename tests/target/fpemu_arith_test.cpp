// 80-bit arithmetic: random normal operands against the host's x87 and MPFR's ternary value,
// the fused operation against mpfr_fma, and the rules that have no peer as tables.
#include <gtest/gtest.h>

#include "target/fp80.h"
#include "target/fpemu_test_support.h"

namespace {

// Bit 63 is the explicit integer bit of the 80-bit significand. Unlike in float and double it is
// stored, so a normal operand has to carry it.
const uint64_t one_bit = 1ull << 63;

typedef void (*binary_op)(const fpemu_value *, const fpemu_value *, fpemu_value *);
// The int is MPFR's ternary value: positive when the rounded result lies above the exact one,
// negative when below, 0 when exact.
typedef int (*mpfr_op)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

// One operation in three forms. The host supplies the expected bits and MPFR the direction of the
// rounding, which the host's result alone doesn't show.
struct op_case {
  const char *name;
  binary_op ours;
  mpfr_op peer;
  long double (*host)(long double, long double);
};

const op_case ops[] = {
    {"add", fp80_add, mpfr_add, [](long double a, long double b) { return a + b; }},
    {"sub", fp80_sub, mpfr_sub, [](long double a, long double b) { return a - b; }},
    {"mul", fp80_mul, mpfr_mul, [](long double a, long double b) { return a * b; }},
    {"div", fp80_div, mpfr_div, [](long double a, long double b) { return a / b; }},
};

// Exponent gaps 0-70 (covering the 66-bit cut), cancellations from nearly equal operands and
// carries from significands near all ones.
long double second_operand(std::mt19937_64 &rng, long double a, int i) {
  // The mask drops the sign bit and 16383 is the exponent bias, so a = 1.5 with field 0x3FFF gives
  // ea = 0.
  int ea = (int)(from_ld(a).x.sign_exp & 0x7FFF) - 16383;
  switch (i % 4) {
    case 0:
      return random_ld(rng, ea - (int)(rng() % 71));
    case 1: {  // nearly a or -a: deep cancellation in one of add or sub
      fpemu_value v = from_ld(a);
      // A right shift by k leaves the top k bits of m equal to those of a, so the random k spreads
      // the depth of the cancellation. With k = 63 only the last bit can differ.
      uint64_t m = mant_of(v) ^ (rng() >> (rng() % 64));
      // With a shift of 0 the XOR can clear bit 63; setting it again keeps the operand normal.
      return to_ld(x80((int)(rng() & 1), v.x.sign_exp & 0x7FFF, m | 1ull << 63));
    }
    case 2:
      // Exponent ea, ea - 1 or ea - 2 under a significand whose top 57 or more bits are ones; a
      // shift of 3 gives 0xFFFFFFFFFFFFFFF8.
      return to_ld(x80((int)(rng() & 1), 16383 + ea - (int)(rng() % 3), ~0ull << (rng() % 8)));
    default:
      // Exponents from -1000 to 999, as for a, keep products and quotients far inside the normal
      // range. Subnormal ones would be truncated (see EdgeCases) and would no longer match the
      // host.
      return random_ld(rng, (int)(rng() % 2000) - 1000);
  }
}

TEST(Fp80Arith, MatchesX87AndMpfrTernaryOnRandomNormalOperands) {
  std::mt19937_64 rng(0x5eed80);
  mp ma(64), mb(64), mr(64);
  int checked = 0;
  for (int i = 0; i < 200000; i++) {
    long double a = random_ld(rng, (int)(rng() % 2000) - 1000);
    long double b = second_operand(rng, a, i);
    for (const op_case &op : ops) {
      long double want = op.host(a, b);
      fpemu_value fa = from_ld(a), fb = from_ld(b), got;
      op.ours(&fa, &fb, &got);
      ASSERT_TRUE(same_bits(got, from_ld(want))) << op.name << " " << (double)a << " " << (double)b;
      if (want == 0)
        continue;
      // Both operands have 64-bit significands, so these loads are exact and the only rounding is
      // the one in op.peer.
      mpfr_set_ld(ma, a, MPFR_RNDN);
      mpfr_set_ld(mb, b, MPFR_RNDN);
      int t = op.peer(mr, ma, mb, MPFR_RNDN);
      // The ternary value compares signed values while round_state speaks of the magnitude, so the
      // result is passed along with t.
      ASSERT_EQ(got.x.round_state, state_of_ternary(t, mr)) << op.name;
      checked++;
    }
  }
  // 200000 pairs through four operations give at most 800000 checks. The bound leaves room for
  // nearly 100000 skipped zeros and fails if the operands start to cancel completely far more
  // often.
  EXPECT_GT(checked, 700000);
}

// Sums of subnormal and tiny normal operands: the addition has no special rule there, so it
// matches the x87 down to the smallest subnormal.
TEST(Fp80Arith, SumsNearZeroMatchX87) {
  std::mt19937_64 rng(0x5ab);
  for (int i = 0; i < 200000; i++) {
    // These are biased fields, not powers: a is subnormal or within the two lowest normal binades,
    // and b reaches gaps beyond the 66-bit cut.
    int ea = (int)(rng() % 3), eb = (int)(rng() % 80);
    uint64_t ma = rng() >> (rng() % 64), mb = rng();
    // A nonzero exponent field without the integer bit is not a valid x87 operand. Under field 0
    // bit 63 stays as drawn, so pseudo-denormals occur as well.
    if (ea)
      ma |= one_bit;
    if (eb)
      mb |= one_bit;
    else
      mb >>= rng() % 64;
    fpemu_value a = x80((int)(rng() & 1), ea, ma), b = x80((int)(rng() & 1), eb, mb), r;
    long double la = to_ld(a), lb = to_ld(b);
    fp80_add(&a, &b, &r);
    ASSERT_TRUE(same_bits(r, from_ld(la + lb))) << i;
    fp80_sub(&a, &b, &r);
    ASSERT_TRUE(same_bits(r, from_ld(la - lb))) << i;
  }
}

TEST(Fp80Arith, FusedOperationRoundsOnceLikeMpfrFma) {
  std::mt19937_64 rng(0xf3a);
  mp ma(64), mb(64), mc(64), mr(64);
  for (int i = 0; i < 100000; i++) {
    // Exponents of -100 to 99 put the product in about the same range as the random c, so either
    // of the two can dominate the sum.
    long double a = random_ld(rng, (int)(rng() % 200) - 100);
    long double b = random_ld(rng, (int)(rng() % 200) - 100);
    // c near -a*b makes the exact sum cancel deeply.
    long double c = i % 2 ? -(a * b) * (1 + (long double)(rng() % 1000) * 0x1p-60L)
                          : random_ld(rng, (int)(rng() % 400) - 200);
    fpemu_value fa = from_ld(a), fb = from_ld(b), fc = from_ld(c), got;
    int state = fp80_fma(&fa, &fb, &fc, &got);
    mpfr_set_ld(ma, a, MPFR_RNDN);
    mpfr_set_ld(mb, b, MPFR_RNDN);
    mpfr_set_ld(mc, c, MPFR_RNDN);
    // MPFR forms a * b + c exactly and rounds once to 64 bits; a multiplication followed by an
    // addition would round twice.
    int t = mpfr_fma(mr, ma, mb, mc, MPFR_RNDN);
    long double want = mpfr_get_ld(mr, MPFR_RNDN);
    ASSERT_TRUE(same_bits(got, from_ld(want))) << i;
    if (want != 0) {
      ASSERT_EQ(state, state_of_ternary(t, mr)) << i;
    }
    // The state is both returned and stored in the result. The two must agree even for a zero
    // result, where MPFR is not consulted.
    ASSERT_EQ(got.x.round_state, state);
  }
}

// As a significand this is 1.0, so x80(0, 16383 + e, one_m) is 2^e in the tables below.
const uint64_t one_m = 1ull << 63;

struct arith_row {
  const char *name;
  void (*op)(const fpemu_value *, const fpemu_value *, fpemu_value *);
  fpemu_value a, b, want;
  // 0 means exact, 1 that the magnitude was rounded up, 2 that it was truncated. 1 - 2^-70 and 1 +
  // 2^-70 both give 1, with states 1 and 2.
  int state;
};

TEST(Fp80Arith, EdgeCases) {
  const fpemu_value one = x80(0, 16383, one_m), inf = x80(0, 32767, one_m), zero = x80(0, 0, 0);
  const fpemu_value nzero = x80(1, 0, 0), ninf = x80(1, 32767, one_m);
  // Invalid operations have fixed bit patterns here, not the x87's default NaN, so the host can't
  // serve as a peer. A worked row: 3ull << 62 at exponent -64 is 1.5 * 2^-64, or 0.75 of the last
  // place of 1, and rounds up. In the overflow row the field would be 32000 + 20000 - 16383 =
  // 35617, past 32766.
  const arith_row rows[] = {
      {"1 + 2^-64 ties to even", fp80_add, one, x80(0, 16383 - 64, one_m), one, 2},
      {"1 + 3*2^-65 rounds up", fp80_add, one, x80(0, 16383 - 64, 3ull << 62), x80(0, 16383, one_m | 1), 1},
      {"1 + 2^-63 exact", fp80_add, one, x80(0, 16383 - 63, one_m), x80(0, 16383, one_m | 1), 0},
      {"1 + 2^-70 beyond the gap", fp80_add, one, x80(0, 16383 - 70, one_m), one, 2},
      {"1 - 2^-70 beyond the gap", fp80_sub, one, x80(0, 16383 - 70, one_m), one, 1},
      {"inf + -inf", fp80_add, inf, ninf, x80(0, 32767, 2ull << 48), 0},
      {"inf - inf", fp80_sub, inf, inf, x80(0, 32767, 2ull << 48), 0},
      {"x - x", fp80_sub, one, one, zero, 0},
      {"-0 + -0", fp80_add, nzero, nzero, nzero, 0},
      {"-0 + +0", fp80_add, nzero, zero, zero, 0},
      {"0 * inf keeps the infinity's sign", fp80_mul, zero, ninf, x80(1, 32767, 8ull << 48), 0},
      {"-2 * NaN flips the NaN's sign", fp80_mul, x80(1, 16384, one_m), x80(0, 32767, 5ull << 48),
       x80(1, 32767, 5ull << 48), 0},
      {"0 / 0", fp80_div, zero, nzero, x80(0, 32767, 4ull << 48), 0},
      {"inf / -inf", fp80_div, inf, ninf, x80(1, 32767, 4ull << 48), 0},
      {"1 / 0", fp80_div, one, zero, inf, 0},
      {"-1 / inf", fp80_div, x80(1, 16383, one_m), inf, nzero, 0},
      {"1 / 3", fp80_div, one, x80(0, 16384, 0xC000000000000000ull), x80(0, 16381, 0xAAAAAAAAAAAAAAABull), 1},
      {"1 / 2^-16383 (subnormal divisor)", fp80_div, one, x80(0, 0, 1ull << 62), x80(0, 32766, one_m), 0},
      // Below the normal range the rounded product and quotient are truncated, not rounded again:
      // 0xFFFF...F * 2^-16385 keeps the bits above the cut and drops the last one.
      {"subnormal product truncates", fp80_mul, x80(0, 16383 - 2, ~0ull), x80(0, 1, one_m),
       x80(0, 0, ~0ull >> 2), 0},
      {"subnormal quotient truncates", fp80_div, x80(0, 1, ~0ull), x80(0, 16383 + 3, one_m),
       x80(0, 0, ~0ull >> 3), 0},
      {"product overflows to infinity", fp80_mul, x80(0, 32000, one_m), x80(0, 20000, one_m), inf, 0},
  };
  for (const arith_row &r : rows) {
    fpemu_value got;
    r.op(&r.a, &r.b, &got);
    EXPECT_TRUE(same_bits(got, r.want))
        << r.name << ": " << std::hex << mant_of(got) << " " << got.x.sign_exp;
    EXPECT_EQ(got.x.round_state, r.state) << r.name;
  }
}

TEST(Fp80Arith, FusedOperationKeepsWhatTheSeparateStepsLose) {
  // With a = 1 + 2^-63 and b = 1 - 2^-63 the exact product is 1 - 2^-126, so adding c = -1 leaves
  // -2^-126.
  fpemu_value a = x80(0, 16383, one_m | 1), b = x80(0, 16382, ~0ull), c = x80(1, 16383, one_m);
  fpemu_value got, prod, diff;
  b = x80(0, 16382, ~0ull - 1);  // 1 - 2^-63
  EXPECT_EQ(fp80_fma(&a, &b, &c, &got), 0);
  EXPECT_TRUE(same_bits(got, x80(1, 16383 - 126, one_m)));
  // Rounded on its own, the product becomes 1 and the addition then cancels to +0.
  fp80_mul(&a, &b, &prod);
  fp80_add(&prod, &c, &diff);
  EXPECT_TRUE(same_bits(diff, x80(0, 0, 0)));
}

TEST(Fp80Arith, CompareRelationMinMax) {
  const fpemu_value nan = x80(0, 32767, 1ull << 62), zero = x80(0, 0, 0), nzero = x80(1, 0, 0);
  const fpemu_value one = x80(0, 16383, one_m), two = x80(0, 16384, one_m), mone = x80(1, 16383, one_m);
  EXPECT_EQ(fp80_compare(&nan, &one), 2);
  EXPECT_EQ(fp80_compare(&one, &nan), 2);
  EXPECT_EQ(fp80_compare(&nzero, &zero), 0);
  EXPECT_EQ(fp80_compare(&one, &two), -1);
  EXPECT_EQ(fp80_compare(&mone, &one), -1);
  EXPECT_EQ(fp80_compare(&mone, &mone), 0);
  // Read by column, the codes act as: 0 less, 1 less or equal, 2 equal, 3 greater or equal, 4
  // greater, 5 not equal. Only code 5 holds for a NaN against itself.
  const int lt[6] = {1, 1, 0, 0, 0, 1}, eq[6] = {0, 1, 1, 1, 0, 0}, with_nan[6] = {0, 0, 0, 0, 0, 1};
  for (int code = 0; code < 6; code++) {
    EXPECT_EQ(fp80_relation(&one, &two, code), lt[code]) << code;
    EXPECT_EQ(fp80_relation(&zero, &nzero, code), eq[code]) << code;
    EXPECT_EQ(fp80_relation(&nan, &nan, code), with_nan[code]) << code;
  }
  EXPECT_EQ(fp80_relation(&one, &two, 6), 0);
  fpemu_value r;
  fp80_min(&zero, &nzero, &r);
  // fp80_compare calls the two zeros equal, yet min must return -0 and max +0 in either argument
  // order, so the sign needs its own rule.
  EXPECT_EQ(r.x.sign_exp, 0x8000);
  fp80_min(&nzero, &zero, &r);
  EXPECT_EQ(r.x.sign_exp, 0x8000);
  fp80_max(&nzero, &zero, &r);
  EXPECT_EQ(r.x.sign_exp, 0);
  fp80_max(&zero, &nzero, &r);
  EXPECT_EQ(r.x.sign_exp, 0);
  fp80_min(&one, &nan, &r);
  EXPECT_TRUE(same_bits(r, nan));
  fp80_max(&mone, &two, &r);
  EXPECT_TRUE(same_bits(r, two));
}

TEST(Fp80Arith, FloorCeilAndApply) {
  struct row {
    const char *name;
    long double in, want;
    int what;  // 0 floor, 1 ceil, 10 and 11 the operation codes
  } rows[] = {
      {"floor -0.5", -0.5L, -1.0L, 0},
      {"floor -0", -0.0L, -0.0L, 0},
      {"floor 2.75", 2.75L, 2.0L, 0},
      {"floor 2^70", 0x1p70L, 0x1p70L, 0},
      {"ceil 0.2", 0.2L, 1.0L, 1},
      {"ceil -0.7", -0.7L, -0.0L, 1},
      {"ceil 3", 3.0L, 3.0L, 1},
      {"ceil 2.25", 2.25L, 3.0L, 1},
      {"code 10 on -2.7", -2.7L, -2.0L, 10},
      {"code 11 on 2.5", 2.5L, 3.0L, 11},
      {"code 11 on -2.5", -2.5L, -2.0L, 11},
      {"code 11 on -2.6", -2.6L, -3.0L, 11},
  };
  // Code 10 truncates toward zero. Code 11 rounds to nearest with halves going up: 2.5 becomes 3
  // and -2.5 becomes -2.
  for (const row &r : rows) {
    fpemu_value v = from_ld(r.in), got;
    if (r.what == 0)
      fp80_floor(&v, &got);
    else if (r.what == 1)
      fp80_ceil(&v, &got);
    else
      fp80_apply(&v, &v, &got, r.what);
    EXPECT_TRUE(same_bits(got, from_ld(r.want))) << r.name << " " << (double)to_ld(got);
  }
  fpemu_value a = from_ld(6.0L), b = from_ld(1.5L), got;
  // From 6 and 1.5 the codes 6 to 9 give product, sum, difference and quotient.
  const long double want[] = {9.0L, 7.5L, 4.5L, 4.0L};
  for (int code = 6; code <= 9; code++) {
    fp80_apply(&a, &b, &got, code);
    EXPECT_EQ(to_ld(got), want[code - 6]) << code;
  }
  fp80_apply(&a, &b, &got, 12);
  EXPECT_EQ(to_ld(got), -6.0L);
  // Preloaded because code 13 must leave the output alone; code 12 above negates the first
  // operand.
  fpemu_value untouched = from_ld(42.0L);
  fp80_apply(&a, &b, &untouched, 13);
  EXPECT_EQ(to_ld(untouched), 42.0L);
}

TEST(Fp80Arith, InfinityAfterConversionAndSingleFit) {
  // 1e300 is beyond single but within double, and 1e4000 is beyond double but within the 80-bit
  // range. A width of -1 reports 0.
  fpemu_value big = from_ld(1e300L), huge = from_ld(1e4000L), third = from_ld(1.0L / 3);
  EXPECT_EQ(fp80_is_inf_as(&big, 32), 1);
  EXPECT_EQ(fp80_is_inf_as(&big, 64), 0);
  EXPECT_EQ(fp80_is_inf_as(&big, -1), 0);
  EXPECT_EQ(fp80_is_inf_as(&huge, 64), 1);
  EXPECT_EQ(fp80_is_inf_as(&huge, 80), 0);
  fpemu_value quarter = from_ld(0.25L);
  EXPECT_EQ(fp80_fits_single(&quarter), 1);
  EXPECT_EQ(fp80_fits_single(&third), 0);
}

}  // namespace
