// A32 disassembly throughput on real code (the test corpus, repeated into a large blob), single
// thread (CPU time, the machine may be shared): decode+print and decode-only against the Capstone library on the same words (detail
// off; Capstone always formats its text). Prints each rate and the ratios to Capstone.
#include <benchmark/benchmark.h>
#include <capstone/capstone.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "arm/a32_corpus.h"
#include "arm/arm_debugger.h"
#include "arm/arm_disasm.h"
#include "arm/arm_inst.h"

namespace {

// Symbols without a transport: a fixed name for every address, no register names.
struct BenchDebugger : ArmDebugger {
  uint32_t AsmGetUint32(uint32_t, uint32_t *) override { return 0; }
  const char *SbFNearest(uint32_t, uint32_t, uint32_t, uint32_t) override { return "function_name"; }
  const char *SbFReg(uint32_t, uint32_t) override { return nullptr; }
};

BenchDebugger benchDebugger;

const std::vector<uint32_t> &blob() {
  static const std::vector<uint32_t> words = [] {
    size_t count;
    const CorpusRow *rows = a32_corpus(&count);
    std::vector<uint32_t> w;
    for (int rep = 0; w.size() < 65536; ++rep)
      for (size_t i = 0; i < count; ++i)
        w.push_back(rows[(i * 7 + rep) % count].word);  // a different order each round
    return w;
  }();
  return words;
}

void set_up_decoder(uint32_t mode) {
  arm_set_debugger(&benchDebugger);
  armDisassemblyMode = mode;
}

void BM_A32DecodePrint(benchmark::State &state) {
  const std::vector<uint32_t> &words = blob();
  set_up_decoder(ARM_MODE_PRINT);
  char line[1024];
  for (auto _ : state) {
    uint32_t address = 0x8000;
    for (uint32_t w : words) {
      ArmOut out = arm_out_make(line, sizeof line);
      arm_disassemble(address, 1, &out, w);
      benchmark::DoNotOptimize(line[0]);
      address += 4;
    }
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)words.size());
}
BENCHMARK(BM_A32DecodePrint);

void BM_A32DecodeOnly(benchmark::State &state) {
  const std::vector<uint32_t> &words = blob();
  set_up_decoder(ARM_MODE_DECODE_ONLY);
  for (auto _ : state) {
    uint32_t address = 0x8000;
    for (uint32_t w : words) {
      arm_disassemble(address, 0, nullptr, w);
      benchmark::DoNotOptimize(armDecodedInst.instClass);
      address += 4;
    }
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)words.size());
}
BENCHMARK(BM_A32DecodeOnly);

void BM_CapstoneArm(benchmark::State &state) {
  const std::vector<uint32_t> &words = blob();
  csh handle;
  if (cs_open(CS_ARCH_ARM, CS_MODE_ARM, &handle) != CS_ERR_OK) {
    state.SkipWithError("cs_open failed");
    return;
  }
  cs_insn *insn = cs_malloc(handle);
  for (auto _ : state) {
    const uint8_t *code = reinterpret_cast<const uint8_t *>(words.data());
    size_t size = words.size() * 4;
    uint64_t address = 0x8000;
    while (size) {
      if (!cs_disasm_iter(handle, &code, &size, &address, insn)) {  // skip an undecodable word
        code += 4;
        size -= 4;
        address += 4;
      }
      benchmark::DoNotOptimize(insn->mnemonic[0]);
    }
  }
  cs_free(insn, 1);
  cs_close(&handle);
  state.SetItemsProcessed(state.iterations() * (int64_t)words.size());
}
BENCHMARK(BM_CapstoneArm);

// Console output plus the best per-word time of each benchmark over its repetitions (the least
// disturbed by other load) for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nsPerWord;
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations <= 0)
        continue;
      double ns = run.cpu_accumulated_time * 1e9 / ((double)blob().size() * (double)run.iterations);
      std::string name = run.run_name.function_name;
      if (!nsPerWord.count(name) || ns < nsPerWord[name])
        nsPerWord[name] = ns;
    }
  }
};

}  // namespace

int main(int argc, char **argv) {
  // Switches are initialised as a host would, so the decoder's switch can be set quietly.
  int swArgc = 1;
  char *swArgv[] = {argv[0], nullptr};
  ZSwitch_ProcessArgs(&swArgc, swArgv);
  ZSwitch_Set(arm_use_instruction_table_switch(), 0);  // the table printer's text
  // Ten repetitions, interleaved at random so that the peer and our code meet the same machine
  // load, unless asked otherwise: the ratios use the best run of each.
  std::vector<char *> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=10";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char minTime[] = "--benchmark_min_time=0.1";
  bool given = false;
  for (char *a : args)
    given = given || strncmp(a, "--benchmark_repetitions", 23) == 0;
  if (!given) {
    args.push_back(repetitions);
    args.push_back(interleave);
    args.push_back(minTime);
  }
  argc = (int)args.size();
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto &t = reporter.nsPerWord;
  if (t.count("BM_CapstoneArm")) {
    double peer = t["BM_CapstoneArm"];
    printf("\nper word: Capstone %.1f ns", peer);
    for (const char *name : {"BM_A32DecodePrint", "BM_A32DecodeOnly"})
      if (t.count(name))
        printf(", %s %.1f ns (%.1fx Capstone's rate)", name + 3, t[name], peer / t[name]);
    printf("\n");
  }
  return 0;
}
