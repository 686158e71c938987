// Word tokenising, command lines, number and yes/no words.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "gen_test_support.h"
#include "general/gen_core.h"
#include "general/gen_words.h"

namespace {

// The rest pointer is both the input and the output of a call, so the loop goes on where the last
// word ended. When no word is left it must stand on the terminator, which the check after the loop
// confirms.
std::vector<std::string> all_words(const char *text, const char *separators, bool unquote) {
  std::vector<std::string> words;
  const char *rest = text;
  while (char *word = gen_next_word(rest, separators, static_cast<int>(strlen(separators)), &rest, unquote))
    words.push_back(take(word));
  EXPECT_EQ(*rest, '\0');
  return words;
}

TEST(NextWord, ProcessorLineWithSeparatorWordsAndQuotes) {
  const char *line = "CPUENUM(12, x, \"a b, c\", BASE)";
  // Blanks only divide words, while a bracket or comma is returned as a word itself. Inside quotes
  // both are plain text, so "a b, c" stays one word. Its entry, index 6, is the only one that
  // differs when quotes are removed.
  std::vector<std::string> kept = {"CPUENUM", "(", "12", ",", "x", ",", "\"a b, c\"", ",", "BASE", ")"};
  EXPECT_EQ(all_words(line, " \t(),", false), kept);
  kept[6] = "a b, c";
  EXPECT_EQ(all_words(line, " \t(),", true), kept);
}

TEST(NextWord, WordEndTable) {
  struct Case {
    const char *text;
    const char *separators;
    int count;
    // The expected length includes the quotes and backslashes: in the row with the escaped quote
    // the word is two quotes, a, b, a backslash and the inner quote, 6 characters.
    size_t length;  // of the word at the start
  } cases[] = {
      {"", ",", 1, 0},
      {"abc def", nullptr, -1, 3},
      {"abc\tdef", ",", -1, 3},  // count < 0: the blanks
      {"ab,c", ",", 1, 2},
      {",c", ",", 1, 1},   // a separator is its own word
      {"\nx", ",", 1, 1},  // so is a line end
      {"ab\r\n", ",", 1, 2},
      {"ab,c", ",x", 0, 4},              // count 0: no separators
      {"\"a\\\"b\" c", nullptr, -1, 6},  // escaped quote inside
      {"\"open to the end", nullptr, -1, 16},
      {"\"ends in \\", nullptr, -1, 10},  // a final backslash ends the word
      {"\"\\", nullptr, -1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.text));
    const char *end = gen_word_end(c.text, c.separators, c.count);
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.length);
  }
  EXPECT_EQ(gen_word_end(nullptr, ",", 1), nullptr);
}

TEST(NextWord, TrailingBackslashInQuotedWordStaysInsideTheText) {
  // Heap copy of exact size, so that reading past the terminator is seen by the sanitizer.
  const char text[] = "\"abc\\";
  char *heap = static_cast<char *>(malloc(sizeof text));
  memcpy(heap, text, sizeof text);
  const char *rest = nullptr;
  EXPECT_EQ(take(gen_next_word(heap, nullptr, -1, &rest, false)), "\"abc\\");
  // The lone backslash has nothing to escape, so the word ends at the terminator, offset 5 of the
  // 6 bytes. With unquoting, both it and the opening quote are dropped.
  EXPECT_EQ(rest, heap + 5);
  EXPECT_EQ(take(gen_next_word(heap, nullptr, -1, &rest, true)), "abc");
  free(heap);
}

TEST(NextWord, EndOfTextAndBlankWord) {
  const char *text = "  \t ";
  const char *rest = nullptr;
  // Blanks are skipped although only the comma is given as a separator. With no word found the
  // result is null, and rest still moves to the end so that a loop can stop.
  EXPECT_EQ(gen_next_word(text, ",", 1, &rest, false), nullptr);
  EXPECT_EQ(rest, text + 4);
  const char *line = "  one \"t w\\\"o\"  three";
  EXPECT_EQ(take(gen_next_blank_word(line, &rest)), "one");
  // This variant removes the outer quotes and resolves the escaped one inside.
  EXPECT_EQ(take(gen_next_blank_word(rest, &rest)), "t w\"o");
  EXPECT_EQ(take(gen_next_blank_word(rest, &rest)), "three");
  EXPECT_EQ(gen_next_blank_word(rest, &rest), nullptr);
}

TEST(SplitCommand, FirstWordAndArguments) {
  int argc = -1;
  char **argv = nullptr;
  // The separator list applies to the first word only: the comma ends "cmd" but then stays at the
  // front of the next word. The last argument decides whether escapes are resolved, as the second
  // call shows with b"c.
  char *first = gen_split_command("cmd,a \"b \\\"c\\\"\" d", &argc, &argv, ", ", nullptr, false);
  EXPECT_EQ(take(first), "cmd");
  ASSERT_EQ(argc, 3);
  EXPECT_STREQ(argv[0], ",a");           // the other words split at blanks only
  EXPECT_STREQ(argv[1], "b \\\"c\\\"");  // one pair of quotes gone, escapes kept
  EXPECT_STREQ(argv[2], "d");
  // The array carries a null pointer after its last entry, as argv does for main.
  EXPECT_EQ(argv[3], nullptr);
  gen_strarray_free(&argv, &argc);

  first = gen_split_command("  \"x y\"  \"b\\\"c\"", &argc, &argv, nullptr, nullptr, true);
  EXPECT_EQ(take(first), "x y");
  ASSERT_EQ(argc, 1);
  EXPECT_STREQ(argv[0], "b\"c");
  gen_strarray_free(&argv, &argc);

  // Trailing blanks make no empty argument, and without arguments there is no array at all.
  // Callers must go by argc before they look at argv.
  first = gen_split_command("alone  ", &argc, &argv, nullptr, nullptr, true);
  EXPECT_EQ(take(first), "alone");
  EXPECT_EQ(argc, 0);
  EXPECT_EQ(argv, nullptr);
  EXPECT_EQ(take(gen_split_command("only first", nullptr, nullptr, nullptr, nullptr, true)), "only");
}

TEST(NextNumber, LiteralsSuffixesAndFailures) {
  // On success rest skips the suffix and one blank: "12UL next" is 2 digits, 2 suffix letters and
  // a blank, so 5. It stops in front of a line end, as in "9lu" with offset 3. On failure the
  // digits read so far still count, so "12abc" gives 12 with rest at the "a". A leading 0 means
  // octal: 017 is 8 + 7 = 15.
  struct Case {
    const char *text;
    uint32_t value;
    bool failed;
    size_t rest;  // offset of *rest
  } cases[] = {
      {"12UL next", 12, false, 5}, {"  0x1f\tz", 31, false, 7}, {"017", 15, false, 3},
      {"9lu\r\n", 9, false, 3},    {"12abc", 12, true, 2},      {"12ux", 12, true, 2},
      {"abc", 0, true, 0},         {"   ", 0, true, 3},         {"", 0, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.text));
    const char *rest = nullptr;
    bool failed = false;
    EXPECT_EQ(gen_next_number(c.text, 0, 0, &rest, &failed), c.value);
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(static_cast<size_t>(rest - c.text), c.rest);
  }
}

TEST(ParseBool, Words) {
  struct Case {
    // There are three results: 1, 0, and -1 for text that is neither. Blanks in front are accepted
    // but not behind, so "yes " gives -1, as do a number with letters after it and a null pointer.
    const char *text;
    int value;
  } cases[] = {
      {"YES", 1}, {" on", 1}, {"\tTrue", 1}, {"t", 1},     {"Y", 1},      {"0x10", 1},
      {"7", 1},   {"no", 0},  {"OFF", 0},    {"F", 0},     {"false", 0},  {"0", 0},
      {"n", 0},   {"2x", -1}, {"", -1},      {"yes ", -1}, {"maybe", -1}, {nullptr, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.text));
    EXPECT_EQ(gen_parse_bool(c.text), c.value);
  }
}

TEST(StripQuotePair, Table) {
  struct Case {
    // With quote 0 either kind of quote will do, but both ends must be the same character. Only
    // one pair is taken off, and a single quote character is left alone because it cannot be both
    // ends.
    const char *text;
    char quote;
    const char *result;
  } cases[] = {
      {"\"ab\"", '"', "ab"}, {"\"\"", '"', ""},      {"\"", '"', "\""},           {"'a'", 0, "a"},
      {"'a\"", 0, "'a\""},   {"\"a'", '\'', "\"a'"}, {"\"\"x\"\"", '"', "\"x\""}, {"", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.text));
    EXPECT_EQ(take(gen_strip_quote_pair(c.text, c.quote)), c.result);
  }
  EXPECT_EQ(gen_strip_quote_pair(nullptr, '"'), nullptr);
}

TEST(PathWordChar, Classes) {
  // Bytes from 0x80 up count as path characters, so names outside ASCII stay whole. They are
  // passed as non-negative ints, not as plain char, which may be signed.
  for (int c : std::vector<int>{'.', '/', ':', '\\', '_', 'a', 'Z', '0', '$', 0x80, 0xFF})
    EXPECT_TRUE(gen_is_path_word_char(c)) << c;
  // A hyphen is not in the class, so a scan by this test stops inside a name like "a-b".
  for (int c : std::vector<int>{' ', '-', ',', '"', '\0', '*'})
    EXPECT_FALSE(gen_is_path_word_char(c)) << c;
}

}  // namespace
