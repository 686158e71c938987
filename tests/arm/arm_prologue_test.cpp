// Save-slot offsets: the layout walk and the layouts that have no slot.
#include <gtest/gtest.h>

#include "arm/arm_prologue.h"

namespace {

TEST(ArmRegSaveOffset, WalksVfpThenCoreSlots) {
  const struct {
    uint32_t reg, core, vfp;
    int64_t rso;
    bool found;
    int32_t offset;
  } cases[] = {
      {4, 0x40f0, 0, -16, true, -16},   // push {r4-r7, lr}: r4 first
      {14, 0x40f0, 0, -16, true, 0},    // lr last, at the frame base
      {14, 0x4010, 0, -4, true, 0},     // push {r4, lr}
      {4, 0x4010, 0x1, -12, true, -4},  // vpush {d0} below the core registers
      {245, 0x4010, 0x1, -12, true, -12},   {246, 0x4010, 0x1, -12, true, -8},
      {481, 0x4000, 0x10000, -8, true, -8},  // D16 in bit 16
      {5, 0x4010, 0, -4, false, 0},          // not saved
      {14, 0x4000, 0, 4, false, 0},          // rso above 0
      {14, 0x4000, 0, -1024, false, 0},      // below -1023
      {15, 0xc000, 0, 0, false, 0},          // the walk turns positive before pc
  };
  for (const auto &c : cases) {
    int32_t off = 12345;
    EXPECT_EQ(arm_reg_save_offset(c.reg, c.core, c.vfp, c.rso, &off), c.found) << c.reg;
    if (c.found) {
      EXPECT_EQ(off, c.offset) << c.reg;
    }
  }
}

TEST(ArmRegSaveOffset, MasksTestCoreOrVfpByNumber) {
  EXPECT_TRUE(arm_reg_in_masks(15, 0x8000, 0));
  EXPECT_FALSE(arm_reg_in_masks(15, 0, 0xffffffff));
  EXPECT_TRUE(arm_reg_in_masks(276, 0, 0x8000));  // S31: D15
  EXPECT_TRUE(arm_reg_in_masks(512, 0, 0x80000000));
  EXPECT_FALSE(arm_reg_in_masks(277, 0, 0xffffffff));
}

}  // namespace
