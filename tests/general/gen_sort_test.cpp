/*
 * Checks sorting and searching with a context pointer, and finding character boundaries in
 * multibyte text. The sorts are compared with the standard library on random input from fixed
 * seeds, and their comparison counts are bounded. The text functions take a byte limit and answer
 * with an offset, count, pointer or character length under three rounding rules: fit, floor and
 * ceil. Their answers depend on the LC_CTYPE locale of the process, which is changed through
 * gen_setlocale so that the cached character size follows, and is set back to "C" afterwards.
 */
#include "general/gen_sort.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "general/gen_core.h"

namespace {

// Records with equal keys differ in input, which makes a change in their order visible.
struct Record {
  int key;
  int input;  // position before sorting
};

// A non-null context is a size_t counter of calls. Comparing with < and > avoids the overflow that
// subtracting two distant ints could cause.
int compare_ints(void *context, const void *a, const void *b) {
  if (context)
    ++*static_cast<size_t *>(context);
  int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

int compare_keys(void *context, const void *a, const void *b) {
  (void)context;
  // The keys lie between 0 and 999, so the difference cannot overflow. The input field is left out
  // on purpose: records with equal keys must count as equal.
  return static_cast<const Record *>(a)->key - static_cast<const Record *>(b)->key;
}

std::vector<int> random_values(size_t n, int range, std::mt19937 &rng) {
  // Both bounds are inclusive, hence range - 1. The generator is passed by reference, so each call
  // continues the sequence instead of repeating it.
  std::uniform_int_distribution<int> pick(0, range - 1);
  std::vector<int> v(n);
  for (int &x : v)
    x = pick(rng);
  return v;
}

std::vector<size_t> property_sizes() {
  std::vector<size_t> sizes;
  // Covers the empty array, a single element and each small length, odd and even, before one
  // larger size.
  for (size_t n = 0; n <= 70; ++n)
    sizes.push_back(n);
  sizes.push_back(1000);
  return sizes;
}

TEST(GenSort, QsortMatchesStdSort) {
  std::mt19937 rng(20240101);
  for (size_t n : property_sizes()) {
    // A small range gives many duplicates, a large one few.
    for (int range : {3, 1000000}) {
      std::vector<int> v = random_values(n, range, rng);
      std::vector<int> expected = v;
      std::sort(expected.begin(), expected.end());
      // Null as the last argument leaves the choice of swap routine to the sort.
      gen_qsort(nullptr, v.data(), n, sizeof(int), compare_ints, nullptr);
      ASSERT_EQ(v, expected) << "n=" << n << " range=" << range;
    }
  }
}

TEST(GenSort, StableSortMatchesStdStableSort) {
  std::mt19937 rng(777);
  for (size_t n : property_sizes()) {
    for (int range : {2, 7, 1000}) {
      std::vector<int> keys = random_values(n, range, rng);
      std::vector<Record> v(n);
      // The starting index is stored with each key. Keys 1, 0, 1 must come out as (0, 1), (1, 0),
      // (1, 2): the two records with key 1 keep their order.
      for (size_t i = 0; i < n; ++i)
        v[i] = Record{keys[i], static_cast<int>(i)};
      std::vector<Record> expected = v;
      std::stable_sort(expected.begin(), expected.end(),
                       [](const Record &a, const Record &b) { return a.key < b.key; });
      gen_qsort_stable(nullptr, v.data(), n, sizeof(Record), compare_keys, nullptr);
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(v[i].key, expected[i].key) << "n=" << n << " i=" << i;
        ASSERT_EQ(v[i].input, expected[i].input) << "n=" << n << " i=" << i;
      }
    }
  }
}

// Elements of 3 bytes take the byte-wise swap; a caller's swapper is used when given.
struct Triple {
  // Three chars have no padding, so sizeof is 3 and memcmp covers the whole element.
  unsigned char b[3];
};

int compare_triples(void *context, const void *a, const void *b) {
  (void)context;
  return memcmp(a, b, 3);
}

// Global because a swapper receives no context pointer; it has to be zeroed before each sort that
// is measured.
int swaps_made = 0;
void counting_swap(void *a, void *b, size_t size) {
  ++swaps_made;
  gen_swap_bytes(a, b, size);
}

TEST(GenSort, OddElementSizeAndCallerSwapper) {
  std::mt19937 rng(5);
  std::vector<Triple> v(200);
  for (Triple &t : v)
    for (unsigned char &c : t.b)
      c = static_cast<unsigned char>(rng() % 4);
  // Four values per byte allow only 64 different triples, so 200 elements must contain duplicates.
  // Equal triples are identical bytes, so the expected result does not depend on how ties are
  // ordered.
  std::vector<Triple> expected = v;
  std::sort(expected.begin(), expected.end(),
            [](const Triple &a, const Triple &b) { return memcmp(a.b, b.b, 3) < 0; });
  swaps_made = 0;
  gen_qsort(nullptr, v.data(), v.size(), sizeof(Triple), compare_triples, counting_swap);
  EXPECT_GT(swaps_made, 0);
  for (size_t i = 0; i < v.size(); ++i)
    ASSERT_EQ(memcmp(v[i].b, expected[i].b, 3), 0) << i;
}

TEST(GenSort, OrderedInputTakesFewComparisons) {
  const size_t n = 1000;
  // n log2 n is about 10000; a quadratic sort would need about 500000.
  const size_t bound = 3 * 10000;
  // Sorted, reversed and all-equal input are the classic cases in which a poor choice of pivot or
  // partition turns quadratic.
  std::vector<int> sorted(n), reversed(n), equal(n, 42);
  for (size_t i = 0; i < n; ++i) {
    sorted[i] = static_cast<int>(i);
    reversed[i] = static_cast<int>(n - i);
  }
  for (std::vector<int> *v : {&sorted, &reversed, &equal}) {
    std::vector<int> copy = *v;
    size_t comparisons = 0;
    gen_qsort(&comparisons, copy.data(), n, sizeof(int), compare_ints, nullptr);
    EXPECT_TRUE(std::is_sorted(copy.begin(), copy.end()));
    EXPECT_LT(comparisons, bound);
    // The first sort left the copy ordered, so the second needs the original again, and the
    // counter starts from zero.
    copy = *v;
    comparisons = 0;
    gen_qsort_stable(&comparisons, copy.data(), n, sizeof(int), compare_ints, nullptr);
    EXPECT_TRUE(std::is_sorted(copy.begin(), copy.end()));
    EXPECT_LT(comparisons, bound);
  }
}

// A comparator that itself sorts: the sort keeps no state outside the call.
int nested_compare(void *context, const void *a, const void *b) {
  // The inner array is rebuilt unsorted at each comparison, so a full sort runs in the middle of
  // the outer one. A pivot, size or comparator kept in static storage would be overwritten here.
  int inner[7] = {5, 3, 9, 1, 7, 2, 8};
  gen_qsort(nullptr, inner, 7, sizeof(int), compare_ints, nullptr);
  EXPECT_TRUE(std::is_sorted(inner, inner + 7));
  return compare_ints(context, a, b);
}

TEST(GenSort, ComparatorMaySortAgain) {
  std::vector<int> v = {9, 4, 8, 1, 7, 3, 6, 2, 5, 0, 11, 10};
  gen_qsort(nullptr, v.data(), v.size(), sizeof(int), nested_compare, nullptr);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
}

TEST(GenSort, BsearchWithContext) {
  std::vector<int> v = {1, 3, 5, 7, 9, 11, 13};
  size_t calls = 0;
  for (int x : v) {
    void *found = gen_bsearch(&calls, &x, v.data(), v.size(), sizeof(int), compare_ints);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*static_cast<int *>(found), x);
  }
  EXPECT_GT(calls, 0u);
  // One key below all elements, one in a gap and one above all of them.
  for (int absent : {0, 4, 14}) {
    EXPECT_EQ(gen_bsearch(nullptr, &absent, v.data(), v.size(), sizeof(int), compare_ints), nullptr)
        << absent;
  }
  int key = 1;
  // With a count of 0 the search must not look at the array, which does hold a 1.
  EXPECT_EQ(gen_bsearch(nullptr, &key, v.data(), 0, sizeof(int), compare_ints), nullptr);

  // Six elements put the first probe at index 6 / 2 = 3, which already holds 2. Callers therefore
  // get some equal element, not necessarily the first.
  std::vector<int> dup = {1, 2, 2, 2, 2, 3};
  key = 2;
  int *hit =
      static_cast<int *>(gen_bsearch(nullptr, &key, dup.data(), dup.size(), sizeof(int), compare_ints));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit - dup.data(), 3);  // the first element the halving meets
}

TEST(GenSort, StringComparator) {
  const char *words[] = {"pear", nullptr, "apple", "fig", ""};
  // The elements are pointers, so the comparator receives the address of each pointer. Null and ""
  // compare equal and this sort promises no order for ties, so either may come first.
  gen_qsort(nullptr, words, 5, sizeof(char *), gen_qsort_strcmp, nullptr);
  // null counts as the empty string
  EXPECT_TRUE(words[0] == nullptr || *words[0] == '\0');
  EXPECT_TRUE(words[1] == nullptr || *words[1] == '\0');
  EXPECT_STREQ(words[2], "apple");
  EXPECT_STREQ(words[3], "fig");
  EXPECT_STREQ(words[4], "pear");
}

TEST(GenMb, CharacterLengths) {
  EXPECT_EQ(gen_mbchar_len(nullptr), -1);
  EXPECT_EQ(gen_mbchar_len(""), 0);
  EXPECT_EQ(gen_mbchar_len("a"), 1);
  // An invalid byte counts as one character, so a walk that adds up lengths still advances; 0 is
  // returned only at the end of the text.
  EXPECT_EQ(gen_mbchar_len("\xff"), 1);  // invalid in any locale
  EXPECT_TRUE(gen_is_high_byte(0x80));
  // Where char is signed this value is negative, and it must still count as a high byte.
  EXPECT_TRUE(gen_is_high_byte('\xff'));
  EXPECT_FALSE(gen_is_high_byte(0x7f));
}

// The cached character size follows each locale change: the locale's own on success, 8 on failure.
TEST(GenMb, CachedCharacterSizeFollowsTheLocale) {
  ASSERT_NE(gen_setlocale(LC_CTYPE, "C"), nullptr);
  EXPECT_EQ(gen_mb_cur_max(), 1);
  EXPECT_EQ(gen_setlocale(LC_CTYPE, "no-such-locale.x"), nullptr);
  EXPECT_EQ(gen_mb_cur_max(), 8);
  // A failed change leaves the locale itself as it was but the cached size at 8, so a successful
  // call is needed to bring back 1.
  gen_setlocale(LC_CTYPE, "C");
}

TEST(GenMb, LocateOneByteText) {
  struct Case {
    // For limit 3, fit is the last boundary below it (2), floor the last one at or below it (3),
    // and ceil the first one above it (4). Results stop at the end of the text, 6, and a negative
    // limit acts like 0.
    int limit;
    int fit, floor, ceil;
  } cases[] = {{-5, 0, 0, 1}, {0, 0, 0, 1}, {1, 0, 1, 2}, {3, 2, 3, 4},
               {6, 5, 6, 6},  {7, 6, 6, 6}, {10, 6, 6, 6}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(gen_mb_offset_fit("abcdef", c.limit), c.fit);
    EXPECT_EQ(gen_mb_offset_floor("abcdef", c.limit), c.floor);
    EXPECT_EQ(gen_mb_offset_ceil("abcdef", c.limit), c.ceil);
    EXPECT_EQ(gen_mb_count_fit("abcdef", c.limit), c.fit);
    EXPECT_EQ(gen_mb_count_floor("abcdef", c.limit), c.floor);
    EXPECT_EQ(gen_mb_count_ceil("abcdef", c.limit), c.ceil);
    const char *text = "abcdef";
    EXPECT_EQ(gen_mb_prefix_floor(text, c.limit), text + c.floor);
  }
  // Long text: the walk starts near the limit and reaches the same answers.
  const char *longer = "abcdefghijklmnopqrstuvwxyz";
  EXPECT_EQ(gen_mb_offset_fit(longer, 20), 19);
  EXPECT_EQ(gen_mb_offset_floor(longer, 20), 20);
  EXPECT_EQ(gen_mb_offset_ceil(longer, 20), 21);
  EXPECT_EQ(gen_mb_prefix_fit(longer, 20), longer + 19);
  EXPECT_EQ(gen_mb_prefix_ceil(longer, 20), longer + 21);
  EXPECT_EQ(gen_mb_charlen_fit(longer, 20), 1);
  EXPECT_EQ(gen_mb_charlen_floor("", 5), 0);

  EXPECT_EQ(gen_mb_offset_fit(nullptr, 3), GEN_MB_NULL_RESULT);
  // The null result is negative as an int, so it cannot be confused with a real offset or count
  // such as 0; the cast allows comparison with the bit pattern.
  EXPECT_EQ(static_cast<uint32_t>(gen_mb_count_ceil(nullptr, 3)), 0xF0000000u);
  EXPECT_EQ(gen_mb_prefix_fit(nullptr, 3), nullptr);
}

// Restores the C locale after tests that switch to a multibyte one.
class GenMbUtf8 : public ::testing::Test {
protected:
  void SetUp() override {
    // Systems differ in which UTF-8 locale they install, so two names are tried. Skipping here
    // keeps the test body from running.
    if (!gen_setlocale(LC_CTYPE, "C.UTF-8") && !gen_setlocale(LC_CTYPE, "en_US.UTF-8"))
      GTEST_SKIP() << "no UTF-8 locale";
  }
  // Runs after a skip too, which matters because the failed attempts leave the cached character
  // size at 8.
  void TearDown() override { gen_setlocale(LC_CTYPE, "C"); }
};

TEST_F(GenMbUtf8, CharactersAreNeverSplit) {
  EXPECT_GE(gen_mb_cur_max(), 4);
  EXPECT_EQ(gen_mbchar_len("\xc3\xa9"), 2);
  EXPECT_EQ(gen_mbchar_len("\xf0\x9f\x98\x80"), 4);
  EXPECT_EQ(gen_mbchar_len("\xf0\x9f"), 1);  // cut short by the terminator

  // "a" + 2-byte + 4-byte + "b": boundaries at 0, 1, 3, 7, 8.
  const char *text = "a\xc3\xa9\xf0\x9f\x98\x80"
                     "b";
  // Limit 6 falls inside the 4-byte character at 3 to 7, so fit and floor step back to 3 and ceil
  // goes on to 7. At limit 7 floor may stay there, but fit must lie below the limit and returns to
  // 3.
  struct Case {
    int limit;
    int fit, floor, ceil;
  } cases[] = {{1, 0, 1, 3}, {2, 1, 1, 3}, {3, 1, 3, 7}, {4, 3, 3, 7},
               {6, 3, 3, 7}, {7, 3, 7, 8}, {8, 7, 8, 8}, {9, 8, 8, 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(gen_mb_offset_fit(text, c.limit), c.fit);
    EXPECT_EQ(gen_mb_offset_floor(text, c.limit), c.floor);
    EXPECT_EQ(gen_mb_offset_ceil(text, c.limit), c.ceil);
  }
  EXPECT_EQ(gen_mb_count_floor(text, 7), 3);
  EXPECT_EQ(gen_mb_charlen_floor(text, 7), 4);
  int offset = -1, count = -1, length = -1;
  // Offset 3 has two characters before it, and length is that of the last of them, the 2-byte one.
  gen_mb_locate(text, 6, GEN_MB_FIT, false, &offset, &count, &length);
  EXPECT_EQ(offset, 3);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(length, 2);

  // Walking from near the limit of a long text lands on the same boundaries.
  std::string many;
  for (int i = 0; i < 10; ++i)
    many += "\xf0\x9f\x98\x80";
  for (int limit = 9; limit <= 40; ++limit) {
    SCOPED_TRACE(limit);
    // Boundaries are multiples of 4. At limit 40 floor gives 40, while fit must stay below the
    // limit and gives 36.
    EXPECT_EQ(gen_mb_offset_floor(many.c_str(), limit), limit / 4 * 4);
    EXPECT_EQ(gen_mb_offset_fit(many.c_str(), limit), (limit - 1) / 4 * 4);
  }

  // The order of characters is reversed, not that of bytes: the pair c3 a9 stays together.
  char *reversed = gen_str_reverse("a\xc3\xa9z");
  // The literal is split because a hex escape takes in all hex digits that follow, and "a" is one.
  EXPECT_STREQ(reversed, "z\xc3\xa9"
                         "a");
  gen_free_fn(reversed);
}

TEST(GenMb, ReverseAndWideLength) {
  char *reversed = gen_str_reverse("abc");
  EXPECT_STREQ(reversed, "cba");
  gen_free_fn(reversed);
  // Empty text gives null just as null does, so there is nothing to release.
  EXPECT_EQ(gen_str_reverse(""), nullptr);
  EXPECT_EQ(gen_str_reverse(nullptr), nullptr);

  // Lengths are counted in 16-bit units up to the zero unit; wchar_t is wider on Linux, so L""
  // text would not fit here.
  const uint16_t wide[] = {'h', 'i', 0x263A, 0};
  EXPECT_EQ(gen_wstrlen(wide), 3u);
  EXPECT_EQ(gen_wstrlen(wide + 3), 0u);
  EXPECT_EQ(gen_wstrlen(nullptr), 0u);
}

}  // namespace
