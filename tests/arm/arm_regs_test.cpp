// Register numbering, quiet reads and the register hooks of the ARM service against a scripted
// register file.
#include "arm/arm_regs.h"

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
