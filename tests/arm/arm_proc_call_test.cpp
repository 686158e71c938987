// Argument and result placement of procedure calls into the target, and the start of the call,
// against a scripted debugger.
#include <stdio.h>
#include <string.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arm_proc_call_fixture.h"

// Compares the text form of the locations, so a failure shows the whole placement of a call.
TEST(ArmCallProcedure, PlacesArgumentsAfterTheProcedureCallStandard) {
  // Eight doubles or sixteen floats use up s0 to s15, and four ints use up r0 to r3, so whatever
  // follows has to go to the stack.
  std::vector<Arg> eightDoubles(8, D), fourInts(4, I), sixteenFloats(16, F);
  // Takes its first list by value and appends to that copy, which leaves the shared lists above
  // unchanged for the other cases.
  auto cat = [](std::vector<Arg> a, const std::vector<Arg> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char *what;
    bool eabi;
    // Filled in the order arguments, index of the first unnamed one, hard FP, FPU type. In {{I, D,
    // D}, 1} the doubles are varargs: the first takes the even pair r2 and r3, the second the
    // stack.
    Call call;
    // A split argument shows only its first location. For two ints, a 12-byte structure and an
    // int, the structure has r2, r3 and the word at sp+0, which is why the last int is at sp+4.
    const char *places;
  } cases[] = {
      {"int, double, int", true, {{I, D, I}}, "r0 s0 r1"},
      {"float, double, float back-fills", true, {{F, D, F}}, "s0 s2 s1"},
      {"long long after an int skips r1", true, {{I, LL}}, "r0 r2"},
      {"doubles in core registers without hard FP", true, {{F, D}, 1000, false}, "r0 r2"},
      {"varargs doubles never in VFP registers", true, {{I, D, D}, 1}, "r0 r2 sp+0"},
      {"12-byte structure split over r2, r3 and the stack", false, {{I, I, S12, I}}, "r0 r1 r2 sp+4"},
      {"no splitting once the stack is used", true, {{I, I, I, I, I, S8}}, "r0 r1 r2 r3 sp+0 sp+4"},
      {"with EABI a 12-byte structure may still split", true, {{I, I, S12}}, "r0 r1 r2"},
      {"17 floats: the last on the stack",
       true,
       {cat(sixteenFloats, {F})},
       "s0 s1 s2 s3 s4 s5 s6 s7 s8 s9 s10 s11 s12 s13 s14 s15 sp+0"},
      {"no back-fill once a VFP argument went to the stack",
       true,
       {cat(cat({F}, eightDoubles), {F})},
       "s0 s2 s4 s6 s8 s10 s12 s14 sp+0 sp+8"},
      {"a double on the stack keeps 8-byte alignment",
       true,
       {cat(cat(fourInts, {I}), cat(eightDoubles, {D}))},
       "r0 r1 r2 r3 sp+0 s0 s2 s4 s6 s8 s10 s12 s14 sp+8"},
      {"a double-word structure after stack arguments keeps 8-byte alignment",
       true,
       {cat(sixteenFloats, {F, I, {4, 12, 16, 8, nullptr}})},
       "s0 s1 s2 s3 s4 s5 s6 s7 s8 s9 s10 s11 s12 s13 s14 s15 sp+0 r0 sp+8"},
      {"FPU type single: doubles in core registers", true, {{F, D, F}, 1000, false, "single"}, "s0 r0 s1"},
      {"FPU type single: a double on the stack leaves VFP registers open",
       true,
       {{I, I, I, D, F}, 1000, false, "single"},
       "r0 r1 r2 sp+0 s0"},
      {"FPU type floatsingle: doubles as singles", true, {{D, D}, 1000, false, "FloatSingle"}, "s0 s1"},
      {"small structures in core registers", true, {{S4, S8, I}}, "r0 r1 r3"},
  };
  // The pair is built anew per case because the EABI choice is made in its constructor.
  for (const Case &c : cases) {
    ProcCallPair p(c.eabi);
    Placed placed = p.place(c.call);
    EXPECT_EQ(placed.ret, 1) << c.what;
    EXPECT_EQ(placed.args, c.places) << c.what;
  }
}

// A result returned through memory needs a hidden pointer, which takes a core register and moves
// the arguments along. The second half checks the three words stored above the stack arguments.
TEST(ArmCallProcedure, ResultLocationAndTheCallFrame) {
  struct Case {
    const char *what;
    bool lowered;
    Call call;
    // The result is the register of the hidden pointer, or "-" when there is none. With the
    // pointer in r0 two ints move to r1 and r2; a lowered pointer leaves r0 to the first argument
    // and pushes only the second int, to r2.
    const char *result, *places;
  } cases[] = {
      {"an 8-byte structure comes back through memory named in r0",
       false,
       {{I, I}, 1000, true, nullptr, S8},
       "r0",
       "r1 r2"},
      {"a 4-byte structure comes back in r0", false, {{I}, 1000, true, nullptr, S4}, "-", "r0"},
      {"a lowered return pointer travels in r1", true, {{I, I}, 1000, true, nullptr, S8}, "r1", "r0 r2"},
      {"a homogeneous result in VFP registers takes no hidden pointer",
       false,
       {{I}, 1000, true, nullptr, HD2},
       "-",
       "r0"},
      {"without hard FP the same result goes through memory",
       false,
       {{I}, 1000, false, nullptr, HD2},
       "r0",
       "r1"},
  };
  for (const Case &c : cases) {
    ProcCallPair p;
    // The answer to GetProcInfo has to be in place before the call is placed, as it decides the
    // register of the hidden pointer.
    if (c.lowered)
      p.lowerReturnPointer();
    Placed placed = p.place(c.call);
    EXPECT_EQ(placed.ret, 1) << c.what;
    EXPECT_EQ(placed.result, c.result) << c.what;
    EXPECT_EQ(placed.args, c.places) << c.what;
  }

  // The frame: after the stack arguments, the caller's PC, LR and SP; the stack pointer keeps
  // 8-byte alignment and reserves every argument's slot.
  ProcCallPair p;
  // Without hard FP the fifth int is at sp+0 and the double, aligned to 8, at sp+8 to sp+15. The
  // frame therefore starts at sp+16.
  Placed placed = p.place({{I, I, I, I, I, D}, 1000, false});
  EXPECT_EQ(placed.args, "r0 r1 r2 r3 sp+0 sp+8");
  EXPECT_EQ(placed.newSp % 8, 0u);
  EXPECT_EQ(placed.words,
            (std::vector<std::pair<uint32_t, uint32_t>>{
                {placed.newSp + 16, 0x8800}, {placed.newSp + 20, 0x8123}, {placed.newSp + 24, kSp}}));
  // The last frame word is at sp+24 and ends at sp+28, which must not reach into the caller's
  // stack above kSp.
  EXPECT_LE(placed.newSp + 28, kSp);

  ProcCallPair noLr;
  // Drops the LR value that the fixture's constructor set, so that reading it fails.
  noLr.script.registers.clear();
  Placed unread = noLr.place({{I}});
  ASSERT_EQ(unread.words.size(), 3u);
  EXPECT_EQ(unread.words[1].second, 0u);  // an unreadable LR is written as 0
}

// The refusal depends on the argument having to travel in VFP registers: the same two-float
// structure is accepted once it is a vararg or hard FP is off.
TEST(ArmCallProcedure, RefusesAggregatesInVfpRegistersAndVectors) {
  struct Case {
    const char *what;
    Call call;
    int ret;
    // Compared as exact text, including the blank at the end; a call that succeeds has to leave
    // the report empty.
    const char *failure;
  } cases[] = {
      {"two-float structure", {{I, HF2}}, 0, "Unable to complete procedure call with HFA/HVA parameters. "},
      {"vector", {{V}}, 0, "Unable to complete procedure call with NEON parameters. "},
      {"two-float structure without hard FP goes in core registers", {{I, HF2}, 1000, false}, 1, ""},
      {"two-float structure as a vararg", {{I, HF2}, 1}, 1, ""},
  };
  for (const Case &c : cases) {
    ProcCallPair p;
    Placed placed = p.place(c.call);
    EXPECT_EQ(placed.ret, c.ret) << c.what;
    EXPECT_EQ(placed.failure, c.failure) << c.what;
  }
}

TEST(ArmGetStructReturnRegs, HomogeneousResultsInVfpRegistersElseR0) {
  // Two vectors of 2 bytes, each smaller than one 4-byte S register.
  const char *vectorsOf2 =
      R"({"size":4,"bt":12,"members":[{"size":2,"offset":0,"bt":45},{"size":2,"offset":2,"bt":45}]})";
  // Four vectors of 32 bytes make 128 bytes, or 32 S registers, twice the 16 available for
  // results.
  const char *vectorsOf32 = R"({"size":128,"bt":12,"members":[{"size":32,"offset":0,"bt":45},)"
                            R"({"size":32,"offset":32,"bt":45},{"size":32,"offset":64,"bt":45},)"
                            R"({"size":32,"offset":96,"bt":45}]})";
  const char *vectorsOf16 =
      R"({"size":32,"bt":12,"members":[{"size":16,"offset":0,"bt":45},{"size":16,"offset":16,"bt":45}]})";
  struct Case {
    const char *what;
    // Both must be true for a result in VFP registers; with either one false even two doubles fall
    // back to r0.
    bool eabi, hardFloatExec;
    const char *layout;
    // Register 245 is s0. Two doubles fill 16 bytes, listed as four S registers of 4 bytes, 245 to
    // 248. The fallback is one 4-byte entry for register 0.
    const char *regs;
  } cases[] = {
      {"two doubles", true, true, kTwoDoubles, "245/4 246/4 247/4 248/4 max 16"},
      {"four floats", true, true, kFourFloats, "245/4 246/4 247/4 248/4 max 16"},
      {"two floats", true, true, kTwoFloats, "245/4 246/4 max 8"},
      {"two 16-byte vectors", true, true, vectorsOf16,
       "245/4 246/4 247/4 248/4 249/4 250/4 251/4 252/4 max 32"},
      {"vectors below 4 bytes", true, true, vectorsOf2, "0/4 max 4"},
      {"more than 16 registers", true, true, vectorsOf32, "0/4 max 4"},
      {"a soft-float executable", true, false, kTwoDoubles, "0/4 max 4"},
      {"without EABI", false, true, kTwoDoubles, "0/4 max 4"},
      {"no layout", true, true, nullptr, "0/4 max 4"},
      {"not JSON", true, true, "{", "0/4 max 4"},
  };
  for (const Case &c : cases) {
    ProcCallPair p(c.eabi);
    p.server->fHardFloatExec = c.hardFloatExec;
    EXPECT_EQ(p.resultRegs(c.layout), c.regs) << c.what;
  }

  ProcCallPair lowered;
  lowered.lowerReturnPointer();
  // A lowered return pointer gives an empty list and a maximum size of 0, even for a layout that
  // would otherwise fit VFP registers. The helper presets the size to 99, so the 0 was really
  // written.
  EXPECT_EQ(lowered.resultRegs(kTwoDoubles), "max 0");
}

// The floating-point kind of a call is remembered by procedure address and outranks
// fHardFloatExec, which decides only for a procedure that was not called.
TEST(ArmGetStructReturnRegs, TakesTheFloatingPointKindOfTheCallToThatProcedure) {
  ProcCallPair p;
  p.server->fHardFloatExec = true;
  Call soft{{I}, 1000, false, nullptr, HD2};
  soft.result.layout = kTwoDoubles;
  Call hard = soft;
  hard.hardFp = true;
  CallProcInput in;
  fill(in, soft);
  // Filling the input sets the address to kProc, so the other address must be stored afterwards.
  // For the same reason this call can't go through place.
  in.procAdr = gadr_from_u32(0x9000);
  CallProcOutput out;
  ASSERT_EQ(p.server->CallProcedure(in, out), 1);  // a soft-float call to 0x9000
  EXPECT_EQ(p.place(hard).ret, 1);                 // then a hard-float call to kProc
  EXPECT_EQ(p.resultRegs(kTwoDoubles, 0x9000), "0/4 max 4");
  EXPECT_EQ(p.resultRegs(kTwoDoubles, kProc), "245/4 246/4 247/4 248/4 max 16");
  EXPECT_EQ(p.resultRegs(kTwoDoubles, 0xa000), "245/4 246/4 247/4 248/4 max 16");  // never called
  // With no remembered call for 0xa000, the changed flag shows at once in its answer.
  p.server->fHardFloatExec = false;
  EXPECT_EQ(p.resultRegs(kTwoDoubles, 0xa000), "0/4 max 4");
}

// Checks bounds rather than exact places. The fixed seed repeats the same calls in each run, so a
// round number in a failure message can be reproduced.
TEST(ArmCallProcedure, RandomCallsPlaceEveryArgumentInAnArgumentRegisterOrTheReservedStack) {
  // None of these has a layout or is a vector, so no call is refused for HFA, HVA or NEON
  // parameters and the loop can insist on success. The 20-byte and the 2-byte structure add a
  // doubleword alignment and a size below one word.
  const Arg kinds[] = {I, LL, F, D, S4, S8, S12, {4, 12, 20, 8, nullptr}, {4, 12, 2, 2, nullptr}};
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    Call call;
    size_t n = random() % 24;
    for (size_t i = 0; i < n; ++i)
      call.args.push_back(kinds[random() % (sizeof kinds / sizeof kinds[0])]);
    // Half of the rounds name all arguments. The others draw 0 to 24, which covers calls with only
    // varargs as well as an index past the last argument.
    call.firstUnnamed = random() % 2 ? 1000 : static_cast<uint32_t>(random() % 25);
    call.hardFp = random() % 2;
    const char *types[] = {nullptr, "single", "floatsingle"};
    call.fputype = types[random() % 3];
    bool eabi = random() % 2;
    ProcCallPair p(eabi, random() % 2 ? 8 : 4);
    CallProcInput in;
    fill(in, call);
    CallProcOutput out;
    ASSERT_EQ(p.server->CallProcedure(in, out), 1);
    uint32_t newSp = out.retCntx.sp.low;
    ASSERT_EQ(out.numArgs, n);
    ASSERT_EQ(p.words.size(), 3u);
    uint32_t frame = p.words[0].first;  // the frame follows the stack arguments
    // The frame is three words, 12 bytes, and has to end at or below the caller's stack pointer.
    EXPECT_LE(frame + 12, kSp) << round;
    for (uint32_t i = 0; i < n; ++i) {
      const ArgLocation &l = out.locations[i];
      uint32_t a = l.address.low;
      if (l.isReg) {
        // Core registers r0 to r3, or 245 to 260 for s0 to s15.
        EXPECT_TRUE(a <= 3 || (a >= 245 && a <= 260)) << round << " arg " << i << " reg " << a;
      } else {
        EXPECT_GE(a, newSp) << round << " arg " << i;
        // The size is rounded up to whole words, so a 2-byte structure counts as 4 bytes. The slot
        // must end before the frame, or the saved PC, LR and SP would overlap it.
        EXPECT_LE(a + (call.args[i].size + 3) / 4 * 4, frame) << round << " arg " << i;
      }
    }
  }
}

namespace {

// The procedures' start addresses carry no Thumb bit; the instruction set is given separately when
// the procedures are registered with the script.
constexpr uint32_t kCurrent = 0x8000, kTarget = 0x9000, kTargetEnd = 0x9100, kBreak = 0xa000,
                   kBreak2 = 0xb000;

// One start of a call: the instruction sets of the current and the target procedure, how the
// target can return, and the status registers before and after.
struct StartCase {
  const char *what;
  bool curThumb, tgtThumb;
  uint32_t archClass;
  bool endsInBx, withBreak2;
  std::optional<uint32_t> cpsr, epsr;  // before; absent: unreadable
  int ret;
  // An unset value means that the register is missing from the script afterwards. For a refused
  // start lr is unset, as nothing may have been written to it.
  std::optional<uint32_t> cpsrAfter, epsrAfter, lr;  // absent: not written
};

}  // namespace

TEST(ArmSetCallProc, SetsTheInstructionSetItStateAndTheCallRegisters) {
  // The IT state bits, 26 to 25 and 15 to 10, which CPSR and EPSR hold in the same positions. A
  // start from Thumb code with CPSR 0x0600fc30 must end at 0x10 for an A32 target: the IT bits and
  // the T bit 0x20 are gone and the mode bits stay.
  const uint32_t it = 0x0600fc00;
  StartCase cases[] = {
      {"A32 to Thumb on class 3 without BX and an A32 return",
       false,
       true,
       3,
       false,
       false,
       0x10,
       {},
       0,
       0x10,
       {},
       {}},
      {"class 3 with a BX at the end interworks", false, true, 3, true, false, 0x10, {}, 1, 0x30, {}, kBreak},
      {"class 4 takes adrBreak2 with its Thumb bit",
       false,
       true,
       4,
       false,
       true,
       0x10,
       {},
       1,
       0x30,
       {},
       kBreak2 | 1},
      {"Thumb to Thumb before IT state: no CPSR write",
       true,
       true,
       4,
       false,
       true,
       0x30 | it,
       {},
       1,
       0x30 | it,
       {},
       kBreak2 | 1},
      {"Thumb to A32 clears T and the IT bits",
       true,
       false,
       12,
       false,
       true,
       0x30 | it,
       {},
       1,
       0x10,
       {},
       kBreak},
      {"M profile clears the IT bits in EPSR",
       true,
       true,
       9,
       false,
       true,
       {},
       0x01000000 | it,
       1,
       {},
       0x01000000,
       kBreak2 | 1},
      {"an unreadable CPSR", false, true, 12, false, true, {}, {}, 0, {}, {}, {}},
  };
  for (const StartCase &c : cases) {
    ProcCallPair p;
    p.server->cpuMinorSeries = c.archClass;
    p.server->cpu.PcRegNo = 15;
    p.server->cpu.SpRegNo = 13;
    // The pc lies in the "caller" procedure, whose Thumb flag thereby stands for the current
    // instruction set.
    p.script.pc = kCurrent;
    p.script.proc(kCurrent, kCurrent + 0x100, std::string("caller"), c.curThumb);
    p.script.proc(kTarget, kTargetEnd, std::string("target"), c.tgtThumb);
    // The return address must suit the target's way back: kBreak is A32 code and kBreak2 Thumb
    // code, so LR gets 0xa000 or, with the Thumb bit, 0xb001.
    p.script.proc(kBreak, kBreak + 0x10, std::string("break"), 0);
    p.script.proc(kBreak2, kBreak2 + 0x10, std::string("break2"), 1);
    p.script.specials[2] = kBreak;
    // 0xffffffff stands for a debugger without a second break address.
    p.script.specials[3] = c.withBreak2 ? kBreak2 : 0xffffffff;
    // The return instruction must be the last one of the target: 2 bytes before its end for Thumb,
    // 4 bytes for A32.
    if (c.endsInBx && c.tgtThumb)
      p.script.code(kTargetEnd - 2, {0x4770}, true);  // bx lr
    else if (c.endsInBx)
      p.script.code(kTargetEnd - 4, {0xe12fff1e}, false);
    // Removes the LR value set by the fixture, so an LR found later was written by SetCallProc. It
    // has to come before the status registers are stored.
    p.script.registers.clear();
    if (c.cpsr)
      p.script.reg(40, *c.cpsr);
    if (c.epsr)
      p.script.reg(529, *c.epsr);
    EXPECT_EQ(p.server->SetCallProc(gadr_from_u32(kTarget), gadr_from_u32(0x7000), 0), c.ret) << c.what;
    // Looks the register up without creating it, so "not written" stays distinct from a written 0.
    auto reg = [&](uint16_t n) -> std::optional<uint32_t> {
      auto r = p.script.registers[0].find(n);
      return r == p.script.registers[0].end() ? std::nullopt : std::optional<uint32_t>(r->second);
    };
    EXPECT_EQ(reg(40), c.cpsrAfter) << c.what;
    EXPECT_EQ(reg(529), c.epsrAfter) << c.what;
    EXPECT_EQ(reg(14), c.lr) << c.what;
    // PC and SP are set only when the start succeeds; a refused start leaves both unwritten.
    EXPECT_EQ(reg(15), c.ret ? std::optional<uint32_t>(kTarget) : std::nullopt) << c.what;
    EXPECT_EQ(reg(13), c.ret ? std::optional<uint32_t>(0x7000) : std::nullopt) << c.what;
  }
}

TEST(ArmSetCallProc, AFailedRegisterWriteAnswersZero) {
  // Tries the failure at three registers in turn, so the check of the last write covers a stop at
  // PC, at LR and at SP.
  for (uint16_t failing : {15, 14, 13}) {
    ProcCallPair p;
    p.server->cpuMinorSeries = 12;
    p.server->cpu.PcRegNo = 15;
    p.server->cpu.SpRegNo = 13;
    p.script.specials[2] = kBreak;
    std::vector<uint16_t> written;
    // Replaces the script's own answer, so the writes are only noted in their order and the chosen
    // register reports failure with 0.
    p.pair.debugger->answers["PutReg_Ind"] = [&](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
      uint16_t reg = m.getU2(d.peer("reg"));
      written.push_back(reg);
      reply->putU4(d.tag("ret"), reg == failing ? 0 : 1);
    };
    EXPECT_EQ(p.server->SetCallProc(gadr_from_u32(kTarget), gadr_from_u32(0x7000), 0), 0) << failing;
    EXPECT_EQ(written.back(), failing);  // nothing is written after the failure
  }
}

TEST(ArmResultRegisters, NamesOfTheResultRegisters) {
  ProcCallPair p;
  char *name = nullptr;
  EXPECT_EQ(p.server->GetRegularReturnReg(0, name), 1);
  EXPECT_STREQ(name, "$result");
  // The name is handed over to the caller, who frees it with the general allocator.
  gen_free_fn(name);
  ProcInfoRecord info;
  FPReturnInfoOutput out;
  // Preset to a nonzero value so that a write of 0 by the call would show.
  out.doNotCache = 1;
  EXPECT_EQ(p.server->GetFPReturnInfo(info, "hard", 11, out), 1);
  EXPECT_STREQ(out.hardwareReg, "s0");
  EXPECT_STREQ(out.regularReg, "r0");
  EXPECT_STREQ(out.doubleReg, "d0");
  EXPECT_EQ(out.ldoubleReg, nullptr);
  EXPECT_EQ(out.doSpecial, 1);
  EXPECT_EQ(out.doNotCache, 1);  // untouched
}

namespace {

// A structure of 1 to 6 members of one random kind (float, double, a vector of 2 to 32 bytes or an
// int) at packed or gapped offsets, as layout text.
std::string randomLayout(std::mt19937 &random, uint32_t *size) {
  // Pairs of base type and member size: 10 is float, 11 double, 45 a vector and 7 int, which can't
  // form a floating-point aggregate.
  static const struct {
    int bt;
    uint32_t size;
  } kinds[] = {{10, 4}, {11, 8}, {45, 2}, {45, 8}, {45, 16}, {45, 32}, {7, 4}};
  const auto &kind = kinds[random() % (sizeof kinds / sizeof kinds[0])];
  // Five and six members go beyond the four that a homogeneous aggregate may have, so the fallback
  // is drawn too.
  int members = 1 + static_cast<int>(random() % 6);
  std::string text = "[";
  uint32_t offset = 0;
  for (int m = 0; m < members; ++m) {
    text += (m ? "," : "") + std::string("{\"size\":") + std::to_string(kind.size) +
            ",\"offset\":" + std::to_string(offset) + ",\"bt\":" + std::to_string(kind.bt) + "}";
    // One time in five a gap of one member's size follows. Three floats with a gap after the
    // second are at 0, 4 and 12, with a total size of 16; a gap after the last member counts in
    // the size as well.
    offset += kind.size * (random() % 5 == 0 ? 2 : 1);
  }
  *size = offset;
  return "{\"size\":" + std::to_string(offset) + ",\"bt\":12,\"members\":" + text + "]}";
}

}  // namespace

TEST(ArmGetStructReturnRegs, RandomLayoutsGiveVfpArgumentRegistersOrR0) {
  std::mt19937 random(777);
  for (int round = 0; round < 400; ++round) {
    uint32_t size = 0;
    std::string layout = randomLayout(random, &size);
    ProcCallPair p(true);
    // The same flag is used below as the hard FP setting of the call, so the query and the call
    // assume one floating-point kind.
    p.server->fHardFloatExec = random() % 2;
    ProcInfoRecord info;
    info.procAdr = gadr_from_u32(kProc);
    RegisterList regs;
    uint32_t maxSize = 0;
    ASSERT_EQ(p.server->GetStructReturnRegs(info, layout.c_str(), regs, maxSize), 1);
    ASSERT_GE(regs.count, 1u) << layout;
    ASSERT_LE(regs.count, 16u) << layout;
    uint32_t total = 0;
    for (uint32_t i = 0; i < regs.count; ++i) {
      uint32_t r = regs.list[i].regnum;
      // Register 0 is accepted only as the single entry of the list; otherwise the registers have
      // to be among s0 to s15.
      EXPECT_TRUE(regs.count == 1 && r == 0 ? true : r >= 245 && r <= 260) << layout << " reg " << r;
      EXPECT_GT(regs.list[i].size, 0u) << layout;
      total += regs.list[i].size;
    }
    // The maximum size is the sum of the entries: 4 for the r0 fallback, 16 for four S registers.
    EXPECT_EQ(total, maxSize) << layout;

    // The same layout as an argument and as the result of a call: every location is an argument
    // register or inside the reserved stack, or the call is refused with a report.
    Call call{{I, Arg{4, 12, size, 4, nullptr}, D},
              1000,
              p.server->fHardFloatExec,
              nullptr,
              Arg{4, 12, size, 8, nullptr}};
    // The pointers refer to the local layout string, which outlives the call; the fixture
    // duplicates the text when it fills the input.
    call.args[1].layout = layout.c_str();
    call.result.layout = layout.c_str();
    Placed placed = p.place(call);
    // A refusal leaves no locations to check, but it must say why.
    if (placed.ret == 0) {
      EXPECT_FALSE(placed.failure.empty()) << layout;
      continue;
    }
    ASSERT_EQ(placed.words.size(), 3u);
    std::istringstream places(placed.args + " " + placed.result);
    std::string place;
    while (places >> place) {
      // The test for 'p' has to come before std::stoi, which would throw on the "p+8" left of
      // "sp+8". A stack place must start below the frame, whose address is that of the first
      // stored word.
      bool ok = place == "-" || place == "r0" || place == "r1" || place == "r2" || place == "r3" ||
                (place[0] == 's' && place[1] != 'p' && std::stoi(place.substr(1)) < 16) ||
                (place.compare(0, 3, "sp+") == 0 &&
                 placed.newSp + std::stoul(place.substr(3)) < placed.words[0].first);
      EXPECT_TRUE(ok) << layout << ": " << place;
    }
  }
}
