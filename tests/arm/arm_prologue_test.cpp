// Save-slot offsets: the layout walk and the layouts that have no slot.
#include <gtest/gtest.h>

#include "arm/arm_prologue.h"
#include "snapshot_target.h"

namespace {

// The walk starts at rso and adds 8 for each saved D register, then 4 for each saved core
// register, until it meets the one asked for. With core 0x4010, vfp 0x1 and rso -12, D0 fills -12
// to -5, r4 sits at -4 and lr at 0.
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
    // No row expects 12345, so a call that reports success without storing an offset fails the
    // check below. When no slot is found, off is not checked.
    int32_t off = 12345;
    EXPECT_EQ(arm_reg_save_offset(c.reg, c.core, c.vfp, c.rso, &off), c.found) << c.reg;
    if (c.found) {
      EXPECT_EQ(off, c.offset) << c.reg;
    }
  }
}

// In the first bank, register n belongs to mask bit (n - 245) / 2, so 276 gives 15; in the second,
// 512 gives 16 + (512 - 481) / 2 = 31. Number 277 lies past the first bank, so even a full mask
// does not match it.
TEST(ArmRegSaveOffset, MasksTestCoreOrVfpByNumber) {
  EXPECT_TRUE(arm_reg_in_masks(15, 0x8000, 0));
  EXPECT_FALSE(arm_reg_in_masks(15, 0, 0xffffffff));
  EXPECT_TRUE(arm_reg_in_masks(276, 0, 0x8000));  // S31: D15
  EXPECT_TRUE(arm_reg_in_masks(512, 0, 0x80000000));
  EXPECT_FALSE(arm_reg_in_masks(277, 0, 0xffffffff));
}

}  // namespace

namespace {

// A32 encodings used below.
constexpr uint32_t PUSH_R4_R7_LR = 0xe92d40f0, SUB_SP_16 = 0xe24dd010, PUSH_R0_R3 = 0xe92d000f,
                   PUSH_R4_LR = 0xe92d4010, STR_LR_PRE_8 = 0xe52de008, MOV_IP_LR = 0xe1a0c00e,
                   BL_NEXT = 0xebffffff, B_PLUS_16 = 0xea000002, B_SELF = 0xeafffffe, BX_LR = 0xe12fff1e,
                   VPUSH_D8_D9 = 0xed2d8b04, VPUSH_S16_S17 = 0xed2d8a02, SUB_SP_R4 = 0xe04dd004,
                   NOP = 0xe1a00000, MOV_R7_119 = 0xe3a07077, SVC_0 = 0xef000000;

// Both sizes are 4 short of the bytes pushed. In the first row the push takes 20 bytes and the
// locals 16, so RSO is -(20 - 4) = -16 and the frame size 36 - 4 = 32. A later vpush enlarges the
// frame but leaves RSO alone. With nothing pushed the size is 0 - 4, which wraps to 0xfffffffc.
TEST(ArmRegSaveInfo, ScansProloguesByTheRules) {
  const struct {
    const char *what;
    std::vector<uint32_t> code;
    int ret;
    uint32_t rsm, rso, frameSize;
  } cases[] = {
      {"push and locals", {PUSH_R4_R7_LR, SUB_SP_16, BX_LR}, 1, 0x40f0, uint32_t(-16), 32},
      {"argument spill first", {PUSH_R0_R3, PUSH_R4_LR, BX_LR}, 1, 0x4010, uint32_t(-20), 20},
      {"lr stored with writeback", {STR_LR_PRE_8, BX_LR}, 1, 0x4000, uint32_t(-4), 4},
      {"prologue routine called", {MOV_IP_LR, BL_NEXT, PUSH_R4_LR, BX_LR}, 1, 0x4010, uint32_t(-4), 4},
      {"branch forward followed", {B_PLUS_16, NOP, NOP, NOP, PUSH_R4_LR, BX_LR}, 1, 0x4010, uint32_t(-4), 4},
      {"branch backwards", {B_SELF}, 0, 0x1234, 0x5678, 0x9abc},
      {"return first", {BX_LR}, 1, 0x1234, 0x5678, 0xfffffffc},
      {"vpush of doubles", {PUSH_R4_LR, VPUSH_D8_D9, BX_LR}, 1, 0x4010, uint32_t(-4), 20},
      {"vpush of singles", {PUSH_R4_LR, VPUSH_S16_S17, BX_LR}, 1, 0x4010, uint32_t(-4), 12},
      {"register amount before anything", {SUB_SP_R4, BX_LR}, 0, 0x1234, 0x5678, 0x9abc},
  };
  for (const auto &c : cases) {
    ArmSnapshot snap = code_snapshot(0x8000, c.code);
    SnapshotTarget target(snap);
    ArmRegSave save;
    // Distinct marks show which fields the scan wrote: a failed scan must leave all three, and an
    // immediate return changes FRAME_SIZE alone.
    save.RSM = 0x1234;
    save.RSO = 0x5678;
    save.FRAME_SIZE = 0x9abc;
    EXPECT_EQ(arm_reg_save_info(target, 0x8000, &save), c.ret) << c.what;
    EXPECT_EQ(save.RSM, c.rsm) << c.what;
    EXPECT_EQ(save.RSO, c.rso) << c.what;
    EXPECT_EQ(save.FRAME_SIZE, c.frameSize) << c.what;
  }
}

TEST(ArmRegSaveInfo, UnreadableStartAndTrampolines) {
  ArmSnapshot snap = code_snapshot(0x8000, {MOV_R7_119, SVC_0}, "__default_sa_restorer");
  SnapshotTarget target(snap);
  ArmRegSave save;
  // The unreadable start has to be tried first, while the sevens still stand; the zeros checked
  // later must then come from the second call.
  save.RSM = save.RSO = save.FRAME_SIZE = 7;
  EXPECT_EQ(arm_reg_save_info(target, 0x9000, &save), 0);
  EXPECT_EQ(save.RSM, 7u);
  EXPECT_EQ(arm_reg_save_info(target, 0x8000, &save), 1);
  EXPECT_EQ(save.RSM, 0u);
  EXPECT_EQ(save.FRAME_SIZE, 0u);
  EXPECT_FALSE(save.infoIsSet);
}

}  // namespace
