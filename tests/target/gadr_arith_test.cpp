// Address arithmetic, shifts and alignment: one table of operations, each checked in the four modes.
#include <gtest/gtest.h>
#include <limits.h>

#include <ostream>
#include <string>
#include <tuple>

#include "gadr_test_support.h"
#include "target/gadr.h"

namespace {

class GadrArith : public GadrFixture {};

// Segment 0x1234, offset 0xFFF0 (a carry out of the offset), high word 0x12.
const gadr A = {0x1234FFF0, 0x12};
// Segment 2, offset 0x20, high word 1.
const gadr B = {0x00020020, 0x1};
// An offset and a low word near their tops.
const gadr C = {0xFFFFFFF0, 0x12};

// One operation with its four results. The position in expected is the mode number handed to
// gadr_set_mode, so the order of the columns must not change.
struct ArithRow {
  const char *name;
  // A plain function pointer, so only lambdas without captures fit. That is why the operands are
  // constants at namespace scope.
  gadr (*run)();
  gadr expected[4];  // "16bit", "16bit-16seg", "32bit", "64bit"
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the row.
std::ostream &operator<<(std::ostream &os, const ArithRow &r) { return os << r.name; }

// For functions that write to a separate result. r starts with marker values, so a word the
// function forgets to write, such as a high word that should be cleared, does not pass as zero.
#define OUT(call)                                                                                            \
  [] {                                                                                                       \
    gadr r = {0xDEAD, 0xBEEF};                                                                               \
    call;                                                                                                    \
    return r;                                                                                                \
  }
// For functions that change their operand; each run works on a fresh copy. A braced start value
// needs its own parentheses, because the preprocessor would split it at the comma. call may hold
// several statements separated by semicolons.
#define IN_PLACE(start, call)                                                                                \
  [] {                                                                                                       \
    gadr r = start;                                                                                          \
    call;                                                                                                    \
    return r;                                                                                                \
  }
#define VALUE(expr) [] { return expr; }

// A + B shows the modes. The offsets give 0xFFF0 + 0x20 = 0x10010. "16bit" keeps 0x10;
// "16bit-16seg" also adds the segments, 0x1236, without the carry; "32bit" lets the carry through,
// 0x1237; "64bit" adds the high words too, 0x13. The sum forms clear what the mode does not use,
// while add and plus leave it as it was. Signedness matters as well: adding 0xFFFFFFC0 as u32
// carries into the high word in "64bit", adding -0x40 does not.
const ArithRow arith_rows[] = {
    {"sum", OUT(gadr_sum(&r, &A, &B)), {{0x10, 0}, {0x12360010, 0}, {0x12370010, 0}, {0x12370010, 0x13}}},
    {"sum_i32",
     OUT(gadr_sum_i32(&r, &A, 0x20)),
     {{0x10, 0}, {0x12340010, 0}, {0x12350010, 0}, {0x12350010, 0x12}}},
    {"sum_i32_negative",
     OUT(gadr_sum_i32(&r, &B, -0x40)),
     {{0xFFE0, 0}, {0x0002FFE0, 0}, {0x0001FFE0, 0}, {0x0001FFE0, 1}}},
    {"sum_u64",
     OUT(gadr_sum_u64(&r, &A, 0x100000020ull)),
     {{0x10, 0}, {0x12340010, 0}, {0x12350010, 0}, {0x12350010, 0x13}}},
    {"difference",
     OUT(gadr_difference(&r, &B, &A)),
     {{0x30, 0}, {0xEDCE0030, 0}, {0xEDCD0030, 0}, {0xEDCD0030, 0xFFFFFFEE}}},
    {"difference_i32",
     OUT(gadr_difference_i32(&r, &B, 0x40)),
     {{0xFFE0, 0}, {0x0002FFE0, 0}, {0x0001FFE0, 0}, {0x0001FFE0, 1}}},
    {"difference_u64",
     OUT(gadr_difference_u64(&r, &B, 0x100000040ull)),
     {{0xFFE0, 0}, {0x0002FFE0, 0}, {0x0001FFE0, 0}, {0x0001FFE0, 0}}},
    {"add",
     IN_PLACE(A, gadr_add(&r, &B)),
     {{0x12340010, 0x12}, {0x12340010, 0x12}, {0x12370010, 0x12}, {0x12370010, 0x13}}},
    {"add_i32",
     IN_PLACE(B, gadr_add_i32(&r, -0x40)),
     {{0x0002FFE0, 1}, {0x0002FFE0, 1}, {0x0001FFE0, 1}, {0x0001FFE0, 1}}},
    {"add_u64",
     IN_PLACE(A, gadr_add_u64(&r, 0x100000020ull)),
     {{0x12340010, 0x12}, {0x12340010, 0x12}, {0x12350010, 0x12}, {0x12350010, 0x13}}},
    // The subtraction of an address reduces to the mode (high word 0); the number forms keep it.
    {"sub",
     IN_PLACE(B, gadr_sub(&r, &A)),
     {{0x30, 0}, {0xEDCE0030, 0}, {0xEDCD0030, 0}, {0xEDCD0030, 0xFFFFFFEE}}},
    {"sub_i32",
     IN_PLACE(B, gadr_sub_i32(&r, 0x40)),
     {{0x0002FFE0, 1}, {0x0002FFE0, 1}, {0x0001FFE0, 1}, {0x0001FFE0, 1}}},
    {"sub_u64",
     IN_PLACE(A, gadr_sub_u64(&r, 0x10000FFF1ull)),
     {{0x1234FFFF, 0x12}, {0x1234FFFF, 0x12}, {0x1233FFFF, 0x12}, {0x1233FFFF, 0x11}}},
    {"plus",
     VALUE(gadr_plus(&A, &B)),
     {{0x12340010, 0x12}, {0x12340010, 0x12}, {0x12370010, 0x12}, {0x12370010, 0x13}}},
    {"plus_i32",
     VALUE(gadr_plus_i32(&A, 0x20)),
     {{0x12340010, 0x12}, {0x12340010, 0x12}, {0x12350010, 0x12}, {0x12350010, 0x12}}},
    {"plus_i32_negative",
     VALUE(gadr_plus_i32(&B, -0x40)),
     {{0x0002FFE0, 1}, {0x0002FFE0, 1}, {0x0001FFE0, 1}, {0x0001FFE0, 1}}},
    {"plus_u32",
     VALUE(gadr_plus_u32(&B, 0xFFFFFFC0)),
     {{0x0002FFE0, 1}, {0x0002FFE0, 1}, {0x0001FFE0, 1}, {0x0001FFE0, 2}}},
    {"plus_i64",
     VALUE(gadr_plus_i64(&A, -0x10)),
     {{0x1234FFE0, 0x12}, {0x1234FFE0, 0x12}, {0x1234FFE0, 0x12}, {0x1234FFE0, 0x12}}},
    {"plus_u64", VALUE(gadr_plus_u64(&C, 0x20)), {{0x10, 0x13}, {0x10, 0x13}, {0x10, 0x13}, {0x10, 0x13}}},
    {"minus", VALUE(gadr_minus(&A, &B)), {{0xFFD0, 0}, {0x1232FFD0, 0}, {0x1232FFD0, 0}, {0x1232FFD0, 0x11}}},
    {"minus_i32",
     VALUE(gadr_minus_i32(&B, -0x40)),
     {{0x00020060, 1}, {0x00020060, 1}, {0x00020060, 1}, {0x00020060, 1}}},
    {"minus_u32",
     VALUE(gadr_minus_u32(&B, 0xFFFFFFC0)),
     {{0x00020060, 1}, {0x00020060, 1}, {0x00020060, 1}, {0x00020060, 0}}},
    {"minus_i64",
     VALUE(gadr_minus_i64(&B, -0x100000000ll)),
     {{0x00020020, 2}, {0x00020020, 2}, {0x00020020, 2}, {0x00020020, 2}}},
    {"minus_u64",
     VALUE(gadr_minus_u64(&B, 0x40)),
     {{0x0001FFE0, 1}, {0x0001FFE0, 1}, {0x0001FFE0, 1}, {0x0001FFE0, 1}}},
    {"masked_i32",
     VALUE(gadr_masked_i32(&A, -0x100)),
     {{0x1234FF00, 0x12}, {0x1234FF00, 0x12}, {0x1234FF00, 0x12}, {0x1234FF00, 0x12}}},
    // Multiplication and division: the 16-bit modes change the offset, "32bit" clears the high
    // word, "64bit" works on both words (a true product or quotient, not a shift).
    {"mul_u32",
     IN_PLACE(A, gadr_mul_u32(&r, 3)),
     {{0x1234FFD0, 0x12}, {0x1234FFD0, 0x12}, {0x369EFFD0, 0}, {0x369EFFD0, 0x36}}},
    {"mul_u32_by_1", IN_PLACE(A, gadr_mul_u32(&r, 1)), {A, A, A, A}},
    {"mul_u32_invalid",
     IN_PLACE((gadr{0xFFFFFFFF, 0xFFFFFFFF}), gadr_mul_u32(&r, 2)),
     {{0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF, 0}, {0xFFFFFFFE, 0xFFFFFFFF}}},
    {"div_u32",
     IN_PLACE(A, gadr_div_u32(&r, 3)),
     {{0x12345550, 0x12}, {0x12345550, 0x12}, {0x0611AAA5, 0}, {0x0611AAA5, 0x6}}},
    {"div_u32_invalid_offset",
     IN_PLACE((gadr{0x1FFFF, 0}), gadr_div_u32(&r, 2)),
     {{0x1FFFF, 0}, {0x1FFFF, 0}, {0xFFFF, 0}, {0xFFFF, 0}}},
    {"shift_left_0", VALUE(gadr_shifted_left(&A, 0)), {A, A, A, A}},
    {"shift_left_4",
     VALUE(gadr_shifted_left(&A, 4)),
     {{0x1234FF00, 0x12}, {0x1234FF00, 0x12}, {0x234FFF00, 0}, {0x234FFF00, 0x121}}},
    {"shift_left_40",
     VALUE(gadr_shifted_left(&A, 40)),
     {{0x12340000, 0x12}, {0x12340000, 0x12}, {0, 0}, {0, 0x34FFF000}}},
    {"shift_left_64",
     VALUE(gadr_shifted_left(&A, 64)),
     {{0x12340000, 0x12}, {0x12340000, 0x12}, {0, 0}, {0, 0}}},
    {"shift_right_36",
     VALUE(gadr_shifted_right(&A, 36)),
     {{0x12340000, 0x12}, {0x12340000, 0x12}, {0, 0}, {1, 0}}},
    {"shift_right_8",
     IN_PLACE(A, gadr_shift_right(&r, 8)),
     {{0x123400FF, 0x12}, {0x123400FF, 0x12}, {0x001234FF, 0}, {0x121234FF, 0}}},
    // A count of INT_MAX ends as soon as the value can no longer change.
    {"shift_left_int_max",
     VALUE(gadr_shifted_left(&A, INT_MAX)),
     {{0x12340000, 0x12}, {0x12340000, 0x12}, {0, 0}, {0, 0}}},
    {"shift_right_int_max",
     VALUE(gadr_shifted_right(&A, INT_MAX)),
     {{0x12340000, 0x12}, {0x12340000, 0x12}, {0, 0}, {0, 0}}},
    {"shift_negative", VALUE(gadr_shifted_left(&A, -3)), {A, A, A, A}},
    {"and", IN_PLACE(A, gadr_and(&r, &B)), {{0x20, 0}, {0x20, 0}, {0x20, 0}, {0x20, 0}}},
    {"or",
     IN_PLACE(A, gadr_or(&r, &B)),
     {{0x1236FFF0, 0x13}, {0x1236FFF0, 0x13}, {0x1236FFF0, 0x13}, {0x1236FFF0, 0x13}}},
    {"or_u32",
     IN_PLACE(A, gadr_or_u32(&r, 0xF)),
     {{0x1234FFFF, 0x12}, {0x1234FFFF, 0x12}, {0x1234FFFF, 0x12}, {0x1234FFFF, 0x12}}},
    {"align_down",
     IN_PLACE(A, gadr_align_down(&r, 0x1000)),
     {{0x1234F000, 0x12}, {0x1234F000, 0x12}, {0x1234F000, 0x12}, {0x1234F000, 0x12}}},
    {"align_down_odd",
     IN_PLACE(A, gadr_align_down(&r, 0x30)),
     {{0x1234FFF0, 0x12}, {0x1234FFF0, 0x12}, {0x1234FFE0, 0x12}, {0x1234FFE0, 0x12}}},
    {"align_up",
     IN_PLACE(C, gadr_align_up(&r, 0x100)),
     {{0xFFFF0000, 0x12}, {0xFFFF0000, 0x12}, {0, 0x12}, {0, 0x13}}},
    {"align_up_aligned", IN_PLACE(A, gadr_align_up(&r, 0x10)), {A, A, A, A}},
    {"align_zero", IN_PLACE(A, gadr_align_up(&r, 0); gadr_align_down(&r, 0)), {A, A, A, A}},
    {"align_invalid",
     IN_PLACE((gadr{0xFFFFFFFF, 0xFFFFFFFF}), gadr_align_up(&r, 0x100); gadr_align_down(&r, 0x100)),
     {{0xFFFFFFFF, 0xFFFFFFFF},
      {0xFFFFFFFF, 0xFFFFFFFF},
      {0xFFFFFFFF, 0xFFFFFFFF},
      {0xFFFFFFFF, 0xFFFFFFFF}}},
    {"sign_extend_high",
     IN_PLACE((gadr{0x80000000, 0}), gadr_sign_extend_high(&r)),
     {{0x80000000, 0}, {0x80000000, 0}, {0x80000000, 0}, {0x80000000, 0xFFFFFFFF}}},
    {"sign_extend_high_kept",
     IN_PLACE((gadr{0x80000000, 2}), gadr_sign_extend_high(&r)),
     {{0x80000000, 2}, {0x80000000, 2}, {0x80000000, 2}, {0x80000000, 2}}},
};

// Derives from the fixture class as well as the parameter interface, so table cases get the same
// setup as the TEST_F cases. The int is the mode.
class GadrArithTable : public GadrArith, public testing::WithParamInterface<std::tuple<ArithRow, int>> {};

TEST_P(GadrArithTable, ResultFollowsTheMode) {
  const ArithRow &row = std::get<0>(GetParam());
  int mode = std::get<1>(GetParam());
  // The mode is global state that the operations read, so it has to be set before the row runs.
  gadr_set_mode(mode);
  gadr result = {};
  Diagnostics d = diagnostics_of([&] { result = row.run(); });
  EXPECT_EQ(result, row.expected[mode]);
  // No table row may report anything. Calls that do, such as a zero factor or aligning up to 0x30,
  // have tests of their own below.
  EXPECT_EQ(d.text, "");
}

INSTANTIATE_TEST_SUITE_P(Rows, GadrArithTable,
                         testing::Combine(testing::ValuesIn(arith_rows), testing::Range(0, 4)),
                         [](const testing::TestParamInfo<std::tuple<ArithRow, int>> &info) {
                           // The name must be unique for each combination, or GoogleTest rejects
                           // the suite; two rows must therefore not share a name.
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  mode_names[std::get<1>(info.param)];
                         });

TEST_F(GadrArith, DeltasAsNumbers) {
  // In the 16-bit modes only the offsets count, and their difference is read as a signed 16-bit
  // number: 0xFFF0 - 0x20 = 0xFFD0, which is -0x30. In "64bit" the 32-bit delta still comes from
  // the low words alone, while the 64-bit one includes 0x12 - 0x1 = 0x11 from the high words.
  struct Row {
    int mode;
    int32_t ab32, ba32;
    int64_t ab64, ba64;
  } rows[] = {
      {0, -0x30, 0x30, -0x30, 0x30},
      {1, -0x30, 0x30, -0x30, 0x30},
      // "32bit": the 64-bit delta is the low word zero-extended.
      {2, 0x1232FFD0, -0x1232FFD0, 0x1232FFD0, 0xEDCD0030ll},
      {3, 0x1232FFD0, -0x1232FFD0, 0x111232FFD0ll, -0x111232FFD0ll},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(mode_names[r.mode]);
    gadr_set_mode(r.mode);
    EXPECT_EQ(gadr_delta_i32(&A, &B), r.ab32);
    EXPECT_EQ(gadr_delta_i32(&B, &A), r.ba32);
    EXPECT_EQ(gadr_delta_i64(&A, &B), r.ab64);
    EXPECT_EQ(gadr_delta_i64(&B, &A), r.ba64);
  }
}

TEST_F(GadrArith, AddIfValidRefusesTheInvalidAddress) {
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode_names[mode]);
    gadr_set_mode(mode);
    gadr invalid, copy;
    gadr_set_invalid(&invalid);
    copy = invalid;
    // Both calls must return false and leave the operand untouched, which the comparison with the
    // copy confirms after the second one.
    EXPECT_FALSE(gadr_add_if_valid(&invalid, &B));
    EXPECT_FALSE(gadr_add_i32_if_valid(&invalid, 4));
    EXPECT_EQ(invalid, copy);
    gadr a = {0x10, 0};
    EXPECT_TRUE(gadr_add_if_valid(&a, &B));
    EXPECT_TRUE(gadr_add_i32_if_valid(&a, 4));
    // 0x10 + 0x20 + 4 = 0x34. Only the offset is compared, since whether B's segment is added as
    // well depends on the mode.
    EXPECT_EQ(a.low & 0xFFFF, 0x34u);
  }
  // Plain additions wrap the invalid address like any value.
  gadr invalid;
  // The loop has left the mode at 3, "64bit", and this expectation depends on it: both words are
  // all ones, and the carry runs through to {0, 0}.
  gadr_add_i32(gadr_set_invalid(&invalid), 1);
  EXPECT_EQ(invalid, (gadr{0, 0}));
  // In "32bit" the carry out of the low word is dropped, so the high word keeps its ones.
  gadr_set_mode(GADR_MODE_32BIT);
  gadr_add_i32(gadr_set_invalid(&invalid), 1);
  EXPECT_EQ(invalid, (gadr{0, 0xFFFFFFFF}));
}

TEST_F(GadrArith, PostIncrementAndDecrementReturnTheOldValue) {
  // No mode is set here, so the first checks rely on the one the fixture leaves in force. They
  // expect the low word to wrap in both directions while the high word stays 4.
  gadr a = {0xFFFFFFFF, 4};
  EXPECT_EQ(gadr_post_inc(&a), (gadr{0xFFFFFFFF, 4}));
  EXPECT_EQ(a, (gadr{0, 4}));
  EXPECT_EQ(gadr_post_dec(&a), (gadr{0, 4}));
  EXPECT_EQ(a, (gadr{0xFFFFFFFF, 4}));
  gadr_set_mode(GADR_MODE_64BIT);
  // The same step from the same value now carries into the high word, 4 to 5.
  gadr_post_inc(&a);
  EXPECT_EQ(a, (gadr{0, 5}));
}

TEST_F(GadrArith, ZeroFactorsAreReportedAndDefined) {
  // A zero factor still multiplies: the 16-bit modes clear just the offset, the others clear both
  // words. Division by zero, by contrast, leaves the address as it was. Each reports one error, so
  // a caller gets a defined value along with the message.
  const gadr products[] = {{0x12340000, 0x12}, {0x12340000, 0x12}, {0, 0}, {0, 0}};
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode_names[mode]);
    gadr_set_mode(mode);
    gadr a = A, b = A;
    Diagnostics d = diagnostics_of([&] { gadr_mul_u32(&a, 0); });
    EXPECT_EQ(a, products[mode]);
    EXPECT_EQ(d.text, "gadrtest: error: [gadr_mul_u32]: zero factor\n");
    EXPECT_EQ(d.errors, 1u);
    d = diagnostics_of([&] { gadr_div_u32(&b, 0); });
    EXPECT_EQ(b, A);
    EXPECT_EQ(d.text, "gadrtest: error: [gadr_div_u32]: zero factor\n");
    EXPECT_EQ(d.errors, 1u);
  }
}

TEST_F(GadrArith, AlignUpWarnsForAnAlignmentThatIsNoPowerOfTwo) {
  // These values come from adding 0x2F and masking with ~0x2F, which is exact only for powers of
  // two. In the 16-bit modes 0xFFF0 + 0x2F is 0x1001F, cut to 0x001F, and the mask leaves 0x10,
  // although 0xFFF0 was already a multiple of 0x30. In "64bit" the carry raises the high word to
  // 0x13.
  const gadr expected[] = {{0xFFFF0010, 0x12}, {0xFFFF0010, 0x12}, {0x10, 0x12}, {0x10, 0x13}};
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode_names[mode]);
    gadr_set_mode(mode);
    gadr a = C;
    Diagnostics d = diagnostics_of([&] { gadr_align_up(&a, 0x30); });
    EXPECT_EQ(a, expected[mode]);
    // The odd alignment is a warning and not an error, and the address is still changed. The
    // table's align_down_odd row expects no message for the same alignment.
    EXPECT_EQ(d.text, "gadrtest: warning: gadr_align_up: expected alignment to be power of 2\n");
    EXPECT_EQ(d.warnings, 1u);
    EXPECT_EQ(d.errors, 0u);
  }
}

}  // namespace
