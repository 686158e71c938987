// Install layouts, configuration and user directories, and the search orders over them.
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "gen_capture.h"
#include "gen_file_tree.h"
#include "gen_test_support.h"
#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_env.h"
#include "general/gen_format.h"
#include "general/gen_installdir.h"
#include "general/gen_msg.h"

namespace {

// A fresh tree whose bin/ is the program directory; every cache of the installation is forgotten
// before and after.
class InstallTree : public FileTreeTest {
protected:
  // The base fixture goes first because it supplies tree_. The reset then runs before a test names
  // its program directory, so an answer cached by an earlier test can't leak into this one.
  void SetUp() override {
    FileTreeTest::SetUp();
    gen_installdir_test_reset();
    // Only creates bin/ and keeps its path. A test calls use_program_dir itself, usually after
    // laying out the files that decide which kind of installation bin/ is.
    prog_ = tree_.mkdir("bin");
  }
  // Caches are dropped while the tree is still the fixture's, so no remembered path points into it
  // once the base fixture has finished.
  void TearDown() override {
    gen_installdir_test_reset();
    gen_dirs_reset_caches();
    FileTreeTest::TearDown();
  }
  void use_program_dir(const std::string &dir) { gen_set_progdir(dir.c_str()); }
  std::string prog_;
  // As a member it is constructed before SetUp and destroyed after TearDown, so it covers the
  // whole test. A scope for the same variable opened inside a test nests within it and ends
  // earlier.
  EnvScope no_cfg_env_{"ZEB_VAL_CFG_DIR", nullptr};
};

TEST_F(InstallTree, InstalledLayout) {
  tree_.mkdir("bin/target");
  tree_.mkdir("bin/defaults");
  use_program_dir(prog_);
  EXPECT_FALSE(gen_is_source_tree());
  for (int type : {2, 3, 4})
    EXPECT_STREQ(gen_getinstalldir(type), prog_.c_str()) << type;
  // bin/config is never created here: the getter composes the path without requiring the directory
  // to exist.
  EXPECT_EQ(std::string(gen_getinstallconfigdir(4)), prog_ + "/config");
  EXPECT_EQ(std::string(gen_getinstallconfigdir_talvo()), prog_ + "/config");
  EXPECT_EQ(std::string(gen_getsitedefaultconfigdir(2)), prog_ + "/defaults");
  EXPECT_EQ(std::string(gen_getdefaultconfigdir(3)), prog_ + "/defaults");
  EXPECT_EQ(std::string(gen_gettargetdir()), prog_ + "/target");
  EXPECT_STREQ(gen_getinstallprogdir(), prog_.c_str());
  EXPECT_EQ(take(gen_progdir_file("x.txt")), prog_ + "/x.txt");
  EXPECT_FALSE(gen_is_rtos_install());
  EXPECT_FALSE(gen_set_installdir(tree_.root().c_str()));  // only on an RTOS installation
}

// Here bin/ holds neither target/ nor defaults/, while its sibling src/ holds the target and
// configuration directories. The directory getters then answer from ../src instead of from bin/.
TEST_F(InstallTree, BuildTreeLayout) {
  tree_.mkdir("src");
  tree_.mkdir("src/target");
  tree_.mkdir("src/configuration");
  tree_.mkdir("src/configuration/defaults");
  tree_.write("src/configuration/defaults/.ide_sequence", "1\n");
  use_program_dir(prog_);
  EXPECT_TRUE(gen_is_source_tree());
  EXPECT_TRUE(gen_is_source_tree_cached());
  EXPECT_TRUE(gen_is_source_tree_dir(prog_.c_str()));
  // The configuration directory has another name in this layout, zeb_internal rather than config,
  // and again needn't exist.
  EXPECT_EQ(std::string(gen_getinstallconfigdir(4)), tree_.path("src/configuration/zeb_internal"));
  EXPECT_EQ(std::string(gen_getsitedefaultconfigdir(4)), tree_.path("src/configuration/defaults"));
  EXPECT_EQ(std::string(gen_gettargetdir()), tree_.path("src/target"));
  EXPECT_TRUE(gen_has_ide_sequence());

  // A "target" or "defaults" directory makes it an installed layout again.
  tree_.mkdir("bin/defaults");
  // The same call on the same path was true above, so the query by directory must look at the disk
  // again instead of repeating its earlier answer.
  EXPECT_FALSE(gen_is_source_tree_dir(prog_.c_str()));
  // src/ contains target/ itself, which rules it out by the same test.
  EXPECT_FALSE(gen_is_source_tree_dir(tree_.path("src").c_str()));
}

// The redirect file holds a path relative to the directory it lies in: ".." read in bin/ gives the
// tree's root, with the newline dropped and the result resolved rather than left as "bin/..". All
// three install types follow it.
TEST_F(InstallTree, RedirectToParent) {
  tree_.write("bin/.redirect_host32", "..\n");
  tree_.mkdir("target");
  use_program_dir(prog_);
  for (int type : {2, 3, 4})
    EXPECT_EQ(std::string(gen_getinstalldir(type)), tree_.root()) << type;
  EXPECT_EQ(std::string(gen_gettargetdir()), tree_.path("target"));
  EXPECT_EQ(take(gen_read_redirect(prog_.c_str(), ".redirect_host32")), tree_.root());
  EXPECT_EQ(gen_read_redirect(prog_.c_str(), "missing"), nullptr);
  tree_.write("bin/empty", "");
  // An empty file counts like a missing one: it yields null, not an empty path.
  EXPECT_EQ(gen_read_redirect(prog_.c_str(), "empty"), nullptr);
}

TEST_F(InstallTree, RedirectTools) {
  EXPECT_EQ(gen_read_redirect_tools(prog_.c_str(), false), nullptr);
  tree_.write("bin/.redirect_tools", "/opt/tools\n");
  EXPECT_EQ(take(gen_read_redirect_tools(prog_.c_str(), false)), "/opt/tools");
  // The scope lasts to the end of the test, so the three checks below all run with the variable
  // set. Its relative value is resolved against bin/, which turns "../elsewhere" into elsewhere
  // under the root.
  EnvScope env("ZEB_REDIRECT_TOOLS_PATH", "../elsewhere");
  EXPECT_EQ(take(gen_read_redirect_tools(prog_.c_str(), false)), tree_.path("elsewhere"));
  // Passing true leaves the environment out, so the file's own content is returned although the
  // variable is still set.
  EXPECT_EQ(take(gen_read_redirect_tools(prog_.c_str(), true)), "/opt/tools");
  EXPECT_EQ(gen_read_redirect_tools(tree_.root().c_str(), false), nullptr);  // no file: no env either
}

// Five failing calls leave three lines: types 1 and 5 share one warning, and the repeated type 7
// adds nothing. The warning is kept per function, not per type, and later failures still return
// null.
TEST_F(InstallTree, UnsupportedTypesWarnOncePerFunction) {
  use_program_dir(prog_);
  MessageCapture capture;
  EXPECT_EQ(gen_getinstalldir(1), nullptr);
  EXPECT_EQ(gen_getinstalldir(5), nullptr);
  EXPECT_EQ(gen_getinstallconfigdir(0), nullptr);
  EXPECT_EQ(gen_getsitedefaultconfigdir(7), nullptr);
  EXPECT_EQ(gen_getsitedefaultconfigdir(7), nullptr);
  EXPECT_EQ(MessageCapture::lines(),
            (std::vector<std::string>{"gen_getinstalldir(): Unsupported install type",
                                      "gen_getinstallconfigdir(): Unsupported install type",
                                      "gen_getsitedefaultconfigdir(): Unsupported install type"}));
}

// The marker file is empty, so its presence alone makes this an RTOS installation. Only then can
// the type 2 directory be set, and only to one place.
TEST_F(InstallTree, RtosInstallSetsTypeTwoOnce) {
  tree_.write("bin/.rtos_is_quorvanix", "");
  std::string other = tree_.mkdir("other");
  use_program_dir(prog_);
  EXPECT_TRUE(gen_is_rtos_install());
  // With nothing set, type 2 falls back to the program directory. If that fallback were remembered
  // as the chosen directory, the set below would be refused.
  EXPECT_STREQ(gen_getinstalldir(2), prog_.c_str());  // not kept: still open for a set
  // Keeps both the returned pointer and a copy of its text, so that the pointer can be compared
  // after the directory behind it has changed.
  const char *old_site = gen_getsitedefaultconfigdir(2);
  std::string old_site_text = old_site;
  EXPECT_TRUE(gen_set_installdir(other.c_str()));
  EXPECT_EQ(std::string(gen_getinstalldir(2)), other);
  // The defaults directory is derived from the new type 2 directory, so a path cached before the
  // set must not be returned.
  EXPECT_EQ(std::string(gen_getsitedefaultconfigdir(2)), other + "/defaults");
  EXPECT_EQ(std::string(old_site), old_site_text);  // a replaced string stays readable
  // The same directory with a trailing slash counts as a repeat and is accepted; a different one
  // is refused.
  EXPECT_TRUE(gen_set_installdir((other + "/").c_str()));
  EXPECT_FALSE(gen_set_installdir(prog_.c_str()));
  // Setting type 2 leaves type 4 at the program directory.
  EXPECT_STREQ(gen_getinstalldir(4), prog_.c_str());
  EXPECT_FALSE(gen_set_installdir(nullptr));
}

TEST_F(InstallTree, UserConfigDirectories) {
  {
    // None of deep/er/cfg exists yet, so creation has three levels to make.
    EnvScope cfg("ZEB_VAL_CFG_DIR", tree_.path("deep/er/cfg").c_str());
    char *error = nullptr;
    EXPECT_EQ(std::string(gen_getuserconfigdir(true, &error)), tree_.path("deep/er/cfg"));
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(FileTree::exists(tree_.path("deep/er/cfg")));  // parents made too
    const char *versioned = gen_getversioneduserconfigdir(true, &error);
    EXPECT_EQ(std::string(versioned), tree_.path("deep/er/cfg/v7"));
    EXPECT_TRUE(FileTree::exists(versioned));

    // The variable is still in scope here, so this shows that an explicit setting wins over the
    // environment. The versioned directory follows it, from deep/er/cfg/v7 to set/v7.
    gen_set_userconfigdir(tree_.path("set").c_str());
    EXPECT_EQ(std::string(gen_getuserconfigdir(false, nullptr)), tree_.path("set"));
    EXPECT_EQ(std::string(versioned), tree_.path("deep/er/cfg/v7"));  // the old string lives on
    EXPECT_EQ(std::string(gen_getversioneduserconfigdir(false, nullptr)), tree_.path("set/v7"));
    gen_set_userconfigdir("");  // ignored
    EXPECT_EQ(std::string(gen_getuserconfigdir(false, nullptr)), tree_.path("set"));
  }
  {
    // A file in the way: creation fails with the error text.
    tree_.write("blocker", "x");
    EnvScope cfg("ZEB_VAL_CFG_DIR", tree_.path("blocker/cfg").c_str());
    // Forgets the directory set explicitly in the block above, which would otherwise still win
    // over the new value of the variable.
    gen_reset_config_dirs();
    char *error = nullptr;
    // The path is returned even when it can't be created, so a caller must look at the error text
    // to learn of the failure.
    EXPECT_EQ(std::string(gen_getuserconfigdir(true, &error)), tree_.path("blocker/cfg"));
    EXPECT_EQ(take(error), "Couldn't create user config directory: " + tree_.path("blocker/cfg"));
  }
  {
    // The block's variable scopes above have ended, so the fixture's own setting applies again and
    // the user directory is built from APPDATA plus "ZEB".
    EnvScope appdata("APPDATA", tree_.root().c_str());
    // Both resets come after the variable is set, so that neither layer answers with a directory
    // worked out before.
    gen_dirs_reset_caches();
    gen_reset_config_dirs();
    EXPECT_EQ(std::string(gen_getuserconfigdir(false, nullptr)), tree_.path("ZEB"));
  }
}

TEST_F(InstallTree, ConfigFileName) {
  std::string dir = tree_.mkdir("d");
  EXPECT_EQ(take(gen_config_file_name(dir.c_str(), "my.ini", true, false)), dir + "/my.cfg");
  EXPECT_EQ(take(gen_config_file_name(dir.c_str(), "my.ini", false, false)), dir + "/zeb.cfg");
  tree_.write("d/zeb.cfg", "");
  EXPECT_EQ(take(gen_config_file_name(dir.c_str(), "my.ini", true, false)), dir + "/zeb.cfg");
  // Asking for overrides changes nothing while there is no override file: the result is the same
  // as without.
  EXPECT_EQ(take(gen_config_file_name(dir.c_str(), "my.ini", true, true)), dir + "/zeb.cfg");
  tree_.mkdir("d/override");
  tree_.write("d/override/my.cfg", "");
  EXPECT_EQ(take(gen_config_file_name(dir.c_str(), "my.ini", true, true)), dir + "/override/my.cfg");
}

TEST_F(InstallTree, HostToolPath) {
  use_program_dir(prog_);
  EXPECT_FALSE(gen_is_wow64());
  EXPECT_STREQ(gen_host_platform(), "win32");
  // A given directory is joined to the tool name as it stands, without a check that the file
  // exists; null falls back to the program directory.
  EXPECT_EQ(take(gen_host_tool_path("as", "/opt/t", true)), "/opt/t/as");
  EXPECT_EQ(take(gen_host_tool_path("as", nullptr, false)), prog_ + "/as");
}

// Two installations on an RTOS layout (type 4 the program directory, type 2 set elsewhere), user
// directories from the environment, and directory lists: each search must take its directories in
// its own order.
class SearchOrder : public InstallTree {
protected:
  void SetUp() override {
    InstallTree::SetUp();
    for (const char *dir : {"bin/config", "bin/defaults", "bin/target", "two", "two/config", "two/defaults",
                            "two/target", "user", "user/v7", "extra", "first", "last"})
      tree_.mkdir(dir);
    // Must be written before the set below, which is refused on an installation without this
    // marker.
    tree_.write("bin/.rtos_is_quorvanix", "");
    use_program_dir(prog_);
    // A fatal check, since the searches expect type 2 to be "two"; on failure googletest skips the
    // test body.
    ASSERT_TRUE(gen_set_installdir(tree_.path("two").c_str()));
  }

  // Puts the file into every directory, then removes it from each in turn: the search must find
  // the first directory that still has it, and nothing at the end.
  void expect_order(const std::vector<std::string> &dirs, const std::function<char *()> &find) {
    // All copies are written before the first search, so a directory taken out of turn shows up at
    // once. With {"two", "bin"} the finds give two/f.cfg, then bin/f.cfg, then null.
    for (const std::string &dir : dirs)
      tree_.write(dir + "/f.cfg", "x");
    for (const std::string &dir : dirs) {
      SCOPED_TRACE(dir);
      EXPECT_EQ(take(find()), tree_.path(dir + "/f.cfg"));
      unlink(tree_.path(dir + "/f.cfg").c_str());
    }
    // At this point no copy is left, which also gives the next case, with its different list, a
    // clean start.
    EXPECT_EQ(find(), nullptr);
  }
};

TEST_F(SearchOrder, EachSearchInItsOrder) {
  EnvScope cfg("ZEB_VAL_CFG_DIR", tree_.path("user").c_str());
  gen_reset_config_dirs();
  // Type lists end with 0. Type 4 stands before 2, so bin/ is expected ahead of two/ within each
  // kind of directory.
  const int types[] = {4, 2, 0};
  const char *first[] = {nullptr, nullptr};
  const char *last[] = {nullptr, nullptr};
  std::string first_dir = tree_.path("first"), last_dir = tree_.path("last"), extra = tree_.path("extra");
  // Only the first slot is filled, which leaves the second as the terminating null. The strings
  // are named variables because the pointers must stay valid while the searches below run.
  first[0] = first_dir.c_str();
  last[0] = last_dir.c_str();

  // Where types are given, the configuration searches go by kind before type: both config
  // directories, then both defaults. Leaving the user out drops the config directories as well as
  // the user's, but keeps the caller's own. The ex search takes no types and never reaches two/;
  // its last list comes after the defaults.
  struct Case {
    const char *name;
    std::vector<std::string> dirs;
    std::function<char *()> find;
  } cases[] = {
      {"install dirs",
       {"two", "bin"},
       [&] {
         // The unsupported 5 is passed over and the search goes on. The list's order decides: 2
         // before 4 puts two/ ahead of bin/.
         const int with_bad[] = {5, 2, 4, 0};
         return gen_find_in_installdirs(with_bad, "f.cfg", 4);
       }},
      {"config dirs",
       {"user/v7", "user", "bin/config", "two/config", "bin/defaults", "two/defaults"},
       [&] { return gen_find_in_configdirs(types, false, "f.cfg", 4); }},
      {"config dirs, no user",
       {"bin/defaults", "two/defaults"},
       [&] { return gen_find_in_configdirs(types, true, "f.cfg", 4); }},
      {"config file",
       {"user/v7", "user", "extra", "bin/config", "two/config", "bin/defaults", "two/defaults"},
       [&] { return gen_find_config_file(types, extra.c_str(), false, "f.cfg", 4); }},
      {"config file, no user",
       {"extra", "bin/defaults", "two/defaults"},
       [&] { return gen_find_config_file(types, extra.c_str(), true, "f.cfg", 4); }},
      {"config file ex",
       {"user/v7", "user", "first", "bin/config", "bin/defaults", "last"},
       [&] { return gen_find_config_file_ex("f.cfg", 4, false, first, last, nullptr); }},
      {"config file ex, no user",
       {"first", "bin/defaults", "last"},
       [&] { return gen_find_config_file_ex("f.cfg", 4, true, first, last, nullptr); }},
  };
  MessageCapture quiet;  // the one warning for type 5
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    expect_order(c.dirs, c.find);
  }
  // The first case searches three times and meets type 5 each time, yet only one warning is
  // written.
  EXPECT_EQ(MessageCapture::lines().size(), 1u);
}

TEST_F(SearchOrder, AbsoluteNamesDirectoriesAndExecutables) {
  std::string file = tree_.write("extra/tool", "#!/bin/sh\n", 0755);
  std::string plain = tree_.write("extra/data", "x", 0644);
  const int types[] = {4, 0};
  EXPECT_EQ(take(gen_find_in_installdirs(types, file.c_str(), 1)), file);
  // The final argument 1 asks for execute permission, which mode 0644 lacks; the tool with 0755
  // passes.
  EXPECT_EQ(gen_find_in_installdirs(types, plain.c_str(), 1), nullptr);
  EXPECT_EQ(gen_find_in_installdirs(types, tree_.path("extra").c_str(), 0), nullptr);  // a directory
  // An absolute name needs no directory lists and comes back unchanged.
  EXPECT_EQ(take(gen_find_config_file_ex(plain.c_str(), 4, false, nullptr, nullptr, nullptr)), plain);
  EXPECT_EQ(gen_find_config_file_ex(tree_.path("extra").c_str(), 0, false, nullptr, nullptr, nullptr),
            nullptr);
  // A directory that matches by name is passed over by the file search.
  tree_.mkdir("bin/defaults/sub");
  EXPECT_EQ(gen_find_config_file_ex("sub", 0, true, nullptr, nullptr, nullptr), nullptr);
  // The search over configuration directories, unlike the file search, does accept a directory.
  EXPECT_EQ(take(gen_find_in_configdirs(types, true, "sub", 0)), tree_.path("bin/defaults/sub"));
  EXPECT_EQ(gen_find_in_installdirs(types, nullptr, 0), nullptr);
}

}  // namespace
