/*
 * Tests UTStringBuilder, which keeps its text between start and end inside a block that runs from
 * base to limit. Appending moves end and may reallocate, while advance() moves start without
 * moving characters. The tests read these pointers directly, and expect_zero_tail() checks after
 * edits that no old characters remain behind the text.
 */
#include "util/ut_stringbuilder.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "general/gen_core.h"

namespace {

// Every byte from the end of the text to the end of the block is zero.
void expect_zero_tail(const UTStringBuilder &b) {
  // A failed ASSERT returns from this helper only; the calling test carries on.
  for (const char *p = b.end; p < b.limit; ++p)
    ASSERT_EQ(*p, 0) << "at " << (p - b.base);
}

TEST(UTStringBuilder, ConstructionForms) {
  UTStringBuilder empty;
  EXPECT_EQ(empty.limit - empty.base, 8);
  EXPECT_EQ(empty.length(), 0);
  // A requested size of 0 still gives one byte, which holds the NUL.
  UTStringBuilder tiny(0);
  EXPECT_EQ(tiny.limit - tiny.base, 1);
  UTStringBuilder fromText("abc"), fromNull(static_cast<const char *>(nullptr)), counted("abcdef", 2),
      negative("abc", -1), fromString(UTString("xyz"));
  EXPECT_STREQ(fromText.c_str(), "abc");
  EXPECT_EQ(fromText.limit, fromText.end + 1);
  EXPECT_STREQ(fromNull.c_str(), "");
  EXPECT_STREQ(counted.c_str(), "ab");
  EXPECT_STREQ(negative.c_str(), "");
  EXPECT_STREQ(fromString.c_str(), "xyz");
  fromText.advance();
  UTStringBuilder copy(fromText);
  EXPECT_STREQ(copy.c_str(), "bc");
  // The source had skipped its first character, but the copy takes only the text and starts at its
  // own base.
  EXPECT_EQ(copy.start, copy.base);
}

TEST(UTStringBuilder, AppendingGrowsAndKeepsTheTailZero) {
  UTStringBuilder b(4);
  b.appendChar('a');
  b.appendChar('\0');
  b.append("bcdefgh", 3);
  // The text ends at its NUL before the count of 5 is reached, so nothing is added.
  b.append("", 5);
  b.append(static_cast<const char *>(nullptr));
  b.append(UTString("!"));
  EXPECT_STREQ(b.c_str(), "abcd!");
  EXPECT_EQ(b.length(), 5);
  expect_zero_tail(b);
  b.append(b.c_str(), 3);  // its own text, across a reallocation
  EXPECT_STREQ(b.c_str(), "abcd!abc");
  b.appendQuoted("a\"b");
  b.appendQuotedIfNeeded("plain");
  b.appendQuotedIfNeeded("x y", 2);
  EXPECT_STREQ(b.c_str(), "abcd!abc\"a\\\"b\"plain\"x \"");
  expect_zero_tail(b);
  // This NUL counts as text, so length() is one more than strlen().
  b.appendNul();
  EXPECT_EQ(b.length(), static_cast<int>(strlen(b.c_str())) + 1);
}

TEST(UTStringBuilder, ConsumingAndTrimming) {
  UTStringBuilder b(" \tabc \t ");
  b.trimLeft();
  b.trimRight();
  EXPECT_STREQ(b.c_str(), "abc");
  EXPECT_EQ(b.firstChar(), 'a');
  EXPECT_EQ(b.lastChar(), 'c');
  b.chop();
  EXPECT_STREQ(b.c_str(), "ab");
  // Skipping more than is there stops at the end of the text.
  b.advance(10);
  EXPECT_STREQ(b.c_str(), "");
  EXPECT_EQ(b.firstChar(), 0);
  EXPECT_EQ(b.lastChar(), 0);
  b.chop();

  UTStringBuilder blanks("  \t ");
  // With nothing but blanks, trimming must stop at the start of the text.
  blanks.trimRight();
  EXPECT_EQ(blanks.length(), 0);
  expect_zero_tail(blanks);
}

TEST(UTStringBuilder, EraseSubstrFindCopyOut) {
  struct Case {
    int pos, n;
    const char *result;
  } cases[] = {{2, -1, "ab"},   {2, 0, "abcdef"},  {2, 2, "abef"},
               {4, 10, "abcd"}, {1, -2, "abcdef"}, {6, 1, "abcdef"}};
  for (const Case &c : cases) {
    UTStringBuilder b("abcdef");
    b.erase(c.pos, c.n);
    EXPECT_STREQ(b.c_str(), c.result);
    expect_zero_tail(b);
  }
  UTStringBuilder b("xxabcd");
  // Positions now count from the moved start, and the skipped "xx" can no longer be found.
  b.advance(2);
  EXPECT_STREQ(b.substr(1, 2).c_str(), "bc");
  EXPECT_STREQ(b.substr(2).c_str(), "cd");
  EXPECT_STREQ(b.substr(4, 1).c_str(), "");
  EXPECT_EQ(b.find('c'), 2);
  EXPECT_EQ(b.find('c', 3), -1);
  EXPECT_EQ(b.find("cd"), 2);
  EXPECT_EQ(b.find("x"), -1);
  char out[8] = "#######";
  // Unlike UTString::copyOut(), -1 adds no NUL here: 3 is returned and the "#" stays.
  EXPECT_EQ(b.copyOut(out, -1, 1), 3);
  EXPECT_EQ(std::string(out, 4), "bcd#");
  EXPECT_EQ(b.copyOut(out, 2, 3), 1);
}

TEST(UTStringBuilder, AssignReleaseClear) {
  UTStringBuilder b("hello world");
  b.advance(6);
  b.assign(b.c_str());  // its own text
  EXPECT_STREQ(b.c_str(), "world");
  EXPECT_EQ(b.limit - b.base, 6);
  b.reserve(20);
  EXPECT_GE(b.limit - b.base, 21);
  b.advance(2);
  UTStringBuilder *heap = new UTStringBuilder(b);
  heap->advance(1);
  // The text had been advanced, yet the returned pointer is both the text and the block to free.
  // The argument is true for the builder made with new, which is not used again, and false for the
  // local one, which is.
  char *block = heap->release(true);
  EXPECT_STREQ(block, "ld");
  gen_free_fn(block);
  char *own = b.release(false);
  EXPECT_STREQ(own, "rld");
  gen_free_fn(own);
  EXPECT_EQ(b.base, nullptr);
  b.appendChar('z');  // a builder without a block makes a new one
  EXPECT_STREQ(b.c_str(), "z");
  b.clear();
  EXPECT_EQ(b.length(), 0);
  expect_zero_tail(b);
}

}  // namespace
