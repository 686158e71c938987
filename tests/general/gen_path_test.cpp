/*
 * Checks the path functions by table: canonical form, joining, relative paths, splitting into
 * components, comparison and extensions. The output separator is a global setting, so tests with
 * Windows-style results use a fixture that switches to a backslash and back. Most functions that
 * return text return a heap string, which expect_result compares and frees in one step. Others
 * return a pointer into their argument or move the caller's pointers, and those are compared
 * directly.
 */
#include "general/gen_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "general/gen_core.h"

namespace {

// Checks and frees a returned string; a null expectation means a null result.
void expect_result(char *got, const char *want) {
  if (!want)
    EXPECT_EQ(got, nullptr) << got;
  else if (!got)
    ADD_FAILURE() << "null result, wanted '" << want << "'";
  else
    EXPECT_STREQ(got, want);
  // Runs for null results too, so the free hook is also called with null.
  gen_free_fn(got);
}

std::string canonical(const char *path, bool windows_style = true) {
  // gen_path_canonicalize edits its argument in place, so a literal must be copied first. The copy
  // comes from strdup and therefore goes back through free.
  char *copy = strdup(path);
  gen_path_canonicalize(copy, windows_style);
  std::string result(copy);
  free(copy);
  return result;
}

// The separator of the Windows examples.
class BackslashPaths : public ::testing::Test {
protected:
  void SetUp() override { gen_set_path_separator('\\'); }
  // The separator is global; left as a backslash it would change the results of the tests that
  // follow.
  void TearDown() override { gen_set_path_separator('/'); }
};

struct Pair {
  const char *in;
  const char *out;
};

TEST(PathSeparator, DefaultIsSlashAndOnlySeparatorsAreStored) {
  EXPECT_EQ(gen_path_separator, '/');
  // The return value echoes the argument even when it is rejected, so the variable has to be
  // checked separately.
  EXPECT_EQ(gen_set_path_separator('x'), 'x');
  EXPECT_EQ(gen_path_separator, '/');
  EXPECT_EQ(gen_set_path_separator('\\'), '\\');
  EXPECT_EQ(gen_path_separator, '\\');
  gen_set_path_separator('/');
}

TEST_F(BackslashPaths, CanonicaliserTable) {
  // ".." removes the component before it. In "a/../../b" the first one removes a, the second has
  // nothing left to remove and stays. At a root the surplus ones are dropped instead. A doubled
  // separator shrinks to one except at the start, where it marks a server name. Drive letters
  // become upper case, and "..." is an ordinary name.
  const Pair cases[] = {
      {"C:/x/../y", "C:\\y"},
      {"c:/x", "C:\\x"},
      {"a/./b", "a\\b"},
      {"a/b/..", "a"},
      {"a/../../b", "..\\b"},
      {"/..", "\\"},
      {"/../x", "\\x"},
      {"/a/b/../../..", "\\"},
      {"//srv/share/./a/", "\\\\srv\\share\\a\\"},
      {"//srv/share/../x", "\\\\srv\\x"},
      {"a/b/", "a\\b\\"},  // nothing to simplify: the final separator stays
      {"./x", ".\\x"},
      {"a//b", "a\\b"},
      {"a\\b\\..\\c", "a\\c"},
      {"../../a", "..\\..\\a"},
      {"./../a", "..\\a"},
      {"a/b/./", "a\\b\\"},
      {"a/b//", "a\\b\\"},
      {"a/.", "a"},
      {"a/b/c/../../d", "a\\d"},
      {"a/...", "a\\..."},
      {"", ""},
  };
  for (const Pair &c : cases)
    EXPECT_EQ(canonical(c.in), c.out) << c.in;
}

// The separator affects just what is written: backslashes are still understood on input and come
// out as slashes.
TEST(PathCanonical, DefaultSeparatorReadsBackslashes) {
  const Pair cases[] = {
      {"C:\\x\\..\\y", "C:/y"},
      {"a\\b/c", "a/b/c"},
      {"\\\\srv\\share\\..\\x", "//srv/x"},
      {"/a/b/../c/", "/a/c/"},
  };
  for (const Pair &c : cases)
    EXPECT_EQ(canonical(c.in), c.out) << c.in;
}

TEST_F(BackslashPaths, PosixFormTreatsOnlySlashAndRewritesNothing) {
  // Without the Windows style a backslash is an ordinary character, so "a\b" is one component and
  // ".." removes all of it. Drive letters keep their case too.
  EXPECT_EQ(canonical("a\\b/../c", false), "c");
  EXPECT_EQ(canonical("x/./y\\z", false), "x/y\\z");
  EXPECT_EQ(canonical("/a/../..", false), "/");
  EXPECT_EQ(canonical("c:/x/../y", false), "c:/y");
  char *null_path = nullptr;
  gen_path_canonicalize(null_path, true);  // left alone
}

TEST(PathJoin, JoinAndResolveRules) {
  struct Case {
    const char *dir, *name, *join, *resolve;
  };
  // A name that counts as absolute replaces the directory, and "C:x" is one of them. The join and
  // resolve columns differ in the "~" and "~/x" rows and for an empty name. An empty or null
  // directory returns the name as it is, so "x/../y" is not simplified.
  const Case cases[] = {
      {"", "a/./b", "a/./b", "a/./b"},  // empty directory: the name unchanged
      {"a", "..", ".", "."},
      {"dir", "~/x", "dir/~/x", "~/x"},  // '~' counts as absolute only for resolve
      {"dir", "~", "dir/~", "~"},
      {"dir", "~user", "dir/~user", "dir/~user"},
      {"a/", "b", "a/b", "a/b"},
      {"a\\", "b", "a/b", "a/b"},
      {"a/./c", "", "a/c", "a/./c"},  // resolve copies without canonicalising
      {"a", nullptr, "a", "a"},
      {nullptr, "x/../y", "x/../y", "x/../y"},
      {nullptr, nullptr, nullptr, nullptr},
      {"a", "/abs", "/abs", "/abs"},
      {"a", "C:x", "C:x", "C:x"},
      {"x\\y", "../z", "x/z", "x/z"},
      {"p", "q/r", "p/q/r", "p/q/r"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.dir ? c.dir : "(null)") + " + " + (c.name ? c.name : "(null)"));
    expect_result(gen_path_join(c.dir, c.name), c.join);
    // The alternative form must give the same result as gen_path_join in every row.
    expect_result(gen_path_join_alt(c.dir, c.name), c.join);
    expect_result(gen_path_resolve(c.dir, c.name), c.resolve);
  }
}

TEST_F(BackslashPaths, JoinUsesTheSeparator) {
  expect_result(gen_path_join("a/b", "c"), "a\\b\\c");
  expect_result(gen_path_resolve_join("/r", "s", "t"), "\\r\\s\\t");
}

TEST(PathJoin, ChainedFormsAndFreeingTwins) {
  expect_result(gen_path_resolve2("/r", "s", "t"), "/r/s/t");
  // An absolute part discards everything before it, and later parts are added to it: "/r", "/abs",
  // "t" gives "/abs/t".
  expect_result(gen_path_resolve2("/r", "/abs", "t"), "/abs/t");
  expect_result(gen_path_resolve_join("/r", "/abs", "t"), "/abs/t");
  expect_result(gen_path_resolve_join3("/r", "s", "/u", "t"), "/u/t");
  // A null part is skipped and adds no separator.
  expect_result(gen_path_resolve_join3("/r", "s", nullptr, "t"), "/r/s/t");
  // The inner join result is handed over as the first argument; the test keeps no pointer to it
  // and does not free it.
  expect_result(gen_path_join_free(gen_path_join("a", "b"), "c"), "a/b/c");
  expect_result(gen_path_resolve_free(gen_path_join("a", "b"), nullptr), "a/b");
}

TEST_F(BackslashPaths, RelativePathTable) {
  struct Case {
    const char *from, *to;
    // The largest number of ".." steps that the result may contain.
    int depth;
    const char *want;
  };
  // Going from "/x/a/b/c" to "/x/d" climbs over a, b and c, which just fits a depth of 3; one
  // level deeper gives null. Whole components are compared, so "/x/y" and "/x/yz" share only "/x".
  // Paths with nothing but the root in common have no result.
  const Case cases[] = {
      {"/x/y", "/x/z/f", 3, "..\\z\\f"},
      {"/x", "/x/z", 3, "z"},
      {"/x/", "/x/z", 3, "z"},
      {"/x/y", "/x", 3, ".."},
      {"/x/y", "/x/y", 3, "."},
      {"/x/y", "/x/yz", 3, "..\\yz"},
      {"/X/Y", "/x/z", 3, "..\\z"},  // compared caseless
      {"C:\\a\\b", "c:/a/c", 3, "..\\c"},
      {"/x/a/b/c", "/x/d", 3, "..\\..\\..\\d"},
      {"/x/a/b/c/e", "/x/d", 3, nullptr},  // deeper than allowed
      {"/x/a", "/x/d", 0, nullptr},
      {"/x/a", "/x", 0, nullptr},
      {"/p/a", "/q/b", 3, nullptr},  // only the root in common
      {"/", "/z", 3, nullptr},
      {"C:/a", "D:/b", 3, nullptr},
      {"rel/a", "/x", 3, nullptr},
      {nullptr, "/x", 3, nullptr},
  };
  for (const Case &c : cases) {
    // A row may have a null from, but never a null to, because to is appended here without a
    // check.
    SCOPED_TRACE(std::string(c.from ? c.from : "(null)") + " -> " + c.to);
    expect_result(gen_path_relative(c.from, c.to, false, c.depth), c.want);
  }
}

TEST(PathRelative, RetryWithFullPaths) {
  // Relative inputs have no result by themselves. With the third argument set, both are tried
  // again as full paths and the common "sub" is found. The test creates neither path.
  expect_result(gen_path_relative("sub/a", "sub/b/f", false, 3), nullptr);
  expect_result(gen_path_relative("sub/a", "sub/b/f", true, 3), "../b/f");
}

// On success both pointers move forward inside their own strings to the first differing component,
// so nothing is allocated. If one path is a prefix of the other, its pointer ends on the
// terminator.
TEST(PathRelative, StripCommonMovesBothPointers) {
  const char *a = "/x/y/a", *b = "/x/y/b/c";
  ASSERT_TRUE(gen_path_strip_common(&a, &b));
  EXPECT_STREQ(a, "a");
  EXPECT_STREQ(b, "b/c");
  a = "/x/y";
  b = "/x/y/z";
  ASSERT_TRUE(gen_path_strip_common(&a, &b));
  EXPECT_STREQ(a, "");
  EXPECT_STREQ(b, "z");
  // The starting addresses are kept because failure must leave both pointers unmoved, which
  // comparing the text alone would not prove.
  const char *start_a = "/p", *start_b = "/q";
  a = start_a;
  b = start_b;
  EXPECT_FALSE(gen_path_strip_common(&a, &b));
  EXPECT_EQ(a, start_a);
  EXPECT_EQ(b, start_b);
  a = "x/y";
  b = "x/y";
  EXPECT_FALSE(gen_path_strip_common(&a, &b));  // not absolute
}

TEST(PathComponents, Depth) {
  // A leading or trailing separator adds nothing, except that "/" alone counts 1. The empty
  // component inside "a//b" does count, which gives 3.
  const struct {
    const char *path;
    int depth;
  } cases[] = {{nullptr, 0}, {"", 0}, {"/", 1}, {"a", 1}, {"a/", 1}, {"a/b/", 2}, {"a//b", 3}, {"/a/b", 2}};
  for (const auto &c : cases)
    EXPECT_EQ(gen_path_depth(c.path), c.depth) << (c.path ? c.path : "(null)");
}

TEST(PathComponents, AbsoluteAndRooted) {
  // The two columns differ only for "~user", which is rooted but not absolute. One character
  // before a colon is enough for a drive, even a digit, but two are not.
  const struct {
    const char *path;
    bool absolute, rooted;
  } cases[] = {
      {"1:x", true, true},  {"~user", false, true},  {"~", true, true},   {"~/x", true, true},
      {"~\\x", true, true}, {"/a", true, true},      {"\\a", true, true}, {"a", false, false},
      {"", false, false},   {nullptr, false, false}, {"a:", true, true},  {"ab:", false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path ? c.path : "(null)");
    EXPECT_EQ(gen_path_is_absolute(c.path), c.absolute);
    EXPECT_EQ(gen_path_is_absolute2(c.path), c.absolute);
    EXPECT_EQ(gen_path_is_absolute3(c.path), c.absolute);
    EXPECT_EQ(gen_path_is_rooted(c.path), c.rooted);
  }
}

TEST(PathComponents, FirstComponentAndItsEnd) {
  expect_result(gen_path_first_component("//a/b"), "a");
  expect_result(gen_path_first_component("C:/x"), "C:");
  expect_result(gen_path_first_component("abc"), "abc");
  expect_result(gen_path_first_component("\\abc"), "abc");
  expect_result(gen_path_first_component(nullptr), nullptr);
  const char *p = "/a/b";
  // The result points just behind the first component: after "a" here, and after the colon in
  // "C:x".
  EXPECT_EQ(gen_path_first_end(p), p + 2);
  p = "C:x";
  EXPECT_EQ(gen_path_first_end(p), p + 2);
  // Here the end is the second slash, so the component before it is empty, while
  // gen_path_first_component skips both slashes.
  p = "//abc";
  EXPECT_EQ(gen_path_first_end(p), p + 1);
  EXPECT_EQ(gen_path_first_end("abc"), nullptr);
  EXPECT_EQ(gen_path_first_end(nullptr), nullptr);
}

TEST(PathComponents, DirnameAndBasename) {
  // The separator is dropped from the directory unless it is the root's, as in "/a" and "C:/a". A
  // name with neither separator nor colon has no directory and gives null. Of several colons the
  // last one splits.
  const Pair dirs[] = {{"a", nullptr},  {"a/b/", "a/b"},   {"/a", "/"},      {"C:a", "C:"},
                       {"C:/a", "C:/"}, {"x/y\\z", "x/y"}, {"a:b:c", "a:b:"}};
  for (const Pair &c : dirs) {
    SCOPED_TRACE(c.in);
    expect_result(gen_dirname(c.in), c.out);
    expect_result(gen_dirname2(c.in), c.out);
  }
  expect_result(gen_dirname(nullptr), nullptr);

  // The plain form takes a colon as a drive mark after a letter at the start, so "1:x" stays
  // whole. The colon forms cut at the last colon as well, turning "a:b/c:d" into "d". A trailing
  // separator gives an empty name, not null.
  const struct {
    const char *path, *base, *colon_base;
  } bases[] = {
      {"a/b", "b", "b"},   {"C:x", "x", "x"},       {"a\\b", "b", "b"}, {"x", "x", "x"},
      {"1:x", "1:x", "x"}, {"a:b/c:d", "c:d", "d"}, {"d/", "", ""},
  };
  for (const auto &c : bases) {
    SCOPED_TRACE(c.path);
    EXPECT_STREQ(gen_basename(c.path), c.base);
    EXPECT_STREQ(gen_basename_colon(c.path), c.colon_base);
    EXPECT_STREQ(gen_basename_colon2(c.path), c.colon_base);
  }
  EXPECT_EQ(gen_basename(nullptr), nullptr);

  EXPECT_TRUE(gen_path_is_simple_name("x"));
  EXPECT_FALSE(gen_path_is_simple_name(""));
  EXPECT_FALSE(gen_path_is_simple_name("a/b"));
  EXPECT_FALSE(gen_path_is_simple_name("C:x"));
  // The first form follows the plain basename and accepts a digit before the colon; the second
  // form refuses it.
  EXPECT_TRUE(gen_path_is_simple_name("1:x"));
  EXPECT_FALSE(gen_path_is_simple_name2("1:x"));
  EXPECT_FALSE(gen_path_is_simple_name3("a:b"));
  EXPECT_TRUE(gen_basename_equals("d/x", "x"));
  EXPECT_FALSE(gen_basename_equals("d/X", "x"));
  // An empty name matches nothing, although the basename of "d/" is itself empty.
  EXPECT_FALSE(gen_basename_equals("d/", ""));
}

TEST(PathComponents, ComparisonsAndContainment) {
  EXPECT_TRUE(gen_path_equal("A/b", "a/B"));
  EXPECT_TRUE(gen_path_equal(nullptr, nullptr));
  EXPECT_FALSE(gen_path_equal("a", nullptr));

  // Only the directory parts are compared, ignoring case; the final names do not matter.
  EXPECT_TRUE(gen_path_same_dir("a/b", "A/c"));
  EXPECT_TRUE(gen_path_same_dir("a/b", "a/b"));
  EXPECT_FALSE(gen_path_same_dir("a/b", "c/b"));
  EXPECT_FALSE(gen_path_same_dir("a/b", "a/b/c"));

  // child means directly inside, under means at any depth. They part ways at the edges: "b" is a
  // child of the empty directory but not under it, and "/a/" is under "/a" but no child of it.
  // "/ab" is neither, because the match must end at a component boundary.
  const struct {
    const char *dir, *path;
    bool child, under;
  } cases[] = {
      {"/a", "/a/b", true, true}, {"/a", "/a/b/c", false, true}, {"/a/", "/a/b", true, true},
      {"", "b", true, false},     {"/a", "/ab", false, false},   {"/A", "/a//b", true, true},
      {"/a", "/a", false, false}, {"/a", "/a/", false, true},    {"/a", "/b/c", false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " / " + c.path);
    EXPECT_EQ(gen_path_is_child(c.dir, c.path), c.child);
    EXPECT_EQ(gen_path_is_under(c.dir, c.path), c.under);
  }
}

TEST(PathComponents, EndsWithOnComponentBoundary) {
  EXPECT_TRUE(gen_path_ends_with("/x/y/z.c", "y/z.c", true));
  EXPECT_FALSE(gen_path_ends_with("/x/yy/z.c", "y/z.c", true));
  EXPECT_TRUE(gen_path_ends_with("/x/Y/Z.C", "y/z.c", false));
  EXPECT_FALSE(gen_path_ends_with("/x/Y/Z.C", "y/z.c", true));
  // The leading "../" of the suffix is ignored, and a backslash in the path serves as a component
  // boundary.
  EXPECT_TRUE(gen_path_ends_with("a\\b", "../b", true));
  EXPECT_TRUE(gen_path_ends_with("z.c", "z.c", true));
  EXPECT_FALSE(gen_path_ends_with("b", "a/b", true));
  EXPECT_FALSE(gen_path_ends_with(nullptr, "a", true));
}

TEST(PathExtensions, ExtensionTableWithVersionSuffixes) {
  // After "so" or "sa" up to two numeric parts are skipped, so "libx.so.1.2" gives "so" but
  // "libx.so.1.2.3" gives "3". The skipping needs a name before the dot, purely numeric parts and
  // one of these two extensions: ".so.1", "libx.so.1a" and "lib.a.1" all give their last part. A
  // final dot gives an empty extension, not null.
  const Pair cases[] = {
      {"libx.so.1", "so"}, {"libx.so.1.2", "so"},  {"libx.sa.5", "sa"}, {"libx.so.1.2.3", "3"},
      {".so.1", "1"},      {"a.so.1", "so"},       {"a.c", "c"},        {"dir.d/file", nullptr},
      {"file", nullptr},   {"x.tar.gz", "gz"},     {"lib.a.1", "1"},    {"C:x.txt", "txt"},
      {"file.", ""},       {"/lib/libz.so", "so"}, {"v1.2", "2"},       {"libx.so.1a", "1a"},
      {"d.so/1.2", "2"},   {nullptr, nullptr},
  };
  for (const Pair &c : cases) {
    SCOPED_TRACE(c.in ? c.in : "(null)");
    const char *ext = gen_path_ext(c.in);
    if (c.out)
      EXPECT_STREQ(ext, c.out);
    else
      EXPECT_EQ(ext, nullptr);
  }
  // The comparison ignores case and an optional leading dot. A null extension asks whether there
  // is one at all.
  EXPECT_TRUE(gen_path_has_ext("a.C", "c"));
  EXPECT_TRUE(gen_path_has_ext("a.c", ".c"));
  EXPECT_TRUE(gen_path_has_ext("a.c", nullptr));
  EXPECT_FALSE(gen_path_has_ext("a", nullptr));
  EXPECT_FALSE(gen_path_has_ext("a.cc", "c"));
  EXPECT_TRUE(gen_path_has_ext2("libx.so.2", "so"));
}

TEST(PathExtensions, ReplaceAddAndStems) {
  // The dot in the directory name is not taken for an extension, so ".o" is added and nothing is
  // cut.
  expect_result(gen_path_replace_ext("dir.d/file", "o"), "dir.d/file.o");
  expect_result(gen_path_replace_ext("a.c", ".o"), "a.o");
  expect_result(gen_path_replace_ext("a.b.c", "o"), "a.b.o");
  expect_result(gen_path_replace_ext("a.c", nullptr), "a");
  // Without a path the extension alone comes back, and its leading dot is dropped.
  expect_result(gen_path_replace_ext(nullptr, ".o"), "o");
  expect_result(gen_path_add_ext("a", ".b"), "a.b");
  expect_result(gen_path_add_ext("a.x", "b"), "a.x.b");
  expect_result(gen_path_add_ext("a", nullptr), "a");
  expect_result(gen_path_add_ext(nullptr, "b"), "b");
  expect_result(gen_basename_replace_ext("d/a.c", "o"), "a.o");

  // Counts up to the last dot, so "a.b.c" gives the 3 characters of "a.b".
  EXPECT_EQ(gen_stem_length("a.b.c"), 3u);
  EXPECT_EQ(gen_stem_length("abc"), 3u);
  // Directory and extension are both ignored and either separator is accepted, but the stems are
  // compared with case.
  EXPECT_TRUE(gen_path_same_stem("d/a.c", "e\\a.h"));
  EXPECT_TRUE(gen_path_same_stem("a", "a.c"));
  EXPECT_FALSE(gen_path_same_stem("a.c", "A.c"));
  EXPECT_FALSE(gen_path_same_stem("ab.c", "a.c"));
}

TEST(PathExtensions, Derive) {
  // The result is the directory, the file name without its extension, the suffix and then the new
  // extension, with a dot added if it has none.
  expect_result(gen_path_derive("out", "src/file.c", "_x", ".o"), "out/file_x.o");
  expect_result(gen_path_derive(nullptr, "src/file.c", nullptr, "d"), "file.d");
  // The directory is simplified first, and a null extension leaves the old one removed.
  expect_result(gen_path_derive("o/../p", "a.b", nullptr, nullptr), "p/a");
  // Without a source path the last argument serves as the whole file name.
  expect_result(gen_path_derive("out", nullptr, nullptr, "x.o"), "out/x.o");
}

TEST(PathExtensions, SymbolFileNameFromEnvironment) {
  const char *saved = getenv("TALVOSYM");
  // Copied at once, because the pointer from getenv may not outlive the setenv and unsetenv calls
  // below.
  std::string saved_value = saved ? saved : "";
  unsetenv("TALVOSYM");
  expect_result(gen_symfile_name("prog.exe"), "prog.sym");
  // An empty value counts as unset, so the default ".sym" applies.
  setenv("TALVOSYM", "", 1);
  expect_result(gen_symfile_name("d/prog"), "d/prog.sym");
  setenv("TALVOSYM", ".dbg", 1);
  expect_result(gen_symfile_name("prog.exe"), "prog.dbg");
  if (saved)
    setenv("TALVOSYM", saved_value.c_str(), 1);
  else
    unsetenv("TALVOSYM");
}

}  // namespace
