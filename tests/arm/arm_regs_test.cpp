// Register numbering, quiet reads and the register hooks of the ARM service against a scripted
// register file.
#include "arm/arm_regs.h"

#include <string.h>

#include <gtest/gtest.h>

#include "arm_server_fixture.h"

TEST(ArmRegNumbers, AlternativeVfpNumbersMapToTheirFirstSingleRegister) {
  struct Case {
    uint16_t number, mapped;
  } cases[] = {
      {17077, 245},  // D0
      {17078, 247},  // D1
      {17092, 275},  // D15: S30, S31
      {17093, 481},  // D16: first half in the second bank
      {17108, 511},  // D31
      {17109, 245},  // Q0
      {17110, 249},  // Q1
      {17116, 273},  // Q7: S28-S31
      {17117, 481},  // Q8 = D16, D17
      {17124, 509},  // Q15 = D30, D31
      {17076, 17076}, {17125, 17125}, {0, 0}, {245, 245}, {528, 528}, {65535, 65535},
  };
  for (const Case &c : cases)
    EXPECT_EQ(arm_map_vfp_regnum(c.number), c.mapped) << c.number;
}

TEST(ArmRegQuiet, ReadsQuietlyAndRestoresTheSettingOnEveryPath) {
  ArmRegsPair p;
  p.file.regs[13] = 0x8000;
  for (bool before : {false, true}) {
    p.file.quiet = before;
    p.file.log.clear();
    uint32_t value = 7;
    EXPECT_TRUE(arm_get_reg_quiet(13, &value));
    EXPECT_EQ(value, 0x8000u);
    EXPECT_FALSE(arm_get_reg_quiet(14, &value));  // missing: value untouched
    EXPECT_EQ(value, 0x8000u);
    EXPECT_EQ(p.file.log, (std::vector<std::string>{"get 13 quiet", "get 14 quiet"}));
    EXPECT_EQ(p.file.quiet, before);
  }
}

TEST(ArmRegQuiet, FailsWithoutACurrentServer) {
  SavedArmDebugger saved;
  { ServicePair<ArmServer> p; }
  ASSERT_EQ(cpusvc_currentServer, nullptr);
  uint32_t value = 3;
  EXPECT_FALSE(arm_get_reg_quiet(13, &value));
  EXPECT_EQ(value, 3u);
}

namespace {

using Regs = std::map<uint16_t, uint32_t>;
using Log = std::vector<std::string>;

}  // namespace

// The M-profile program status register exists as a whole, as its three parts, or both; a read
// of one form falls back to the other, and only the first try is quiet.
TEST(ArmRegAccess, GetRegJoinsAndSplitsTheXpsr) {
  struct Case {
    const char *what;
    Regs regs;
    uint16_t number;
    bool ok;
    uint32_t value;
    Log log;
  } cases[] = {
      {"whole xPSR", {{528, 0x8100000b}}, 528, true, 0x8100000b, {"get 528 quiet"}},
      // N in APSR, T in EPSR, exception 11 in IPSR; each part's other bits are dropped.
      {"joined from the parts",
       {{530, 0x8000ffff}, {529, 0x01000003}, {531, 0xfffffe0b}},
       528,
       true,
       0x8100000b,
       {"get 528 quiet", "get 531 loud", "get 530 loud", "get 529 loud"}},
      {"a part missing",
       {{530, 0x80000000}, {531, 11}},
       528,
       false,
       0,
       {"get 528 quiet", "get 531 loud", "get 530 loud", "get 529 loud"}},
      {"APSR itself", {{530, 0x80000001}}, 530, true, 0x80000001, {"get 530 quiet"}},
      {"APSR from xPSR", {{528, 0xffffffff}}, 530, true, 0xf8000000, {"get 530 quiet", "get 528 loud"}},
      {"EPSR from xPSR", {{528, 0xffffffff}}, 529, true, 0x0700fc00, {"get 529 quiet", "get 528 loud"}},
      {"IPSR from xPSR", {{528, 0xffffffff}}, 531, true, 0x1ff, {"get 531 quiet", "get 528 loud"}},
      {"no form at all", {}, 531, false, 0, {"get 531 quiet", "get 528 loud"}},
      {"alternative D16", {{481, 5}}, 17093, true, 5, {"get 481 loud"}},
      {"alternative Q8", {{481, 6}}, 17117, true, 6, {"get 481 loud"}},
      {"below the alternatives", {{17076, 7}}, 17076, true, 7, {"get 17076 loud"}},
      {"missing core register", {}, 13, false, 0, {"get 13 loud"}},
  };
  ArmRegsPair p;
  for (const Case &c : cases) {
    p.file.regs = c.regs;
    p.file.log.clear();
    uint32_t value = 0;
    EXPECT_EQ(p.server.GetReg(c.number, value), c.ok ? 1 : 0) << c.what;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.what;
    }
    EXPECT_EQ(p.file.log, c.log) << c.what;
    EXPECT_FALSE(p.file.quiet) << c.what;
  }
}

TEST(ArmRegAccess, PutRegWritesTheFormTheDebuggerHas) {
  struct Case {
    const char *what;
    Regs regs;
    uint16_t number;
    uint32_t value;
    bool ok;
    Regs after;
    Log log;
  } cases[] = {
      {"whole xPSR", {{528, 0}}, 528, 0x8100000b, true, {{528, 0x8100000b}}, {"put 528=0x8100000b quiet"}},
      {"xPSR split into its parts",
       {{529, 0}, {530, 0}, {531, 0}},
       528,
       0xffffffff,
       true,
       {{529, 0x0700fc00}, {530, 0xf8000000}, {531, 0x1ff}},
       {"put 528=0xffffffff quiet", "put 530=0xf8000000 loud", "put 529=0x700fc00 loud",
        "put 531=0x1ff loud"}},
      // Only the xPSR: APSR's bits 27-31 are set, all others kept.
      {"APSR into the xPSR",
       {{528, 0x0100000b}},
       530,
       0xffffffff,
       true,
       {{528, 0xf900000b}},
       {"put 530=0xffffffff quiet", "get 528 loud", "put 528=0xf900000b loud"}},
      {"IPSR into the xPSR",
       {{528, 0xf9000000}},
       531,
       0x20f,
       true,
       {{528, 0xf900000f}},
       {"put 531=0x20f quiet", "get 528 loud", "put 528=0xf900000f loud"}},
      {"APSR itself", {{530, 0}}, 530, 0x80000000, true, {{530, 0x80000000}}, {"put 530=0x80000000 quiet"}},
      {"no xPSR to merge into", {}, 529, 1, false, {}, {"put 529=0x1 quiet", "get 528 loud"}},
      {"a part refused",
       {{530, 0}, {531, 0}},
       528,
       1,
       false,
       {{530, 0}, {531, 0}},
       {"put 528=0x1 quiet", "put 530=0x0 loud", "put 529=0x0 loud"}},
      {"alternative Q8", {{481, 0}}, 17117, 9, true, {{481, 9}}, {"put 481=0x9 loud"}},
      {"core register", {{0, 0}}, 0, 9, true, {{0, 9}}, {"put 0=0x9 loud"}},
      {"missing core register", {}, 3, 9, false, {}, {"put 3=0x9 loud"}},
  };
  ArmRegsPair p;
  for (const Case &c : cases) {
    p.file.regs = c.regs;
    p.file.log.clear();
    EXPECT_EQ(p.server.PutReg(c.number, c.value), c.ok ? 1 : 0) << c.what;
    EXPECT_EQ(p.file.regs, c.after) << c.what;
    EXPECT_EQ(p.file.log, c.log) << c.what;
    EXPECT_FALSE(p.file.quiet) << c.what;
  }
}

// Writing the frame pointer makes the debugger set up its contexts again; other registers and
// failed writes do not.
TEST(ArmRegAccess, WritingTheFramePointerRefreshesTheDebuggersContexts) {
  ArmRegsPair p;
  p.file.regs = {{11, 0}, {12, 0}};
  p.file.readOnly[12] = true;
  EXPECT_TRUE(p.server.PutReg(11, 0x100));
  EXPECT_FALSE(p.server.PutReg(12, 0x100));
  p.file.regs.erase(11);
  EXPECT_FALSE(p.server.PutReg(11, 0x100));
  EXPECT_EQ(p.file.log, (Log{"put 11=0x100 loud", "MultiSetCntx", "put 12=0x100 loud", "put 11=0x100 loud"}));
}

// The requests reach the hooks: the debugger asks GetReg and PutReg by message.
TEST(ArmRegAccess, RequestsAnswerThroughTheHooks) {
  ArmRegsPair p;
  p.file.regs = {{528, 0x01000000}};
  DebuggerSide &d = p.debugger;
  STPMessage *reply = d.request("GetReg", [&](STPMessage &m) { m.putU2(d.tag("reg"), 530); });
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->getU4(d.peer("ret")), 1u);
  EXPECT_EQ(reply->getU4(d.peer("val")), 0u);
  delete reply;
  reply = d.request("PutReg", [&](STPMessage &m) {
    m.putU2(d.tag("reg"), 530);
    m.putU4(d.tag("val"), 0x80000000);
  });
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->getU4(d.peer("ret")), 1u);
  delete reply;
  EXPECT_EQ(p.file.regs[528], 0x81000000u);
}

namespace {

// Every VFP register holds its own number, so a value's words show where they came from.
Regs numbered_vfp_registers() {
  Regs regs;
  for (uint16_t r = 245; r <= 276; ++r)
    regs[r] = r;
  for (uint16_t r = 481; r <= 512; ++r)
    regs[r] = r;
  return regs;
}

std::vector<uint32_t> words_of(const CharBuffer &values, size_t count) {
  std::vector<uint32_t> words(count);
  memcpy(words.data(), values.buffer, 4 * count);
  return words;
}

}  // namespace

TEST(ArmRegValues, ValFRegReadsAValueFromConsecutiveVfpRegisters) {
  struct Case {
    uint16_t regNum;
    uint32_t cb;
    int ret;
    std::vector<uint32_t> words;  // when ret is 1
  } cases[] = {
      {247, 8, 1, {247, 248}},               // D1: low word first
      {17110, 16, 1, {252, 251, 250, 249}},  // Q1: most significant word from the highest
      {17093, 8, 1, {481, 482}},             // D16
      {17124, 16, 1, {512, 511, 510, 509}},  // Q15 ends the second bank exactly
      {245, 64, 1, {260, 259, 258, 257, 256, 255, 254, 253, 252, 251, 250, 249, 248, 247, 246, 245}},
      {276, 8, 0, {}},  // S31 and the number after the bank
      {273, 16, 1, {276, 275, 274, 273}},
      {274, 16, 0, {}},  // runs past S31
      {511, 16, 0, {}},  // runs past the last half of D31
      {245, 68, -100, {}},
      {245, 4, 0, {}},
      {245, 10, 0, {}},
      {0, 8, 0, {}},  // core registers are the debugger's business
      {277, 8, 0, {}},
      {480, 8, 0, {}},
  };
  ArmRegsPair p;
  p.file.regs = numbered_vfp_registers();
  for (const Case &c : cases) {
    CharBuffer values;
    uint8_t doConvert = 7;
    p.file.log.clear();
    EXPECT_EQ(p.server.ValFReg(c.regNum, 11, c.cb, 0, 0, 0, nullptr, values, doConvert), c.ret)
        << c.regNum << " " << c.cb;
    if (c.ret == 1) {
      EXPECT_EQ(words_of(values, c.words.size()), c.words) << c.regNum;
    } else {
      EXPECT_TRUE(p.file.log.empty()) << c.regNum << " " << c.cb;  // nothing read
    }
    EXPECT_EQ(doConvert, 7) << c.regNum;
  }
  // A register the debugger cannot supply.
  p.file.regs.erase(248);
  CharBuffer values;
  uint8_t doConvert = 0;
  EXPECT_EQ(p.server.ValFReg(247, 11, 8, 0, 0, 0, nullptr, values, doConvert), -100);
}

// S2 and S3 as the processor holds them after `vldr d1` of 1.5 (recorded under qemu-arm with
// gdb): the value's image is the host's double.
TEST(ArmRegValues, ADoubleFromARealRegisterPairIsTheHostsDouble) {
  ArmRegsPair p;
  p.file.regs = {{247, 0x00000000}, {248, 0x3ff80000}};
  CharBuffer values;
  uint8_t doConvert = 0;
  ASSERT_EQ(p.server.ValFReg(17078, 11, 8, 0, 0, 0, nullptr, values, doConvert), 1);
  double d;
  memcpy(&d, values.buffer, sizeof d);
  EXPECT_EQ(d, 1.5);
}

TEST(ArmRegValues, StoreRegWritesVfpRegistersAndCoreRegisterPairs) {
  struct Case {
    const char *what;
    uint16_t regNum;
    uint32_t bt, cb;
    bool bigEndian;
    int ret;
    Log log;
  } cases[] = {
      {"D1", 247, 11, 8, false, 1, {"put 247=0x11111111 loud", "put 248=0x22222222 loud"}},
      {"Q1",
       17110,
       11,
       16,
       false,
       1,
       {"put 249=0x44444444 loud", "put 250=0x33333333 loud", "put 251=0x22222222 loud",
        "put 252=0x11111111 loud"}},
      {"D16", 17093, 11, 8, true, 1, {"put 481=0x11111111 loud", "put 482=0x22222222 loud"}},
      {"r0 little-endian", 0, 11, 8, false, 1, {"put 0=0x11111111 loud", "put 1=0x22222222 loud"}},
      {"r0 big-endian", 0, 11, 8, true, 1, {"put 0=0x22222222 loud", "put 1=0x11111111 loud"}},
      {"r13 and r14", 13, 11, 8, false, 1, {"put 13=0x11111111 loud", "put 14=0x22222222 loud"}},
      {"r14 would write the PC", 14, 11, 8, false, 0, {}},
      {"not a double", 0, 10, 8, false, 0, {}},
      {"S31 runs past the bank", 276, 11, 8, false, 0, {}},
      {"D31 halves run past the bank", 512, 11, 8, false, 0, {}},
      {"more than the buffer", 245, 11, 68, false, -100, {}},
      {"odd size", 245, 11, 6, false, 0, {}},
  };
  ArmRegsPair p;
  CharBuffer values;
  uint32_t words[] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
  memcpy(values.buffer, words, sizeof words);
  for (const Case &c : cases) {
    p.file.regs = numbered_vfp_registers();
    for (uint16_t r = 0; r <= 15; ++r)
      p.file.regs[r] = 0;
    p.server.cpuEndian = c.bigEndian;
    p.file.log.clear();
    EXPECT_EQ(p.server.StoreReg(c.regNum, c.bt, c.cb, 0, 0, 0, values), c.ret) << c.what;
    EXPECT_EQ(p.file.log, c.log) << c.what;
  }
  // The first refused write ends the value.
  p.file.readOnly[249] = true;
  p.file.log.clear();
  EXPECT_EQ(p.server.StoreReg(17110, 11, 16, 0, 0, 0, values), -100);
  EXPECT_EQ(p.file.log, (Log{"put 249=0x44444444 loud"}));
}
