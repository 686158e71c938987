// Splitting, joining, wrapping, tab columns and line counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen_test_support.h"
#include "general/gen_core.h"
#include "general/gen_textlayout.h"

namespace {

// The array's strings (which are freed with it); checks the null entry after the last.
std::vector<std::string> take_array(char **items, int count) {
  // A null array gives an empty vector. The array is freed through local copies of pointer and
  // count, so the caller's own pointer is stale afterwards and must be reassigned before use.
  std::vector<std::string> out;
  if (!items)
    return out;
  for (int i = 0; i < count; ++i)
    out.emplace_back(items[i]);
  EXPECT_EQ(items[count], nullptr);
  gen_strarray_free(&items, &count);
  return out;
}

using Lines = std::vector<std::string>;

TEST(Split, PiecesBetweenSeparators) {
  // Each character of separators splits, and n separators in the text give n + 1 pieces, empty
  // ones included: the three commas of "a,b,,c" make four. Empty text is therefore one empty
  // piece, while null text gives null.
  struct Case {
    const char *text;
    const char *separators;
    Lines pieces;
  } cases[] = {
      {"a,b,,c", ",", {"a", "b", "", "c"}},
      {"", ",", {""}},
      {"a,", ",", {"a", ""}},
      {",", ",", {"", ""}},
      {"a;b,c", ",;", {"a", "b", "c"}},
      {"abc", nullptr, {"abc"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.text));
    int count = -1;
    char **items = gen_split(c.text, c.separators, &count);
    EXPECT_EQ(count, static_cast<int>(c.pieces.size()));
    EXPECT_EQ(take_array(items, count), c.pieces);
  }
  int count = -1;
  EXPECT_EQ(gen_split(nullptr, ",", &count), nullptr);
  EXPECT_EQ(count, 0);
  char **items = gen_split_char("x y", ' ', &count);
  EXPECT_EQ(take_array(items, count), (Lines{"x", "y"}));
}

TEST(Join, SeparatorsAndEnds) {
  char a[] = "a", b[] = "", c[] = "c";
  // The null entry ends the list when the count is -1.
  char *items[] = {a, b, c, nullptr};
  EXPECT_EQ(take(gen_join(items, -1, ", ", false)), "a, , c");
  // The last flag adds a separator after the final item too: "a", ";", the empty item, ";".
  EXPECT_EQ(take(gen_join(items, 2, ";", true)), "a;;");
  EXPECT_EQ(take(gen_join(items, 1, nullptr, true)), "a");
  EXPECT_EQ(gen_join(items, 0, ",", false), nullptr);
  EXPECT_EQ(gen_join(nullptr, -1, ",", false), nullptr);
}

TEST(WordBreak, CutsAtWordEnds) {
  struct Case {
    const char *text;
    int width;
    size_t cut;
  } cases[] = {
      {"aa bb cc", 6, 5},   // "aa bb" ends at 5 < 6; the blank after it would reach 6
      {"aa bb cc", 5, 3},   // end 5 is not below the width
      {"aaaaaa bb", 3, 6},  // the first word always fits
      {"aa", 10, 2},       {"", 4, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.text) + " width " + std::to_string(c.width));
    // The result points into the text, so subtracting its start gives the offset of the cut.
    EXPECT_EQ(static_cast<size_t>(gen_word_break(c.text, c.width, nullptr, -1) - c.text), c.cut);
  }
}

TEST(Wrap, WordsAndTextLines) {
  int n = -1;
  // Width 8 holds for the first line and 6 for the later ones. A line must stay below its width,
  // as "one two" does with 7.
  char **lines = gen_wrap_words("one two three four", 8, 6, nullptr, -1, true, &n);
  EXPECT_EQ(take_array(lines, n), (Lines{"one two", "three", "four"}));
  // Without trimming, " three" remains after the first cut. It is 6 long, not below 6, so the
  // blank becomes a piece of its own.
  lines = gen_wrap_words("one two three", 8, 6, nullptr, -1, false, &n);
  EXPECT_EQ(take_array(lines, n), (Lines{"one two", " ", "three"}));
  lines = gen_wrap_words("a,b,c", 3, 3, ",", -1, false, &n);
  EXPECT_EQ(take_array(lines, n), (Lines{"a,", "b,", "c"}));
  EXPECT_EQ(gen_wrap_words(nullptr, 8, 8, nullptr, -1, true, &n), nullptr);
  EXPECT_EQ(n, 0);

  // CR LF gives an empty line between its neighbours; every piece starts with the first width.
  lines = gen_wrap_text("ab cd\r\nef gh ij\n\nk", 3, 6, nullptr, -1, true, &n);
  // "ef" stands alone under width 3; "gh ij", 5 long, then fits below 6.
  EXPECT_EQ(take_array(lines, n), (Lines{"ab", "cd", "", "ef", "gh ij", "", "k"}));
}

TEST(Tabs, ExpandColumnsAndIndices) {
  EXPECT_EQ(take(gen_expand_tabs("abc\tx", 8, false)), "abc     x");
  // With the flag set, expansion ends at the first character that is not blank: the leading tab
  // becomes 4 blanks and the later one stays.
  EXPECT_EQ(take(gen_expand_tabs("\t a\tb", 4, true)), "     a\tb");
  EXPECT_EQ(take(gen_expand_tabs("a\tb\t", 2, false)), "a b ");
  EXPECT_EQ(take(gen_expand_tabs("a\tb", 0, false)), "a\tb");  // no tab stops: a copy
  EXPECT_EQ(take(gen_expand_tabs("a\tb", -3, false)), "a\tb");
  EXPECT_EQ(gen_expand_tabs(nullptr, 8, false), nullptr);

  // The tab at index 2 fills columns 2 to 7, so "c" is at 8 and the end of the text at 9. Index 40
  // is held to that end.
  struct Case {
    const char *text;
    int index, column;
  } columns[] = {{"ab\tc", 2, 2}, {"ab\tc", 3, 8}, {"ab\tc", 4, 9}, {"ab\tc", 40, 9}, {"ab", 0, 0}};
  for (const Case &c : columns) {
    SCOPED_TRACE(std::to_string(c.index));
    EXPECT_EQ(gen_column_of(c.text, -1, c.index, 8), c.column);
  }
  EXPECT_EQ(gen_column_of("\t\t", 1, 2, 8), 8);  // not beyond the length
  EXPECT_EQ(gen_column_of("\t", -1, 1, 1), 1);   // width below 2: the index

  // Column 5 lies inside the tab: before picks the tab itself, index 2, otherwise the character
  // after it, 3. Column 11 is two past the end at column 9, so the index is 4 + 2 = 6.
  struct IndexCase {
    int column;
    bool before;
    int index;
  } indices[] = {{2, false, 2}, {5, false, 3}, {5, true, 2}, {8, true, 3}, {9, false, 4}, {11, false, 6}};
  for (const IndexCase &c : indices) {
    SCOPED_TRACE(std::to_string(c.column) + (c.before ? " before" : ""));
    EXPECT_EQ(gen_index_of_column("ab\tc", -1, c.column, 8, c.before), c.index);
  }
  EXPECT_EQ(gen_index_of_column(nullptr, -1, 5, 8, false), 5);
}

TEST(CountNewlines, LinesAndLastColumn) {
  int column = -1;
  EXPECT_EQ(gen_count_newlines("ab\ncde\nfg", -1, &column), 2);
  EXPECT_EQ(column, 2);
  // Five characters cover "ab\ncd": one newline, then two characters, which is the column.
  EXPECT_EQ(gen_count_newlines("ab\ncde\nfg", 5, &column), 1);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(gen_count_newlines("abc", -1, &column), 0);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(gen_count_newlines(nullptr, -1, &column), 0);
  EXPECT_EQ(column, 0);
}

}  // namespace
