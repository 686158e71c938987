/*
 * Exercises file and directory operations on real files: type and permission queries, links,
 * creation, removal, renaming, moving, copying, times, comparison and identity. The tests build
 * their input through tree_, call the function with full paths or from inside the tree, and check
 * the disk with FileTree as well as the return value. Failures matter as much as successes, above
 * all that a refused operation leaves files alone. Calls that end the process on failure run under
 * EXPECT_EXIT, in a child process whose message is matched. The fixture puts back the working
 * directory and umask, which belong to the whole process.
 */
#include "general/gen_fileops.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "gen_file_tree.h"
#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_file.h"
#include "general/gen_viewpath.h"

namespace {

int64_t mtime_of(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_mtime) : -1;
}

class FileOpsTest : public FileTreeTest {
protected:
  void SetUp() override {
    // A fatal failure in a called function just returns from that function, so this wrapper is
    // what stops SetUp as well.
    ASSERT_NO_FATAL_FAILURE(FileTreeTest::SetUp());
    char *cwd = getcwd(nullptr, 0);
    cwd_ = cwd;
    free(cwd);
    // A fixed mask keeps the modes of created files the same wherever the tests run.
    old_umask_ = umask(022);
  }
  void TearDown() override {
    umask(old_umask_);
    // Leaves the tree before tree_ is destroyed and its directories are removed.
    gen_chdir_raw(cwd_.c_str());
    FileTreeTest::TearDown();
  }
  std::string cwd_;
  mode_t old_umask_ = 0;
};

TEST_F(FileOpsTest, FileTypes) {
  std::string dir = tree_.mkdir("d");
  std::string file = tree_.write("f", "x");
  std::string link = tree_.symlink(dir, "link_to_dir");
  // 1 is a directory, also through a link or with a trailing slash; 0 is anything else, even a
  // missing path; -1 is for no path at all.
  const std::pair<std::string, int> cases[] = {
      {"", -1}, {"/", 1}, {dir, 1}, {dir + "/", 1}, {file, 0}, {tree_.path("missing"), 0}, {link, 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(gen_file_type(c.first.c_str()), c.second) << c.first;
  EXPECT_EQ(gen_file_type(nullptr), -1);
  EXPECT_EQ(gen_is_directory(dir.c_str()), 1);
  EXPECT_EQ(gen_file_type_in(tree_.root().c_str(), "d"), 1);
  EXPECT_EQ(gen_file_type_in(tree_.root().c_str(), "f"), 0);

  EXPECT_TRUE(gen_dir_is_empty(dir.c_str()));
  EXPECT_FALSE(gen_is_empty_dir(tree_.root().c_str()));
  EXPECT_FALSE(gen_dir_is_empty(file.c_str()));
  EXPECT_TRUE(gen_is_vcs_name(".svn"));
  EXPECT_TRUE(gen_is_vcs_name("tvc.log"));
  EXPECT_FALSE(gen_is_vcs_name("cvs"));
  EXPECT_FALSE(gen_is_vcs_name(nullptr));
}

TEST_F(FileOpsTest, ExecutablesAreRegularFilesWithExecutePermission) {
  std::string tool = tree_.write("tool", "#!/bin/sh\n", 0755);
  std::string data = tree_.write("data.txt", "x", 0644);
  std::string dir = tree_.mkdir("bin");
  // There are three answers: 1 for an executable file, 0 for something else that exists, -1 when
  // nothing is there. The execute bits of a directory do not count, and tool.exe is not taken for
  // tool.
  EXPECT_EQ(gen_is_executable(tool.c_str()), 1);
  EXPECT_EQ(gen_is_executable(data.c_str()), 0);
  EXPECT_EQ(gen_is_executable(dir.c_str()), 0);
  EXPECT_EQ(gen_is_executable(tree_.path("tool.exe").c_str()), -1);
  EXPECT_EQ(gen_is_executable(""), -1);
  EXPECT_EQ(gen_is_executable(nullptr), -1);
}

TEST_F(FileOpsTest, SymbolicLinks) {
  std::string file = tree_.write("f", "x");
  std::string link = tree_.symlink("f", "l");
  std::string dangling = tree_.symlink("gone", "d");
  EXPECT_EQ(gen_is_symlink(link.c_str()), 1);
  EXPECT_EQ(gen_is_symlink(file.c_str()), 0);
  EXPECT_EQ(gen_is_symlink(nullptr), 0);
  char buffer[64];
  EXPECT_EQ(gen_readlink(link.c_str(), buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "f");
  EXPECT_EQ(gen_readlink(file.c_str(), buffer, sizeof buffer), -1);
  char full[1024];
  // The stored target f is relative, so it is joined to the directory of the link. The dangling
  // link resolves too, because the target need not exist.
  EXPECT_EQ(gen_resolve_link(link.c_str(), full, sizeof full), 1);
  EXPECT_EQ(std::string(full), file);
  EXPECT_EQ(gen_resolve_link(dangling.c_str(), full, sizeof full), 1);
  EXPECT_EQ(std::string(full), tree_.path("gone"));
  EXPECT_EQ(gen_resolve_link(file.c_str(), full, sizeof full), -1);
  // A short buffer gets the start of the path, three characters and the terminator, and the call
  // still reports 1.
  char tiny[4];
  EXPECT_EQ(gen_resolve_link(link.c_str(), tiny, sizeof tiny), 1);
  EXPECT_EQ(strlen(tiny), 3u);
}

TEST_F(FileOpsTest, SameFileComparesPathsCaseSensitivelyAndKnowsLinks) {
  std::string file = tree_.write("f", "x");
  std::string link = tree_.symlink(file, "alias");
  std::string dir = tree_.mkdir("sub");
  ASSERT_EQ(gen_chdir_raw(tree_.root().c_str()), 0);
  EXPECT_TRUE(gen_same_file_ex(nullptr, nullptr));
  EXPECT_FALSE(gen_same_file_ex("a", nullptr));
  EXPECT_TRUE(gen_same_file_ex("a/b", "a/b"));
  EXPECT_FALSE(gen_same_file_ex("a/b", "A/B"));
  EXPECT_TRUE(gen_same_file_ex("a/b", "a/b/"));
  EXPECT_TRUE(gen_same_file_ex("f", file.c_str()));
  EXPECT_TRUE(gen_same_file_ex("sub/../f", "f"));
  EXPECT_TRUE(gen_same_file(link.c_str(), file.c_str()));
  EXPECT_TRUE(gen_same_file("sub", (dir + "/").c_str()));
  EXPECT_FALSE(gen_same_file("f", "sub"));
  // The fast form works on cleaned-up full paths and does not see through a link, which
  // gen_same_file above does.
  EXPECT_FALSE(gen_same_file_fast(link.c_str(), file.c_str()));
  EXPECT_TRUE(gen_same_file_fast("sub/../f", "f"));
  EXPECT_TRUE(gen_same_file_fast("sub/", dir.c_str()));
}

TEST_F(FileOpsTest, SafeOpenStopsWithTheReason) {
  std::string dir = tree_.mkdir("adir");
  // fopen can open a directory for reading, so the refusal has to come from a check of its own.
  // The description is printed before the quoted path; without one the path stands alone and
  // unquoted.
  EXPECT_EXIT(gen_safe_fopen(dir.c_str(), "input file", "rb"), ::testing::ExitedWithCode(1),
              "Unable to open input file '" + dir + "' for input: Is a directory");
  EXPECT_EXIT(gen_safe_fopen(tree_.path("no/such").c_str(), nullptr, "w"), ::testing::ExitedWithCode(1),
              "Unable to open " + tree_.path("no/such") + " for output: No such file or directory");

  std::string file = tree_.write("log", "start;");
  FILE *stream = gen_safe_fopen(file.c_str(), "log", "ab");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(ftell(stream), 6);
  fputs("more", stream);
  EXPECT_EQ(gen_safe_fclose("log", nullptr, stream), 0);
  EXPECT_EQ(FileTree::read(file), "start;more");
}

TEST_F(FileOpsTest, SafeCloseReadAndWriteMessages) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(gen_safe_fclose("x", "input file", nullptr), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Attempt to close NULL file input file 'x'"),
            std::string::npos);

  std::string file = tree_.write("r", "ab");
  FILE *stream = fopen(file.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  char buffer[4];
  EXPECT_EQ(gen_safe_fread("r", nullptr, 1, 1, stream), -1);
  // Four bytes are asked for and two exist, so the short count comes back; the next read finds
  // nothing and returns 0 with a message.
  EXPECT_EQ(gen_safe_fread("r", buffer, 1, 4, stream), 2);
  testing::internal::CaptureStderr();
  EXPECT_EQ(gen_safe_fread(nullptr, buffer, 1, 1, stream), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error reading from file"), std::string::npos);
  // At the end of the file a record is still allocated, with its first byte zero, and the caller
  // frees it.
  char *record = static_cast<char *>(gen_safe_fread_alloc("r", stream, nullptr, 8));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record[0], 0);
  gen_free_fn(record);

  // Writing to a stream opened for reading fails.
  testing::internal::CaptureStderr();
  EXPECT_EQ(gen_safe_fwrite("r", "zz", 1, 2, stream), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error writing to 'r'"), std::string::npos);
  fclose(stream);
}

TEST_F(FileOpsTest, SafeSeeksStopOnFailure) {
  std::string file = tree_.write("s", "abc");
  FILE *stream = fopen(file.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  gen_safe_fseek("s", stream, 2, SEEK_SET);
  EXPECT_EQ(fgetc(stream), 'c');
  gen_safe_fseek64("s", stream, 1, SEEK_SET);
  EXPECT_EQ(fgetc(stream), 'b');
  // A failing seek ends the process, so it runs in a child. The plain form prints the offset in
  // decimal, the 64-bit form in hex, where -5 is 2^64 - 5, or 0xfffffffffffffffb.
  EXPECT_EXIT(gen_safe_fseek("s", stream, -5, SEEK_SET), ::testing::ExitedWithCode(1),
              "seek failed to -5 in 's': Invalid argument");
  EXPECT_EXIT(gen_safe_fseek64(nullptr, stream, -5, SEEK_SET), ::testing::ExitedWithCode(1),
              "seek failed to 0xfffffffffffffffb in file");
  fclose(stream);
}

TEST_F(FileOpsTest, PermissionTable) {
  using Fn = int (*)(const char *, int);
  // start is the mode on disk, mode the argument. An argument of 0 means work from the mode on
  // disk; another value replaces it as the base, so adding write to 0444 gives 0664 although the
  // file has 0600, and removing write from 0777 gives 0555.
  const struct {
    Fn fn;
    mode_t start;
    int mode;
    mode_t result;
  } cases[] = {
      {gen_chmod_remove_read, 0644, 0, 0200},  {gen_chmod_remove_write, 0666, 0, 0444},
      {gen_chmod_add_read, 0200, 0, 0640},     {gen_chmod_add_write, 0444, 0, 0664},
      {gen_chmod_add_rw, 0400, 0, 0660},       {gen_chmod_owner_write_only, 0466, 0, 0644},
      {gen_chmod_add_write, 0600, 0444, 0664}, {gen_chmod_remove_write, 0600, 0777, 0555},
  };
  for (const auto &c : cases) {
    std::string file = tree_.write("p", "", c.start);
    // The return value is the mode on disk before the change, even when another base was given.
    EXPECT_EQ(c.fn(file.c_str(), c.mode), static_cast<int>(c.start)) << std::oct << c.start;
    EXPECT_EQ(FileTree::mode(file), c.result) << std::oct << c.start << " -> " << c.result;
  }
  std::string file = tree_.write("p", "", 0644);
  // Owner and group get the execute bit, others do not: 0644 | 0110 = 0754.
  EXPECT_EQ(gen_chmod_add_exec(file.c_str()), 0644);
  EXPECT_EQ(FileTree::mode(file), 0754u);
  EXPECT_EQ(gen_chmod_add_write(tree_.path("missing").c_str(), 0), 0);
  int mode = 0;
  // A missing file gives 0, yet mode is still filled in, with 0664.
  EXPECT_EQ(gen_get_mode(tree_.path("missing").c_str(), &mode), 0);
  EXPECT_EQ(mode, 0664);

  std::string other = tree_.write("o", "", 0600);
  // The first path is changed and the second supplies the mode, which is also returned; a missing
  // second path gives 0.
  EXPECT_EQ(gen_copy_mode(other.c_str(), file.c_str()), 0754);
  EXPECT_EQ(FileTree::mode(other), 0754u);
  EXPECT_EQ(gen_copy_mode(other.c_str(), tree_.path("missing").c_str()), 0);
}

TEST_F(FileOpsTest, MakeDirectories) {
  std::string file = tree_.write("f", "");
  EXPECT_EQ(gen_mkdir(tree_.path("d").c_str(), 0755), 0);
  // A directory that is already there counts as success, but a regular file of that name, tried
  // below, gives EEXIST.
  EXPECT_EQ(gen_mkdir(tree_.path("d").c_str(), 0755), 0);
  EXPECT_EQ(gen_mkdir(tree_.path("e/").c_str(), 0755), 0);
  EXPECT_EQ(gen_file_type(tree_.path("e").c_str()), 1);
  EXPECT_EQ(gen_mkdir(file.c_str(), 0755), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(gen_mkdir(tree_.path("no/parent").c_str(), 0755), -1);

  gen_mkdir_p(tree_.path("a/b/c/").c_str(), 0755);
  EXPECT_EQ(gen_file_type(tree_.path("a/b/c").c_str()), 1);
  EXPECT_TRUE(gen_mkdir_p_checked(tree_.path("a/b").c_str(), 0755));
  EXPECT_TRUE(gen_mkdir_p_checked(tree_.path("x/y/z").c_str(), 0755));
  EXPECT_EQ(gen_file_type(tree_.path("x/y/z").c_str()), 1);
  // A regular file in the path cannot be passed, whereas an empty or null path has nothing to
  // create and succeeds.
  EXPECT_FALSE(gen_mkdir_p_checked((file + "/sub").c_str(), 0755));
  EXPECT_TRUE(gen_mkdir_p_checked("", 0755));
  EXPECT_TRUE(gen_mkdir_p_checked(nullptr, 0755));
}

// Links inside the tree are removed, never followed: the outside directory they point to survives,
// and a cycle of links ends the walk.
TEST_F(FileOpsTest, RemoveTreeNeverFollowsLinks) {
  std::string outside = tree_.mkdir("outside");
  tree_.write("outside/keep", "safe");
  tree_.mkdir("t");
  tree_.mkdir("t/sub");
  tree_.write("t/sub/f", "x");
  // The read-only mode must not stop the removal.
  tree_.write("t/ro", "x", 0444);
  tree_.symlink(outside, "t/to_outside");
  tree_.symlink(outside + "/keep", "t/sub/to_file");
  // up points to t, and so does loop, so following either would walk in circles.
  tree_.symlink("..", "t/sub/up");
  tree_.symlink(tree_.path("t"), "t/sub/loop");
  tree_.symlink("missing", "t/dangling");

  EXPECT_EQ(gen_remove_tree(tree_.path("t").c_str()), 0);
  EXPECT_FALSE(FileTree::exists(tree_.path("t")));
  EXPECT_EQ(FileTree::read(outside + "/keep"), "safe");

  // A link given as the tree itself: the link goes, its target stays.
  std::string link = tree_.symlink(outside, "link");
  // Emptying through a link is refused, because it would delete the contents of outside.
  EXPECT_EQ(gen_empty_dir(link.c_str()), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_TRUE(FileTree::exists(outside + "/keep"));
  EXPECT_EQ(gen_remove_tree(link.c_str()), 0);
  EXPECT_FALSE(FileTree::exists(link));
  EXPECT_TRUE(FileTree::exists(outside + "/keep"));

  EXPECT_EQ(gen_empty_dir(outside.c_str()), 0);
  EXPECT_TRUE(FileTree::exists(outside));
  EXPECT_FALSE(FileTree::exists(outside + "/keep"));
  EXPECT_EQ(gen_remove_tree(tree_.path("missing").c_str()), -1);
  std::string file = tree_.write("plain", "x");
  EXPECT_EQ(gen_remove_tree(file.c_str()), -1);
  EXPECT_TRUE(FileTree::exists(file));
}

TEST_F(FileOpsTest, RemoveFilesFilters) {
  tree_.mkdir("r");
  // The last two are version control names, which the unfiltered removal at the end must spare.
  for (const char *name : {"a.o", "b.o", "c.txt", "CVS", "tvc.log"})
    tree_.write(std::string("r/") + name, "x");
  tree_.mkdir("r/sub");
  tree_.write("r/sub/inner.o", "x");
  std::string dir = tree_.path("r");
  // The filter includes the dot and applies to this directory alone, so sub/inner.o stays.
  EXPECT_EQ(gen_remove_files_ext(dir.c_str(), ".o"), 0);
  EXPECT_FALSE(FileTree::exists(dir + "/a.o"));
  EXPECT_TRUE(FileTree::exists(dir + "/c.txt"));
  EXPECT_TRUE(FileTree::exists(dir + "/sub/inner.o"));

  tree_.write("r/d.txt", "x");
  tree_.write("r/e.txt", "x");
  // Makes the relative name d.txt refer to the file in this directory. The other kept name is a
  // full path, and the null between them is skipped rather than ending the list.
  ASSERT_EQ(gen_chdir_raw(dir.c_str()), 0);
  EXPECT_EQ(gen_remove_files_except(dir.c_str(), "d.txt", nullptr, (dir + "/e.txt").c_str()), 0);
  EXPECT_TRUE(FileTree::exists(dir + "/d.txt"));
  EXPECT_TRUE(FileTree::exists(dir + "/e.txt"));
  EXPECT_FALSE(FileTree::exists(dir + "/c.txt"));

  EXPECT_EQ(gen_remove_files(dir.c_str()), 0);
  EXPECT_FALSE(FileTree::exists(dir + "/d.txt"));
  EXPECT_TRUE(FileTree::exists(dir + "/CVS"));
  EXPECT_TRUE(FileTree::exists(dir + "/tvc.log"));
  EXPECT_TRUE(FileTree::exists(dir + "/sub"));
}

TEST_F(FileOpsTest, RemoveFile) {
  std::string dir = tree_.mkdir("d");
  std::string ro = tree_.write("ro", "x", 0444);
  std::string link = tree_.symlink(dir, "l");
  EXPECT_EQ(gen_remove_file(dir.c_str()), -1);
  EXPECT_EQ(gen_remove_file(tree_.path("missing").c_str()), -1);
  // Unlinking depends on the permissions of the directory, so a read-only file can go.
  EXPECT_EQ(gen_remove_file(ro.c_str()), 0);
  EXPECT_FALSE(FileTree::exists(ro));
  EXPECT_EQ(gen_remove_file(link.c_str()), 0);
  EXPECT_FALSE(FileTree::exists(link));
  EXPECT_TRUE(FileTree::exists(dir));
}

TEST_F(FileOpsTest, RenameReplacesAndAFailedRenameKeepsTheTarget) {
  std::string from = tree_.write("from", "new");
  std::string to = tree_.write("to", "old");
  std::string dir = tree_.mkdir("d");
  // A directory is refused both as target and as source, whereas plain rename can move one.
  EXPECT_EQ(gen_rename(from.c_str(), dir.c_str()), -1);
  EXPECT_EQ(gen_rename(dir.c_str(), tree_.path("x").c_str()), -1);
  EXPECT_EQ(gen_rename(tree_.path("missing").c_str(), to.c_str()), -1);
  EXPECT_EQ(FileTree::read(to), "old");
  EXPECT_EQ(gen_rename(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(FileTree::read(to), "new");
  EXPECT_FALSE(FileTree::exists(from));
  EXPECT_EQ(gen_rename_transacted(to.c_str(), from.c_str()), 0);
  EXPECT_EQ(FileTree::read(from), "new");
}

// Across file systems rename fails (EXDEV): the target is kept, and a move copies instead.
TEST_F(FileOpsTest, CrossDeviceRenameKeepsTheTargetAndMoveCopies) {
  struct stat shm, here;
  // Needs a directory on another device, else the rename would simply succeed.
  if (stat("/dev/shm", &shm) != 0 || stat(tree_.root().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
    GTEST_SKIP() << "no second file system at hand";
  // An array, because mkdtemp writes the chosen name into it.
  char pattern[] = "/dev/shm/gen_file_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string other = pattern;
  std::string from = tree_.write("from", "moved data", 0640);
  std::string to = other + "/to";
  FILE *stream = fopen(to.c_str(), "w");
  ASSERT_NE(stream, nullptr);
  fputs("existing", stream);
  fclose(stream);

  EXPECT_EQ(gen_rename(from.c_str(), to.c_str()), -1);
  EXPECT_EQ(errno, EXDEV);
  EXPECT_EQ(FileTree::read(to), "existing");
  // The move replaces the existing target, carries the mode over and removes the source.
  EXPECT_EQ(gen_move_file(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(FileTree::read(to), "moved data");
  EXPECT_EQ(FileTree::mode(to), 0640u);
  EXPECT_FALSE(FileTree::exists(from));
  // This directory lies outside tree_, so the test removes it itself.
  unlink(to.c_str());
  rmdir(other.c_str());
}

TEST_F(FileOpsTest, MoveFilesByExtension) {
  tree_.mkdir("src");
  tree_.mkdir("dst");
  tree_.write("src/a.c", "a");
  tree_.write("src/b.h", "b");
  tree_.mkdir("src/sub.c");
  // The extension is given without its dot here. The directory sub.c matches by name but stays, as
  // this call moves files.
  EXPECT_EQ(gen_move_files(tree_.path("src").c_str(), tree_.path("dst").c_str(), "c"), 0);
  EXPECT_EQ(FileTree::read(tree_.path("dst/a.c")), "a");
  EXPECT_TRUE(FileTree::exists(tree_.path("src/b.h")));
  EXPECT_TRUE(FileTree::exists(tree_.path("src/sub.c")));
  EXPECT_EQ(gen_move_files(tree_.path("src").c_str(), tree_.path("dst").c_str(), "*"), 0);
  EXPECT_EQ(FileTree::read(tree_.path("dst/b.h")), "b");
}

TEST_F(FileOpsTest, CopyForms) {
  std::string from = tree_.write("from", "data", 0640);
  std::string to = tree_.path("to");
  EXPECT_EQ(gen_copy_file_raw(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(FileTree::read(to), "data");
  EXPECT_EQ(FileTree::mode(to), 0640u);
  // A forced copy does not delete a directory in its way.
  std::string dir = tree_.mkdir("dir");
  EXPECT_EQ(gen_copy_file_force(from.c_str(), dir.c_str()), -1);
  EXPECT_TRUE(FileTree::exists(dir));
  EXPECT_EQ(gen_copy_file_force(tree_.path("missing").c_str(), to.c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(gen_copy_file_force(from.c_str(), tree_.path("again").c_str()), 0);
}

TEST_F(FileOpsTest, TouchAndFileTimes) {
  std::string file = tree_.path("t");
  EXPECT_EQ(gen_touch(file.c_str()), 0);
  EXPECT_TRUE(FileTree::exists(file));
  // The access time comes first, then the modification time. A time far in the past lets the later
  // touch show a newer one without waiting.
  EXPECT_EQ(gen_set_file_times(file.c_str(), 1000000000, 1000000500, false), 0);
  EXPECT_EQ(mtime_of(file), 1000000500);
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(static_cast<int64_t>(info.st_atime), 1000000000);
  EXPECT_EQ(gen_touch(file.c_str()), 0);
  EXPECT_GT(mtime_of(file), 1000000500);
  EXPECT_EQ(gen_set_file_times(file.c_str(), 0, 0, true), 0);
  EXPECT_EQ(gen_touch(tree_.path("no/dir").c_str()), -1);
}

TEST_F(FileOpsTest, CompareFiles) {
  std::string big(20000, 'x');
  std::string changed = big;
  // A difference in the last byte can be found only by comparing the files to the end.
  changed[19999] = 'y';
  std::string a = tree_.write("a", big);
  std::string b = tree_.write("b", big);
  std::string c = tree_.write("c", changed);
  std::string d = tree_.write("d", "short");
  // 0 is equal, 1 different, also in length, and -1 an error.
  EXPECT_EQ(gen_compare_files(a.c_str(), b.c_str()), 0);
  EXPECT_EQ(gen_compare_files(a.c_str(), c.c_str()), 1);
  EXPECT_EQ(gen_compare_files(a.c_str(), d.c_str()), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(gen_compare_files(a.c_str(), tree_.path("missing").c_str()), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not open file: " + tree_.path("missing")),
            std::string::npos);
  // Directories can be opened but not read: a read error ends the comparison.
  std::string d1 = tree_.mkdir("d1"), d2 = tree_.mkdir("d2");
  EXPECT_EQ(gen_compare_files(d1.c_str(), d2.c_str()), -1);
}

TEST_F(FileOpsTest, TruncateAndFileIdentity) {
  std::string file = tree_.write("t", "0123456789");
  EXPECT_EQ(gen_truncate_file(file.c_str(), 3), 0);
  EXPECT_EQ(FileTree::read(file), "012");
  EXPECT_EQ(gen_truncate_file(tree_.path("missing").c_str(), 3), -1);
  int fd = open(file.c_str(), O_RDWR);
  EXPECT_EQ(gen_ftruncate(fd, 1), 0);
  EXPECT_EQ(gen_ftruncate(fd, -1), -1);
  close(fd);
  EXPECT_EQ(FileTree::read(file), "0");

  ASSERT_EQ(gen_chdir_raw(tree_.root().c_str()), 0);
  // The copy stays usable across the following gen_file_id calls and is released with gen_free_fn.
  gen_file_id_rec *first = gen_file_id_copy(gen_file_id("t"));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(gen_file_id_equal(first, gen_file_id(file.c_str())));
  EXPECT_TRUE(gen_file_id_equal(first, gen_file_id("./x/../t")));
  EXPECT_FALSE(gen_file_id_equal(first, gen_file_id("u")));
  EXPECT_FALSE(gen_file_id_equal(first, nullptr));
  EXPECT_EQ(gen_file_id_copy(nullptr), nullptr);
  // h1 counts only the first 15 bytes: "/a" + 13 more share it whatever follows.
  gen_file_id_rec *long_a = gen_file_id_copy(gen_file_id("/aaaaaaaaaaaaaaaaaaaa1"));
  const gen_file_id_rec *long_b = gen_file_id("/aaaaaaaaaaaaaaaaaaaa2");
  EXPECT_EQ(long_a->h1, long_b->h1);
  EXPECT_NE(long_a->h2, long_b->h2);
  const gen_file_id_rec *ab = gen_file_id("/ab");
  // The sum so far is multiplied by 53 before the next byte is added: '/' is 47, 47 * 53 + 97 =
  // 2588, and 2588 * 53 + 98 = 137262.
  EXPECT_EQ(ab->h2, ((uint32_t{'/'} * 53 + 'a') * 53) + 'b');
  gen_free_fn(first);
  gen_free_fn(long_a);
}

// Files of a lower view-path node: removal is refused, a touch copies the file up first.
TEST_F(FileOpsTest, OperationsThroughTheViewPaths) {
  std::string n0 = tree_.mkdir("n0"), n1 = tree_.mkdir("n1");
  tree_.write("n1/lower", "lower");
  tree_.mkdir("n1/ldir");
  // n0 comes first and n1 lies below it. The variable is set before view-pathing is switched on,
  // and the relative names below are looked up from n0.
  setenv("NVPATH", (n0 + ":" + n1).c_str(), 1);
  ASSERT_EQ(gen_chdir_raw(n0.c_str()), 0);
  gen_viewpathing(2);
  ASSERT_TRUE(gen_vp_active());
  // ldir exists in n1 alone, yet its relative name is found from n0.
  EXPECT_EQ(gen_file_type("ldir"), 1);
  // lower is still just in n1 at this point, and a lower node is not to be changed through n0.
  EXPECT_EQ(gen_remove_file("lower"), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(gen_touch("lower"), 0);
  EXPECT_EQ(FileTree::read(n0 + "/lower"), "lower");
  // Both nodes now hold a file with equal content, so the touch left the original in n1 as it was.
  EXPECT_EQ(gen_compare_files("lower", (n1 + "/lower").c_str()), 0);
  gen_vp_test_reset();
  unsetenv("NVPATH");
}

}  // namespace
