// The conversion switch, the direct double to single conversion and the native results.
#include "target/fp80.h"
#include "target/fpemu_bits.h"
#include "target/fpemu_shared.h"

namespace {

// Subnormals pass, since field 0 counts as nonzero when the significand has bits; infinities and
// NaNs fail.
bool finite_nonzero(const fpemu_value *v) {
  return fp80_exp(v) < FP_EXP_MAX && (fp80_exp(v) != 0 || fp80_mant(v) != 0);
}

// Joins two neighbouring VAX words with the earlier one in the high half: `first` 0 gives the half
// with sign and exponent, 2 the lowest fraction bits.
uint32_t vax_pair(const fpemu_value *v, int first) {
  uint16_t w[4];
  fp80_to_vax_d(v, w);
  return (uint32_t)w[first] << 16 | w[first + 1];
}

}  // namespace

void fp80_convert(char *text, fpemu_value *v, uint32_t *word, int code) {
  switch (code) {
    case 0:
      return fp80_parse_plain(text, v);
    case 1: {
      int32_t size = (int32_t)*word;
      if (size <= 0)
        return;  // no room even for the NUL
      // The last byte is kept for the NUL. Precision is the size less 5 up to 18, so 10 bytes ask
      // for 5 and 23 or more ask for 18.
      fp80_to_text(v, text, text + size - 1, size < 24 ? size - 5 : 18);
      return;
    }
    case 2:
      *word = (uint32_t)fp80_to_i32(v);
      return;
    case 3:
      return fp80_from_i32(v, (int32_t)*word);
    case 4:
      return fp80_to_single_state(v, word);
    case 5:
    case 7:
    case 6:
    case 8: {
      // The whole double is formed each time and one half is kept; the store also resets
      // `round_state` to 0.
      uint64_t d;
      fp80_to_double_state(v, &d);
      *word = code == 5 || code == 7 ? (uint32_t)(d >> 32) : (uint32_t)d;
      return;
    }
    case 9:
      *word = vax_pair(v, 0);
      return;
    case 10:
      *word = vax_pair(v, 2);
      return;
    case 11:
      *word = fpemu_x87_top_word(v);
      return;
    case 12:
      *word = fpemu_x87_mid_word(v);
      return;
    case 13:
      *word = fpemu_x87_low_word(v);
      return;
    case 14:
      return fp80_from_u32(v, *word);
    case 15:
      // Scales by a power of two in the exponent field alone: the sum wraps within the field and
      // the sign bit is kept. A word of 0xFFFFFFFF lowers the field by 1.
      v->x.sign_exp = (uint16_t)((v->x.sign_exp & 0x8000) | ((v->x.sign_exp + *word) & FP_EXP_MAX));
      return;
    case 16:
      *word = (uint32_t)fp80_to_i32_nearest(v);
      return;
    case 17:
      *word = fp80_to_u32(v);
      return;
    case 18:
      *word = fp80_to_u32_nearest(v);
      return;
    default:
      return;
  }
}

// Works on bit patterns only. Zeros and normal results return 0 even when inexact; `half_code`
// matters only in the normal range, as subnormals round to nearest even.
int fpemu_double_to_single(uint64_t d, uint32_t *out, int half_code, int keep_subnormal, int flush) {
  uint32_t sign = (uint32_t)(d >> 63) << 31;
  int e = (int)(d >> 52) & 0x7FF;
  uint64_t fraction = d & ((1ull << 52) - 1);
  uint32_t f = (uint32_t)(fraction >> 29);
  bool guard = (fraction >> 28) & 1, sticky = (fraction & ((1ull << 28) - 1)) != 0;
  // Rebiases from 1023 to 127: 1.0 has e = 1023 and k = 127.
  int k = e - 896;
  if (e == 0 && fraction == 0) {
    *out = sign;
    return 0;
  }
  if (e == 2047) {
    if (f) {
      *out = sign | 0x7F800000u | f;
      return FP_D2S_NAN;
    }
    // The NaN's set bits all lie below the kept 23, so a plain cut would turn it into an infinity.
    if (guard || sticky) {
      *out = sign | 0x7FFFFFFFu;
      return FP_D2S_NAN;
    }
    *out = sign | 0x7F800000u;
    return FP_D2S_INF;
  }
  if (k <= 0) {
    // Subnormal doubles also end here, as their k is -896.
    if (k < -24 || flush) {
      *out = sign;
      return FP_D2S_LOST;
    }
    // The integer bit joins the fraction, which moves right 1 - k places.
    uint64_t full = 1ull << 52 | fraction;
    // For k = 0 this is 30, leaving 23 of the 53 significand bits; for k = -23 it is 53, and the
    // integer bit becomes the guard.
    int cut = 29 + 1 - k;  // bits below the kept fraction
    uint32_t kept = (uint32_t)(full >> cut);
    guard = (full >> (cut - 1)) & 1;
    sticky = (full & ((1ull << (cut - 1)) - 1)) != 0;
    if (guard && (sticky || (kept & 1)))
      kept++;
    // Rounding carried into the smallest normal; `keep_subnormal` holds the result at the largest
    // subnormal instead.
    if (kept >> 23) {
      *out = sign | (keep_subnormal ? 0x7FFFFFu : 0x800000u);
      return keep_subnormal ? FP_D2S_SUBNORMAL : 0;
    }
    *out = sign | kept;
    return FP_D2S_SUBNORMAL;
  }
  if (k >= 255) {
    *out = sign | 0x7F800000u;
    return FP_D2S_LOST;
  }
  // `f` is incremented only when the decision is up. A carry out of 23 bits clears it and raises
  // the exponent, which from 254 overflows to infinity.
  if (fpemu_half_code_up(half_code, guard, sticky, f & 1, (int)(d >> 63)) && ++f >> 23) {
    f = 0;
    if (++k >= 255) {
      *out = sign | 0x7F800000u;
      return FP_D2S_LOST;
    }
  }
  *out = sign | (uint32_t)k << 23 | f;
  return 0;
}

double fp80_to_native_double(fpemu_value *v, int *flag) {
  // Lets the native step tell a value that underflowed or overflowed from an input that was
  // already zero or infinite.
  bool nonzero = finite_nonzero(v);
  uint64_t bits;
  fp80_to_double_state(v, &bits);
  return fpemu_native_double(bits, nonzero, flag);
}

float fp80_to_native_single(fpemu_value *v, int *flag) {
  bool nonzero = finite_nonzero(v);
  uint32_t bits;
  fp80_to_single_state(v, &bits);
  return fpemu_native_single(bits, nonzero, flag);
}

float fp80_double_to_native_single(double d, int *flag) {
  uint64_t bits;
  memcpy(&bits, &d, 8);
  fpemu_value v;
  // This load is exact, so the only rounding is in the single store.
  fp80_from_double(&v, bits);
  return fp80_to_native_single(&v, flag);
}

double fp80_text_to_double(const char *text) {
  fpemu_value v;
  fp80_parse_plain(text, &v);
  uint64_t bits;
  fp80_to_double_state(&v, &bits);
  double r;
  memcpy(&r, &bits, 8);
  return r;
}

double fp80_text_to_native_double(const char *text, int *flag) {
  fpemu_value v;
  fp80_parse_plain(text, &v);
  return fp80_to_native_double(&v, flag);
}
