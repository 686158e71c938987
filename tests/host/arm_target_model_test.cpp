// The target model's memory: recorded runs and bytes put one by one, read together.
#include <gtest/gtest.h>

#include "host/arm_target_model.h"

TEST(ArmTargetModelMemory, RunsAndPutBytesReadTogether) {
  ArmTargetModel m;
  m.memoryRuns[0x1000] = {0x11, 0x22, 0x33, 0x44};
  m.memoryRuns[0x2000] = {0xaa, 0xbb};
  m.put8(0x1004, 0x55);  // extends the first run by one byte
  m.put8(0x1001, 0x99);  // put bytes win over recorded ones
  m.put8(0xffffffff, 0x01);
  m.put8(0, 0x02);
  struct Case {
    uint32_t adr, bytes;
    bool readable;
    uint32_t value;
  } cases[] = {
      {0x1000, 4, true, 0x44339911}, {0x1002, 4, false, 0}, {0x1001, 4, true, 0x55443399},
      {0x1004, 1, true, 0x55},       {0x1005, 1, false, 0}, {0x0fff, 2, false, 0},
      {0x2000, 2, true, 0xbbaa},     {0x2001, 2, false, 0}, {0xffffffff, 2, true, 0x0201},
      {0x1000, 0, true, 0},          {0x3000, 1, false, 0},
  };
  for (const Case &c : cases) {
    uint32_t value = 0;
    EXPECT_EQ(m.readable(c.adr, c.bytes), c.readable) << std::hex << c.adr;
    EXPECT_EQ(m.read(c.adr, c.bytes, &value), c.readable) << std::hex << c.adr;
    EXPECT_EQ(value, c.value) << std::hex << c.adr;
  }
  m.bigEndian = true;
  uint32_t value = 0;
  EXPECT_TRUE(m.read(0x1000, 4, &value));
  EXPECT_EQ(value, 0x11993344u);
}
