/*
 * Exercises the reference-counted UTString, checking the text and, where sharing matters, the
 * count word and the character pointer. In that word one reference counts 16 and the low four bits
 * describe the representation, so 20 is a single reference to a plain one and 28 a single
 * reference to a growable one. Equal c_str() pointers show that two strings share their characters
 * or that an edit stayed in place. The last test applies random edits to a string and to a
 * std::string model side by side.
 */
#include "util/ut_string.h"

#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

namespace {

uint32_t count_of(const UTString &s) { return UTString::countWord(s.c_str()); }

TEST(UTString, NullAndEmptyAreDistinctAndShared) {
  UTString def, fromNull(static_cast<const char *>(nullptr)), fromEmpty(""), zeroLength("abc", 0);
  UTString cleared("x");
  cleared.clear();
  for (const UTString *s : {&def, &fromNull, &cleared}) {
    EXPECT_TRUE(s->isNull());
    EXPECT_EQ(s->c_str(), UTString::nullChars());
  }
  // A count of 0 gives the empty form, not the null one, although the text pointer passed with it
  // is "abc".
  for (const UTString *s : {&fromEmpty, &zeroLength}) {
    EXPECT_FALSE(s->isNull());
    EXPECT_EQ(s->c_str(), UTString::emptyChars());
  }
  for (const UTString *s : {&def, &fromNull, &cleared, &fromEmpty, &zeroLength}) {
    EXPECT_STREQ(s->c_str(), "");
    EXPECT_EQ(s->length(), 0);
  }
}

TEST(UTString, SharedRepresentationsCountEveryReferenceAndSurvive) {
  uint32_t nullBase = UTString::countWord(UTString::nullChars());
  uint32_t emptyBase = UTString::countWord(UTString::emptyChars());
  // The remainder drops the references and leaves the form bits, so this holds however many
  // strings are alive.
  EXPECT_EQ(nullBase % 16, 4u);
  {
    std::vector<UTString> strings(50);
    // The vector reallocates while it grows, so the totals below also show that references taken
    // for moved elements were given back.
    for (int i = 0; i < 50; ++i)
      strings.emplace_back("");
    EXPECT_EQ(UTString::countWord(UTString::nullChars()), nullBase + 50 * 16);
    EXPECT_EQ(UTString::countWord(UTString::emptyChars()), emptyBase + 50 * 16);
  }
  EXPECT_EQ(UTString::countWord(UTString::nullChars()), nullBase);
  EXPECT_EQ(UTString::countWord(UTString::emptyChars()), emptyBase);
  // 20 is 16 + 4: at least one reference is left when no string of this test is alive, so the
  // shared characters outlast their last user.
  EXPECT_GE(nullBase, 20u);
}

TEST(UTString, CountWordsOfPlainAndGrowableForms) {
  UTString plain("abc");
  EXPECT_EQ(count_of(plain), 20u);
  {
    UTString copy(plain);
    EXPECT_EQ(copy.c_str(), plain.c_str());
    EXPECT_EQ(count_of(plain), 36u);
  }
  EXPECT_EQ(count_of(plain), 20u);

  UTString grown;
  grown.append("abc");  // growable for r = 4: room for 2 * 4 + 7 characters
  // 28 is 16 for the one reference, 8 that the plain form lacks, and r = 4.
  EXPECT_EQ(count_of(grown), 28u);
  const char *chars = grown.c_str();
  grown.append("0123456789");  // 13 < 15: in place, back to 28
  EXPECT_EQ(grown.c_str(), chars);
  EXPECT_EQ(count_of(grown), 28u);
  grown.append("xy");  // 15 is not below 15: a new representation
  EXPECT_NE(grown.c_str(), chars);
  EXPECT_STREQ(grown.c_str(), "abc0123456789xy");
  EXPECT_EQ(grown.length(), 15);
}

TEST(UTString, ExtendInPlaceHoldsAnExtraReferenceUntilReleased) {
  UTString s;
  s.append("ab");
  char *old = const_cast<char *>(s.c_str());
  // The result points at the old end, where the caller writes the new characters. The count rises
  // from 28 to 44, one more reference, which the caller must give back through release().
  char *room = s.extend(3);
  EXPECT_EQ(room, old + 2);
  EXPECT_EQ(count_of(s), 44u);
  // memcpy writes no NUL, so the terminator after the fifth character has to come from extend().
  memcpy(room, "cde", 3);
  UTString::release(old);
  EXPECT_EQ(count_of(s), 28u);
  EXPECT_STREQ(s.c_str(), "abcde");
  EXPECT_EQ(s.length(), 5);
}

TEST(UTString, CopyOnWriteLeavesTheOtherCopyAlone) {
  UTString a;
  a.append("hello");
  UTString b(a);
  // Both strings share one representation here, so this edit must first give b its own. That drops
  // b's reference, and a is back at 28 below.
  b.setChar(0, 'j');
  b.append("!");
  EXPECT_STREQ(a.c_str(), "hello");
  EXPECT_STREQ(b.c_str(), "jello!");
  EXPECT_EQ(count_of(a), 28u);

  // The unary plus turns each lambda into a plain function pointer; without it the three have
  // different types and cannot form one list. All three edits are out of range for a null string,
  // yet each leaves it empty instead of null.
  for (auto change : {+[](UTString &s) { s.setChar(9, 'x'); }, +[](UTString &s) { s.exchangeChar(-1, 'x'); },
                      +[](UTString &s) { s.erase(5, 1); }}) {
    UTString null;
    change(null);
    EXPECT_FALSE(null.isNull());
    EXPECT_STREQ(null.c_str(), "");
  }
}

TEST(UTString, AssignmentsAndSelfReference) {
  UTString s("text");
  const char *chars = s.c_str();
  UTString &same = s;  // a self-assignment the compiler cannot see
  s = same;
  s = s.c_str();
  EXPECT_EQ(s.c_str(), chars);
  s = s.c_str() + 2;  // a tail of its own text: copied before the old text goes
  EXPECT_STREQ(s.c_str(), "xt");
  s.assign(s.c_str(), 1);  // its own character pointer: no change at any length
  EXPECT_STREQ(s.c_str(), "xt");
  s.assign(s.c_str() + 1, 1);
  EXPECT_STREQ(s.c_str(), "t");
  // Appending a string to itself must read the old length once: "t" becomes "tt", then "tttt", and
  // the two characters taken from offset 1 make six.
  s.append(s);
  s.append(s);
  EXPECT_STREQ(s.c_str(), "tttt");
  s.append(s.c_str() + 1, 2);
  EXPECT_STREQ(s.c_str(), "tttttt");
  s = static_cast<const char *>(nullptr);
  EXPECT_TRUE(s.isNull());
}

TEST(UTString, ConcatenationNullAndEmpty) {
  // Only null arguments give a null result here; a single empty one is enough for the empty form.
  EXPECT_TRUE(UTString::concat(nullptr, nullptr).isNull());
  UTString e = UTString::concat("", nullptr);
  EXPECT_FALSE(e.isNull());
  EXPECT_STREQ(e.c_str(), "");
  UTString n1, n2;
  // Unlike concat() on two null pointers, adding two null strings gives the empty form.
  UTString sum = n1 + n2;
  EXPECT_FALSE(sum.isNull());
  EXPECT_STREQ((UTString("a") + "b" + UTString("c")).c_str(), "abc");
  EXPECT_STREQ(UTString::concat("a", nullptr, "c").c_str(), "ac");
  EXPECT_STREQ(("x" + UTString()).c_str(), "x");
}

TEST(UTString, AppendVariantsIgnoreNothingToAppend) {
  UTString s;
  s.append(static_cast<const char *>(nullptr));
  // A count of zero or below appends nothing, and so does a NUL character. A null string must stay
  // null through all four calls, not turn into the empty form.
  s.append("abc", 0);
  s.append("abc", -1);
  s.append('\0');
  EXPECT_TRUE(s.isNull());
  s.append("abc", 2);
  s.append('z');
  s.append(UTString("!"));
  EXPECT_STREQ(s.c_str(), "abz!");
  EXPECT_EQ(s.length(), 4);
}

TEST(UTString, SetCharExchangeCharErase) {
  UTString s("abcdef");
  // Storing a NUL cuts the string there, and length() follows: 6 becomes 2.
  s.setChar(2, '\0');
  EXPECT_EQ(s.length(), 2);
  EXPECT_STREQ(s.c_str(), "ab");

  UTString t("abcdef");
  EXPECT_EQ(t.exchangeChar(1, 'X'), 'b');
  // Position 6 is the terminator, outside the text, so the call returns 0 and changes nothing.
  EXPECT_EQ(t.exchangeChar(6, 'Y'), 0);
  EXPECT_STREQ(t.c_str(), "aXcdef");

  // A count of -1 erases to the end, while other negative counts erase nothing. A count that runs
  // too far is cut at the end, as in {4, 10}; a position at the end or below zero leaves the text
  // alone.
  struct Case {
    int pos, n;
    const char *result;
  } cases[] = {{2, -1, "ab"},    {2, 0, "abcdef"},  {2, 2, "abef"}, {4, 10, "abcd"},
               {6, 1, "abcdef"}, {-1, 1, "abcdef"}, {0, 6, ""},     {1, -5, "abcdef"}};
  for (const Case &c : cases) {
    UTString u("abcdef");
    u.erase(c.pos, c.n);
    EXPECT_STREQ(u.c_str(), c.result) << c.pos << "," << c.n;
    EXPECT_EQ(u.length(), static_cast<int>(strlen(c.result)));
  }
}

TEST(UTString, ReplaceCopiesItsTextFirst) {
  // Position 6, the length, is still valid and appends; 7 and -1 change nothing. A null text only
  // removes, so {2, 2} leaves "abef".
  struct Case {
    int pos, n;
    const char *text, *result;
  } cases[] = {
      {1, 2, "XYZW", "aXYZWdef"}, {1, 3, "Q", "aQef"},    {6, 0, "gh", "abcdefgh"}, {4, 9, "Z", "abcdZ"},
      {7, 0, "x", "abcdef"},      {-1, 0, "x", "abcdef"}, {0, 6, "", ""},           {2, 2, nullptr, "abef"}};
  for (const Case &c : cases) {
    UTString s("abcdef");
    // This second reference forces replace() to work on a copy; the check on keep fails if the
    // shared characters are edited.
    UTString keep(s);
    s.replace(c.pos, c.n, c.text);
    EXPECT_STREQ(s.c_str(), c.result) << c.pos << "," << c.n;
    EXPECT_EQ(s.length(), static_cast<int>(strlen(c.result)));
    EXPECT_STREQ(keep.c_str(), "abcdef");
  }
  // The text is the string's own characters, both when growing in place and when shrinking.
  UTString s;
  s.append("abcdef");
  // The 6 characters replace the "a" they start with: 6 + 5 = 11, below the room of 15, so source
  // and destination overlap in the same block.
  s.replace(0, 1, s.c_str());
  EXPECT_STREQ(s.c_str(), "abcdefbcdef");
  // Offset 8 is the closing "def". It replaces the six characters from offset 2, and the "def"
  // after them stays, giving "ab" + "def" + "def".
  s.replace(2, 6, s.c_str() + 8);
  EXPECT_STREQ(s.c_str(), "abdefdef");
}

TEST(UTString, Comparisons) {
  // The literal is split because a hex escape takes every hex digit that follows, and "a" is one.
  UTString a("apple"), b("banana"),
      high("\xC3"
           "a");
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(a < "b");
  EXPECT_FALSE(a < static_cast<const char *>(nullptr));
  // As a signed character 0xC3 is -61, below 'a' at 97. In second place it counts as 195, above
  // 'b' at 98, so the order turns round.
  EXPECT_LT(high.compare("a"), 0);  // the first character is signed
  EXPECT_TRUE(high < a);
  EXPECT_GT(UTString("a\xC3").compare("ab"), 0);  // later characters are unsigned
  EXPECT_TRUE(a == "apple");
  EXPECT_TRUE("apple" == a);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(UTString() == static_cast<const char *>(nullptr));
  EXPECT_TRUE(UTString("") == static_cast<const char *>(nullptr));
  EXPECT_FALSE(a == static_cast<const char *>(nullptr));
  // A null pointer compares like an empty text, which leaves the first character itself as the
  // difference.
  EXPECT_EQ(UTString("x").compare(static_cast<const char *>(nullptr)), 'x');
  EXPECT_TRUE(UTString() == UTString(""));
}

TEST(UTString, SubstrFindRfindCopyOut) {
  UTString s("abcd");
  // A substring that covers the whole string shares its characters instead of copying them, also
  // when the count is too large.
  EXPECT_EQ(s.substr(0, 4).c_str(), s.c_str());
  EXPECT_EQ(s.substr(0, 99).c_str(), s.c_str());
  // Nothing selected gives a null string, whether from a position at the end, a zero count or a
  // negative count other than -1.
  EXPECT_TRUE(s.substr(4, 1).isNull());
  EXPECT_TRUE(s.substr(1, 0).isNull());
  EXPECT_TRUE(s.substr(1, -2).isNull());
  EXPECT_STREQ(s.substr(2, -1).c_str(), "cd");
  EXPECT_STREQ(s.substr(1, 2).c_str(), "bc");
  EXPECT_STREQ(s.substr(1, 10).c_str(), "bcd");

  UTString abcb("abcb");
  EXPECT_EQ(abcb.rfind("b", -1), 3);
  // The second argument limits the search to that many leading characters: in "abc" the last "b"
  // is at 1. -1 means the whole string, and a limit beyond the length finds nothing.
  EXPECT_EQ(abcb.rfind("b", 3), 1);
  EXPECT_EQ(abcb.rfind("cb"), 2);
  EXPECT_EQ(abcb.rfind("abcbx"), -1);
  EXPECT_EQ(abcb.rfind("b", 5), -1);
  EXPECT_EQ(abcb.find('b'), 1);
  EXPECT_EQ(abcb.find('b', 2), 3);
  EXPECT_EQ(abcb.find('z'), -1);
  EXPECT_EQ(abcb.find("cb"), 2);
  EXPECT_EQ(abcb.find("b", 2), 3);
  EXPECT_EQ(abcb.find("zz"), -1);

  char buffer[8];
  memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(s.copyOut(buffer, -1, 1), 4);  // "bcd" and the NUL
  EXPECT_STREQ(buffer, "bcd");
  memset(buffer, '#', sizeof buffer);
  // With an explicit count no NUL is added, so the "#" at index 2 must survive; with -1 the NUL is
  // copied and counted.
  EXPECT_EQ(s.copyOut(buffer, 2, 0), 2);
  EXPECT_EQ(std::string(buffer, 3), "ab#");
}

TEST(UTString, Quoting) {
  // A tab does not call for quotes, while a blank and either kind of quote do. The count bounds
  // the scan: in "ab c" with 2 the blank is not reached.
  EXPECT_FALSE(UTString::needsQuotes("a\tb", 3));
  EXPECT_TRUE(UTString::needsQuotes("a b", 3));
  EXPECT_TRUE(UTString::needsQuotes("a'b", 3));
  EXPECT_TRUE(UTString::needsQuotes("a\"b", 3));
  EXPECT_FALSE(UTString::needsQuotes("ab c", 2));

  UTString s;
  // Four characters, two enclosing quotes and a backslash each before the inner quote and the
  // backslash make 8.
  s.appendQuoted("a\"b\\", 4);
  EXPECT_STREQ(s.c_str(), "\"a\\\"b\\\\\"");
  EXPECT_EQ(s.length(), 8);
  EXPECT_EQ(UTString::quotedLength("a\"b\\", 4), 8);

  UTString t("x");
  t.appendQuotedIfNeeded("plain");
  t.appendQuotedIfNeeded(" sp");
  t.appendQuotedIfNeeded(static_cast<const char *>(nullptr));
  EXPECT_STREQ(t.c_str(), "xplain\" sp\"");

  UTString q("keep");
  // Null leaves the string as it was, and an empty text makes it null. A counted text that starts
  // with a NUL makes it empty but not null.
  q.assignQuoted(static_cast<const char *>(nullptr));
  EXPECT_STREQ(q.c_str(), "keep");
  q.assignQuoted("");
  EXPECT_TRUE(q.isNull());
  q.assignQuoted("\0x", 2);
  EXPECT_FALSE(q.isNull());
  EXPECT_STREQ(q.c_str(), "");
  q.assignQuoted("a b");
  EXPECT_STREQ(q.c_str(), "\"a b\"");
  EXPECT_EQ(count_of(q), 20u);
  // The source lies inside the string being replaced, so it must be read before the old characters
  // are released.
  q.assignQuoted(q.c_str() + 1, 1);  // its own text
  EXPECT_STREQ(q.c_str(), "\"a\"");
}

TEST(UTString, Hash) {
  // The second argument is the modulus. 0xFFFFFFFF is above any value this hash reaches, so it
  // shows the unreduced result.
  EXPECT_EQ(UTString::hash("", 7), 0u);
  EXPECT_EQ(UTString::hash("a", 1000), 97u);
  EXPECT_EQ(UTString::hash("abc", 0xFFFFFFFFu), (('a' * 16u + 'b') * 16u + 'c'));
  // Beyond six characters the top nibble folds back (the ELF symbol hash).
  const char *text = "longer_symbol_name";
  uint32_t h = 0;
  for (const char *p = text; *p; ++p) {
    h = (h << 4) + static_cast<unsigned char>(*p);
    // The top four bits are folded into bits 4 to 7 and then cleared, which keeps h below 2^28, so
    // the next shift loses nothing.
    uint32_t g = h & 0xF0000000u;
    if (g)
      h ^= g >> 24;
    h &= ~g;
  }
  EXPECT_EQ(UTString::hash(text, 0xFFFFFFFFu), h % 0xFFFFFFFFu);
}

TEST(UTString, WordWrap) {
  // The count is of line breaks in the result, not of lines. "aaaa bbbb" has 9 characters and
  // stays together at width 11 but not at 10. A word longer than the width is kept whole, a
  // newline in the text also gets the continuation prefix, and null prefixes act as empty ones.
  struct Case {
    const char *text;
    int width;
    const char *first, *cont, *result;
    int lines;
  } cases[] = {
      {"aaaa bbbb cccc", 11, "", "  ", "aaaa bbbb\n  cccc", 1},
      {"aaaa bbbb cccc", 10, "", "  ", "aaaa\n  bbbb\n  cccc", 2},
      {"abcdefghijkl xy", 5, "", "", "abcdefghijkl\nxy", 1},
      {"ab\ncd", 80, "", "> ", "ab\n> cd", 1},
      {"a b c", 0, nullptr, nullptr, "a\nb\nc", 2},
      {"short", 80, "* ", "  ", "* short", 0},
      {"", 10, "p", "c", "p", 0},
  };
  for (const Case &c : cases) {
    // Starts at a value no case expects, so a count that is never written shows up.
    int lines = -1;
    UTString s(c.text);
    UTString wrapped = s.wordWrap(c.width, c.first, c.cont, &lines);
    EXPECT_STREQ(wrapped.c_str(), c.result) << c.text << " @" << c.width;
    EXPECT_EQ(lines, c.lines) << c.text << " @" << c.width;
    s.wordWrapInPlace(c.width, c.first, c.cont);
    EXPECT_STREQ(s.c_str(), c.result);
  }
}

TEST(UTString, Format) {
  UTString s;
  // format() appends; even when it adds no characters, it turns a null string into an empty one.
  s.format("%s", "");
  EXPECT_FALSE(s.isNull());
  EXPECT_STREQ(s.c_str(), "");
  s.format("%d-%s", 42, "x");
  s.format("[%04x]", 0xbeef);
  EXPECT_STREQ(s.c_str(), "42-x[beef]");
  s.assignFormat("%c%c", 'o', 'k');
  EXPECT_STREQ(s.c_str(), "ok");

  // Arguments that are the string's own text, also when it grows in place.
  UTString t;
  t.append("abc");
  const char *before = t.c_str();
  // 3 + 6 = 9 characters fit the room of 15, so the output lands right behind the arguments being
  // read; the terminator they rely on must not be overwritten too early.
  t.format("%s%s", t.c_str(), t.c_str());
  EXPECT_EQ(t.c_str(), before);
  EXPECT_STREQ(t.c_str(), "abcabcabc");
  // 9 + 13 = 22 exceeds the room, so the text moves while both arguments still point into the old
  // block.
  t.format("%s|%s", t.c_str(), t.c_str() + 6);
  EXPECT_STREQ(t.c_str(), "abcabcabcabcabcabc|abc");
}

// Random operations against std::string, with copies taken along the way that must not change.
TEST(UTString, DifferentialAgainstStdString) {
  // The fixed seed and the plain remainder in pick() make each run take the same steps, so a
  // failure can be repeated.
  std::mt19937 rng(12345);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char *words[] = {"", "a", "bc", "hello", "x y", "0123456789abcdef"};
  for (int round = 0; round < 200; ++round) {
    UTString s;
    std::string model;
    // Each saved copy may share characters with s, which puts later edits on the copy-on-write
    // path.
    std::vector<std::pair<UTString, std::string>> copies;
    for (int step = 0; step < 60; ++step) {
      int len = static_cast<int>(model.size());
      switch (pick(10)) {
        case 0: {
          const char *w = words[pick(6)];
          s.append(w);
          model += w;
          break;
        }
        case 1:
          s.append(s);
          model += model;
          break;
        case 2: {
          char c = static_cast<char>('a' + pick(26));
          s.append(c);
          model += c;
          break;
        }
        case 3:
          copies.emplace_back(s, model);
          break;
        case 4:
          // pick(0) would divide by zero, and an empty string has no character to set.
          if (len) {
            int pos = pick(len);
            char c = static_cast<char>('A' + pick(26));
            s.setChar(pos, c);
            model[static_cast<size_t>(pos)] = c;
          }
          break;
        case 5: {
          // n runs from -1 to 3, where -1 means to the end and becomes npos for the model.
          int pos = pick(len + 1), n = pick(5) - 1;
          s.erase(pos, n);
          if (pos < len && n != 0)
            model.erase(static_cast<size_t>(pos), n == -1 ? std::string::npos : static_cast<size_t>(n));
          break;
        }
        case 6: {
          int pos = pick(len + 1), n = pick(4), from = pick(len + 1);
          // Taken out before either side changes, since s.replace() below reads from the very
          // characters it edits.
          std::string text = model.substr(static_cast<size_t>(from));
          s.replace(pos, n, s.c_str() + from);
          model.replace(static_cast<size_t>(pos), static_cast<size_t>(n), text);
          break;
        }
        case 7: {
          int pos = pick(len + 1), n = pick(6) - 1;
          UTString sub = s.substr(pos, n);
          std::string expect = pos < len && n != 0
                                   ? model.substr(static_cast<size_t>(pos),
                                                  n == -1 ? std::string::npos : static_cast<size_t>(n))
                                   : "";
          EXPECT_STREQ(sub.c_str(), expect.c_str());
          break;
        }
        case 8: {
          if (len > 8) {
            // Keeps the tail: with 11 characters, offset 5 leaves 6.
            s = UTString(s.c_str() + len / 2);
            model = model.substr(static_cast<size_t>(len / 2));
          }
          break;
        }
        case 9: {
          const char *w = words[pick(6)];
          int found = s.find(w), rfound = s.rfind(w);
          size_t mf = model.find(w), mr = model.rfind(w);
          // Results for an empty search text are not compared with std::string.
          if (*w) {
            EXPECT_EQ(found, mf == std::string::npos ? -1 : static_cast<int>(mf));
            EXPECT_EQ(rfound, mr == std::string::npos ? -1 : static_cast<int>(mr));
          }
          break;
        }
      }
      ASSERT_EQ(s.length(), static_cast<int>(model.size()));
      ASSERT_STREQ(s.c_str(), model.c_str());
      // Appending s to itself doubles it, so without this limit 60 steps could exhaust memory.
      if (model.size() > 4000) {
        s.clear();
        model.clear();
      }
    }
    // Checked after all steps, so an edit that reached a shared copy at any point in the round is
    // caught.
    for (auto &copy : copies)
      ASSERT_STREQ(copy.first.c_str(), copy.second.c_str());
  }
}

}  // namespace
