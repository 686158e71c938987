// Character classes, tokenisers, command-line words, URLs, quoting, wildcards and hashes.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "gen_test_support.h"
#include "general/gen_core.h"
#include "general/gen_string.h"

namespace {

TEST(CharClass, TableOfCharacters) {
  struct Case {
    int c;
    bool space, alnum, upper, blank, delim;
    int blank_char;
    bool path_sep, word;
    int op, ident;
  } cases[] = {
      // c      space  alnum  upper  blank  delim  bc path   word   op ident
      {' ', true, false, false, true, true, 2, false, false, 0, 2},
      {'\t', true, false, false, true, true, 2, false, false, 0, 2},
      {'\n', true, false, false, false, true, 2, false, false, 0, 2},
      {'\r', true, false, false, false, true, 0, false, false, 0, 3},
      {'\f', true, false, false, false, true, 0, false, false, 0, 3},
      {'\v', false, false, false, false, true, 0, false, false, 0, 3},
      {0, false, false, false, false, true, 0, false, false, 0, -1},
      {'a', false, true, false, false, false, 0, false, true, 0, 0},
      {'Z', false, true, true, false, false, 0, false, true, 0, 0},
      {'5', false, true, false, false, false, 0, false, true, 0, 0},
      {'$', false, false, false, false, false, 0, false, true, 0, 0},
      {'_', false, false, false, false, false, 0, false, false, 0, 0},
      {';', false, false, false, false, true, 0, false, false, 0, 3},
      {'/', false, false, false, false, false, 0, true, false, 9, 3},
      {'\\', false, false, false, false, false, 0, true, false, 0, 3},
      {'=', false, false, false, false, false, 0, false, false, 9, 3},
      {'|', false, false, false, false, false, 0, false, false, 9, 3},
      {'&', false, false, false, false, false, 0, false, false, 9, 3},
      {'.', false, false, false, false, false, 0, false, false, 0, 3},
      {'!', false, false, false, false, false, 0, false, false, 9, 3},
      {'@', false, false, false, false, false, 0, false, false, 0, 3},
      {'[', false, false, false, false, false, 0, false, false, 0, 3},
      {'~', false, false, false, false, false, 0, false, false, 0, 3},
      {127, false, false, false, false, true, 0, false, false, 0, 3},
      {0x80, false, false, false, false, true, 0, false, true, 0, 0},
      {static_cast<signed char>(0xE9), false, false, false, false, true, 0, false, true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("character " + std::to_string(c.c));
    EXPECT_EQ(gen_isspace(c.c) != 0, c.space);
    EXPECT_EQ(gen_isalnum(c.c) != 0, c.alnum);
    EXPECT_EQ(gen_isupper(c.c) != 0, c.upper);
    EXPECT_EQ(gen_isblank(c.c) != 0, c.blank);
    EXPECT_EQ(gen_is_delim_char(c.c) != 0, c.delim);
    EXPECT_EQ(gen_is_blank_char(c.c), c.blank_char);
    EXPECT_EQ(gen_is_path_sep(c.c) != 0, c.path_sep);
    EXPECT_EQ(gen_is_word_char(c.c) != 0, c.word);
    EXPECT_EQ(gen_is_operator_char(c.c), c.op);
    EXPECT_EQ(gen_ident_char_class(c.c), c.ident);
  }
  for (int c : {'>', '<', ':', '+', '-', '*'})
    EXPECT_EQ(gen_is_operator_char(c), 9) << char(c);
  EXPECT_TRUE(gen_is_delim_char(32));
  EXPECT_FALSE(gen_is_delim_char(33));
}

TEST(CharClass, TokenCharacterByNeighbours) {
  struct Case {
    char previous, current, next;
    int escapes, comments, expected;
  } cases[] = {
      {' ', 0, ' ', 1, 1, 0},
      {'a', '\\', 'b', 1, 0, 8},
      {'\\', 'a', 'b', 1, 0, 8},
      {'a', '\\', 'b', 0, 0, 13},
      {'x', 'a', 'y', 1, 0, 1},
      {' ', '\x80', ' ', 0, 0, 1},
      {'a', '$', 'b', 0, 0, 1},
      {'a', ' ', 'b', 0, 0, 2},
      {'a', '\n', 'b', 0, 0, 2},
      {'a', '\r', 'b', 0, 0, 13},
      {'a', '-', 'b', 0, 1, 9},
      // Comment marks are only looked for with the comments flag.
      {'a', '/', '*', 0, 0, 13},
      {'a', '/', '*', 0, 1, 10},
      {'*', '/', 'a', 0, 1, 10},
      {'/', '/', 'a', 0, 1, 10},
      {'a', '/', '/', 0, 1, 10},
      {'a', '/', 'a', 0, 1, 13},
      {'/', '*', 'a', 0, 1, 10},
      {'a', '*', '/', 0, 1, 10},
      {'*', '*', 'a', 0, 1, 13},
      {'a', '\'', 'b', 0, 0, 1},
      {'a', '\'', ' ', 0, 0, 13},
      {' ', '\'', 'b', 0, 0, 13},
      {'a', '_', 'b', 0, 0, 1},
      {'a', ';', 'b', 0, 0, 3},
      {'a', ',', 'b', 0, 0, 4},
      {'a', '(', ')', 0, 0, 12},
      {'a', '(', 'b', 0, 0, 5},
      {'(', ')', 'a', 0, 0, 12},
      {'(', '+', 'a', 0, 0, 5},
      {'a', '{', '}', 0, 0, 12},
      {'a', '{', 'x', 0, 0, 6},
      {'{', '}', 'a', 0, 0, 12},
      {'{', '.', 'a', 0, 0, 6},
      {'a', '[', ']', 0, 0, 12},
      {'a', '[', 'x', 0, 0, 7},
      {'[', ']', 'a', 0, 0, 12},
      {'[', '.', 'x', 0, 0, 7},
      {'a', ')', 'b', 0, 0, 13},
      {'a', '.', 'b', 0, 0, 13},
      {'a', '"', 'b', 0, 0, 13},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("'") + c.previous + c.current + c.next + "' escapes " +
                 std::to_string(c.escapes) + " comments " + std::to_string(c.comments));
    EXPECT_EQ(gen_token_char_class(c.previous, c.current, c.next, c.escapes, c.comments), c.expected);
  }
}

TEST(CharClass, BlankStringAndByteOrderMark) {
  EXPECT_FALSE(gen_is_blank_string(nullptr));
  EXPECT_TRUE(gen_is_blank_string(""));
  EXPECT_TRUE(gen_is_blank_string(" \t "));
  EXPECT_FALSE(gen_is_blank_string(" \n"));
  EXPECT_FALSE(gen_is_blank_string(" a"));

  EXPECT_EQ(gen_utf8_bom_len("\xEF\xBB\xBFx"), 3);
  EXPECT_EQ(gen_utf8_bom_len("\xEF\xBB\xBF"), 3);
  EXPECT_EQ(gen_utf8_bom_len("\xEF\xBB"), 0);
  EXPECT_EQ(gen_utf8_bom_len("\xEF\xBBx"), 0);
  EXPECT_EQ(gen_utf8_bom_len(""), 0);
  EXPECT_EQ(gen_utf8_bom_len(nullptr), 0);
}

// Repeated gen_strtok over a buffer, each call on the previous rest.
std::vector<std::string> strtok_all(std::string text, const char *set) {
  std::vector<std::string> tokens;
  char *rest = text.data();
  while (rest)
    if (char *token = gen_strtok(rest, set, &rest))
      tokens.push_back(token);
  return tokens;
}

std::vector<std::string> strsep_all(std::string text, const char *set) {
  std::vector<std::string> tokens;
  char *rest = text.data();
  while (rest) {
    char *token = gen_strsep(rest, set, &rest);
    if (!token)
      break;
    tokens.push_back(token);
  }
  return tokens;
}

using Tokens = std::vector<std::string>;

TEST(Tokeniser, StrtokSkipsRunsOfDelimiters) {
  struct Case {
    const char *text, *set;
    Tokens expected;
  } cases[] = {
      {"a b  c", " ", {"a", "b", "c"}},
      {"  ab,,cd ", " ,", {"ab", "cd"}},
      {"  ", " ", {}},
      {"", " ", {}},
      {"abc", "", {"abc"}},
      {"a;b,c.d", ";,.", {"a", "b", "c", "d"}},
      {"a;b,c.d", ";,", {"a", "b", "c.d"}},
      {";;x;", ";", {"x"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.text) + " set " + show(c.set));
    EXPECT_EQ(strtok_all(c.text, c.set), c.expected);
  }
}

TEST(Tokeniser, StrtokCutsAndSetsTheRest) {
  char text[] = " ab cd";
  char *rest = nullptr;
  EXPECT_EQ(gen_strtok(text, " ", &rest), text + 1);
  EXPECT_STREQ(text + 1, "ab");
  EXPECT_EQ(rest, text + 4);
  EXPECT_EQ(gen_strtok(rest, " ", &rest), text + 4);
  EXPECT_EQ(rest, nullptr);

  char sentinel;
  rest = &sentinel;
  EXPECT_EQ(gen_strtok(nullptr, " ", &rest), nullptr);
  EXPECT_EQ(rest, &sentinel);
}

TEST(Tokeniser, StrsepKeepsEmptyTokens) {
  struct Case {
    const char *text, *set;
    Tokens expected;
  } cases[] = {
      {"a,,b", ",", {"a", "", "b"}},    {",a", ",", {"", "a"}}, {"a,", ",", {"a"}},
      {"a b;c", " ;", {"a", "b", "c"}}, {"abc", ",", {"abc"}},  {"a=b:c", "=:,", {"a", "b", "c"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.text) + " set " + show(c.set));
    EXPECT_EQ(strsep_all(c.text, c.set), c.expected);
  }
  char sentinel;
  char *rest = &sentinel;
  char empty[] = "";
  EXPECT_EQ(gen_strsep(nullptr, ",", &rest), nullptr);
  EXPECT_EQ(gen_strsep(empty, ",", &rest), nullptr);
  EXPECT_EQ(rest, &sentinel);
  char text[] = "a,b";
  EXPECT_EQ(gen_strsep(text, "", &rest), nullptr);
  EXPECT_EQ(rest, nullptr);
  EXPECT_STREQ(text, "a,b");
}

TEST(CommandLine, NextArgWords) {
  struct Case {
    const char *line, *word, *rest;  // rest null: the line ended
  } cases[] = {
      {"abc def", "abc", "def"},
      {"\"a b\" c", "a b", "c"},
      {" abc", "", "abc"},
      {"abc", "abc", nullptr},
      {"abc ", "abc", ""},
      {"", "", nullptr},
      {"\"\"", "", nullptr},
      {"\"", "", nullptr},
      // Escaped quotes do not toggle quoting and stay as written.
      {"a\\\"b c", "a\\\"b", "c"},
      {"\"a\\\"b\" c", "a\\\"b", "c"},
      {"\\\\\" x\" y", "\\\\\" x\"", "y"},
      {"a\\b c", "a\\b", "c"},
      // A quote in the middle toggles quoting but stays in the word.
      {"a\"b c\"d e", "a\"b c\"d", "e"},
      {"\"\"a b\"\"", "\"\"a", "b\"\""},
      // Enclosing quotes are removed at most twice.
      {"\"\"x\"\"", "x", nullptr},
      {"\"\"\"x\"\"\"", "\"x\"", nullptr},
      {"\"a b  ", "\"a b  ", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.line));
    char *word = nullptr;
    const char *rest = "unset";
    gen_next_arg(c.line, &word, &rest);
    EXPECT_EQ(take(word), c.word);
    if (c.rest)
      EXPECT_STREQ(rest, c.rest);
    else
      EXPECT_EQ(rest, nullptr);
  }
}

TEST(Url, PiecesAroundTheFirstSeparator) {
  struct Case {
    const char *text;
    bool is_url;
    const char *host, *path, *scheme;  // null: no separator
  } cases[] = {
      {"http://host/path", true, "host", "/path", "http"},
      {"http://host", true, "host", "", "http"},
      {"file:///x", true, "", "/x", "file"},
      {"x://h/a://b", true, "h", "/a://b", "x"},
      {"://h", true, "h", "", ""},
      {"c:/dir://x", false, "x", "", "c:/dir"},
      {"a/b://c", false, "c", "", "a/b"},
      {"a:b://c", false, "c", "", "a:b"},
      {"plain", false, nullptr, nullptr, nullptr},
      {"http:/x", false, nullptr, nullptr, nullptr},
      {nullptr, false, nullptr, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.text));
    EXPECT_EQ(gen_is_url(c.text), c.is_url);
    size_t length = 99;
    const char *host = gen_url_host(c.text, &length);
    if (c.host) {
      ASSERT_NE(host, nullptr);
      EXPECT_EQ(std::string(host, length), c.host);
      EXPECT_EQ(host, strstr(c.text, "://") + 3);
      EXPECT_STREQ(gen_url_path(c.text), c.path);
    } else {
      EXPECT_EQ(host, nullptr);
      EXPECT_EQ(length, 0u);
      EXPECT_EQ(gen_url_path(c.text), nullptr);
    }
    EXPECT_EQ(take(gen_url_host_dup(c.text)), c.host ? c.host : "(null)");
    EXPECT_EQ(take(gen_url_scheme(c.text)), c.scheme ? c.scheme : "(null)");
  }
}

TEST(Quoting, QuoteCharacterForAWord) {
  struct Case {
    const char *word;
    int expected;
  } cases[] = {
      {"`a b`", 0},   {"`", 0},      {"`a", 0},     {"`a b", '"'}, {"", '"'},      {"a b", '"'},
      {"a\tb", '"'},  {"a\vb", '"'}, {"a\rb", '"'}, {"f(x)", '"'}, {"a)", '"'},    {"a;b", '"'},
      {"a\"b", '\''}, {"a'b", '"'},  {"a'\"b", 0},  {"plain", 0},  {"a \"b", '"'}, {"a\"'", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.word));
    EXPECT_EQ(gen_quote_char_for(c.word), c.expected);
  }
}

TEST(Wildcard, PatternsAgainstCountedText) {
  struct Case {
    const char *pattern, *text;
    size_t length;
    int case_sensitive;
    bool expected;
  } cases[] = {
      {"a*c", "AbbC", 4, 0, true},
      {"a*c", "AbbC", 4, 1, false},
      {"a*c", "abbc", 4, 1, true},
      {"a?", "a", 1, 0, false},
      {"a?", "ab", 2, 0, true},
      {"*", "", 0, 0, true},
      {"", "", 0, 0, true},
      {"", "a", 1, 0, false},
      {"*", "abc", 3, 0, true},
      {"a*", "a", 1, 0, true},
      {"*a", "ba", 2, 0, true},
      {"*a", "ab", 2, 0, false},
      {"a*b*c", "axxbyyc", 7, 0, true},
      {"a*b*c", "axxbyy", 6, 0, false},
      {"**", "ab", 2, 0, true},
      {"?", "", 0, 0, false},
      {"a", "ab", 1, 0, true},
      {"a?b", "a\0b", 3, 0, false},  // the text ends at its NUL
      {"[", "{", 1, 0, false},
      {"A*", "abc", 3, 0, true},
      // A pattern character that equals the text character takes just that one, also '*'.
      {"*", "*x", 2, 0, false},
      {"a*", "a*b", 3, 0, false},
      {"*x", "*x", 2, 0, true},
      {"*", "x*", 2, 0, true},
      {"?", "?", 1, 0, true},
      {"a*b", "a*b", 3, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.pattern) + " vs " + show(c.text) + " length " + std::to_string(c.length) + " case " +
                 std::to_string(c.case_sensitive));
    EXPECT_EQ(gen_wildcard_match(c.pattern, c.text, c.length, c.case_sensitive), c.expected);
  }
  // A count far past the terminator reads only to the terminator.
  EXPECT_TRUE(gen_wildcard_match("a*c", "abc", SIZE_MAX, 0));
  EXPECT_FALSE(gen_wildcard_match("a*d", "abc", SIZE_MAX - 1, 0));
  EXPECT_TRUE(gen_wildcard_match("*", nullptr, SIZE_MAX, 0));
  // Many stars against a long text that never matches.
  std::string text(2000, 'a');
  EXPECT_FALSE(gen_wildcard_match("*a*a*a*a*a*a*a*a*a*a*b", text.data(), text.size(), 1));
  EXPECT_TRUE(gen_wildcard_match("*a*a*a*a*a*a*a*a*a*a", text.data(), text.size(), 1));
}

TEST(Hash, KnownValuesAndSignedBytes) {
  EXPECT_EQ(gen_strhash("", 0), 0u);
  EXPECT_EQ(gen_strhash("A", 1), 0x166969D7u);
  EXPECT_EQ(gen_strhash("AB", 2), 0x2DD2D2F0u);
  EXPECT_EQ(gen_strhash("\x80", 1), 0x69969616u);      // the byte counts as -128
  EXPECT_EQ(gen_strhash_padded("A", 1), 0x7E29656Bu);  // "A" and eight spaces
  EXPECT_EQ(gen_strhash_padded("", 0), 0x26CDD936u);
  EXPECT_EQ(gen_strhash_padded("abcdefghi", 9), 0x568A2FC4u);
  EXPECT_EQ(gen_strhash("abcdefghi", 9), 0x568A2FC4u);
}

TEST(Hash, LongStringsUseNineSampledCharacters) {
  // Length 11: positions 0 1 2, 4 5 6 (around 11 / 2), 8 9 10; positions 3 and 7 are not read.
  const char text[] = "hello world";
  EXPECT_EQ(gen_strhash(text, 11), 0x533535A5u);
  EXPECT_EQ(gen_strhash(text, 11), gen_strhash("helo wrld", 9));
  EXPECT_EQ(gen_strhash("helXo wXrld", 11), gen_strhash(text, 11));
  for (size_t i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
    std::string changed = text;
    changed[i] = '#';
    EXPECT_NE(gen_strhash(changed.data(), 11), gen_strhash(text, 11)) << i;
  }
  // The padded hash reads every character.
  EXPECT_EQ(gen_strhash_padded(text, 11), 0x333AFC5Fu);
  EXPECT_EQ(gen_strhash_padded("helXo wXrld", 11), 0x7D21FFE2u);
  // Length 10: h = 5, positions 4 5 6.
  EXPECT_EQ(gen_strhash("0123456789", 10), 0x16864FB3u);
  EXPECT_EQ(gen_strhash("0123456789", 10), gen_strhash("012456789", 9));
  for (uint32_t h :
       {gen_strhash("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 10), gen_strhash_padded(text, 11)})
    EXPECT_EQ(h & 0x80000000u, 0u);
}

}  // namespace
