// Stores of the 80-bit working format to IEEE half, single and double, and the exact loads back.
#include "target/fp80.h"
#include "target/fpemu_bits.h"
#include "target/fpemu_shared.h"

namespace {

// An IEEE interchange format as seen from the 80-bit exponent.
struct ieee_format {
  int frac_bits;  // F
  int exp_bits;
  int offset;      // target biased exponent k = E - offset
  int tiny_limit;  // k at or below it is too small for even the smallest subnormal
};

const ieee_format single_fmt = {23, 8, 16256, -25};
const ieee_format double_fmt = {52, 11, 15360, -53};
const ieee_format half_fmt = {10, 5, 16368, -12};

int kmax(const ieee_format &f) { return (1 << f.exp_bits) - 1; }

uint64_t pattern(const ieee_format &f, int sign, int k, uint64_t frac) {
  return fpemu_ieee_pattern(f.frac_bits, f.exp_bits, sign, k, frac);
}

// Fraction, guard and sticky of a 64-bit significand when n further places are shifted out
// (n = 0 keeps the integer bit out of the fraction; n > 0 brings it in).
struct cut {
  uint64_t frac;
  bool guard, sticky;
};

cut cut_at(uint64_t mant, int frac_bits, int n) {
  int g = 62 - frac_bits + n;  // position of the guard bit
  cut c;
  if (n == 0)
    mant &= ~(1ull << 63);
  c.frac = fp_shr64(mant, g + 1);
  c.guard = g < 64 && ((mant >> g) & 1);
  c.sticky = g >= 64 ? mant != 0 : (mant & ((1ull << g) - 1)) != 0;
  return c;
}

// The single and double stores by mode and prior state.
uint64_t store_mode(const fpemu_value *v, const ieee_format &f, int mode, int prior) {
  int sign = fp80_neg_bit(v), e = fp80_exp(v);
  uint64_t mant = fp80_mant(v);
  uint64_t frac_max = (1ull << f.frac_bits) - 1;
  if (e == 0 && mant == 0)
    return pattern(f, sign, 0, 0);
  int k = e - f.offset;
  if (k <= f.tiny_limit) {
    bool away = (mode == FPEMU_ROUND_UP && !sign) || (mode == FPEMU_ROUND_DOWN && sign);
    return pattern(f, sign, 0, away ? 1 : 0);
  }
  if (k <= 0) {
    cut c = cut_at(mant, f.frac_bits, 1 - k);
    int d = fpemu_round_decision(mode, prior, c.guard, c.sticky, (int)(c.frac & 1), sign);
    if (d > 0)
      c.frac++;  // reaching 2^F is the smallest normal
    if (d < 0 && c.frac)
      c.frac--;
    return pattern(f, sign, 0, c.frac);
  }
  if (e == FP_EXP_MAX) {
    cut c = cut_at(mant, f.frac_bits, 0);
    if (c.frac == 0 && (c.guard || c.sticky))
      c.frac = frac_max;
    return pattern(f, sign, kmax(f), c.frac);
  }
  if (k >= kmax(f))
    return pattern(f, sign, kmax(f), 0);
  cut c = cut_at(mant, f.frac_bits, 0);
  int d = fpemu_round_decision(mode, prior, c.guard, c.sticky, (int)(c.frac & 1), sign);
  if (d > 0 && ++c.frac > frac_max) {
    c.frac = 0;
    if (++k >= kmax(f))
      return pattern(f, sign, kmax(f), 0);
  } else if (d < 0 && c.frac-- == 0) {
    c.frac = frac_max;
    k--;
  }
  return pattern(f, sign, k, c.frac);
}

void mode_of_code(int code, int *mode, int *prior) {
  *mode = code <= 2 ? FPEMU_ROUND_NEAREST_EVEN : code;
  *prior = code <= 2 ? code : 0;
}

// Loads an IEEE pattern exactly.
void load(fpemu_value *out, uint64_t bits, const ieee_format &f) {
  int sign = (int)(bits >> (f.frac_bits + f.exp_bits)) & 1;
  int e = (int)(bits >> f.frac_bits) & kmax(f);
  uint64_t frac = bits & ((1ull << f.frac_bits) - 1);
  int shift = 63 - f.frac_bits;
  if (e == 0) {
    if (frac == 0)
      return fp80_put(out, sign, 0, 0, 0);
    int z = __builtin_clzll(frac) - shift;  // shifts until the fraction's top bit is the integer bit
    return fp80_put(out, sign, f.offset + 1 - z, frac << (shift + z), 0);
  }
  int E = e == kmax(f) ? FP_EXP_MAX : e + f.offset;
  fp80_put(out, sign, E, 1ull << 63 | frac << shift, 0);
}

}  // namespace

void fp80_to_single(const fpemu_value *v, uint32_t *out, int mode, int prior) {
  *out = (uint32_t)store_mode(v, single_fmt, mode, prior);
}
void fp80_to_double(const fpemu_value *v, uint64_t *out, int mode, int prior) {
  *out = store_mode(v, double_fmt, mode, prior);
}
void fp80_to_single_code(const fpemu_value *v, uint32_t *out, int code) {
  int mode, prior;
  mode_of_code(code, &mode, &prior);
  fp80_to_single(v, out, mode, prior);
}
void fp80_to_double_code(const fpemu_value *v, uint64_t *out, int code) {
  int mode, prior;
  mode_of_code(code, &mode, &prior);
  fp80_to_double(v, out, mode, prior);
}
void fp80_to_single_state(fpemu_value *v, uint32_t *out) {
  fp80_to_single(v, out, FPEMU_ROUND_NEAREST_EVEN, v->x.round_state);
  v->x.round_state = 0;
}
void fp80_to_double_state(fpemu_value *v, uint64_t *out) {
  fp80_to_double(v, out, FPEMU_ROUND_NEAREST_EVEN, v->x.round_state);
  v->x.round_state = 0;
}

void fp80_to_half(fpemu_value *v, uint16_t *out) {
  const ieee_format &f = half_fmt;
  int code = v->x.round_state;
  v->x.round_state = 0;
  int sign = fp80_neg_bit(v), e = fp80_exp(v);
  uint64_t mant = fp80_mant(v);
  int k = e - f.offset;
  uint64_t r;
  if ((e == 0 && mant == 0) || k < -11) {
    r = pattern(f, sign, 0, 0);
  } else if (k <= 0) {
    cut c = cut_at(mant, f.frac_bits, 1 - k);
    if (c.guard && (c.sticky || (c.frac & 1)))
      c.frac++;
    r = pattern(f, sign, 0, c.frac);
  } else if (e == FP_EXP_MAX) {
    cut c = cut_at(mant, f.frac_bits, 0);
    if (c.frac == 0 && (c.guard || c.sticky))
      c.frac = 0x3FF;
    r = pattern(f, sign, 31, c.frac);
  } else if (k >= 31) {
    r = pattern(f, sign, 31, 0);
  } else {
    cut c = cut_at(mant, f.frac_bits, 0);
    if (fpemu_half_code_up(code, c.guard, c.sticky, c.frac & 1, sign) && ++c.frac == 0x400) {
      c.frac = 0;
      k++;
    }
    r = k >= 31 ? pattern(f, sign, 31, 0) : pattern(f, sign, k, c.frac);
  }
  *out = (uint16_t)r;
}

void fp80_from_half(fpemu_value *out, uint16_t h) { load(out, h, half_fmt); }
void fp80_from_single(fpemu_value *out, uint32_t s) { load(out, s, single_fmt); }
void fp80_from_double(fpemu_value *out, uint64_t d) { load(out, d, double_fmt); }
