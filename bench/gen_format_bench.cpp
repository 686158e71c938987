// Throughput of the printf engine for the forms the system uses most, and a debugger-style line
// side by side with glibc's snprintf and {fmt}.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "bench_ratio.h"
#include "general/gen_core.h"
#include "general/gen_format.h"

namespace {

void BM_FormatIntegers(benchmark::State &state) {
  char buffer[128];
  uint64_t value = 0x123456789abcdefull;
  for (auto _ : state) {
    int n = gen_snprintf(buffer, sizeof buffer, "%d %08x %llx %#zx", 12345, 0xbeefu,
                         static_cast<unsigned long long>(value), static_cast<size_t>(value));
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
    ++value;
  }
}
BENCHMARK(BM_FormatIntegers);

void BM_FormatFloats(benchmark::State &state) {
  char buffer[128];
  double value = 3.14159265358979;
  for (auto _ : state) {
    int n = gen_snprintf(buffer, sizeof buffer, "%g %.3f %e", value, value * 1e5, value * 1e-20);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
    value += 1e-7;
  }
}
BENCHMARK(BM_FormatFloats);

void BM_Asprintf(benchmark::State &state) {
  int width = static_cast<int>(state.range(0));
  for (auto _ : state) {
    char *text = gen_asprintf("%s:%*d", "field", width, 7);
    benchmark::DoNotOptimize(text);
    gen_free_fn(text);
  }
}
BENCHMARK(BM_Asprintf)->Arg(16)->Arg(4096);

// ---- a disassembly line ----

const char kLine[] = "0x%08x: %-8s r%d, [r%d, #%d]";

void BM_LineProject(benchmark::State &state) {
  char buffer[128];
  uint32_t address = 0x8000;
  for (auto _ : state) {
    int n = gen_snprintf(buffer, sizeof buffer, kLine, address, "ldr", 3, 13, 8);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
    address += 4;
  }
}
BENCHMARK(BM_LineProject);

void BM_LineGlibc(benchmark::State &state) {
  char buffer[128];
  uint32_t address = 0x8000;
  for (auto _ : state) {
    int n = snprintf(buffer, sizeof buffer, kLine, address, "ldr", 3, 13, 8);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
    address += 4;
  }
}
BENCHMARK(BM_LineGlibc);

void BM_LineFmt(benchmark::State &state) {
  char buffer[128];
  uint32_t address = 0x8000;
  for (auto _ : state) {
    auto r = fmt::format_to_n(buffer, sizeof buffer - 1, "{:#010x}: {:<8} r{}, [r{}, #{}]", address, "ldr", 3,
                              13, 8);
    *r.out = 0;
    benchmark::DoNotOptimize(buffer);
    address += 4;
  }
}
BENCHMARK(BM_LineFmt);

void summary(const BenchRatioReporter &r) {
  char ours[128], theirs[128];
  gen_snprintf(ours, sizeof ours, kLine, 0x8000u, "ldr", 3, 13, 8);
  snprintf(theirs, sizeof theirs, kLine, 0x8000u, "ldr", 3, 13, 8);
  printf("line \"%s\" %s glibc's\n", ours, strcmp(ours, theirs) == 0 ? "equals" : "DIFFERS from");
  r.ratio("debugger line / glibc snprintf", "BM_LineProject", "BM_LineGlibc", "(aim <= 0.5)");
  r.ratio("debugger line / {fmt} format_to_n", "BM_LineProject", "BM_LineFmt", "");
}

}  // namespace

BENCH_RATIO_MAIN(summary)
