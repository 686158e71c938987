// PrintInstruction on real A32 code (the words of the A32 test corpus): round trips of the
// debugger's request through the in-process pair, the ARM service answering with its own calls
// back to the debugger (answered at once from a target model), against the same words printed by
// arm_disassemble_at directly with a fixed debugger seam, and GetChipName round trips (a request
// with no call back) as the floor of the pair. Single thread, CPU time; prints each rate and the
// ratio of direct to PrintInstruction.
//
// Beside the ratio it prints the allocations per request (gen_calloc_fn and gen_realloc_fn calls):
// for the two requests those the ARM service makes while it answers, without those of the
// debugger's stand-in answering the service's calls back; for the direct path all of them.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <vector>

#include "arm/a32_corpus.h"
#include "arm/arm_debugger.h"
#include "arm/arm_fetch.h"
#include "arm/arm_inst.h"
#include "arm/arm_script_inproc.h"  // the tests' in-process debugger side
#include "bench_ratio.h"
#include "general/gen_core.h"
#include "support/scoped_hook.h"

namespace {

constexpr uint32_t kCode = 0x8000;

const std::vector<uint32_t> &words() {
  static const std::vector<uint32_t> list = [] {
    size_t count;
    const CorpusRow *rows = a32_corpus(&count);
    std::vector<uint32_t> w;
    for (size_t i = 0; i < count; ++i)
      w.push_back(rows[i].word);
    return w;
  }();
  return list;
}

// Symbols without a transport, as the decoders' own benchmark has them.
struct FixedDebugger : ArmDebugger {
  uint32_t AsmGetUint32(uint32_t, uint32_t *) override { return 0; }
  const char *SbFNearest(uint32_t, uint32_t, uint32_t, uint32_t) override { return "function_name"; }
  const char *SbFReg(uint32_t, uint32_t) override { return nullptr; }
};

// Allocations counted while the service answers a request and is not waiting for the stand-in's
// answer to one of its calls, or everywhere while countAll is set.
struct AllocationCount {
  int serving = 0, answering = 0;
  bool countAll = false;
  uint64_t count = 0;
  gen_calloc_fn_t calloc = nullptr;
  gen_realloc_fn_t realloc = nullptr;
  void note() {
    if (countAll || (serving > 0 && answering == 0))
      ++count;
  }
};
AllocationCount allocations;

void *counting_calloc(size_t count, size_t size) {
  allocations.note();
  return allocations.calloc(count, size);
}
void *counting_realloc(void *block, ptrdiff_t size) {
  if (size > 0)
    allocations.note();
  return allocations.realloc(block, size);
}

// Counts the allocations from its construction on; per() gives them per request.
class CountingScope {
public:
  CountingScope() : calloc_(gen_calloc_fn, counting_calloc), realloc_(gen_realloc_fn, counting_realloc) {
    allocations.calloc = calloc_.saved();
    allocations.realloc = realloc_.saved();
    allocations.count = 0;
  }
  double per(size_t requests) const {
    return requests ? static_cast<double>(allocations.count) / static_cast<double>(requests) : 0.0;
  }

private:
  ScopedHook<gen_calloc_fn_t> calloc_;
  ScopedHook<gen_realloc_fn_t> realloc_;
};

struct CountedArmServer : ScriptedArmServer {
  explicit CountedArmServer(STPTransport *t) : CPUService_Server(t, 2, 1), ScriptedArmServer(t) {}
  void dispatch(STPMessage *message, STPMessage *reply, int id) override {
    ++allocations.serving;
    ScriptedArmServer::dispatch(message, reply, id);
    --allocations.serving;
  }
};

// Allocations per request of the last run of each benchmark.
double printAllocations, directAllocations, chipNameAllocations;

struct Pair {
  ArmTargetModel model;
  ServicePair<CountedArmServer> pair;
  Pair() {
    arm_script_install(*pair.debugger, model);
    for (auto &entry : pair.debugger->answers) {
      DebuggerSide::Answer inner = entry.second;
      entry.second = [inner](DebuggerSide &d, STPMessage &request, STPMessage *reply) {
        ++allocations.answering;
        inner(d, request, reply);
        --allocations.answering;
      };
    }
    if (!pair.negotiate())
      fprintf(stderr, "arm_print_bench: the negotiation failed\n");
    model.proc(kCode, kCode + 4 * static_cast<uint32_t>(words().size()), std::string("code"), 0);
  }
};

void print_all(Pair &p) {
  DebuggerSide &d = *p.pair.debugger;
  const std::vector<uint32_t> &w = words();
  for (size_t i = 0; i < w.size(); ++i) {
    STPMessage *reply = d.request("PrintInstruction", [&](STPMessage &m) {
      d.putAddress(m, "adr", kCode + 4 * static_cast<uint32_t>(i));
      m.putU4(d.tag("inst"), w[i]);
      m.putU4(d.tag("opcode"), 0);
    });
    delete reply;
  }
  p.model.log.clear();
  d.calls.clear();
}

void BM_PrintInstruction(benchmark::State &state) {
  Pair p;
  print_all(p);  // buffers, pools and caches reach their working size
  CountingScope counting;
  size_t n = 0;
  for (auto _ : state) {
    print_all(p);
    n += words().size();
  }
  printAllocations = counting.per(n);
  state.counters["allocs_per_request"] = printAllocations;
  state.SetItemsProcessed(static_cast<int64_t>(n));
}

void BM_DirectDisassembleAt(benchmark::State &state) {
  Pair p;
  FixedDebugger seam;
  ArmDebugger *saved = arm_set_debugger(&seam);
  cpusvc_currentServer = p.pair.server;
  subCpuOverride = 0;  // A32, as the debugger's answer says for the code
  const std::vector<uint32_t> &w = words();
  char text[1024];
  size_t n = 0;
  CountingScope counting;
  allocations.countAll = true;
  for (auto _ : state) {
    for (size_t i = 0; i < w.size(); ++i) {
      ArmOut out = arm_out_make(text, sizeof text);
      armDisassemblyMode = ARM_MODE_PRINT;
      benchmark::DoNotOptimize(
          arm_disassemble_at(p.pair.server, kCode + 4 * static_cast<uint32_t>(i), w[i], 1, &out));
    }
    n += w.size();
  }
  allocations.countAll = false;
  directAllocations = counting.per(n);
  state.counters["allocs_per_call"] = directAllocations;
  subCpuOverride = -1;
  arm_set_debugger(saved);
  state.SetItemsProcessed(static_cast<int64_t>(n));
}

void BM_GetChipName(benchmark::State &state) {
  Pair p;
  DebuggerSide &d = *p.pair.debugger;
  delete d.request("GetChipName", [&](STPMessage &m) { m.putU4(d.tag("id"), 0); });
  CountingScope counting;
  size_t n = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < words().size(); ++i)
      delete d.request("GetChipName", [&](STPMessage &m) { m.putU4(d.tag("id"), 0); });
    n += words().size();
    d.calls.clear();
  }
  chipNameAllocations = counting.per(n);
  state.counters["allocs_per_request"] = chipNameAllocations;
  state.SetItemsProcessed(static_cast<int64_t>(n));
}

BENCHMARK(BM_PrintInstruction)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DirectDisassembleAt)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetChipName)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void summary(const BenchRatioReporter &r) {
  double count = static_cast<double>(words().size());
  for (const char *name : {"BM_PrintInstruction", "BM_DirectDisassembleAt", "BM_GetChipName"}) {
    double ns = r.ns(std::string(name) + "/repeats:5");
    printf("%-24s %10.0f per second\n", name + 3, ns > 0 ? 1e9 * count / ns : 0.0);
  }
  r.ratio("PrintInstruction against direct", "BM_PrintInstruction/repeats:5",
          "BM_DirectDisassembleAt/repeats:5", "(aim <= 10)");
  r.ratio("PrintInstruction against GetChipName", "BM_PrintInstruction/repeats:5", "BM_GetChipName/repeats:5",
          "(the pair's floor)");
  printf("allocations per request: PrintInstruction %.2f, GetChipName %.2f; per direct call %.2f "
         "(aim: no more than the reply's text)\n",
         printAllocations, chipNameAllocations, directAllocations);
}

}  // namespace

BENCH_RATIO_MAIN(summary)
