// The instruction-set decision, instruction sizes, the fetch with its byte-order rules, the two
// decoder doors, branch destinations and condition codes, against a scripted debugger.
#include <stdint.h>

#include <gtest/gtest.h>

#include "arm/arm_fetch.h"
#include "arm/arm_iset.h"
#include "arm_script_inproc.h"
#include "general/gen_msg.h"

namespace {

// Drives the instruction-set decision, the fetch and the decoder entry points against a scripted
// debugger and checks both their answers and the calls they made. An ArmScriptPair joins the
// script, which holds flags, procedures, memory, registers and a call log, with the server object
// under test. Tests fill the script first, then call the code, then read the result, the log or
// the global armDecodedInst. Most table cases build a fresh pair, so neither script contents nor
// log entries carry over from one case to the next.
constexpr uint32_t kFlagThumb = 1480, kFlagReverse = 1481;

gadr adr(uint32_t a) { return gadr_from_u32(a); }

// Both the name and the exact address must match in one log entry, so a read of a neighbouring
// address does not count.
bool calledWith(const ArmTargetModel &s, const char *name, uint32_t address) {
  for (const ModelCall &c : s.log)
    if (c.name == name && c.adr == address)
      return true;
  return false;
}

}  // namespace

// The order is assembler mode, then subCpuOverride, then the debugger's answer for the address. An
// override of -1 means none; 0 forces A32 and any other value, such as 2, forces Thumb.
TEST(ArmInstructionSet, DecisionTakesTheFirstRuleThatApplies) {
  struct Case {
    const char *what;
    bool thumbFlag;
    int32_t override;
    bool hasProc;
    uint32_t procSubCpu;
    bool thumb;
  } cases[] = {
      {"assembler mode thumb beats an A32 procedure", true, -1, true, 0, true},
      {"assembler mode thumb beats the override", true, 0, true, 0, true},
      {"override 0 beats a Thumb procedure", false, 0, true, 1, false},
      {"override non-zero beats an A32 procedure", false, 2, true, 0, true},
      {"the debugger's answer for a Thumb procedure", false, -1, true, 1, true},
      {"the debugger's answer for an A32 procedure", false, -1, true, 0, false},
      {"a failed SubCpuFAdr_Ind counts as A32", false, -1, false, 0, false},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    p.script.flags[kFlagThumb] = c.thumbFlag;
    if (c.hasProc)
      p.script.proc(0x8000, 0x8100, std::string("f"), c.procSubCpu);
    subCpuOverride = c.override;
    // 0x8010 lies inside the scripted procedure 0x8000 to 0x8100. Without a procedure there the
    // lookup fails, and the answer falls back to A32.
    EXPECT_EQ(arm_is_thumb_at(0x8010), c.thumb) << c.what;
  }
}

TEST(ArmInstructionSet, ThumbModeComesFromTheAssemblerModeWhenTheDebuggerHasThem) {
  ArmScriptPair p;
  p.script.flags[kFlagThumb] = true;  // ignored once the debugger has assembler modes
  p.server->supportAsmModes = 1;
  EXPECT_FALSE(arm_thumb_mode(p.server));
  // Must be checked before supportAsmModes is cleared below, since from then on the flags are read
  // and logged.
  EXPECT_EQ(p.script.count("GetDebugFlag"), 0u);
  p.script.flags[kFlagReverse] = true;
  p.server->supportAsmModes = 0;
  EXPECT_TRUE(arm_thumb_mode(p.server));
  EXPECT_TRUE(arm_reverse_endian_mode(p.server));
}

// The rules run from the M profile through alignment and the procedure to the live T bit, 0x20 of
// the CPSR. The last row shows the precedence: the T bit is clear, yet the Thumb procedure
// decides. The 0x9000 and 0x9002 addresses lie outside any procedure.
TEST(ArmSubCpuFAdr, AnswersFromProfileAlignmentProcedureOrLiveState) {
  struct Case {
    const char *what;
    bool mProfile;
    uint32_t ram;
    bool hasProc;
    std::optional<uint32_t> cpsr;
    uint32_t subCpu;
    int result;
    bool skipCaching;
  } cases[] = {
      {"M profile is always Thumb", true, 0x9000, false, std::nullopt, 1, 1, false},
      {"an address not divisible by 4 is Thumb", false, 0x9002, false, std::nullopt, 1, 1, false},
      {"no procedure, live T bit", false, 0x9000, false, 0x20, 1, 1, true},
      {"no procedure, T bit clear", false, 0x9000, false, 0x10, 0, 0, false},
      {"no procedure, CPSR unreadable", false, 0x9000, false, std::nullopt, 0, 0, false},
      {"a Thumb procedure", false, 0x8010, true, 0x0, 1, 1, false},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    p.server->fMProfile = c.mProfile;
    if (c.hasProc)
      p.script.proc(0x8000, 0x8100, std::string("f"), 1);
    // Leaving the register out of the script makes the CPSR unreadable, which must yield A32 and
    // not an error.
    if (c.cpsr)
      p.script.reg(40, *c.cpsr);
    // 77 is neither answer, so a call that failed to write subCpu would be noticed.
    uint32_t subCpu = 77;
    EXPECT_EQ(p.server->SubCpuFAdr(adr(0), adr(c.ram), subCpu), c.result) << c.what;
    EXPECT_EQ(subCpu, c.subCpu) << c.what;
    // Only an answer of Thumb taken from the live T bit asks callers to skip caching.
    EXPECT_EQ(fSkipCaching, c.skipCaching) << c.what;
    for (const ModelCall &call : p.script.log) {
      // A failed register read must not bother the user, so it has to happen in quiet mode, and
      // the flag must be off again afterwards.
      if (call.name == "GetReg_Ind") {
        EXPECT_TRUE(call.quiet) << c.what;
      }
    }
    EXPECT_FALSE(p.script.quiet) << c.what;
  }
}

// The stub is known by its name prefix. Its entry at 0x8000 is Thumb, the words at 0x8004 and
// 0x8008 are A32, and from 0x800c the procedure's own Thumb answer applies again.
TEST(ArmSubCpuFAdr, AThumbEnteredInterworkingStubContinuesInA32) {
  struct Case {
    uint32_t ram;
    uint32_t end;
    uint32_t subCpu;
  } cases[] = {
      {0x8000, 0x8020, 1},                       // the Thumb entry
      {0x8004, 0x8020, 0},                       // first A32 word
      {0x8008, 0x8020, 0}, {0x800c, 0x8020, 1},  // past the window
      {0x8008, 0x8008, 1},                       // the window ends with the procedure
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    p.script.proc(0x8000, c.end, std::string("__zebINTERTfoo"), 1);
    // A Thumb neighbour begins where the stub ends. When the end is 0x8008, that address belongs
    // to this procedure, so the A32 window must not reach into it.
    p.script.proc(c.end, 0x9000, std::string("next"), 1);
    uint32_t subCpu = 77;
    // The result stays 1 even where subCpu comes back 0: it follows the procedure, not the
    // corrected instruction set.
    EXPECT_EQ(p.server->SubCpuFAdr(adr(0), adr(c.ram), subCpu), 1);
    EXPECT_EQ(subCpu, c.subCpu) << std::hex << c.ram;
  }
  ArmScriptPair p;
  p.script.proc(0x8000, 0x8020, std::nullopt, 1);  // a null name is no stub
  // Starts at 0, the value the stub rule would give, so the check passes only if 1 is really
  // written.
  uint32_t subCpu = 0;
  p.server->SubCpuFAdr(adr(0), adr(0x8004), subCpu);
  EXPECT_EQ(subCpu, 1u);
}

// A first halfword of 0xe800 or above, top five bits 11101, 11110 or 11111, begins a 4-byte
// instruction: 0xe7fe is 2 bytes long and 0xe800 is 4.
TEST(ArmInstSize, ThumbSizeFollowsTheFirstHalfword) {
  struct Case {
    uint16_t half;
    int size;
  } cases[] = {{0xe7fe, 2}, {0xe000, 2}, {0xe800, 4}, {0xefff, 4},
               {0xf000, 4}, {0xf7ff, 4}, {0xf800, 4}, {0x4770, 2}};
  for (const Case &c : cases) {
    ArmScriptPair p;
    p.script.proc(0x8000, 0x8100, std::string("t"), 1);
    p.script.put16(0x8000, c.half);
    EXPECT_EQ(p.server->InstSizeFAdr(adr(0x8000)), c.size) << std::hex << c.half;
    EXPECT_EQ(p.server->InstLenFAdr(adr(0x8000)), c.size) << std::hex << c.half;
  }
  // A fresh pair has no memory at 0x8000, so the Thumb size cannot be read and falls back to 2.
  ArmScriptPair p;
  p.script.proc(0x8000, 0x8100, std::string("t"), 1);
  EXPECT_EQ(p.server->InstSizeFAdr(adr(0x8000)), 2) << "unreadable Thumb";
  p.script.proc(0x9000, 0x9100, std::string("a"), 0);
  EXPECT_EQ(p.server->InstSizeFAdr(adr(0x9000)), 4) << "A32 needs no read";
  EXPECT_FALSE(calledWith(p.script, "AsmGetUint32", 0x9000));
}

// Bytes are swapped when exactly one of reverse mode and BE8 code is on; both together cancel out.
// A32 reverses the whole word, but Thumb swaps within each halfword and keeps their order: 0xbf00
// and 0xf000 become 0x00bf and 0x00f0, giving 0x00f000bf with the first halfword low.
TEST(ArmFetch, ByteOrderFollowsReverseModeAgainstBe8) {
  struct Case {
    bool reverse, be8;
    uint32_t a32, thumb;
  } cases[] = {
      {false, false, 0xe1a01002, 0xf000bf00},
      {true, true, 0xe1a01002, 0xf000bf00},
      {true, false, 0x0210a0e1, 0x00f000bf},
      {false, true, 0x0210a0e1, 0x00f000bf},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    p.script.flags[kFlagReverse] = c.reverse;
    p.server->fBe8Code = c.be8;
    p.script.put32(0x8000, 0xe1a01002);
    p.script.code(0x9000, {0xbf00, 0xf000}, true);
    uint32_t word = 0;
    ASSERT_TRUE(arm_fetch_inst(p.server, 0x8000, false, &word));
    EXPECT_EQ(word, c.a32) << c.reverse << c.be8;
    ASSERT_TRUE(arm_fetch_inst(p.server, 0x9000, true, &word));
    EXPECT_EQ(word, c.thumb) << c.reverse << c.be8;
  }
}

TEST(ArmFetch, AlignmentAndReadabilityRules) {
  ArmScriptPair p;
  p.script.put32(0x8000, 0xe1a00000);
  p.script.put32(0x8004, 0xe1a00000);
  p.script.code(0x9000, {0x4770}, true);  // a lone halfword: the next one is unreadable
  // A marker value: a fetch that fails must leave the caller's word untouched.
  uint32_t word = 5;
  EXPECT_FALSE(arm_fetch_inst(p.server, 0x8002, false, &word));
  EXPECT_EQ(word, 5u);
  EXPECT_EQ(p.script.count("AsmGetUint32"), 0u) << "an unaligned A32 fetch reads nothing";
  EXPECT_FALSE(arm_fetch_inst(p.server, 0xa000, false, &word)) << "no read access";
  // The count covers the whole log, so 0 shows that neither failed fetch went as far as reading
  // memory.
  EXPECT_EQ(p.script.count("AsmGetUint32"), 0u);
  // Bit 0 of a Thumb address is dropped, so 0x9001 reads from 0x9000. The missing second halfword
  // is no failure; the upper half of the word is simply 0.
  EXPECT_TRUE(arm_fetch_inst(p.server, 0x9001, true, &word));
  EXPECT_EQ(word, 0x4770u) << "odd Thumb address reads from the even one; no second halfword";
  EXPECT_TRUE(calledWith(p.script, "AsmGetUint16", 0x9000));
}

TEST(ArmFetch, QuietFetchRestoresThePreviousSetting) {
  // Both starting values are tried, because code that merely switched quiet off at the end would
  // pass with false alone.
  for (bool before : {false, true}) {
    ArmScriptPair p;
    p.script.quiet = before;
    uint32_t word = 0;
    EXPECT_FALSE(arm_fetch_inst_quiet(p.server, 0x8000, false, &word));
    // ASSERT rather than EXPECT, since the lines below index into the log.
    ASSERT_GE(p.script.log.size(), 3u);
    EXPECT_EQ(p.script.log[1].name, "HasReadAccess");
    EXPECT_TRUE(p.script.log[1].quiet);
    EXPECT_EQ(p.script.quiet, before);
  }
}

TEST(ArmDecodeDoors, DecodeOnlyFillsTheRecordAndResetsTheMode) {
  ArmScriptPair p;
  p.script.proc(0x9000, 0x9100, std::string("t"), 1);
  p.script.code(0x9000, {0xbd10}, true);  // pop {r4, pc}, nothing readable after it
  // 0xbd10 is a 2-byte instruction, so the decode must succeed although the next halfword cannot
  // be read.
  ASSERT_TRUE(arm_decode_at(p.server, 0x9000));
  EXPECT_EQ(armDecodedInst.instClass, uint32_t(ARM_CLASS_LDM));
  EXPECT_EQ(armDecodedInst.length, 2u);
  EXPECT_EQ(armDisassemblyMode, 0u);
  // A procedure's end address is the first one outside it, and nothing is readable there. The mode
  // must go back to 0 on this failing path too.
  EXPECT_FALSE(arm_decode_at(p.server, 0x9100));
  EXPECT_EQ(armDisassemblyMode, 0u);
}

TEST(ArmDecodeDoors, PrintDoorSwapsAGivenWordAndAlwaysResetsTheMode) {
  ArmScriptPair p;
  char text[128];
  ArmOut out = arm_out_make(text, sizeof text);
  // A word of 0 asks the function to fetch from memory. Nothing is mapped at 0x8000, so the error
  // result -100 comes back.
  EXPECT_EQ(arm_disassemble_at(p.server, 0x8000, 0, 1, &out), -100) << "nothing to fetch";
  EXPECT_EQ(armDisassemblyMode, 0u);
  p.script.flags[kFlagReverse] = true;
  // The call before reset the mode to 0, so it has to be set again for each use.
  armDisassemblyMode = ARM_MODE_PRINT;
  out = arm_out_make(text, sizeof text);
  // Reversing the bytes of 0x0210a0e1 gives 0xe1a01002, and the result is the 4 bytes of an A32
  // instruction.
  EXPECT_EQ(arm_disassemble_at(p.server, 0x8000, 0x0210a0e1, 1, &out), 4);  // mov r1, r2 reversed
  EXPECT_EQ(armDecodedInst.instClass, uint32_t(ARM_CLASS_MOV));
  EXPECT_EQ(armDisassemblyMode, 0u);
  // Thumb on a big-endian target: the halfwords of a given 32-bit word change places.
  p.script.flags[kFlagReverse] = false;
  p.script.flags[kFlagThumb] = true;
  p.server->cpuEndian = 1;
  armDisassemblyMode = ARM_MODE_DECODE_ONLY;
  // After the exchange the word is 0xf7fff000, with the first halfword 0xf000 in the low half as
  // the Thumb decoder expects. Decode-only mode prints nothing, so a null output is passed.
  EXPECT_EQ(arm_disassemble_at(p.server, 0x8000, 0xf000f7ff, 0, nullptr), 4);  // bl, halves swapped
  EXPECT_EQ(armDecodedInst.instClass, uint32_t(ARM_CLASS_BL));
  EXPECT_EQ(armDisassemblyMode, 0u);
}

// The record's rd carries the byte offset of a branch. PC reads 8 ahead in A32 and 4 ahead in
// Thumb, so -16 from 0x8000 leads to 0x7ff8 or 0x7ff4.
TEST(ArmBranchDest, AddsTheReadAheadOfTheInstructionSet) {
  ArmDecodedInst inst;
  arm_inst_reset(&inst);
  inst.address = 0x8000;
  inst.rd = static_cast<uint32_t>(-16);
  inst.instClass = ARM_CLASS_BL;
  EXPECT_EQ(branch_dest(inst), 0x8000u - 16 + 8);
  inst.thumb = 1;
  inst.instClass = ARM_CLASS_BLX_IMM;
  EXPECT_EQ(branch_dest(inst), 0x8000u - 16 + 4);
  // The error count is global and may already be above 0, so the check compares it with this
  // starting value.
  unsigned errors = gen_error_total;
  inst.instClass = ARM_CLASS_BX;
  EXPECT_EQ(branch_dest(inst), ARM_INVALID_ADR) << "another class stops nothing";
  EXPECT_EQ(gen_error_total, errors + 1);
}

TEST(ArmConditions, EveryConditionAgainstEveryFlagSet) {
  // The architecture's ConditionPassed: a base test by cond<3:1>, inverted by cond<0>.
  auto oracle = [](uint32_t cond, bool n, bool z, bool c, bool v) {
    bool r = false;
    switch (cond >> 1) {
      case 0:
        r = z;
        break;
      case 1:
        r = c;
        break;
      case 2:
        r = n;
        break;
      case 3:
        r = v;
        break;
      case 4:
        r = c && !z;
        break;
      case 5:
        r = n == v;
        break;
      case 6:
        r = n == v && !z;
        break;
      case 7:
        r = true;
        break;
    }
    // An odd condition is the opposite of the even one before it: 0 passes when Z is set, 1 when
    // it is clear. 14 is even and stays true; 15 is kept from being inverted to false.
    return (cond & 1) && cond != 15 ? !r : r;
  };
  for (uint32_t cond = 0; cond < 15; ++cond)
    for (uint32_t nzcv = 0; nzcv < 16; ++nzcv) {
      // Puts the four flags in bits 31 to 28. The low bits are set to show that they have no
      // influence on the answer.
      uint32_t psr = (nzcv << 28) | 0x0000001f;
      bool expected = oracle(cond, nzcv & 8, nzcv & 4, nzcv & 2, nzcv & 1);
      EXPECT_EQ(arm_cond_passed(cond, psr), expected) << cond << " " << nzcv;
    }
  // 15 is no ordinary condition and 16 does not fit the 4-bit field; both must fail for every flag
  // set.
  for (uint32_t nzcv = 0; nzcv < 16; ++nzcv) {
    EXPECT_FALSE(arm_cond_passed(15, nzcv << 28));
    EXPECT_FALSE(arm_cond_passed(16, nzcv << 28));
  }
}

// The flags matter only when the instruction is at the current PC; elsewhere, or when the status
// cannot be read, it counts as executing. In the class 9 row the CPSR has Z clear and the APSR has
// Z set, so EQ passes only if register 530 was read and not register 40.
TEST(ArmConditions, CurrentInstructionExecutesByTheLiveFlags) {
  struct Case {
    const char *what;
    uint8_t cond;
    uint32_t pc;
    uint32_t archClass;
    std::optional<uint32_t> cpsr, apsr;
    bool executes;
  } cases[] = {
      {"always", 14, 0x8000, 0, 0x0, std::nullopt, true},
      {"not at the PC", 0, 0x9000, 0, 0x0, std::nullopt, true},
      {"EQ with Z clear", 0, 0x8000, 0, 0x0, std::nullopt, false},
      {"EQ with Z set", 0, 0x8000, 0, 0x40000000, std::nullopt, true},
      {"status unreadable", 0, 0x8000, 0, std::nullopt, std::nullopt, true},
      {"class 9 reads APSR", 0, 0x8000, 9, 0x0, 0x40000000, true},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    p.script.pc = c.pc;
    p.server->cpuMinorSeries = c.archClass;
    if (c.cpsr)
      p.script.reg(40, *c.cpsr);
    if (c.apsr)
      p.script.reg(530, *c.apsr);
    ArmDecodedInst inst;
    arm_inst_reset(&inst);
    inst.cond = c.cond;
    EXPECT_EQ(arm_current_inst_executes(p.server, inst, 0x8000), c.executes) << c.what;
    if (c.cond == 14) {
      // Condition 14 has to be settled before anything is asked of the debugger, not even the PC.
      EXPECT_TRUE(p.script.log.empty()) << "an unconditional instruction reads nothing";
    }
  }
}
