// CallProcedure and GetStructReturnRegs of the ARM service on fuzz-chosen calls: argument lists of
// any value class, base type, size and alignment, layouts built from member choices or taken as
// raw text, with and without EABI, hard floating point, an FPU type and 8-byte stack alignment.
// Every location is a core argument register (r0-r3), a VFP argument register (245-260) or a slot
// of the reserved stack below the call frame; no two arguments share a register or a stack byte;
// a double-word argument starts at an even core register or an 8-byte aligned slot when the stack
// keeps that alignment. A result comes back in VFP argument registers counted from 245 or in r0.
// The server's transport is not connected: LR reads as unreadable and the frame writes fail, which
// CallProcedure does not look at.
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "arm/arm_proc_call.h"
#include "arm/arm_service.h"
#include "fuzz_support.h"
#include "general/gen_core.h"
#include "general/gen_string.h"
#include "stp/stp_transport.h"

namespace {

struct Server : ARMService_Server {
  explicit Server(STPTransport *t) : CPUService_Server(t, 2, 1), ARMService_Server(t, 2, 1) {}
};

constexpr uint32_t kVfpCount = ARM_ARG_VFP_LAST - ARM_ARG_VFP_FIRST + 1;
constexpr uint32_t kFrameBytes = 12;
constexpr uint32_t kMaxSize = 4096;

// A member of a layout: its base type and size.
struct Kind {
  int bt;
  uint32_t size;
};
const Kind kKinds[] = {{10, 4}, {11, 8},  {30, 8},  {45, 2}, {45, 4},
                       {45, 8}, {45, 16}, {45, 32}, {7, 4},  {17, 8}};

// A structure, union or array layout of up to six members of one or two kinds, packed or with
// gaps, sometimes with a nested aggregate; or the input's own text.
std::string layout_text(FuzzedDataProvider &in, int depth = 0) {
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
    return in.ConsumeRandomLengthString(200);
  const Kind &first = in.PickValueInArray(kKinds);
  const Kind &second = in.ConsumeIntegralInRange<int>(0, 3) == 0 ? in.PickValueInArray(kKinds) : first;
  bool isUnion = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  int members = in.ConsumeIntegralInRange<int>(1, 6);
  std::string text;
  uint32_t offset = 0, end = 0;
  for (int m = 0; m < members; ++m) {
    std::string member;
    uint32_t size;
    if (depth < 2 && in.ConsumeIntegralInRange<int>(0, 9) == 0) {
      member = layout_text(in, depth + 1);
      size = in.ConsumeIntegralInRange<uint32_t>(0, 64);
      // A nested layout gets its offset in front of its own keys.
      if (!member.empty() && member[0] == '{')
        member = "{\"offset\":" + std::to_string(offset) + "," + member.substr(1);
    } else {
      const Kind &kind = m % 2 ? second : first;
      size = kind.size;
      member = "{\"size\":" + std::to_string(size) + ",\"offset\":" + std::to_string(offset) +
               ",\"bt\":" + std::to_string(kind.bt) + "}";
    }
    text += (m ? "," : "") + member;
    end = offset + size > end ? offset + size : end;
    if (!isUnion)
      offset += size * (in.ConsumeIntegralInRange<int>(0, 4) == 0 ? 2 : 1);
  }
  uint32_t size = in.ConsumeBool() ? end : in.ConsumeIntegralInRange<uint32_t>(0, 160);
  std::string qualifiers = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? ",\"tq\":[3]" : "";
  return "{\"size\":" + std::to_string(size) + ",\"bt\":" + (isUnion ? "13" : "12") + qualifiers +
         ",\"members\":[" + text + "]}";
}

void fill_arg(FuzzedDataProvider &in, ArgTypeInfo &arg, int32_t vvc) {
  static const int32_t bts[] = {7, 10, 11, 12, 17, 30, 45, 20};
  static const uint32_t alignments[] = {0, 1, 2, 4, 8, 16};
  arg.info.vvc = vvc;
  arg.bt =
      in.ConsumeIntegralInRange<int>(0, 15) == 0 ? in.ConsumeIntegral<int32_t>() : in.PickValueInArray(bts);
  uint32_t size = in.ConsumeIntegralInRange<int>(0, 3) == 0 ? in.ConsumeIntegralInRange<uint32_t>(0, kMaxSize)
                                                            : 4 * in.ConsumeIntegralInRange<uint32_t>(0, 6);
  arg.info.byteSize = size;
  arg.info.byteSize64 = size;
  arg.alignment = in.PickValueInArray(alignments);
  if (in.ConsumeBool())
    arg.extraTypeInfo = gen_strdup(layout_text(in).c_str());
}

uint32_t words_of(const ArgTypeInfo &arg) { return static_cast<uint32_t>((arg.info.byteSize64 + 3) / 4); }

// The registers and stack words that arguments took, each at most once.
struct Occupied {
  std::set<uint32_t> registers;
  std::vector<std::pair<uint64_t, uint64_t>> stack;  // start << 32 | argument, end
  void take_register(uint32_t reg, uint32_t arg) {
    FUZZ_CHECK(registers.insert(reg).second, "argument %u: register %u taken twice", arg, reg);
  }
  void take_stack(uint32_t address, uint32_t words, uint32_t arg) {
    if (words)
      stack.emplace_back(uint64_t{address} << 32 | arg, uint64_t{address} + 4ull * words);
  }
  void check_stack() {
    std::sort(stack.begin(), stack.end());
    for (size_t i = 1; i < stack.size(); ++i)
      FUZZ_CHECK((stack[i].first >> 32) >= stack[i - 1].second, "arguments %u and %u share stack at %#x",
                 static_cast<uint32_t>(stack[i - 1].first), static_cast<uint32_t>(stack[i].first),
                 static_cast<uint32_t>(stack[i].first >> 32));
  }
};

void check_call(const Server &server, const CallProcInput &input, const CallProcOutput &output,
                bool floatSingle) {
  const uint32_t oldSp = input.acntx.sp.low, newSp = output.retCntx.sp.low;
  const bool align8 = server.cpu.stackalign >= 8;
  FUZZ_CHECK(newSp <= oldSp - kFrameBytes, "stack pointer %#x above the frame below %#x", newSp, oldSp);
  if (align8)
    FUZZ_CHECK(newSp % 8 == 0, "stack pointer %#x not 8-byte aligned", newSp);
  FUZZ_CHECK(output.numArgs == input.numArgs, "%u locations for %u arguments", output.numArgs, input.numArgs);

  Occupied taken;
  if (!gadr_is_invalid(&output.reEntrant.address)) {
    FUZZ_CHECK(output.reEntrant.isReg && output.reEntrant.address.low <= 1, "result address in %s %#x",
               output.reEntrant.isReg ? "register" : "memory", output.reEntrant.address.low);
    taken.take_register(output.reEntrant.address.low, 0xffffffff);
  }
  for (uint32_t i = 0; i < output.numArgs; ++i) {
    const ArgTypeInfo &arg = input.args[i];
    const ArgLocation &l = output.locations[i];
    const uint32_t a = l.address.low, words = words_of(arg);
    const bool doubleWord = align8 && arg.alignment > 4;
    if (!l.isReg) {
      FUZZ_CHECK(a >= newSp && a - newSp + 4ull * words <= oldSp - kFrameBytes - newSp,
                 "argument %u of %u words at %#x outside the stack %#x-%#x", i, words, a, newSp,
                 oldSp - kFrameBytes);
      FUZZ_CHECK(!doubleWord || a % 8 == 0, "argument %u of alignment %u at %#x", i, arg.alignment, a);
      taken.take_stack(a, words, i);
    } else if (a >= ARM_ARG_VFP_FIRST) {
      uint32_t count = arg.bt == 10 || floatSingle ? 1 : 2;
      FUZZ_CHECK(arg.info.vvc == 8, "argument %u of value class %d in VFP register %u", i, arg.info.vvc, a);
      FUZZ_CHECK(a + count - 1 <= ARM_ARG_VFP_LAST, "argument %u in VFP register %u past the last", i, a);
      FUZZ_CHECK(count == 1 || (a - ARM_ARG_VFP_FIRST) % 2 == 0, "double argument %u in odd register %u", i,
                 a);
      for (uint32_t r = 0; r < count; ++r)
        taken.take_register(a + r, i);
    } else {
      FUZZ_CHECK(a <= 3, "argument %u in register %u", i, a);
      FUZZ_CHECK(!doubleWord || a % 2 == 0, "argument %u of alignment %u starts at r%u", i, arg.alignment, a);
      uint32_t inRegisters = words < 4 - a ? words : 4 - a;
      for (uint32_t r = 0; r < inRegisters; ++r)
        taken.take_register(a + r, i);
      // The part beyond r3 lies at the bottom of the stack, which is still empty then.
      taken.take_stack(newSp, words - inRegisters, i);
    }
  }
  taken.check_stack();
}

void check_result_registers(Server &server, const gadr &proc, const char *layout) {
  ProcInfoRecord info;
  info.procAdr = proc;
  RegisterList regs;
  uint32_t maxSize = 0;
  FUZZ_CHECK(server.GetStructReturnRegs(info, layout, regs, maxSize) == 1, "GetStructReturnRegs refused");
  FUZZ_CHECK(regs.count >= 1 && regs.count <= kVfpCount, "%u result registers", regs.count);
  uint32_t total = 0;
  for (uint32_t i = 0; i < regs.count; ++i) {
    const RegisterListEntry &r = regs.list[i];
    if (regs.count == 1 && r.regnum == 0)
      FUZZ_CHECK(r.size == 4, "r0 of %u bytes", r.size);
    else
      FUZZ_CHECK(r.regnum == ARM_ARG_VFP_FIRST + i && r.size > 0, "result register %u: %u/%u", i, r.regnum,
                 r.size);
    total += r.size;
  }
  FUZZ_CHECK(total == maxSize, "maxSize %u for %u bytes of registers", maxSize, total);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // One server for the run, as in a session: procRetAlignment keeps the kinds of earlier calls.
  static STPTransport *transport = new STPTransport();  // never connected
  static Server *server = new Server(transport);
  // Each failed call back prints a transport error on standard output; libFuzzer reports on
  // standard error.
  static const bool quiet = freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  FuzzedDataProvider in(data, size);

  server->fEabi = in.ConsumeBool();
  server->fHardFloatExec = in.ConsumeBool();
  server->cpu.stackalign = static_cast<int8_t>(in.ConsumeBool() ? 8 : 4);
  static const char *const fputypes[] = {"single", "floatsingle", "FloatSingle", "SINGLE", "hard", ""};
  int fputype = in.ConsumeIntegralInRange<int>(0, 6);

  CallProcInput input;
  input.procAdr = gadr_from_u32(0x8000 + 4 * in.ConsumeIntegralInRange<uint32_t>(0, 7));
  input.usesHardwareFP = in.ConsumeBool();
  input.fputypeSet = fputype < 6;
  if (input.fputypeSet)
    input.fputype = gen_strdup(fputypes[fputype]);
  const bool floatSingle = input.fputypeSet && gen_strcasecmp(fputypes[fputype], "floatsingle") == 0;
  // Room below the stack pointer for every argument of the largest size.
  input.acntx.sp = gadr_from_u32(0x01000000 + 4 * in.ConsumeIntegralInRange<uint32_t>(0, 0x3fffff));
  input.acntx.pc = gadr_from_u32(0x8800);
  if (in.ConsumeBool())
    fill_arg(in, input.reEntrant, in.ConsumeIntegralInRange<int32_t>(1, 9));
  input.numArgs = in.ConsumeIntegralInRange<uint32_t>(0, 32);
  input.firstUnnamedArgument =
      in.ConsumeBool() ? 0xffffffff : in.ConsumeIntegralInRange<uint32_t>(0, input.numArgs + 1);
  input.args = input.numArgs ? new ArgTypeInfo[input.numArgs] : nullptr;
  for (uint32_t i = 0; i < input.numArgs; ++i)
    fill_arg(in, input.args[i], in.ConsumeBool() ? 8 : in.ConsumeIntegralInRange<int32_t>(0, 9));

  CallProcOutput output;
  int answer = server->CallProcedure(input, output);
  if (answer == 0)
    FUZZ_CHECK(output.failureReport && *output.failureReport, "refused without a report");
  else
    check_call(*server, input, output, floatSingle);

  // The result's registers for the procedure just called, and for one that may never have been.
  const char *layout = input.reEntrant.extraTypeInfo;
  check_result_registers(*server, input.procAdr, layout);
  check_result_registers(*server, gadr_from_u32(0x9000), layout);
  return 0;
}
