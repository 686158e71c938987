// The shared record, its reset rules, shift normalisation and the register, immediate and column
// texts that both disassemblers use.
#include <gtest/gtest.h>

#include <string>

#include "arm/arm_class.h"
#include "arm/arm_regtext.h"
#include "arm_fixture.h"

namespace {

// Checks the pieces that the A32 and Thumb printers share: resetting the decoded-instruction
// record, normalising shifts, and forming the immediate, register and column texts. Record tests
// work on a local ArmDecodedInst, except the dirty-flag test, which uses the globals and must put
// the flag back. Text tests install a FakeDebugger through ScopedDecoder, because names and column
// widths depend on the current debugger and core.
TEST(ArmInst, ResetGivesUnrecognisedRecord) {
  ArmDecodedInst r;
  // Filling with ones first means that a field the reset forgot would show up as non-zero.
  memset(&r, 0xff, sizeof r);
  arm_inst_reset(&r);
  EXPECT_EQ(r.instClass, (uint32_t)ARM_CLASS_UNKNOWN);
  EXPECT_EQ(r.format, (uint32_t)ARM_FMT_NONE);
  EXPECT_STREQ(r.mnemonic, "");
  // OR-ing the fields gives 0 only if each of them is 0.
  EXPECT_EQ(r.rd | r.rn | r.rm | r.address | r.length, 0u);
  EXPECT_EQ(r.cond | r.op4 | r.op5, 0);
  EXPECT_EQ(r.writeBack | r.preIndex | r.regOffset | r.shiftAmount | r.thumb | r.fpSize, 0u);
}

TEST(ArmInst, FirstDisassemblySeesAResetRecord) {
  // The flag is global, so it is saved here and restored at the end for other tests.
  uint32_t saved = armDecodedInstDirty;
  armDecodedInstDirty = 1;
  armDecodedInst.instClass = 7;
  armDecodedInst.rd = 9;
  arm_inst_reset_if_dirty();
  EXPECT_EQ(armDecodedInst.instClass, (uint32_t)ARM_CLASS_UNKNOWN);
  EXPECT_EQ(armDecodedInst.rd, 0u);
  EXPECT_EQ(armDecodedInstDirty, 0u);
  armDecodedInst.rd = 9;
  // The first call cleared the flag, so this one must leave the record, and the 9 just stored,
  // alone.
  arm_inst_reset_if_dirty();  // only once
  EXPECT_EQ(armDecodedInst.rd, 9u);
  armDecodedInstDirty = saved;
}

// An immediate amount of 0 is a special encoding: LSR and ASR mean 32 and ROR means RRX by 1,
// while LSL 0 stays. With regShift set the amount is not an immediate, so 0 must pass unchanged.
TEST(ArmInst, ShiftNormalisation) {
  struct Case {
    uint32_t type, amount, regShift, wantType, wantAmount;
  } cases[] = {
      {ARM_LSL, 0, 0, ARM_LSL, 0}, {ARM_LSR, 0, 0, ARM_LSR, 32}, {ARM_ASR, 0, 0, ARM_ASR, 32},
      {ARM_ROR, 0, 0, ARM_RRX, 1}, {ARM_ROR, 3, 0, ARM_ROR, 3},  {ARM_LSR, 0, 1, ARM_LSR, 0},
      {ARM_ROR, 0, 1, ARM_ROR, 0}, {ARM_LSR, 5, 0, ARM_LSR, 5},
  };
  for (const Case &c : cases) {
    ArmDecodedInst r;
    arm_inst_reset(&r);
    r.shiftType = c.type;
    r.shiftAmount = c.amount;
    r.regShift = c.regShift;
    arm_normalise_shift(&r);
    EXPECT_EQ(r.shiftType, c.wantType) << c.type << "/" << c.amount;
    EXPECT_EQ(r.shiftAmount, c.wantAmount) << c.type << "/" << c.amount;
  }
}

// 100 is the last value in decimal; 101 prints as 0x65. Values are unsigned, so -4 appears as
// 0xfffffffc.
TEST(ArmInst, ImmediateText) {
  struct Case {
    uint32_t value;
    const char *text;
  } cases[] = {{0, "0"}, {100, "100"}, {101, "0x65"}, {0xfffffffc, "0xfffffffc"}, {0x80000000, "0x80000000"}};
  for (const Case &c : cases)
    EXPECT_STREQ(arm_imm_text(c.value), c.text);
}

TEST(ArmInst, MnemonicColumnByCore) {
  FakeDebugger dbg;
  struct Case {
    uint32_t core;
    int a32, thumb;
  } cases[] = {{0, 15, 15}, {1, 15, 15},  {2, 10, 8},   {7, 10, 8},  {8, 15, 15},
               {10, 10, 8}, {11, 10, 8},  {12, 15, 15}, {19, 10, 8}, {24, 10, 8},
               {26, 10, 8}, {27, 15, 15}, {31, 10, 8},  {49, 10, 8}, {50, 15, 15}};
  for (const Case &c : cases) {
    // Scoped inside the loop, so each core is undone before the next is installed.
    ScopedDecoder scope(&dbg, c.core);
    EXPECT_EQ(arm_mnemonic_width(), c.a32) << c.core;
    EXPECT_EQ(thumb_mnemonic_width(), c.thumb) << c.core;
  }
}

TEST(ArmInst, RegisterAnnotation) {
  FakeDebugger dbg;
  dbg.regNames[4] = "count";
  dbg.regNames[5] = "";
  dbg.regNames[6] = "name_of_20_chars_xyz";
  dbg.regNames[7] = "exactly_16_chars";
  ScopedDecoder scope(&dbg);
  EXPECT_STREQ(arm_reg_annotate(0, 4, "R4"), "R4 <count>");
  EXPECT_STREQ(arm_reg_annotate(0, 5, "R5"), "R5");  // empty answer: plain name
  EXPECT_STREQ(arm_reg_annotate(0, 9, "R9"), "R9");  // no answer
  EXPECT_STREQ(arm_reg_annotate(0, 6, "R6"), "R6 <..._20_chars_xyz>");
  EXPECT_STREQ(arm_reg_annotate(0, 7, "R7"), "R7 <exactly_16_chars>");
  // The Thumb limit is lower: the same 16-character name that A32 keeps whole is cut to its last
  // 13 here.
  EXPECT_STREQ(thumb_reg_annotate(0, 7, "R7"), "R7 <...ctly_16_chars>");
  // Five buffers rotate: a text survives four later annotations.
  const char *first = arm_reg_annotate(0, 4, "R4");
  // Four calls use up the other four buffers; a fifth would overwrite the text that first points
  // to.
  for (int i = 0; i < 4; ++i)
    arm_reg_annotate(0, 6, "R6");
  EXPECT_STREQ(first, "R4 <count>");
}

// Single registers are numbered 245 + n. A double or quad is asked for by the number of its first
// part: D2 and Q1 both start at S4, so 249. From D16 on the numbers start at 481 and go up by 2,
// so D31 is 481 + 30 = 511.
TEST(ArmInst, VfpRegisterNumbersGivenToTheDebugger) {
  struct Probe : FakeDebugger {
    uint32_t lastReg = 0;
    const char *SbFReg(uint32_t, uint32_t reg) override {
      // Keeps the number asked for and returns null, so the text stays the plain register name.
      lastReg = reg;
      return nullptr;
    }
  } dbg;
  ScopedDecoder scope(&dbg);
  struct Case {
    const char *(*text)(uint32_t);
    uint32_t n, reg;
  } cases[] = {{arm_core_reg_text, 13, 13}, {arm_sreg_text, 3, 248}, {arm_dreg_text, 2, 249},
               {arm_dreg_text, 16, 481},    {arm_qreg_text, 1, 249}, {arm_qreg_text, 8, 481},
               {arm_dreg_text, 31, 511}};
  for (const Case &c : cases) {
    c.text(c.n);
    EXPECT_EQ(dbg.lastReg, c.reg) << c.n;
  }
  EXPECT_STREQ(arm_qreg_text(15), "Q15");
}

}  // namespace
