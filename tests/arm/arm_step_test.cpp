// Calls, returns, tail calls and safe steps of real A32 and Thumb encodings against a scripted
// debugger: the procedure information, the live registers at the PC and the epilogue starts the
// debugger knows decide between the answers.
#include <stdint.h>

#include <gtest/gtest.h>

#include "arm/arm_fetch.h"
#include "arm_script_inproc.h"

namespace {

// The branch words in the tables encode distances between these addresses: 0xea0003fe at kF
// reaches g only because kG is 0x1000 above kF. Moving one means encoding those words again.
constexpr uint32_t kF = 0x8000, kFEnd = 0x8100, kG = 0x9000, kGEnd = 0x9100;

gadr adr(uint32_t a) { return gadr_from_u32(a); }

// f at kF and g at kG, both in the instruction set given; code at kF.
void twoProcs(ArmTargetModel &s, bool thumb, const std::vector<uint32_t> &code, uint32_t at = kF) {
  // The bool becomes the procedure's instruction set, 1 for Thumb and 0 for A32. f is added first,
  // so g is procs[1], which the stub and veneer tests rely on when they rename it.
  s.proc(kF, kFEnd, std::string("f"), thumb);
  s.proc(kG, kGEnd, std::string("g"), thumb);
  s.code(at, code, thumb);
}

// In these tests ret is 1 for a return, 0 for a jump that might have been one but is not, such as
// mov pc, r3, and -100 for instructions such as bl, b or add.
struct Answers {
  int call, ret, tail;
};

Answers classify(ArmScriptPair &p, uint32_t at) {
  Answers a;
  a.call = p.server->FAtCall(adr(at));
  a.ret = p.server->FAtReturn(adr(at));
  a.tail = p.server->FAtTailCall(adr(at));
  return a;
}

struct Safe {
  int result;
  uint32_t dest;
  uint32_t indirect;
};

// indirect starts at 7, which is neither of the expected values, so a hook that failed to set it
// would show. An invalid destination is turned into ARM_INVALID_ADR so that the tables can compare
// plain numbers.
Safe safeStep(ArmScriptPair &p, uint32_t at, uint32_t low, uint32_t high) {
  gadr dest;
  uint32_t indirect = 7;
  int r = p.server->FSafeInst(adr(at), adr(low), adr(high), 0, dest, indirect);
  return {r, gadr_is_invalid(&dest) ? ARM_INVALID_ADR : dest.low, indirect};
}

}  // namespace

// The script's pc stays unset, so the answers must come from the encoding and the procedure ranges
// alone. Small differences matter: b counts as a call only when it leaves the procedure, subs pc,
// lr returns where sub does not, and ldr pc returns when it pops sp but not when it reads at an
// offset.
TEST(ArmCallsAndReturns, A32InstructionsAwayFromThePc) {
  struct Case {
    const char *what;
    uint32_t word;
    Answers expected;
  } cases[] = {
      {"bl", 0xeb000002, {1, -100, 0}},
      {"blx immediate", 0xfa000002, {1, -100, 0}},
      {"blx r3", 0xe12fff33, {1, -100, 0}},
      {"b inside the procedure", 0xea000002, {0, -100, 0}},
      {"b to another procedure", 0xea0003fe, {1, -100, 1}},  // 0x8000 + 8 + 0xff8 = g
      {"bx lr", 0xe12fff1e, {0, 1, 0}},
      {"mov pc, lr", 0xe1a0f00e, {0, 1, 0}},
      {"mov pc, r3", 0xe1a0f003, {1, 0, 1}},
      {"ldr pc, [sp], #4", 0xe49df004, {0, 1, 0}},
      {"ldr pc, [sp, #4]", 0xe59df004, {0, 0, 0}},
      {"pop {r4, pc}", 0xe8bd8010, {0, 1, 0}},
      {"ldmdb fp, {fp, sp, pc}", 0xe91ba800, {0, 1, 0}},
      {"subs pc, lr, #4", 0xe25ef004, {0, 1, 0}},
      {"sub pc, lr, #4", 0xe24ef004, {0, 0, 0}},
      {"add r0, r1, r2", 0xe0810002, {0, -100, 0}},
  };
  for (const Case &c : cases) {
    // All cases decode at kF, so each needs a new pair, whose constructor resets the decoded
    // record; otherwise the word of the case before could be reused.
    ArmScriptPair p;
    twoProcs(p.script, false, {c.word});
    Answers a = classify(p, kF);
    EXPECT_EQ(a.call, c.expected.call) << c.what;
    EXPECT_EQ(a.ret, c.expected.ret) << c.what;
    EXPECT_EQ(a.tail, c.expected.tail) << c.what;
  }
}

// A Thumb bl counts from its own address plus 4. At kF + 0x10, the pair 0xf000, 0xf808 adds 2 * 8
// and gives kF + 0x24, inside f but not its start, so it is no call. 0xf7ff, 0xfff6 subtracts 0x14
// and gives kF itself, which is recursion.
TEST(ArmCallsAndReturns, ThumbBlInsideItsOwnProcedureIsALongBranchButRecursionIsACall) {
  struct Case {
    const char *what;
    uint32_t at;
    uint32_t first, second;  // bl halfwords
    int call;
  } cases[] = {
      {"bl to a label further on", kF + 0x10, 0xf000, 0xf808, 0},  // dest kF + 0x24
      {"bl to its own start", kF + 0x10, 0xf7ff, 0xfff6, 1},       // dest kF
      {"bl to another procedure", kF + 0x10, 0xf000, 0xfff6, 1},   // dest kF + 0x1000 = kG
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    twoProcs(p.script, true, {c.first, c.second}, c.at);
    EXPECT_EQ(p.server->FAtCall(adr(c.at)), c.call) << c.what;
  }
}

// bx r3 alone does not show whether r3 holds a return address. The answer depends on finding pop
// {r3} earlier in the epilogue, and for that the debugger must say where the epilogue begins.
TEST(ArmCallsAndReturns, ThumbBxR3AfterPoppingR3IsAReturn) {
  struct Case {
    const char *what;
    std::vector<uint32_t> code;  // from kF, bx r3 last
    bool epilogueKnown;
    int call, ret;
  } cases[] = {
      {"pop {r3}; bx r3", {0xbc08, 0x4718}, true, 0, 1},
      {"pop {r3}; add sp, #8; bx r3", {0xbc08, 0xb002, 0x4718}, true, 0, 1},
      {"pop {r4}; bx r3: not the idiom", {0xbc10, 0x4718}, true, 0, 0},
      {"no epilogue start from the debugger", {0xbc08, 0x4718}, false, 0, -100},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    twoProcs(p.script, true, c.code);
    // The bx is the last halfword: with three entries it lies at kF + 4.
    uint32_t bx = kF + 2 * static_cast<uint32_t>(c.code.size() - 1);
    if (c.epilogueKnown)
      p.script.epilogues[bx] = kF;
    EXPECT_EQ(p.server->FAtReturn(adr(bx)), c.ret) << c.what;
    EXPECT_EQ(p.server->FAtCall(adr(bx)), c.call) << c.what;
  }
}

// In A32, pc reads as the instruction's address plus 8, so mov lr, pc at kF + 0x10 leaves kF +
// 0x18 in lr, the address right after the bx. That makes the bx a call, unless the live r2 is that
// same address and the jump merely falls through.
TEST(ArmCallsAndReturns, BxAfterMovLrPcIsACallUnlessTheLiveTargetFollowsIt) {
  struct Case {
    const char *what;
    bool thumb;
    std::vector<uint32_t> code;  // mov lr, pc; bx r2 from kF + 0x10
    std::optional<uint32_t> r2;  // at the PC when set
    int call;
  } cases[] = {
      {"A32 away from the PC", false, {0xe1a0e00f, 0xe12fff12}, std::nullopt, 1},
      {"A32 at the PC, r2 4 bytes ahead", false, {0xe1a0e00f, 0xe12fff12}, kF + 0x18, 0},
      {"A32 at the PC, r2 far away", false, {0xe1a0e00f, 0xe12fff12}, kG, 1},
      {"A32 mov lr, r1 before", false, {0xe1a0e001, 0xe12fff12}, std::nullopt, 0},
      {"Thumb mov lr, pc two instructions before bx r2", true, {0x46fe, 0xbf00, 0x4710}, std::nullopt, 1},
      {"Thumb 32-bit instruction before bx r2", true, {0xf04f, 0x0e00, 0x4710}, std::nullopt, 0},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    twoProcs(p.script, c.thumb, c.code, kF + 0x10);
    // Both layouts put the bx here, after one A32 word or two Thumb halfwords.
    uint32_t bx = kF + 0x14;
    // Live registers count only when pc is at the instruction. Register 40 holds the condition
    // flags, all clear here.
    if (c.r2) {
      p.script.pc = bx;
      p.script.reg(2, *c.r2);
      p.script.reg(40, 0);
    }
    EXPECT_EQ(p.server->FAtCall(adr(bx)), c.call) << c.what;
  }
}

// ne needs Z clear, so with Z set the bl would not execute and is no call.
TEST(ArmCallsAndReturns, AConditionalBlAtThePcWhoseConditionFailsIsNoCall) {
  ArmScriptPair p;
  twoProcs(p.script, false, {0x1b000002});  // blne
  p.script.pc = kF;
  p.script.reg(40, 0x40000000);  // Z set
  EXPECT_EQ(p.server->FAtCall(adr(kF)), 0);
  p.script.reg(40, 0);
  // The address has not changed, so without the reset the record decoded under the old flags could
  // be reused.
  arm_inst_reset(&armDecodedInst);
  EXPECT_EQ(p.server->FAtCall(adr(kF)), 1);
  p.script.pc = kG;  // away from the PC the condition is not looked at
  p.script.reg(40, 0x40000000);
  arm_inst_reset(&armDecodedInst);
  EXPECT_EQ(p.server->FAtCall(adr(kF)), 1);
}

// A known destination is reported even when it is outside the range, and the low end itself counts
// as outside. An instruction that does not branch is safe with an invalid destination. For cbz,
// 0xb110 adds 4 to kF + 4, which gives kF + 8.
TEST(ArmSafeInst, BranchesCompareTheirDestinationWithTheRange) {
  struct Case {
    const char *what;
    bool thumb;
    std::vector<uint32_t> code;
    uint32_t low, high;
    Safe expected;
  } cases[] = {
      {"bl inside", false, {0xeb000002}, kF, kFEnd, {1, kF + 0x10, 0}},
      {"bl outside", false, {0xeb000002}, kF + 0x20, kFEnd, {0, kF + 0x10, 0}},
      {"bl to the range's low end is outside", false, {0xeb000002}, kF + 0x10, kFEnd, {0, kF + 0x10, 0}},
      {"cbz r0", true, {0xb110}, kF, kFEnd, {1, kF + 8, 0}},
      {"mov r1, r2", false, {0xe1a01002}, kF, kFEnd, {1, ARM_INVALID_ADR, 0}},
      {"blx r3 away from the PC", false, {0xe12fff33}, kF, kFEnd, {0, ARM_INVALID_ADR, 1}},
      {"bx lr", false, {0xe12fff1e}, kF, kFEnd, {0, ARM_INVALID_ADR, 1}},
      {"mov pc, r3", false, {0xe1a0f003}, kF, kFEnd, {0, ARM_INVALID_ADR, 1}},
      {"tbb [pc, r0]", true, {0xe8df, 0xf000}, kF, kFEnd, {0, ARM_INVALID_ADR, 1}},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    twoProcs(p.script, c.thumb, c.code);
    Safe s = safeStep(p, kF, c.low, c.high);
    EXPECT_EQ(s.result, c.expected.result) << c.what;
    EXPECT_EQ(s.dest, c.expected.dest) << c.what;
    EXPECT_EQ(s.indirect, c.expected.indirect) << c.what;
  }
}

// None of these has a destination that can be told from the encoding, and pc is unset, so each
// must come back as not safe and indirect.
TEST(ArmSafeInst, EveryOtherWriteOfThePcIsAnIndirectJump) {
  struct Case {
    const char *what;
    bool thumb;
    std::vector<uint32_t> code;
  } cases[] = {
      {"subs pc, lr, #4", false, {0xe25ef004}}, {"add pc, pc, r0", false, {0xe08ff000}},
      {"orr pc, r0, #1", false, {0xe380f001}},  {"eor pc, r0, r1", false, {0xe020f001}},
      {"mvn pc, r0", false, {0xe1e0f000}},      {"rfeia sp!", false, {0xf8bd0a00}},
      {"bxj r0", false, {0xe12fff20}},          {"ldr pc, [r0]", false, {0xe590f000}},
      {"Thumb add pc, r0", true, {0x4487}},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    twoProcs(p.script, c.thumb, c.code);
    Safe s = safeStep(p, kF, kF, kFEnd);
    EXPECT_EQ(s.result, 0) << c.what;
    EXPECT_EQ(s.indirect, 1u) << c.what;
  }
}

// The pc is the highest register, so its word lies at the highest address of the block. With n
// registers that is base + 4 * (n - 1) for ia, base + 4 * n for ib, the base itself for da and
// base - 4 for db; ldmib with three registers therefore reads at base + 12.
TEST(ArmSafeInst, LoadMultipleOfThePcReadsTheWordByItsAddressingMode) {
  struct Case {
    const char *what;
    bool thumb;
    std::vector<uint32_t> code;
    uint16_t baseReg;
    uint32_t slot;  // where the PC word lies, relative to the base
  } cases[] = {
      {"Thumb pop {r4, pc}", true, {0xbd10}, 13, 4},
      {"ldmia sp!, {r4, pc}", false, {0xe8bd8010}, 13, 4},
      {"ldmib r0, {r4, r5, pc}", false, {0xe9908030}, 0, 12},
      {"ldmda r0, {r4, pc}", false, {0xe8108010}, 0, 0},
      {"ldmdb fp, {fp, sp, pc}", false, {0xe91ba800}, 11, static_cast<uint32_t>(-4)},
  };
  const uint32_t base = 0x20000100, target = kF + 0x40;
  for (const Case &c : cases) {
    ArmScriptPair p;
    twoProcs(p.script, c.thumb, c.code);
    // A Thumb target is stored with bit 0 set, and the expected destination has it cleared.
    p.script.put32(base + c.slot, target | (c.thumb ? 1 : 0));
    p.script.pc = kF;
    // When the base is another register, sp points to memory that was never filled, so a read
    // through sp by mistake would not find the target.
    p.script.sp = c.baseReg == 13 ? base : 0x20000800;
    p.script.reg(c.baseReg, base);
    Safe s = safeStep(p, kF, kF, kFEnd);
    EXPECT_EQ(s.result, 1) << c.what;
    EXPECT_EQ(s.dest, target) << c.what;
    EXPECT_EQ(s.indirect, 0u) << c.what;
  }
  // Away from the PC, or with the word unreadable, the destination is unknown.
  ArmScriptPair p;
  // The first query leaves pc unset; the second sets it but puts no word at base - 4.
  twoProcs(p.script, false, {0xe91ba800});
  p.script.reg(11, base);
  EXPECT_EQ(safeStep(p, kF, kF, kFEnd).indirect, 1u);
  p.script.pc = kF;
  Safe s = safeStep(p, kF, kF, kFEnd);
  EXPECT_EQ(s.indirect, 1u);
  EXPECT_EQ(s.dest, ARM_INVALID_ADR);
}

// The range reaches to kGEnd and so contains the stub at kG. The first answer shows that the stub
// is not taken for the destination; the jump goes on through r3, which is known only at the PC.
// Bit 0 of kF + 0x21 marks Thumb and is dropped from the destination.
TEST(ArmSafeInst, BlrStubsNeedTheLiveRegister) {
  ArmScriptPair p;
  twoProcs(p.script, false, {0xeb0003fe});  // bl g
  p.script.procs[1].name = "__zebThumbBLR3";
  Safe away = safeStep(p, kF, kF, kGEnd);
  EXPECT_EQ(away.result, 0);
  EXPECT_EQ(away.indirect, 1u);
  EXPECT_EQ(away.dest, ARM_INVALID_ADR);
  p.script.pc = kF;
  p.script.reg(3, kF + 0x21);
  Safe at = safeStep(p, kF, kF, kGEnd);
  EXPECT_EQ(at.result, 1);
  EXPECT_EQ(at.dest, kF + 0x20);
  EXPECT_EQ(at.indirect, 0u);
}

// The part of the veneer's name after the prefix leads to foo at 0xa000. The range holds the
// veneer but not foo, so a result of 0 shows that the final target is the one compared.
TEST(ArmSafeInst, AVeneerLeadsToItsTarget) {
  ArmScriptPair p;
  twoProcs(p.script, false, {0xeb0003fe});  // bl g
  p.script.procs[1].name = "$Ven$AT$L$$foo";
  p.script.proc(0xa000, 0xa100, std::string("foo"));
  Safe s = safeStep(p, kF, kF, kGEnd);
  EXPECT_EQ(s.dest, 0xa000u);
  EXPECT_EQ(s.result, 0);
}

// The hook decodes the bx lr at kF + 0x80 into the shared record while the outer query waits for
// GetProcInfo. A query that went back to that record afterwards would judge the bx lr and not its
// own b.
TEST(ArmCallsAndReturns, AnswersStayWhenANestedRequestDecodesElsewhereDuringTheWait) {
  ArmScriptPair p;
  twoProcs(p.script, false, {0xea000002});  // b kF + 0x10: FAtCall asks GetProcInfo twice
  p.script.code(kF + 0x80, {0xe12fff1e}, false);
  p.script.onCall = [&](const ModelCall &call) {
    if (call.name == "GetProcInfo")
      arm_decode_at(p.server, kF + 0x80);  // what a nested request's hook would do
  };
  EXPECT_EQ(p.server->FAtCall(adr(kF)), 0) << "a branch inside its procedure";
  arm_inst_reset(&armDecodedInst);
  EXPECT_EQ(p.server->FAtTailCall(adr(kF)), 0);
  Safe s = safeStep(p, kF, kF, kGEnd);
  EXPECT_EQ(s.dest, kF + 0x10);
  EXPECT_EQ(s.result, 1);
}

// The bl at kF + 0xc adds 8 and 0xfec to reach kG. Whether the instruction after it is unsafe then
// depends on the word the callee ends with. The last two cases do not call, so calleeEnd plays no
// part in them.
TEST(ArmUnsafeInstToMakeProcCall, AfterACallOfAProcedureThatEndsInASystemCall) {
  struct Case {
    const char *what;
    uint32_t prev;       // the instruction before kF + 0x10
    uint32_t calleeEnd;  // the callee's last word (at kGEnd - 8)
    int result;
  } cases[] = {
      {"bl to a procedure ending in svc", 0xeb0003fb, 0xef000000, 1},  // bl g
      {"bl to a procedure ending in bx lr", 0xeb0003fb, 0xe12fff1e, 0},
      {"right after svc", 0xef000000, 0, 1},
      {"after mov", 0xe1a01002, 0, 0},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    twoProcs(p.script, false, {c.prev}, kF + 0xc);
    p.script.put32(kGEnd - 8, c.calleeEnd);
    p.script.put32(kF + 0x10, 0xe1a00000);
    EXPECT_EQ(p.server->FUnsafeInstToMakeProcCall(adr(kF + 0x10), 0, 0), c.result) << c.what;
  }
  ArmScriptPair p;  // outside any procedure there is no previous instruction
  EXPECT_EQ(p.server->FUnsafeInstToMakeProcCall(adr(kF + 0x10), 0, 0), 0);
}

// The Thumb return address is passed with bit 0 set, and the answer comes back without it.
// Stepping back 4 bytes is not enough for blx r3, whose single halfword starts 2 bytes before the
// return address. For the b at kF + 0x12, which leads to h, the answer stays 4 bytes back.
TEST(ArmCallAdrFReturnPc, TheCallBeforeAReturnAddress) {
  struct Case {
    const char *what;
    bool thumb;
    std::vector<uint32_t> code;  // from kF + 0x10; the return address is kF + 0x14
    uint32_t call;
  } cases[] = {
      {"A32", false, {0xeb000002}, kF + 0x10},
      {"Thumb bl", true, {0xf000, 0xf808}, kF + 0x10},
      {"Thumb blx r3", true, {0xbf00, 0x4798}, kF + 0x12},
      {"Thumb b to another procedure", true, {0xbf00, 0xe015}, kF + 0x10},  // to kF + 0x40
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    // The boundary at kF + 0x40 is what makes the b of the last case leave its procedure.
    p.script.proc(kF, kF + 0x40, std::string("f"), c.thumb);
    p.script.proc(kF + 0x40, kFEnd, std::string("h"), c.thumb);
    p.script.code(kF + 0x10, c.code, c.thumb);
    EXPECT_EQ(p.server->CallAdrFReturnPc(adr(kF + 0x14 + (c.thumb ? 1 : 0))).low, c.call) << c.what;
  }
  ArmScriptPair p;
  gadr invalid;
  gadr_set_invalid(&invalid);
  gadr answer = p.server->CallAdrFReturnPc(invalid);
  EXPECT_TRUE(gadr_is_invalid(&answer));
}

// The same two instructions are asked about twice, and only rmtOsMinorType differs. With 1 the
// address is its own call; with 0 the plain rule of one A32 instruction back gives 0x6ffc.
TEST(ArmCallAdrFReturnPc, ASignalReturnTrampolineIsItsOwnCall) {
  ArmScriptPair p;
  p.script.code(0x7000, {0xe3a07077, 0xef000000}, false);
  p.server->rmtOsMinorType = 1;
  EXPECT_EQ(p.server->CallAdrFReturnPc(adr(0x7000)).low, 0x7000u);
  p.server->rmtOsMinorType = 0;
  EXPECT_EQ(p.server->CallAdrFReturnPc(adr(0x7000)).low, 0x6ffcu);
}
