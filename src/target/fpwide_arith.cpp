// Addition, product and quotient of the wide working format, each rounded once to nearest even.
//
// Intermediate results are 192-bit: the 128-bit significand and a 64-bit extension whose top bit
// is the guard and whose lowest bit also collects every bit shifted out below it.
#include "target/fp80.h"
#include "target/fpemu_bits.h"
#include "target/fpwide.h"

namespace {

// Each operation unpacks its operands, settles NaNs, infinities and zeros first, then forms an
// exact or sticky-marked result and leaves the only rounding to pack(), which also yields the
// state. Subtraction is addition with the second sign flipped. The scheme relies on right shifts
// never losing a set bit silently, as the sticky bit is what separates a tie from a value just
// above it. fpwide_align is separate: it rounds by itself, with a selectable parity for ties.
const u128 integer_bit = (u128)1 << 127;

struct wide {
  u128 hi;
  uint64_t lo;
};

// Kept inline: called out of line, the 192-bit value would pass through memory.
__attribute__((always_inline)) inline void shr_sticky(wide *v, int n) {
  // Collects what falls off the end. Whole words move in the loop, which leaves n below 64; the n
  // > 0 test then avoids a shift by 64, which is undefined.
  uint64_t lost = 0;
  for (; n >= 64; n -= 64) {
    lost |= v->lo;
    v->lo = (uint64_t)v->hi;
    v->hi >>= 64;
  }
  if (n > 0) {
    lost |= v->lo << (64 - n);
    v->lo = v->lo >> n | (uint64_t)(v->hi << (64 - n));
    v->hi >>= n;
  }
  v->lo |= lost != 0;
}

__attribute__((always_inline)) inline void shl(wide *v, int n) {
  // Bits pushed out of the top are lost, so callers shift by no more than the count of leading
  // zeros.
  for (; n >= 64; n -= 64) {
    v->hi = v->hi << 64 | v->lo;
    v->lo = 0;
  }
  if (n > 0) {
    v->hi = v->hi << n | v->lo >> (64 - n);
    v->lo <<= n;
  }
}

// Counts from bit 127 of hi, giving 192 for an all-zero value; the inner test is there because
// __builtin_clzll(0) is undefined.
int clz(const wide &v) { return v.hi ? fp_clz128(v.hi) : 128 + (v.lo ? __builtin_clzll(v.lo) : 64); }

void put_inf(fpemu_value *out, int sign) { fpwide_put(out, sign, FP_EXP_MAX, integer_bit); }

// Rounds and stores; an exponent below 1 first shifts right into the subnormal range so that the
// value rounds once at its final position. Returns the state.
// (The parts come in registers: a struct passed through the stack would stall its reload.)
int pack(fpemu_value *out, int sign, int e, u128 hi, uint64_t lo) {
  // pack never shifts left, so a caller must have bit 127 of hi set unless e is already 1 or
  // lower.
  wide v = {hi, lo};
  if (v.hi == 0 && v.lo == 0) {
    fpwide_put(out, sign, 0, 0);
    return FPEMU_EXACT;
  }
  if (e < 1) {
    // With e = -2 the value moves 3 places and is then treated as exponent 1, the scale that field
    // 0 shares. The cap of 256 exceeds the 192 bits held, so a very small value is reduced to its
    // sticky bit without a long loop.
    shr_sticky(&v, 1 - e < 256 ? 1 - e : 256);
    e = 1;
  }
  bool guard = v.lo >> 63, sticky = (v.lo << 1) != 0;
  int state = v.lo ? FPEMU_ROUNDED_DOWN : FPEMU_EXACT;
  // Exactly one half (guard set, sticky clear) rounds up only when hi is odd.
  if (guard && (sticky || (v.hi & 1))) {
    state = FPEMU_ROUNDED_UP;
    // An all-ones significand wraps to zero: the value is now the next power of two, so the
    // integer bit is restored and the exponent grows by one.
    if (++v.hi == 0) {
      v.hi = integer_bit;
      e++;
    }
  }
  // Tested after rounding, because the carry above can itself raise e to the infinity exponent.
  if (e >= FP_EXP_MAX) {
    put_inf(out, sign);
    return state;
  }
  // At exponent 1 without the integer bit the value is subnormal and needs field 0. If rounding
  // carried into bit 127 it has become the smallest normal number and keeps field 1.
  int field = v.hi == 0 || (e == 1 && !(v.hi >> 127)) ? 0 : e;
  fpwide_put(out, sign, field, v.hi);
  return state;
}

// `field` is the stored exponent; `exp` is the effective one, which is 1 for a stored 0, so
// subnormals line up with the smallest normals.
struct operand {
  int sign, exp, field;
  u128 mant;
};

__attribute__((always_inline)) inline operand unpack(const fpemu_value *v, int flip) {
  int e = fpwide_exp(v);
  return {fpwide_neg_bit(v) ^ flip, e ? e : 1, e, fpwide_mant(v)};
}

bool is_zero(const operand &o) { return o.field == 0 && o.mant == 0; }

// Needs x.exp >= y.exp, since only y is shifted.
int add_finite(const operand &x, const operand &y, fpemu_value *out) {
  wide v = {y.mant, 0};
  shr_sticky(&v, x.exp - y.exp);
  int e = x.exp, sign = x.sign;
  if (x.sign == y.sign) {
    u128 sum = x.mant + v.hi;
    v.hi = sum;
    // An unsigned sum smaller than an addend has wrapped. For two significands of 2^127 the sum is
    // 0; after the shift the lost carry goes back in as bit 127, one exponent higher.
    if (sum < x.mant) {  // carry out of the top
      shr_sticky(&v, 1);
      v.hi |= integer_bit;
      e++;
    }
    if (v.hi == 0 && v.lo == 0)
      sign = x.sign;
    return pack(out, sign, e, v.hi, v.lo);
  }
  // x has no bits below its significand, so a nonzero extension in v borrows one from the high
  // part.
  uint64_t borrow = v.lo != 0;
  wide d = {x.mant - v.hi - borrow, (uint64_t)0 - v.lo};
  // y was the larger magnitude. The 192-bit difference is negated in two's complement, with the
  // carry from lo into hi, and the sign flips.
  if (x.mant < v.hi || (x.mant == v.hi && borrow)) {
    d.lo = ~d.lo + 1;
    d.hi = ~d.hi + (d.lo == 0);
    sign ^= 1;
  }
  // Full cancellation gives positive zero whatever the operand signs.
  if (d.hi == 0 && d.lo == 0)
    return pack(out, 0, 0, d.hi, d.lo);
  int z = clz(d);
  // The shift stops at exponent 1: with e = 5 and 10 leading zeros it moves 4 places and the
  // result stays subnormal. When the larger operand is normalised, a shift beyond one place needs
  // exponents at most one apart, where alignment lost nothing.
  int sh = z < e - 1 ? z : e - 1;
  shl(&d, sh);
  return pack(out, sign, e - sh, d.hi, d.lo);
}

void add_signed(const fpemu_value *a, const fpemu_value *b, int flip, fpemu_value *out, int *state) {
  operand x = unpack(a, 0), y = unpack(b, flip);
  *state = FPEMU_EXACT;
  // NaNs come before the infinity tests because both use the top exponent; the first operand's NaN
  // wins and keeps its payload.
  if (fpwide_is_nan_bits(x.field, x.mant))
    return fpwide_put(out, x.sign, x.field, x.mant);
  if (fpwide_is_nan_bits(y.field, y.mant))
    return fpwide_put(out, y.sign, y.field, y.mant);
  if (x.field == FP_EXP_MAX && y.field == FP_EXP_MAX && x.sign != y.sign)
    return fpwide_make_nan(out, FP_NAN_INF_SUB);
  if (x.field == FP_EXP_MAX)
    return fpwide_put(out, x.sign, x.field, x.mant);
  if (y.field == FP_EXP_MAX)
    return fpwide_put(out, y.sign, y.field, y.mant);
  // The smaller exponent (a when equal) is aligned; picked by reference, not swapped.
  bool swap = y.exp >= x.exp;
  const operand &big = swap ? y : x, &small = swap ? x : y;
  // Beyond this gap the smaller operand is under an eighth of the last place and cannot change the
  // nearest result. Only the state shows it: with unlike signs the true magnitude is a little
  // below the one returned, hence rounded up.
  if (big.exp - small.exp > 130) {
    *state = is_zero(small) ? FPEMU_EXACT : big.sign != small.sign ? FPEMU_ROUNDED_UP : FPEMU_ROUNDED_DOWN;
    return fpwide_put(out, big.sign, big.field, big.mant);
  }
  *state = add_finite(big, small, out);
}

// Brings a nonzero significand's top bit to bit 127; returns the effective exponent.
int normalise(int field, u128 *mant) {
  // The significand must be nonzero. A subnormal can give an exponent of 0 or less: field 0 with 5
  // leading zeros returns -4.
  int z = fp_clz128(*mant);
  *mant <<= z;
  return (field ? field : 1) - z;
}

// One base 2^64 digit of R * 2^64 / B (R < B, B normalised); R becomes the remainder.
uint64_t divide_digit(u128 *R, u128 B) {
  uint64_t b1 = (uint64_t)(B >> 64), b0 = (uint64_t)B;
  uint64_t r1 = (uint64_t)(*R >> 64), r0 = (uint64_t)*R, rem;
  // The digit is estimated from the divisor's top word alone. When r1 reaches b1 the quotient
  // would not fit 64 bits, so the largest digit is taken.
  uint64_t q = r1 >= b1 ? ~0ull : fp_div128(r1, r0, b1, &rem);
  u128 lo = (u128)q * b0;
  u128 ph = (u128)q * b1 + (lo >> 64);
  uint64_t pl = (uint64_t)lo;
  // ph:pl is the digit times B, compared with R followed by a zero word; that is why equal high
  // parts still mean too large when pl is nonzero.
  while (ph > *R || (ph == *R && pl != 0)) {  // at most twice for a normalised divisor
    q--;
    uint64_t borrow = pl < b0;
    pl -= b0;
    ph -= (u128)b1 + borrow;
  }
  *R = ((*R - ph) << 64) - pl;
  return q;
}

}  // namespace

void fpwide_make_nan(fpemu_value *out, int code) {
  fpwide_put(out, 0, FP_EXP_MAX, (u128)(code & 0xFFFF) << 112);
}

void fpwide_add_core(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int *state) {
  add_signed(a, b, 0, out, state);
}
void fpwide_sub_core(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int *state) {
  add_signed(a, b, 1, out, state);
}

void fpwide_mul_core(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int *state) {
  operand x = unpack(a, 0), y = unpack(b, 0);
  int sign = x.sign ^ y.sign;
  *state = FPEMU_EXACT;
  if (fpwide_is_nan_bits(x.field, x.mant))
    return fpwide_put(out, sign, x.field, x.mant);
  if (fpwide_is_nan_bits(y.field, y.mant))
    return fpwide_put(out, sign, y.field, y.mant);
  if (x.field == FP_EXP_MAX || y.field == FP_EXP_MAX) {
    if (is_zero(x) || is_zero(y)) {
      fpwide_make_nan(out, FP_NAN_ZERO_INF);
      // make_nan stores sign 0, so the sign of the infinite operand is added afterwards.
      out->w.sign_exp |= (uint16_t)((x.field == FP_EXP_MAX ? x.sign : y.sign) << 15);
      return;
    }
    return put_inf(out, sign);
  }
  uint64_t a1 = (uint64_t)(x.mant >> 64), a0 = (uint64_t)x.mant;
  uint64_t b1 = (uint64_t)(y.mant >> 64), b0 = (uint64_t)y.mant;
  u128 p00 = (u128)a0 * b0, p01 = (u128)a0 * b1, p10 = (u128)a1 * b0, p11 = (u128)a1 * b1;
  // Adds the three parts of weight 2^64; the sum can pass 64 bits, and its carry goes on into
  // `top`.
  u128 mid = (p00 >> 64) + (uint64_t)p01 + (uint64_t)p10;
  u128 top = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + (uint64_t)p11;
  u128 hi = ((p11 >> 64) + (top >> 64)) << 64 | (uint64_t)top;
  u128 lo = mid << 64 | (uint64_t)p00;
  // For 1.0 * 1.0 the exponents give 16383 + 16383 - 16382 = 16384; the product has its top bit at
  // 254, so z is 1 and the final exponent is 16383.
  int e = x.exp + y.exp - 16382;
  if (hi == 0 && lo == 0)
    return fpwide_put(out, sign, 0, 0);
  int z = hi ? fp_clz128(hi) : 128 + fp_clz128(lo);
  // Subnormal operands can leave the whole high half empty. The split also keeps both shift counts
  // inside 0 to 127.
  if (z >= 128) {
    hi = lo << (z - 128);
    lo = 0;
  } else if (z > 0) {
    hi = hi << z | lo >> (128 - z);
    lo <<= z;
  }
  wide v = {hi, (uint64_t)(lo >> 64) | ((uint64_t)lo != 0)};
  *state = pack(out, sign, e - z, v.hi, v.lo);
}

void fpwide_div_core(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int *state) {
  operand x = unpack(a, 0), y = unpack(b, 0);
  int sign = x.sign ^ y.sign;
  *state = FPEMU_EXACT;
  if (x.field != FP_EXP_MAX && y.field != FP_EXP_MAX) {
    if (is_zero(x) && is_zero(y))
      return fpwide_make_nan(out, FP_NAN_DIV);
    if (is_zero(y))
      return put_inf(out, sign);
    if (is_zero(x))
      return fpwide_put(out, sign, 0, 0);
  } else {
    if (fpwide_is_nan_bits(x.field, x.mant))
      return fpwide_put(out, sign, x.field, x.mant);
    if (fpwide_is_nan_bits(y.field, y.mant))
      return fpwide_put(out, sign, y.field, y.mant);
    if (x.field == FP_EXP_MAX && y.field == FP_EXP_MAX) {
      fpwide_make_nan(out, FP_NAN_DIV);
      out->w.sign_exp |= (uint16_t)(sign << 15);
      return;
    }
    if (x.field == FP_EXP_MAX)
      return put_inf(out, sign);
    return fpwide_put(out, sign, 0, 0);
  }
  // normalise() cannot take a zero significand, and one with a nonzero exponent field passes the
  // zero tests above.
  if (x.mant == 0 || y.mant == 0)
    return fpwide_put(out, sign, 0, 0);
  u128 A = x.mant, B = y.mant;
  int e = normalise(x.field, &A) - normalise(y.field, &B) + FP_BIAS;
  // Normalised operands give a quotient between one half and two. Taking the integer bit out first
  // keeps R below B, as divide_digit requires.
  bool whole = A >= B;
  u128 R = whole ? A - B : A;
  // The order matters: the first call leaves in R the remainder that the second one continues
  // from.
  uint64_t d1 = divide_digit(&R, B), d2 = divide_digit(&R, B);
  wide v;
  if (whole) {
    // One integer bit and 127 fraction bits; the last digit bit is the guard.
    v.hi = integer_bit | ((u128)d1 << 64 | d2) >> 1;
    v.lo = d2 << 63 | (R != 0);
  } else {
    // 128 fraction bits; the guard is whether twice the remainder reaches the divisor.
    v.hi = (u128)d1 << 64 | d2;
    // Doubling R can overflow 128 bits, so its top bit is saved first; the wrapped subtraction
    // below still gives the right remainder.
    bool carry = R >> 127;
    u128 twice = R << 1;
    bool guard = carry || twice >= B;
    if (guard)
      twice -= B;
    v.lo = (uint64_t)guard << 63 | (twice != 0);
    e--;
  }
  *state = pack(out, sign, e, v.hi, v.lo);
}

void fpwide_add(const fpemu_value *a, const fpemu_value *b, fpemu_value *out) {
  int s;
  fpwide_add_core(a, b, out, &s);
}
void fpwide_sub(const fpemu_value *a, const fpemu_value *b, fpemu_value *out) {
  int s;
  fpwide_sub_core(a, b, out, &s);
}
void fpwide_mul(const fpemu_value *a, const fpemu_value *b, fpemu_value *out) {
  int s;
  fpwide_mul_core(a, b, out, &s);
}
void fpwide_div(const fpemu_value *a, const fpemu_value *b, fpemu_value *out) {
  int s;
  fpwide_div_core(a, b, out, &s);
}

void fpwide_align(fpemu_value *out, const fpemu_value *in, int current, int target, int parity, int *state) {
  // Read before `out` is written, so the two may be the same object.
  u128 m = fpwide_mant(in);
  int sign = fpwide_neg_bit(in);
  if (out != in)
    *out = *in;
  *state = FPEMU_EXACT;
  if (target < current) {
    // Moving to a lower exponent is a left shift and never rounds. A negative target is treated as
    // 0.
    m = fp_shl128(m, current - (target > 0 ? target : 0));
    fpwide_put(out, sign, target < 0 || m == 0 ? 0 : target, m);
  } else if (target > current) {
    int n = target - current;
    // The range tests keep the shifts below 128; past 128 places everything lost is sticky.
    bool guard = n <= 128 && ((m >> (n - 1)) & 1);
    bool sticky = n > 128 ? m != 0 : n > 1 && (m & (((u128)1 << (n - 1)) - 1)) != 0;
    m = fp_shr128(m, n);
    // A tie goes to the value whose low bit equals `parity`. Significand 5 shifted by one keeps 2
    // with a tie: parity 0 leaves 2, parity 1 gives 3.
    if (guard && (sticky || (int)(m & 1) != (parity & 1))) {
      m++;
      *state = FPEMU_ROUNDED_UP;
    } else if (guard || sticky) {
      *state = FPEMU_ROUNDED_DOWN;
    }
    fpwide_put(out, sign, target, m);
  }
}

void fpwide_round_shift(fpemu_value *out, const fpemu_value *in, int current, int target) {
  int state;
  fpwide_align(out, in, current, target, 0, &state);
}
