// The ELF library on large gas objects made at start-up: the defined global symbol names of an
// object with 100,000 global symbols, and the header of the last of 70,000 sections. The peer is
// elfutils' libelf in this process doing the same reading (open the file, find the table, collect
// the names into one block; walk the section headers by name, copy the one found, close), timed
// by CPU time. Then, as a second line each, nm -g --defined-only and readelf -S as whole
// processes (spawn, loading, printing to /dev/null), timed by real time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <gelf.h>
#include <libelf.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_ratio.h"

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
BENCHMARK(BM_ElfReadSymbolNames)->Unit(benchmark::kMillisecond);

// The section of the given type, or null.
Elf_Scn *libelf_section_of_type(Elf *elf, uint32_t type) {
  for (Elf_Scn *scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
    GElf_Shdr header;
    if (gelf_getshdr(scn, &header) && header.sh_type == type)
      return scn;
  }
  return nullptr;
}

// The names of the defined global and weak symbols, as elf_read_symbol_names gives them: one
// block of NUL-terminated names and an offset per name.
uint64_t libelf_symbol_names(const char *path, std::vector<uint64_t> *offsets, std::vector<char> *names) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  Elf *elf = elf_begin(fd, ELF_C_READ, nullptr);
  Elf_Scn *symtab = elf ? libelf_section_of_type(elf, SHT_SYMTAB) : nullptr;
  GElf_Shdr header;
  Elf_Data *data = symtab && gelf_getshdr(symtab, &header) ? elf_getdata(symtab, nullptr) : nullptr;
  offsets->clear();
  names->clear();
  size_t count = data && header.sh_entsize ? header.sh_size / header.sh_entsize : 0;
  for (size_t i = 1; i < count; ++i) {
    GElf_Sym symbol;
    if (!gelf_getsym(data, static_cast<int>(i), &symbol) || symbol.st_shndx == SHN_UNDEF)
      continue;
    unsigned bind = GELF_ST_BIND(symbol.st_info);
    if (bind != STB_GLOBAL && bind != STB_WEAK)
      continue;
    const char *name = elf_strptr(elf, header.sh_link, symbol.st_name);
    if (!name)
      continue;
    offsets->push_back(names->size());
    names->insert(names->end(), name, name + strlen(name) + 1);
  }
  elf_end(elf);
  close(fd);
  return offsets->size();
}

void BM_LibelfSymbolNames(benchmark::State &state) {
  std::vector<uint64_t> offsets;
  std::vector<char> names;
  for (auto _ : state) {
    // Fresh blocks each time, as the project's reader hands out new ones.
    std::vector<uint64_t>().swap(offsets);
    std::vector<char>().swap(names);
    if (libelf_symbol_names(symbols_object.c_str(), &offsets, &names) != static_cast<uint64_t>(symbol_count))
      state.SkipWithError("wrong symbol count");
  }
}
BENCHMARK(BM_LibelfSymbolNames)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ElfFindLastSection)->Unit(benchmark::kMillisecond);

// A copy of the header of the first section named `name`, or false.
bool libelf_find_section_header(const char *path, const char *name, GElf_Shdr *found) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  Elf *elf = elf_begin(fd, ELF_C_READ, nullptr);
  size_t strndx = 0;
  bool ok = false;
  if (elf && elf_getshdrstrndx(elf, &strndx) == 0) {
    for (Elf_Scn *scn = elf_nextscn(elf, nullptr); scn && !ok; scn = elf_nextscn(elf, scn)) {
      GElf_Shdr header;
      const char *text = gelf_getshdr(scn, &header) ? elf_strptr(elf, strndx, header.sh_name) : nullptr;
      if (text && strcmp(text, name) == 0) {
        *found = header;
        ok = true;
      }
    }
  }
  elf_end(elf);
  close(fd);
  return ok;
}

void BM_LibelfFindLastSection(benchmark::State &state) {
  std::string last = ".s" + std::to_string(section_count - 1);
  for (auto _ : state) {
    GElf_Shdr header;
    if (!libelf_find_section_header(sections_object.c_str(), last.c_str(), &header))
      state.SkipWithError("section not found");
    benchmark::DoNotOptimize(header);
  }
}
BENCHMARK(BM_LibelfFindLastSection)->Unit(benchmark::kMillisecond);

void BM_ReadelfSections(benchmark::State &state) {
  for (auto _ : state)
    if (run_quiet({"readelf", "-S", sections_object}) != 0)
      state.SkipWithError("readelf failed");
}
BENCHMARK(BM_ReadelfSections)->Unit(benchmark::kMillisecond)->UseRealTime();

void summary(const BenchRatioReporter &r) {
  r.ratio("elf_read_symbol_names / libelf", "BM_ElfReadSymbolNames", "BM_LibelfSymbolNames", "(CPU time)");
  r.ratio("  the same / nm -g --defined-only process", "BM_ElfReadSymbolNames",
          "BM_NmGlobalDefined/real_time", "(ours CPU, nm real time)");
  r.ratio("elf_find_section_header / libelf", "BM_ElfFindLastSection", "BM_LibelfFindLastSection",
          "(CPU time)");
  r.ratio("  the same / readelf -S process", "BM_ElfFindLastSection", "BM_ReadelfSections/real_time",
          "(ours CPU, readelf real time)");
}
}  // namespace

int main(int argc, char **argv) {
  int status = bench_ratio_main(argc, argv, summary, [] {
    elf_version(EV_CURRENT);
    if (make_objects())
      return true;
    fprintf(stderr, "elf_bench: GNU as is needed to make the objects (scripts/setup)\n");
    return false;
  });
  if (!work_dir.empty())
    nftw(work_dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  return status;
}
