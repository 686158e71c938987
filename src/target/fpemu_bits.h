// Internal: field access for the two working layouts, shared by the software floating point sources.
//
// Values are read into plain integers (64-bit or 128-bit significand, 15-bit biased exponent,
// sign bit) before any output is written, so that an output may alias an input.
#pragma once
#include <stdint.h>
#include <string.h>

#include "target/fpemu.h"

typedef unsigned __int128 u128;

// The significand words are stored least significant first, so on this little-endian host
// they read and write as one 64-bit or 128-bit integer.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the layouts are read as little-endian words");

enum { FP_EXP_MAX = 0x7FFF, FP_BIAS = 16383 };

inline uint64_t fp80_mant(const fpemu_value *v) {
  uint64_t m;
  memcpy(&m, &v->x.mant_lo, 8);
  return m;
}
inline int fp80_exp(const fpemu_value *v) { return v->x.sign_exp & FP_EXP_MAX; }
inline int fp80_neg_bit(const fpemu_value *v) { return v->x.sign_exp >> 15; }

// Writes a whole format 5 value (significand, sign and exponent, state); the unused bytes stay.
inline void fp80_put(fpemu_value *v, int sign, int exp, uint64_t mant, int state) {
  memcpy(&v->x.mant_lo, &mant, 8);
  v->x.sign_exp = (uint16_t)((sign & 1) << 15 | (exp & FP_EXP_MAX));
  v->x.round_state = (uint16_t)state;
}

inline bool fp_is_nan_bits(int exp, uint64_t top_mant) { return exp == FP_EXP_MAX && (top_mant << 1) != 0; }

inline u128 fpwide_mant(const fpemu_value *v) {
  u128 m;
  memcpy(&m, v->w.mant, 16);
  return m;
}
inline int fpwide_exp(const fpemu_value *v) { return v->w.sign_exp & FP_EXP_MAX; }
inline int fpwide_neg_bit(const fpemu_value *v) { return v->w.sign_exp >> 15; }

// Writes significand, sign and exponent of a format 6 value; the six further bytes stay.
inline void fpwide_put(fpemu_value *v, int sign, int exp, u128 mant) {
  memcpy(v->w.mant, &mant, 16);
  v->w.sign_exp = (uint16_t)((sign & 1) << 15 | (exp & FP_EXP_MAX));
}

inline bool fpwide_is_nan_bits(int exp, u128 mant) { return exp == FP_EXP_MAX && (mant << 1) != 0; }

// Leading zeros of a nonzero 128-bit word.
inline int fp_clz128(u128 x) {
  uint64_t hi = (uint64_t)(x >> 64);
  return hi ? __builtin_clzll(hi) : 64 + __builtin_clzll((uint64_t)x);
}

// Shifts that give 0 (or keep nothing) at or beyond the word's width.
inline uint64_t fp_shr64(uint64_t x, int n) { return n >= 64 ? 0 : x >> n; }
inline uint64_t fp_shl64(uint64_t x, int n) { return n >= 64 ? 0 : x << n; }
inline u128 fp_shr128(u128 x, int n) { return n >= 128 ? 0 : x >> n; }
inline u128 fp_shl128(u128 x, int n) { return n >= 128 ? 0 : x << n; }

// 128 by 64 division for a quotient known to fit in 64 bits (hi < d).
inline uint64_t fp_div128(uint64_t hi, uint64_t lo, uint64_t d, uint64_t *rem) {
#if defined(__x86_64__)
  uint64_t q, r;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
  *rem = r;
  return q;
#else
  u128 n = (u128)hi << 64 | lo;
  *rem = (uint64_t)(n % d);
  return (uint64_t)(n / d);
#endif
}

inline uint32_t fp_load_u32(const void *p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
inline uint64_t fp_load_u64(const void *p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}
inline void fp_store_u32(void *p, uint32_t v) { memcpy(p, &v, 4); }
inline void fp_store_u64(void *p, uint64_t v) { memcpy(p, &v, 8); }
