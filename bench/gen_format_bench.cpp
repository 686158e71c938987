// Throughput of the printf engine for the forms the system uses most.
#include <benchmark/benchmark.h>
#include <stdint.h>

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

}  // namespace

BENCHMARK_MAIN();
