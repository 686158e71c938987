// Address modes, tests, comparisons and arithmetic across the four modes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "gadr_test_support.h"
#include "target/gadr.h"

namespace {

class GadrTest : public GadrFixture {};

TEST(GadrStart, ModeStartsAs32bit) {
  EXPECT_EQ(gadr_get_mode(), GADR_MODE_32BIT);
  EXPECT_TRUE(gadr_mode_is_32bit());
}

TEST_F(GadrTest, ModeTableAndEncodings) {
  struct Row {
    int mode;
    const char *name;
    uint8_t encoding;
    int address_bytes, segment_bytes;
  } rows[] = {
      {0, "16bit", 0x02, 2, 0},
      {1, "16bit-16seg", 0x42, 2, 2},
      {2, "32bit", 0x04, 4, 0},
      {3, "64bit", 0x08, 8, 0},
  };
  for (const Row &r : rows) {
    EXPECT_STREQ(adr_name_from_mode(r.mode), r.name);
    EXPECT_EQ(gadr_encoding_from_mode(r.mode), r.encoding);
    EXPECT_EQ(gadr_mode_from_encoding(r.encoding), r.mode);
    EXPECT_EQ(gadr_get_mode_for_adr_byte_size(r.address_bytes, r.segment_bytes), r.mode);
  }
  EXPECT_EQ(gadr_set_mode(GADR_MODE_64BIT), GADR_MODE_32BIT);
  EXPECT_EQ(gadr_set_mode(GADR_MODE_64BIT), GADR_MODE_64BIT);
  EXPECT_TRUE(gadr_mode_is_64bit());
  EXPECT_FALSE(gadr_mode_is_32bit() || gadr_mode_is_16bit() || gadr_mode_is_16bit_16seg());
  EXPECT_EQ(gadr_set_mode(GADR_MODE_16BIT_16SEG), GADR_MODE_64BIT);
  EXPECT_TRUE(gadr_mode_is_16bit_16seg());
}

TEST_F(GadrTest, ModeLookupsReportErrorsAndFallBack) {
  const char *name = nullptr;
  Diagnostics d = diagnostics_of([&] { name = adr_name_from_mode(4); });
  EXPECT_STREQ(name, "unknown");
  EXPECT_EQ(d.text, error_line("[adr_name_from_mode]: unknown mode!"));
  EXPECT_EQ(d.errors, 1u);

  int mode = -1;
  d = diagnostics_of([&] { mode = gadr_get_mode_for_adr_byte_size(4, 2); });
  EXPECT_EQ(mode, GADR_MODE_32BIT);
  EXPECT_EQ(d.text, error_line("[gadr_get_mode_for_adr_byte_size]: bad adr parameters"));

  uint8_t encoding = 0;
  d = diagnostics_of([&] { encoding = gadr_encoding_from_mode(-1); });
  EXPECT_EQ(encoding, 4);
  EXPECT_EQ(d.text, error_line("[gadr_encoding_from_mode]: unknown mode!"));

  d = diagnostics_of([&] { mode = gadr_mode_from_encoding(0x44); });
  EXPECT_EQ(mode, GADR_MODE_32BIT);
  EXPECT_EQ(d.text, error_line("[gadr_mode_from_encoding]: unknown mode!"));
  EXPECT_EQ(d.errors, 1u);
  EXPECT_EQ(d.warnings, 0u);
}

TEST_F(GadrTest, ModeOutsideTableIsStoredAndRunsThe32bitRules) {
  EXPECT_EQ(gadr_set_mode(7), GADR_MODE_32BIT);
  EXPECT_EQ(gadr_get_mode(), 7);
  EXPECT_FALSE(gadr_mode_is_32bit());
  gadr a = {0xFFFFFFFF, 0}, b = {0xFFFFFFF0, 3}, sum;
  EXPECT_TRUE(gadr_is_invalid(&a));
  gadr_sum_i32(&sum, &b, 0x20);
  EXPECT_EQ(sum, (gadr{0x10, 0}));
}

// Predicates of one value in each mode.
struct PredicateRow {
  int mode;
  uint32_t low, high;
  bool zero, invalid, zero_or_invalid, valid_nonzero;
};

std::ostream &operator<<(std::ostream &os, const PredicateRow &r) {
  return os << mode_names[r.mode] << " " << gadr{r.low, r.high};
}

class GadrPredicates : public GadrTest, public testing::WithParamInterface<PredicateRow> {};

TEST_P(GadrPredicates, FollowTheMode) {
  const PredicateRow &r = GetParam();
  gadr_set_mode(r.mode);
  gadr a = {r.low, r.high};
  EXPECT_EQ(gadr_is_zero(&a), r.zero);
  EXPECT_EQ(gadr_is_nonzero(&a), !r.zero);
  EXPECT_EQ(gadr_is_invalid(&a), r.invalid);
  EXPECT_EQ(gadr_is_valid(&a), !r.invalid);
  EXPECT_EQ(gadr_is_zero_or_invalid(&a), r.zero_or_invalid);
  EXPECT_EQ(gadr_is_valid_nonzero(&a), r.valid_nonzero);
}

const PredicateRow predicate_rows[] = {
    // mode, low, high: zero, invalid, zero_or_invalid, valid_nonzero
    {0, 0, 0, true, false, true, false},
    {1, 0, 0, true, false, true, false},
    {2, 0, 0, true, false, true, false},
    {3, 0, 0, true, false, true, false},
    // A nonzero high word makes no zero address, yet the combined tests see only the low word.
    {0, 0, 1, false, false, true, false},
    {1, 0, 1, false, false, true, false},
    {2, 0, 1, false, false, true, false},
    {3, 0, 1, false, false, false, true},
    {0, 0xFFFFFFFF, 0, false, true, true, false},
    {1, 0xFFFFFFFF, 0, false, true, true, false},
    {2, 0xFFFFFFFF, 0, false, true, true, false},
    {3, 0xFFFFFFFF, 0, false, false, false, true},
    {0, 0xFFFFFFFF, 7, false, true, true, false},
    {2, 0xFFFFFFFF, 7, false, true, true, false},
    {3, 0xFFFFFFFF, 7, false, false, false, true},
    {0, 0xFFFFFFFF, 0xFFFFFFFF, false, true, true, false},
    {1, 0xFFFFFFFF, 0xFFFFFFFF, false, true, true, false},
    {2, 0xFFFFFFFF, 0xFFFFFFFF, false, true, true, false},
    {3, 0xFFFFFFFF, 0xFFFFFFFF, false, true, true, false},
    // Offset 0 with bits above it: "16bit" zero tests use the low word, the others the offset.
    {0, 0x10000, 0, false, false, false, false},
    {1, 0x10000, 0, true, false, false, false},
    {2, 0x10000, 0, false, false, false, true},
    {3, 0x10000, 0, false, false, false, true},
    {0, 0x1FFFF, 0, false, true, true, false},
    {1, 0x1FFFF, 0, false, true, true, false},
    {2, 0x1FFFF, 0, false, false, false, true},
    {0, 0x1234, 0, false, false, false, true},
    {1, 0x1234, 0, false, false, false, true},
};
INSTANTIATE_TEST_SUITE_P(Values, GadrPredicates, testing::ValuesIn(predicate_rows));

TEST_F(GadrTest, CheckFormatClearsHighWordAndWarnsWhenAsked) {
  struct Row {
    int mode;
    gadr a;
    bool fits;
    gadr after;
    const char *warning;
  } rows[] = {
      {2, {5, 0}, true, {5, 0}, nullptr},
      {2, {5, 1}, false, {5, 0}, "gadr: invalid 32bit address format"},
      {2, {0xFFFFFFFF, 1}, false, {0xFFFFFFFF, 0}, "gadr: invalid 32bit address format"},
      {2, {0xFFFFFFFF, 0xFFFFFFFF}, true, {0xFFFFFFFF, 0xFFFFFFFF}, nullptr},
      {0, {0xFFFF, 0}, true, {0xFFFF, 0}, nullptr},
      {0, {0xFFFFFFFF, 0}, true, {0xFFFFFFFF, 0}, nullptr},
      {0, {0x10000, 0}, false, {0x10000, 0}, "gadr: invalid 16bit address format"},
      {0, {5, 2}, false, {5, 0}, "gadr: invalid 16bit address format"},
      {1, {0x12345678, 0}, true, {0x12345678, 0}, nullptr},
      {1, {1, 2}, false, {1, 0}, "gadr: invalid 16bit_16seg address format"},
      {1, {0xFFFFFFFF, 0xFFFFFFFF}, true, {0xFFFFFFFF, 0xFFFFFFFF}, nullptr},
      {3, {5, 1}, true, {5, 1}, nullptr},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << mode_names[r.mode] << " " << r.a);
    gadr_set_mode(r.mode);
    gadr a = r.a, quiet = r.a;
    bool fits = false;
    Diagnostics d = diagnostics_of([&] { fits = gadr_check_format(&a, true); });
    EXPECT_EQ(fits, r.fits);
    EXPECT_EQ(a, r.after);
    EXPECT_EQ(d.text, r.warning ? warning_line(r.warning) : "");
    EXPECT_EQ(d.warnings, r.warning ? 1u : 0u);
    d = diagnostics_of([&] { fits = gadr_check_format(&quiet, false); });
    EXPECT_EQ(fits, r.fits);
    EXPECT_EQ(quiet, r.after);
    EXPECT_EQ(d.text, "");
  }
}

TEST_F(GadrTest, ComparisonsUseTheModesOrderingValue) {
  struct Row {
    int mode;
    gadr a, b;
    int cmp;
  } rows[] = {
      {2, {1, 5}, {1, 0}, 0},  // the high word takes no part
      {2, {0x80000000, 0}, {1, 0}, 1},
      {2, {1, 9}, {2, 0}, -1},
      {0, {0x10005, 0}, {0x20005, 0}, 0},  // offsets only
      {0, {0x1, 0}, {0xFFFF, 0}, -1},
      {1, {0x00020001, 0}, {0x00010005, 0}, 1},  // segment above offset
      {1, {0x00010001, 4}, {0x00010001, 0}, 0},
      {3, {0, 1}, {0xFFFFFFFF, 0}, 1},
      {3, {1, 5}, {1, 5}, 0},
      {3, {2, 5}, {1, 6}, -1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << mode_names[r.mode] << " " << r.a << " " << r.b);
    gadr_set_mode(r.mode);
    EXPECT_EQ(gadr_cmp(&r.a, &r.b), r.cmp);
    EXPECT_EQ(gadr_cmp(&r.b, &r.a), -r.cmp);
    EXPECT_EQ(gadr_lt(&r.a, &r.b), r.cmp < 0);
    EXPECT_EQ(gadr_le(&r.a, &r.b), r.cmp <= 0);
    EXPECT_EQ(gadr_eq(&r.a, &r.b), r.cmp == 0);
    EXPECT_EQ(gadr_ne(&r.a, &r.b), r.cmp != 0);
  }
}

TEST_F(GadrTest, ComparisonsWithNumbers) {
  gadr a = {5, 9};
  EXPECT_EQ(gadr_cmp_u32(&a, 5), 0);
  EXPECT_TRUE(gadr_le_u32(&a, 5));
  EXPECT_FALSE(gadr_lt_u32(&a, 5));
  EXPECT_EQ(gadr_cmp_words(&a, 5, 0), 0);
  EXPECT_EQ(gadr_cmp_words(&a, 5, 1), -1);  // a's ordering value is zero-extended
  gadr_set_mode(GADR_MODE_64BIT);
  gadr high = {0, 1};
  EXPECT_EQ(gadr_cmp_u32(&high, 0xFFFFFFFF), 1);
  EXPECT_FALSE(gadr_lt_u32(&high, 0xFFFFFFFF));
  EXPECT_FALSE(gadr_le_u32(&high, 0xFFFFFFFF));
  EXPECT_EQ(gadr_cmp_words(&a, 5, 9), 0);
  EXPECT_EQ(gadr_cmp_words(&a, 6, 8), 1);
  gadr_set_mode(GADR_MODE_16BIT);
  gadr segmented = {0x30004, 0};
  EXPECT_EQ(gadr_cmp_u32(&segmented, 4), 0);
  EXPECT_TRUE(gadr_lt_u32(&segmented, 5));
}

struct WrappedRow {
  int mode;
  gadr a, b;
  bool le_wrapped;
};

std::ostream &operator<<(std::ostream &os, const WrappedRow &r) {
  return os << mode_names[r.mode] << " " << r.a << " vs " << r.b;
}

class GadrWrappedOrder : public GadrTest, public testing::WithParamInterface<WrappedRow> {};

TEST_P(GadrWrappedOrder, CountsWrapAround) {
  const WrappedRow &r = GetParam();
  gadr_set_mode(r.mode);
  EXPECT_EQ(gadr_le_wrapped(&r.a, &r.b), r.le_wrapped);
  EXPECT_EQ(gadr_at_or_before(&r.a, &r.b), r.le_wrapped);
  EXPECT_EQ(gadr_after(&r.a, &r.b), !r.le_wrapped);
}

const WrappedRow wrapped_rows[] = {
    {2, {0x10, 0}, {0xFFFFFFF0, 0}, true},
    {2, {0xFFFFFFF0, 0}, {0x10, 0}, true},
    {2, {0x80000001, 0}, {1, 0}, false},  // exactly half the space below
    {2, {0x80000002, 0}, {1, 0}, true},
    {2, {0x10, 0}, {0x5, 7}, false},
    {2, {5, 0}, {5, 3}, true},
    {1, {0x80000001, 0}, {1, 0}, false},
    {1, {0x80000002, 0}, {1, 0}, true},
    {0, {0x8001, 0}, {1, 0}, false},
    {0, {0x8002, 0}, {1, 0}, true},
    {0, {0x10, 0}, {0xFFF0, 0}, true},
    {0, {0x50010, 0}, {0x5, 0}, false},
    {0, {0x8002, 0}, {0x10001, 0}, true},  // offset 1
    {3, {0, 0xFFFFFFFF}, {0x10, 0}, true},
    {3, {0, 1}, {0x10, 0}, false},
    {3, {0x10, 0}, {0, 1}, true},
    {3, {0x80000002, 0}, {1, 0}, false},
};
INSTANTIATE_TEST_SUITE_P(Values, GadrWrappedOrder, testing::ValuesIn(wrapped_rows));

TEST_F(GadrTest, MinimumAndMaximum) {
  const gadr a = {5, 7}, b = {3, 9}, tie_a = {4, 1}, tie_b = {4, 2};
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode_names[mode]);
    gadr_set_mode(mode);
    gadr out = {1, 1};
    Diagnostics d = diagnostics_of([&] {
      gadr_min(&out, &a, &b);
      EXPECT_EQ(out, (gadr{3, 0}));
      gadr_max(&out, &a, &b);
      EXPECT_EQ(out, (gadr{5, 0}));
      EXPECT_EQ(gadr_min_ptr(&a, &b), &b);
      EXPECT_EQ(gadr_max_ptr(&a, &b), &a);
      EXPECT_EQ(gadr_min_ptr(&tie_a, &tie_b), &tie_b);
      EXPECT_EQ(gadr_max_ptr(&tie_a, &tie_b), &tie_b);
    });
    unsigned reports = mode == GADR_MODE_16BIT ? 6 : 0;
    EXPECT_EQ(d.errors, reports);
    std::string expected;
    for (unsigned i = 0; i < reports; ++i)
      expected += error_line("gadr: unimplemented 16bit case");
    EXPECT_EQ(d.text, expected);
  }
  gadr_set_mode(GADR_MODE_64BIT);
  gadr out;
  gadr_min(&out, &a, &b);
  EXPECT_EQ(out, a);  // 7:5 is below 9:3
  gadr_max(&out, &a, &b);
  EXPECT_EQ(out, b);
  EXPECT_EQ(gadr_min_ptr(&a, &b), &a);
  EXPECT_EQ(gadr_max_ptr(&a, &b), &b);
  const gadr same = tie_a;
  EXPECT_EQ(gadr_min_ptr(&tie_a, &same), &same);
  EXPECT_EQ(gadr_max_ptr(&tie_a, &same), &tie_a);
}

}  // namespace
