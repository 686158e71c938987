// The ELF library against binutils on large gas objects made at start-up: the global symbol names of
// an object with 100,000 global symbols (against nm -g --defined-only) and the header of the last of
// 70,000 sections (against readelf -S). The peers run as processes with their output discarded; our
// side opens, reads and closes the file each time as they do. The ratio lines follow the table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cpuservice/elf/elf_reader.h"
#include "cpuservice/elf/elf_symnames.h"

extern char **environ;

namespace {
std::string work_dir, symbols_object, sections_object;
const int symbol_count = 100000, section_count = 70000;

// Runs argv with standard output and error discarded; its exit status.
int run_quiet(const std::vector<std::string> &argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char *> args;
  for (const std::string &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int status = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
    waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool assemble(const std::string &text, const std::string &object) {
  std::string source = object + ".s";
  std::ofstream(source) << text;
  return run_quiet({"as", "--64", source, "-o", object}) == 0;
}

bool make_objects() {
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/elf_bench_XXXXXX";
  if (!mkdtemp(&pattern[0]))
    return false;
  work_dir = pattern;
  std::ostringstream symbols, sections;
  symbols << "  .text\n";
  for (int i = 0; i < symbol_count; ++i)
    symbols << "  .globl function_number_" << i << "\nfunction_number_" << i << ":\n  .byte 0\n";
  for (int i = 0; i < section_count; ++i)
    sections << "  .section .s" << i << ",\"a\"\n  .byte 1\n";
  symbols_object = work_dir + "/symbols.o";
  sections_object = work_dir + "/sections.o";
  return assemble(symbols.str(), symbols_object) && assemble(sections.str(), sections_object);
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

void BM_ElfReadSymbolNames(benchmark::State &state) {
  for (auto _ : state) {
    FILE *f = fopen(symbols_object.c_str(), "rb");
    uint64_t *offsets;
    char *names;
    uint64_t size;
    uint64_t n = elf_read_symbol_names(f, &offsets, &names, &size, 0, nullptr);
    fclose(f);
    if (n != static_cast<uint64_t>(symbol_count))
      state.SkipWithError("wrong symbol count");
    gen_free_fn(offsets);
    gen_free_fn(names);
  }
}
BENCHMARK(BM_ElfReadSymbolNames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NmGlobalDefined(benchmark::State &state) {
  for (auto _ : state)
    if (run_quiet({"nm", "-g", "--defined-only", symbols_object}) != 0)
      state.SkipWithError("nm failed");
}
BENCHMARK(BM_NmGlobalDefined)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ElfFindLastSection(benchmark::State &state) {
  std::string last = ".s" + std::to_string(section_count - 1);
  for (auto _ : state) {
    elf64_shdr *h = elf_find_section_header_in_file(sections_object.c_str(), last.c_str());
    if (!h)
      state.SkipWithError("section not found");
    gen_free_fn(h);
  }
}
BENCHMARK(BM_ElfFindLastSection)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadelfSections(benchmark::State &state) {
  for (auto _ : state)
    if (run_quiet({"readelf", "-S", sections_object}) != 0)
      state.SkipWithError("readelf failed");
}
BENCHMARK(BM_ReadelfSections)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's real time per iteration for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.iterations > 0)
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

void print_ratio(const RatioReporter &r, const std::string &ours, const std::string &peer, const char *label) {
  auto a = r.times.find(ours), b = r.times.find(peer);
  if (a == r.times.end() || b == r.times.end())
    return;
  printf("%s: %.3f ms against %.3f ms, ratio %.3f (below 1: faster than the peer)\n", label, a->second, b->second,
         a->second / b->second);
}
}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!make_objects()) {
    fprintf(stderr, "elf_bench: GNU as is needed to make the objects (scripts/setup)\n");
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratio(reporter, "BM_ElfReadSymbolNames/real_time", "BM_NmGlobalDefined/real_time",
              "elf_read_symbol_names vs nm -g --defined-only");
  print_ratio(reporter, "BM_ElfFindLastSection/real_time", "BM_ReadelfSections/real_time",
              "elf_find_section_header vs readelf -S");
  nftw(work_dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  benchmark::Shutdown();
  return 0;
}
