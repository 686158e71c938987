// Comparison, relations, floor and ceiling, sign operations and the operation switch of the
// wide working format.
#include "target/fpemu_bits.h"
#include "target/fpemu_shared.h"
#include "target/fpwide.h"

namespace {

const u128 integer_bit = (u128)1 << 127;

bool is_zero(const fpemu_value *v) { return fpwide_exp(v) == 0 && fpwide_mant(v) == 0; }

void copy_value(fpemu_value *out, const fpemu_value *v) {
  if (out != v)
    *out = *v;
}

void put_fresh(fpemu_value *out, int sign, int exp, u128 mant) {
  *out = fpemu_value{};
  fpwide_put(out, sign, exp, mant);
}

// The fraction bits below the units bit of a value with unbiased exponent e (0 <= e < 127).
u128 fraction_mask(int e) { return ((u128)1 << (127 - e)) - 1; }

}  // namespace

int fpwide_is_nan(const fpemu_value *v) { return fpwide_is_nan_bits(fpwide_exp(v), fpwide_mant(v)); }
int fpwide_sign(const fpemu_value *v) { return fpwide_neg_bit(v); }

int fpwide_compare(const fpemu_value *a, const fpemu_value *b) {
  if (fpwide_is_nan(a) || fpwide_is_nan(b))
    return 2;
  int sa = fpwide_neg_bit(a), sb = fpwide_neg_bit(b);
  if (sa != sb) {
    if (is_zero(a) && is_zero(b))
      return 0;
    return sa ? -1 : 1;
  }
  int ea = fpwide_exp(a), eb = fpwide_exp(b);
  u128 ma = fpwide_mant(a), mb = fpwide_mant(b);
  if (ea == eb && ma == mb)
    return 0;
  bool larger = ea != eb ? ea > eb : ma > mb;
  return larger == !sa ? 1 : -1;
}

int fpwide_relation(const fpemu_value *a, const fpemu_value *b, int relation) {
  return fpemu_relation_of(fpwide_compare(a, b), relation);
}

void fpwide_neg(const fpemu_value *v, fpemu_value *out) {
  copy_value(out, v);
  out->w.sign_exp ^= 0x8000;
}

fpemu_value *fpwide_abs(fpemu_value *v) {
  v->w.sign_exp &= 0x7FFF;
  return v;
}

void fpwide_floor(const fpemu_value *v, fpemu_value *out) {
  if (fpwide_neg_bit(v)) {
    fpemu_value m = *v;
    fpwide_ceil(fpwide_abs(&m), out);
    out->w.sign_exp ^= 0x8000;
    return;
  }
  int e = fpwide_exp(v) - FP_BIAS;
  if (e < 0)
    return put_fresh(out, 0, 0, 0);
  copy_value(out, v);
  if (e < 127)
    fpwide_put(out, 0, fpwide_exp(v), fpwide_mant(v) & ~fraction_mask(e));
}

void fpwide_ceil(const fpemu_value *v, fpemu_value *out) {
  if (fpwide_neg_bit(v)) {
    fpemu_value m = *v;
    fpwide_floor(fpwide_abs(&m), out);
    out->w.sign_exp ^= 0x8000;
    return;
  }
  int e = fpwide_exp(v) - FP_BIAS;
  u128 mant = fpwide_mant(v);
  if (e >= 128)
    return copy_value(out, v);
  if (e < 0)
    return put_fresh(out, 0, mant == 0 ? 0 : FP_BIAS, mant == 0 ? 0 : integer_bit);
  if (e < 127 && (mant & fraction_mask(e))) {
    fpemu_value one, sum;
    put_fresh(&one, 0, FP_BIAS, integer_bit);
    fpwide_add(v, &one, &sum);
    return fpwide_floor(&sum, out);
  }
  copy_value(out, v);
}

void fpwide_apply(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int op) {
  switch (op) {
    case 6:
      return fpwide_mul(a, b, out);
    case 7:
      return fpwide_add(a, b, out);
    case 8:
      return fpwide_sub(a, b, out);
    case 9:
      return fpwide_div(a, b, out);
    case 10: {
      fpemu_value m = *a;
      int neg = fpwide_neg_bit(a);
      fpwide_floor(fpwide_abs(&m), out);
      out->w.sign_exp = (uint16_t)((out->w.sign_exp & 0x7FFF) | neg << 15);
      return;
    }
    case 11: {
      fpemu_value half, sum;
      put_fresh(&half, 0, FP_BIAS - 1, fpwide_neg_bit(a) ? integer_bit + 1 : integer_bit);
      fpwide_add(a, &half, &sum);
      return fpwide_floor(&sum, out);
    }
    case 12:
      return fpwide_neg(a, out);
    default:
      return;
  }
}
