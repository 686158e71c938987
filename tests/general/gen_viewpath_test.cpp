/*
 * Drives a layer that lays several directory trees (nodes) over one another, through its file
 * calls and its name functions. The nodes come from environment variables such as NVPATH, which
 * gen_viewpathing reads, so a test sets its variables first, then switches the layer on, then
 * makes its calls. Tests of text and switching run on a plain fixture; the later ones work on two
 * real trees with the working directory in node 0, so a relative name means node 0 first and a
 * lookup can fall through to n1. Layer state, environment and working directory belong to the
 * whole process, so the fixtures reset them before and after a test.
 */
#include "general/gen_viewpath.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gen_file_tree.h"
#include "gen_test_support.h"
#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_file.h"
#include "general/gen_init.h"
#include "general/gen_rootlist.h"

namespace {

// V_compath rewrites its argument in place, so the text goes into a writable buffer first. Of the
// two spare zero bytes one is the terminator; the other is needed when the result grows, as ""
// does when it becomes ".".
std::string compath(const std::string &path) {
  std::vector<char> buffer(path.begin(), path.end());
  buffer.resize(path.size() + 2, 0);
  V_compath(buffer.data());
  return buffer.data();
}

// Cleared before and after a test. A variable that a new test sets has to be listed here too, or
// its value leaks into the tests that follow.
const char *const kVariables[] = {"NVPATH",      "NVSRPATH",     "ZEB_VP_OFF",
                                  "ZEB_VP_SLOW", "ZEB_VP_DEBUG", "ZEB_VP_XSW"};

// Clears the view-path state and its variables, and puts the working directory back.
class ViewPathBase : public ::testing::Test {
protected:
  void SetUp() override {
    // With a null buffer getcwd allocates the result itself, so it is copied into cwd_ and freed
    // at once.
    char *cwd = getcwd(nullptr, 0);
    cwd_ = cwd;
    free(cwd);
    for (const char *name : kVariables)
      unsetenv(name);
    // The layer reads its variables once, so without this reset a later gen_viewpathing would not
    // see the values the test sets.
    gen_vp_test_reset();
  }
  void TearDown() override {
    gen_vp_test_reset();
    for (const char *name : kVariables)
      unsetenv(name);
    // Runs before the fixture's members are destroyed, so the process has left a test's temporary
    // tree by the time its FileTree goes away.
    gen_chdir_raw(cwd_.c_str());
  }
  std::string cwd_;
};

using ViewPathTextTest = ViewPathBase;

TEST_F(ViewPathTextTest, CanonicalPaths) {
  // A ".." cancels the ordinary component before it and stays when there is none. In "a/../.." the
  // first one removes "a" and the second is left over, giving "..". For an absolute path the
  // leftover is kept as well, so "/a/../.." gives "/..". A path that cancels out completely
  // becomes ".".
  const struct {
    const char *in, *out;
  } cases[] = {
      {"a/./b//c/", "a/b/c"},
      {"a/../..", ".."},
      {"", "."},
      {"/a/../..", "/.."},
      {"/", "/"},
      {"//x//", "/x"},
      {"./", "."},
      {"a/..", "."},
      {"../a/..", ".."},
      {"../../b", "../../b"},
      {"/a/b/../c/.", "/a/c"},
      {"a/b/../../c", "c"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(compath(c.in), c.out) << '"' << c.in << '"';

  // Too many components: reported, path unchanged.
  std::string many;
  // 129 components go past the limit. The text ends in a slash, which a successful call would have
  // dropped, so equality with the input shows that nothing was rewritten.
  for (int i = 0; i < 129; ++i)
    many += "d/";
  testing::internal::CaptureStderr();
  EXPECT_EQ(compath(many), many);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[V_compath]: too many directory components"),
            std::string::npos);
}

TEST_F(ViewPathTextTest, CanonicalAbsolutePathsForTheDirectoryChange) {
  // "." and ".." are resolved only until an ordinary component follows a resolved one.
  const struct {
    // In the first row the "." after "a" is dropped, but then the ordinary "b" follows and the
    // rest is copied as it stands, "../.." included; only doubled and trailing slashes still go.
    // In the second row "a" and "n0" are both cancelled, "b" follows, and so "./c" stays.
    const char *in, *out;
  } cases[] = {
      {"/n0//a/./b/../../c/", "/n0/a/b/../../c"},
      {"/n0/a/../../b/./c", "/b/./c"},
      {"/a/b/c/../..//d/../e", "/a/d/../e"},
      {"/../x", "/../x"},
      {"/a/..", "/"},
      {"/", "/"},
      {"///a//b", "/a/b"},
  };
  for (const auto &c : cases) {
    std::string text = c.in;
    // The function shortens the text inside the string's own buffer and the string keeps its old
    // size. The comparison therefore goes through c_str(), which stops at the new terminator.
    V2_compath(&text[0]);
    EXPECT_STREQ(text.c_str(), c.out) << c.in;
  }
  // The function ends the process for a relative path, so the call runs in a child process and the
  // exit code and message are checked from outside. The message is a regular expression, hence the
  // escaped brackets.
  EXPECT_EXIT(
      {
        char relative[] = "rel/x";
        V2_compath(relative);
      },
      ::testing::ExitedWithCode(1),
      "INTERNAL ERROR: libvp: chdir: compath2: \\(1\\) \\[rel/x\\] not absolute path");
}

TEST_F(ViewPathTextTest, StrcatListCutsToTheBuffer) {
  char buffer[8];
  EXPECT_STREQ(V_strcat_list(buffer, sizeof buffer, "ab", "cd", nullptr), "abcd");
  // Nine characters are offered to an 8-byte buffer: seven fit, "abcdefg", and the last byte holds
  // the terminator. The null pointer ends the argument list, so it must be passed even when there
  // are no strings.
  EXPECT_STREQ(V_strcat_list(buffer, sizeof buffer, "abc", "def", "ghi", nullptr), "abcdefg");
  EXPECT_STREQ(V_strcat_list(buffer, sizeof buffer, nullptr), "");
}

TEST_F(ViewPathTextTest, NotImplementedNodeQuery) {
  // Starts at a value other than 0, so that the check below proves the call wrote to it.
  int count = 7;
  testing::internal::CaptureStderr();
  EXPECT_EQ(gen_getviewpathnodes(&count, 0), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[gen_getviewpathnodes]: not implemented"),
            std::string::npos);
  EXPECT_EQ(count, 0);
}

using ViewPathControlTest = ViewPathBase;

TEST_F(ViewPathControlTest, WithoutVariablesEverythingPassesThrough) {
  FileTree tree;
  gen_viewpathing(2);
  EXPECT_FALSE(gen_vp_active());
  EXPECT_EQ(gen_getviewpath(), nullptr);
  // While the layer is off the caret has no special meaning and the name comes back unchanged.
  EXPECT_EQ(take(V_vpath_name("^/x", V_INTENT_READ)), "^/x");
  std::string file = tree.write("f", "x");
  gen_stat_rec status;
  EXPECT_EQ(gen_vp_stat(file.c_str(), &status), 0);
  EXPECT_EQ(gen_vp_access(file.c_str(), R_OK), 0);
  EXPECT_EQ(gen_vp_access(tree.path("missing").c_str(), F_OK), -1);
  EXPECT_EQ(gen_vp_unlink(tree.path("missing").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(gen_vp_unlink(file.c_str()), 0);
  EXPECT_EQ(V_node_relative("/x"), nullptr);
}

TEST_F(ViewPathControlTest, StartUpShutDownAndRootListAreConnected) {
  // Other modules reach the layer through these function pointers. The first block checks where
  // they point, the second starts and stops the layer through them alone.
  EXPECT_EQ(gen_init_viewpathing_hook, &gen_viewpathing);
  EXPECT_EQ(gen_destruct_vp_cleanup_hook, &gen_vp_cleanup);
  EXPECT_EQ(gen_init_file_hook, &gen_file_init_hook);
  EXPECT_EQ(gen_destruct_zeb_hook, &gen_destruct_zeb);
  EXPECT_EQ(gen_rootlist_vp_active_fn, &gen_vp_active);
  EXPECT_EQ(gen_rootlist_node_relative_fn, &V_node_relative);

  setenv("NVPATH", "/v/n0:/v/n1", 1);
  gen_init_viewpathing_hook(GEN_VP_FAST);
  EXPECT_TRUE(gen_vp_active());
  EXPECT_FALSE(gen_vp_slow());
  gen_destruct_vp_cleanup_hook();
  EXPECT_FALSE(gen_vp_active());
}

TEST_F(ViewPathControlTest, NodeListSplitsAtColonAndSemicolonAndKeepsDrives) {
  // Both separators divide the list and the empty entry in "::" is dropped. The colon after a
  // single drive letter belongs to the entry, so this text gives four nodes, not five.
  setenv("NVPATH", "/v/n0;/v/n1:/v/n2::C:\\work", 1);
  gen_viewpathing(2);
  ASSERT_TRUE(gen_vp_active());
  ASSERT_EQ(gen_vp_node_count(), 4);
  EXPECT_STREQ(gen_vp_node(0), "/v/n0");
  EXPECT_STREQ(gen_vp_node(1), "/v/n1");
  EXPECT_STREQ(gen_vp_node(2), "/v/n2");
  EXPECT_EQ(std::string(gen_vp_node(3)).substr(0, 2), "C:");
  // This is the text as it was set, not a list rebuilt from the nodes.
  EXPECT_STREQ(gen_getviewpath(), "/v/n0;/v/n1:/v/n2::C:\\work");
  EXPECT_FALSE(gen_vp_slow());

  // The environment is read once: off, then on again, finds no nodes.
  gen_viewpathing(0);
  EXPECT_FALSE(gen_vp_active());
  gen_viewpathing(2);
  EXPECT_FALSE(gen_vp_active());
}

TEST_F(ViewPathControlTest, EnvironmentOverridesAndIllegalModes) {
  setenv("NVPATH", "/v/n0:/v/n1", 1);
  setenv("ZEB_VP_OFF", "1", 1);
  gen_viewpathing(2);
  EXPECT_FALSE(gen_vp_active());

  // Without the reset the change from ZEB_VP_OFF to ZEB_VP_SLOW would go unnoticed, because the
  // environment has already been read.
  gen_vp_test_reset();
  unsetenv("ZEB_VP_OFF");
  setenv("ZEB_VP_SLOW", "1", 1);
  gen_viewpathing(2);
  EXPECT_TRUE(gen_vp_active());
  EXPECT_TRUE(gen_vp_slow());

  testing::internal::CaptureStderr();
  // A mode outside the accepted ones is reported and also switches off a layer that was running.
  gen_viewpathing(5);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Illegal viewpath option passed to gen_viewpathing"),
            std::string::npos);
  EXPECT_FALSE(gen_vp_active());

  gen_vp_test_reset();
  setenv("ZEB_VP_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  gen_viewpathing(1);
  std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_NE(trace.find("Viewpathing support is ON (SLOW)."), std::string::npos);
  // The trace counts nodes from 1, while gen_vp_node counts from 0: /v/n1 is node 2 here and index
  // 1 there.
  EXPECT_NE(trace.find("Adding viewpath node 2: /v/n1"), std::string::npos);
}

TEST_F(ViewPathControlTest, NodeRelativeParts) {
  // Only node 0, /v/work, counts: a path below /v/base gives null. The match must also end at a
  // component boundary, which is why /v/workshop/x is not "shop/x" inside the node.
  setenv("NVPATH", "/v/work:/v/base", 1);
  gen_viewpathing(2);
  ASSERT_TRUE(gen_vp_active());
  EXPECT_EQ(take(V_node_relative("/v/work/src")), "src");
  EXPECT_EQ(take(V_node_relative("/v/work")), ".");
  EXPECT_EQ(take(V_node_relative("/v/work//")), ".");
  // An absolute path is compared as written; a relative one is made canonical first.
  EXPECT_EQ(take(V_node_relative("/v/work/a/../b")), "a/../b");
  EXPECT_EQ(V_node_relative("/v/base/../work/x"), nullptr);
  EXPECT_EQ(V_node_relative("/v/workshop/x"), nullptr);
  EXPECT_EQ(V_node_relative("/v/base/x"), nullptr);
  // Case counts on this host.
  EXPECT_EQ(V_node_relative("/v/WORK/src"), nullptr);
}

TEST_F(ViewPathControlTest, AlternateRootIsTheNodeAsWritten) {
  FileTree tree;
  tree.mkdir("n0");
  // The directory x does not exist, so the file system could not resolve this path. The node still
  // comes out as n0, because ".." is worked out on the text.
  std::string written = tree.root() + "/x/../n0";
  setenv("NVPATH", written.c_str(), 1);
  gen_viewpathing(2);
  ASSERT_EQ(gen_vp_node_count(), 1);
  EXPECT_EQ(std::string(gen_vp_node(0)), tree.path("n0"));

  gen_vp_test_reset();
  // NVPATH is still set from the first half, so the second start reads the same text. The message
  // quotes it uncleaned, with "/x/..".
  setenv("ZEB_VP_XSW", "1", 1);
  setenv("ZEB_VP_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  gen_viewpathing(2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Ignoring alternate root: " + written),
            std::string::npos);
}

// Two nodes: n0 (the working tree, also the working directory) and n1 below it.
class ViewPathTest : public ViewPathBase {
protected:
  // The base class goes first: it remembers the working directory before this method changes it,
  // and clears the variables before NVPATH is set. The layer itself is left off, so a test can
  // still change the variables before it calls start.
  void SetUp() override {
    ViewPathBase::SetUp();
    ASSERT_FALSE(tree_.root().empty());
    n0_ = tree_.mkdir("n0");
    n1_ = tree_.mkdir("n1");
    setenv("NVPATH", (n0_ + ":" + n1_).c_str(), 1);
    ASSERT_EQ(gen_chdir_raw(n0_.c_str()), 0);
  }
  // Mode 1 is the slow mode and mode 2 the fast one, as the control tests show through
  // gen_vp_slow.
  void start(int mode) {
    gen_viewpathing(mode);
    ASSERT_TRUE(gen_vp_active());
  }
  FileTree tree_;
  std::string n0_, n1_;
};

TEST_F(ViewPathTest, ReadComesFromTheFirstNodeThatHasTheFile) {
  start(2);
  tree_.write("n1/lower", "from n1");
  tree_.write("n1/both", "n1 copy");
  tree_.write("n0/both", "n0 copy");
  FILE *stream = gen_vp_fopen("lower", "r");
  ASSERT_NE(stream, nullptr);
  char text[16] = {};
  EXPECT_EQ(fread(text, 1, sizeof text - 1, stream), 7u);
  EXPECT_STREQ(text, "from n1");
  gen_vp_fclose(stream);
  // Reading through the view copies nothing into node 0.
  EXPECT_FALSE(FileTree::exists(n0_ + "/lower"));

  // A name found in node 0 comes back as it was given, while one found lower down becomes a full
  // path in that node. An absolute name inside node 0 is looked up in the lower nodes in the same
  // way.
  EXPECT_EQ(take(V_vpath_name("both", V_INTENT_READ)), "both");
  EXPECT_EQ(take(V_vpath_name(std::string(n0_ + "/lower").c_str(), V_INTENT_READ)), n1_ + "/lower");
  EXPECT_EQ(gen_vp_fopen("nowhere", "r"), nullptr);
  EXPECT_EQ(errno, ENOENT);

  int fd = gen_vp_open("lower", O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  close(fd);
  gen_stat_rec status;
  EXPECT_EQ(gen_vp_stat("lower", &status), 0);
  EXPECT_EQ(status.size64, 7);
  EXPECT_EQ(gen_vp_stat("nowhere", &status), -1);
  EXPECT_EQ(gen_vp_access("lower", R_OK), 0);
  EXPECT_EQ(gen_vp_access("nowhere", R_OK), -1);
}

TEST_F(ViewPathTest, ReadWriteCopiesUpWithTheOwnersWriteBit) {
  start(2);
  // Fixes the mask so that the mode of the copy can be checked exactly: 0444 from the lower file
  // plus the owner's write bit 0200 is 0644.
  mode_t old = umask(022);
  tree_.write("n1/ro", "lower data", 0444);
  FILE *stream = gen_vp_fopen("ro", "r+");
  // Put back before the assertion, which leaves the test on failure and would otherwise leave the
  // changed mask behind.
  umask(old);
  ASSERT_NE(stream, nullptr);
  // "r+" does not truncate, so five new characters land on the start of the copied text: "lower
  // data" becomes "LOWER data" in n0, while n1 keeps its own.
  fputs("LOWER", stream);
  fclose(stream);
  EXPECT_EQ(FileTree::read(n0_ + "/ro"), "LOWER data");
  EXPECT_EQ(FileTree::read(n1_ + "/ro"), "lower data");
  EXPECT_EQ(FileTree::mode(n0_ + "/ro"), 0644u);

  // Directories on the way are made in node 0, however deep.
  tree_.mkdir("n1/a");
  tree_.mkdir("n1/a/b");
  tree_.write("n1/a/b/deep", "deep data");
  // There is no O_CREAT here, so the open can only succeed if the copy, with its directories a and
  // a/b, is in node 0 beforehand.
  int fd = gen_vp_open("a/b/deep", O_RDWR, 0);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(FileTree::read(n0_ + "/a/b/deep"), "deep data");
  // The file has already been copied by the open above; asking again is no error.
  EXPECT_EQ(V_copy_up("a/b/deep"), 0);
  EXPECT_EQ(V_copy_up("nowhere"), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(ViewPathTest, WriteOnlyCreatesInNodeZeroInFastModeAndCopiesInSlowMode) {
  start(2);
  tree_.write("n1/w", "old lower");
  // Mode "w" throws the old content away, so nothing is copied and the node-0 file starts out
  // empty.
  FILE *stream = gen_vp_fopen("w", "wb");
  ASSERT_NE(stream, nullptr);
  fclose(stream);
  EXPECT_EQ(FileTree::read(n0_ + "/w"), "");
  EXPECT_EQ(FileTree::read(n1_ + "/w"), "old lower");

  // Going straight from mode 2 to mode 1 keeps the nodes; a step through mode 0 would lose them.
  gen_viewpathing(1);
  ASSERT_TRUE(gen_vp_slow());
  tree_.write("n1/s", "slow lower");
  // Without O_TRUNC the old content still matters to the caller. In slow mode it is copied up even
  // though the file is opened for writing only.
  int fd = gen_vp_open("s", O_WRONLY, 0);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(FileTree::read(n0_ + "/s"), "slow lower");
}

// A copy-up that fails (the lower file cannot be read) fails the open instead of creating an empty
// node-0 file that would hide the lower one.
TEST_F(ViewPathTest, FailedCopyUpFailsTheOpen) {
  start(2);
  // On Linux this file can be opened, but reading from its start fails because nothing is mapped
  // at address 0. That makes the copy fail for root too, whom permission bits would not stop.
  tree_.symlink("/proc/self/mem", "n1/unreadable");
  EXPECT_EQ(gen_vp_fopen("unreadable", "a"), nullptr);
  EXPECT_FALSE(FileTree::exists(n0_ + "/unreadable"));
  EXPECT_EQ(gen_vp_open("unreadable", O_RDWR | O_CREAT, 0644), -1);
  EXPECT_FALSE(FileTree::exists(n0_ + "/unreadable"));
  EXPECT_EQ(V_copy_up("unreadable"), -1);

  // A reopen that fails so closes the stream it was given, as freopen does.
  FILE *reopened = fopen(tree_.write("n0/other", "x").c_str(), "r");
  ASSERT_NE(reopened, nullptr);
  // The descriptor is noted beforehand because the stream may not be touched after the reopen.
  // F_GETFD then fails if the descriptor has been closed.
  int fd = fileno(reopened);
  EXPECT_EQ(gen_vp_freopen("unreadable", "a", reopened), nullptr);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_FALSE(FileTree::exists(n0_ + "/unreadable"));

  // A file that no node has is simply created.
  FILE *stream = gen_vp_fopen("fresh", "a");
  ASSERT_NE(stream, nullptr);
  fclose(stream);
  EXPECT_TRUE(FileTree::exists(n0_ + "/fresh"));
}

TEST_F(ViewPathTest, AccessUnlinkAndStatOfALowerFile) {
  start(2);
  tree_.write("n1/only", "x");
  // Write access is granted for a file that only n1 has, since opening it for writing would first
  // copy it into node 0.
  EXPECT_EQ(gen_vp_access("only", W_OK), 0);
  EXPECT_EQ(gen_vp_access("only", R_OK), 0);
  EXPECT_EQ(gen_vp_access_nowrite("only", R_OK | W_OK), 0);
  EXPECT_EQ(gen_vp_access("nowhere", W_OK), -1);
  EXPECT_EQ(errno, ENOENT);
  // Removing a lower file is refused with EPERM and leaves it in place. A name that no node has
  // gives ENOENT instead, so callers can tell the two apart.
  EXPECT_EQ(gen_vp_unlink("only"), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_TRUE(FileTree::exists(n1_ + "/only"));
  gen_stat_rec status;
  EXPECT_EQ(gen_vp_stat("only", &status), 0);
  EXPECT_EQ(gen_vp_unlink("nowhere"), -1);
  EXPECT_EQ(errno, ENOENT);

  tree_.write("n0/mine", "y");
  EXPECT_EQ(gen_vp_unlink("mine"), 0);
}

TEST_F(ViewPathTest, CaretNamesNodeZero) {
  start(2);
  tree_.mkdir("n0/sub");
  // The working directory is moved below node 0, so a caret name and a plain relative name lead to
  // different places. "^/made" must turn up in n0, not in n0/sub.
  ASSERT_EQ(gen_chdir_raw(tree_.path("n0/sub").c_str()), 0);
  tree_.write("n0/top", "top");
  EXPECT_EQ(take(V_vpath_name("^", V_INTENT_READ)), n0_);
  EXPECT_EQ(take(V_vpath_name("^/top", V_INTENT_READ)), n0_ + "/top");
  FILE *stream = gen_vp_fopen("^/top", "r");
  ASSERT_NE(stream, nullptr);
  fclose(stream);
  EXPECT_EQ(gen_vp_access("^/top", R_OK), 0);
  int fd = gen_vp_creat("^/made", 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_TRUE(FileTree::exists(n0_ + "/made"));
}

TEST_F(ViewPathTest, CreatMakesAMissingParentThatALowerNodeHas) {
  start(2);
  tree_.mkdir("n1/d", 0750);
  // The parent d exists only in n1 and is made in node 0 first. The mode asks for execute bits,
  // but the new file gets none.
  int fd = gen_vp_creat("d/new", 0777);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_TRUE(FileTree::exists(n0_ + "/d/new"));
  EXPECT_EQ(FileTree::mode(n0_ + "/d/new") & 0111, 0u);
  EXPECT_EQ(FileTree::mode(n0_ + "/d") & 0700, 0700u);
  // No node has this parent, so it is not invented and the call fails as a plain creat would.
  EXPECT_EQ(gen_vp_creat("nodir/new", 0644), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(ViewPathTest, ChdirMakesALowerDirectoryInNodeZero) {
  start(2);
  tree_.mkdir("n1/lowdir");
  tree_.write("n1/plain", "x");
  // The directory is first made in node 0 and then entered there, so the process ends up in
  // n0/lowdir and not in the n1 directory that was found.
  ASSERT_EQ(gen_vp_chdir("lowdir"), 0);
  EXPECT_TRUE(FileTree::exists(n0_ + "/lowdir"));
  char *cwd = getcwd(nullptr, 0);
  EXPECT_EQ(std::string(cwd), n0_ + "/lowdir");
  free(cwd);
  EXPECT_EQ(std::string(gen_vp_cwd()), n0_ + "/lowdir");
  EXPECT_EQ(std::string(gen_getcwd()), n0_ + "/lowdir");

  ASSERT_EQ(gen_vp_chdir(".."), 0);
  EXPECT_EQ(std::string(gen_vp_cwd()), n0_);
  EXPECT_EQ(gen_vp_chdir("nowhere"), -1);
  EXPECT_EQ(errno, ENOENT);
  // The name is found in n1 but is a regular file, so the error differs from that for a missing
  // name.
  EXPECT_EQ(gen_vp_chdir("plain"), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(gen_vp_chdir(""), -1);
  ASSERT_EQ(gen_vp_chdir("^"), 0);
  EXPECT_EQ(std::string(gen_vp_cwd()), n0_);
}

TEST_F(ViewPathTest, MkdirTakesTheModeOfTheLowerDirectory) {
  start(2);
  tree_.mkdir("n1/m", 0750);
  // With an empty mask the mode reaches the new directory uncut, so 0750 must match exactly.
  mode_t old = umask(0);
  EXPECT_EQ(gen_vp_mkdir("m"), 0);
  umask(old);
  EXPECT_EQ(FileTree::mode(n0_ + "/m"), 0750u);
  // An existing directory counts as success here, unlike with the system's mkdir, which fails with
  // EEXIST.
  EXPECT_EQ(gen_vp_mkdir("m"), 0);
}

TEST_F(ViewPathTest, NodeZeroAndLowerNames) {
  start(2);
  tree_.write("n1/f", "x");
  // The mapping works on names alone: n0/f does not exist, yet it is the answer. V_lower_name
  // below does look at the files, so it finds f in n1 and gives null for g.
  EXPECT_EQ(take(V_node0_name(std::string(n1_ + "/f").c_str())), n0_ + "/f");
  EXPECT_EQ(take(V_node0_name(std::string(n0_ + "/f").c_str())), n0_ + "/f");
  EXPECT_EQ(V_node0_name("/elsewhere/f"), nullptr);
  // A node itself is not inside it.
  EXPECT_EQ(V_node0_name(n1_.c_str()), nullptr);
  EXPECT_EQ(V_lower_name(n0_.c_str()), nullptr);
  EXPECT_EQ(take(V_lower_name(std::string(n0_ + "/f").c_str())), n1_ + "/f");
  EXPECT_EQ(V_lower_name(std::string(n0_ + "/g").c_str()), nullptr);
}

TEST_F(ViewPathTest, StatInViewFindsALowerCounterpart) {
  start(2);
  tree_.mkdir("n1/sd");
  gen_stat_rec status;
  EXPECT_EQ(V_stat_in_view("sd", &status), 0);
  EXPECT_TRUE(S_ISDIR(status.mode));
  // The absolute name points into node 0, where sd is missing, and is answered from the same place
  // in n1.
  EXPECT_EQ(V_stat_in_view(std::string(n0_ + "/sd").c_str(), &status), 0);
  EXPECT_EQ(V_stat_in_view("nowhere", &status), -1);
}

TEST_F(ViewPathTest, SourceRootModePairsTrees) {
  // Removes what the fixture set, so that the nodes can come only from NVSRPATH.
  unsetenv("NVPATH");
  setenv("NVSRPATH", (n0_ + ":" + n1_).c_str(), 1);
  start(2);
  tree_.mkdir("n1/src");
  tree_.write("n1/src/f.c", "x");
  EXPECT_EQ(take(V_vpath_name("src/f.c", V_INTENT_READ)), n1_ + "/src/f.c");
  // A name that no node has comes back as a full path in node 0, even though n0 has no src
  // directory.
  EXPECT_EQ(take(V_vpath_name("src/none.c", V_INTENT_READ)), n0_ + "/src/none.c");
}

}  // namespace
