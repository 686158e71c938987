// Version stamps, the version number and text, and the release table.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "gen_file_tree.h"
#include "gen_test_support.h"
#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_installdir.h"
#include "general/gen_release.h"
#include "general/gen_stamps.h"

namespace {

// A stamp field as the build writes it: "@(#)", the text, blanks, a NUL in the last byte.
std::string field(const std::string &text) {
  std::string f = "@(#)" + text;
  f.resize(GEN_STAMP_FIELD_SIZE - 1, ' ');
  f.push_back('\0');
  return f;
}

// Points the stamp functions at test fields; the build's set and fresh caches come back afterwards.
class StampScope {
public:
  StampScope(const std::string &version, const std::string &customer, const std::string &directory,
             const std::string &vcinfo)
      : version_(field(version)), customer_(field(customer)), directory_(field(directory)),
        vcinfo_(field(vcinfo)) {
    for (int i = 0; i < 10; ++i)  // entry i holds 0x01020300 + i, big-endian at 36 - 4i
      memcpy(times_ + 36 - 4 * i, std::string{1, 2, 3, static_cast<char>(i)}.data(), 4);
    set_ = {version_.data(), customer_.data(), directory_.data(), vcinfo_.data(), times_};
    gen_stamps = &set_;
    gen_version_test_reset();
  }
  ~StampScope() {
    gen_stamps = &gen_build_stamps;
    gen_version_test_reset();
  }

private:
  std::string version_, customer_, directory_, vcinfo_;
  unsigned char times_[GEN_BUILD_TIMES_SIZE] = {};
  gen_stamp_set set_;
};

const char kCustomerLabel[] = "[Customer version stamp space]";

TEST(Stamps, FormsOfTheVersionStamp) {
  StampScope scope("Maker Tools, Compiler v5.2.7", kCustomerLabel, "[Directory] host:/b", "[VCInfo]");
  const char *whole = version_stamp(0);
  EXPECT_EQ(strncmp(whole, "@(#)Maker Tools, Compiler v5.2.7   ", 35), 0);
  EXPECT_EQ(strlen(whole), static_cast<size_t>(GEN_STAMP_FIELD_SIZE - 1));
  EXPECT_EQ(version_stamp(-1), whole);
  EXPECT_EQ(version_stamp(4), whole);
  EXPECT_EQ(version_stamp(1), whole + 4);
  EXPECT_EQ(strncmp(version_stamp(2), "Compiler v5.2.7 ", 16), 0);
  EXPECT_EQ(version_stamp(3), version_stamp(2));
  EXPECT_STREQ(gen_version_string(), whole);

  int minor = -1, patch = -1;
  EXPECT_TRUE(gen_parse_version());
  EXPECT_EQ(gen_get_version(&minor, &patch), 5);
  EXPECT_EQ(minor, 2);
  EXPECT_EQ(patch, 7);
  EXPECT_EQ(gen_get_major_version(), 5);
  EXPECT_STREQ(gen_version_text(true), "V5.2.7");
  EXPECT_EQ(gen_version_text(false), version_stamp(2));
}

TEST(Stamps, LabelledStampsAndPlaceholders) {
  StampScope scope("Maker, 2000    ", kCustomerLabel, "[Directory] abc", "[VCInfo]");
  EXPECT_EQ(version_stamp(3), nullptr);
  EXPECT_EQ(customer_version_stamp(3), nullptr);
  EXPECT_EQ(strncmp(customer_version_stamp(1), kCustomerLabel, strlen(kCustomerLabel)), 0);
  EXPECT_EQ(strncmp(customer_version_stamp(0), "@(#)[Customer", 13), 0);
  EXPECT_EQ(strncmp(build_directory_stamp(3), "[Directory] abc ", 16), 0);
  EXPECT_EQ(vcinfo_stamp(3), nullptr);
  EXPECT_EQ(vcinfo_stamp(1), vcinfo_stamp(0) + 4);
}

TEST(Stamps, PlaceholderNeedsBlanksFromOffsetForty) {
  // "2000    " begins the version part but text reaches past offset 40: a real version part.
  StampScope scope("Maker, 2000    extra text going on well beyond forty", kCustomerLabel, "", "");
  EXPECT_NE(version_stamp(3), nullptr);
}

TEST(Stamps, BlankOrMissingVersionPart) {
  {
    StampScope scope("Maker, ", kCustomerLabel, "", "");
    int minor = -1, patch = -1;
    EXPECT_FALSE(gen_parse_version());
    EXPECT_EQ(gen_get_version(&minor, &patch), 7);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(patch, 0);
    EXPECT_STREQ(gen_version_text(false), "Version 7.0");
    EXPECT_STREQ(gen_version_text(true), "V7.0");
  }
  {
    StampScope scope("no comma here", kCustomerLabel, "", "");
    EXPECT_EQ(version_stamp(2), nullptr);
    EXPECT_EQ(gen_get_major_version(), 7);
  }
  {
    StampScope scope("Maker, Compiler v0.3", kCustomerLabel, "", "");
    EXPECT_FALSE(gen_parse_version());
    EXPECT_EQ(gen_get_major_version(), 7);
  }
}

TEST(Stamps, VersionWordAndLargePatch) {
  {
    StampScope scope("Maker, VERSION 6.1 beta \t", kCustomerLabel, "", "");
    EXPECT_STREQ(gen_version_text(true), "V6.1 beta");
    EXPECT_EQ(gen_get_major_version(), 6);
  }
  {
    StampScope scope("Maker, Compiler v8.4.3000000000", kCustomerLabel, "", "");
    int patch = -1;
    EXPECT_FALSE(gen_parse_version());  // a patch that is negative as an int becomes 0
    gen_get_version(nullptr, &patch);
    EXPECT_EQ(patch, 0);
    EXPECT_STREQ(gen_version_text(true), "V8.4");
  }
}

TEST(Stamps, BuildTimesAreBigEndianFromTheEnd) {
  StampScope scope("Maker, Compiler v1.0.0", kCustomerLabel, "", "");
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(build_time_stamp(i), 0x01020300 + i) << i;
  EXPECT_EQ(build_time_stamp(10), -1);
  EXPECT_EQ(build_time_stamp(-1), -1);
}

TEST(Stamps, TheBuildFilledItsOwn) {
  gen_version_test_reset();
  EXPECT_NE(version_stamp(3), nullptr);
  EXPECT_EQ(strncmp(version_stamp(2), "Compiler v", 10), 0);
  EXPECT_NE(build_directory_stamp(3), nullptr);
  EXPECT_NE(vcinfo_stamp(3), nullptr);
  EXPECT_EQ(customer_version_stamp(3), nullptr);
  EXPECT_GT(build_time_stamp(0), 1700000000);
  EXPECT_EQ(build_time_stamp(1), 0);
  EXPECT_TRUE(gen_parse_version());
  EXPECT_EQ(gen_get_major_version(), 7);
}

TEST(Releases, TableShape) {
  EXPECT_EQ(gen_release_table[0].first_sequence, 0);
  EXPECT_EQ(gen_release_table[0].last_sequence, 1);
  const gen_release_row &sentinel = gen_release_table[GEN_RELEASE_ROWS - 1];
  EXPECT_STREQ(sentinel.name, "1000000");
  EXPECT_EQ(sentinel.first_sequence, 1000000);
  EXPECT_EQ(sentinel.last_sequence, 1000000);
  for (int i = 1; i < GEN_RELEASE_ROWS; ++i) {
    ASSERT_NE(gen_release_table[i].name, nullptr) << i;
    EXPECT_GT(gen_release_table[i].first_sequence, gen_release_table[i - 1].last_sequence) << i;
    EXPECT_LE(gen_release_table[i].first_sequence, gen_release_table[i].last_sequence) << i;
  }
  EXPECT_NE(gen_release_index(gen_default_release), 0);
}

TEST(Releases, Lookups) {
  const char *placeholder = gen_release_table[0].name;
  const gen_release_row &row = gen_release_table[5];
  EXPECT_STREQ(gen_release_of_sequence(1), placeholder);
  EXPECT_STREQ(gen_release_of_sequence(0), gen_default_release);
  EXPECT_STREQ(gen_release_of_sequence(999999), gen_default_release);
  EXPECT_STREQ(gen_release_of_sequence(row.first_sequence), row.name);
  EXPECT_STREQ(gen_release_of_sequence(row.last_sequence), row.name);
  EXPECT_TRUE(gen_is_known_sequence(row.last_sequence));
  EXPECT_FALSE(gen_is_known_sequence(0));
  EXPECT_FALSE(gen_is_known_sequence(999999));

  EXPECT_EQ(gen_release_index(row.name), 5);
  EXPECT_EQ(gen_release_index("nonesuch"), 0);
  EXPECT_EQ(gen_release_last_seq(row.name), row.last_sequence);
  EXPECT_EQ(gen_release_last_seq("nonesuch"), 0);
  EXPECT_STREQ(gen_release_alias("v6.final"), "v6.3");
  EXPECT_STREQ(gen_release_alias("v6.3"), "v6.3");
  EXPECT_EQ(gen_release_index("v6.final"), gen_release_index("v6.3"));

  struct Case {
    int sequence;
    const char *name;
    int result;
  } cases[] = {{row.first_sequence - 1, row.name, -1},
               {row.first_sequence, row.name, 0},
               {row.last_sequence, row.name, 0},
               {row.last_sequence + 1, row.name, 1},
               {row.last_sequence, "nonesuch", -1}};
  for (const Case &c : cases)
    EXPECT_EQ(gen_sequence_after_release(c.sequence, c.name), c.result) << c.sequence;
}

TEST(Releases, ListsAndPrinting) {
  const char **names = gen_releases_from(gen_release_table[GEN_RELEASE_ROWS - 3].name);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names[0], gen_release_table[GEN_RELEASE_ROWS - 3].name);  // the table's own strings
  EXPECT_EQ(names[1], gen_release_table[GEN_RELEASE_ROWS - 2].name);
  EXPECT_EQ(names[2], nullptr);
  gen_free_fn(names);
  EXPECT_EQ(gen_releases_from(gen_release_table[0].name), nullptr);
  EXPECT_EQ(gen_releases_from("1000000"), nullptr);
  EXPECT_EQ(gen_releases_from("nonesuch"), nullptr);

  char **texts = gen_fetch_versions();
  std::vector<std::string> got;
  for (char **t = texts; *t; ++t) {
    got.push_back(*t);
    gen_free_fn(*t);
  }
  gen_free_fn(texts);
  ASSERT_EQ(got.size(), static_cast<size_t>(GEN_RELEASE_ROWS - 2 + 1));
  EXPECT_EQ(got[0], std::string(gen_release_table[1].name) + "=" +
                        std::to_string(gen_release_table[1].first_sequence));
  EXPECT_EQ(got.back(),
            "v6.final=" + std::to_string(gen_release_table[gen_release_index("v6.3")].first_sequence));

  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  gen_print_releases(stream);
  fclose(stream);
  std::string printed(buffer, size);
  free(buffer);
  EXPECT_EQ(printed.rfind(std::string("\t") + gen_release_table[1].name, 0), 0u);
  EXPECT_EQ(printed.substr(printed.size() - 9), "\t1000000\n");
}

// The sequence file lives in the type-2 site-default directory of the program's installation.
class ReleaseSequence : public FileTreeTest {
protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    tree_.mkdir("bin");
    tree_.mkdir("bin/target");
    tree_.mkdir("bin/defaults");
    gen_installdir_test_reset();
    gen_set_progdir(tree_.path("bin").c_str());
    gen_release_sequence_test_reset();
  }
  void TearDown() override {
    gen_installdir_test_reset();
    gen_dirs_reset_caches();
    gen_release_sequence_test_reset();
    FileTreeTest::TearDown();
  }
};

TEST_F(ReleaseSequence, FilesInOrderAndReadOnce) {
  int fallback = gen_release_last_seq(gen_default_release);
  EXPECT_EQ(gen_release_sequence(), fallback);
  tree_.write("bin/defaults/.sequence", "1234\n");
  EXPECT_EQ(gen_release_sequence(), fallback);  // not read again
  gen_release_sequence_test_reset();
  EXPECT_EQ(gen_release_sequence(), 1234);
  tree_.write("bin/defaults/.comp_sequence", "0\n");
  gen_release_sequence_test_reset();
  EXPECT_EQ(gen_release_sequence(), 1234);  // no number of 1 or more: the next file
  tree_.write("bin/defaults/.comp_sequence", "2201\n");
  gen_release_sequence_test_reset();
  EXPECT_EQ(gen_release_sequence(), 2201);
}

}  // namespace
