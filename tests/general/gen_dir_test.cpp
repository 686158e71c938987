#include "general/gen_dir.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gen_file_tree.h"
#include "gen_test_support.h"
#include "general/gen_core.h"

namespace {

using Names = std::vector<std::string>;

// root/
//   a.txt b.TXT c.o noext          files
//   CVS/in_vcs.h cvs/ .svn/        version-control names and a look-alike
//   m0/dup.h m0/tool (0644)  m1/dup.h m1/tool (0755)
//   sub/deep/target.h sub/target.h/ (a directory) sub/up -> ..
//   self -> .  file_link -> a.txt  dir_link -> sub  outside_link -> <outside dir with hidden.h>
class DirTree : public ::testing::Test {
protected:
  void SetUp() override {
    base_ = tree_.root();
    ASSERT_FALSE(base_.empty());
    root_ = base_ + "/root";
    for (const char *d : {"", "/CVS", "/cvs", "/.svn", "/m1", "/m0", "/sub", "/sub/deep", "/sub/target.h"})
      ASSERT_EQ(mkdir((root_ + d).c_str(), 0755), 0) << d;
    ASSERT_EQ(mkdir((base_ + "/outside").c_str(), 0755), 0);
    for (const char *f : {"/a.txt", "/b.TXT", "/c.o", "/noext", "/CVS/in_vcs.h", "/m1/dup.h", "/m0/dup.h",
                          "/sub/deep/target.h"})
      touch(root_ + f, 0644);
    touch(root_ + "/m0/tool", 0644);
    touch(root_ + "/m1/tool", 0755);
    touch(base_ + "/outside/hidden.h", 0644);
    link_to("..", "/sub/up");
    link_to(".", "/self");
    link_to("a.txt", "/file_link");
    link_to("sub", "/dir_link");
    link_to((base_ + "/outside").c_str(), "/outside_link");
  }
  void touch(const std::string &path, mode_t mode) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    ASSERT_GE(fd, 0) << path;
    close(fd);
    chmod(path.c_str(), mode);
  }
  void link_to(const char *target, const char *at) {
    ASSERT_EQ(symlink(target, (root_ + at).c_str()), 0) << at;
  }

  FileTree tree_;
  std::string base_, root_;
};

Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DirTree, Filters) {
  const Names all_files = {"a.txt", "b.TXT", "c.o", "dir_link", "file_link", "noext", "outside_link", "self"};
  const Names dirs = {".svn", "CVS", "cvs", "m0", "m1", "sub"};
  Names everything = all_files;
  everything.insert(everything.end(), dirs.begin(), dirs.end());
  struct Case {
    const char *label;
    bool skip_files;
    const char *extension;
    bool skip_dirs, skip_dots, skip_vcs;
    Names want;
  } cases[] = {
      {"defaults", false, nullptr, false, true, false, everything},
      {"directories only", true, nullptr, false, true, false, dirs},
      {"extension, caseless",
       false,
       "txt",
       false,
       true,
       false,
       {"a.txt", "b.TXT", ".svn", "CVS", "cvs", "m0", "m1", "sub"}},
      {"extension with dot, files only", false, ".TXT", true, true, false, {"a.txt", "b.TXT"}},
      {"version-control directories skipped", true, nullptr, false, true, true, {"cvs", "m0", "m1", "sub"}},
      {"dot entries kept",
       true,
       nullptr,
       false,
       false,
       false,
       {".", "..", ".svn", "CVS", "cvs", "m0", "m1", "sub"}},
      {"nothing", true, nullptr, true, true, false, {}},
  };
  for (const Case &c : cases) {
    gen_dir_iter it;
    ASSERT_TRUE(gen_dir_open(&it, root_.c_str()));
    gen_dir_set_filter(&it, c.skip_files, c.extension);
    gen_dir_set_options(&it, c.skip_dirs, c.skip_dots, c.skip_vcs);
    Names got;
    while (const char *name = gen_dir_next(&it)) {
      got.emplace_back(name);
      EXPECT_EQ(std::string(it.path), root_ + "/" + name);
    }
    EXPECT_EQ(gen_dir_next(&it), nullptr) << "stays at the end";
    gen_dir_close(&it);
    EXPECT_EQ(sorted(got), sorted(c.want)) << c.label;
  }
}

TEST_F(DirTree, LinksAreEntriesOfTheirOwn) {
  gen_dir_iter it;
  ASSERT_TRUE(gen_dir_open(&it, root_.c_str()));
  int seen = 0;
  bool dots = false;
  while (const char *name = gen_dir_read(&it)) {
    std::string n(name);
    if (n == ".")
      dots = true;
    if (n == "dir_link" || n == "self" || n == "file_link") {
      EXPECT_FALSE(it.is_dir) << n;
      EXPECT_TRUE(it.is_link) << n;
      ++seen;
    }
    if (n == "sub") {
      EXPECT_TRUE(it.is_dir);
      EXPECT_FALSE(it.is_link);
    }
  }
  EXPECT_TRUE(dots) << "the raw step does not filter";
  EXPECT_EQ(seen, 3);
  gen_dir_close(&it);
}

TEST_F(DirTree, OpenRefusesWhatIsNotADirectory) {
  gen_dir_iter it;
  for (const std::string &path : {std::string(), root_ + "/missing", root_ + "/a.txt"}) {
    EXPECT_FALSE(gen_dir_open(&it, path.empty() ? nullptr : path.c_str())) << path;
    EXPECT_EQ(gen_dir_next(&it), nullptr);
    gen_dir_close(&it);
  }
  // Opening through a link to a directory is allowed: the caller named it.
  ASSERT_TRUE(gen_dir_open(&it, (root_ + "/dir_link").c_str()));
  gen_dir_close(&it);
  gen_dir_close(&it);
  EXPECT_EQ(gen_dir_next(&it), nullptr);
}

TEST_F(DirTree, ListCountsEveryEntryButDots) {
  char **names = nullptr;
  int count = gen_dir_list(root_.c_str(), &names);
  ASSERT_EQ(count, 14);
  ASSERT_NE(names, nullptr);
  Names got;
  for (int i = 0; names[i]; ++i) {
    got.emplace_back(names[i]);
    gen_free_fn(names[i]);
  }
  gen_free_fn(names);
  EXPECT_EQ(got.size(), 14u);
  EXPECT_TRUE(std::find(got.begin(), got.end(), "CVS") != got.end());
  EXPECT_EQ(gen_dir_list(root_.c_str(), nullptr), 14);

  names = reinterpret_cast<char **>(1);
  EXPECT_EQ(gen_dir_list((root_ + "/a.txt").c_str(), &names), 0);
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(gen_dir_list(nullptr, nullptr), 0);

  // An empty directory gives an empty, terminated array; a large one grows past the first 32.
  std::string big = base_ + "/big";
  ASSERT_EQ(mkdir(big.c_str(), 0755), 0);
  EXPECT_EQ(gen_dir_list(big.c_str(), &names), 0);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names[0], nullptr);
  gen_free_fn(names);
  for (int i = 0; i < 100; ++i)
    touch(big + "/f" + std::to_string(i), 0644);
  EXPECT_EQ(gen_dir_list(big.c_str(), &names), 100);
  int n = 0;
  for (; names[n]; ++n)
    gen_free_fn(names[n]);
  gen_free_fn(names);
  EXPECT_EQ(n, 100);
}

TEST_F(DirTree, RecursiveFind) {
  struct Case {
    const char *name;
    int mode;
    bool recurse;
    const char *want;  // below root, or null
  } cases[] = {
      {"target.h", F_OK, true, "/sub/deep/target.h"},  // sub/target.h is a directory and does not count
      {"target.h", F_OK, false, nullptr},
      {"a.txt", R_OK, false, "/a.txt"},
      {"dup.h", F_OK, true, "/m0/dup.h"},          // depth first in name order
      {"tool", X_OK, true, "/m1/tool"},            // the access mode decides
      {"in_vcs.h", F_OK, true, "/CVS/in_vcs.h"},   // version-control directories are searched
      {"hidden.h", F_OK, true, nullptr},           // only behind a link to a directory
      {"nothing", F_OK, true, nullptr},            // the link cycles do not loop
      {"sub/deep/target.h", F_OK, true, nullptr},  // not a plain name
  };
  for (const Case &c : cases) {
    std::string want = c.want ? root_ + c.want : "(null)";
    EXPECT_EQ(take(gen_find_file_recursive(root_.c_str(), c.name, c.mode, c.recurse)), want) << c.name;
  }
  EXPECT_EQ(take(gen_find_file_recursive(nullptr, "a.txt", F_OK, true)), "(null)");
  EXPECT_EQ(take(gen_find_file_recursive((root_ + "/a.txt").c_str(), "a.txt", F_OK, true)), "(null)");
  EXPECT_EQ(take(gen_find_file_recursive(root_.c_str(), nullptr, F_OK, true)), "(null)");
}

void set_times(const std::string &path, int64_t atime, int64_t mtime) {
  struct timespec times[2] = {{static_cast<time_t>(atime), 0}, {static_cast<time_t>(mtime), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(DirTree, FileTimes) {
  std::string a = root_ + "/a.txt", b = root_ + "/c.o", missing = root_ + "/missing";
  set_times(a, 500, 1000);
  set_times(b, 700, 2000);
  struct Case {
    std::string x, y;
    int want;
  } newer[] = {{b, a, 1}, {a, b, 0}, {a, a, 0}, {missing, a, -1}, {a, missing, 1}};
  for (const Case &c : newer)
    EXPECT_EQ(gen_is_newer(c.x.c_str(), c.y.c_str()), c.want) << c.x << " vs " << c.y;

  EXPECT_EQ(gen_is_newer_than(b.c_str(), 1999), 1);
  EXPECT_EQ(gen_is_newer_than(b.c_str(), 2000), 0);
  EXPECT_EQ(gen_is_newer_than(missing.c_str(), 0), -1);
  set_times(b, 700, 4102444800LL);  // past 2038
  EXPECT_EQ(gen_is_newer_than(b.c_str(), 4102444799LL), 1);

  errno = 77;
  EXPECT_EQ(gen_copy_file_times(b.c_str(), a.c_str()), 0);
  EXPECT_EQ(errno, 77);
  struct stat st;
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, static_cast<time_t>(4102444800LL));
  EXPECT_EQ(st.st_atime, 700);
  EXPECT_EQ(gen_copy_file_times(missing.c_str(), a.c_str()), -1);
  EXPECT_EQ(errno, 77);
}

TEST_F(DirTree, ExistsKeepsErrno) {
  errno = 55;
  EXPECT_TRUE(gen_exists(root_.c_str()));
  EXPECT_TRUE(gen_exists((root_ + "/file_link").c_str()));
  EXPECT_FALSE(gen_exists((root_ + "/missing").c_str()));
  EXPECT_FALSE(gen_exists(nullptr));
  EXPECT_EQ(errno, 55);
}

}  // namespace
