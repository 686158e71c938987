// The stepping hooks on real code: FAtCall, FSafeInst and InstLenFAdr (InstSizeFAdr) on every
// instruction of the stepping image, each a request of the debugger through the in-process pair
// that the ARM service answers with its own calls back to the debugger (answered from the image).
// The peer is a bare request of the same pair whose hook makes the same calls to the same
// debugger (recorded from the ARM hook's pass) and nothing else, so the ratio is what the ARM
// reasoning adds to the traffic it needs. Single
// thread, CPU time; prints answers per second, debugger calls per answer and the ratios.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "arm/arm_inst.h"
#include "arm/arm_script_inproc.h"  // the tests' in-process debugger side
#include "bench_ratio.h"
#include "host/arm_image.h"

namespace {

// One call back to the debugger, made again with the arguments the ARM service gave it (the
// others take fixed values of the same width).
using Replay = void (*)(CPUService_Server &, const ModelCall &);

Replay replay_of(const std::string &name) {
  static const std::map<std::string, Replay> table = {
      {"HasReadAccess",
       [](CPUService_Server &s, const ModelCall &c) { s.HasReadAccess(gadr_from_u32(c.adr), 32, 1, 1); }},
      {"AsmGetUint16",
       [](CPUService_Server &s, const ModelCall &c) {
         uint16_t w;
         s.AsmGetUint16(gadr_from_u32(c.adr), &w);
       }},
      {"AsmGetUint32",
       [](CPUService_Server &s, const ModelCall &c) {
         uint32_t w;
         s.AsmGetUint32(gadr_from_u32(c.adr), &w);
       }},
      {"GetUint32",
       [](CPUService_Server &s, const ModelCall &c) {
         uint32_t w;
         s.GetUint32(gadr_from_u32(c.adr), 64, &w);
       }},
      {"GetDebugFlag", [](CPUService_Server &s, const ModelCall &) { s.GetDebugFlag(1480); }},
      {"SetQuietAccess", [](CPUService_Server &s, const ModelCall &) { s.SetQuietAccess(0); }},
      {"SubCpuFAdr_Ind",
       [](CPUService_Server &s, const ModelCall &c) {
         uint32_t sub;
         s.SubCpuFAdr_Ind(gadr_from_u32(c.adr), &sub);
       }},
      {"GetProcInfo",
       [](CPUService_Server &s, const ModelCall &c) {
         ProcInfoRecord r;
         s.GetProcInfo(gadr_from_u32(c.adr), r, 0);
       }},
      {"GetVCntx", [](CPUService_Server &s, const ModelCall &) { s.GetVCntx(); }},
      {"GetReg_Ind",
       [](CPUService_Server &s, const ModelCall &c) {
         uint32_t v;
         s.GetReg_Ind(static_cast<uint16_t>(c.reg), &v, 0);
       }},
      {"BeginOfEpilogueFromAdr",
       [](CPUService_Server &s, const ModelCall &c) {
         gadr b;
         s.BeginOfEpilogueFromAdr(gadr_from_u32(c.adr), &b);
       }},
  };
  auto found = table.find(name);
  if (found == table.end()) {
    fprintf(stderr, "arm_step_bench: no replay of %s\n", name.c_str());
    return [](CPUService_Server &, const ModelCall &) {};
  }
  return found->second;
}

struct ReplayedCall {
  Replay replay;
  ModelCall call;
};

// A CPU service whose FAtCall makes, for the n-th request, the calls that the ARM service made for
// the n-th instruction, and nothing else.
struct BareCallServer : CPUService_Server {
  explicit BareCallServer(STPTransport *t) : CPUService_Server(t, 2, 1) {}
  std::vector<std::vector<ReplayedCall>> perRequest;
  size_t next = 0;
  int FAtCall(gadr) override {
    for (const ReplayedCall &c : perRequest[next])
      c.replay(*this, c.call);
    next = (next + 1) % perRequest.size();
    return 0;
  }
};

template <typename Server> struct Pair {
  ArmTargetModel model;
  ServicePair<Server> pair;
  Pair() {
    arm_script_install(*pair.debugger, model);
    if (!pair.negotiate())
      fprintf(stderr, "arm_step_bench: the negotiation failed\n");
  }
};

const ArmImage &image() {
  static ArmImage img = [] {
    ArmImage i;
    std::string error;
    if (!arm_image_read(STEP_IMAGE, &i, &error))
      fprintf(stderr, "arm_step_bench: %s\n", error.c_str());
    return i;
  }();
  return img;
}

// The instruction addresses of the image, from the disassembly's sizes.
const std::vector<uint32_t> &instructions() {
  static std::vector<uint32_t> list = [] {
    Pair<ScriptedArmServer> p;
    arm_image_load(image(), &p.model);
    std::vector<uint32_t> a;
    for (const ArmImageRange &r : image().code)
      for (uint32_t at = r.start; at < r.end;) {
        a.push_back(at);
        int size = p.pair.server->InstSizeFAdr(gadr_from_u32(at));
        at += size == 2 ? 2 : 4;
      }
    return a;
  }();
  return list;
}

// One request of the debugger with an address field and, for FSafeInst, the range.
void ask(DebuggerSide &d, const char *request, uint32_t adr) {
  STPMessage *reply = d.request(request, [&](STPMessage &m) {
    d.putAddress(m, "adr", adr);
    if (request[1] == 'S') {  // FSafeInst
      d.putAddress(m, "lowadr", adr);
      d.putAddress(m, "hiadr", adr + 0x100);
    }
  });
  delete reply;
}

const char *const kHooks[] = {"FAtCall", "FSafeInst", "InstLenFAdr"};
double callsPerAnswer[3];
std::vector<std::vector<ReplayedCall>> callsOf[3];  // per instruction, of one pass

void BM_ArmHook(benchmark::State &state) {
  const char *hook = kHooks[state.range(0)];
  Pair<ScriptedArmServer> p;
  arm_image_load(image(), &p.model);
  const std::vector<uint32_t> &at = instructions();
  size_t answers = 0;
  for (auto _ : state) {
    for (uint32_t a : at)
      ask(*p.pair.debugger, hook, a);
    answers += at.size();
    p.model.log.clear();
  }
  // The calls of one more pass, kept for the bare peer.
  std::vector<std::vector<ReplayedCall>> &calls = callsOf[state.range(0)];
  calls.clear();
  for (uint32_t a : at) {
    size_t before = p.model.log.size();
    ask(*p.pair.debugger, hook, a);
    calls.emplace_back();
    for (size_t i = before; i < p.model.log.size(); ++i)
      calls.back().push_back({replay_of(p.model.log[i].name), p.model.log[i]});
  }
  callsPerAnswer[state.range(0)] = static_cast<double>(p.model.log.size()) / static_cast<double>(at.size());
  state.SetItemsProcessed(static_cast<int64_t>(answers));
  state.counters["calls/answer"] = callsPerAnswer[state.range(0)];
  state.SetLabel(hook);
  arm_inst_reset(&armDecodedInst);
}

void BM_BareRequest(benchmark::State &state) {
  Pair<BareCallServer> p;
  arm_image_load(image(), &p.model);
  p.pair.server->perRequest = callsOf[state.range(0)];
  const std::vector<uint32_t> &at = instructions();
  size_t answers = 0;
  for (auto _ : state) {
    for (uint32_t a : at)
      ask(*p.pair.debugger, "FAtCall", a);
    answers += at.size();
    p.model.log.clear();
  }
  state.SetItemsProcessed(static_cast<int64_t>(answers));
  state.counters["calls/answer"] = callsPerAnswer[state.range(0)];
  state.SetLabel(std::string("the calls of ") + kHooks[state.range(0)]);
}

// Each hook first (it measures its calls per answer), then its bare peer.
// Medians of five repetitions are compared.
BENCHMARK(BM_ArmHook)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BareRequest)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void summary(const BenchRatioReporter &r) {
  printf("\n%zu instructions per pass\n", instructions().size());
  for (int i = 0; i < 3; ++i) {
    std::string label = std::string(kHooks[i]) + " against a bare request";
    std::string arg = "/" + std::to_string(i) + "/repeats:5";
    double pass = r.ns("BM_ArmHook" + arg);
    printf("%s: %.0f answers per second, %.1f debugger calls per answer\n", kHooks[i],
           pass > 0 ? 1e9 * static_cast<double>(instructions().size()) / pass : 0.0, callsPerAnswer[i]);
    r.ratio(label.c_str(), "BM_ArmHook" + arg, "BM_BareRequest" + arg, "(aim <= 1.3)");
  }
}

}  // namespace

BENCH_RATIO_MAIN(summary)
