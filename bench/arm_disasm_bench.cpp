// A32 and Thumb disassembly throughput on real code (the test corpora, repeated into a large
// blob), single thread: decode+print and decode-only against the Capstone library on the same
// instructions (detail off). Capstone always formats its text, so decode+print against it is the
// like-for-like ratio; decode-only against it compares our decode with its decode and formatting.
// Prints each rate and the ratios to Capstone, from the medians of CPU time over repetitions.
#include <benchmark/benchmark.h>
#include <capstone/capstone.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "arm/arm_debugger.h"
#include "arm/arm_disasm.h"
#include "arm/arm_inst.h"
#include "arm/arm_thumb.h"
#include "arm/disasm_bench_blob.h"
#include "bench_ratio.h"

namespace {

// Symbols without a transport: a fixed name for every address, no register names.
struct BenchDebugger : ArmDebugger {
  uint32_t AsmGetUint32(uint32_t, uint32_t *) override { return 0; }
  const char *SbFNearest(uint32_t, uint32_t, uint32_t, uint32_t) override { return "function_name"; }
  const char *SbFReg(uint32_t, uint32_t) override { return nullptr; }
};

BenchDebugger benchDebugger;

const std::vector<uint32_t> &blob() { return disasm_bench_a32_words(); }
const ThumbBenchBlob &thumb_blob() { return disasm_bench_thumb_blob(); }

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

template <int PrintFlag> void thumb_pass(const ThumbBenchBlob &b, char *line, size_t size) {
  const uint16_t *h = b.halfwords.data();
  size_t n = b.halfwords.size() - 1;
  for (size_t i = 0; i < n;) {
    uint32_t word = h[i] | (uint32_t)h[i + 1] << 16;
    if (PrintFlag) {
      ArmOut out = arm_out_make(line, size);
      i += (size_t)thumb_disassemble(0x8000 + 2 * (uint32_t)i, 1, &out, word) / 2;
      benchmark::DoNotOptimize(line[0]);
    } else {
      i += (size_t)thumb_disassemble(0x8000 + 2 * (uint32_t)i, 0, nullptr, word) / 2;
      benchmark::DoNotOptimize(armDecodedInst.instClass);
    }
  }
}

void BM_ThumbDecodePrint(benchmark::State &state) {
  const ThumbBenchBlob &b = thumb_blob();
  set_up_decoder(ARM_MODE_PRINT);
  char line[1024];
  for (auto _ : state)
    thumb_pass<1>(b, line, sizeof line);
  state.SetItemsProcessed(state.iterations() * (int64_t)b.lengths.size());
}
BENCHMARK(BM_ThumbDecodePrint);

void BM_ThumbDecodeOnly(benchmark::State &state) {
  const ThumbBenchBlob &b = thumb_blob();
  set_up_decoder(ARM_MODE_DECODE_ONLY);
  for (auto _ : state)
    thumb_pass<0>(b, nullptr, 0);
  state.SetItemsProcessed(state.iterations() * (int64_t)b.lengths.size());
}
BENCHMARK(BM_ThumbDecodeOnly);

void BM_CapstoneThumb(benchmark::State &state) {
  const ThumbBenchBlob &b = thumb_blob();
  csh handle;
  if (cs_open(CS_ARCH_ARM, (cs_mode)(CS_MODE_THUMB | CS_MODE_V8), &handle) != CS_ERR_OK) {
    state.SkipWithError("cs_open failed");
    return;
  }
  cs_insn *insn = cs_malloc(handle);
  for (auto _ : state) {
    const uint8_t *code = reinterpret_cast<const uint8_t *>(b.halfwords.data());
    size_t size = (b.halfwords.size() - 1) * 2;
    uint64_t address = 0x8000;
    while (size) {
      if (!cs_disasm_iter(handle, &code, &size, &address, insn)) {  // skip an undecodable halfword
        code += 2;
        size -= 2;
        address += 2;
      }
      benchmark::DoNotOptimize(insn->mnemonic[0]);
    }
  }
  cs_free(insn, 1);
  cs_close(&handle);
  state.SetItemsProcessed(state.iterations() * (int64_t)b.lengths.size());
}
BENCHMARK(BM_CapstoneThumb);

// Per-instruction figures of one instruction set, decode+print first (the headline: both sides
// make text), then decode-only (ours without text against Capstone with it).
void print_rates(const BenchRatioReporter &r, const char *set, const char *peer, const char *print,
                 const char *decode, double instructions) {
  if (!r.has(peer))
    return;
  double p = r.ns(peer) / instructions;
  printf("%s, per instruction: Capstone (decode+print) %.1f ns", set, p);
  if (r.has(print))
    printf(", ours decode+print %.1f ns = %.1fx Capstone's rate", r.ns(print) / instructions,
           p / (r.ns(print) / instructions));
  if (r.has(decode))
    printf("; ours decode-only %.1f ns = %.1fx Capstone's decode+print rate (Capstone cannot decode without "
           "printing)",
           r.ns(decode) / instructions, p / (r.ns(decode) / instructions));
  printf("\n");
}

void summary(const BenchRatioReporter &r) {
  print_rates(r, "A32", "BM_CapstoneArm", "BM_A32DecodePrint", "BM_A32DecodeOnly", (double)blob().size());
  print_rates(r, "Thumb", "BM_CapstoneThumb", "BM_ThumbDecodePrint", "BM_ThumbDecodeOnly",
              (double)thumb_blob().lengths.size());
}

}  // namespace

int main(int argc, char **argv) {
  // Switches are initialised as a host would, so the decoder's switch can be set quietly.
  int swArgc = 1;
  char *swArgv[] = {argv[0], nullptr};
  ZSwitch_ProcessArgs(&swArgc, swArgv);
  ZSwitch_Set(arm_use_instruction_table_switch(), 0);  // the table printer's text
  // Ten repetitions, interleaved at random so that the peer and our code meet the same machine
  // load, unless asked otherwise.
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
  benchmark::Initialize(&argc, args.data());
  BenchRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.basis();
  summary(reporter);
  return 0;
}
