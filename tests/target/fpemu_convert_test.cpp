// Conversions of the 80-bit format: stores against host casts under each rounding mode and
// against MPFR, the single rounding of an arithmetic result through its state, and the rules of
// the integer, fixed-point, VAX D and switch conversions as tables.
#include <fenv.h>
#include <gtest/gtest.h>

#include "target/fp80.h"
#include "target/fpemu_reference.h"

namespace {

// The explicit integer bit; with exponent field 16383 + e and nothing else set it encodes 2^e.
const uint64_t one_m = 1ull << 63;

// Pairs a store's mode code with the host rounding mode that must give the same bits. Mode 7,
// nearest with ties away from zero, has no such host mode and is checked against MPFR instead.
struct host_mode {
  int mode, fe;
} host_modes[] = {{3, FE_TOWARDZERO}, {4, FE_UPWARD}, {5, FE_DOWNWARD}, {6, FE_TONEAREST}};

// Restores round-to-nearest when it leaves scope.
struct fe_scope {
  // The previous mode is not saved: the destructor sets nearest whatever was active before, so
  // nested scopes would not restore an outer mode.
  explicit fe_scope(int mode) { fesetround(mode); }
  ~fe_scope() { fesetround(FE_TONEAREST); }
};

// The empty asm statements keep the compiler from moving the conversion out of the mode's scope.
__attribute__((noinline)) float host_single(long double x, int fe) {
  // The scope has to open before the cast and close after f is in memory, because the cast rounds
  // by the mode in force when it executes.
  fe_scope s(fe);
  __asm__ volatile("" : "+m"(x)::"memory");
  float f = (float)x;
  __asm__ volatile("" : "+m"(f)::"memory");
  return f;
}

// Casts straight from long double to double, so there is one rounding. Being noinline keeps the
// mode change inside the call, away from the caller's own arithmetic.
__attribute__((noinline)) double host_double(long double x, int fe) {
  fe_scope s(fe);
  __asm__ volatile("" : "+m"(x)::"memory");
  double d = (double)x;
  __asm__ volatile("" : "+m"(d)::"memory");
  return d;
}

TEST(Fp80Convert, StoresMatchHostCastsInEveryMode) {
  std::mt19937_64 rng(0xca57);
  for (int i = 0; i < 100000; i++) {
    // Single: normal and subnormal results, ties from significands cut just below bit 40.
    uint64_t m = rng() | one_m;
    if (i % 3 == 0)
      m = (m & ~0xFFFFFFFFFFull) | (1ull << 39) * (i % 2);
    // Exponents run from -160 to 127: past the smallest subnormal 2^-149 at the low end, but below
    // 2^128 at the top. From 2^128 on the stores give infinity even toward zero, where the host
    // would give the largest finite value.
    long double xs = to_ld(x80((int)(rng() & 1), 16383 + (int)(rng() % 288) - 160, m));
    // The same reasoning for double: -1100 to 1023 covers subnormals and underflow and stops short
    // of 2^1024.
    long double xd = to_ld(x80((int)(rng() & 1), 16383 + (int)(rng() % 2124) - 1100, m));
    fpemu_value vs = from_ld(xs), vd = from_ld(xd);
    for (const host_mode &h : host_modes) {
      uint32_t s;
      uint64_t d;
      // The last argument is the prior rounding state; 0 says that the operand is itself the exact
      // value.
      fp80_to_single(&vs, &s, h.mode, 0);
      fp80_to_double(&vd, &d, h.mode, 0);
      ASSERT_EQ(s, float_bits(host_single(xs, h.fe))) << h.mode << " " << (double)xs;
      ASSERT_EQ(d, double_bits(host_double(xd, h.fe))) << h.mode << " " << (double)xd;
    }
  }
}

TEST(Fp80Convert, NearestAwayAndHalfStoresMatchMpfr) {
  std::mt19937_64 rng(0x4a1f);
  mp x(64);
  // Maps the half store's own codes, read from round_state, to the modes of reference_round. Code
  // 1 goes up only above half, and code 2 rounds ties away from zero.
  const struct { int code, mode; } half_codes[] = {{0, 6}, {1, 1}, {2, 7}, {3, 3}, {4, 4}, {5, 5}};
  for (int i = 0; i < 100000; i++) {
    uint64_t m = rng() | one_m;
    if (i % 2)
      m &= ~0xFFFFFFFFFFull;  // many exact ties and near ties
    int sign = (int)(rng() & 1);
    // Exponents reach 129 here, beyond the single range, because under mode 7 an overflow is
    // infinity for the reference too.
    fpemu_value vs = x80(sign, 16383 + (int)(rng() % 290) - 160, m);
    fpemu_value vd = x80(sign, 16383 + (int)(rng() % 2150) - 1100, m);
    uint32_t s;
    uint64_t d;
    fp80_to_single(&vs, &s, 7, 0);
    fp80_to_double(&vd, &d, 7, 0);
    mpfr_set_ld(x, to_ld(vs), MPFR_RNDN);
    // The reference result is already rounded to single precision, so the cast to float loses
    // nothing.
    ASSERT_EQ(s, float_bits((float)reference_round(x, 0, single_format, 7))) << i;
    mpfr_set_ld(x, to_ld(vd), MPFR_RNDN);
    ASSERT_EQ(d, double_bits(reference_round(x, 0, double_format, 7))) << i;
    // Half: the code comes from round_state; subnormal results round to nearest even whatever it is.
    fpemu_value vh = x80(sign, 16383 + (int)(rng() % 40) - 25, m);
    mpfr_set_ld(x, to_ld(vh), MPFR_RNDN);
    for (const auto &hc : half_codes) {
      // Works on a copy because the store resets round_state, and the same vh is used for the next
      // code.
      fpemu_value v = vh;
      v.x.round_state = (uint16_t)hc.code;
      uint16_t h;
      fp80_to_half(&v, &h);
      EXPECT_EQ(v.x.round_state, 0);
      // 2^-14 is the smallest normal half. Below it the expected value is taken with mode 6,
      // whatever the code asks for.
      bool subnormal = (vh.x.sign_exp & 0x7FFF) < 16383 - 14;
      bool overflow = (vh.x.sign_exp & 0x7FFF) >= 16383 + 16;
      uint16_t want = overflow ? (uint16_t)(sign << 15 | 0x7C00)
                               : half_bits(reference_round(x, 0, half_format, subnormal ? 6 : hc.mode));
      ASSERT_EQ(h, want) << "code " << hc.code << " " << (double)to_ld(vh);
    }
  }
}

// The 80-bit result of a op b carries its state into the double store, which then rounds as if
// from the exact value.
TEST(Fp80Convert, StateCarriesOneRoundingIntoTheDoubleStore) {
  std::mt19937_64 rng(0x1e0);
  typedef void (*op_fn)(const fpemu_value *, const fpemu_value *, fpemu_value *);
  typedef int (*mpfr_fn)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
  const op_fn ours[] = {fp80_add, fp80_sub, fp80_mul, fp80_div};
  const mpfr_fn peer[] = {mpfr_add, mpfr_sub, mpfr_mul, mpfr_div};
  // 4096 bits hold these sums, differences and products exactly. Only a quotient can still be
  // inexact, and its ternary value t tells the reference on which side the true value lies.
  mp a(64), b(64), exact(4096);
  int inexact = 0;
  for (int i = 0; i < 40000; i++) {
    int k = i % 4;
    // Products span exponents of about -1080 to 919, which reaches the subnormal doubles without
    // overflowing. Sums get operands at most 69 binades apart.
    int ea = k >= 2 ? (int)(rng() % 1000) - 540 : (int)(rng() % 1500) - 1000;
    int eb = k >= 2 ? (int)(rng() % 1000) - 540 : ea - (int)(rng() % 70);
    // Dividing subtracts exponents, so negating eb gives quotients the same spread as products.
    if (k == 3)
      eb = -eb;
    // Operands of 53 + a few bits make ties of the double common after the 80-bit rounding.
    uint64_t mask = i % 3 ? ~0ull : ~0ull << (rng() % 12);
    fpemu_value fa = x80((int)(rng() & 1), 16383 + ea, (rng() | one_m) & mask);
    fpemu_value fb = x80((int)(rng() & 1), 16383 + eb, (rng() | one_m) & mask);
    fpemu_value r;
    ours[k](&fa, &fb, &r);
    mpfr_set_ld(a, to_ld(fa), MPFR_RNDN);
    mpfr_set_ld(b, to_ld(fb), MPFR_RNDN);
    int t = peer[k](exact, a, b, MPFR_RNDN);
    if (mpfr_zero_p(exact))
      continue;
    // Counts the results with a nonzero state, so that the check after the loop proves that states
    // were really exercised.
    inexact += r.x.round_state != 0;
    for (int mode = 3; mode <= 7; mode++) {
      uint64_t d;
      // Without the state the value would be rounded twice. If the exact result is slightly above
      // 1 + 2^-53 and was truncated to it, the store sees a tie and goes down to 1; state 2 sends
      // it up.
      fp80_to_double(&r, &d, mode, r.x.round_state);
      ASSERT_EQ(d, double_bits(reference_round(exact, t, double_format, mode)))
          << "op " << k << " mode " << mode << " state " << r.x.round_state << " " << (double)to_ld(r);
    }
  }
  EXPECT_GT(inexact, 10000);
}

TEST(Fp80Convert, SingleStoreRules) {
  // Next to 1 a single's last place is 2^-23, held in bit 40 of the significand. Bit 39 alone is
  // therefore an exact tie.
  const fpemu_value one_and_half_ulp = x80(0, 16383, one_m | 1ull << 39);  // 1 + 2^-24
  const fpemu_value three_quarter = x80(0, 16383, one_m | 3ull << 38);     // 1 + 3 * 2^-25
  struct row {
    const char *name;
    fpemu_value v;
    // prior says how v came about: 0 exact, 1 raised, 2 truncated. It matters even when v fits a
    // single: 1.0 marked as raised stands for something just below 1, so toward zero it gives
    // 0x3F7FFFFF.
    int mode, prior;
    uint32_t want;
  } rows[] = {
      {"tie to even", one_and_half_ulp, 6, 0, 0x3F800000},
      {"above the tie", three_quarter, 6, 0, 0x3F800001},
      {"tie, value was truncated", one_and_half_ulp, 6, 2, 0x3F800001},
      {"tie, value was raised", one_and_half_ulp, 6, 1, 0x3F800000},
      {"exact, raised, toward zero: one below", x80(0, 16383, one_m), 3, 1, 0x3F7FFFFF},
      {"exact subnormal, raised, toward zero", x80(0, 16383 - 140, one_m), 3, 1, 0x000001FF},
      {"2^-150 nearest", x80(0, 16383 - 150, one_m), 6, 0, 0},
      {"2^-150 up", x80(0, 16383 - 150, one_m), 4, 0, 1},
      {"-2^-150 down", x80(1, 16383 - 150, one_m), 5, 0, 0x80000001},
      {"2^-200 up: the smallest subnormal", x80(0, 16383 - 200, one_m), 4, 0, 1},
      {"2^128 toward zero is infinite", x80(0, 16383 + 128, one_m), 3, 0, 0x7F800000},
      {"-2^128 up is infinite", x80(1, 16383 + 128, one_m), 4, 0, 0xFF800000},
      {"NaN with low fraction bits only", x80(0, 32767, one_m | 1), 6, 0, 0x7FFFFFFF},
      {"NaN keeps its top fraction bits", x80(1, 32767, 3ull << 62), 6, 0, 0xFFC00000},
      {"largest below 2^128 rounds up to infinity", x80(0, 16383 + 127, ~0ull), 6, 0, 0x7F800000},
      {"-0", x80(1, 0, 0), 4, 0, 0x80000000},
  };
  // Some rows turn on the smallest subnormal, 2^-149. 2^-150 is half of it and ties to zero, while
  // 2^-140 is 0x200 units, so a raised one stored toward zero becomes 0x1FF. A NaN whose top
  // fraction bits are clear becomes 0x7FFFFFFF, since mere truncation would leave the pattern of
  // infinity.
  for (const row &r : rows) {
    uint32_t s;
    fp80_to_single(&r.v, &s, r.mode, r.prior);
    EXPECT_EQ(s, r.want) << r.name;
  }
  // The combined code: c <= 2 is mode 6 with prior c, c >= 3 mode c with prior 0.
  uint32_t s;
  fp80_to_single_code(&one_and_half_ulp, &s, 2);
  EXPECT_EQ(s, 0x3F800001u);
  fp80_to_single_code(&one_and_half_ulp, &s, 4);
  EXPECT_EQ(s, 0x3F800001u);
  fpemu_value st = one_and_half_ulp;
  // In the state variant the prior comes from the value itself, and the store clears it, so a
  // second store would treat the value as exact.
  st.x.round_state = 2;
  fp80_to_single_state(&st, &s);
  EXPECT_EQ(s, 0x3F800001u);
  EXPECT_EQ(st.x.round_state, 0);
  uint64_t d;
  fpemu_value dv = x80(0, 16383, one_m | 1ull << 10);  // 1 + 2^-53
  dv.x.round_state = 2;
  fp80_to_double_state(&dv, &d);
  EXPECT_EQ(d, 0x3FF0000000000001ull);
  // The code argument supplies the state here: 1 says that the value was raised to the tie, so the
  // store goes down to 1.
  fp80_to_double_code(&dv, &d, 1);
  EXPECT_EQ(d, 0x3FF0000000000000ull);
}

TEST(Fp80Convert, HalfStoreRules) {
  // The largest half is 65504 (0x7BFF) and 65520 lies midway to 65536, so the code decides between
  // 0x7BFF and infinity. At the low end the smallest subnormal is 2^-24: 2^-25 ties to zero, and 3
  // * 2^-26 is three quarters of it and rounds up.
  struct row {
    const char *name;
    long double v;
    int code;
    uint16_t want;
  } rows[] = {
      {"65520 ties up to infinity", 65520.0L, 0, 0x7C00},
      {"65520 only above half keeps 65504", 65520.0L, 1, 0x7BFF},
      {"2^-25 is zero", 0x1p-25L, 0, 0},
      {"3 * 2^-26 is the smallest subnormal", 3 * 0x1p-26L, 0, 1},
      {"2^-30 is zero whatever the code", 0x1p-30L, 4, 0},
      {"1 + 2^-11 up", 1 + 0x1p-11L, 4, 0x3C01},
      {"-(1 + 2^-11) down", -(1 + 0x1p-11L), 5, 0xBC01},
      {"1 + 2^-11 away", 1 + 0x1p-11L, 2, 0x3C01},
      {"1 + 2^-11 toward zero", 1 + 0x1p-11L, 3, 0x3C00},
      {"1 + 2^-11 unknown code truncates", 1 + 0x1p-11L, 9, 0x3C00},
      {"2^16 is infinite", 65536.0L, 3, 0x7C00},
  };
  for (const row &r : rows) {
    fpemu_value v = from_ld(r.v);
    // The half store takes no mode argument; round_state carries the code, so it has to be set
    // after from_ld.
    v.x.round_state = (uint16_t)r.code;
    uint16_t h;
    fp80_to_half(&v, &h);
    EXPECT_EQ(h, r.want) << r.name;
  }
  fpemu_value nan = x80(0, 32767, one_m | 1);
  uint16_t h;
  // Only the lowest fraction bit is set and it can't survive in ten bits. The result must still be
  // a NaN, not infinity.
  fp80_to_half(&nan, &h);
  EXPECT_EQ(h, 0x7FFF);
}

TEST(Fp80Convert, LoadsAreExact) {
  std::mt19937_64 rng(0x10ad);
  for (int i = 0; i < 20000; i++) {
    // Raw random bits, not random values, so that subnormals, infinities and NaNs turn up as well.
    uint32_t s = (uint32_t)rng();
    uint64_t d = rng();
    fpemu_value v;
    float fs;
    double fd;
    memcpy(&fs, &s, 4);
    memcpy(&fd, &d, 8);
    fp80_from_single(&v, s);
    // False only for a NaN. Those are skipped because the host's conversion quiets a signaling NaN
    // and so may change its bits.
    if (fs == fs) {
      ASSERT_TRUE(same_bits(v, from_ld(fs))) << s;
    }
    fp80_from_double(&v, d);
    if (fd == fd) {
      ASSERT_TRUE(same_bits(v, from_ld(fd))) << d;
    }
    uint16_t h = (uint16_t)rng();
    fp80_from_half(&v, h);
    // Leaves out infinities and NaNs, whose exponent field is all ones; the round trip below still
    // covers them.
    if ((h & 0x7C00) != 0x7C00) {
      ASSERT_EQ(half_bits((double)to_ld(v)), h);
    }
    uint16_t back;
    fp80_to_half(&v, &back);
    ASSERT_EQ(back, h);
  }
  fpemu_value v;
  fp80_from_single(&v, 0x80000000u);
  EXPECT_TRUE(same_bits(v, x80(1, 0, 0)));
  fp80_from_double(&v, 0xFFF0000000000000ull);
  EXPECT_TRUE(same_bits(v, x80(1, 32767, one_m)));
}

TEST(Fp80Convert, IntegersTable) {
  struct row {
    const char *name;
    long double v;
    // Results are compared after widening to 64 bits. A uint32_t is zero-extended, so its maximum
    // is 0xFFFFFFFF, but a uint64_t of all ones reads as -1 and 2^63 as INT64_MIN.
    int64_t want;
  };
  // A generic lambda, because the conversions differ in return type and fn must keep its own until
  // the cast.
  auto check = [](const char *what, auto fn, std::initializer_list<row> rows) {
    for (const row &r : rows) {
      fpemu_value v = from_ld(r.v);
      EXPECT_EQ((int64_t)fn(&v), r.want) << what << ": " << r.name;
    }
  };
  const long double inf = __builtin_infl();
  check("to_i32", fp80_to_i32,
        {{"-2.9", -2.9L, -2},
         {"2^31", 0x1p31L, INT32_MAX},
         {"-2^31", -0x1p31L, INT32_MIN},
         {"-inf", -inf, INT32_MIN},
         {"0.9", 0.9L, 0}});
  // Halves go to the even neighbour (2.5 to 2, 3.5 to 4) and results outside the range saturate.
  check("to_i32_nearest", fp80_to_i32_nearest,
        {{"2.5", 2.5L, 2},
         {"3.5", 3.5L, 4},
         {"-0.5", -0.5L, 0},
         {"0.75", 0.75L, 1},
         {"-0.75", -0.75L, -1},
         {"1073741824.75", 1073741824.75L, 1073741825},
         {"2147483647.5", 2147483647.5L, INT32_MAX},
         {"-2147483648.6", -2147483648.6L, INT32_MIN}});
  // The two unsigned truncations differ on negative input: this one turns -1 into all ones, the
  // clamped one gives 0.
  check("to_u32", fp80_to_u32, {{"-1", -1.0L, 0xFFFFFFFF}, {"2^32", 0x1p32L, 0xFFFFFFFF}, {"7.9", 7.9L, 7}});
  check("to_u32_clamped", fp80_to_u32_clamped, {{"-1", -1.0L, 0}, {"2^40", 0x1p40L, 0xFFFFFFFF}});
  // A negative value is rounded first and then wraps: -1.5 goes to the even -2, which is
  // 0xFFFFFFFE.
  check("to_u32_nearest", fp80_to_u32_nearest,
        {{"4294967295.4", 4294967295.4L, 0xFFFFFFFF},
         {"4294967295.6", 4294967295.6L, 0xFFFFFFFF},
         {"2147483648.5", 2147483648.5L, 2147483648},
         {"3221225472.5", 3221225472.5L, 3221225472},
         {"1610612736.5", 1610612736.5L, 1610612736},
         {"-1.5", -1.5L, 0xFFFFFFFE}});
  // Unlike the function above, this one takes 2147483648.5 up to 2147483649 rather than to the
  // even neighbour, and the small value 5 gives 0.
  check("to_u32_high_part", fp80_to_u32_high_part,
        {{"2147483648.5", 2147483648.5L, 2147483649},
         {"5", 5.0L, 0},
         {"4294967295.5", 4294967295.5L, 0xFFFFFFFF},
         {"-3e9", -3e9L, 0}});
  check("to_i64", fp80_to_i64,
        {{"-2^63", -0x1p63L, INT64_MIN}, {"2^63", 0x1p63L, INT64_MAX}, {"-7.5", -7.5L, -7}});
  // 2^62 + 0.5 uses exactly 64 significant bits, so it reaches the conversion unrounded as a true
  // tie and goes to the even 2^62.
  check("to_i64_nearest", fp80_to_i64_nearest,
        {{"0.5", 0.5L, 0}, {"-0.5", -0.5L, 0}, {"2^62+0.5", 0x1p62L + 0.5L, 1ll << 62}});
  check("to_u64", fp80_to_u64,
        {{"-1", -1.0L, -1},
         {"2^64", 0x1p64L, -1},
         {"2^63", 0x1p63L, INT64_MIN},
         {"-2^63", -0x1p63L, INT64_MIN}});
  check("to_i64_sat", fp80_to_i64_sat, {{"2^63", 0x1p63L, INT64_MAX}, {"-3", -3.0L, -3}});
  check("to_u64_trunc", fp80_to_u64_trunc,
        {{"-1", -1.0L, -1}, {"2^64", 0x1p64L, -1}, {"2^63", 0x1p63L, INT64_MIN}});

  const int64_t loads[] = {0, 1, -1, INT64_MIN, INT64_MAX, 1234567890123ll};
  for (int64_t n : loads) {
    fpemu_value v;
    fp80_from_i64(&v, n);
    EXPECT_EQ(to_ld(v), (long double)n) << n;
    // The low word comes first. The typed load reads the same bits as unsigned, so -1 comes back
    // as 2^64 - 1.
    uint32_t words[2] = {(uint32_t)n, (uint32_t)((uint64_t)n >> 32)};
    fp80_from_int64_typed(&v, words, FP_INT64_UNSIGNED);
    EXPECT_EQ(to_ld(v), (long double)(uint64_t)n) << n;
  }
  fpemu_value v = from_ld(5.0L);
  uint32_t words[2] = {1, 0};
  // An unknown type code leaves the value as it was, hence the 5 loaded beforehand.
  fp80_from_int64_typed(&v, words, 21);
  EXPECT_EQ(to_ld(v), 5.0L);
  fp80_from_i32(&v, 0);
  EXPECT_TRUE(same_bits(v, x80(0, 0, 0)));
}

TEST(Fp80Convert, FixedPointAndVaxD) {
  // q31 is v * 2^31 rounded down, not toward zero: -2^-40 gives 0xFFFFFFFF and -1.5 units give -2,
  // or 0xFFFFFFFE. 1.0 is one unit too large and saturates to 0x7FFFFFFF.
  struct row {
    long double v;
    uint32_t q31;
  } rows[] = {{0.5L, 0x40000000},  {-0.5L, 0xC0000000},     {1.0L, 0x7FFFFFFF},
              {-1.0L, 0x80000000}, {-0x1p-40L, 0xFFFFFFFF}, {0x1p-40L, 0},
              {-0.0L, 0},          {0x1p-31L * 3, 3},       {-0x1p-31L * 1.5L, 0xFFFFFFFE}};
  for (const row &r : rows) {
    fpemu_value v = from_ld(r.v);
    uint32_t q;
    fp80_to_q31(&v, &q);
    EXPECT_EQ(q, r.q31) << (double)r.v;
    fp80_to_q15(&v, &q);
    // The Q15 result sits in the upper half of the word, so it is the Q31 result with the low 16
    // bits cleared; this also holds for saturated values.
    EXPECT_EQ(q, r.q31 & 0xFFFF0000u) << (double)r.v;
  }
  fpemu_value v;
  fp80_from_q31(&v, 0x80000000u);
  EXPECT_EQ(to_ld(v), -1.0L);
  fp80_from_q31(&v, 1);
  EXPECT_EQ(to_ld(v), 0x1p-31L);
  fp80_from_q31(&v, 0xC0000000u);
  EXPECT_EQ(to_ld(v), -0.5L);
  // Loading Q15 ignores the low half: 0x4000FFFF is exactly 0.5.
  fp80_from_q15(&v, 0x4000FFFFu);
  EXPECT_EQ(to_ld(v), 0.5L);

  // w[0] holds the sign, the exponent and the top fraction bits, and w[3] the lowest ones. The
  // fraction has 55 bits, so 1 + 2^-56 is a tie. The format has no infinity, so one becomes the
  // largest magnitude, and -0 loses its sign.
  struct vax_row {
    long double v;
    uint16_t w[4];
  } vax[] = {{1.0L, {0x4080, 0, 0, 0}},
             {0.0L, {0, 0, 0, 0}},
             {0x1p-129L, {0, 0, 0, 0}},
             {-0.0L, {0, 0, 0, 0}},
             {__builtin_infl(), {0x7F7F, 0xFFFF, 0xFFFF, 0xFFFF}},
             {-__builtin_infl(), {0xFF7F, 0xFFFF, 0xFFFF, 0xFFFF}},
             {-1.5L, {0xC0C0, 0, 0, 0}},
             {1 + 0x1p-55L + 0x1p-60L, {0x4080, 0, 0, 1}},  // rounds up past the half
             {1 + 0x1p-56L, {0x4080, 0, 0, 0}},             // a tie stays even
             {2 - 0x1p-60L, {0x4100, 0, 0, 0}}};            // the carry raises the exponent
  for (const vax_row &r : vax) {
    fpemu_value x = from_ld(r.v);
    uint16_t w[4];
    fp80_to_vax_d(&x, w);
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(w[i], r.w[i]) << (double)r.v << " word " << i;
  }
}

TEST(Fp80Convert, DoubleToSingleStatus) {
  struct row {
    const char *name;
    double d;
    int code, keep, flush;
    uint32_t want;
    // In these rows 0x02 marks a finite nonzero value lost to zero or infinity, 0x08 a subnormal
    // result, 0x10 an infinite input and 0x20 a NaN. An ordinary result or a zero gives 0, even if
    // it was rounded.
    int status;
  } rows[] = {
      {"+0", 0.0, 0, 0, 0, 0, 0},
      {"-0", -0.0, 0, 0, 0, 0x80000000, 0},
      {"1e-300", 1e-300, 0, 0, 0, 0, 0x02},
      {"subnormal", 0x1p-140, 0, 0, 0, 0x200, 0x08},
      {"subnormal flushed", 0x1p-140, 0, 0, 1, 0, 0x02},
      {"rounds to the smallest normal", 0x1p-126 * (1 - 0x1p-30), 0, 0, 0, 0x800000, 0},
      {"kept as largest subnormal", 0x1p-126 * (1 - 0x1p-30), 0, 1, 0, 0x7FFFFF, 0x08},
      {"infinity", __builtin_inf(), 0, 0, 0, 0x7F800000, 0x10},
      {"NaN", __builtin_nan(""), 0, 0, 0, 0x7FC00000, 0x20},
      {"overflow", 1e300, 0, 0, 0, 0x7F800000, 0x02},
      {"rounding overflows", 0x1p128 * (1 - 0x1p-30), 0, 0, 0, 0x7F800000, 0x02},
      {"1 + 2^-24 code 0", 1 + 0x1p-24, 0, 0, 0, 0x3F800000, 0},
      {"1 + 2^-24 code 2", 1 + 0x1p-24, 2, 0, 0, 0x3F800001, 0},
      {"-(1 + 2^-30) code 5", -(1 + 0x1p-30), 5, 0, 0, 0xBF800001, 0},
  };
  for (const row &r : rows) {
    // Starts from a value that no row expects, so a store that writes nothing would show.
    uint32_t s = 0xDEAD;
    EXPECT_EQ(fpemu_double_to_single(double_bits(r.d), &s, r.code, r.keep, r.flush), r.status) << r.name;
    EXPECT_EQ(s, r.want) << r.name;
  }
  uint32_t s;
  // Passed as raw bits so that no floating-point move can quiet this signaling NaN. Its only
  // fraction bit is too low for a single, hence the 0x7FFFFFFF.
  EXPECT_EQ(fpemu_double_to_single(0x7FF0000000000001ull, &s, 0, 0, 0), 0x20);
  EXPECT_EQ(s, 0x7FFFFFFFu);
}

TEST(Fp80Convert, NativeResultsAndTheirFlag) {
  fpemu_value v = x80(0, 16383 - 1030, one_m);
  // The flag is input as well as output. With -2 on entry the subnormal 2^-1030 is flushed to zero
  // and reported as 1; with 0 on entry it is kept.
  int flag = -2;
  EXPECT_EQ(double_bits(fp80_to_native_double(&v, &flag)), 0u);
  EXPECT_EQ(flag, 1);
  flag = 0;
  EXPECT_EQ(fp80_to_native_double(&v, &flag), 0x1p-1030);
  EXPECT_EQ(flag, 0);
  flag = -2;
  v = from_ld(1.5L);
  EXPECT_EQ(fp80_to_native_double(&v, &flag), 1.5);
  EXPECT_EQ(flag, 0);
  flag = 7;
  v = from_ld(1e300L);
  EXPECT_EQ(fp80_to_native_single(&v, &flag), __builtin_inff());
  EXPECT_EQ(flag, 1);
  // An exact zero leaves the flag untouched, so the 7 must survive; a null flag is accepted too.
  flag = 7;
  v = from_ld(0.0L);
  EXPECT_EQ(fp80_to_native_single(&v, &flag), 0.0f);
  EXPECT_EQ(flag, 7);
  EXPECT_EQ(fp80_to_native_single(&v, nullptr), 0.0f);
  flag = 0;
  EXPECT_EQ(fp80_double_to_native_single(1e-50, &flag), 0.0f);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(fp80_text_to_double("0.1"), 0.1);
  flag = 0;
  EXPECT_EQ(fp80_text_to_native_double("1e400", &flag), __builtin_inf());
  EXPECT_EQ(flag, 1);
}

TEST(Fp80Convert, SwitchCodes) {
  fpemu_value v = from_ld(-2.75L);
  uint32_t w = 0;
  struct row {
    int code;
    uint32_t want;
  } reads[] = {{2, (uint32_t)-2},
               {16, (uint32_t)-3},
               {17, (uint32_t)-2},
               {4, 0xC0300000},
               {5, 0xC0060000},
               {6, 0},
               {7, 0xC0060000},
               {8, 0},
               {9, 0xC1300000u},
               {10, 0},
               {11, 0xC000B000},
               {12, 0},
               {13, 0}};
  for (const row &r : reads) {
    // A fresh pattern for each code shows that the zeros expected below are written and not left
    // over.
    w = 0x12345678;
    // fp80_convert gets the value through a non-const pointer, so each code works on its own copy.
    fpemu_value c = v;
    fp80_convert(nullptr, &c, &w, r.code);
    EXPECT_EQ(w, r.want) << r.code;
  }
  fpemu_value p = from_ld(4294967295.6L);
  fp80_convert(nullptr, &p, &w, 18);
  EXPECT_EQ(w, 0xFFFFFFFFu);
  // Code 3 reads the word as signed; code 14 reads the same bits as unsigned and gives 2^32 - 7.
  w = (uint32_t)-7;
  fp80_convert(nullptr, &v, &w, 3);
  EXPECT_EQ(to_ld(v), -7.0L);
  fp80_convert(nullptr, &v, &w, 14);
  EXPECT_EQ(to_ld(v), 4294967289.0L);
  // Code 15 scales the value already in v by a power of two, here 2^2, so this check depends on
  // the code 14 step before it.
  w = 2;
  fp80_convert(nullptr, &v, &w, 15);
  EXPECT_EQ(to_ld(v), 4.0L * 4294967289.0L);
  char text[32];
  fp80_convert((char *)"12.5", &v, &w, 0);
  EXPECT_EQ(to_ld(v), 12.5L);
  // On input w is the buffer size: 1.2500000e1 is 11 characters and the NUL makes 12. The larger
  // size of 40 further down yields no more than 18 decimals.
  w = 12;  // precision 7
  fp80_convert(text, &v, &w, 1);
  EXPECT_STREQ(text, "1.2500000e1");
  w = 40;  // precision 18
  fp80_convert(text, &v, &w, 1);
  EXPECT_STREQ(text, "1.250000000000000000e1");
  // A size of 0 writes nothing: not even the NUL before the buffer.
  char guard[3] = {'x', 'y', 'z'};
  w = 0;
  fp80_convert(guard + 1, &v, &w, 1);
  EXPECT_EQ(guard[0], 'x');
  EXPECT_EQ(guard[1], 'y');
  // Code 19 is unknown and must change neither the value nor the word.
  fpemu_value same = v;
  w = 99;
  fp80_convert(nullptr, &v, &w, 19);
  EXPECT_TRUE(same_bits(v, same));
  EXPECT_EQ(w, 99u);
}

}  // namespace
