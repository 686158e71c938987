// An independent reference for rounding a number to a narrower binary format in every mode of
// the library, built on MPFR (RNDZ and RNDA bound the two candidates; the mode picks one).
#pragma once
#include <math.h>

#include "target/fpemu_test_support.h"

struct narrow_format {
  mpfr_prec_t prec;
  mpfr_exp_t emin, emax;  // MPFR's convention: 0.5 <= m < 1, emin of the smallest subnormal
};

const narrow_format half_format = {11, -23, 16};
const narrow_format single_format = {24, -148, 128};
const narrow_format double_format = {53, -1073, 1024};

// x rounded to the format's grid (2^(exponent - prec), never finer than its smallest
// subnormal) in one MPFR rounding direction; magnitudes of 2^emax and above are infinite,
// except that toward zero keeps the largest finite value.
inline double grid_round(mpfr_srcptr x, const narrow_format &f, mpfr_rnd_t rnd) {
  if (mpfr_zero_p(x))
    return mpfr_get_d(x, MPFR_RNDN);
  mpfr_exp_t e = mpfr_get_exp(x);
  mpfr_exp_t q = e - f.prec > f.emin - 1 ? e - f.prec : f.emin - 1;
  mp t(8192);
  mpfr_mul_2si(t, x, -q, MPFR_RNDN);
  mpfr_rint(t, t, rnd);
  mpfr_mul_2si(t, t, q, MPFR_RNDN);
  if (mpfr_get_exp(t) > f.emax) {
    if (rnd != MPFR_RNDZ)
      return mpfr_sgn(x) > 0 ? __builtin_inf() : -__builtin_inf();
    mpfr_set_ui_2exp(t, 1, f.emax, MPFR_RNDN);
    mp ulp(8192);
    mpfr_set_ui_2exp(ulp, 1, f.emax - f.prec, MPFR_RNDN);
    mpfr_sub(t, t, ulp, MPFR_RNDN);
    if (mpfr_sgn(x) < 0)
      mpfr_neg(t, t, MPFR_RNDN);
  }
  return mpfr_get_d(t, MPFR_RNDN);
}

// Modes as the library numbers them: 3 toward zero, 4 up, 5 down, 6 nearest even, 7 nearest
// away, and 1 nearest with ties toward zero. `ternary` says how x relates to the exact value
// (positive: x above it) and only breaks what looks like a tie.
inline double reference_round(mpfr_srcptr x, int ternary, const narrow_format &f, int mode) {
  double dz = grid_round(x, f, MPFR_RNDZ), da = grid_round(x, f, MPFR_RNDA);
  bool positive = mpfr_sgn(x) > 0;
  switch (mode) {
    case 3:
      return dz;
    case 4:
      return positive ? da : dz;
    case 5:
      return positive ? dz : da;
    default:
      break;
  }
  if (dz == da)
    return dz;
  mp mid(8192), hi(8192);
  if (isinf(da)) {  // the candidate past the largest finite value, as an exact number
    mpfr_set_ui_2exp(hi, 1, f.emax, MPFR_RNDN);
    if (!positive)
      mpfr_neg(hi, hi, MPFR_RNDN);
  } else {
    mpfr_set_d(hi, da, MPFR_RNDN);
  }
  mpfr_add_d(mid, hi, dz, MPFR_RNDN);
  mpfr_div_2ui(mid, mid, 1, MPFR_RNDN);
  int c = mpfr_cmpabs(x, mid);
  // x equal to the midpoint but inexact: the exact value lies on the side the ternary shows.
  if (c == 0 && ternary)
    c = (ternary > 0) == positive ? -1 : 1;
  if (c > 0)
    return da;
  if (c < 0)
    return dz;
  if (mode == 6)
    return grid_round(x, f, MPFR_RNDN);
  return mode == 7 ? da : dz;
}

inline uint32_t float_bits(float f) {
  uint32_t b;
  memcpy(&b, &f, 4);
  return b;
}

inline uint64_t double_bits(double d) {
  uint64_t b;
  memcpy(&b, &d, 8);
  return b;
}

// The half pattern of a double that a half holds exactly (or an infinity).
inline uint16_t half_bits(double d) {
  uint16_t sign = signbit(d) ? 0x8000 : 0;
  d = fabs(d);
  if (isinf(d))
    return sign | 0x7C00;
  if (d == 0)
    return sign;
  int e;
  double m = frexp(d, &e);  // d = m * 2^e, 0.5 <= m < 1
  if (e >= -13)
    return (uint16_t)(sign | (e + 14) << 10 | (uint16_t)((m * 2 - 1) * 1024));
  return (uint16_t)(sign | (uint16_t)ldexp(d, 24));
}
