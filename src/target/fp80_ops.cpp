// Comparison, relations, minimum and maximum, floor and ceiling, sign operations and the
// operation switch of the 80-bit working format.
#include "target/fp80.h"
#include "target/fpemu_bits.h"
#include "target/fpemu_shared.h"

namespace {

// Ignores the sign bit, so both +0 and -0 count as zero.
bool is_zero(const fpemu_value *v) { return fp80_exp(v) == 0 && fp80_mant(v) == 0; }

void copy_value(fpemu_value *out, const fpemu_value *v) {
  if (out != v)
    *out = *v;
}

void make_one(fpemu_value *out) { fp80_put(out, 0, FP_BIAS, 1ull << 63, 0); }

}  // namespace

int fp80_is_nan(const fpemu_value *v) { return fp_is_nan_bits(fp80_exp(v), fp80_mant(v)); }
int fp80_sign(const fpemu_value *v) { return fp80_neg_bit(v); }

// Returns -1, 0 or 1 for less, equal or greater, and 2 when either operand is a NaN, so callers
// must not read any nonzero result as an order.
int fp80_compare(const fpemu_value *a, const fpemu_value *b) {
  if (fp80_is_nan(a) || fp80_is_nan(b))
    return 2;
  int sa = fp80_neg_bit(a), sb = fp80_neg_bit(b);
  if (sa != sb) {
    // Zeros of opposite sign are equal; without this test -0 would come out below +0.
    if (is_zero(a) && is_zero(b))
      return 0;
    return sa ? -1 : 1;
  }
  int ea = fp80_exp(a), eb = fp80_exp(b);
  uint64_t ma = fp80_mant(a), mb = fp80_mant(b);
  if (ea == eb && ma == mb)
    return 0;
  bool larger = ea != eb ? ea > eb : ma > mb;
  // A larger magnitude means a smaller value when both are negative: for -3 against -2, larger is
  // true and !sa is false, giving -1.
  return larger == !sa ? 1 : -1;
}

int fp80_relation(const fpemu_value *a, const fpemu_value *b, int relation) {
  return fpemu_relation_of(fp80_compare(a, b), relation);
}

void fp80_min(const fpemu_value *a, const fpemu_value *b, fpemu_value *out) {
  // Equal operands yield b. Because compare treats the two zeros as equal, the sign test in the
  // last branch is what makes min(-0, +0) pick a. A NaN in a wins over one in b.
  const fpemu_value *pick = b;
  if (fp80_is_nan(a))
    pick = a;
  else if (fp80_is_nan(b))
    pick = b;
  else if (fp80_compare(a, b) == -1 || (fp80_neg_bit(a) && !fp80_neg_bit(b)))
    pick = a;
  copy_value(out, pick);
}

void fp80_max(const fpemu_value *a, const fpemu_value *b, fpemu_value *out) {
  // Mirrors fp80_min: here the sign test makes max(+0, -0) pick a.
  const fpemu_value *pick = b;
  if (fp80_is_nan(a))
    pick = a;
  else if (fp80_is_nan(b))
    pick = b;
  else if (fp80_compare(a, b) == 1 || (fp80_neg_bit(b) && !fp80_neg_bit(a)))
    pick = a;
  copy_value(out, pick);
}

void fp80_neg(const fpemu_value *v, fpemu_value *out) {
  copy_value(out, v);
  out->x.sign_exp ^= 0x8000;
}

// Changes v in place, so callers holding a const operand pass a copy.
fpemu_value *fp80_abs(fpemu_value *v) {
  v->x.sign_exp &= 0x7FFF;
  return v;
}

void fp80_floor(const fpemu_value *v, fpemu_value *out) {
  // Uses floor(-x) = -ceil(x): -2.5 becomes 2.5, ceil gives 3, and the flipped sign gives -3. The
  // callee receives a nonnegative value, so the mutual recursion ends.
  if (fp80_neg_bit(v)) {
    fpemu_value m = *v;
    fp80_ceil(fp80_abs(&m), out);
    out->x.sign_exp ^= 0x8000;
    return;
  }
  int e = fp80_exp(v) - FP_BIAS;
  if (e < 0) {
    fp80_put(out, 0, 0, 0, 0);
    return;
  }
  copy_value(out, v);
  // The low 63 - e significand bits are the fraction. For 2.5, e is 1, so 62 bits are cleared and
  // 2 remains. Larger exponents, infinities and NaNs included, keep the plain copy.
  if (e < 63) {
    uint64_t m = fp80_mant(v) & ~((1ull << (63 - e)) - 1);
    out->x.mant_lo = (uint32_t)m;
    out->x.mant_hi = (uint32_t)(m >> 32);
  }
}

void fp80_ceil(const fpemu_value *v, fpemu_value *out) {
  if (fp80_neg_bit(v)) {
    fpemu_value m = *v;
    fp80_floor(fp80_abs(&m), out);
    out->x.sign_exp ^= 0x8000;
    return;
  }
  int e = fp80_exp(v) - FP_BIAS;
  uint64_t mant = fp80_mant(v);
  if (e >= 64)
    return copy_value(out, v);
  // Below 1, zero stays zero and anything else rises to 1.
  if (e < 0) {
    if (mant == 0)
      fp80_put(out, 0, 0, 0, 0);
    else
      make_one(out);
    return;
  }
  if (e < 63 && (mant & ((1ull << (63 - e)) - 1))) {
    fpemu_value one, sum;
    make_one(&one);
    fp80_add(v, &one, &sum);
    fp80_floor(&sum, out);
    return;
  }
  copy_value(out, v);
}

// Operations 10 to 12 ignore b; an unlisted op leaves out unwritten.
void fp80_apply(const fpemu_value *a, const fpemu_value *b, fpemu_value *out, int op) {
  switch (op) {
    case 6:
      return fp80_mul(a, b, out);
    case 7:
      return fp80_add(a, b, out);
    case 8:
      return fp80_sub(a, b, out);
    case 9:
      return fp80_div(a, b, out);
    case 10: {
      fpemu_value m = *a;
      // Truncation toward zero: the sign is read before out is written, since out may be a, and
      // put back afterwards, so -2.7 gives -2 and -0.3 gives -0.
      int neg = fp80_neg_bit(a);
      fp80_floor(fp80_abs(&m), out);
      out->x.sign_exp = (uint16_t)((out->x.sign_exp & 0x7FFF) | neg << 15);
      return;
    }
    case 11: {
      // Half-way cases go upward: a negative value adds a little more than one half.
      fpemu_value half, sum;
      fp80_put(&half, 0, FP_BIAS - 1, fp80_neg_bit(a) ? 0x8000000000000001ull : 1ull << 63, 0);
      fp80_add(a, &half, &sum);
      return fp80_floor(&sum, out);
    }
    case 12:
      return fp80_neg(a, out);
    default:
      return;
  }
}

int fp80_is_inf_as(fpemu_value *v, int bits) {
  // Shifting out the integer bit leaves the fraction, which must be zero for an infinity.
  if (bits > 64)
    return fp80_exp(v) == FP_EXP_MAX && (fp80_mant(v) << 1) == 0;
  // A width of -1 takes the double path below, as do 33 to 64. Both paths judge the converted
  // pattern with its sign masked off, not v itself.
  if (bits <= 32 && bits != -1) {
    uint32_t s;
    fp80_to_single_state(v, &s);
    return (s & 0x7FFFFFFF) == 0x7F800000;
  }
  uint64_t d;
  fp80_to_double_state(v, &d);
  return (d & 0x7FFFFFFFFFFFFFFFull) == 0x7FF0000000000000ull;
}

// Converts v to single and back, then relates the result to the original.
int fp80_fits_single(fpemu_value *v) {
  uint32_t s;
  fp80_to_single_state(v, &s);
  fpemu_value back;
  fp80_from_single(&back, s);
  return fp80_relation(&back, v, 2);
}
