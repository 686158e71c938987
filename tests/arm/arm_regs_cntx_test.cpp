// Contexts from live registers, the processor mode and the registers a call preserves, against
// a scripted register file.
#include <gtest/gtest.h>

#include "arm_server_fixture.h"

namespace {

using Regs = std::map<uint16_t, uint32_t>;
using Log = std::vector<std::string>;

// Logs the special-address call into the register file's log with the quiet setting in force.
void log_specials(ArmRegsPair &p) {
  // The handler keeps a reference to the pair, so p must outlive every request it answers. It
  // reads the setting when the request arrives, which shows whether the caller has already
  // restored it.
  p.debugger.answers["GetSpecialAdrs"] = [&p](DebuggerSide &, STPMessage &, STPMessage *) {
    p.file.log.push_back(p.file.quiet ? "specials quiet" : "specials loud");
  };
}

}  // namespace

// The answer is built from the request alone: 0x8001 becomes 0x8000 and 0xffffffff becomes
// 0xfffffffe, while the other checked fields pass through. The register file is empty here, and
// the empty log proves that it was not even asked.
TEST(ArmContext, ReadPcHandsBackTheRequestsContextWithoutTheThumbBit) {
  ArmRegsPair p;
  for (uint32_t pc : {0x8001u, 0x8000u, 0xffffffffu}) {
    CntxRecord current, ret;
    current.pc = gadr_from_u32(pc);
    current.sp = gadr_from_u32(0x1000);
    current.savedStateLevel = 2;
    uint32_t answer = 0;
    p.server.msg_ReadPc(current, ret, answer);
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(ret.pc.low, pc & ~1u);
    EXPECT_EQ(ret.sp.low, 0x1000u);
    EXPECT_EQ(ret.savedStateLevel, 2u);
  }
  EXPECT_TRUE(p.file.log.empty());
}

// The order of the log matters. Registers 13, 11 and 40 are read quietly, then the earlier setting
// comes back, and only then are the special addresses asked for, so that request runs under the
// caller's setting. A missing r13 ends the work after one read with answer 0; a missing r11 or
// CPSR just leaves a zero.
TEST(ArmContext, SetCntxFillsTheContextFromQuietReads) {
  struct Case {
    const char *what;
    Regs regs;
    uint32_t archClass;
    bool quietBefore;
    uint32_t ret;
    uint32_t sp, csp, psr;
    Log log;
  } cases[] = {
      {"all there",
       {{13, 0x1000}, {11, 0x2000}, {40, 0x60000010}},
       3,
       false,
       1,
       0x1000,
       0x2000,
       0x60000010,
       {"get 13 quiet", "get 11 quiet", "get 40 quiet", "specials loud"}},
      {"the setting before was quiet",
       {{13, 0x1000}, {11, 0x2000}, {40, 0x60000010}},
       3,
       true,
       1,
       0x1000,
       0x2000,
       0x60000010,
       {"get 13 quiet", "get 11 quiet", "get 40 quiet", "specials quiet"}},
      {"no r11, no CPSR",
       {{13, 0x1000}},
       3,
       false,
       1,
       0x1000,
       0,
       0,
       {"get 13 quiet", "get 11 quiet", "get 40 quiet", "specials loud"}},
      {"M profile has no CPSR",
       {{13, 0x1000}, {11, 0x2000}, {40, 0x60000010}},
       9,
       false,
       1,
       0x1000,
       0x2000,
       0,
       {"get 13 quiet", "get 11 quiet", "specials loud"}},
      {"no stack pointer", {{11, 0x2000}}, 3, false, 0, 0x5555, 0x5555, 0x5555, {"get 13 quiet"}},
  };
  ArmRegsPair p;
  log_specials(p);
  for (const Case &c : cases) {
    p.file.regs = c.regs;
    p.file.quiet = c.quietBefore;
    p.file.log.clear();
    // Class 9 selects the M profile, where register 40 is not read although the row supplies it.
    // The pair is shared by the rows, so registers, setting, log and class are all set anew for
    // each.
    p.server.cpuMinorSeries = c.archClass;
    CntxRecord request, regcntx;
    request.pc = gadr_from_u32(0x8000);
    // No register holds 0x5555, so a field that still shows it was copied from the request and one
    // that does not was filled in. The row without a stack pointer relies on this.
    request.sp = request.csp = request.fp = request.ap = gadr_from_u32(0x5555);
    request.psr = 0x5555;
    request.savedStateLevel = 1;
    uint32_t ret = 7;
    p.server.msg_SetCntx(request, regcntx, ret);
    EXPECT_EQ(ret, c.ret) << c.what;
    EXPECT_EQ(p.file.log, c.log) << c.what;
    EXPECT_EQ(p.file.quiet, c.quietBefore) << c.what;
    EXPECT_EQ(regcntx.sp.low, c.sp) << c.what;
    EXPECT_EQ(regcntx.csp.low, c.csp) << c.what;
    EXPECT_EQ(regcntx.psr, c.psr) << c.what;
    // Everything else is the request's.
    EXPECT_EQ(regcntx.pc.low, 0x8000u) << c.what;
    EXPECT_EQ(regcntx.savedStateLevel, 1u) << c.what;
    if (c.ret == 1) {
      // Until the unwinder computes it, the frame base is the stack pointer, marked virtual.
      EXPECT_EQ(regcntx.fp.low, c.sp) << c.what;
      EXPECT_EQ(regcntx.ap.low, c.sp) << c.what;
      EXPECT_EQ(regcntx.fVirtualFp, 1) << c.what;
    }
  }
}

TEST(ArmContext, SavePcFpDoesNothing) {
  ArmRegsPair p;
  EXPECT_EQ(p.server.SavePcFp(), 1);
  EXPECT_TRUE(p.file.log.empty());
}

// With a CPSR, the whole register is the mode and its low five bits decide: 0x10 is user, 0x13 and
// 0x1f are not. On the M profile, IPSR 0 means thread mode, where bit 0 of CONTROL marks an
// unprivileged thread, reported as 256. A nonzero exception number, here 0x0100000f cut down to
// 15, is privileged whatever CONTROL says.
TEST(ArmCpuMode, FromTheCpsrOrFromIpsrAndControl) {
  struct Case {
    const char *what;
    uint32_t archClass;
    Regs regs;
    int ret;
    uint32_t mode;
    bool isUser;
  } cases[] = {
      {"user mode", 3, {{40, 0x60000010}}, 1, 0x60000010, true},
      {"supervisor mode", 3, {{40, 0x600001d3}}, 1, 0x600001d3, false},
      {"system mode shares user's registers but is privileged", 3, {{40, 0x1f}}, 1, 0x1f, false},
      {"no CPSR", 3, {}, 0, 0, false},
      {"unprivileged thread", 9, {{531, 0}, {690, 1}}, 1, 256, true},
      {"privileged thread", 9, {{531, 0}, {690, 2}}, 1, 0, false},
      {"handler mode", 9, {{531, 0x0100000f}, {690, 1}}, 1, 15, false},
      {"no CONTROL", 9, {{531, 0}}, 0, 0, false},
      {"no IPSR", 9, {{690, 1}, {40, 0x10}}, 0, 0, false},
  };
  ArmRegsPair p;
  for (const Case &c : cases) {
    p.file.regs = c.regs;
    p.file.log.clear();
    p.server.cpuMinorSeries = c.archClass;
    uint32_t mode = 0;
    uint8_t isUser = 0;
    EXPECT_EQ(p.server.GetCpuMode(mode, isUser), c.ret) << c.what;
    if (c.ret == 1) {
      EXPECT_EQ(mode, c.mode) << c.what;
      EXPECT_EQ(isUser != 0, c.isUser) << c.what;
    }
    // Only quietness is checked, not which registers were read or in what order, and it holds for
    // the failing rows too.
    for (const std::string &line : p.file.log)
      EXPECT_NE(line.find(" quiet"), std::string::npos) << c.what << ": " << line;
    EXPECT_FALSE(p.file.quiet) << c.what;
  }
}

// Every number from 0 to 700 and around the alternative VFP numbers.
TEST(ArmPreservedRegs, WhatACallKeepsAndWhatTheDebuggerNeedNotSave) {
  // The two answers are independent. Registers 13 and 15 survive a call yet must be saved, while
  // 49 to 244 do not survive and still need no saving. The alternative numbers follow the
  // registers they stand for: 17085 to 17092 are D8 to D15 and 17113 to 17116 are Q4 to Q7, the
  // same storage as 261 to 276.
  struct Range {
    uint16_t first, last;
    bool preserved, notSaved;
  } ranges[] = {
      {0, 3, false, false},         {4, 11, true, true},          {12, 12, false, false},
      {13, 13, true, false},        {14, 14, false, false},       {15, 15, true, false},
      {16, 27, false, false},       {28, 39, true, true},         {40, 48, false, false},
      {49, 244, false, true},       {245, 260, false, false},     {261, 276, true, true},
      {277, 279, false, false},     {280, 480, false, true},      {481, 512, false, false},
      {513, 700, false, true},      {17060, 17076, false, true},  {17077, 17084, false, false},
      {17085, 17092, true, true},   {17093, 17112, false, false}, {17113, 17116, true, true},
      {17117, 17124, false, false}, {17125, 17140, false, true},
  };
  ArmRegsPair p;
  for (bool dtrace : {false, true}) {
    // Tracing changes only the second answer, and only for r5 and r6; RegisterPreserved must give
    // the same result in both passes.
    p.server.fDtraceEnabled = dtrace;
    for (const Range &r : ranges) {
      for (uint32_t n = r.first; n <= r.last; ++n) {
        uint16_t reg = static_cast<uint16_t>(n);
        // The tracing run-time's r5 and r6 must be saved.
        bool notSaved = r.notSaved && !(dtrace && (reg == 5 || reg == 6));
        EXPECT_EQ(p.server.RegisterPreserved(reg), r.preserved ? 1 : 0) << reg;
        EXPECT_EQ(p.server.RegNotSavedAcrossCLPC(reg), notSaved ? 1 : 0) << reg << " dtrace " << dtrace;
      }
    }
  }
  // Both answers depend on the number and the tracing flag, so no register may be read to find
  // them.
  EXPECT_TRUE(p.file.log.empty());
}
