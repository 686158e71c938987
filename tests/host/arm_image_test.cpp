// The code-image reader: what a good image holds, and the line and reason of each kind of fault.
#include <gtest/gtest.h>

#include "host/arm_image.h"

TEST(ArmImage, ReadsProceduresCodeRangesAndBytes) {
  ArmImage image;
  std::string error;
  ASSERT_TRUE(
      arm_image_parse("# made by hand\n\nimage 1\r\nproc 8000 8010 1 f\ncode 00008000 00008010 thumb\n"
                      "bytes 8000 7047  \nbytes ffffffff 0a\n",
                      &image, &error))
      << error;
  ASSERT_EQ(image.procs.size(), 1u);
  EXPECT_EQ(image.procs[0].adr, 0x8000u);
  EXPECT_EQ(image.procs[0].end, 0x8010u);
  EXPECT_EQ(image.procs[0].subCpu, 1u);
  EXPECT_EQ(*image.procs[0].name, "f");
  ASSERT_EQ(image.code.size(), 1u);
  EXPECT_TRUE(image.code[0].thumb);
  EXPECT_EQ(image.bytes.size(), 3u);
  EXPECT_EQ(image.bytes[0x8001], 0x47);
  EXPECT_EQ(image.bytes[0xffffffff], 0x0a);
  ArmTargetModel model;
  arm_image_load(image, &model);
  uint32_t word = 0, subCpu = 0;
  EXPECT_TRUE(model.read(0x8000, 2, &word));
  EXPECT_EQ(word, 0x4770u);
  EXPECT_TRUE(model.subCpuAt(0x800e, &subCpu));
  EXPECT_EQ(subCpu, 1u);
}

TEST(ArmImage, FaultsNameTheirLine) {
  struct Case {
    const char *text;
    const char *error;
  } cases[] = {
      {"", "not an image (no \"image 1\")"},
      {"proc 0 4 0 f\n", "line 1: not an image (no \"image 1\")"},
      {"image 2\n", "line 1: not an image (no \"image 1\")"},
      {"image 1\nproc 8000 8000 0 f\n", "line 2: empty range"},
      {"image 1\nproc 8000 8010 2 f\n", "line 2: sub-CPU is 0 or 1"},
      {"image 1\nproc 8000 8010 0\n", "line 2: proc needs START END SUBCPU NAME"},
      {"image 1\nproc 0x8000 8010 0 f\n", "line 2: bad address"},
      {"image 1\nproc 123456789 123456790 0 f\n", "line 2: bad address"},
      {"image 1\ncode 8000 8010 arm\n", "line 2: code needs START END a32|thumb"},
      {"image 1\nbytes 8000 123\n", "line 2: bytes holds 1 to 64 bytes of two hex digits"},
      {"image 1\nbytes 8000 zz\n", "line 2: bad hex digit"},
      {"image 1\nbytes fffffffe 010203\n", "line 2: bytes wrap past the end of the address space"},
      {"image 1\n\n# x\nsymbol f\n", "line 4: unknown line \"symbol\""},
  };
  for (const Case &c : cases) {
    ArmImage image;
    std::string error;
    EXPECT_FALSE(arm_image_parse(c.text, &image, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  ArmImage image;
  std::string error;
  EXPECT_FALSE(arm_image_read("/nonexistent/image.txt", &image, &error));
  EXPECT_EQ(error, "cannot read /nonexistent/image.txt");
}
