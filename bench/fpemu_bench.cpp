// Software floating point beside its peers: the 80-bit format against the host's x87 `long double`
// and MPFR at 64 bits, the wide format against MPFR at 128 bits and `__float128`, parsing against
// strtold and printing against snprintf. Each row prints its peers' figures and the ratios (CPU
// time, medians of repetitions). MPFR's results are initialised once, outside the timed loops, as
// a caller that keeps its variables would.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <math.h>
#define MPFR_WANT_FLOAT128 1
#if defined(__clang__) && !defined(__FLT128_MANT_DIG__)
// clang's C++ knows __float128 but not _Float128, the type of mpfr.h's float128 functions.
typedef __float128 _Float128;
#endif
#include <mpfr.h>
#include <quadmath.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "target/fp80.h"
#include "target/fpwide.h"

namespace {

const int kN = 1024;

struct operands {
  std::vector<fpemu_value> x80, wide;
  std::vector<long double> ld;
  std::vector<__float128> quad;
  std::vector<std::string> text;
  mpfr_t m64[kN], m128[kN];
  mpfr_t r64, r128;  // the results of the MPFR rows

  operands() {
    mpfr_init2(r64, 64);
    mpfr_init2(r128, 128);
    std::mt19937_64 rng(0xbe4c);
    for (int i = 0; i < kN; i++) {
      long double d = ldexpl((long double)(rng() | 1ull << 63) / 0x1p63L, (int)(rng() % 200) - 100);
      if (rng() & 1)
        d = -d;
      fpemu_value v{};
      memcpy(&v, &d, 10);
      x80.push_back(v);
      ld.push_back(d);
      fpemu_value w;
      fp80_widen(&v, &w);
      w.w.mant[0] = (uint32_t)rng();
      w.w.mant[1] = (uint32_t)rng();
      wide.push_back(w);
      quad.push_back((__float128)d * (1 + (__float128)(rng() >> 11) * (__float128)0x1p-100));
      mpfr_init2(m64[i], 64);
      mpfr_set_ld(m64[i], d, MPFR_RNDN);
      mpfr_init2(m128[i], 128);
      mpfr_set_float128(m128[i], quad.back(), MPFR_RNDN);
      char buf[64];
      snprintf(buf, sizeof buf, "%.*Le", (int)(rng() % 20), d);
      text.push_back(buf);
    }
  }
};

operands &ops() {
  static operands o;
  return o;
}

template <typename F> void run(benchmark::State &state, F f) {
  operands &o = ops();
  int i = 0;
  for (auto _ : state) {
    f(o, i, (i + 1) & (kN - 1));
    i = (i + 1) & (kN - 1);
  }
}

#define PAIR(name, body)                                                                                     \
  void name(benchmark::State &state) {                                                                       \
    run(state, [](operands &o, int i, int j) {                                                               \
      (void)j;                                                                                               \
      body;                                                                                                  \
    });                                                                                                      \
  }                                                                                                          \
  BENCHMARK(name);

PAIR(fp80_add_ours, fpemu_value r; fp80_add(&o.x80[i], &o.x80[j], &r); benchmark::DoNotOptimize(r))
PAIR(fp80_add_x87, long double r = o.ld[i] + o.ld[j]; benchmark::DoNotOptimize(r))
PAIR(fp80_add_mpfr64, mpfr_ptr r = o.r64; mpfr_add(r, o.m64[i], o.m64[j], MPFR_RNDN);
     benchmark::DoNotOptimize(r))
PAIR(fp80_mul_ours, fpemu_value r; fp80_mul(&o.x80[i], &o.x80[j], &r); benchmark::DoNotOptimize(r))
PAIR(fp80_mul_x87, long double r = o.ld[i] * o.ld[j]; benchmark::DoNotOptimize(r))
PAIR(fp80_mul_mpfr64, mpfr_ptr r = o.r64; mpfr_mul(r, o.m64[i], o.m64[j], MPFR_RNDN);
     benchmark::DoNotOptimize(r))
PAIR(fp80_div_ours, fpemu_value r; fp80_div(&o.x80[i], &o.x80[j], &r); benchmark::DoNotOptimize(r))
PAIR(fp80_div_x87, long double r = o.ld[i] / o.ld[j]; benchmark::DoNotOptimize(r))
PAIR(fp80_div_mpfr64, mpfr_ptr r = o.r64; mpfr_div(r, o.m64[i], o.m64[j], MPFR_RNDN);
     benchmark::DoNotOptimize(r))
PAIR(fp80_fma_ours, fpemu_value r; fp80_fma(&o.x80[i], &o.x80[j], &o.x80[(j + 1) & (kN - 1)], &r);
     benchmark::DoNotOptimize(r))
PAIR(fp80_fma_x87, long double r = fmal(o.ld[i], o.ld[j], o.ld[(j + 1) & (kN - 1)]);
     benchmark::DoNotOptimize(r))
PAIR(fp80_fma_mpfr64, mpfr_ptr r = o.r64;
     mpfr_fma(r, o.m64[i], o.m64[j], o.m64[(j + 1) & (kN - 1)], MPFR_RNDN); benchmark::DoNotOptimize(r))
PAIR(fp80_parse_ours, fpemu_value r; fp80_parse_plain(o.text[i].c_str(), &r); benchmark::DoNotOptimize(r))
PAIR(fp80_parse_strtold, long double r = strtold(o.text[i].c_str(), nullptr); benchmark::DoNotOptimize(r))
PAIR(fp80_parse_mpfr64, mpfr_ptr r = o.r64; mpfr_set_str(r, o.text[i].c_str(), 10, MPFR_RNDN);
     benchmark::DoNotOptimize(r))
PAIR(fp80_print_ours, char b[40]; fp80_to_text(&o.x80[i], b, b + sizeof b - 1, 18);
     benchmark::DoNotOptimize(b))
PAIR(fp80_print_snprintf, char b[40]; snprintf(b, sizeof b, "%.18Le", o.ld[i]); benchmark::DoNotOptimize(b))
PAIR(fp80_print_mpfr64, char b[40]; mpfr_snprintf(b, sizeof b, "%.18Re", o.m64[i]);
     benchmark::DoNotOptimize(b))
PAIR(wide_add_ours, fpemu_value r; fpwide_add(&o.wide[i], &o.wide[j], &r); benchmark::DoNotOptimize(r))
PAIR(wide_add_float128, __float128 r = o.quad[i] + o.quad[j]; benchmark::DoNotOptimize(r))
PAIR(wide_add_mpfr128, mpfr_ptr r = o.r128; mpfr_add(r, o.m128[i], o.m128[j], MPFR_RNDN);
     benchmark::DoNotOptimize(r))
PAIR(wide_mul_ours, fpemu_value r; fpwide_mul(&o.wide[i], &o.wide[j], &r); benchmark::DoNotOptimize(r))
PAIR(wide_mul_float128, __float128 r = o.quad[i] * o.quad[j]; benchmark::DoNotOptimize(r))
PAIR(wide_mul_mpfr128, mpfr_ptr r = o.r128; mpfr_mul(r, o.m128[i], o.m128[j], MPFR_RNDN);
     benchmark::DoNotOptimize(r))
PAIR(wide_div_ours, fpemu_value r; fpwide_div(&o.wide[i], &o.wide[j], &r); benchmark::DoNotOptimize(r))
PAIR(wide_div_float128, __float128 r = o.quad[i] / o.quad[j]; benchmark::DoNotOptimize(r))
PAIR(wide_div_mpfr128, mpfr_ptr r = o.r128; mpfr_div(r, o.m128[i], o.m128[j], MPFR_RNDN);
     benchmark::DoNotOptimize(r))

void print_ratios(const BenchRatioReporter &reporter) {
  const char *rows[][3] = {{"fp80_add", "x87", "mpfr64"},       {"fp80_mul", "x87", "mpfr64"},
                           {"fp80_div", "x87", "mpfr64"},       {"fp80_fma", "x87", "mpfr64"},
                           {"fp80_parse", "strtold", "mpfr64"}, {"fp80_print", "snprintf", "mpfr64"},
                           {"wide_add", "float128", "mpfr128"}, {"wide_mul", "float128", "mpfr128"},
                           {"wide_div", "float128", "mpfr128"}};
  printf("%-11s %9s %9s %9s %12s %12s\n", "operation", "ours ns", "peer1 ns", "peer2 ns", "ours/peer1",
         "ours/peer2");
  for (auto &r : rows) {
    auto get = [&](const char *suffix) { return reporter.ns(std::string(r[0]) + "_" + suffix); };
    double ours = get("ours"), p1 = get(r[1]), p2 = get(r[2]);
    if (ours == 0 || p1 == 0 || p2 == 0)
      continue;
    printf("%-11s %9.1f %9.1f %9.1f %12.2f %12.2f   (peer1 %s, peer2 %s)\n", r[0], ours, p1, p2, ours / p1,
           ours / p2, r[1], r[2]);
  }
  printf("fp80_print: the texts differ: ours writes the exponent as \"e14\" where the C library and MPFR\n"
         "  write \"e+14\", and our digits past the 17th follow the system's rule, not exact decimal\n"
         "  expansion; the ratio compares printers of the same value and precision, not the same text.\n");
}

}  // namespace

BENCH_RATIO_MAIN(print_ratios)
