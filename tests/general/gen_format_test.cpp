/*
 * Tests the printf-style formatter against fixed texts and against the host's snprintf. Small
 * variadic wrappers build the argument list for the call under test: F returns a string for the
 * case tables, Snprintf serves side by side runs with the C library, and others reach the sinks,
 * the error callback and the allocating form. The tables pin down rules where the formatter goes
 * its own way, such as rounding of ties, while the random tests run from fixed seeds, so a failure
 * repeats. Locale and hooks are process-wide, so tests that change them confine the change to a
 * fixture or a block.
 */
#include "general/gen_format.h"

#include <float.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "general/gen_msg.h"
#include "support/scoped_hook.h"

namespace {

// Not format-checked, so that forms gcc does not know ("%I64x") can be passed.
std::string F(const char *format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  int n = gen_vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // A failed call has no usable length, so it is turned into a text that no case expects and the
  // comparison reports it.
  if (n < 0)
    return "<error>";
  // The result n is the full length, even when the text was cut, so it is clamped to what the
  // buffer holds. Building the string from a length and not from the terminator keeps embedded
  // NULs, which the "a%cb" case with a zero character depends on.
  return std::string(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
}

int Snprintf(char *buffer, size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = gen_vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

// One table row. The conversion has already run when the row exists, so a whole table is formatted
// before its first comparison; the format is kept for the failure message alone.
struct Case {
  const char *format;
  std::string got;
  std::string want;
};
// The wanted text comes first here although it is the last member. At least one argument must
// follow the format, which is why rows such as "%5%" pass a 0 that no conversion reads.
#define CASE(want, format, ...)                                                                              \
  Case { format, F(format, __VA_ARGS__), want }

void ExpectCases(const std::vector<Case> &cases) {
  for (const Case &c : cases)
    EXPECT_EQ(c.got, c.want) << "format \"" << c.format << "\"";
}

// Flag and precision rules for integers. A precision switches the '0' flag off: "%05.3d" of 4
// gives the three digits 004 and then two blanks. '+' wins over a blank in either order, a
// negative '*' width means left alignment in its absolute value, and a negative '*' precision
// counts as none given. "%#o" adds a zero just when the digits lack one, so 8 stays 010 under
// "%#.3o".
TEST(GenFormat, IntegerConversions) {
  ExpectCases({
      CASE("0", "%#x", 0),
      CASE("0", "%#o", 0),
      CASE("", "%.0d", 0),
      CASE("0", "%#.0o", 0),
      CASE("0x00000001", "%#010x", 1),
      CASE("+5", "%+d", 5),
      CASE(" 5", "% d", 5),
      CASE("+5", "% +d", 5),
      CASE("+5", "%+ d", 5),
      CASE("7   |", "%-4d|", 7),
      CASE("-0042", "%05d", -42),
      CASE("  004", "%05.3d", 4),
      CASE("4    ", "%-05d", 4),
      CASE("    3", "%5 d", 3),
      CASE("010", "%#o", 8),
      CASE("010", "%#.3o", 8),
      CASE("  010", "%#5o", 8),
      CASE("0XABC", "%#X", 0xabc),
      CASE("5|6|7", "%D|%U|%O", 5, 6u, 7u),
      CASE("3    |", "%*d|", -5, 3),
      CASE("7", "%.*d", -1, 7),
      CASE("  -007", "%*.*d", 6, 3, -7),
      CASE("-2147483648", "%d", INT_MIN),
      CASE("4294967295", "%u", UINT_MAX),
  });
}

// Integer forms with at most a '0' flag and a short width, and their neighbours that are not.
TEST(GenFormat, PlainIntegerFormsMatchTheCLibrary) {
  // The last form reads three integers, the others one. "%1234d" is why the buffers below hold
  // 2048 bytes: a cut text would still compare equal up to the cut, but would not show the padding
  // in full.
  const char *forms[] = {"%d",   "%i",   "%u",    "%x",     "%5d",  "%05d", "%08x", "%0d",
                         "%00d", "%12u", "%123d", "%1234d", "%-5d", "%+d",  "%X",   "%3x|%03x|%d"};
  const int values[] = {0, 1, -1, 255, INT_MIN, INT_MAX};
  for (const char *form : forms) {
    for (int v : values) {
      char ours[2048], theirs[2048];
      // The value is passed three times for the benefit of the three-part form; surplus arguments
      // are ignored by both functions.
      int n = Snprintf(ours, sizeof ours, form, v, v, v);
      int m = snprintf(theirs, sizeof theirs, form, v, v, v);
      EXPECT_EQ(n, m) << form << " " << v;
      EXPECT_STREQ(ours, theirs) << form << " " << v;
    }
  }
}

// Strings against the C library, including texts longer than the width, which must come out uncut,
// and an empty text, which becomes pure padding. The text is passed twice because the last form
// reads two.
TEST(GenFormat, PlainStringFormsMatchTheCLibrary) {
  const char *forms[] = {"%s", "%8s", "%-8s", "%-0s", "%08s", "%123s", "%1234s", "%.2s", "%-3s|%3s|"};
  const char *texts[] = {"", "ab", "a longer text than the widths"};
  for (const char *form : forms) {
    for (const char *t : texts) {
      char ours[2048], theirs[2048];
      int n = Snprintf(ours, sizeof ours, form, t, t);
      int m = snprintf(theirs, sizeof theirs, form, t, t);
      EXPECT_EQ(n, m) << form << " " << t;
      EXPECT_STREQ(ours, theirs) << form << " " << t;
    }
  }
}

// Each row passes a value that shows how many bits the length form reads. "%Lx" is a 64-bit
// integer here: 1 << 40 prints as a 1 and ten zeros. "%I" without a number reads 32 bits. The
// short forms narrow the promoted int first, so 65535 under "%hd" becomes -1 and 257 under "%hhu"
// becomes 1.
TEST(GenFormat, LengthFormsReadTheHostType) {
  ExpectCases({
      CASE("100000001", "%I64x", (uint64_t{1} << 32) + 1),
      CASE("-1", "%I64d", int64_t{-1}),
      CASE("100000001", "%llx", (1ull << 32) + 1),
      CASE("10000000000", "%Lx", 1ll << 40),
      CASE("4294967295|-1", "%Iu|%Id", 0xFFFFFFFFu, -1),
      CASE("-9223372036854775808", "%ld", LONG_MIN),
      CASE("18446744073709551615", "%lu", ULONG_MAX),
      CASE("ffffffffffffffff", "%zx", SIZE_MAX),
      CASE("0x10000", "%#zx", size_t{0x10000}),
      CASE("-5", "%td", ptrdiff_t{-5}),
      CASE("-9223372036854775808", "%jd", INTMAX_MIN),
      CASE("1777777777777777777777", "%llo", ULLONG_MAX),
      CASE("-1|1", "%hd|%hu", 65535, 65537),
      CASE("-1|1", "%hhd|%hhu", 255, 257),
  });
}

// Pointers print as bare hex digits with no 0x and no leading zeros, 'P' selects capitals, and
// null is a plain 0. This differs from common C libraries, so the expected texts are written out
// and not taken from snprintf.
TEST(GenFormat, PointersAreFullWidthWithoutPrefix) {
  ExpectCases({
      CASE("123456789abcdef0", "%p", reinterpret_cast<void *>(uintptr_t{0x123456789abcdef0})),
      CASE("DEADBEEF", "%P", reinterpret_cast<void *>(uintptr_t{0xdeadbeef})),
      CASE("0", "%p", static_cast<void *>(nullptr)),
      CASE("    ff", "%6p", reinterpret_cast<void *>(uintptr_t{0xff})),
  });
}

// The '0' flag acts differently by conversion: it pads %c and unknown letters with zeros but %s
// with blanks. An unknown letter such as q prints itself, padded to the width, and takes no
// argument. A null string prints as (null) here because no error callback is given.
TEST(GenFormat, CharactersStringsAndOtherConversions) {
  ExpectCases({
      CASE("0000x", "%05c", 'x'),
      CASE("   ab", "%05s", "ab"),
      CASE("    %", "%5%", 0),
      CASE("%    |", "%-5%|", 0),
      CASE("(null)", "%s", static_cast<const char *>(nullptr)),
      CASE("abc", "%.3s", "abcdef"),
      CASE("ab  |", "%-4s|", "ab"),
      CASE("abc|y", "%S|%C", "abc", 'y'),
      CASE("    q", "%5q", 0),
      CASE("0000q", "%05q", 0),
      CASE(std::string("a\0b", 3), "a%cb", 0),
  });
  // A format that ends inside a conversion drops the unfinished part and keeps the text before it.
  // A null format is not an error on this path; it yields a text of its own.
  EXPECT_EQ(F("ab%5"), "ab");
  EXPECT_EQ(F("ab%-0"), "ab");
  EXPECT_EQ(F(nullptr), "(null)");
}

// Exact ties round away from zero: 0.125 gives 0.13 and 2.5 gives 3, where a library rounding ties
// to even gives 0.12 and 2. That is why these rows are not compared with snprintf. A carry may add
// a digit, so 9.96 becomes 10.0, and in exponent form it raises the exponent, giving 1.0e+01. Far
// digits are filled with zeros, as "%.20f" of 0.1 shows.
TEST(GenFormat, FixedAndExponentForms) {
  ExpectCases({
      CASE("0.1", "%.1f", 0.06),
      CASE("1", "%.0f", 0.6),
      CASE("0", "%.0f", 0.4),
      CASE("0.0", "%.1f", 0.04),
      CASE("0.01", "%.2f", 0.0096),
      CASE("10.0", "%.1f", 9.96),
      CASE("0.13", "%.2f", 0.125),
      CASE("3", "%.0f", 2.5),
      CASE("+2.3", "%+.1f", 2.25),
      CASE("3.141590", "%f", 3.14159),
      CASE("100000000000000000000.000000", "%f", 1e20),
      CASE("0.10000000000000000000", "%.20f", 0.1),
      CASE("-000003.14", "%010.2f", -3.14159),
      CASE("1.50    |", "%-8.2f|", 1.5),
      CASE(" 1.00", "% .2f", 1.0),
      CASE("3.", "%#.0f", 3.0),
      CASE("-0.000", "%.3f", -0.0),
      CASE("2.000000", "%lf", 2.0),
      CASE("1.0e+01", "%.1e", 9.96),
      CASE("0.000000e+00", "%e", 0.0),
      CASE("1.235e+05", "%.3e", 123456.0),
      CASE("1.000000E+100", "%E", 1e100),
      CASE("1e+01", "%.0e", 9.5),
      CASE("3.e+00", "%#.0e", 3.0),
      CASE("4.940656e-324", "%e", 4.9406564584124654e-324),
      CASE("1.797693e+308", "%e", DBL_MAX),
      CASE("2.225074e-308", "%e", DBL_MIN),
  });
}

// The choice between fixed and exponent style uses the exponent after rounding: 999999.5 rounds at
// six digits to 1000000, whose exponent 6 is no longer below the precision, so it prints as 1e+06.
// Precision 0 counts as 1. Trailing zeros go unless '#' is given, and even then a precision of 20
// shows fewer than 20 digits.
TEST(GenFormat, GeneralForm) {
  ExpectCases({
      CASE("0.0001", "%g", 0.0001),
      CASE("1e-05", "%g", 1e-5),
      CASE("0.00000", "%#g", 0.0),
      CASE("0", "%g", 0.0),
      CASE("123456", "%g", 123456.0),
      CASE("1.23457e+06", "%g", 1234567.0),
      CASE("1e+06", "%g", 999999.5),
      CASE("100", "%g", 100.0),
      CASE("0.000123", "%.3g", 0.0001234),
      CASE("1E-10", "%G", 1e-10),
      CASE("1.50000", "%#g", 1.5),
      CASE("2", "%.0g", 1.5),
      CASE("10", "%g", 9.9999996),
      CASE("0.1", "%.20g", 0.1),
      CASE("0.10000000000000000", "%#.20g", 0.1),
  });
}

// The L form has to fetch a long double, which takes another amount of argument space than a
// double. The 7 after "%Le" proves that the list is still in step afterwards.
TEST(GenFormat, LongDoubleArgumentsAreConverted) {
  ExpectCases({
      CASE("1.500000", "%Lf", 1.5L),
      CASE("1.000000e+300|7", "%Le|%d", 1e300L, 7),
      CASE("0x1p+0", "%La", 1.0L),
  });
}

// Rounding in hex form does not renormalise: 1.96875 is 1.F8 in hex, and one digit after the point
// rounds it up to 2.0 with the exponent still 0. Zero padding goes between the 0x and the digits.
// The smallest denormal keeps a leading 0 and the exponent -1022.
TEST(GenFormat, HexFloat) {
  ExpectCases({
      CASE("0x1p+0", "%a", 1.0),
      CASE("0x1p-1", "%a", 0.5),
      CASE("0x0p+0", "%a", 0.0),
      CASE("-0x1p+1", "%a", -2.0),
      CASE("0X1.FEP+7", "%A", 255.0),
      CASE("0x1.999999999999ap-4", "%a", 0.1),
      CASE("0x2.0p+0", "%.1a", 1.96875),
      CASE("0x2p+0", "%.0a", 1.5),
      CASE("0x1.00p+0", "%.2a", 1.0),
      CASE("0x1.000000000000000p+0", "%.15a", 1.0),
      CASE("0x1.p+0", "%#a", 1.0),
      CASE("0x0.0000000000001p-1022", "%a", 4.9406564584124654e-324),
      CASE("0x1p-1022", "%a", DBL_MIN),
      CASE("0x0001p+0", "%09a", 1.0),
      CASE("  0x1p+0", "%8a", 1.0),
  });
}

// The '0' flag pads these words with blanks, since zeros before inf would make no sense. Infinity
// shows its minus sign, but a negative NaN does not; the '+' and blank flags still put their sign
// before a NaN.
TEST(GenFormat, InfinityAndNan) {
  ExpectCases({
      CASE("inf", "%f", HUGE_VAL),
      CASE("INF", "%F", HUGE_VAL),
      CASE("  inf", "%05f", HUGE_VAL),
      CASE("-inf ", "%-5e", -HUGE_VAL),
      CASE("+inf", "%+g", HUGE_VAL),
      CASE("nan", "%f", -NAN),
      CASE("+NAN", "%+A", NAN),
      CASE(" nan", "% a", NAN),
  });
}

// Truncation, termination and the full length.
TEST(GenFormatBuffers, BoundedWriteAlwaysTerminates) {
  // The '#' filling makes a write past the given size visible.
  char buffer[8];
  memset(buffer, '#', sizeof buffer);
  // With size 4 three digits and the terminator fit. The result is still 5, the length of the
  // whole text, so a caller detects a cut by comparing the result with the size.
  EXPECT_EQ(Snprintf(buffer, 4, "%d", 12345), 5);
  EXPECT_STREQ(buffer, "123");
  EXPECT_EQ(buffer[4], '#');

  // Size 0 means measuring: a null buffer is accepted, and a real one is left untouched, without
  // even a terminator. Size 1 leaves room for the terminator and nothing else.
  EXPECT_EQ(Snprintf(nullptr, 0, "%d", 12345), 5);
  memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(Snprintf(buffer, 0, "%d", 12345), 5);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(Snprintf(buffer, 1, "%s", "abc"), 3);
  EXPECT_EQ(buffer[0], 0);
  // Seven characters and the terminator fill the eight bytes exactly, the largest text that is not
  // cut.
  EXPECT_EQ(Snprintf(buffer, sizeof buffer, "%s", "1234567"), 7);
  EXPECT_STREQ(buffer, "1234567");

  char whole[16];
  EXPECT_EQ(gen_sprintf(whole, "%s-%d", "ab", 42), 5);
  EXPECT_STREQ(whole, "ab-42");
  EXPECT_EQ(gen_snprintf(whole, sizeof whole, "%x", 255u), 2);
  EXPECT_STREQ(whole, "ff");
}

// Sink that counts its calls in the int behind the context. The total must equal the formatter's
// result if the sink gets one call per character.
int CountSink(int, void *context) {
  ++*static_cast<int *>(context);
  return 0;
}

// Keeps the character as an int, so a byte handed over with its sign extended would be seen as a
// negative number.
int CollectSink(int character, void *context) {
  static_cast<std::vector<int> *>(context)->push_back(character);
  return 0;
}

int Vformat(void *context, gen_sink_fn sink, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = gen_vformat(context, sink, format, args);
  va_end(args);
  return n;
}

// "%-6s|%3d" makes 6 + 1 + 3 = 10 characters, and the sink must be called as often. A null sink is
// allowed and leaves just the count: "%08.3f" of 1.5 is 0001.500, eight characters.
TEST(GenFormatBuffers, SinksReceiveEveryCharacterAsUnsignedByte) {
  int calls = 0;
  EXPECT_EQ(Vformat(&calls, CountSink, "%-6s|%3d", "ab", 5), 10);
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(Vformat(nullptr, nullptr, "%08.3f", 1.5), 8);

  std::vector<int> seen;
  // Where char is signed, 0xE9 is negative; the sink must still get 233.
  Vformat(&seen, CollectSink, "%c", static_cast<char>(0xE9));
  EXPECT_EQ(seen, std::vector<int>{0xE9});
}

// Formats the same list twice, as a message printer does for the stream and the log copy.
std::string TwiceFromOneList(const char *format, ...) {
  char first[64], second[64];
  va_list args;
  va_start(args, format);
  // Both calls are handed the same list without va_copy between them. The second text equals the
  // first if gen_vsnprintf leaves the caller's list where it was; on platforms where va_list is an
  // array type, reading from it directly would move it on for the caller too.
  gen_vsnprintf(first, sizeof first, format, args);
  gen_vsnprintf(second, sizeof second, format, args);
  va_end(args);
  return std::string(first) + "/" + second;
}

// Counterpart of TwiceFromOneList: the list goes in by address, so the first call's position is
// kept and the second call continues with the next argument. With "%d" and the arguments 1 and 2
// this gives 1/2.
std::string ExAdvances(const char *format, ...) {
  char first[32], second[32];
  va_list args;
  va_start(args, format);
  gen_vsnprintf_ex(first, sizeof first, format, &args, nullptr);
  gen_vsnprintf_ex(second, sizeof second, format, &args, nullptr);
  va_end(args);
  return std::string(first) + "/" + second;
}

// Output is handed over in runs: texts longer than a run, pieces that straddle run ends and a
// bounded buffer that ends inside a run all keep every character, in order.
TEST(GenFormatBuffers, LongOutputCrossesRunsIntact) {
  // The filling is overwritten with a repeating alphabet, so that a lost, doubled or swapped piece
  // changes the text and not merely its length.
  std::string text(300, 'x');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char>('a' + i % 26);
  const char *format = "%s|%250d|%-7s|%#x%s";
  char expected[1024];
  // The whole text has 300 + 1 + 250 + 1 + 7 + 1 + 4 + 200 = 764 characters, so the expected text
  // itself is not cut at 1024.
  int length = snprintf(expected, sizeof expected, format, text.c_str(), 42, "ab", 255u, text.c_str() + 100);

  std::vector<int> seen;
  EXPECT_EQ(Vformat(&seen, CollectSink, format, text.c_str(), 42, "ab", 255u, text.c_str() + 100), length);
  EXPECT_EQ(std::string(seen.begin(), seen.end()), expected);

  // The first three sizes cut the text at different places, the last one holds all of it. The
  // result is the full length for each of them, and the buffer must hold the first size - 1
  // characters.
  for (size_t size : {size_t{255}, size_t{257}, size_t{513}, sizeof expected}) {
    std::vector<char> buffer(size, '#');
    EXPECT_EQ(Snprintf(buffer.data(), size, format, text.c_str(), 42, "ab", 255u, text.c_str() + 100),
              length);
    EXPECT_EQ(std::string(buffer.data()), std::string(expected).substr(0, size - 1)) << size;
  }
}

TEST(GenFormatBuffers, ArgumentListHandling) {
  EXPECT_EQ(TwiceFromOneList("%s=%lld", "x", 1ll << 40), "x=1099511627776/x=1099511627776");
  EXPECT_EQ(ExAdvances("%d", 1, 2), "1/2");
}

// Maps each error word to its own number, far from the plain -1, so a test can tell from the
// result which error the callback was given.
int ErrorResult(int word) { return -100 - word; }

int WithCallback(char *buffer, size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = gen_vsnprintf_ex(buffer, size, format, &args, ErrorResult);
  va_end(args);
  return n;
}

// With a callback, %n and a null string are errors that stop the call, while the same formats
// without one store the count or print (null). The callback's value becomes the result. The buffer
// still ends in a terminator after the text written before the error, and the %n target stays
// unchanged.
TEST(GenFormatErrors, ErrorWordEndsTheCall) {
  char buffer[32];
  int count = 0;
  EXPECT_EQ(WithCallback(buffer, sizeof buffer, "ab%n", &count), -100 - GEN_FORMAT_ERR_N);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(WithCallback(buffer, sizeof buffer, "x%sy", static_cast<const char *>(nullptr)),
            -100 - GEN_FORMAT_ERR_NULL_STRING);
  EXPECT_STREQ(buffer, "x");
  EXPECT_EQ(WithCallback(buffer, sizeof buffer, "%s:%d", "ok", 3), 4);
  EXPECT_STREQ(buffer, "ok:3");

  int word = 7;
  // The engine clears the error word on success, so the 7 must turn into 0. The null list is
  // acceptable because the format has no conversion that would read from it.
  EXPECT_EQ(gen_format_engine(nullptr, nullptr, "plain", nullptr, &word), 5);
  EXPECT_EQ(word, 0);
}

// Without a callback %n stores the count so far, in the width the length form names. Most targets
// start as -1, with all bits set, so a store that is too narrow leaves wrong upper bytes. The
// second byte of the array guards against a store that is too wide for "%hhn".
TEST(GenFormatErrors, CountStoreUsesTheLengthForm) {
  int plain = -1;
  long long wide = -1;
  long lng = -1;
  size_t sz = 0;
  unsigned char bytes[2] = {0xAA, 0xAA};
  short half = -1;
  EXPECT_EQ(F("abc%n%lln%ln%zn%hhn%hn", &plain, &wide, &lng, &sz, bytes, &half), "abc");
  EXPECT_EQ(plain, 3);
  EXPECT_EQ(wide, 3);
  EXPECT_EQ(lng, 3);
  EXPECT_EQ(sz, 3u);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[1], 0xAA);
  EXPECT_EQ(half, 3);
}

// The locale belongs to the process, so it is set back after each test, also when a test leaves
// early through GTEST_SKIP.
class GenFormatWide : public ::testing::Test {
protected:
  void TearDown() override { setlocale(LC_CTYPE, "C"); }
};

TEST_F(GenFormatWide, WideCharactersAndStrings) {
  ExpectCases({
      CASE("abc", "%ls", L"abc"),
      CASE("ab", "%.2ls", L"abcd"),
      CASE("  z", "%3lc", static_cast<wint_t>(L'z')),
      CASE("(null)", "%ls", static_cast<const wchar_t *>(nullptr)),
  });
  char buffer[16];
  int word_result = WithCallback(buffer, sizeof buffer, "%ls", static_cast<const wchar_t *>(nullptr));
  EXPECT_EQ(word_result, -100 - GEN_FORMAT_ERR_NULL_STRING);
}

// In the C locale U+00E9 cannot be converted, which ends the call with -1, or with the callback's
// value if there is one. These checks come before the switch to UTF-8, so they run even where that
// locale is not installed.
TEST_F(GenFormatWide, UnconvertibleWideTextFails) {
  char buffer[16];
  ASSERT_STREQ(setlocale(LC_CTYPE, "C"), "C");
  EXPECT_EQ(Snprintf(buffer, sizeof buffer, "a%lsb", L"\u00e9"), -1);
  EXPECT_EQ(WithCallback(buffer, sizeof buffer, "a%lsb", L"\u00e9"), -100 - GEN_FORMAT_ERR_WIDE);
  EXPECT_EQ(WithCallback(buffer, sizeof buffer, "%lc", static_cast<wint_t>(0xE9)),
            -100 - GEN_FORMAT_ERR_WIDE);
  if (!setlocale(LC_CTYPE, "C.UTF-8"))
    GTEST_SKIP() << "no C.UTF-8 locale";
  // In UTF-8 the character takes two bytes, and width and precision count bytes: a precision of 1
  // has no room for it and prints nothing, and a width of 4 adds two blanks.
  EXPECT_EQ(F("[%ls]", L"\u00e9"), "[\xc3\xa9]");
  EXPECT_EQ(F("[%.1ls]", L"\u00e9"), "[]");  // no partial character
  EXPECT_EQ(F("[%4ls]", L"\u00e9"), "[  \xc3\xa9]");
}

// gen_asprintf: exact result from the allocation hook; the null format is reported.
int calloc_calls;
// Counts and then hands on to gen_checked_calloc, so the caller gets a real block that gen_free_fn
// can release.
void *CountingCalloc(size_t count, size_t size) {
  ++calloc_calls;
  return gen_checked_calloc(count, size);
}

std::string last_message;
// Stands in for the message printer. The text is formatted at once, while the argument list is
// still valid, and stored with its kind in front so that one comparison covers both.
int RecordMessage(int kind, const char *format, va_list args) {
  char text[256];
  gen_vsnprintf(text, sizeof text, format, args);
  last_message = std::to_string(kind) + ":" + text;
  return 0;
}

char *Asprintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = gen_vasprintf(format, args);
  va_end(args);
  return text;
}

// The "%*d" width produces a text of a chosen size: for width 5 it is '<', four blanks and 9, six
// characters. Width 0 still prints the digit, hence the special case in the expected text.
TEST(GenFormatAsprintf, WholeTextInOneBlock) {
  for (size_t length : {size_t{0}, size_t{5}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{5000}}) {
    calloc_calls = 0;
    char *text;
    {
      // The counting hook is confined to this block, so the allocation count covers the one call
      // and not the checks after it.
      ScopedHook<gen_calloc_fn_t> hook(gen_calloc_fn, CountingCalloc);
      text = gen_asprintf("%s%*d", "<", static_cast<int>(length), 9);
    }
    std::string want = "<" + std::string(length > 0 ? length - 1 : 0, ' ') + "9";
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, want) << length;
    // Width 1023 gives 1024 characters, the longest text here that must take a single allocation.
    // Above that the number of calls is left open and the text alone is checked.
    if (want.size() <= 1024) {
      EXPECT_EQ(calloc_calls, 1) << length;
    }
    gen_free_fn(text);
  }
}

TEST(GenFormatAsprintf, NullFormatIsReported) {
  {
    ScopedHook<gen_message_fn_t> hook(gen_message_fn, RecordMessage);
    EXPECT_EQ(Asprintf(nullptr), nullptr);
  }
  EXPECT_EQ(last_message, std::to_string(GEN_MSG_ERROR) + ":[gen_asprintf]: Format was NULL (illegal).");
}

// Integer conversions against the C library over random flags, widths, precisions and lengths.
TEST(GenFormatRandom, IntegersMatchTheCLibrary) {
  std::mt19937_64 rng(20240611);
  const char *lengths[] = {"", "hh", "h", "l", "ll", "z", "j", "t", "I64", "I"};
  const char *conversions = "diouxX";
  // Gives a number from 0 to n - 1, so pick(3) == 0 is true about one time in three.
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  for (int i = 0; i < 4000; ++i) {
    std::string ours = "<%", theirs;
    for (char flag : std::string("-+ 0#"))
      if (pick(3) == 0)
        ours += flag;
    // Widths run from 0 to 23. A width of 0 reads as one more '0' flag, which is a form worth
    // covering.
    if (pick(2))
      ours += std::to_string(pick(24));
    if (pick(2)) {
      ours += '.';
      // About one time in four the dot stands alone, which means precision 0.
      if (pick(4))
        ours += std::to_string(pick(24));
    }
    std::string length = lengths[pick(10)];
    char conversion = conversions[pick(6)];
    theirs = ours + (length == "I64" ? "ll" : length == "I" ? "" : length) + conversion + ">";
    ours += length + conversion + ">";

    // The random shift spreads the values over all magnitudes; without it nearly all of them would
    // have close to 64 bits and small numbers would hardly occur.
    uint64_t value = rng() >> pick(64);
    if (pick(8) == 0)
      value = uint64_t{0} - pick(3);  // 0, -1, -2
    if (pick(4) == 0)
      value = ~value;
    char want[128], got[128];
    int want_n, got_n;
    // The argument passed must have the size that the length form reads. The h and hh forms take
    // an ordinary int-sized argument, as promotion would give them, and narrow it themselves.
    bool wide =
        length == "l" || length == "ll" || length == "z" || length == "j" || length == "t" || length == "I64";
    if (wide) {
      want_n = snprintf(want, sizeof want, theirs.c_str(), static_cast<unsigned long long>(value));
      got_n = Snprintf(got, sizeof got, ours.c_str(), static_cast<unsigned long long>(value));
    } else {
      want_n = snprintf(want, sizeof want, theirs.c_str(), static_cast<unsigned>(value));
      got_n = Snprintf(got, sizeof got, ours.c_str(), static_cast<unsigned>(value));
    }
    ASSERT_EQ(got_n, want_n) << ours << " of " << value;
    ASSERT_STREQ(got, want) << ours << " of " << value;
  }
}

// Away from decimal ties the own digit generation agrees with the C library at moderate precision.
TEST(GenFormatRandom, FloatsAgreeWithTheCLibraryAwayFromTies) {
  // Ties are rounded differently from the C library, as the fixed tables show, so random values
  // with few digits are used to stay away from them.
  std::mt19937_64 rng(7);
  const char *forms[] = {"%.*e", "%.*g", "%#.*g", "%.*E", "%+.*f"};
  for (int i = 0; i < 3000; ++i) {
    double mantissa = std::uniform_real_distribution<double>(1.0, 10.0)(rng);
    int exponent = static_cast<int>(rng() % 600) - 300;
    const char *form = forms[rng() % 5];
    // Of the five forms just "%+.*f" has an f at index 4; in the four-character forms that index
    // is the terminator.
    bool fixed = form[4] == 'f';
    // The remainder keeps the sign, so the exponent lies between -6 and 6: at most seven digits
    // before the point and eight after it.
    if (fixed)
      exponent = exponent % 7;  // at most 15 digits in all
    double value = mantissa * pow(10.0, exponent) * (rng() % 2 ? -1 : 1);
    int precision = static_cast<int>(rng() % 9);  // ties are out of reach at these lengths
    char want[512], got[512];
    snprintf(want, sizeof want, form, precision, value);
    Snprintf(got, sizeof got, form, precision, value);
    ASSERT_STREQ(got, want) << form << " " << precision << " of " << value;
  }
}

// The 17 significant digits read back close to the value over the whole range.
TEST(GenFormatRandom, SeventeenDigitsReadBack) {
  std::mt19937_64 rng(99);
  for (int i = 0; i < 3000; ++i) {
    // The exponent field is cleared and refilled with 1 to 2046, which leaves out zero, denormals,
    // infinity and NaN. Sign and fraction stay random.
    uint64_t bits = rng() & ~(uint64_t{0x7FF} << 52);
    bits |= (rng() % 2046 + 1) << 52;  // normal numbers
    double value;
    memcpy(&value, &bits, sizeof value);
    std::string text = F("%.16e", value);
    double back = strtod(text.c_str(), nullptr);
    // The bound is relative and wider than one unit in the last place, so the digits may be
    // slightly off; an exact round trip is not demanded.
    ASSERT_LE(fabs(back - value), 1e-14 * fabs(value)) << text;
  }
}

}  // namespace
