// Comparisons, searches, copies and concatenations.
#include "general/gen_string.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "gen_test_support.h"
#include "general/gen_core.h"
#include "support/scoped_hook.h"

namespace {

const size_t kNegative = static_cast<size_t>(-1);  // an int -1 passed as a count

int sign(int v) { return (v > 0) - (v < 0); }

// Records the last block handed out and every block freed while installed.
struct AllocSpy {
  static void *last_block;
  static size_t last_bytes;
  static std::vector<void *> *freed;
  std::vector<void *> freed_blocks;

  static void *spy_calloc(size_t count, size_t size) {
    last_bytes = count * size;
    last_block = gen_checked_calloc(count, size);
    return last_block;
  }
  static void spy_free(void *block) {
    if (freed->size() < freed->capacity())
      freed->push_back(block);
    gen_checked_free(block);
  }
  ScopedHook<gen_calloc_fn_t> calloc_hook{gen_calloc_fn, spy_calloc};
  ScopedHook<gen_free_fn_t> free_hook{gen_free_fn, spy_free};

  AllocSpy() {
    freed_blocks.reserve(4096);
    freed = &freed_blocks;
  }
  bool was_freed(const void *block) const {
    for (void *b : freed_blocks)
      if (b == block)
        return true;
    return false;
  }
};
void *AllocSpy::last_block;
size_t AllocSpy::last_bytes;
std::vector<void *> *AllocSpy::freed;

TEST(StringLength, CountsBytes) {
  EXPECT_EQ(gen_strlen(""), 0);
  EXPECT_EQ(gen_strlen("a\xff"
                       "c"),
            3);
}

TEST(StringEquality, NullRuleAndAsciiOnlyFolding) {
  struct Case {
    const char *a, *b;
    bool exact, caseless;
  } cases[] = {
      {nullptr, nullptr, true, true},
      {nullptr, "", false, false},
      {"", nullptr, false, false},
      {"", "", true, true},
      {"abc", "abc", true, true},
      {"abc", "ABC", false, true},
      {"abc", "abd", false, false},
      {"ab", "abc", false, false},
      {"abc", "ab", false, false},
      // '[' and '{' differ by the case bit but are not letters; nor are Latin-1 letters folded.
      {"[", "{", false, false},
      {"\xC0", "\xE0", false, false},
      {"@", "`", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.a) + " vs " + show(c.b));
    EXPECT_EQ(gen_streq(c.a, c.b), c.exact);
    EXPECT_EQ(gen_strequal(c.a, c.b), c.caseless);
  }
}

TEST(StringEquality, BoundedComparesAtMostCount) {
  struct Case {
    const char *a, *b;
    size_t count;
    bool exact, caseless;
  } cases[] = {
      {"abcX", "abcY", 3, true, true}, {"abcX", "abcY", 4, false, false}, {"ab", "ab", 5, true, true},
      {"ab", "abc", 5, false, false},  {"ab", "abc", 2, true, true},      {"AB", "ab", 2, false, true},
      {"x", "y", 0, true, true},       {nullptr, nullptr, 3, true, true}, {nullptr, "", 0, false, false},
      {"a", nullptr, 0, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.a) + " vs " + show(c.b) + " count " + std::to_string(c.count));
    EXPECT_EQ(gen_strneq(c.a, c.b, c.count), c.exact);
    EXPECT_EQ(gen_strncaseeq(c.a, c.b, c.count), c.caseless);
  }
}

TEST(StringOrder, SignedBytesAndCaselessFolding) {
  struct Case {
    const char *a, *b;
    int exact, caseless;
  } cases[] = {
      {nullptr, "", 0, 0},
      {nullptr, nullptr, 0, 0},
      {"abc", "abc", 0, 0},
      {"abc", "ABD", 1, -1},
      {"b", "A", 1, 1},
      {"", "a", -1, -1},
      {"a", "", 1, 1},
      {"ABC", "abc", -1, 0},
      {nullptr, "a", -1, -1},
      {"a", nullptr, 1, 1},
      // Folding goes down to lower case: '_' lies between 'Z' and 'a'.
      {"_", "A", 1, -1},
      // Bytes from 0x80 are negative: before ASCII and before the terminator.
      {"\x80", "a", -1, -1},
      {"a", "\xff", 1, 1},
      {"abc\x80", "abc", -1, -1},
      {"abc", "abc\x80", 1, 1},
      {"\xff", "\x80", 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.a) + " vs " + show(c.b));
    EXPECT_EQ(sign(gen_strcmp(c.a, c.b)), c.exact);
    EXPECT_EQ(gen_strcasecmp(c.a, c.b), c.caseless);
    EXPECT_EQ(sign(gen_strncmp(c.a, c.b, 100)), c.exact);
    EXPECT_EQ(gen_strncasecmp(c.a, c.b, 100), c.caseless);
  }
}

// A sort needs a consistent order: swapping the operands flips the sign, also at an end of string.
TEST(StringOrder, SwappingOperandsFlipsTheSign) {
  const char *strings[] = {nullptr, "", "a", "A", "ab", "\x80", "\xff", "a\x80", "_", "Z", "z"};
  for (const char *a : strings)
    for (const char *b : strings) {
      SCOPED_TRACE(show(a) + " vs " + show(b));
      EXPECT_EQ(sign(gen_strcmp(a, b)), -sign(gen_strcmp(b, a)));
      EXPECT_EQ(gen_strcasecmp(a, b), -gen_strcasecmp(b, a));
      EXPECT_EQ(gen_strncasecmp(a, b, 2), -gen_strncasecmp(b, a, 2));
    }
}

TEST(StringOrder, BoundedStopsAfterCount) {
  struct Case {
    const char *a, *b;
    size_t count;
    int exact, caseless;
  } cases[] = {
      {"abcX", "abcY", 3, 0, 0},   {"abcX", "abcY", 4, -1, -1}, {"b", "a", 0, 0, 0},
      {"b", "a", kNegative, 0, 0}, {nullptr, "a", 1, -1, -1},   {"ABx", "aby", 2, -1, 0},
      {"ab", "abc", 5, -1, -1},    {"ab", "abc", 2, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.a) + " vs " + show(c.b) + " count " + std::to_string(c.count));
    EXPECT_EQ(sign(gen_strncmp(c.a, c.b, c.count)), c.exact);
    EXPECT_EQ(gen_strncasecmp(c.a, c.b, c.count), c.caseless);
  }
}

TEST(StringPrefix, WholeAndBounded) {
  struct Case {
    const char *string, *prefix;
    bool exact, caseless;
  } cases[] = {
      {nullptr, nullptr, true, true}, {"", "", true, true},        {nullptr, "a", false, false},
      {nullptr, "", false, false},    {"a", nullptr, true, true},  {"abc", "ab", true, true},
      {"abc", "AB", false, true},     {"ab", "abc", false, false}, {"abc", "", true, true},
      {"abc", "abc", true, true},     {"[x", "{", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.string) + " prefix " + show(c.prefix));
    EXPECT_EQ(gen_strprefix(c.string, c.prefix), c.exact);
    EXPECT_EQ(gen_strcaseprefix(c.string, c.prefix), c.caseless);
  }
  struct Bounded {
    const char *string, *prefix;
    size_t count;
    bool exact, caseless;
  } bounded[] = {
      {"abX", "abY", 2, true, true},   {"abX", "abY", 3, false, false}, {"ab", "abc", 5, false, false},
      {"AbX", "aBY", 2, false, true},  {"x", "yz", 0, true, true},      {"abc", "ab", 5, true, true},
      {nullptr, "a", 0, false, false}, {"a", nullptr, 3, true, true},
  };
  for (const Bounded &c : bounded) {
    SCOPED_TRACE(show(c.string) + " prefix " + show(c.prefix) + " count " + std::to_string(c.count));
    EXPECT_EQ(gen_strnprefix(c.string, c.prefix, c.count), c.exact);
    EXPECT_EQ(gen_strncaseprefix(c.string, c.prefix, c.count), c.caseless);
  }
}

TEST(StringSuffix, TailComparedExactly) {
  struct Case {
    const char *string, *suffix;
    bool expected;
  } cases[] = {
      {nullptr, nullptr, true}, {nullptr, "a", false}, {"a", nullptr, true}, {"abc", "bc", true},
      {"abc", "abc", true},     {"bc", "abc", false},  {"abc", "", true},    {"abc", "BC", false},
      {"abcbc", "bc", true},    {"abc", "ab", false},  {nullptr, "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.string) + " suffix " + show(c.suffix));
    EXPECT_EQ(gen_strsuffix(c.string, c.suffix), c.expected);
  }
}

TEST(StringSearch, FirstAndLastOccurrence) {
  // Offsets of the result in the string; -1 for null.
  struct Case {
    const char *string, *part;
    int first, first_caseless, last, last_caseless;
  } cases[] = {
      {"abcabc", "bc", 1, 1, 4, 4}, {"abcabc", "BC", -1, 1, -1, 4}, {"abc", "", -1, 0, 3, 3},
      {"", "", -1, -1, 0, 0},       {"", "a", -1, -1, -1, -1},      {"abc", "abcd", -1, -1, -1, -1},
      {"aaa", "aa", 0, 0, 1, 1},    {"abc", "c", 2, 2, 2, 2},       {"abc", "a", 0, 0, 0, 0},
      {"abc", "abc", 0, 0, 0, 0},   {"x[y", "{", -1, -1, -1, -1},   {"ab", "b\x80", -1, -1, -1, -1},
  };
  auto offset = [](const char *string, const char *found) { return found ? int(found - string) : -1; };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.string) + " part " + show(c.part));
    EXPECT_EQ(offset(c.string, gen_strstr(c.string, c.part)), c.first);
    EXPECT_EQ(offset(c.string, gen_strcasestr(c.string, c.part)), c.first_caseless);
    EXPECT_EQ(offset(c.string, gen_strrstr(c.string, c.part)), c.last);
    EXPECT_EQ(offset(c.string, gen_strrcasestr(c.string, c.part)), c.last_caseless);
  }
  for (auto search : {gen_strstr, gen_strcasestr, gen_strrstr, gen_strrcasestr}) {
    EXPECT_EQ(search(nullptr, "a"), nullptr);
    EXPECT_EQ(search("a", nullptr), nullptr);
    EXPECT_EQ(search(nullptr, nullptr), nullptr);
  }
}

TEST(StringCase, LetterCaseAndFoldedCopies) {
  struct Case {
    const char *string;
    int expected;
  } cases[] = {{"Ab", 2},    {"AB1", 0}, {"12", 3},       {"ab", 1},    {"", 3},
               {nullptr, 3}, {"A1b", 2}, {"\xC0\xE0", 3}, {"a-B-c", 2}, {"[Z]", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.string));
    EXPECT_EQ(gen_letter_case(c.string), c.expected);
  }
  EXPECT_EQ(take(gen_strlower_dup("Ab1[@Z\xC0")), "ab1[@z\xC0");
  EXPECT_EQ(take(gen_strupper_dup("aB1{`z\xE0")), "AB1{`Z\xE0");
  EXPECT_EQ(gen_strlower_dup(nullptr), nullptr);
  EXPECT_EQ(gen_strupper_dup(nullptr), nullptr);
}

TEST(StringCopy, BlocksComeFromTheHookWithTheirStatedSize) {
  AllocSpy spy;
  char *copy = gen_strdup("abc");
  EXPECT_EQ(copy, AllocSpy::last_block);
  EXPECT_EQ(AllocSpy::last_bytes, 4u);
  EXPECT_EQ(take(copy), "abc");

  struct Case {
    const char *string;
    size_t n;
    const char *expected;
    size_t block;
  } cases[] = {{"abc", 2, "ab", 3}, {"abc", 10, "abc", 11}, {"abc", 0, "", 1}, {"", 3, "", 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.string) + " n " + std::to_string(c.n));
    char *dup = gen_strndup(c.string, c.n);
    EXPECT_EQ(dup, AllocSpy::last_block);
    EXPECT_EQ(AllocSpy::last_bytes, c.block);
    for (size_t i = strlen(c.expected); i < c.block; ++i)
      EXPECT_EQ(dup[i], 0);
    EXPECT_EQ(take(dup), c.expected);
  }
  EXPECT_EQ(gen_strdup(nullptr), nullptr);
  EXPECT_EQ(gen_strndup(nullptr, 3), nullptr);
  EXPECT_EQ(gen_strndup("abc", kNegative), nullptr);
}

TEST(StringCopy, ReplacingCopiesFreeTheOldStringAfterCopying) {
  AllocSpy spy;
  char *old = gen_strdup("hello");
  // The source may lie inside the string being freed.
  char *copy = gen_strdup_free(old, old + 1);
  EXPECT_TRUE(spy.was_freed(old));
  EXPECT_EQ(take(copy), "ello");

  old = gen_strdup("hello");
  copy = gen_strndup_free(old, old + 1, 2);
  EXPECT_TRUE(spy.was_freed(old));
  EXPECT_EQ(take(copy), "el");

  EXPECT_EQ(take(gen_strdup_free(nullptr, "x")), "x");
  old = gen_strdup("gone");
  EXPECT_EQ(gen_strdup_free(old, nullptr), nullptr);
  EXPECT_TRUE(spy.was_freed(old));
}

TEST(StringCopy, AssignKeepsTheSamePointerAndReplacesOthers) {
  AllocSpy spy;
  char *slot = gen_strdup("hello");
  char *stored = slot;
  spy.freed_blocks.clear();
  gen_strassign(&slot, stored);
  EXPECT_EQ(slot, stored);
  EXPECT_FALSE(spy.was_freed(stored));

  gen_strassign(&slot, stored + 2);  // inside the old string
  EXPECT_TRUE(spy.was_freed(stored));
  EXPECT_STREQ(slot, "llo");

  stored = slot;
  gen_strnassign(&slot, stored, 2);  // always replaces, even the same pointer
  EXPECT_TRUE(spy.was_freed(stored));
  EXPECT_STREQ(slot, "ll");

  gen_strassign(&slot, nullptr);
  EXPECT_EQ(slot, nullptr);
  gen_strnassign(&slot, "abc", kNegative);
  EXPECT_EQ(slot, nullptr);
  gen_strnassign(&slot, "abc", 5);
  EXPECT_EQ(take(slot), "abc");
}

TEST(StringJoin, TwoPartsAndBounded) {
  struct Case {
    const char *a, *b;
    const char *expected;
  } cases[] = {
      {"", nullptr, "(null)"}, {nullptr, "", ""},   {nullptr, nullptr, "(null)"},
      {"a", nullptr, "a"},     {"a", "", "a"},      {"a", "b", "ab"},
      {"", "b", "b"},          {nullptr, "b", "b"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.a) + " + " + show(c.b));
    EXPECT_EQ(take(gen_strcat2(c.a, c.b)), c.expected);
  }
  struct Bounded {
    const char *a, *b;
    size_t n;
    const char *expected;
  } bounded[] = {
      {nullptr, "abc", 2, "ab"},    {"", nullptr, 2, "(null)"},
      {"x", "abc", 2, "xab"},       {"x", "abc", 0, "x"},
      {"x", nullptr, 3, "x"},       {"x", "abc", 10, "xabc"},
      {"x", "abc", kNegative, "x"}, {nullptr, "abc", kNegative, "(null)"},
      {"", "abc", 10, "abc"},
  };
  for (const Bounded &c : bounded) {
    SCOPED_TRACE(show(c.a) + " + " + show(c.b) + " n " + std::to_string(c.n));
    EXPECT_EQ(take(gen_strncat2(c.a, c.b, c.n)), c.expected);
  }
}

TEST(StringJoin, ThreePartsAndSeparator) {
  struct Case {
    const char *a, *b, *c;
    const char *expected;
  } cases[] = {
      {nullptr, "b", "c", "bc"}, {"a", nullptr, "c", "ac"},        {"a", "b", nullptr, "ab"},
      {"a", "", "c", "ac"},      {"a", "b", "c", "abc"},           {nullptr, nullptr, nullptr, "(null)"},
      {"", "", nullptr, ""},     {"", nullptr, nullptr, "(null)"}, {"", "", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(show(c.a) + " + " + show(c.b) + " + " + show(c.c));
    EXPECT_EQ(take(gen_strcat3(c.a, c.b, c.c)), c.expected);
  }
  struct Sep {
    const char *a;
    char separator;
    const char *b;
    const char *expected;
  } seps[] = {
      {"a", '/', "b", "a/b"},
      {"", '/', "b", "/b"},
      {nullptr, '/', "b", "b"},
      {"a", '/', nullptr, "a"},
      {"a", 0, "b", "ab"},
      {"a", '/', "", "a/"},
      {nullptr, '/', nullptr, "(null)"},
      {"", 0, nullptr, "(null)"},
  };
  for (const Sep &c : seps) {
    SCOPED_TRACE(show(c.a) + " '" + std::string(1, c.separator) + "' " + show(c.b));
    EXPECT_EQ(take(gen_strcat_sep(c.a, c.separator, c.b)), c.expected);
  }
}

TEST(StringJoin, ManyPartsTakeNullAsEmpty) {
  EXPECT_EQ(take(gen_strcat4(nullptr, nullptr, nullptr, nullptr)), "");
  EXPECT_EQ(take(gen_strcat5("1", nullptr, "3", "", "5")), "135");
  EXPECT_EQ(take(gen_strcat6("1", "2", "3", "4", "5", "6")), "123456");
  EXPECT_EQ(take(gen_strcat7(nullptr, "2", "3", "4", "5", "6", "7")), "234567");
  EXPECT_EQ(take(gen_strcat8("1", "2", "3", "4", "5", "6", "7", nullptr)), "1234567");
  EXPECT_EQ(take(gen_strcat9("1", "2", "3", "4", nullptr, "6", "7", "8", "9")), "12346789");
}

TEST(StringJoin, Numbers) {
  EXPECT_EQ(take(gen_strcat_int("n=", -42)), "n=-42");
  EXPECT_EQ(take(gen_strcat_int(nullptr, 7)), "7");
  EXPECT_EQ(take(gen_strcat_int("", 0)), "0");
  EXPECT_EQ(take(gen_strcat_int("m", INT_MIN)), "m-2147483648");
  EXPECT_EQ(take(gen_strcat_sep_int("x", ':', LONG_MIN)), "x:" + std::to_string(LONG_MIN));
  EXPECT_EQ(take(gen_strcat_sep_int("x", ':', LONG_MAX)), "x:" + std::to_string(LONG_MAX));
  EXPECT_EQ(take(gen_strcat_sep_int(nullptr, ':', 5)), "5");
  EXPECT_EQ(take(gen_strcat_sep_int("x", 0, 12)), "x12");
}

TEST(StringJoin, FreeingTwinsFreeTheFirstArgumentAndMayReadIt) {
  AllocSpy spy;
  struct Case {
    const char *name;
    char *(*join)(char *first);
    const char *expected;
  } cases[] = {
      {"2", [](char *a) { return gen_strcat2_free(a, a); }, "abab"},
      {"n2", [](char *a) { return gen_strncat2_free(a, "xyz", 1); }, "abx"},
      {"3", [](char *a) { return gen_strcat3_free(a, "-", a); }, "ab-ab"},
      {"sep", [](char *a) { return gen_strcat_sep_free(a, '/', "c"); }, "ab/c"},
      {"4", [](char *a) { return gen_strcat4_free(a, "1", "2", "3"); }, "ab123"},
      {"5", [](char *a) { return gen_strcat5_free(a, "1", "2", "3", "4"); }, "ab1234"},
      {"6", [](char *a) { return gen_strcat6_free(a, "1", "2", "3", "4", "5"); }, "ab12345"},
      {"7", [](char *a) { return gen_strcat7_free(a, "1", "2", "3", "4", "5", "6"); }, "ab123456"},
      {"8", [](char *a) { return gen_strcat8_free(a, "1", "2", "3", "4", "5", "6", "7"); }, "ab1234567"},
      {"9", [](char *a) { return gen_strcat9_free(a, "1", "2", "3", "4", "5", "6", "7", "8"); },
       "ab12345678"},
      {"int", [](char *a) { return gen_strcat_int_free(a, 9); }, "ab9"},
      {"sep_int", [](char *a) { return gen_strcat_sep_int_free(a, '=', -1L); }, "ab=-1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char *first = gen_strdup("ab");
    char *joined = c.join(first);
    EXPECT_TRUE(spy.was_freed(first));
    EXPECT_EQ(take(joined), c.expected);
  }
  EXPECT_EQ(take(gen_strcat2_free(nullptr, "b")), "b");
}

}  // namespace
