// Membership in address ranges, wrapped and invalid ranges across the four modes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "gadr_test_support.h"
#include "target/gadr.h"

namespace {

const char *const invalid_range_line = "gadrtest: warning: gadr: invalid range\n";

class GadrRange : public GadrFixture {};

struct RangeRow {
  int mode;
  gadr adr, start, end;
  int expected;
  bool warns;
};

std::ostream &operator<<(std::ostream &os, const RangeRow &r) {
  return os << mode_names[r.mode] << " " << r.adr << " in [" << r.start << ", " << r.end << ")";
}

class GadrRangeTable : public GadrRange, public testing::WithParamInterface<RangeRow> {};

TEST_P(GadrRangeTable, KernelOfTheMode) {
  const RangeRow &r = GetParam();
  gadr_set_mode(r.mode);
  int result = 2;
  Diagnostics d = diagnostics_of([&] { result = gadr_range_cmp(&r.adr, &r.start, &r.end); });
  EXPECT_EQ(result, r.expected);
  EXPECT_EQ(d.text, r.warns ? invalid_range_line : "");
  EXPECT_EQ(d.warnings, r.warns ? 1u : 0u);
  d = diagnostics_of([&] {
    EXPECT_EQ(gadr_in_range(&r.adr, &r.start, &r.end), r.expected == 0);
    EXPECT_EQ(gadr_below_range(&r.adr, &r.start, &r.end), r.expected < 0);
    EXPECT_EQ(gadr_above_range(&r.adr, &r.start, &r.end), r.expected > 0);
  });
  EXPECT_EQ(d.warnings, r.warns ? 3u : 0u);
}

const RangeRow range_rows[] = {
    // Ordinary and empty ranges.
    {2, {0xFFF, 0}, {0x1000, 0}, {0x2000, 0}, -1, false},
    {2, {0x1000, 0}, {0x1000, 0}, {0x2000, 0}, 0, false},
    {2, {0x1FFF, 0}, {0x1000, 0}, {0x2000, 0}, 0, false},
    {2, {0x2000, 0}, {0x1000, 0}, {0x2000, 0}, 1, false},
    {2, {0xFFF, 0}, {0x1000, 0}, {0x1000, 0}, -1, false},
    {2, {0x1000, 0}, {0x1000, 0}, {0x1000, 0}, 1, false},
    {2, {0x1800, 5}, {0x1000, 7}, {0x2000, 0}, 0, false},  // high words take no part
    // Wrapped past the top, shorter than half the space.
    {2, {0xFFFFFFFF, 0}, {0xFFFFF000, 0}, {0x1000, 0}, 0, false},
    {2, {0, 0}, {0xFFFFF000, 0}, {0x1000, 0}, 0, false},
    {2, {0x1000, 0}, {0xFFFFF000, 0}, {0x1000, 0}, -1, false},
    {2, {0xFFFFEFFF, 0}, {0xFFFFF000, 0}, {0x1000, 0}, -1, false},
    {2, {0x90000000, 0}, {0x80000001, 0}, {0, 0}, 0, false},
    // Wrapped ranges of half the space or more are invalid: reported, address outside.
    {2, {0x5, 0}, {0x80000000, 0}, {0x10, 0}, -1, true},
    {2, {0x90000000, 0}, {0x80000000, 0}, {0x10, 0}, 1, true},
    {2, {0x20, 0}, {0x80000000, 0}, {0x10, 0}, -1, false},  // in the gap: no report
    {2, {0x80000001, 0}, {0x80000000, 0}, {0, 0}, 1, true},
    // "16bit": offsets only, half the space is 0x8000.
    {0, {0x51800, 0}, {0x71000, 0}, {0x2000, 0}, 0, false},
    {0, {0xFFFF, 0}, {0xF000, 0}, {0x1000, 0}, 0, false},
    {0, {0x0, 0}, {0xF000, 0}, {0x1000, 0}, 0, false},
    {0, {0x1000, 0}, {0xF000, 0}, {0x1000, 0}, -1, false},
    {0, {0x9000, 0}, {0x8001, 0}, {0, 0}, 0, false},
    {0, {0x5, 0}, {0x8000, 0}, {0x10, 0}, -1, true},
    {0, {0x9000, 0}, {0x8000, 0}, {0x10, 0}, 1, true},
    // "16bit-16seg": whole low words, segment above offset.
    {1, {0x0001FFFF, 0}, {0x00010000, 0}, {0x00020000, 0}, 0, false},
    {1, {0x00020000, 0}, {0x00010000, 0}, {0x00020000, 0}, 1, false},
    {1, {0xFFFFFFFF, 0}, {0xFFFFF000, 0}, {0x1000, 0}, 0, false},
    {1, {0x5, 0}, {0x80000000, 0}, {0x10, 0}, -1, true},
    // "64bit": both words; a wrap is valid only from a high word of all ones to a high word of 0.
    {3, {0x1800, 1}, {0x1000, 1}, {0x2000, 1}, 0, false},
    {3, {0x1800, 0}, {0x1000, 1}, {0x2000, 1}, -1, false},
    {3, {0x1800, 2}, {0x1000, 1}, {0x2000, 1}, 1, false},
    {3, {0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFF000, 0xFFFFFFFF}, {0x1000, 0}, 0, false},
    {3, {0, 0}, {0xFFFFF000, 0xFFFFFFFF}, {0x1000, 0}, 0, false},
    {3, {0x1000, 0}, {0xFFFFF000, 0xFFFFFFFF}, {0x1000, 0}, -1, false},
    {3, {0xFFFFFFFF, 0}, {0xFFFFF000, 0}, {0x1000, 0}, 1, true},
    {3, {0, 0}, {0xFFFFF000, 0}, {0x1000, 0}, -1, true},
    {3, {0x2000, 0}, {0xFFFFF000, 0}, {0x1000, 0}, -1, false},
    {3, {0, 3}, {0, 2}, {0, 1}, 1, true},
};
INSTANTIATE_TEST_SUITE_P(Rows, GadrRangeTable, testing::ValuesIn(range_rows));

TEST_F(GadrRange, BoundsFromNumbersAndLengths) {
  struct Row {
    const char *what;
    int mode;
    int (*run)();
    int expected;
    bool warns;
  } rows[] = {
      {"u32", 2,
       [] {
         gadr a = {0x1800, 9};
         return gadr_range_cmp_u32(&a, 0x1000, 0x2000);
       },
       0, false},
      {"u32 wrapped", 2,
       [] {
         gadr a = {0x5, 0};
         return gadr_range_cmp_u32(&a, 0xFFFFFFF0, 0x10);
       },
       0, false},
      {"u32 high word", 3,
       [] {
         gadr a = {0x1800, 1};
         return gadr_range_cmp_u32(&a, 0x1000, 0x2000);
       },
       1, false},
      {"u32 64bit", 3,
       [] {
         gadr a = {0x1800, 0};
         return gadr_range_cmp_u32(&a, 0x1000, 0x2000);
       },
       0, false},
      {"u32 16bit", 0,
       [] {
         gadr a = {0x11800, 0};
         return gadr_range_cmp_u32(&a, 0x21000, 0x2000);
       },
       0, false},
      {"len_u32", 2,
       [] {
         gadr a = {0, 0}, s = {0xFFFFF000, 0};
         return gadr_range_cmp_len_u32(&a, &s, 0x2000);
       },
       0, false},
      {"len_u32 carry", 3,
       [] {
         gadr a = {0, 1}, s = {0xFFFFF000, 0};
         return gadr_range_cmp_len_u32(&a, &s, 0x2000);
       },
       0, false},
      {"len_u32 16bit", 0,
       [] {
         gadr a = {0x0FFF, 0}, s = {0xF000, 0};
         return gadr_range_cmp_len_u32(&a, &s, 0x2000);
       },
       0, false},
      {"len_u64 32bit", 2,
       [] {
         gadr a = {0x100F, 0}, s = {0x1000, 0};
         return gadr_range_cmp_len_u64(&a, &s, 0x100000010ull);
       },
       0, false},
      {"len_u64 64bit end", 3,
       [] {
         gadr a = {0x1010, 1}, s = {0x1000, 0};
         return gadr_range_cmp_len_u64(&a, &s, 0x100000010ull);
       },
       1, false},
      {"len_u64 64bit inside", 3,
       [] {
         gadr a = {0x100F, 1}, s = {0x1000, 0};
         return gadr_range_cmp_len_u64(&a, &s, 0x100000010ull);
       },
       0, false},
      {"u32_len wrapped", 2,
       [] {
         gadr a = {0x5, 0};
         return gadr_range_cmp_u32_len(&a, 0xFFFFFFF0, 0x20);
       },
       0, false},
      {"u32_len 64bit", 3,
       [] {
         gadr a = {0x5, 0};
         return gadr_range_cmp_u32_len(&a, 0xFFFFFFF0, 0x20);
       },
       -1, true},
      {"u32_len 64bit high word", 3,
       [] {
         gadr a = {0x5, 1};
         return gadr_range_cmp_u32_len(&a, 0xFFFFFFF0, 0x20);
       },
       0, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    gadr_set_mode(r.mode);
    int result = 2;
    Diagnostics d = diagnostics_of([&] { result = r.run(); });
    EXPECT_EQ(result, r.expected);
    EXPECT_EQ(d.text, r.warns ? invalid_range_line : "");
  }
}

TEST_F(GadrRange, ReportInvalidRange) {
  Diagnostics d = diagnostics_of([] { gadr_report_invalid_range(); });
  EXPECT_EQ(d.text, invalid_range_line);
  EXPECT_EQ(d.warnings, 1u);
  EXPECT_EQ(d.errors, 0u);
}

}  // namespace
