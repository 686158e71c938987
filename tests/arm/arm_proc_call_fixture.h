// Procedure calls for the tests: argument kinds with their layouts, a call built from them, and an
// ARM service on a scripted debugger that places a call and describes the places as text.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "arm/arm_proc_call.h"
#include "arm_script_inproc.h"
#include "general/gen_core.h"
#include "general/gen_string.h"

inline constexpr uint32_t kSp = 0x20000;
inline constexpr uint32_t kProc = 0x8000;

// An argument or result: its value class, base type, size and alignment, and a layout text.
struct Arg {
  int32_t vvc;
  int32_t bt;
  uint32_t size, alignment;
  const char *layout;
};

inline const Arg I{1, 7, 4, 4, nullptr};      // int
inline const Arg LL{1, 17, 8, 8, nullptr};    // long long
inline const Arg F{8, 10, 4, 4, nullptr};     // float
inline const Arg D{8, 11, 8, 8, nullptr};     // double
inline const Arg S4{4, 12, 4, 4, nullptr};    // struct of one int
inline const Arg S8{4, 12, 8, 4, nullptr};    // struct of two ints
inline const Arg S12{4, 12, 12, 4, nullptr};  // struct of three ints
inline const Arg V{4, 45, 16, 8, nullptr};    // a NEON vector
inline const char *const kTwoFloats =
    R"({"size":8,"bt":12,"members":[{"size":4,"offset":0,"bt":10},{"size":4,"offset":4,"bt":10}]})";
inline const char *const kTwoDoubles =
    R"({"size":16,"bt":12,"members":[{"size":8,"offset":0,"bt":11},{"size":8,"offset":8,"bt":11}]})";
inline const char *const kFourFloats = R"({"size":16,"bt":12,"members":[{"size":4,"offset":0,"bt":10},)"
                                       R"({"size":4,"offset":4,"bt":10},{"size":4,"offset":8,"bt":10},)"
                                       R"({"size":4,"offset":12,"bt":10}]})";
inline const Arg HF2{4, 12, 8, 4, kTwoFloats};
inline const Arg HD2{4, 12, 16, 8, kTwoDoubles};
inline const Arg HF4{4, 12, 16, 4, kFourFloats};

struct Call {
  std::vector<Arg> args;
  uint32_t firstUnnamed = 1000;  // all named
  bool hardFp = true;
  const char *fputype = nullptr;
  Arg result{0, 0, 0, 0, nullptr};  // vvc 0: none
};

inline void fill(ArgTypeInfo &info, const Arg &a) {
  info.info.vvc = a.vvc;
  info.bt = a.bt;
  info.info.byteSize = a.size;
  info.info.byteSize64 = a.size;
  info.alignment = a.alignment;
  info.extraTypeInfo = a.layout ? gen_strdup(a.layout) : nullptr;
}

inline void fill(CallProcInput &in, const Call &c) {
  in.procAdr = gadr_from_u32(kProc);
  in.numArgs = static_cast<uint32_t>(c.args.size());
  in.firstUnnamedArgument = c.firstUnnamed;
  in.args = c.args.empty() ? nullptr : new ArgTypeInfo[c.args.size()];
  for (size_t i = 0; i < c.args.size(); ++i)
    fill(in.args[i], c.args[i]);
  fill(in.reEntrant, c.result);
  in.acntx.pc = gadr_from_u32(0x8800);
  in.acntx.sp = gadr_from_u32(kSp);
  in.usesHardwareFP = c.hardFp;
  in.fputype = c.fputype ? gen_strdup(c.fputype) : nullptr;
  in.fputypeSet = c.fputype != nullptr;
}

// "r<n>" for a core register, "s<n>" for a VFP register (S n = 245 + n), "sp+<offset>" for a stack
// slot from the call's stack pointer, "-" for no location.
inline std::string where(const ArgLocation &l, uint32_t newSp) {
  char text[32];
  uint32_t a = l.address.low;
  if (gadr_is_invalid(&l.address))
    return "-";
  if (l.isReg && a >= 245)
    snprintf(text, sizeof text, "s%u", a - 245);
  else if (l.isReg)
    snprintf(text, sizeof text, "r%u", a);
  else
    snprintf(text, sizeof text, "sp+%u", a - newSp);
  return text;
}

struct Placed {
  int ret = 0;
  std::string args;  // locations joined by blanks
  std::string result;
  std::string failure;
  uint32_t newSp = 0;
  std::vector<std::pair<uint32_t, uint32_t>> words;  // PutUint32 address, value
};

struct ProcCallPair : ArmScriptPair {
  std::vector<std::pair<uint32_t, uint32_t>> words;
  bool lowered = false;
  ProcCallPair(bool eabi = true, int stackalign = 8) {
    server->fEabi = eabi;
    server->cpu.stackalign = static_cast<int8_t>(stackalign);
    script.reg(14, 0x8123);
    pair.debugger->answers["PutUint32"] = [this](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
      EXPECT_EQ(m.getU4(d.peer("space")), 64u);
      uint32_t adr = d.getAddress(m, "adr").low;
      words.emplace_back(adr, m.getU4(d.peer("word")));
      if (reply)
        reply->putU4(d.tag("ret"), 1);
    };
  }
  void lowerReturnPointer() {
    server->supportBitsInProcInfoRecord = 1;
    pair.debugger->answers["GetProcInfo"] = [](DebuggerSide &d, STPMessage &, STPMessage *reply) {
      uint32_t s = reply->beginStruct(d.tag("ret"));
      reply->putU4(d.tag("dbgVersion"), 0xffff);
      reply->putU1(d.tag("fIsClassMethod"), 1);
      reply->putU1(d.tag("fReturnPointerLowered"), 1);
      reply->endStruct(s);
    };
  }
  Placed place(const Call &c) {
    CallProcInput in;
    fill(in, c);
    CallProcOutput out;
    words.clear();
    Placed p;
    p.ret = server->CallProcedure(in, out);
    p.newSp = out.retCntx.sp.low;
    for (uint32_t i = 0; i < out.numArgs && p.ret; ++i)
      p.args += (i ? " " : "") + where(out.locations[i], p.newSp);
    p.result = where(out.reEntrant, p.newSp);
    p.failure = out.failureReport ? out.failureReport : "";
    p.words = words;
    return p;
  }
  // GetStructReturnRegs as "<regnum>/<size> ... max <maxSize>".
  std::string resultRegs(const char *layout, uint32_t proc = kProc) {
    ProcInfoRecord info;
    info.procAdr = gadr_from_u32(proc);
    RegisterList regs;
    uint32_t maxSize = 99;
    EXPECT_EQ(server->GetStructReturnRegs(info, layout, regs, maxSize), 1);
    std::string text;
    for (uint32_t i = 0; i < regs.count; ++i)
      text += std::to_string(regs.list[i].regnum) + "/" + std::to_string(regs.list[i].size) + " ";
    return text + "max " + std::to_string(maxSize);
  }
};
