// The unwinder's strategies on hand-made stops: banked registers, signal frames, call-break and
// exception returns, the frame-base rules and their guard, the code scans' worked cases.
#include <gtest/gtest.h>

#include "arm/arm_code_scan.h"
#include "arm/arm_frame_base.h"
#include "arm/arm_sigframe.h"
#include "arm/arm_unwind.h"
#include "snapshot_target.h"

namespace {

constexpr uint32_t PUSH_R4_LR = 0xe92d4010, SUB_SP_8 = 0xe24dd008, ADD_SP_8 = 0xe28dd008,
                   POP_R4_PC = 0xe8bd8010, NOP = 0xe1a00000, MOV_R7_173 = 0xe3a070ad, SVC_0 = 0xef000000;

TEST(ArmBankedRegs, NumbersByMode) {
  const struct {
    uint32_t reg, mode, number;
  } cases[] = {
      {7, 2, 7},    {15, 1, 15},  {8, 1, 49},    {12, 1, 53},     {13, 1, 54}, {14, 1, 55},
      {11, 2, 171}, {13, 2, 60},  {14, 2, 61},   {13, 3, 56},     {14, 3, 57}, {13, 7, 58},
      {14, 11, 63}, {13, 0, 173}, {14, 15, 174}, {10, 0x13, 170},
  };
  for (const auto &c : cases)
    EXPECT_EQ(arm_banked_regnum(c.reg, c.mode), c.number) << c.reg << " in mode " << c.mode;
  EXPECT_EQ(arm_banked_regnum_between(11, 0, 2), 11u);  // the same physical register
  EXPECT_EQ(arm_banked_regnum_between(13, 0, 2), 173u);
  EXPECT_EQ(arm_banked_regnum_between(13, 3, 2), 56u);
}

// A stop whose registers and stack the test sets: code at 0x8000 (procedure "f" over `code`).
struct Stop {
  ArmSnapshot snap;
  explicit Stop(const std::vector<uint32_t> &code, const char *name = "f")
      : snap(code_snapshot(0x8000, code, name)) {}
  ArmSnapshotProc &proc() { return snap.procs[0]; }
  void caller(uint32_t at) {  // a procedure for return addresses
    ArmSnapshotProc p;
    p.start = at;
    p.end = at + 0x100;
    p.debug = true;
    p.name = "caller";
    snap.procs.push_back(p);
    put_words(&snap, at, std::vector<uint32_t>(64, NOP));
  }
};

TEST(ArmSignalFrame, RtFrameGivesSignalAndPushesTheInterruptedRegisters) {
  Stop stop({MOV_R7_173, SVC_0}, "__default_rt_sa_restorer");
  std::vector<uint32_t> frame(64);
  frame[0] = 11;  // the signal number leads the signal information
  for (uint32_t n = 0; n < 16; n++)
    frame[40 + n] = 0x100 + n;  // r0-r15 at sp + 160
  put_words(&stop.snap, 0x7000, frame);
  SnapshotTarget target(stop.snap);
  target.config_.osMinorType = 1;
  ArmFrame cntx, caller;
  cntx.pc = 0x8004;  // the SVC: found with the pattern starting a word before
  cntx.sp = 0x7000;
  caller = cntx;
  ArmProc p = target.procInfo(cntx.pc, false);
  ASSERT_EQ(arm_unwind_signal_frame(target, cntx, &caller, &p), 1);
  EXPECT_EQ(caller.pc, 0x10fu);   // sp + 220
  EXPECT_EQ(caller.sp, 0x10du);   // sp + 212
  EXPECT_EQ(caller.csp, 0x10bu);  // sp + 204
  EXPECT_EQ(caller.stackDiscontinuityType, 3u);
  EXPECT_EQ(caller.stackDiscontinuityExtra, 11u);
  EXPECT_EQ(caller.genericSavedStateLevel, 1u);
  ASSERT_EQ(target.pushed().size(), 1u);
  EXPECT_EQ(target.pushed()[0][4], 0x104u);
  // The debugger already holds that level: nothing more is pushed.
  caller = cntx;
  ASSERT_EQ(arm_unwind_signal_frame(target, cntx, &caller, &p), 1);
  EXPECT_EQ(target.pushed().size(), 1u);
  // Not Linux: no trampoline.
  target.config_.osMinorType = 0;
  EXPECT_EQ(arm_unwind_signal_frame(target, cntx, &caller, &p), 0);
}

TEST(ArmFrameBase, RulesInOrder) {
  Stop stop({PUSH_R4_LR, SUB_SP_8, NOP, NOP, NOP, ADD_SP_8, POP_R4_PC});
  stop.proc().frameSize = 24;
  stop.snap.regs[7] = 0x5000;
  SnapshotTarget target(stop.snap);
  ArmFrameBaseGuard guard;
  ArmSpecials specials;
  ArmFrame f;
  f.pc = 0x8008 + 0x1000;  // outside every procedure, r11 heads no frame
  f.sp = 0x1000;
  f.csp = 0x3000;
  arm_compute_frame_base(target, guard, &f, specials, nullptr);
  EXPECT_TRUE(f.fVirtualFp);
  EXPECT_EQ(f.fp, 0x1000u);
  f = ArmFrame();
  f.fEndOfStack = true;
  arm_compute_frame_base(target, guard, &f, specials, nullptr);
  EXPECT_TRUE(f.fVirtualFp);
  EXPECT_EQ(f.fp, 0u);
  // In the body, past every scan: sp + frame size.
  stop.proc().end = 0x8000 + 0x200;
  SnapshotTarget body(stop.snap);
  f = ArmFrame();
  f.pc = 0x8010;
  f.sp = 0x1000;
  f.csp = 0x3000;
  stop.proc().rsm = 0x4010;
  stop.proc().frameSize = 24;
  f.pc = 0x8000 + 400;  // beyond the prologue scan's 384 bytes
  arm_compute_frame_base(body, guard, &f, specials, nullptr);
  EXPECT_EQ(f.fp, 0x1018u);
  EXPECT_FALSE(f.fVirtualFp);
  // A stack-offset entry naming r11 takes csp, r7 in the innermost frame the live r7.
  stop.proc().offsets = {{0, 11}};
  arm_compute_frame_base(body, guard, &f, specials, nullptr);
  EXPECT_EQ(f.fp, 0x3018u);
  stop.proc().offsets = {{0, 7}};
  arm_compute_frame_base(body, guard, &f, specials, nullptr);
  EXPECT_EQ(f.fp, 0x5018u);
  body.config_.handleArbitraryFrameBaseRegs = false;
  arm_compute_frame_base(body, guard, &f, specials, nullptr);
  EXPECT_EQ(f.fp, 0x1018u);
}

TEST(ArmFrameBase, NestedDoRegIsGuarded) {
  Stop stop({NOP});
  stop.proc().end = 0x8000 + 0x200;
  stop.proc().frameSize = 8;
  stop.proc().offsets = {{0, 7}};
  stop.caller(0x9000);
  SnapshotTarget target(stop.snap);
  std::vector<ArmFrame> walked(1);
  walked[0].pc = 0x9010;
  walked[0].sp = 0x2000;
  target.walked = &walked;
  stop.snap.regs[7] = 0x4000;
  ArmFrameBaseGuard guard;
  ArmFrame f, callee = walked[0];
  f.pc = 0x8000 + 400;
  f.sp = 0x2100;
  arm_compute_frame_base(target, guard, &f, ArmSpecials(), &callee);
  EXPECT_EQ(f.fp, 0x4008u);  // r7 from the debugger for the callee
  EXPECT_EQ(guard.depth, 0u);
  EXPECT_EQ(guard.callee, nullptr);
  // The 51st nested request falls back to sp.
  guard.depth = kArmFrameBaseMaxDepth;
  arm_compute_frame_base(target, guard, &f, ArmSpecials(), &callee);
  EXPECT_TRUE(f.fVirtualFp);
  EXPECT_EQ(f.fp, 0x2100u);
  EXPECT_EQ(guard.depth, kArmFrameBaseMaxDepth);
  // A nested request for a frame at the same level that is not deeper than the guarded one.
  guard.depth = 1;
  ArmFrame guarded = callee;
  guard.callee = &guarded;
  arm_compute_frame_base(target, guard, &f, ArmSpecials(), &callee);
  EXPECT_TRUE(f.fVirtualFp);
  guarded.sp = callee.sp + 4;
  arm_compute_frame_base(target, guard, &f, ArmSpecials(), &callee);
  EXPECT_FALSE(f.fVirtualFp);
  EXPECT_EQ(guard.callee, &guarded);
}

TEST(ArmFrameBase, StartupCodeEndsTheStack) {
  Stop stop({NOP}, "_start_T");
  SnapshotTarget target(stop.snap);
  ArmFrameBaseGuard guard;
  ArmSpecials specials;
  specials.adrStartHigh = 0x8000;
  ArmFrame f;
  f.pc = 0x8000;
  f.sp = 0x1000;
  arm_compute_frame_base(target, guard, &f, specials, nullptr);
  EXPECT_TRUE(f.fEndOfStack);
}

// push {r4, lr}; sub sp, #8 (frame size 12, RSO -4) stopped on the final pop: the caller's sp is
// sp + 8, the return address the LR slot at sp + 4, and the frame base sp + 4 (r4 at sp).
TEST(ArmCodeScan, FinalPopOfAFrameWithLocals) {
  Stop stop({PUSH_R4_LR, SUB_SP_8, NOP, ADD_SP_8, POP_R4_PC});
  stop.proc().frameSize = 12;
  stop.proc().rsm = 0x4010;
  stop.proc().rso = -4;
  stop.caller(0x9000);
  put_words(&stop.snap, 0x1000, {0x44, 0x9010});
  SnapshotTarget target(stop.snap);
  ArmFrame f, out;
  f.pc = 0x8010;
  f.sp = 0x1000;
  f.csp = 0x77;
  ArmProc p = target.procInfo(f.pc, true);
  ASSERT_TRUE(arm_frame_from_code_scan(target, f, &out, p));
  EXPECT_EQ(out.pc, 0x9010u);
  EXPECT_EQ(out.sp, 0x1008u);
  EXPECT_EQ(out.csp, 0x77u);
  ArmFrameBaseGuard guard;
  arm_compute_frame_base(target, guard, &f, ArmSpecials(), nullptr);
  EXPECT_EQ(f.fp, 0x1004u);
  // One instruction earlier the whole frame is still there: no scan.
  f.pc = 0x800c;
  EXPECT_FALSE(arm_frame_from_code_scan(target, f, &out, p));
  // At the first instruction only the prologue scan runs: the caller is LR, sp unchanged.
  stop.snap.regs[14] = 0x9021;
  f.pc = 0x8000;
  ASSERT_TRUE(arm_frame_from_code_scan(target, f, &out, p));
  EXPECT_EQ(out.pc, 0x9020u);
  EXPECT_EQ(out.sp, 0x1000u);
}

TEST(ArmCodeScan, ProfilingStubNames) {
  const struct {
    const char *name;
    bool stub;
  } cases[] = {
      {"__zeb_log_fee", true},    {"__wrap___zeb_prologue", true},
      {"__zeb_epilogue_x", true}, {"__zebAfar__x___zeb_log_fee_p", true},
      {"__zebTfar__", false},     {"__zebAfar___zeb_log_fee_e", false},
      {"__zeb", false},           {"", false},
      {"zeb_log_fee", false},
  };
  for (const auto &c : cases) {
    Stop stop({0xeb00003e /* bl 0x8100 */});
    ArmSnapshotProc p;
    p.start = 0x8100;
    p.end = 0x8110;
    p.name = c.name;
    stop.snap.procs.push_back(p);
    SnapshotTarget target(stop.snap);
    ArmDecodedInst d;
    ASSERT_TRUE(arm_frame_decode_at(target, 0x8000, &d));
    EXPECT_EQ(arm_is_profiling_stub_call(target, d), c.stub) << c.name;
  }
}

// One unwinding step from a frame of "f" (saves r4 and LR, 8 bytes of locals) at `pc`.
struct StepCase : Stop {
  StepCase()
      : Stop({PUSH_R4_LR, SUB_SP_8, NOP, NOP, NOP, NOP, NOP, NOP, NOP,      NOP,      NOP,
              NOP,        NOP,      NOP, NOP, NOP, NOP, NOP, NOP, ADD_SP_8, POP_R4_PC}) {
    proc().frameSize = 12;
    proc().rsm = 0x4010;
    proc().rso = -4;
    caller(0x9000);
    snap.regs = {{13, 0x1000}, {14, 0x9041}, {15, 0x8020}, {11, 0x55}};
    put_words(&snap, 0x1000, {0, 0, 0x44, 0x9010, 0, 0});
  }
  ArmFrame frame(uint32_t pc) {
    ArmFrame f;
    f.pc = pc;
    f.sp = 0x1000;
    f.fp = 0x100c;
    f.csp = 0x55;
    return f;
  }
};

TEST(ArmUnwind, SaveInformationAndTheLinkRegister) {
  StepCase c;
  SnapshotTarget target(c.snap);
  ArmFrameBaseGuard guard;
  ArmFrame f = c.frame(0x8020);
  ASSERT_EQ(arm_next_frame(target, guard, &f), 0);
  EXPECT_EQ(f.pc, 0x9010u);  // the LR slot at fp
  EXPECT_EQ(f.sp, 0x1010u);  // fp + 4
  EXPECT_EQ(f.csp, 0x55u);
  EXPECT_FALSE(f.fEndOfStack);
  // At the procedure's first instruction: LR and SP.
  f = c.frame(0x8000);
  ASSERT_EQ(arm_next_frame(target, guard, &f), 0);
  EXPECT_EQ(f.pc, 0x9040u);
  EXPECT_EQ(f.sp, 0x1000u);
  // "__zeb_ExitWrap" at its start: only fEndOfStack changes.
  c.proc().name = "__zeb_ExitWrap";
  SnapshotTarget exitWrap(c.snap);
  f = c.frame(0x8000);
  ASSERT_EQ(arm_next_frame(exitWrap, guard, &f), 0);
  EXPECT_TRUE(f.fEndOfStack);
  EXPECT_EQ(f.pc, 0x8000u);
  EXPECT_EQ(f.fp, 0x100cu);
}

TEST(ArmUnwind, CorruptStackEndsTheWalk) {
  StepCase c;
  put_words(&c.snap, 0x1000, {0, 0x8020});  // the LR slot at fp points back at the frame
  SnapshotTarget target(c.snap);
  ArmFrameBaseGuard guard;
  ArmFrame f = c.frame(0x8020);
  f.fp = 0x1004;  // the caller's sp, fp + 4, equals the frame's
  f.sp = 0x1008;
  ASSERT_EQ(arm_next_frame(target, guard, &f), 0);
  EXPECT_TRUE(f.fEndOfStack);
  EXPECT_EQ(f.fp, 0u);
  EXPECT_EQ(f.pc, 0x8020u);
}

TEST(ArmUnwind, CallBreakReturnTakesTheNextSavedState) {
  StepCase c;
  const uint32_t state[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3000, 0, 0x9080};
  struct BreakAt : SnapshotTarget {
    using SnapshotTarget::SnapshotTarget;
    ArmSpecials specials() override {
      ArmSpecials s;
      s.adrBreak = 0x9010;
      return s;
    }
  } breakAt(c.snap);
  breakAt.pushGenericSavedState(state);
  ArmFrameBaseGuard guard;
  ArmFrame f = c.frame(0x8020);
  ASSERT_EQ(arm_next_frame(breakAt, guard, &f), 1);
  EXPECT_EQ(f.savedStateLevel, 1u);
  EXPECT_EQ(f.genericSavedStateLevel, 1u);
  EXPECT_EQ(f.pc, 0x9080u);
  EXPECT_EQ(f.sp, 0x3000u);
  EXPECT_EQ(f.stackDiscontinuityType, 1u);
}

// Without a call-break address (0), a return address of 0 is an ordinary caller.
TEST(ArmUnwind, ReturnAddressZeroIsNoCallBreak) {
  StepCase c;
  put_words(&c.snap, 0x1000, {0, 0, 0x44, 0});
  SnapshotTarget target(c.snap);
  ArmFrameBaseGuard guard;
  ArmFrame f = c.frame(0x8020);
  ASSERT_EQ(arm_next_frame(target, guard, &f), 0);
  EXPECT_EQ(f.pc, 0u);
  EXPECT_EQ(f.savedStateLevel, 0u);
  EXPECT_EQ(f.stackDiscontinuityType, 0u);
}

TEST(ArmUnwind, BankedFrameReadsTheModesRegisters) {
  StepCase c;
  c.proc().frameSize = -4;   // keeps its return address in LR
  c.snap.regs[40] = 0x12;    // the processor in IRQ mode
  c.snap.regs[56] = 0x2000;  // r13 of Supervisor mode
  c.snap.regs[57] = 0x9051;  // r14 of Supervisor mode
  SnapshotTarget target(c.snap);
  ArmFrameBaseGuard guard;
  ArmFrame f = c.frame(0x8020);
  f.psr = 0x13;  // the frame in Supervisor mode
  ASSERT_EQ(arm_next_frame(target, guard, &f), 0);
  EXPECT_EQ(f.pc, 0x9050u);
  EXPECT_EQ(f.sp, 0x2000u);
}

TEST(ArmUnwind, MProfileExceptionReturns) {
  const struct {
    uint32_t excReturn, xpsr, sp;
  } cases[] = {
      {0xfffffff9, 0x01000000, 0x1010 + 32},
      {0xfffffffd, 0x01000000, 0x3000 + 32},
      {0xffffffe9, 0x01000000, 0x1010 + 104},
      {0xffffffed, 0x01000200, 0x3000 + 108},
  };
  for (const auto &k : cases) {
    StepCase c;
    c.snap.archClass = 9;
    c.snap.bareMetal = true;
    c.snap.procs[0].thumb = true;
    c.snap.regs[527] = 0x3000;
    std::vector<uint32_t> stacked(8, 0);
    stacked[6] = 0x9020;
    stacked[7] = k.xpsr;
    put_words(&c.snap, 0x1000, {0, 0, 0x44, k.excReturn});
    put_words(&c.snap, 0x1010, stacked);
    put_words(&c.snap, 0x3000, stacked);
    SnapshotTarget target(c.snap);
    target.config_.archClass = 9;
    ArmFrameBaseGuard guard;
    ArmFrame f = c.frame(0x8020);
    ASSERT_EQ(arm_next_frame(target, guard, &f), 0) << std::hex << k.excReturn;
    EXPECT_EQ(f.pc, 0x9020u) << std::hex << k.excReturn;
    EXPECT_EQ(f.sp, k.sp) << std::hex << k.excReturn;
  }
}

}  // namespace
