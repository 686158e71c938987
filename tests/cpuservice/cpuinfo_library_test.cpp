#include "cpuservice/cpuinfo_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "cpuinfo/cpuinfo_fixture.h"
#include "general/gen_capture.h"
#include "general/gen_env.h"
#include "support/count_allocations.h"

namespace {

class CpuInfoLoader : public ::testing::Test {
protected:
  void SetUp() override { cpuinfo_reset_for_tests(); }
  void TearDown() override { cpuinfo_reset_for_tests(); }
  static std::vector<std::string> &messages() { return MessageCapture::lines(); }
};

struct VersionCase {
  const char *variant;
  int64_t version;      // the entry's version when accepted
  const char *message;  // the refusal's message, "" for none
};

TEST_F(CpuInfoLoader, AcceptsVersionsFourAndAboveAndRefusesOlderOnes) {
  const VersionCase cases[] = {
      {"v7", 7, nullptr},
      {"v8", 8, nullptr},
      {"v6", 6, nullptr},
      {"v5", 5, nullptr},
      {"v4", 4, nullptr},
      {"v3", 0, "\"cpu_arm.so\" has version 3, which is no longer supported"},
      {"old", 0, "\"cpu_arm.so\" has version 1, which is no longer supported"},
      {"initfail", 0, ""},
  };
  for (const VersionCase &c : cases) {
    SCOPED_TRACE(c.variant);
    cpuinfo_reset_for_tests();
    ProgDirScope dir(fake_variant_dir(c.variant));
    MessageCapture capture;
    cpuinfo_entry *entry = load_cpuinfo_library("arm");
    if (!c.message) {
      ASSERT_NE(entry, nullptr);
      EXPECT_STREQ(entry->name, "arm");
      EXPECT_EQ(entry->version, c.version);
      EXPECT_EQ(std::string(entry->path), fake_variant_dir(c.variant) + "/cpu_arm.so");
      EXPECT_EQ(entry->progname, gen_progname());
      EXPECT_TRUE(messages().empty());
      EXPECT_EQ(load_cpuinfo_library("arm"), entry);
    } else {
      EXPECT_EQ(entry, nullptr);
      if (*c.message)
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
      else
        EXPECT_TRUE(messages().empty());
    }
  }
}

TEST_F(CpuInfoLoader, OldQueriesGetTheCodeAndOneValue) {
  for (const char *variant : {"v4", "v5", "v6", "v7"}) {
    SCOPED_TRACE(variant);
    cpuinfo_reset_for_tests();
    ProgDirScope dir(fake_variant_dir(variant));
    FakeCpuInfo fake(fake_variant_dir(variant) + "/cpu_arm.so");
    ASSERT_NE(fake.control, nullptr);
    cpuinfo_entry *entry = load_cpuinfo_library("arm");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(cpuinfo_query(entry, cpuinfo_set_talvo_cpu_id, 42));
    EXPECT_EQ(fake.control->last_value[cpuinfo_set_talvo_cpu_id], 42);
    set_elf_flags(entry, 0x5000400);
    EXPECT_EQ(fake.control->last_value[cpuinfo_set_elf_flags], 0);
    fake.control->refuse = 1u << cpuinfo_set_big_endian;
    EXPECT_FALSE(cpuinfo_query(entry, cpuinfo_set_big_endian, 0));
  }
  // The current interface passes both arguments of the ELF flags.
  cpuinfo_reset_for_tests();
  ProgDirScope dir(fake_variant_dir("v7"));
  FakeCpuInfo fake(fake_variant_dir("v7") + "/cpu_arm.so");
  set_elf_flags(load_cpuinfo_library("arm"), 0x5000400);
  EXPECT_EQ(fake.control->last_value2[cpuinfo_set_elf_flags], 0x5000400);
}

struct LengthCase {
  const char *what;
  int maxLen, fetchLen, bits;
  uint32_t refuse;  // bits of refused codes
  bool loads;
  int64_t fetch;
  uint64_t mask;
};

TEST_F(CpuInfoLoader, VersionFourLengthsAndMaskComeFromQueries) {
  const uint32_t no16 = 1u << cpuinfo_get_fetch_max_len, no17 = 1u << cpuinfo_get_address_bits;
  const LengthCase cases[] = {
      {"fetch query fails", 8, 0, 0, no16 | no17, true, 8, ~0ull},
      {"fetch above maximum", 8, 12, 0, 0, true, 12, ~0ull},
      {"fetch below maximum", 8, 6, 0, 0, true, 8, ~0ull},
      {"address bit 0", 4, 4, 1, 0, true, 4, ~1ull},
      {"negative bits widen", 4, 4, -16, 0, true, 4, 0xfull},
      {"zero bits", 4, 4, 0, 0, true, 4, ~0ull},
      {"maximum query fails", 4, 4, 0, 1u << cpuinfo_get_max_dis_length, false, 0, 0},
      {"length 0", 0, 0, 0, 0, false, 0, 0},
      {"length 65", 65, 0, 0, no16, false, 0, 0},
      {"length 64", 64, 0, 0, no16, true, 64, ~0ull},
  };
  std::string path = fake_variant_dir("v4") + "/cpu_arm.so";
  ProgDirScope dir(fake_variant_dir("v4"));
  for (const LengthCase &c : cases) {
    SCOPED_TRACE(c.what);
    cpuinfo_reset_for_tests();
    FakeCpuInfo fake(path);
    ASSERT_NE(fake.control, nullptr);
    fake.control->answers[cpuinfo_get_max_dis_length] = c.maxLen;
    fake.control->answers[cpuinfo_get_fetch_max_len] = c.fetchLen;
    fake.control->answers[cpuinfo_get_address_bits] = c.bits;
    fake.control->refuse = c.refuse;
    MessageCapture capture;
    cpuinfo_entry *entry = load_cpuinfo_library("arm");
    ASSERT_EQ(entry != nullptr, c.loads);
    if (entry) {
      EXPECT_EQ(entry->fetch_max_len, c.fetch);
      EXPECT_EQ(entry->address_mask, c.mask);
    } else if (!(c.refuse & (1u << cpuinfo_get_max_dis_length))) {
      ASSERT_EQ(messages().size(), 1u);
      EXPECT_NE(messages()[0].find("fetches"), std::string::npos) << messages()[0];
    }
  }
}

TEST_F(CpuInfoLoader, FetchLengthOfCurrentLibrariesMustBeOneToSixtyFour) {
  std::string path = fake_variant_dir("v7") + "/cpu_arm.so";
  ProgDirScope dir(fake_variant_dir("v7"));
  for (int64_t fetch : {0, 65, -1, 1, 64}) {
    SCOPED_TRACE(fetch);
    cpuinfo_reset_for_tests();
    FakeCpuInfo fake(path);
    fake.control->init_fetch = fetch;
    MessageCapture capture;
    bool ok = fetch >= 1 && fetch <= 64;
    EXPECT_EQ(load_cpuinfo_library("arm") != nullptr, ok);
    EXPECT_EQ(messages().size(), ok ? 0u : 1u);
  }
}

TEST_F(CpuInfoLoader, MissingLibraryIsReportedOnceAndLoadedWhenItAppears) {
  LibraryDir lib;
  ProgDirScope dir(lib.dir);
  MessageCapture capture;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(load_cpuinfo_library("arm"), nullptr);
  ASSERT_EQ(messages().size(), 1u);
  std::string expected = "Error loading CpuInfo library \"" + lib.dir + "/cpu_arm.so\": ";
  EXPECT_EQ(messages()[0].compare(0, expected.size(), expected), 0) << messages()[0];
  EXPECT_NE(messages()[0].find("cannot open shared object file"), std::string::npos);
  EXPECT_EQ(messages()[0].back(), '\n');
  lib.put("v7");
  EXPECT_NE(load_cpuinfo_library("arm"), nullptr);
  EXPECT_EQ(messages().size(), 1u);
}

// Asked on every request: a retry of the failed load builds no path, but a move of the program
// directory is still seen.
TEST_F(CpuInfoLoader, RetryOfAMissingLibraryAllocatesNothingAndFollowsTheDirectory) {
  LibraryDir missing, present;
  present.put("v7");
  ProgDirScope dir(missing.dir);
  MessageCapture capture;
  EXPECT_EQ(load_cpuinfo_library("arm"), nullptr);
  {
    CountAllocations counter;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(load_cpuinfo_library("arm"), nullptr);
    EXPECT_EQ(counter.count(), 0);
  }
  {
    ProgDirScope moved(present.dir);
    EXPECT_NE(load_cpuinfo_library("arm"), nullptr);
  }
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(CpuInfoLoader, RefusedLibraryIsClosedAndRetriedFreshWhenTheFileChanges) {
  LibraryDir lib;
  std::string path = lib.put("v3");
  ProgDirScope dir(lib.dir);
  MessageCapture capture;
  EXPECT_EQ(load_cpuinfo_library("arm"), nullptr);
  EXPECT_EQ(load_cpuinfo_library("arm"), nullptr);
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the refused library stays loaded";
  lib.put("v5");
  cpuinfo_entry *entry = load_cpuinfo_library("arm");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->version, 5);
  EXPECT_EQ(entry->set_simulator_code, default_set_simulator_code);
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(CpuInfoLoader, ALibraryNamedShMustBeOfTheCurrentVersion) {
  LibraryDir lib;
  lib.put("v6", "cpu_sh.so");
  ProgDirScope dir(lib.dir);
  MessageCapture capture;
  EXPECT_EQ(load_cpuinfo_library("sh"), nullptr);
  EXPECT_EQ(messages(),
            std::vector<std::string>{"\"cpu_sh.so\" has version 6, which is no longer supported"});
  lib.put("v7", "cpu_sh.so");
  EXPECT_NE(load_cpuinfo_library("sh"), nullptr);
}

TEST_F(CpuInfoLoader, ASecondNameWhileOneIsLoadedFailsWithAMessage) {
  LibraryDir lib;
  lib.put("v7", "cpu_arm.so");
  lib.put("v7", "cpu_v850.so");
  ProgDirScope dir(lib.dir);
  cpuinfo_entry *entry = load_cpuinfo_library("arm");
  ASSERT_NE(entry, nullptr);
  MessageCapture capture;
  EXPECT_EQ(load_cpuinfo_library("v850"), nullptr);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("cpu_v850.so"), std::string::npos);
  EXPECT_EQ(load_cpuinfo_library("arm"), entry);
  EXPECT_STREQ(entry->name, "arm");
}

TEST_F(CpuInfoLoader, RefusedAssertedQueriesAreReportedOnceAndGiveZero) {
  std::string path = fake_variant_dir("v7") + "/cpu_arm.so";
  ProgDirScope dir(fake_variant_dir("v7"));
  FakeCpuInfo fake(path);
  cpuinfo_entry *entry = load_cpuinfo_library("arm");
  ASSERT_NE(entry, nullptr);
  fake.control->answers[cpuinfo_get_min_dis_length] = 2;
  fake.control->answers[cpuinfo_get_last_error] = 9;
  EXPECT_EQ(get_min_dis_length(entry), 2);
  EXPECT_EQ(get_last_error(entry), 9);
  MessageCapture capture;
  fake.control->refuse = 1u << cpuinfo_get_last_error | 1u << cpuinfo_set_talvo_cpu_id;
  EXPECT_EQ(get_last_error(entry), 0);
  EXPECT_EQ(get_last_error(entry), 0);
  set_talvo_cpu_id(entry, 3);
  set_talvo_cpu_id(entry, 3);
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"\"cpu_arm.so\" refused query(cpuinfo_get_last_error, &ret)",
                                      "\"cpu_arm.so\" refused query(cpuinfo_set_talvo_cpu_id, id)"}));
}

TEST_F(CpuInfoLoader, QueriesAndRelocationsWithoutALibrary) {
  EXPECT_FALSE(cpuinfo_query(nullptr, cpuinfo_set_big_endian, 0));
  EXPECT_EQ(cpuinfo_relocation_str(nullptr, 0x1000), nullptr);
  MessageCapture capture;
  EXPECT_EQ(default_set_simulator_code(5), -1);
  EXPECT_EQ(messages(), std::vector<std::string>{"Cannot set simulator code using an old CpuInfo library"});
}

TEST_F(CpuInfoLoader, RelocationAddressIsWidenedWithItsSign) {
  ProgDirScope dir(fake_variant_dir("v7"));
  cpuinfo_entry *entry = load_cpuinfo_library("arm");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(cpuinfo_relocation_str(entry, 0x80000010u), "reloc_ffffffff80000010");
  EXPECT_STREQ(cpuinfo_relocation_str(entry, 0x7ffffff0u), "reloc_7ffffff0");
}

}  // namespace
