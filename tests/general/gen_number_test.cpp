/*
 * Runs tables of texts through the 64-bit and 32-bit number parsers and compares the value, the
 * number of characters read and errno. Before each call errno is set to a sentinel, so a case
 * shows both that an error was reported and that success left errno alone. The 64-bit parsers are
 * each called twice, with and without an end pointer. The 32-bit pair differs in its output: one
 * form is silent in these tests, the other must also print a warning when the value is out of
 * range.
 */
#include "general/gen_number.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kUnchanged = 1000;  // errno sentinel: the parser must not touch errno
// Marks a case whose end position is not compared.
constexpr ptrdiff_t kAnyEnd = -1;

struct SignedCase {
  const char *text;
  int base;
  int64_t value;
  // Characters read from the start of text, counting blanks, sign and prefix; 0 means that no
  // number was found.
  ptrdiff_t end;
  int error;
};

TEST(ParseInt64, Table) {
  // In " -0x10" the blank, sign, prefix and two digits make 6 characters. Base 0 takes "089" as
  // octal, so reading stops at the 8 after one character. "zZ" in base 36 is 35 * 36 + 35 = 1295.
  // On overflow the value saturates, but the end still lies behind all digits.
  const SignedCase cases[] = {
      {" -0x10", 0, -16, 6, kUnchanged},
      {"0x", 16, 0, 0, kUnchanged},  // a prefix without digits reads nothing
      {"0X", 0, 0, 0, kUnchanged},
      {"0x1G", 0, 1, 3, kUnchanged},
      {"0755", 0, 493, 4, kUnchanged},
      {"0", 0, 0, 1, kUnchanged},
      {"089", 0, 0, 1, kUnchanged},
      {"\b+12z", 10, 12, 4, kUnchanged},  // backspace counts as blank
      {"zZ", 36, 1295, 2, kUnchanged},
      {"ff", 16, 255, 2, kUnchanged},
      {"- 1", 10, 0, 0, kUnchanged},
      {"", 10, 0, 0, kUnchanged},
      {"   ", 10, 0, 0, kUnchanged},
      {"9223372036854775807", 10, INT64_MAX, 19, kUnchanged},
      {"9223372036854775808", 10, INT64_MAX, 19, ERANGE},
      {"-9223372036854775808", 10, INT64_MIN, 20, kUnchanged},
      {"-9223372036854775809", 10, INT64_MIN, 20, ERANGE},
      {"99999999999999999999999", 10, INT64_MAX, 23, ERANGE},
      {"-0x8000000000000000", 0, INT64_MIN, 19, kUnchanged},
      {"111", 2, 7, 3, kUnchanged},
      {"12", 1, 0, 0, EINVAL},
      {"12", 37, 0, 0, EINVAL},
      {"12", -1, 0, 0, EINVAL},
  };
  for (const SignedCase &c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' base " + std::to_string(c.base));
    char *end = nullptr;
    errno = kUnchanged;
    EXPECT_EQ(gen_parse_int64(c.text, &end, c.base), c.value);
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(end - c.text, c.end);
    errno = kUnchanged;
    EXPECT_EQ(gen_strtoll(c.text, nullptr, c.base), c.value);  // the end pointer is optional
  }
}

struct UnsignedCase {
  const char *text;
  int base;
  uint64_t value;
  ptrdiff_t end;
  int error;
};

TEST(ParseUint64, Table) {
  // A minus sign negates modulo 2^64, so "-1" gives the maximum and is no error. The range check
  // applies to the magnitude: "-18446744073709551616" has a magnitude of 2^64 and saturates. In
  // base 36 "3w5e11264sgsf" is exactly the maximum, and the next digit up overflows.
  const UnsignedCase cases[] = {
      {"-1", 10, UINT64_MAX, 2, kUnchanged},
      {"-0x2", 16, UINT64_MAX - 1, 4, kUnchanged},
      {"18446744073709551615", 10, UINT64_MAX, 20, kUnchanged},
      {"18446744073709551616", 10, UINT64_MAX, 20, ERANGE},
      {"-18446744073709551616", 10, UINT64_MAX, 21, ERANGE},
      {"0xFFFFFFFFFFFFFFFF", 0, UINT64_MAX, 18, kUnchanged},
      {"0x10000000000000000", 16, UINT64_MAX, 19, ERANGE},
      {"3w5e11264sgsf", 36, 18446744073709551615ULL, 13, kUnchanged},
      {"3w5e11264sgsg", 36, UINT64_MAX, 13, ERANGE},
      {"017", 0, 15, 3, kUnchanged},
      {"x", 10, 0, 0, kUnchanged},
      {"12", 1, 0, 0, EINVAL},
  };
  for (const UnsignedCase &c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' base " + std::to_string(c.base));
    char *end = nullptr;
    errno = kUnchanged;
    EXPECT_EQ(gen_parse_uint64(c.text, &end, c.base), c.value);
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(end - c.text, c.end);
    errno = kUnchanged;
    EXPECT_EQ(gen_strtoull(c.text, nullptr, c.base), c.value);
  }
}

TEST(ParseInt64, NullTextStops) {
  // A null text is fatal for both 64-bit wrappers, unlike gen_strtoul, which returns 0.
  EXPECT_EXIT(gen_strtoll(nullptr, nullptr, 10), ::testing::ExitedWithCode(1),
              "gen_strtoll\\(\\): str is NULL");
  EXPECT_EXIT(gen_strtoull(nullptr, nullptr, 10), ::testing::ExitedWithCode(1),
              "gen_strtoull\\(\\): str is NULL");
}

struct U32Case {
  const char *text;
  int base;
  uint32_t value;
  ptrdiff_t end;
  int error;
};

// Values of 2^32 or more saturate as a 32-bit unsigned long does.
TEST(Strtoul32, Table) {
  // "-4294967295" is within range and wraps to 2^32 - 4294967295 = 1. The end for "0x" is 1 here,
  // whereas the 64-bit parsers give 0.
  const U32Case cases[] = {
      {"4294967295", 10, 0xFFFFFFFFu, 10, kUnchanged},
      {"4294967296", 10, 0xFFFFFFFFu, 10, ERANGE},
      {"0x100000000", 0, 0xFFFFFFFFu, 11, ERANGE},
      {"99999999999999999999999", 10, 0xFFFFFFFFu, 23, ERANGE},
      {"-1", 10, 0xFFFFFFFFu, 2, kUnchanged},
      {"-4294967295", 10, 1u, 11, kUnchanged},
      {"-4294967296", 10, 0xFFFFFFFFu, 11, ERANGE},
      {" \v077", 0, 63u, 5, kUnchanged},
      {"0x", 0, 0u, 1, kUnchanged},  // the standard rule: the '0' is read
      {"abc", 10, 0u, 0, kUnchanged},
      {"12", 1, 0u, kAnyEnd, EINVAL},
  };
  for (const U32Case &c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' base " + std::to_string(c.base));
    char *end = const_cast<char *>(c.text);
    errno = kUnchanged;
    EXPECT_EQ(gen_strtoul_checked(c.text, &end, c.base), c.value);
    EXPECT_EQ(errno, c.error);
    if (c.end != kAnyEnd) {
      EXPECT_EQ(end - c.text, c.end);
    }

    ::testing::internal::CaptureStderr();
    // Set after the capture has started and read before it ends, because both steps may change
    // errno.
    errno = kUnchanged;
    uint32_t value = gen_strtoul(c.text, nullptr, c.base);
    int error = errno;
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(error, c.error);
    // The warning must appear exactly when the result is out of range, neither missing nor extra.
    EXPECT_EQ(err.find("result of strtoul() call truncated") != std::string::npos, c.error == ERANGE) << err;
  }
}

TEST(Strtoul32, NullText) {
  // A dummy non-null value, so the check below shows that null was really stored.
  char *end = reinterpret_cast<char *>(1);
  EXPECT_EQ(gen_strtoul_checked(nullptr, &end, 10), 0u);
  EXPECT_EQ(end, nullptr);
  end = reinterpret_cast<char *>(1);
  EXPECT_EQ(gen_strtoul(nullptr, &end, 10), 0u);
  EXPECT_EQ(end, nullptr);
}

TEST(Abs64, Values) {
  EXPECT_EQ(gen_abs64(-5), 5);
  EXPECT_EQ(gen_abs64(7), 7);
  EXPECT_EQ(gen_abs64(0), 0);
  // The positive counterpart of INT64_MIN does not fit in 64 bits, so the value comes back
  // unchanged.
  EXPECT_EQ(gen_abs64(INT64_MIN), INT64_MIN);
  EXPECT_EQ(gen_abs64(-INT64_MAX), INT64_MAX);
}

}  // namespace
