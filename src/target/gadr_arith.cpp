// Address arithmetic, multiplication, division, shifts, masks and alignment.
#include "general/gen_msg.h"
#include "target/gadr.h"

namespace {

const uint32_t ones = 0xFFFFFFFFu;

inline uint32_t offset_of(const gadr *a) { return a->low & 0xFFFFu; }
inline void set_offset(gadr *a, uint32_t offset) { a->low = (a->low & 0xFFFF0000u) | (offset & 0xFFFFu); }
inline uint64_t both(const gadr *a) { return (uint64_t)a->high << 32 | a->low; }
inline void set_both(gadr *a, uint64_t v) { gadr_make(a, (uint32_t)v, (uint32_t)(v >> 32)); }
inline uint64_t widen(int32_t v) { return (uint64_t)(int64_t)v; }

// Adds or subtracts a number on the significant part only: the offset in the 16-bit modes,
// the low word in "32bit", both words in "64bit". Everything else is kept.
void apply_number(gadr *a, uint64_t v, bool subtract) {
  switch (gadr_rule_mode()) {
    case GADR_MODE_16BIT:
    case GADR_MODE_16BIT_16SEG:
      set_offset(a, subtract ? offset_of(a) - (uint32_t)v : offset_of(a) + (uint32_t)v);
      break;
    case GADR_MODE_64BIT:
      set_both(a, subtract ? both(a) - v : both(a) + v);
      break;
    default:
      a->low = subtract ? a->low - (uint32_t)v : a->low + (uint32_t)v;
      break;
  }
}

// The out-of-place number forms: the result keeps only what the mode gives it.
void number_result(gadr *out, const gadr *a, uint64_t v, bool subtract) {
  gadr r = *a;
  apply_number(&r, v, subtract);
  switch (gadr_rule_mode()) {
    case GADR_MODE_16BIT:
      r.low &= 0xFFFFu;
      r.high = 0;
      break;
    case GADR_MODE_64BIT:
      break;
    default:
      r.high = 0;
      break;
  }
  *out = r;
}

// Sum or difference of two addresses, segment and offset each modulo 2^16 in "16bit-16seg".
void pair_result(gadr *out, const gadr *a, const gadr *b, bool subtract) {
  gadr r;
  switch (gadr_rule_mode()) {
    case GADR_MODE_16BIT:
      gadr_make(&r, (subtract ? offset_of(a) - offset_of(b) : offset_of(a) + offset_of(b)) & 0xFFFFu, 0);
      break;
    case GADR_MODE_16BIT_16SEG: {
      uint32_t sa = a->low >> 16, sb = b->low >> 16;
      uint32_t segment = (subtract ? sa - sb : sa + sb) & 0xFFFFu;
      uint32_t offset = (subtract ? offset_of(a) - offset_of(b) : offset_of(a) + offset_of(b)) & 0xFFFFu;
      gadr_make(&r, segment << 16 | offset, 0);
      break;
    }
    case GADR_MODE_64BIT:
      set_both(&r, subtract ? both(a) - both(b) : both(a) + both(b));
      break;
    default:
      gadr_make(&r, subtract ? a->low - b->low : a->low + b->low, 0);
      break;
  }
  *out = r;
}

// Multiplies or divides the significant part by f: the offset of a valid address in the 16-bit
// modes, both words in "64bit", the low word in "32bit" (unless all ones; the high word clears).
void scale(gadr *a, uint32_t f, bool divide) {
  switch (gadr_rule_mode()) {
    case GADR_MODE_16BIT:
    case GADR_MODE_16BIT_16SEG:
      if (gadr_is_valid(a))
        set_offset(a, divide ? offset_of(a) / f : offset_of(a) * f);
      break;
    case GADR_MODE_64BIT:
      set_both(a, divide ? both(a) / f : both(a) * f);
      break;
    default:
      if (a->low != ones)
        a->low = divide ? a->low / f : a->low * f;
      a->high = 0;
      break;
  }
}

bool sixteen_bit_modes(int mode) { return mode == GADR_MODE_16BIT || mode == GADR_MODE_16BIT_16SEG; }

// The value forms: a copy of *a changed by the in-place operation `op`.
template <typename Op, typename V> gadr changed(const gadr *a, Op op, V v) {
  gadr r = *a;
  op(&r, v);
  return r;
}

}  // namespace

void gadr_sum(gadr *out, const gadr *a, const gadr *b) { pair_result(out, a, b, false); }
void gadr_sum_i32(gadr *out, const gadr *a, int32_t v) { number_result(out, a, widen(v), false); }
void gadr_sum_u64(gadr *out, const gadr *a, uint64_t v) { number_result(out, a, v, false); }
void gadr_difference(gadr *out, const gadr *a, const gadr *b) { pair_result(out, a, b, true); }
void gadr_difference_i32(gadr *out, const gadr *a, int32_t v) { number_result(out, a, widen(v), true); }
void gadr_difference_u64(gadr *out, const gadr *a, uint64_t v) { number_result(out, a, v, true); }

void gadr_add(gadr *a, const gadr *b) {
  switch (gadr_rule_mode()) {
    case GADR_MODE_64BIT:
      set_both(a, both(a) + both(b));
      break;
    case GADR_MODE_16BIT:
    case GADR_MODE_16BIT_16SEG:
      set_offset(a, offset_of(a) + offset_of(b));
      break;
    default:
      a->low += b->low;
      break;
  }
}

void gadr_add_i32(gadr *a, int32_t v) { apply_number(a, widen(v), false); }
void gadr_add_u64(gadr *a, uint64_t v) { apply_number(a, v, false); }
// Unlike the other in-place forms, the subtraction of an address reduces a to the mode.
void gadr_sub(gadr *a, const gadr *b) { pair_result(a, a, b, true); }
void gadr_sub_i32(gadr *a, int32_t v) { apply_number(a, widen(v), true); }
void gadr_sub_u64(gadr *a, uint64_t v) { apply_number(a, v, true); }

bool gadr_add_if_valid(gadr *a, const gadr *b) {
  if (gadr_is_invalid(a))
    return false;
  gadr_add(a, b);
  return true;
}

bool gadr_add_i32_if_valid(gadr *a, int32_t v) {
  if (gadr_is_invalid(a))
    return false;
  gadr_add_i32(a, v);
  return true;
}

int32_t gadr_delta_i32(const gadr *a, const gadr *b) {
  gadr d;
  gadr_difference(&d, a, b);
  if (sixteen_bit_modes(gadr_rule_mode()))
    return (int16_t)offset_of(&d);
  return (int32_t)d.low;
}

int64_t gadr_delta_i64(const gadr *a, const gadr *b) {
  gadr d;
  gadr_difference(&d, a, b);
  switch (gadr_rule_mode()) {
    case GADR_MODE_16BIT:
    case GADR_MODE_16BIT_16SEG:
      return (int16_t)offset_of(&d);
    case GADR_MODE_64BIT:
      return (int64_t)both(&d);
    default:
      return d.low;
  }
}

void gadr_mul_u32(gadr *a, uint32_t f) {
  if (f == 0)
    gen_error("[gadr_mul_u32]: zero factor");
  if (f != 1)
    scale(a, f, false);
}

void gadr_div_u32(gadr *a, uint32_t f) {
  if (f == 0) {
    gen_error("[gadr_div_u32]: zero factor");
    return;
  }
  if (f != 1)
    scale(a, f, true);
}

namespace {

// Steps of at most 30 bits, each one multiplication or division (a count of 0 is the factor 1).
// A 30-bit step that changes nothing (0, or an invalid address) would change nothing again, so the
// remaining 30-bit steps are skipped: a count of INT_MAX costs no more than a small one.
gadr *shift_by_factors(gadr *a, int n, void (*step)(gadr *, uint32_t)) {
  if (n < 0)
    return a;
  for (; n >= 31; n -= 30) {
    gadr before = *a;
    step(a, 1u << 30);
    if (a->low == before.low && a->high == before.high) {
      n = (n - 31) % 30 + 1;  // the final step the remaining loop would have left
      break;
    }
  }
  step(a, 1u << n);
  return a;
}

}  // namespace

gadr *gadr_shift_left(gadr *a, int n) { return shift_by_factors(a, n, gadr_mul_u32); }
gadr *gadr_shift_right(gadr *a, int n) { return shift_by_factors(a, n, gadr_div_u32); }

void gadr_and(gadr *a, const gadr *b) {
  a->low &= b->low;
  a->high &= b->high;
}

void gadr_or(gadr *a, const gadr *b) {
  a->low |= b->low;
  a->high |= b->high;
}

void gadr_and_u32(gadr *a, uint32_t m) { a->low &= m; }
void gadr_or_u32(gadr *a, uint32_t m) { a->low |= m; }

void gadr_align_down(gadr *a, uint32_t align) {
  if (align == 0 || gadr_is_invalid(a))
    return;
  if (sixteen_bit_modes(gadr_rule_mode()))
    set_offset(a, offset_of(a) / align * align);
  else
    a->low = a->low / align * align;
}

void gadr_align_up(gadr *a, uint32_t align) {
  if (align == 0 || gadr_is_invalid(a))
    return;
  if (align & (align - 1))
    gen_warning("gadr_align_up: expected alignment to be power of 2");
  uint32_t mask = align - 1;
  switch (gadr_rule_mode()) {
    case GADR_MODE_16BIT:
    case GADR_MODE_16BIT_16SEG:
      set_offset(a, (offset_of(a) + mask) & ~mask);
      break;
    case GADR_MODE_64BIT:
      gadr_add_i32(a, (int32_t)mask);
      a->low &= ~mask;
      break;
    default:
      a->low = (a->low + mask) & ~mask;
      break;
  }
}

void gadr_sign_extend_high(gadr *a) {
  if (gadr_rule_mode() == GADR_MODE_64BIT && a->high == 0 && (a->low & 0x80000000u))
    a->high = ones;
}

gadr gadr_plus(const gadr *a, const gadr *b) { return changed(a, gadr_add, b); }

gadr gadr_plus_u64(const gadr *a, uint64_t v) {
  gadr r;
  set_both(&r, both(a) + v);
  return r;
}

gadr gadr_plus_i32(const gadr *a, int32_t v) { return changed(a, gadr_add_u64, widen(v)); }
gadr gadr_plus_u32(const gadr *a, uint32_t v) { return changed(a, gadr_add_u64, (uint64_t)v); }

gadr gadr_plus_i64(const gadr *a, int64_t v) { return gadr_plus_u64(a, (uint64_t)v); }

gadr gadr_minus(const gadr *a, const gadr *b) { return changed(a, gadr_sub, b); }

gadr gadr_minus_u64(const gadr *a, uint64_t v) {
  gadr r;
  set_both(&r, both(a) - v);
  return r;
}

gadr gadr_minus_i32(const gadr *a, int32_t v) { return changed(a, gadr_sub_u64, widen(v)); }
gadr gadr_minus_u32(const gadr *a, uint32_t v) { return changed(a, gadr_sub_u64, (uint64_t)v); }

gadr gadr_minus_i64(const gadr *a, int64_t v) { return gadr_minus_u64(a, (uint64_t)v); }

gadr gadr_masked_u32(const gadr *a, uint32_t m) { return changed(a, gadr_and_u32, m); }

gadr gadr_masked_i32(const gadr *a, int32_t m) { return gadr_masked_u32(a, (uint32_t)m); }

gadr gadr_shifted_right(const gadr *a, int n) { return changed(a, gadr_shift_right, n); }
gadr gadr_shifted_left(const gadr *a, int n) { return changed(a, gadr_shift_left, n); }

gadr gadr_post_inc(gadr *a) {
  gadr old = *a;
  gadr_add_u64(a, 1);
  return old;
}

gadr gadr_post_dec(gadr *a) {
  gadr old = *a;
  gadr_sub_u64(a, 1);
  return old;
}
