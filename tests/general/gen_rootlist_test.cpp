/*
 * Exercises a list of root directories: parsing text into root and alias arrays, finding the root
 * a path lies below, and returning the rest of the path. Most cases fill one list shared by the
 * whole process through gen_rootlist_set or gen_rootlist_add and then query it with
 * gen_rootlist_match, so the fixture clears it after each test. Matched parts belong to the caller
 * and are released by take(), while arrays obtained from gen_rootlist_get are only read. The last
 * test installs two hooks that answer in place of the list.
 */
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_rootlist.h"
#include "general/gen_string.h"

namespace {

// Takes a returned string; "<null>" for null.
std::string take(char *s) {
  // The text is copied before the release, so the result outlives s. Null reaches gen_free_fn as
  // well, from the calls that find no match.
  std::string out = s ? s : "<null>";
  gen_free_fn(s);
  return out;
}

// Callers pass one more than the number of entries, so the closing null of the array shows up as a
// last "<null>".
std::vector<std::string> strings(char **items, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i)
    out.push_back(items[i] ? items[i] : "<null>");
  return out;
}

// The hooks are global pointers, so their old values are kept per test and put back; otherwise the
// fakes of one test would answer in the next.
class RootList : public testing::Test {
protected:
  void SetUp() override {
    saved_active = gen_rootlist_vp_active_fn;
    saved_relative = gen_rootlist_node_relative_fn;
  }
  void TearDown() override {
    gen_rootlist_clear();
    gen_rootlist_vp_active_fn = saved_active;
    gen_rootlist_node_relative_fn = saved_relative;
  }
  bool (*saved_active)(void) = nullptr;
  char *(*saved_relative)(const char *) = nullptr;
};

// A root must end at a separator within the path: "/a" holds "/a//b/c" and gives "b/c", with the
// doubled separator dropped, but does not hold "/ab". Equal directories give ".", and a path
// outside the root gives null, as does a null argument.
TEST(RootRelative, Cases) {
  struct Case {
    const char *root, *path, *expected;
  } cases[] = {
      {"C:\\Work", "c:\\work\\src", "src"},  // drive roots ignore letter case
      {"C:\\Work", "c:\\workx", "<null>"},
      {"C:\\Work", "C:\\Work", "."},
      {"/a/", "/a", "."},
      {"/a", "/a//b/c", "b/c"},
      {"/a", "/a/", "."},
      {"/a", "/ab", "<null>"},
      {"/a/b", "/a", "<null>"},
      {"/Work", "/work/src", "<null>"},  // other roots compare exactly
      {"/", "/x/y", "x/y"},              // a root ending in a separator holds what follows it
      {"/a/", "/a/b", "b"},
      {nullptr, "/a", "<null>"},
      {"/a", nullptr, "<null>"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(take(gen_root_relative(c.root, c.path)), c.expected)
        << (c.root ? c.root : "null") << " " << c.path;
}

// A drive path is one letter and a colon, followed by the end of the text or a backslash.
TEST(RootRelative, DrivePaths) {
  EXPECT_TRUE(gen_is_drive_path("C:"));
  EXPECT_TRUE(gen_is_drive_path("c:\\x"));
  EXPECT_FALSE(gen_is_drive_path("C:x"));
  EXPECT_FALSE(gen_is_drive_path("C:/x"));
  EXPECT_FALSE(gen_is_drive_path("1:\\x"));
  EXPECT_FALSE(gen_is_drive_path("a\\b:\\c"));
  EXPECT_FALSE(gen_is_drive_path("/a"));
  EXPECT_FALSE(gen_is_drive_path(nullptr));
}

TEST_F(RootList, ParseWithoutResolutionKeepsEntriesAndMarksThem) {
  char **roots = nullptr, **aliases = nullptr;
  int unresolved = 0, capacity = 0;
  // The 0 is the number of entries already present. The second call passes 3 instead and so
  // appends to the same arrays, which the first call created from null.
  int n = gen_rootlist_parse("a;b,c/", false, &roots, &aliases, &unresolved, false, 0, &capacity);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(strings(roots, 4), (std::vector<std::string>{"a", "b", "c", "<null>"}));
  EXPECT_EQ(strings(aliases, 4), (std::vector<std::string>(4, "<null>")));
  EXPECT_EQ(unresolved, 1);
  EXPECT_GE(capacity, 129);
  // Empty entries are skipped, trailing separators cut but never the first character.
  n = gen_rootlist_parse(";/,//x\\\\/;", false, &roots, &aliases, &unresolved, false, n, &capacity);
  // The text splits into an empty piece, "/", "//x" with two backslashes and a slash behind it,
  // and another empty piece. Cutting the separators at the end leaves "//x", and "/" stays because
  // it is the first character.
  EXPECT_EQ(strings(roots, n + 1), (std::vector<std::string>{"a", "b", "c", "/", "//x", "<null>"}));
  for (int i = 0; i < n; ++i) {
    // Arrays made by gen_rootlist_parse belong to the caller: first each string, then the arrays
    // themselves.
    gen_free_fn(roots[i]);
    gen_free_fn(aliases[i]);
  }
  gen_free_fn(roots);
  gen_free_fn(aliases);
}

TEST_F(RootList, MatchGivesIndexAndPartBelowTheRoot) {
  ASSERT_EQ(gen_rootlist_set("/r/one;/r/two/,/r/three", false), 3);
  char **roots = nullptr;
  ASSERT_EQ(gen_rootlist_get(&roots, nullptr), 3);
  EXPECT_STREQ(roots[1], "/r/two");
  // The odd starting value shows that index is written by the call. It is also written on failure,
  // as -1, so an old position cannot be mistaken for a match.
  int index = 7;
  EXPECT_EQ(take(gen_rootlist_match("/r/two/src/x.c", &index)), "src/x.c");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(take(gen_rootlist_match("/r/three", &index)), ".");
  EXPECT_EQ(index, 2);
  EXPECT_EQ(take(gen_rootlist_match("/r/twofold/x", &index)), "<null>");
  EXPECT_EQ(index, -1);
  EXPECT_EQ(take(gen_rootlist_match(nullptr, &index)), "<null>");
  EXPECT_EQ(index, -1);
}

TEST_F(RootList, EntryWrittenDifferentlyIsFoundThroughItsAlias) {
  // The root is stored in its normalised form, "/r/b", and the text as given becomes its alias. A
  // path may begin with either spelling.
  ASSERT_EQ(gen_rootlist_set("/r/./a/../b", false), 1);
  char **roots = nullptr, **aliases = nullptr;
  gen_rootlist_get(&roots, &aliases);
  EXPECT_STREQ(roots[0], "/r/b");
  EXPECT_STREQ(aliases[0], "/r/./a/../b");
  int index = -1;
  EXPECT_EQ(take(gen_rootlist_match("/r/./a/../b/f", &index)), "f");
  EXPECT_EQ(index, 0);
  EXPECT_EQ(take(gen_rootlist_match("/r/b/f", &index)), "f");
}

TEST_F(RootList, RelativePathsAreResolvedUnlessAnEntryWasNot) {
  std::string cwd = gen_getcwd();
  ASSERT_EQ(gen_rootlist_set(cwd.c_str(), false), 1);
  int index = -1;
  // The path becomes absolute and loses "sub/.." before the comparison, which leaves f.c directly
  // below the working directory.
  EXPECT_EQ(take(gen_rootlist_match("sub/../f.c", &index)), "f.c");
  EXPECT_EQ(index, 0);
  // Unresolved entries: relative paths are compared as written.
  ASSERT_EQ(gen_rootlist_add("src", false, false), 1);
  EXPECT_EQ(take(gen_rootlist_match("src/f.c", &index)), "f.c");
  char **roots = nullptr, **aliases = nullptr;
  int n = gen_rootlist_get(&roots, &aliases);
  // The final 0 says that no entry is unresolved, so "src/f.c" is made absolute first and no
  // longer begins with the entry "src".
  EXPECT_EQ(take(gen_rootlist_match_ex("src/f.c", &index, roots, aliases, n, 0)), "<null>");
  EXPECT_EQ(take(gen_rootlist_match("src/f.c", &index)), "f.c");  // the override held for one call
}

TEST_F(RootList, AddKeepsOrReplaces) {
  ASSERT_EQ(gen_rootlist_set("/a", false), 1);
  // The result counts the entries this call added, not the length of the list: two more after "/a"
  // give 2, though the list now holds 3.
  EXPECT_EQ(gen_rootlist_add("/b;/c", false, true), 2);
  EXPECT_EQ(gen_rootlist_add("", false, true), 0);
  char **roots = nullptr;
  ASSERT_EQ(gen_rootlist_get(&roots, nullptr), 3);
  EXPECT_EQ(strings(roots, 4), (std::vector<std::string>{"/a", "/b", "/c", "<null>"}));
  int index = -1;
  EXPECT_EQ(take(gen_rootlist_match("/c/d", &index)), "d");
  EXPECT_EQ(index, 2);
  EXPECT_EQ(gen_rootlist_add("/z", false, false), 1);
  EXPECT_EQ(gen_rootlist_get(&roots, nullptr), 1);
  EXPECT_STREQ(roots[0], "/z");
  gen_rootlist_clear();
  EXPECT_EQ(gen_rootlist_get(&roots, nullptr), 0);
  EXPECT_EQ(roots, nullptr);
  EXPECT_EQ(take(gen_rootlist_match("/z/a", &index)), "<null>");
}

TEST_F(RootList, GrowsPastOneParseAndCapsEachParse) {
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += "/d" + std::to_string(i) + ";";
  EXPECT_EQ(gen_rootlist_add(text.c_str(), false, true), GEN_ROOTLIST_MAX_ENTRIES);
  EXPECT_EQ(gen_rootlist_add(text.c_str(), false, true), GEN_ROOTLIST_MAX_ENTRIES);
  char **roots = nullptr;
  ASSERT_EQ(gen_rootlist_get(&roots, nullptr), 2 * GEN_ROOTLIST_MAX_ENTRIES);
  // The second call starts again at "/d0" behind the first batch, so its "/d5" sits five places
  // further on. Repeated entries are kept.
  EXPECT_STREQ(roots[GEN_ROOTLIST_MAX_ENTRIES + 5], "/d5");
  EXPECT_EQ(roots[2 * GEN_ROOTLIST_MAX_ENTRIES], nullptr);
}

// Returns a heap copy because take() releases the result.
char *fake_node_relative(const char *path) {
  return strncmp(path, "/view/", 6) == 0 ? gen_strdup(path + 6) : nullptr;
}
bool view_on = false;
bool fake_active() { return view_on; }

TEST_F(RootList, DefersToTheViewRootWhileViewPathsAreOn) {
  gen_rootlist_vp_active_fn = fake_active;
  gen_rootlist_node_relative_fn = fake_node_relative;
  ASSERT_EQ(gen_rootlist_set("/r", false), 1);
  // view_on is still false here; the hook is asked again at match time, so flipping the flag
  // changes the next answer. While it is on, "/r/x" fails although "/r" is listed, which shows
  // that the list is no fallback.
  gen_rootlist_use_viewpath();
  int index = -1;
  view_on = false;
  EXPECT_EQ(take(gen_rootlist_match("/r/x", &index)), "x");
  view_on = true;
  EXPECT_EQ(take(gen_rootlist_match("/view/x", &index)), "x");
  EXPECT_EQ(index, 0);
  EXPECT_EQ(take(gen_rootlist_match("/r/x", &index)), "<null>");
  EXPECT_EQ(index, -1);
  view_on = false;
}

}  // namespace
