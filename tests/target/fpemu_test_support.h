// Helpers of the software floating point tests: values built from parts, the host's x87
// `long double` and MPFR numbers as peers, and a scoped override of the two settings.
#pragma once
#include <gmp.h>
#include <mpfr.h>
#include <stdint.h>
#include <string.h>

#include <random>

#include "target/fpemu.h"
#include "target/fpemu_testing.h"

inline fpemu_value x80(int sign, int exp, uint64_t mant, int state = 0) {
  fpemu_value v{};
  v.x.mant_lo = (uint32_t)mant;
  v.x.mant_hi = (uint32_t)(mant >> 32);
  v.x.sign_exp = (uint16_t)(sign << 15 | exp);
  v.x.round_state = (uint16_t)state;
  return v;
}

inline uint64_t mant_of(const fpemu_value &v) { return (uint64_t)v.x.mant_hi << 32 | v.x.mant_lo; }

// The x87 layout is the first ten bytes of format 5.
inline fpemu_value from_ld(long double d) {
  fpemu_value v{};
  memcpy(&v, &d, 10);
  return v;
}

inline long double to_ld(const fpemu_value &v) {
  long double d = 0;
  memcpy(&d, &v, 10);
  return d;
}

inline bool same_bits(const fpemu_value &a, const fpemu_value &b) {
  return mant_of(a) == mant_of(b) && a.x.sign_exp == b.x.sign_exp;
}

// A random normal long double with the given unbiased exponent and random significand bits.
inline long double random_ld(std::mt19937_64 &rng, int exp) {
  fpemu_value v = x80((int)(rng() & 1), 16383 + exp, rng() | 1ull << 63);
  return to_ld(v);
}

// An MPFR number that frees itself.
struct mp {
  mpfr_t v;
  explicit mp(mpfr_prec_t prec) { mpfr_init2(v, prec); }
  ~mp() { mpfr_clear(v); }
  mp(const mp &) = delete;
  mp &operator=(const mp &) = delete;
  operator mpfr_ptr() { return v; }
};

// The magnitude-based state of a result from MPFR's ternary value.
inline int state_of_ternary(int t, mpfr_srcptr r) {
  if (t == 0)
    return 0;
  bool up = (t > 0) == (mpfr_sgn(r) > 0);
  return up ? 1 : 2;
}

// Restores working format 5 and flush to zero off when it leaves scope.
struct settings_scope {
  settings_scope(int working_format, bool flush) { fpemu_set_settings_for_test(working_format, flush); }
  ~settings_scope() { fpemu_set_settings_for_test(5, false); }
};
