// Side-by-side figures for one benchmark run: a console reporter that keeps each benchmark's
// real time per iteration, and a line printer for "project against limit/peer" ratios.
// Names are Google Benchmark run names (with their /arg suffixes); a missing name reads as 0.
#pragma once
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <map>
#include <string>
#include <vector>

class BenchRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        nanoseconds[run.run_name.str()] = run.GetAdjustedRealTime() * to_ns(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  double ns(const std::string &name) const {
    auto found = nanoseconds.find(name);
    return found == nanoseconds.end() ? 0.0 : found->second;
  }
  // "label: project X ns, other Y ns, ratio X/Y (aim ...)"
  void ratio(const char *label, const std::string &project, const std::string &other, const char *aim) const {
    double a = ns(project), b = ns(other);
    printf("%-44s %10.1f ns vs %10.1f ns  ratio %6.2f  %s\n", label, a, b, b > 0 ? a / b : 0.0, aim);
  }

private:
  static double to_ns(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1.0;
    }
  }
  std::map<std::string, double> nanoseconds;
};

// BENCHMARK_MAIN with the reporter; `summary` prints the ratio lines after the runs.
#define BENCH_RATIO_MAIN(summary)                                                                            \
  int main(int argc, char **argv) {                                                                          \
    benchmark::Initialize(&argc, argv);                                                                      \
    BenchRatioReporter reporter;                                                                             \
    benchmark::RunSpecifiedBenchmarks(&reporter);                                                            \
    summary(reporter);                                                                                       \
    benchmark::Shutdown();                                                                                   \
    return 0;                                                                                                \
  }
