// The wide working format: arithmetic against MPFR at 128 bits, stores against __float128 casts
// under each rounding mode, double-double against MPFR, and its own rules as tables.
#include <fenv.h>
#include <gtest/gtest.h>
#include <quadmath.h>

#include <string>

#include "target/fp80.h"
#include "target/fpemu_reference.h"
#include "target/fpwide.h"

namespace {

typedef unsigned __int128 u128;
// The integer bit is explicit in this layout, at bit 127, so a normal value is mant * 2^(exp -
// 16383 - 127). The number 1 is therefore top with exponent 16383.
const u128 top = (u128)1 << 127;

// exp is the biased exponent and has to lie in 0..32767, because a larger one would run into bit
// 15, which holds the sign. Nothing is normalised, so subnormals, infinities and NaNs can be built
// from their raw bits.
fpemu_value wide(int sign, int exp, u128 mant) {
  fpemu_value v{};
  for (int i = 0; i < 4; i++)
    v.w.mant[i] = (uint32_t)(mant >> (32 * i));
  v.w.sign_exp = (uint16_t)(sign << 15 | exp);
  return v;
}

u128 mant_of_wide(const fpemu_value &v) {
  u128 m = 0;
  for (int i = 3; i >= 0; i--)
    m = m << 32 | v.w.mant[i];
  return m;
}

// Compares bits and not numbers: +0 and -0 differ, and a NaN equals a NaN with the same sign and
// payload.
bool same_wide(const fpemu_value &a, const fpemu_value &b) {
  return mant_of_wide(a) == mant_of_wide(b) && a.w.sign_exp == b.w.sign_exp;
}

// Finite wide value to MPFR, exactly.
void to_mpfr(mpfr_ptr r, const fpemu_value &v) {
  u128 m = mant_of_wide(v);
  int e = v.w.sign_exp & 0x7FFF;
  mpz_t z;
  mpz_init(z);
  // Two 64-bit words, least significant first (-1), each in native byte order, which is how a u128
  // lies in memory on a little-endian target.
  mpz_import(z, 2, -1, 8, 0, 0, &m);
  // Exponent 0 is scaled like exponent 1, since subnormals share the scale of the smallest normals
  // and only lack the integer bit. r needs at least 128 bits of precision for this to be exact.
  mpfr_set_z_2exp(r, z, (e ? e : 1) - 16383 - 127, MPFR_RNDN);
  // The sign goes on last so that a zero receives it too; an mpz integer has no negative zero.
  if (v.w.sign_exp >> 15)
    mpfr_neg(r, r, MPFR_RNDN);
  mpz_clear(z);
}

// A normal MPFR number of at most 128 bits to the wide layout.
fpemu_value from_mpfr(mpfr_srcptr r) {
  // Zero has no leading bit that could be shifted up to bit 127, so it is built directly and keeps
  // its sign.
  if (mpfr_zero_p(r))
    return wide(mpfr_signbit(r) ? 1 : 0, 0, 0);
  mpz_t z;
  mpz_init(z);
  mpfr_exp_t e = mpfr_get_z_2exp(z, r);
  int sign = mpz_sgn(z) < 0;
  mpz_abs(z, z);
  // The shift below moves the leading bit to bit 127. More than 128 bits must not arrive here: the
  // subtraction is unsigned and would wrap to a huge shift count.
  size_t bits = mpz_sizeinbase(z, 2);
  mpz_mul_2exp(z, z, 128 - bits);
  e -= 128 - (mpfr_exp_t)bits;
  u128 m = 0;
  mpz_export(&m, nullptr, -1, 8, 0, 0, z);
  mpz_clear(z);
  // The leading bit is worth 2^(e + 127). For 1 at 128 bits of precision e is -127, which gives
  // the biased exponent 16383. The exponent must be in the normal range, as no subnormal or
  // infinity is formed here.
  return wide(sign, (int)(e + 127 + 16383), m);
}

u128 random_mant(std::mt19937_64 &rng) { return ((u128)rng() << 64 | rng()) | top; }

fpemu_value random_wide(std::mt19937_64 &rng, int exp) {
  return wide((int)(rng() & 1), 16383 + exp, random_mant(rng));
}

TEST(FpwideArith, MatchesMpfrAt128Bits) {
  typedef void (*core)(const fpemu_value *, const fpemu_value *, fpemu_value *, int *);
  typedef int (*peer)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
  const struct {
    const char *name;
    core ours;
    peer ref;
  } ops[] = {{"add", fpwide_add_core, mpfr_add},
             {"sub", fpwide_sub_core, mpfr_sub},
             {"mul", fpwide_mul_core, mpfr_mul},
             {"div", fpwide_div_core, mpfr_div}};
  std::mt19937_64 rng(0x128);
  mp ma(128), mb(128), mr(128);
  for (int i = 0; i < 100000; i++) {
    // Operand exponents of -1000 to 999 keep sums, products and quotients far inside the 15-bit
    // exponent range, so MPFR's wider range makes no difference and from_mpfr can represent each
    // result.
    int ea = (int)(rng() % 2000) - 1000;
    fpemu_value a = random_wide(rng, ea);
    fpemu_value b;
    switch (i % 4) {
      case 0:
        // The gap of 0 to 134 goes past the 128-bit mantissa, so b may overlap a, sit right at the
        // rounding position, or lie wholly below a's last bit.
        b = random_wide(rng, ea - (int)(rng() % 135));
        break;
      case 1: {  // deep cancellation
        // Only the low 64 bits of a's mantissa can change, so with equal exponents a subtraction
        // loses at least the upper 64 bits and has to normalise by a long left shift.
        u128 m = mant_of_wide(a) ^ ((u128)rng() >> (rng() % 64));
        b = wide((int)(rng() & 1), 16383 + ea, m | top);
        break;
      }
      case 2:
        // Mantissas of ones with up to seven low zeros provoke long carries, including those that
        // spill into the exponent.
        b = wide((int)(rng() & 1), 16383 + ea - (int)(rng() % 3), ~(u128)0 << (rng() % 8));
        break;
      default:
        b = random_wide(rng, (int)(rng() % 2000) - 1000);
        break;
    }
    to_mpfr(ma, a);
    to_mpfr(mb, b);
    for (const auto &op : ops) {
      fpemu_value got;
      int state;
      op.ours(&a, &b, &got, &state);
      int t = op.ref(mr, ma, mb, MPFR_RNDN);
      ASSERT_TRUE(same_wide(got, from_mpfr(mr))) << op.name << " " << i;
      // An exact cancellation gives zero. Its bits and sign were compared above; the rounding
      // state is compared for nonzero results only.
      if (!mpfr_zero_p(mr)) {
        ASSERT_EQ(state, state_of_ternary(t, mr)) << op.name << " " << i;
      }
    }
  }
}

TEST(FpwideArith, EdgeCases) {
  const fpemu_value one = wide(0, 16383, top), inf = wide(0, 32767, top), ninf = wide(1, 32767, top);
  const fpemu_value zero = wide(0, 0, 0);
  fpemu_value r;
  // The last mantissa bit of 1 is worth 2^-127, so 2^-128 is exactly half a unit and goes to the
  // even neighbour, 1 itself. The other operand is three quarters of a unit and rounds up to top |
  // 1.
  fpemu_value tie = wide(0, 16383 - 128, top), above = wide(0, 16383 - 128, top | top >> 1);
  fpwide_add(&one, &tie, &r);
  EXPECT_TRUE(same_wide(r, one));
  fpwide_add(&one, &above, &r);
  EXPECT_TRUE(same_wide(r, wide(0, 16383, top | 1)));
  // Invalid operations give a NaN whose code sits from bit 112 upward: 2 for this sum, 8 for zero
  // times infinity, 4 for both invalid quotients. In the product and the quotients the sign is the
  // exclusive or of the operand signs.
  fpwide_add(&inf, &ninf, &r);
  EXPECT_TRUE(same_wide(r, wide(0, 32767, (u128)2 << 112)));
  fpwide_mul(&zero, &ninf, &r);
  EXPECT_TRUE(same_wide(r, wide(1, 32767, (u128)8 << 112)));
  fpwide_div(&zero, &zero, &r);
  EXPECT_TRUE(same_wide(r, wide(0, 32767, (u128)4 << 112)));
  fpwide_div(&inf, &ninf, &r);
  EXPECT_TRUE(same_wide(r, wide(1, 32767, (u128)4 << 112)));
  // The two mantissas add up to 2^128, one bit more than fits, so the carry has to move into the
  // exponent.
  fpemu_value mone = wide(1, 16383, top);
  fpwide_add(&mone, &mone, &r);
  EXPECT_TRUE(same_wide(r, wide(1, 16384, top)));
  fpwide_sub(&one, &one, &r);
  EXPECT_TRUE(same_wide(r, zero));
  fpemu_value nz = wide(1, 0, 0);
  fpwide_add(&nz, &nz, &r);
  EXPECT_TRUE(same_wide(r, nz));
  // Just below the smallest normal: (1 - 2^-128) * 2^-16382 from two normal factors rounds to a
  // subnormal whose last bit is rounded, not truncated.
  fpemu_value a = wide(0, 16382, ~(u128)0), b = wide(0, 1, top);
  int state;
  // In units of the last subnormal bit the product is 2^127 - 0.5, a tie between an odd and an
  // even neighbour. The even one is 2^127, the integer bit itself, so the exponent becomes 1.
  // State 1 means the magnitude was raised, 2 that it was cut, 0 that it is exact.
  fpwide_mul_core(&a, &b, &r, &state);
  EXPECT_TRUE(same_wide(r, wide(0, 1, top)));  // rounds up into the smallest normal
  EXPECT_EQ(state, 1);
  // Now the product is 2^127 - 1.5 units, and the even neighbour, 2^127 - 2, is the lower one.
  a = wide(0, 16382, ~(u128)0 - 2);
  fpwide_mul_core(&a, &b, &r, &state);
  EXPECT_TRUE(same_wide(r, wide(0, 0, (~(u128)0 >> 1) - 1)));  // a tie: to even, below
  EXPECT_EQ(state, 2);
}

// Two sums where pre-rounding the aligned operand (then a second rounding after a carry, or a
// left shift after a cancellation) lands off the exact result; the addition rounds once.
TEST(FpwideArith, AdditionRoundsOnceAfterCarryAndCancellation) {
  struct row {
    const char *name;
    fpemu_value a, b, want;
  } rows[] = {
      // ~0 + (top | 0b1101) / 4: the aligned operand is truncated, the carry shifts out a 0 bit and
      // the exact sum lies 1/8 unit above (top | top >> 3 | 1) * 2; a second rounding would add one.
      {"carry", wide(0, 20000, ~(u128)0), wide(0, 19998, top | 0xD), wide(0, 20001, top | top >> 3 | 1)},
      // 1 - (1 + 2^-127) / 2: rounding the aligned operand first and shifting left afterwards
      // would give 0xFF..FC; the exact difference is 0xFF..FE at two places lower.
      {"cancellation", wide(0, 20000, top), wide(1, 19999, top | 1), wide(0, 19998, ~(u128)1)},
  };
  mp ma(128), mb(128), mr(128);
  for (const row &r : rows) {
    // Each row is checked twice, against the value worked out by hand and against MPFR, so a slip
    // in the table shows up as well.
    fpemu_value got;
    fpwide_add(&r.a, &r.b, &got);
    EXPECT_TRUE(same_wide(got, r.want)) << r.name;
    to_mpfr(ma, r.a);
    to_mpfr(mb, r.b);
    mpfr_add(mr, ma, mb, MPFR_RNDN);
    EXPECT_TRUE(same_wide(got, from_mpfr(mr))) << r.name;
  }
}

TEST(FpwideArith, AlignmentRoundsTowardItsParity) {
  // Raising the exponent by n shifts the mantissa right by n bits, and parity picks the neighbour
  // a tie goes to. From 10 to 11, top | 1 becomes 2^126 + 0.5: parity 0 gives 2^126 with state 2,
  // parity 1 gives 2^126 + 1 with state 1.
  struct row {
    u128 mant;
    int from, to, parity;
    u128 want;
    int state;
  } rows[] = {
      {top | 1, 10, 11, 0, top >> 1, 2},        // a tie rounds to the even neighbour
      {top | 1, 10, 11, 1, (top >> 1) | 1, 1},  // parity 1: ties go odd
      {top | 3, 10, 11, 0, (top >> 1) | 2, 1},
      {top | 2, 10, 12, 0, top >> 2, 2},
      {top, 10, 300, 0, 0, 2},            // shifted out entirely
      {top, 10, 9, 0, top << 1 >> 1, 0},  // a left shift is exact
      {top >> 3, 4, -2, 0, top << 1, 0},  // stops at exponent 0
  };
  for (const row &r : rows) {
    fpemu_value in = wide(0, r.from, r.mant), out;
    int state;
    fpwide_align(&out, &in, r.from, r.to, r.parity, &state);
    if (r.to > r.from) {
      EXPECT_EQ(mant_of_wide(out), r.want) << r.from << "->" << r.to;
      EXPECT_EQ(state, r.state) << r.from << "->" << r.to;
      EXPECT_EQ(out.w.sign_exp, r.to & 0x7FFF);
    }
  }
  fpemu_value in = wide(0, 20, top >> 2), out;
  int state;
  fpwide_align(&out, &in, 20, 18, 0, &state);
  EXPECT_EQ(mant_of_wide(out), top);
  EXPECT_EQ(out.w.sign_exp, 18);
  // A target below zero is not reached: the exponent stops at 0 and does not wrap into the sign
  // bit.
  fpwide_align(&out, &in, 20, -5, 0, &state);
  EXPECT_EQ(out.w.sign_exp, 0);
  fpwide_round_shift(&out, &in, 20, 21);
  EXPECT_EQ(mant_of_wide(out), top >> 3);
}

TEST(FpwideArith, CompareFloorCeilAndApply) {
  const fpemu_value nan = wide(0, 32767, top >> 1), one = wide(0, 16383, top), mone = wide(1, 16383, top);
  // The comparison returns 2 when an operand is a NaN. Relation code 5 holds for such an unordered
  // pair, and code 3 holds for equal values.
  EXPECT_EQ(fpwide_compare(&nan, &one), 2);
  EXPECT_EQ(fpwide_compare(&mone, &one), -1);
  EXPECT_EQ(fpwide_relation(&nan, &nan, 5), 1);
  EXPECT_EQ(fpwide_relation(&one, &one, 3), 1);
  // Code 10 drops the fraction, so -2.75 gives -2 where floor would give -3. Code 11 sends a half
  // upward, 2.5 to 3 but -2.5 to -2. At exponent 127 a mantissa has no fraction bits left, so ceil
  // must return it unchanged.
  struct row {
    const char *name;
    fpemu_value v;
    int what;  // 0 floor, 1 ceil, 10 and 11 the operation codes
    fpemu_value want;
  } rows[] = {
      {"floor -0.5", wide(1, 16382, top), 0, mone},
      {"floor -0", wide(1, 0, 0), 0, wide(1, 0, 0)},
      {"floor 1 + 2^-120", wide(0, 16383, top | 1 << 7), 0, one},
      {"ceil 1 + 2^-127", wide(0, 16383, top | 1), 1, wide(0, 16384, top)},
      {"ceil -0.7", wide(1, 16382, top | top >> 2), 1, wide(1, 0, 0)},
      {"ceil 2^127 + 1 stays", wide(0, 16383 + 127, top | 1), 1, wide(0, 16383 + 127, top | 1)},
      {"code 10 on -2.75", wide(1, 16384, top | top >> 2 | top >> 3), 10, wide(1, 16384, top)},
      {"code 11 on 2.5", wide(0, 16384, top | top >> 2), 11, wide(0, 16384, top | top >> 1)},
      {"code 11 on -2.5", wide(1, 16384, top | top >> 2), 11, wide(1, 16384, top)},
  };
  for (const row &r : rows) {
    fpemu_value got;
    if (r.what == 0)
      fpwide_floor(&r.v, &got);
    else if (r.what == 1)
      fpwide_ceil(&r.v, &got);
    else
      fpwide_apply(&r.v, &r.v, &got, r.what);
    EXPECT_TRUE(same_wide(got, r.want)) << r.name;
  }
}

TEST(FpwideArith, RoundingFromWideTo80Bits) {
  // prior tells how the wide value itself was rounded, which prevents a double rounding. A half
  // after a raise (1) was really below half and stays down; after a truncation (2) it was above
  // half and goes up, even from an even mantissa. Toward zero, a raised 1 was really just under 1,
  // so the result is the next number below: all ones with exponent 16382.
  struct row {
    const char *name;
    fpemu_value w;
    int mode, prior;
    uint64_t mant;
    int exp, state;
  } rows[] = {
      {"tie to even", wide(0, 16383, top | (u128)1 << 63), 6, 0, 1ull << 63, 16383, 2},
      {"tie after a raise stays", wide(0, 16383, top | (u128)3 << 63), 6, 1, (1ull << 63) | 1, 16383, 2},
      {"tie after a truncation goes up", wide(0, 16383, top | (u128)1 << 63), 6, 2, (1ull << 63) | 1, 16383,
       1},
      {"exact keeps the prior state", wide(0, 16383, top), 6, 1, 1ull << 63, 16383, 1},
      {"raised, toward zero: one below", wide(0, 16383, top), 3, 1, ~0ull, 16382, 2},
      {"carry into the exponent", wide(0, 16383, ~(u128)0), 6, 0, 1ull << 63, 16384, 1},
      {"subnormal reaches the integer bit", wide(0, 0, (~(u128)0) >> 1), 6, 0, 1ull << 63, 1, 1},
      {"NaN with low bits only", wide(0, 32767, top | 1), 6, 0, (1ull << 63) | 1, 32767, 0},
  };
  for (const row &r : rows) {
    fpemu_value out;
    int state;
    fp80_from_wide(&r.w, &out, r.mode, r.prior, &state);
    EXPECT_EQ(mant_of(out), r.mant) << r.name;
    EXPECT_EQ(out.x.sign_exp, r.exp) << r.name;
    EXPECT_EQ(state, r.state) << r.name;
    // The state is delivered twice, through the pointer and inside the 80-bit value, and both must
    // agree.
    EXPECT_EQ(out.x.round_state, r.state) << r.name;
  }
}

__attribute__((noinline)) double quad_to_double(__float128 q, int fe) {
  fesetround(fe);
  // The two barriers pin the cast between the fesetround calls. Without them the compiler could
  // fold the conversion or move it out of the chosen rounding mode. Nearest is restored for the
  // code that follows.
  __asm__ volatile("" : "+m"(q)::"memory");
  double d = (double)q;
  __asm__ volatile("" : "+m"(d)::"memory");
  fesetround(FE_TONEAREST);
  return d;
}

__attribute__((noinline)) float quad_to_single(__float128 q, int fe) {
  fesetround(fe);
  __asm__ volatile("" : "+m"(q)::"memory");
  float f = (float)q;
  __asm__ volatile("" : "+m"(f)::"memory");
  fesetround(FE_TONEAREST);
  return f;
}

fpemu_value from_quad(__float128 q) {
  u128 bits;
  memcpy(&bits, &q, 16);
  int e = (int)(bits >> 112) & 0x7FFF;
  u128 frac = bits & (((u128)1 << 112) - 1);
  // Both formats use a 15-bit exponent with bias 16383, so it is copied as it is. The quad's
  // integer bit is implicit and has to be added for nonzero exponents; its 112 fraction bits move
  // up by 15 to end at bit 126.
  return wide((int)(bits >> 127), e, (e ? top : 0) | frac << 15);
}

TEST(FpwideConvert, StoresMatchQuadCasts) {
  std::mt19937_64 rng(0x113);
  const struct {
    int code, fe;
  } modes[] = {{0, FE_TONEAREST}, {3, FE_TOWARDZERO}, {4, FE_UPWARD}, {5, FE_DOWNWARD}};
  for (int i = 0; i < 50000; i++) {
    u128 bits = ((u128)rng() << 64 | rng());
    u128 frac = bits & (((u128)1 << 112) - 1);
    if (i % 3 == 0)
      frac &= ~(((u128)1 << 60) - 1);  // ties and near ties of the double
    int sign = (int)(rng() & 1);
    // Values too small for the smallest subnormal become zeros whatever the code (a table has them).
    int ed = 16383 + (int)(rng() % 2097) - 1074, es = 16383 + (int)(rng() % 278) - 150;
    // Doubles get exponents -1074 to 1022, so even a mantissa that rounds up to the next power of
    // two stays finite. Singles get -150 to 127, reaching from half the smallest subnormal to the
    // top binade.
    __float128 qd, qs;
    u128 pd = (u128)sign << 127 | (u128)ed << 112 | frac, ps = (u128)sign << 127 | (u128)es << 112 | frac;
    memcpy(&qd, &pd, 16);
    memcpy(&qs, &ps, 16);
    fpemu_value wd = from_quad(qd), ws = from_quad(qs);
    for (const auto &m : modes) {
      uint64_t d;
      uint32_t s;
      fpwide_to_double(&wd, &d, m.code);
      double host = quad_to_double(qd, m.fe);
      // Subnormal doubles round by the code; singles round to nearest even there.
      ASSERT_EQ(d, double_bits(host)) << m.code << " " << i;
      fpwide_to_single(&ws, &s, m.code);
      // Below 2^-126 a single is subnormal, and there the emulation ignores the code, so the host
      // cast has to run in nearest mode to be comparable.
      float hs = quad_to_single(qs, (es < 16383 - 126) ? FE_TONEAREST : m.fe);
      ASSERT_EQ(s, float_bits(hs)) << m.code << " " << i;
    }
  }
}

TEST(FpwideConvert, StoreRulesWithoutPeer) {
  // Several rows differ from IEEE casts on purpose of the table: 2^-1200 rounded upward stays
  // zero, and 2^1024 toward zero becomes infinite instead of the largest finite number. Bit 74 is
  // exactly half a unit of a double, whose last bit is bit 75, but far below half a unit of a
  // single.
  struct row {
    const char *name;
    fpemu_value v;
    int code;
    uint64_t dbl;
    uint32_t sgl;
  } rows[] = {
      {"too small, up: still zero", wide(0, 16383 - 1200, top), 4, 0, 0},
      {"too small, down: a signed zero", wide(1, 16383 - 1200, top), 5, 1ull << 63, 0x80000000},
      {"overflow toward zero is infinite", wide(0, 16383 + 1024, top), 3, 0x7FF0000000000000ull, 0x7F800000},
      {"single subnormal ignores the code", wide(0, 16383 - 140, top | 1), 4, 0x3730000000000001ull, 0x200},
      {"NaN with its low bits only", wide(0, 32767, top | 1), 0, 0x7FFFFFFFFFFFFFFFull, 0x7FFFFFFF},
      {"ties above half with code 1 truncate", wide(0, 16383, top | (u128)1 << 74), 1, 0x3FF0000000000000ull,
       0x3F800000},
      {"code 2 takes the tie", wide(0, 16383, top | (u128)1 << 74), 2, 0x3FF0000000000001ull, 0x3F800000},
  };
  for (const row &r : rows) {
    uint64_t d;
    uint32_t s;
    fpwide_to_double(&r.v, &d, r.code);
    fpwide_to_single(&r.v, &s, r.code);
    EXPECT_EQ(d, r.dbl) << r.name;
    EXPECT_EQ(s, r.sgl) << r.name;
  }
}

TEST(FpwideConvert, DoubleDoubleMatchesMpfr) {
  std::mt19937_64 rng(0xdd);
  // 256 bits let the remainder x - hi be held exactly, so lo is rounded only once.
  mp x(128), rest(256);
  for (int i = 0; i < 20000; i++) {
    // From 2^-900 upward even the last of the 128 mantissa bits, 2^-1027, is above the smallest
    // subnormal double, so the low half loses nothing to underflow.
    fpemu_value v = random_wide(rng, (int)(rng() % 1800) - 900);
    uint64_t pair[2];
    fpwide_to_double_double(&v, pair);
    to_mpfr(x, v);
    double hi = mpfr_get_d(x, MPFR_RNDN);
    mpfr_sub_d(rest, x, hi, MPFR_RNDN);
    double lo = mpfr_get_d(rest, MPFR_RNDN);
    ASSERT_EQ(pair[0], double_bits(hi)) << i;
    ASSERT_EQ(pair[1], double_bits(lo)) << i;
  }
  fpemu_value v = wide(0, 16383, top | top >> 80), r;
  uint64_t pair[2];
  fpwide_to_double_double(&v, pair);
  EXPECT_EQ(pair[0], 0x3FF0000000000000ull);
  double lo;
  memcpy(&lo, &pair[1], 8);
  EXPECT_EQ(lo, 0x1p-80);
  // The sign of a zero comes from the high half; adding -0 and +0 in nearest mode would give +0.
  const uint64_t signed_zeros[2] = {1ull << 63, 0};
  fpwide_from_double_double(&r, signed_zeros);
  EXPECT_TRUE(same_wide(r, wide(1, 0, 0)));
  // An infinity gets a zero low half, where computing inf - inf would have produced a NaN.
  v = wide(0, 32767, top);
  fpwide_to_double_double(&v, pair);
  EXPECT_EQ(pair[0], 0x7FF0000000000000ull);
  EXPECT_EQ(pair[1], 0u);
}

TEST(FpwideConvert, IntegersAndSwitch) {
  fpemu_value v;
  fpwide_from_u32(&v, 2147483648u);
  fpemu_value half = wide(0, 16382, top), sum;
  fpwide_add(&v, &half, &sum);
  EXPECT_EQ(fpwide_to_u32_nearest(&sum), 2147483649u);  // half-way upward
  fpemu_value x80v = x80(0, 16383 + 31, 0x8000000080000000ull);
  EXPECT_EQ(fp80_to_u32_nearest(&x80v), 2147483648u);     // the 80-bit twin ties to even
  // Rounding this half upward would give 2^32, which no longer fits, so the result stays at the
  // maximum and does not wrap to 0.
  fpemu_value big = wide(0, 16383 + 31, ~(u128)0 << 95);  // 4294967295.5
  EXPECT_EQ(fpwide_to_u32_nearest(&big), 0xFFFFFFFFu);
  fpemu_value q = wide(0, 16383 + 30, top | top >> 31 | top >> 32);  // 1073741824.75
  EXPECT_EQ(fpwide_to_i32_nearest(&q), 1073741825);
  EXPECT_EQ(fpwide_to_i32(&q), 1073741824);
  // The magnitude 2^63 has no positive int64_t counterpart, so negating it as a signed number
  // would overflow. The unsigned conversion yields the same bits.
  fpwide_from_i64(&v, INT64_MIN);
  EXPECT_EQ(fpwide_to_i64(&v), INT64_MIN);
  EXPECT_EQ(fpwide_to_u64(&v), 1ull << 63);
  fpwide_from_u64(&v, ~0ull);
  EXPECT_EQ(fpwide_to_u64(&v), ~0ull);
  EXPECT_EQ(fpwide_to_i64_sat(&v), INT64_MAX);
  fpwide_from_i32(&v, -7);
  EXPECT_EQ(fpwide_to_u32(&v), (uint32_t)-7);
  int32_t n;
  EXPECT_EQ(fpwide_to_exact_i32(&v, &n), 1);
  EXPECT_EQ(n, -7);
  fpemu_value frac = wide(0, 16383 + 2, top | 1);
  EXPECT_EQ(fpwide_to_exact_i32(&frac, &n), 0);
  EXPECT_EQ(fpwide_sign_class(&v), -1);
  // Code 9 must leave the word alone, which the marker value shows. Code 2 stores an integer, code
  // 1 prints into a buffer whose size the word supplies, and code 0 parses the text into the
  // value.
  uint32_t word = 0x1234;
  fpwide_convert(nullptr, &v, &word, 9);
  EXPECT_EQ(word, 0x1234u);
  fpwide_convert(nullptr, &v, &word, 2);
  EXPECT_EQ(word, (uint32_t)-7);
  char text[64];
  word = 64;
  fpwide_convert(text, &v, &word, 1);
  EXPECT_STREQ(text, "-7.0000000000000000000000000000000000000");
  // With size 0 nothing may be written, not even a terminator at buffer + size - 1. Passing text +
  // 1 makes that position text[0], where the 'q' would be lost.
  word = 0;
  text[0] = 'q';
  fpwide_convert(text + 1, &v, &word, 1);
  EXPECT_EQ(text[0], 'q');
  fpwide_convert((char *)"2.5", &v, &word, 0);
  EXPECT_EQ(fpwide_to_native_double(&v, nullptr), 2.5);
  int flag = -2;
  // 2^-1030 is below the smallest normal double, 2^-1022. It comes back as 0.0 and not as a
  // subnormal, and the flag, preset to -2 to make the write visible, becomes 1.
  fpemu_value tiny = wide(0, 16383 - 1030, top);
  EXPECT_EQ(fpwide_to_native_double(&tiny, &flag), 0.0);
  EXPECT_EQ(flag, 1);
}

TEST(FpwideConvert, FlushToZeroJudgesBothDoubles) {
  settings_scope flush(6, true);
  // (1 + 2^-52 + 2^-100) * 2^-960: the low double is subnormal, so both lose their fractions.
  fpemu_value v = wide(0, 16383 - 960, top | top >> 52 | top >> 100);
  uint64_t pair[2];
  EXPECT_EQ(fpemu_store_plain(pair, &v, FPEMU_DOUBLE_DOUBLE), 1);
  // The low part, 2^-1060, is below 2^-1022. That also costs the high double its last fraction bit
  // although it is normal itself, leaving exactly 2^-960.
  EXPECT_EQ(pair[0], (uint64_t)(1023 - 960) << 52);
  EXPECT_EQ(pair[1], 0u);
}

TEST(FpwideText, PrintsAndParses) {
  fpemu_value v, three, one;
  fpwide_from_u32(&one, 1);
  fpwide_from_u32(&three, 3);
  fpwide_div(&one, &three, &v);
  char text[80];
  fpwide_to_text(&v, text, text + sizeof text - 1, 45);
  // 39 digits at most; the last one may be off by one unit after the printer's roundings.
  EXPECT_EQ(strlen(text), strlen("3.33333333333333333333333333333333333333e-1"));
  EXPECT_EQ(strncmp(text, "3.3333333333333333333333333333333333333", 39), 0);
  fpwide_to_text(&v, text, text + sizeof text - 1, 5);
  EXPECT_STREQ(text, "3.33333e-1");
  fpemu_value nan = wide(1, 32767, (u128)105 << 112);
  fpwide_to_text(&nan, text, text + sizeof text - 1, 5);
  EXPECT_STREQ(text, "NaN'105'");
  // A sixty-digit exponent overflows any built-in integer, so the parser has to limit it while
  // reading. The results must be infinity and, for the negative exponent, +0.
  std::string nines = "1e" + std::string(60, '9');
  fpwide_parse(nines.c_str(), &v);
  EXPECT_TRUE(same_wide(v, wide(0, 32767, top)));
  nines = "1e-" + std::string(60, '9');
  fpwide_parse(nines.c_str(), &v);
  EXPECT_TRUE(same_wide(v, wide(0, 0, 0)));
  EXPECT_EQ(fpwide_from_decimal(&v, nines.c_str()), 1);
  fpwide_parse("nan'21'", &v);
  EXPECT_TRUE(same_wide(v, wide(0, 32767, (u128)21 << 112)));
  fpemu_value b[6];
  fpwide_int_bounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  EXPECT_EQ(fpwide_to_native_double(&b[5], nullptr), 4294967295.5);
  // A shift by 75 leaves 53 leading ones, as many bits as a double's mantissa has.
  EXPECT_EQ(mant_of_wide(b[0]), ~(u128)0 << 75);
}

TEST(FpwideText, ParserMatchesMpfrAt128Bits) {
  std::mt19937_64 rng(0x9a25);
  mp want(128);
  int boundary = 0;
  for (int i = 0; i < 30000; i++) {
    int n = 1 + (int)(rng() % 45);
    std::string s;
    int point = (int)(rng() % (n + 1));
    for (int k = 0; k < n; k++) {
      if (k == point)
        s += '.';
      s += (char)('0' + rng() % 10);
    }
    s += 'e' + std::to_string((int)(rng() % 9800) - 4900);
    fpemu_value v;
    fpwide_parse(s.c_str(), &v);
    mpfr_set_str(want, s.c_str(), 10, MPFR_RNDN);
    // The relative distance further down divides by the exact value, so strings made of zero
    // digits are left out.
    if (mpfr_zero_p(want))
      continue;
    if (same_wide(v, from_mpfr(want)))
      continue;
    // Within 2^-150 of a rounding boundary the 168-bit accumulator may land on the other side.
    mp exact(20000), got(20000), d(20000);
    mpfr_set_str(exact, s.c_str(), 10, MPFR_RNDN);
    to_mpfr(got, v);
    // If got and want are neighbours, their midpoint is the rounding boundary. A result two units
    // off would put the midpoint a whole unit away, near 2^-127 in relative terms, and fail the
    // assertion.
    mpfr_add(d, got, want, MPFR_RNDN);
    mpfr_div_2ui(d, d, 1, MPFR_RNDN);
    mpfr_sub(d, exact, d, MPFR_RNDN);
    mpfr_div(d, d, exact, MPFR_RNDN);
    // mpfr_get_exp has no meaning for zero, so that is tested first. MPFR mantissas lie in [1/2,
    // 1), hence an exponent below -150 means a distance under 2^-151.
    ASSERT_TRUE(mpfr_zero_p(d) || mpfr_get_exp(d) < -150) << s;
    boundary++;
    printf("boundary case: %s\n", s.c_str());
  }
  printf("wide parser: %d boundary cases\n", boundary);
}

}  // namespace
