/*
 * Checks text escaping and quoting, the hex text form, the CRC register and the byte-order calls
 * against fixed inputs and results. The quoting tests pin single outputs, send texts through an
 * escape and its inverse, and let a real shell read quoted words back. Buffers that a test keeps
 * in a pointer are released with gen_free_fn, while take() makes a returned text comparable with a
 * literal. The tests share no state and can run in any order.
 */
#include "general/gen_escape.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "gen_test_support.h"
#include "general/gen_core.h"

namespace {

TEST(GenEscape, UnescapeChar) {
  // consumed pins where the read stops. Hex takes at most two digits, and octal at most three, so
  // \1012 leaves the 2. In \08 the 8 is no octal digit, which leaves \0 alone. \777 is 511 and
  // keeps its low eight bits, 0xff. An empty text consumes nothing, so the pointer stays within
  // the text.
  struct Case {
    const char *text;
    char value;
    size_t consumed;
  } cases[] = {
      {"\\x41z", 'A', 4}, {"\\x4", 4, 3},    {"\\xz", 0, 2},       {"\\xfFf", '\xff', 4}, {"\\101", 'A', 4},
      {"\\1012", 'A', 4}, {"\\08", 0, 2},    {"\\777", '\xff', 4}, {"\\n", '\n', 2},      {"\\t", '\t', 2},
      {"\\b", 8, 2},      {"\\f", 12, 2},    {"\\r", 13, 2},       {"\\v", 11, 2},        {"\\a", 7, 2},
      {"\\?", '?', 2},    {"\\\\", '\\', 2}, {"\\'", '\'', 2},     {"\\\"", '"', 2},      {"\\q", 'q', 2},
      {"\\", 0, 1},       {"z", 'z', 1},     {"", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const char *p = c.text;
    // The call moves p past what it read, so its distance from c.text is the number of characters
    // consumed.
    EXPECT_EQ(gen_unescape_char(&p), c.value);
    EXPECT_EQ(static_cast<size_t>(p - c.text), c.consumed);
  }
}

TEST(GenEscape, EscapeForms) {
  // The C form turns the tab into \t and byte 2 into \2, whereas the quoting forms leave both raw
  // and put a backslash before quotes and backslashes.
  EXPECT_EQ(take(gen_escape_c("a\tb\x02")), "a\\tb\\2");
  EXPECT_EQ(take(gen_dquote("a\tb\x02")), "\"a\tb\x02\"");
  EXPECT_EQ(take(gen_dquote("it's \"x\" \\")), "\"it\\'s \\\"x\\\" \\\\\"");
  EXPECT_EQ(take(gen_squote("it's")), "'it\\'s'");
  EXPECT_EQ(take(gen_escape_c("\n\r\a\b\v\f\x01\x03\x1b")), "\\n\\r\\a\\b\\v\\f\\1\\3\x1b");
  EXPECT_EQ(take(gen_escape_string("", '|', false)), "||");
  EXPECT_EQ(gen_escape_c(nullptr), nullptr);
}

TEST(GenEscape, CEscapesRoundTrip) {
  // Bytes 1-3 followed by an octal digit must not merge with it.
  const char *texts[] = {"plain",
                         "\x01"
                         "5",
                         "\x02"
                         "7x",
                         "\x03"
                         "8",
                         "tab\there \"q\" 'a' \\",
                         "\x01\x02\x03",
                         "line\nfeed\r\n"};
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    char *escaped = gen_escape_c(text);
    EXPECT_EQ(take(gen_unescape_string(escaped)), text);
    gen_free_fn(escaped);
    char *quoted = gen_dquote(text);
    EXPECT_EQ(take(gen_unquote(quoted)), text);
    gen_free_fn(quoted);
    quoted = gen_squote(text);
    EXPECT_EQ(take(gen_unquote(quoted)), text);
    gen_free_fn(quoted);
  }
  // Written as \15 the text would read back as the single byte 13, so byte 1 is padded to three
  // digits, after which the 5 stands alone.
  EXPECT_EQ(take(gen_escape_c("\x01"
                              "5")),
            "\\0015");
}

TEST(GenEscape, Unquote) {
  EXPECT_EQ(take(gen_unquote("\"say \\\"hi\\\"\"")), "say \"hi\"");
  EXPECT_EQ(take(gen_unquote("\"a\"b\"")), "ab");  // an unescaped inner quote is dropped
  EXPECT_EQ(take(gen_unquote("'a\\tb'")), "a\tb");
  EXPECT_EQ(take(gen_unquote("no\\nquote")), "no\nquote");
  EXPECT_EQ(take(gen_unquote("")), "");
  EXPECT_EQ(gen_unquote(nullptr), nullptr);
  // With decoding off the backslash stays as a plain character, and the quote after it is dropped
  // like other inner quotes.
  EXPECT_EQ(take(gen_unquote_with("\"a\\\"b\"", '"', false)), "a\\b");
  EXPECT_EQ(take(gen_unquote_single("'x'\"y\"")), "x\"y\"");
  EXPECT_EQ(take(gen_unquote_double("'x'\"y\"")), "'x'y");
  EXPECT_EQ(gen_unescape_string(nullptr), nullptr);

  // Here the opening quote decides: single quotes keep a backslash sequence as it stands, double
  // quotes have it decoded. A missing closing quote is accepted, but a quote found just at the end
  // is kept.
  EXPECT_EQ(take(gen_strip_quotes("'a\\tb'")), "a\\tb");
  EXPECT_EQ(take(gen_strip_quotes("'open")), "open");
  EXPECT_EQ(take(gen_strip_quotes("'")), "");
  EXPECT_EQ(take(gen_strip_quotes("\"a\\tb\"")), "a\tb");
  EXPECT_EQ(take(gen_strip_quotes("plain'")), "plain'");
  EXPECT_EQ(gen_strip_quotes(nullptr), nullptr);
}

TEST(GenEscape, QuoteIfNeededWithEscapes) {
  EXPECT_FALSE(gen_has_blank_or_quote(nullptr));
  EXPECT_FALSE(gen_has_blank_or_quote("a\tb"));
  EXPECT_TRUE(gen_has_blank_or_quote("a b"));
  EXPECT_TRUE(gen_has_blank_or_quote("a\"b"));
  // With true the result is a double-quoted text with backslash escapes. The $ in plain$x does not
  // call for quotes, unlike in the shell form below.
  EXPECT_EQ(take(gen_quote_if_needed("a b", true)), "\"a b\"");
  EXPECT_EQ(take(gen_quote_if_needed("say \"x\"", true)), "\"say \\\"x\\\"\"");
  EXPECT_EQ(take(gen_quote_if_needed("plain$x", true)), "plain$x");
  EXPECT_EQ(gen_quote_if_needed(nullptr, true), nullptr);
}

TEST(GenEscape, QuoteIfNeededIsOneShellWord) {
  // Single quotes make the shell take everything literally but cannot hold a single quote, so it's
  // becomes 'it'\''s: close, an escaped quote, reopen. The empty text needs '' or the argument
  // would vanish from the command.
  struct Case {
    const char *text;
    const char *quoted;
  } cases[] = {
      {"/usr/lib/x-1.2_a,b:c@d%e+f", "/usr/lib/x-1.2_a,b:c@d%e+f"},
      {"a b", "'a b'"},
      {"it's here", "'it'\\''s here'"},
      {"$HOME", "'$HOME'"},
      {"a;rm -rf x", "'a;rm -rf x'"},
      {"`id`", "'`id`'"},
      {"*", "'*'"},
      {"~", "'~'"},
      {"tab\tx", "'tab\tx'"},
      {"", "''"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(take(gen_quote_if_needed(c.text, false)), c.quoted) << c.text;
}

// A POSIX shell reads each quoted text back as exactly one unchanged word.
TEST(GenEscape, QuoteIfNeededSurvivesTheShell) {
  if (access("/bin/sh", X_OK) != 0)
    GTEST_SKIP() << "no /bin/sh";
  const char *texts[] = {
      "it's a \"test\"", "$(echo x) `echo y` $HOME", "a;b|c&d>e<f", "* ? [a]", "'''", "back\\slash", "~user",
      "new\nline"};
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    std::string word = take(gen_quote_if_needed(text, false));
    // printf prints its single argument between brackets; a split would print two.
    std::string command = "printf '[%s]' " + word;
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    size_t n;
    // Reads to the end before pclose, so that printf can finish writing and exit normally.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(out, std::string("[") + text + "]");
  }
}

TEST(GenEscape, HexText) {
  // The low half of a byte is written first, so 0x12 becomes 21 and 0xAB becomes ba.
  const unsigned char bytes[] = {0x12, 0xAB};
  EXPECT_EQ(take(gen_hex_encode(bytes, 2)), "21ba");
  EXPECT_EQ(take(gen_hex_encode(bytes, 0)), "");

  size_t length = 99;
  unsigned char *decoded = gen_hex_decode("21bA", &length);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(decoded[0], 0x12);
  EXPECT_EQ(decoded[1], 0xAB);
  gen_free_fn(decoded);

  decoded = gen_hex_decode("21b", &length);  // odd final digit ignored
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(length, 1u);
  gen_free_fn(decoded);

  length = 99;
  // A bad digit yields null, yet length still reports the one byte that two digits would give.
  EXPECT_EQ(gen_hex_decode("2g", &length), nullptr);
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(gen_hex_decode("", &length), nullptr);
  EXPECT_EQ(length, 0u);

  unsigned char all[256];
  for (int i = 0; i < 256; ++i)
    all[i] = static_cast<unsigned char>(i);
  char *text = gen_hex_encode(all, sizeof all);
  decoded = gen_hex_decode(text, &length);
  // Stops on a wrong length, since memcmp below reads 256 bytes from decoded.
  ASSERT_EQ(length, 256u);
  EXPECT_EQ(memcmp(decoded, all, 256), 0);
  gen_free_fn(decoded);
  gen_free_fn(text);

  EXPECT_EQ(gen_hex_digit_value('7'), 7);
  EXPECT_EQ(gen_hex_digit_value('F'), 15);
  EXPECT_EQ(gen_hex_digit_value('g'), -1);
}

TEST(GenEscape, Crc32) {
  // crc is both the starting value and the place for the result, which the call also returns.
  uint32_t crc = 0;
  EXPECT_EQ(gen_crc32("abc", 3, &crc), 0x8065FD10u);
  EXPECT_EQ(crc, 0x8065FD10u);
  crc = 0xFFFFFFFFu;
  EXPECT_EQ(gen_crc32("abc", 3, &crc), 0x4CF5DE93u);
  // Feeding in pieces continues from the register.
  crc = 0;
  gen_crc32("a", 1, &crc);
  gen_crc32("bc", 2, &crc);
  EXPECT_EQ(crc, 0x8065FD10u);
  crc = 0x1234;
  EXPECT_EQ(gen_crc32_poly("", 0, &crc, 0x04C11DB7u), 0x1234u);
  crc = 0;
  // With this polynomial the same text and start give another value than gen_crc32, so the two
  // calls are not interchangeable.
  EXPECT_EQ(gen_crc32_poly("abc", 3, &crc, 0x04C11DB7u), 0x2C17398Cu);
}

TEST(GenEscape, ByteOrder) {
  unsigned char b[4];
  // true puts the most significant byte first.
  ASSERT_TRUE(gen_put_u32(0x11223344u, b, true));
  EXPECT_EQ(memcmp(b, "\x11\x22\x33\x44", 4), 0);
  ASSERT_TRUE(gen_put_u32(0x11223344u, b, false));
  EXPECT_EQ(memcmp(b, "\x44\x33\x22\x11", 4), 0);
  uint32_t v = 0;
  ASSERT_TRUE(gen_get_u32(b, &v, false));
  EXPECT_EQ(v, 0x11223344u);
  ASSERT_TRUE(gen_get_u32(b, &v, true));
  EXPECT_EQ(v, 0x44332211u);
  EXPECT_FALSE(gen_put_u32(1, nullptr, true));
  EXPECT_FALSE(gen_get_u32(nullptr, &v, true));
  EXPECT_FALSE(gen_get_u32(b, nullptr, true));

  // Just the low 16 bits take part: 0xCCDD becomes 0xDDCC and the upper half is dropped.
  EXPECT_EQ(gen_swap16(0xAABBCCDDu), 0xDDCCu);
  EXPECT_EQ(gen_swap32(0x11223344u), 0x44332211u);

  unsigned char buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(gen_switch_endian(buf, 8, 4));
  EXPECT_EQ(memcmp(buf, "\x04\x03\x02\x01\x08\x07\x06\x05", 8), 0);
  // Works on the buffer as the first call left it, so 04 03 02 01 turns into 03 04 01 02.
  ASSERT_TRUE(gen_switch_endian(buf, 8, 2));
  EXPECT_EQ(memcmp(buf, "\x03\x04\x01\x02\x07\x08\x05\x06", 8), 0);
}

TEST(GenEscape, SwitchEndianRefusesUnevenUnits) {
  unsigned char buf[6] = {1, 2, 3, 4, 5, 6};
  testing::internal::CaptureStderr();
  // 4 does not divide 6, and a unit of 0 must be refused before any division by it.
  EXPECT_FALSE(gen_switch_endian(buf, 6, 4));
  EXPECT_FALSE(gen_switch_endian(buf, 6, 0));
  EXPECT_FALSE(gen_switch_endian(nullptr, 8, 4));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[gen_switch_endian] null buf or unit_size does not divide buf_size evenly"),
            std::string::npos);
  EXPECT_EQ(memcmp(buf, "\x01\x02\x03\x04\x05\x06", 6), 0);
}

}  // namespace
