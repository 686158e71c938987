// Stores of the wide working format to single, double and double-double, the exact loads back,
// and the native results.
#include "target/fp80.h"
#include "target/fpemu_bits.h"
#include "target/fpemu_shared.h"
#include "target/fpwide.h"

namespace {

const u128 integer_bit = (u128)1 << 127;

struct ieee_format {
  int frac_bits, exp_bits, offset, tiny_limit;
  bool subnormal_nearest;  // subnormal results round to nearest even whatever the code
};
const ieee_format single_fmt = {23, 8, 16256, -25, true};
const ieee_format double_fmt = {52, 11, 15360, -53, false};

int kmax(const ieee_format &f) { return (1 << f.exp_bits) - 1; }

uint64_t pattern(const ieee_format &f, int sign, int k, uint64_t frac) {
  return fpemu_ieee_pattern(f.frac_bits, f.exp_bits, sign, k, frac);
}

struct cut {
  uint64_t frac;
  bool guard, sticky;
};

// Fraction, guard and sticky from the top of the 128 bits, n further places shifted out.
cut cut_at(u128 mant, int frac_bits, int n) {
  int g = 126 - frac_bits + n;
  if (n == 0)
    mant &= ~integer_bit;
  cut c;
  c.frac = (uint64_t)fp_shr128(mant, g + 1);
  c.guard = g < 128 && ((mant >> g) & 1);
  c.sticky = g >= 128 ? mant != 0 : (mant & (((u128)1 << g) - 1)) != 0;
  return c;
}

uint64_t store(const fpemu_value *v, const ieee_format &f, int code) {
  int sign = fpwide_neg_bit(v), e = fpwide_exp(v);
  u128 mant = fpwide_mant(v);
  uint64_t frac_max = (1ull << f.frac_bits) - 1;
  int k = e - f.offset;
  if ((e == 0 && mant == 0) || k <= f.tiny_limit)
    return pattern(f, sign, 0, 0);
  if (k <= 0) {
    cut c = cut_at(mant, f.frac_bits, 1 - k);
    int rc = f.subnormal_nearest ? 0 : code;
    if (fpemu_half_code_up(rc, c.guard, c.sticky, c.frac & 1, sign))
      c.frac++;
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
  if (fpemu_half_code_up(code, c.guard, c.sticky, c.frac & 1, sign) && ++c.frac > frac_max) {
    c.frac = 0;
    if (++k >= kmax(f))
      return pattern(f, sign, kmax(f), 0);
  }
  return pattern(f, sign, k, c.frac);
}

void load(fpemu_value *out, uint64_t bits, const ieee_format &f) {
  int sign = (int)(bits >> (f.frac_bits + f.exp_bits)) & 1;
  int e = (int)(bits >> f.frac_bits) & kmax(f);
  uint64_t frac = bits & ((1ull << f.frac_bits) - 1);
  int shift = 127 - f.frac_bits;
  *out = fpemu_value{};
  if (e == 0) {
    if (frac == 0)
      return fpwide_put(out, sign, 0, 0);
    int z = __builtin_clzll(frac) - (63 - f.frac_bits);
    return fpwide_put(out, sign, f.offset + 1 - z, (u128)frac << (shift + z));
  }
  fpwide_put(out, sign, e == kmax(f) ? FP_EXP_MAX : e + f.offset, integer_bit | (u128)frac << shift);
}

bool finite_nonzero(const fpemu_value *v) {
  return fpwide_exp(v) < FP_EXP_MAX && (fpwide_exp(v) != 0 || fpwide_mant(v) != 0);
}

}  // namespace

void fpwide_to_single(const fpemu_value *v, uint32_t *out, int code) {
  *out = (uint32_t)store(v, single_fmt, code);
}
void fpwide_to_double(const fpemu_value *v, uint64_t *out, int code) { *out = store(v, double_fmt, code); }
void fpwide_to_single_nearest(const fpemu_value *v, uint32_t *out) { fpwide_to_single(v, out, 0); }
void fpwide_to_double_nearest(const fpemu_value *v, uint64_t *out) { fpwide_to_double(v, out, 0); }

void fpwide_to_double_double(const fpemu_value *v, uint64_t out[2]) {
  uint64_t high;
  fpwide_to_double_nearest(v, &high);
  out[1] = 0;
  if (((high >> 52) & 0x7FF) != 0x7FF) {
    fpemu_value h, rest;
    fpwide_from_double(&h, high);
    fpwide_sub(v, &h, &rest);
    fpwide_to_double_nearest(&rest, &out[1]);
  }
  out[0] = high;
}

void fpwide_from_single(fpemu_value *out, uint32_t s) { load(out, s, single_fmt); }
void fpwide_from_double(fpemu_value *out, uint64_t d) { load(out, d, double_fmt); }

void fpwide_from_double_double(fpemu_value *out, const uint64_t pair[2]) {
  fpemu_value h, l;
  fpwide_from_double(&h, pair[0]);
  fpwide_from_double(&l, pair[1]);
  fpwide_add(&h, &l, out);
  if (fpwide_exp(out) == 0 && fpwide_mant(out) == 0 && (pair[0] << 1) == 0)
    out->w.sign_exp = (uint16_t)((out->w.sign_exp & 0x7FFF) | (pair[0] >> 63) << 15);
}

double fpwide_to_native_double(const fpemu_value *v, int *flag) {
  uint64_t bits;
  fpwide_to_double_nearest(v, &bits);
  return fpemu_native_double(bits, finite_nonzero(v), flag);
}

float fpwide_to_native_single(const fpemu_value *v, int *flag) {
  uint32_t bits;
  fpwide_to_single_nearest(v, &bits);
  return fpemu_native_single(bits, finite_nonzero(v), flag);
}

float fpwide_double_to_native_single(double d, int *flag) {
  uint64_t bits;
  memcpy(&bits, &d, 8);
  fpemu_value v;
  fpwide_from_double(&v, bits);
  return fpwide_to_native_single(&v, flag);
}

double fpwide_text_to_native_double(const char *text, int *flag) {
  fpemu_value v;
  fpwide_parse(text, &v);
  return fpwide_to_native_double(&v, flag);
}
