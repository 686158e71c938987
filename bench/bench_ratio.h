// Side-by-side figures for one benchmark run: a console reporter that keeps each benchmark's CPU
// time per iteration (the median over the repetitions when there are several, the one run
// otherwise), and a line printer for "project against limit/peer" ratios. CPU time, because the
// machine may be shared; the median, because one disturbed repetition must not move a ratio.
// A benchmark timed in real time (UseRealTime: one that waits for other processes, whose work
// this process's CPU time does not see) keeps its real time.
// Names are Google Benchmark run names (with their /arg suffixes); a missing name reads as 0.
#pragma once
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

// Repetitions of every benchmark unless the command line asks for another number.
constexpr int kBenchRatioRepetitions = 5;

class BenchRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      std::string name = run.run_name.str();
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // A single run stands for itself; of several, only the median is kept.
      if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
        double time = run.run_name.time_type.empty() ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
        nanoseconds[name] = time * to_ns(run.time_unit);
        repetitions = run.repetitions > 1 ? static_cast<int>(run.repetitions) : 1;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double ns(const std::string &name) const {
    auto found = nanoseconds.find(name);
    return found == nanoseconds.end() ? 0.0 : found->second;
  }
  bool has(const std::string &name) const { return nanoseconds.count(name) != 0; }
  // "label: project X ns, other Y ns, ratio X/Y (aim ...)"
  void ratio(const char *label, const std::string &project, const std::string &other, const char *aim) const {
    double a = ns(project), b = ns(other);
    printf("%-44s %10.1f ns vs %10.1f ns  ratio %6.2f  %s\n", label, a, b, b > 0 ? a / b : 0.0, aim);
  }
  // The line that says what the ratios are made of.
  void basis() const {
    if (repetitions > 1)
      printf("\nratios of CPU time per iteration, medians of %d repetitions:\n", repetitions);
    else
      printf("\nratios of CPU time per iteration, one run each:\n");
  }
  int repetitions = 1;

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

// The command line with "--benchmark_repetitions=<kBenchRatioRepetitions>" added unless it names
// a number of repetitions itself. The strings live as long as the returned vector's owner.
inline std::vector<char *> bench_ratio_arguments(int argc, char **argv) {
  static std::string repetitions = "--benchmark_repetitions=" + std::to_string(kBenchRatioRepetitions);
  std::vector<char *> args(argv, argv + argc);
  bool given = false;
  for (char *a : args)
    given = given || strncmp(a, "--benchmark_repetitions", 23) == 0;
  if (!given)
    args.push_back(&repetitions[0]);
  args.push_back(nullptr);
  return args;
}

// Runs the benchmarks with the reporter and the default repetitions, then `summary` prints the
// ratio lines. `ready`, when given, runs once the options are read; false ends with status 1.
inline int bench_ratio_main(int argc, char **argv, void (*summary)(const BenchRatioReporter &),
                            bool (*ready)() = nullptr) {
  std::vector<char *> args = bench_ratio_arguments(argc, argv);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  if (ready && !ready())
    return 1;
  BenchRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.basis();
  summary(reporter);
  benchmark::Shutdown();
  return 0;
}

// BENCHMARK_MAIN with the reporter.
#define BENCH_RATIO_MAIN(summary)                                                                            \
  int main(int argc, char **argv) { return bench_ratio_main(argc, argv, summary); }
