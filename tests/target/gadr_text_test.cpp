// Hex text of addresses, parsing and sign extension.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "gadr_test_support.h"
#include "general/gen_core.h"
#include "support/scoped_hook.h"
#include "target/gadr.h"

namespace {

class GadrText : public GadrFixture {};

struct HexRow {
  gadr a;
  int width;
  char separator;
  const char *text;
};

std::ostream &operator<<(std::ostream &os, const HexRow &r) {
  return os << r.a << " width " << r.width << " separator " << (int)r.separator;
}

class GadrHex : public GadrText, public testing::WithParamInterface<HexRow> {};

// The hex form does not depend on the mode; each row runs in all four.
TEST_P(GadrHex, WidthsAndSeparators) {
  const HexRow &r = GetParam();
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode_names[mode]);
    gadr_set_mode(mode);
    std::vector<char> buffer(20, '#');  // the documented minimum size
    EXPECT_EQ(gadr_format_hex(&r.a, buffer.data(), r.width, r.separator), (int)strlen(r.text));
    EXPECT_STREQ(buffer.data(), r.text);
    EXPECT_STREQ(gadr_format_hex_tmp(&r.a, r.width, r.separator), r.text);
  }
}

const HexRow hex_rows[] = {
    {{0, 0}, 0, 0, "0"},
    {{0, 0}, 2, 0, "0x0000"},
    {{0x1234, 0}, 0, 0, "0x1234"},
    {{0x1234, 0}, 1, 0, "0x34"},
    {{0x1234, 0}, 2, 0, "0x1234"},
    {{0x1234, 0}, 3, 0, "0x001234"},
    {{0x1234, 0}, 4, 0, "0x00001234"},
    {{0xABCDEF, 0}, 0, '_', "0xabcdef"},
    {{0x3456789a, 0x12}, 0, '_', "0x12_3456789a"},
    {{0x3456789a, 0x12}, 0, 0, "0x123456789a"},
    {{0x3456789a, 0x12}, 2, '_', "0x12_3456789a"},  // a nonzero high word overrides widths up to 4
    {{0x3456789a, 0x12}, -1, 0, "0x123456789a"},
    {{0x3456789a, 0x12}, 6, 0, "0x00123456789a"},
    {{0x3456789a, 0x12}, 6, '_', "0x0012_3456789a"},
    {{0x1, 0x1234}, 5, 0, "0x3400000001"},
    {{0x1, 0x1234}, 8, '`', "0x00001234`00000001"},
    {{0x3456789a, 0x12}, 9, 0, "0x000000123456789a"},
    {{0x3456789a, 0}, 9, 0, "0x000000003456789a"},
    {{0x3456789a, 0}, -1, '_', "0x00000000_3456789a"},
    {{0xFFFFFFFF, 0xFFFFFFFF}, 0, '_', "0xffffffff_ffffffff"},
    {{0xFFFFFFFF, 0xFFFFFFFF}, 0, 0, "0xffffffffffffffff"},
};
INSTANTIATE_TEST_SUITE_P(Rows, GadrHex, testing::ValuesIn(hex_rows));

TEST_F(GadrText, PrefixedFormGivesZeroItsPrefix) {
  gadr zero = {0, 0}, high = {0, 1};
  EXPECT_STREQ(gadr_format_hex_tmp(&zero, 0, 0), "0");
  EXPECT_STREQ(gadr_format_hex_tmp_prefixed(&zero, 0, 0), "0x0");
  EXPECT_STREQ(gadr_format_hex_tmp_prefixed(&zero, 1, 0), "0x00");
  EXPECT_STREQ(gadr_format_hex_tmp_prefixed(&high, 0, '_'), "0x1_00000000");
}

TEST_F(GadrText, ScratchTextsSurviveSevenLaterRequests) {
  std::vector<const char *> texts;
  for (uint32_t i = 0; i < 8; ++i) {
    gadr a = {i * 0x11, 0};
    texts.push_back(i % 2 ? gadr_format_hex_tmp(&a, 0, 0) : gadr_to_string(&a));
  }
  for (uint32_t i = 0; i < 8; ++i) {
    gadr a = {i * 0x11, 0};
    std::vector<char> expected(20);
    if (i % 2)
      gadr_format_hex(&a, expected.data(), 0, 0);
    else
      snprintf(expected.data(), expected.size(), "0x%08x", i * 0x11);
    EXPECT_STREQ(texts[i], expected.data());
  }
  EXPECT_EQ(std::set<const char *>(texts.begin(), texts.end()).size(), 8u);
}

size_t last_calloc_bytes;
void *recording_calloc(size_t count, size_t size) {
  last_calloc_bytes = count * size;
  return gen_checked_calloc(count, size);
}

TEST_F(GadrText, AllocatedFormIsAZeroedBlockFromTheHook) {
  gadr a = {0x3456789a, 0x12};
  char *text;
  {
    ScopedHook<gen_calloc_fn_t> hook(gen_calloc_fn, recording_calloc);
    text = gadr_format_hex_alloc(&a, 6);
  }
  EXPECT_EQ(last_calloc_bytes, 56u);
  EXPECT_STREQ(text, "0x00123456789a");
  for (size_t i = strlen(text); i < 56; ++i)
    EXPECT_EQ(text[i], 0) << i;
  gen_free_fn(text);
}

TEST_F(GadrText, FixedAndMinimalStrings) {
  struct Row {
    int mode;
    gadr a;
    const char *fixed, *minimal;
  } rows[] = {
      {0, {0x12345, 7}, "0x2345", "0x2345"},
      {0, {0x5, 0}, "0x0005", "0x5"},
      {1, {0x00120034, 0}, "0x00120034", "0x120034"},
      {1, {0x34, 0}, "0x0034", "0x34"},
      {2, {0x1234, 9}, "0x00001234", "0x1234"},
      {2, {0, 0}, "0x00000000", "0x0"},
      {3, {0x1234, 0}, "0x00000000_00001234", "0x1234"},
      {3, {0x1234, 0xab}, "0x000000ab_00001234", "0xab_00001234"},
      {3, {0xFFFFFFFF, 0xFFFFFFFF}, "0xffffffff_ffffffff", "0xffffffff_ffffffff"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << mode_names[r.mode] << " " << r.a);
    gadr_set_mode(r.mode);
    EXPECT_STREQ(gadr_to_string(&r.a), r.fixed);
    EXPECT_STREQ(gadr_to_short_string(&r.a), r.minimal);
  }
}

struct ScanRow {
  const char *text;
  uint32_t low, high;
  size_t consumed;
};

std::ostream &operator<<(std::ostream &os, const ScanRow &r) { return os << '"' << r.text << '"'; }

class GadrScanHex : public GadrText, public testing::WithParamInterface<ScanRow> {};

TEST_P(GadrScanHex, DigitGroups) {
  const ScanRow &r = GetParam();
  uint32_t low = 1, high = 1;
  const char *end = gadr_scan_hex(r.text, &low, &high);
  EXPECT_EQ(low, r.low);
  EXPECT_EQ(high, r.high);
  EXPECT_EQ((size_t)(end - r.text), r.consumed);
}

const ScanRow scan_rows[] = {
    {"  0xabcdef01_23", 0xcdef0123, 0xab, 15},
    {"0xabcdef0123", 0xcdef0123, 0xab, 12},
    {"0xabcdef01_", 0xabcdef01, 0, 11},
    {"0X12345678_9ABCDEF0zz", 0x9abcdef0, 0x12345678, 19},
    {"123456789abcdef012", 0x9abcdef0, 0x12345678, 16},  // the second group stops after 8 digits
    {"1234567_89", 0x1234567, 0, 7},                     // '_' only after exactly 8 digits
    {"12345678_g1", 0x12345678, 0, 9},
    {"12345678_-5", 0x12345678, 0, 9},
    {"12345678 9", 0x12345678, 0, 8},
    {"ABCDEF", 0xabcdef, 0, 6},
    {"\t\b\r\n\v\f7", 7, 0, 7},
    {"  g12", 0, 0, 2},
    {"0x", 0, 0, 2},
    {"", 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, GadrScanHex, testing::ValuesIn(scan_rows));

TEST_F(GadrText, ScanStoresUnderTheModesRule) {
  struct Row {
    int mode;
    const char *text;
    uint32_t scale;
    gadr expected;
    bool error;
  } rows[] = {
      {2, "0x1234567890", 1, {0x34567890, 0}, false},
      {2, "0x100", 0x10, {0x10, 0}, false},
      {2, "0x100", 0, {0x100, 0}, true},
      {3, "0x00000012_34567890", 1, {0x34567890, 0x12}, false},
      {3, "0x100", 2, {0x100, 0}, true},
      {0, "0x12345", 1, {0x2345, 0}, false},
      {0, "0x12340", 0x10, {0x1234, 0}, false},
      {1, "0x00120034", 1, {0x34, 0}, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << mode_names[r.mode] << " " << r.text << " / " << r.scale);
    gadr_set_mode(r.mode);
    gadr out = {7, 7};
    const char *end = nullptr;
    Diagnostics d = diagnostics_of([&] { end = gadr_scan(r.text, r.scale, &out); });
    EXPECT_EQ(out, r.expected);
    EXPECT_EQ(end, r.text + strlen(r.text));
    EXPECT_EQ(d.text, r.error ? "gadrtest: error: [gadr_scan]: illegal scale factor\n" : "");
    EXPECT_EQ(d.errors, r.error ? 1u : 0u);
  }
}

TEST_F(GadrText, ScanAdvanceMovesPastWhatWasRead) {
  char text[] = "  0x10 rest";
  char *p = text;
  gadr out;
  EXPECT_TRUE(gadr_scan_advance(&p, 1, &out));
  EXPECT_EQ(out, (gadr{0x10, 0}));
  EXPECT_STREQ(p, " rest");
  char word[] = "zz";
  p = word;
  EXPECT_FALSE(gadr_scan_advance(&p, 1, &out));
  EXPECT_EQ(p, word);
  EXPECT_EQ(out, (gadr{0, 0}));
}

TEST(GadrSignExtend, FieldWidths) {
  struct Row {
    uint32_t value;
    int nbits;
    uint32_t expected;
  } rows[] = {
      {0x80, 8, 0xFFFFFF80},
      {0x7F, 8, 0x7F},
      {0x1FF80, 8, 0xFFFFFF80},
      {0x1, 1, 0xFFFFFFFF},
      {0x0, 1, 0},
      {0x400, 11, 0xFFFFFC00},
      {0x3FF, 11, 0x3FF},
      {0x100000, 21, 0xFFF00000},
      {0xFFFFF, 21, 0xFFFFF},
      {0x1000000, 25, 0xFF000000},
      {0x2000000, 26, 0xFE000000},
      {0x80000000, 31, 0},
      {0x40000000, 31, 0xC0000000},
      {0xFFFFFFFF, 32, 0xFFFFFFFF},
      {0x12345678, 32, 0x12345678},
      {0x5, 33, 0x5},
      {0x5, 0, 0},
      {0x5, -3, 0},
  };
  for (const auto &r : rows)
    EXPECT_EQ(sign_extend(r.value, r.nbits), r.expected) << std::hex << r.value << " " << std::dec << r.nbits;
}

}  // namespace
