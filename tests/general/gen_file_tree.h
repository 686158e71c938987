// A temporary directory tree for file tests, removed afterwards without following links.
#pragma once
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "general/gen_viewpath.h"
#include "support/temp_dir.h"

// If the directory cannot be made, root_ stays empty and FileTreeTest::SetUp stops the test. The
// creating calls return the full path whether or not they succeeded, so a failed step shows up in
// the checks of the test.
class FileTree {
public:
  FileTree() {
    std::string made = make_test_temp_dir("gen_file_");
    if (!made.empty()) {
      // Resolves links in the temporary path, so that root_ compares equal to paths built from
      // getcwd.
      char *real = realpath(made.c_str(), nullptr);
      root_ = real ? real : made;
      free(real);
    }
  }
  ~FileTree() {
    if (!root_.empty())
      nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  }
  FileTree(const FileTree &) = delete;
  FileTree &operator=(const FileTree &) = delete;

  const std::string &root() const { return root_; }
  std::string path(const std::string &relative) const {
    return relative.empty() ? root_ : root_ + "/" + relative;
  }

  std::string write(const std::string &relative, const std::string &content, mode_t mode = 0644) const {
    std::string full = path(relative);
    {
      std::ofstream out(full, std::ios::binary | std::ios::trunc);
      out << content;
    }
    // Done after the stream has closed, so read-only modes are possible, and the mode is set
    // exactly, unaffected by the umask.
    chmod(full.c_str(), mode);
    return full;
  }
  std::string mkdir(const std::string &relative, mode_t mode = 0755) const {
    std::string full = path(relative);
    ::mkdir(full.c_str(), mode);
    return full;
  }
  // target is stored as given, so a relative one counts from the directory of the link.
  std::string symlink(const std::string &target, const std::string &relative) const {
    std::string full = path(relative);
    ::symlink(target.c_str(), full.c_str());
    return full;
  }

  static std::string read(const std::string &full) {
    std::ifstream in(full, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // lstat sees the link itself, so a dangling link exists.
  static bool exists(const std::string &full) {
    struct stat info;
    return lstat(full.c_str(), &info) == 0;
  }
  static mode_t mode(const std::string &full) {
    struct stat info;
    return stat(full.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
  }

private:
  static int remove_entry(const char *p, const struct stat *, int kind, struct FTW *) {
    // Depth-first order reports a directory as FTW_DP after its contents, so rmdir can find it
    // empty.
    if (kind == FTW_DP)
      rmdir(p);
    else
      unlink(p);
    return 0;
  }
  std::string root_;
};

// A test on a fresh tree with view-pathing off: NVPATH and NVSRPATH unset and the view-path state
// reset before the test, and the state reset again after it.
class FileTreeTest : public ::testing::Test {
protected:
  void SetUp() override {
    unsetenv("NVPATH");
    unsetenv("NVSRPATH");
    gen_vp_test_reset();
    ASSERT_FALSE(tree_.root().empty());
  }
  void TearDown() override { gen_vp_test_reset(); }
  // Destroyed after TearDown, which is when the files go.
  FileTree tree_;
};
