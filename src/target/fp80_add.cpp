// Addition and subtraction of the 80-bit working format, rounded once to nearest even.
#include "target/fp80.h"
#include "target/fpemu_bits.h"

namespace {

struct operand {
  int sign;
  int exp;  // biased, 0 counted as 1
  int field;
  uint64_t mant;
};

operand unpack(const fpemu_value *v, int flip) {
  int e = fp80_exp(v);
  return {fp80_neg_bit(v) ^ flip, e ? e : 1, e, fp80_mant(v)};
}

// Stores a rounded sum; E below 2 keeps field 1 only while the integer bit is set.
void store(fpemu_value *out, int sign, int e, uint64_t mant) {
  if (e >= FP_EXP_MAX) {
    fp80_put(out, sign, FP_EXP_MAX, 1ull << 63, 0);
    return;
  }
  int field = mant == 0 ? 0 : e < 2 ? (int)(mant >> 63) : e;
  fp80_put(out, sign, field, mant, 0);
}

// Both operands finite. The sum is formed exactly on 126 bits (64 significand bits, then 62
// bits below them whose lowest one collects everything shifted further out): the exponent gap is
// at most 66, so at most 4 bits of the aligned significand fold into that lowest bit.
int add_finite(const operand &x, const operand &y, fpemu_value *out) {
  const int low = 62;
  int d = x.exp - y.exp;
  u128 X = (u128)x.mant << low;
  u128 Y = (u128)y.mant << low;
  if (d) {
    bool lost = (Y & (((u128)1 << d) - 1)) != 0;
    Y = (Y >> d) | (u128)lost;
  }
  int e = x.exp, sign = y.sign;
  u128 S;
  if (x.sign == y.sign) {
    S = X + Y;
    if (S >> (low + 64)) {
      S = (S >> 1) | (S & 1);
      e++;
    }
  } else {
    if (X > Y) {
      sign ^= 1;
      S = X - Y;
    } else {
      S = Y - X;
    }
    if (S == 0) {
      fp80_put(out, 0, 0, 0, 0);
      return 0;
    }
    uint64_t top = (uint64_t)(S >> low);
    int z = top ? __builtin_clzll(top) : 64;
    int sh = z < e - 1 ? z : e - 1;
    S <<= sh;
    e -= sh;
  }
  uint64_t mant = (uint64_t)(S >> low);
  uint64_t rest = (uint64_t)S & ((1ull << low) - 1);
  bool guard = rest >> (low - 1), sticky = (rest & ((1ull << (low - 1)) - 1)) != 0;
  int state = rest ? FPEMU_ROUNDED_DOWN : FPEMU_EXACT;
  if (guard && (sticky || (mant & 1))) {
    state = FPEMU_ROUNDED_UP;
    if (++mant == 0) {
      mant = 1ull << 63;
      e++;
    }
  }
  store(out, sign, e, mant);
  return state;
}

void add_signed(const fpemu_value *a, const fpemu_value *b, int flip_b, fpemu_value *out, int *state_out) {
  int ea = fp80_exp(a), eb = fp80_exp(b);
  uint64_t ma = fp80_mant(a), mb = fp80_mant(b);
  int sa = fp80_neg_bit(a), sb = fp80_neg_bit(b) ^ flip_b;
  int state = 0;
  if (fp_is_nan_bits(ea, ma)) {
    fp80_put(out, sa, ea, ma, 0);
  } else if (fp_is_nan_bits(eb, mb)) {
    fp80_put(out, sb, eb, mb, 0);
  } else if (ea == FP_EXP_MAX && eb == FP_EXP_MAX && sa != sb) {
    fp80_make_nan(out, FP_NAN_INF_SUB);
  } else if (ea == FP_EXP_MAX) {
    fp80_put(out, sa, ea, ma, 0);
  } else if (eb == FP_EXP_MAX) {
    fp80_put(out, sb, eb, mb, 0);
  } else {
    operand oa = unpack(a, 0), ob = unpack(b, flip_b);
    // The operand with the smaller exponent (a when equal) is aligned to the other.
    bool swap = ob.exp >= oa.exp;
    const operand &x = swap ? ob : oa, &y = swap ? oa : ob;
    if (x.exp - y.exp > 66) {
      state = y.mant == 0 ? FPEMU_EXACT : x.sign != y.sign ? FPEMU_ROUNDED_UP : FPEMU_ROUNDED_DOWN;
      fp80_put(out, x.sign, x.field, x.mant, 0);
    } else {
      state = add_finite(x, y, out);
    }
  }
  out->x.round_state = (uint16_t)state;
  *state_out = state;
}

}  // namespace

void fp80_make_nan(fpemu_value *out, int code) {
  fp80_put(out, 0, FP_EXP_MAX, (uint64_t)(code & 0xFFFF) << 48, 0);
}

void fp80_add_core(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int *state) {
  add_signed(a, b, 0, out, state);
}

void fp80_add(const fpemu_value *a, const fpemu_value *b, fpemu_value *out) {
  int state;
  add_signed(a, b, 0, out, &state);
}

void fp80_sub(const fpemu_value *a, const fpemu_value *b, fpemu_value *out) {
  int state;
  add_signed(a, b, 1, out, &state);
}
