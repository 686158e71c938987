#include "general/gen_dirs.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "gen_test_support.h"
#include "general/gen_core.h"
#include "general/gen_env.h"
#include "general/gen_path.h"
#include "support/temp_dir.h"

namespace {

// A temporary directory, the environment variables the tests change, the working directory and
// the caches of the library, all put back afterwards.
class DirsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string made = make_test_temp_dir("gen_dirs_");
    ASSERT_FALSE(made.empty());
    dir_ = std::filesystem::canonical(made).string();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    for (const char *name : {"PATH", "HOME", "APPDATA", "XDG_CONFIG_HOME"}) {
      const char *value = getenv(name);
      saved_[name] = value ? std::make_pair(true, std::string(value)) : std::make_pair(false, std::string());
    }
    saved_program_ = gen_program_path ? gen_program_path : "";
    had_program_ = gen_program_path != nullptr;
    gen_dirs_reset_caches();
  }
  void TearDown() override {
    gen_set_path_separator('/');
    ASSERT_EQ(chdir(cwd_.c_str()), 0);
    for (const auto &entry : saved_)
      if (entry.second.first)
        setenv(entry.first.c_str(), entry.second.second.c_str(), 1);
      else
        unsetenv(entry.first.c_str());
    gen_set_program_path(had_program_ ? saved_program_.c_str() : nullptr);
    gen_dirs_reset_caches();
    std::filesystem::remove_all(dir_);
  }
  std::string make_file(const std::string &name, mode_t mode) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), mode);
    return path;
  }
  std::string dir_, cwd_, saved_program_;
  bool had_program_ = false;
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

TEST_F(DirsTest, FindExecutableAlongPath) {
  std::string tool = make_file("tool", 0755);
  make_file("plain", 0644);
  make_file("prog.exe", 0755);
  mkdir((dir_ + "/tooldir").c_str(), 0755);
  setenv("PATH", ("/nonexistent::" + dir_ + ":/usr/bin").c_str(), 1);

  EXPECT_EQ(take(gen_find_executable("tool", false, false)), tool);
  EXPECT_EQ(take(gen_find_executable("plain", false, false)), "(null)");    // not executable
  EXPECT_EQ(take(gen_find_executable("tooldir", false, false)), "(null)");  // not a regular file
  EXPECT_EQ(take(gen_find_executable("prog", false, false)), "(null)");     // ".exe" is never added
  EXPECT_EQ(take(gen_find_executable("", false, false)), "(null)");
  EXPECT_EQ(take(gen_find_executable(nullptr, false, false)), "(null)");
  EXPECT_EQ(take(gen_find_executable_dir("tool", false, true)), dir_);

  // A name with a directory part is not searched for.
  EXPECT_EQ(take(gen_find_executable(tool.c_str(), false, false)), tool);
  EXPECT_EQ(take(gen_find_executable((dir_ + "/plain").c_str(), false, false)), "(null)");
  EXPECT_EQ(take(gen_find_executable("bin/tool", false, false)), "(null)");
}

TEST_F(DirsTest, FindExecutableFullPathAndProgramDirectory) {
  std::string tool = make_file("tool", 0755);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  gen_reset_cwd();
  setenv("PATH", ".", 1);
  EXPECT_EQ(take(gen_find_executable("tool", false, false)), "./tool");
  EXPECT_EQ(take(gen_find_executable("tool", false, true)), tool);
  EXPECT_EQ(take(gen_find_executable("./tool", false, false)),
            tool);  // expanded against the working directory

  unsetenv("PATH");
  EXPECT_EQ(take(gen_find_executable("tool", false, false)), "(null)");
  gen_set_progdir(dir_.c_str());
  EXPECT_STREQ(gen_getprogdir(), dir_.c_str());
  EXPECT_EQ(take(gen_find_executable("tool", true, false)), tool);
}

TEST_F(DirsTest, ProgramDirectoryFromProgramPath) {
  std::string tool = make_file("tool", 0755);
  gen_set_program_path(tool.c_str());
  EXPECT_STREQ(gen_getprogdir(), dir_.c_str());
  EXPECT_EQ(gen_getprogdir(), gen_getprogdir());  // cached

  gen_dirs_reset_caches();
  setenv("PATH", dir_.c_str(), 1);
  gen_set_program_path("tool");  // a plain argv[0] is found along PATH
  EXPECT_STREQ(gen_getprogdir(), dir_.c_str());

  gen_dirs_reset_caches();
  gen_set_program_path("no-such-program-here");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(gen_getprogdir(), nullptr);
  EXPECT_EQ(gen_getprogdir(), nullptr);
  std::string err = ::testing::internal::GetCapturedStderr();
  const std::string warning =
      "gen_getprogdir(): for no-such-program-here returns NULL\n\tmost likely gen_init() was "
      "not called with the correct argv[0] value";
  size_t first = err.find(warning);
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find(warning, first + 1), std::string::npos) << "warned twice";
}

TEST_F(DirsTest, ApplicationDataDirectory) {
  std::string appdata = dir_ + "/appdata";
  mkdir(appdata.c_str(), 0755);
  setenv("APPDATA", appdata.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir_ + "/xdg").c_str(), 1);
  EXPECT_STREQ(gen_appdata_dir(), appdata.c_str());

  gen_dirs_reset_caches();
  setenv("APPDATA", (dir_ + "/missing").c_str(), 1);  // not a directory: passed over
  EXPECT_STREQ(gen_appdata_dir(), (dir_ + "/xdg").c_str());
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/xdg"));

  gen_dirs_reset_caches();
  unsetenv("APPDATA");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // only an absolute value counts
  setenv("HOME", dir_.c_str(), 1);
  EXPECT_STREQ(gen_appdata_dir(), (dir_ + "/.config").c_str());
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/.config"));
}

TEST_F(DirsTest, ExpandHome) {
  setenv("HOME", "/h", 1);
  const std::string cwd = gen_getcwd();
  const struct {
    const char *path;
    std::string want;
  } cases[] = {
      {"~", "/h"},
      {"~/x", "/h/x"},
      {"~//x/./y", "/h/x/y"},
      {"~\\x", "/h/x"},
      {"~user", cwd + "/~user"},
      {"/a/./b/../c", "/a/c"},
      {"rel/x", cwd + "/rel/x"},
      {"", ""},
      {"http://host/x/../y", "http://host/x/../y"},
      {nullptr, "(null)"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(take(gen_expand_home(c.path)), c.want) << (c.path ? c.path : "(null)");

  gen_dirs_reset_caches();
  unsetenv("HOME");
  EXPECT_EQ(take(gen_expand_home("~")), "~");  // counts as absolute
  EXPECT_EQ(take(gen_expand_home("~/x")), "~/x");
}

TEST_F(DirsTest, ExpandHomeWindowsExamples) {
  gen_set_path_separator('\\');
  setenv("HOME", "C:\\h", 1);
  EXPECT_EQ(take(gen_expand_home("~")), "C:\\h");
  EXPECT_EQ(take(gen_expand_home("~/x")), "C:\\h\\x");
  EXPECT_EQ(take(gen_path_expand("C:\\d", "sub")), "C:\\d\\sub");
  EXPECT_EQ(take(gen_path_expand("C:\\d", "D:/e/./f")), "D:\\e\\f");
  EXPECT_EQ(take(gen_fullpath("c:\\x")), "C:\\x");
}

TEST_F(DirsTest, PathExpandAndFullPath) {
  setenv("HOME", "/h", 1);
  const std::string cwd = gen_getcwd();
  EXPECT_EQ(take(gen_path_expand("/d", "sub")), "/d/sub");
  EXPECT_EQ(take(gen_path_expand("/d", "/abs/x/..")), "/abs");
  EXPECT_EQ(take(gen_path_expand("/d", "~/x")), "/h/x");
  EXPECT_EQ(take(gen_path_expand(nullptr, "x")), cwd + "/x");
  EXPECT_EQ(take(gen_path_expand("/d", "")), "");
  EXPECT_EQ(take(gen_path_expand("/d", nullptr)), "(null)");

  EXPECT_EQ(take(gen_fullpath("c:\\x")), "C:/x");
  EXPECT_EQ(take(gen_fullpath("/no/such/../file")), "/no/file");  // lexical: nothing needs to exist
  EXPECT_EQ(take(gen_fullpath("a/../b")), cwd + "/b");
  EXPECT_EQ(take(gen_fullpath("")), "");
  EXPECT_EQ(take(gen_fullpath(nullptr)), "(null)");
  std::string too_long = "/" + std::string(1100, 'a');
  EXPECT_EQ(take(gen_fullpath(too_long.c_str())), too_long);
}

TEST_F(DirsTest, RootsAndContainment) {
  const struct {
    const char *path;
    bool root;
  } roots[] = {
      {"C:", true},
      {"C:\\", true},
      {"C:\\x", false},
      {"\\\\server\\share", true},
      {"\\\\server", false},
      {"\\\\server\\", false},
      {"\\\\server\\share\\", true},
      {"\\\\server\\share\\x", false},
      {"/x", false},
      {"//srv/share", true},
  };
  for (const auto &r : roots)
    EXPECT_EQ(gen_is_root_path(r.path, static_cast<int>(strlen(r.path))), r.root) << r.path;

  gen_set_path_separator('\\');
  const struct {
    const char *path, *dir;
    bool within;
  } cases[] = {
      {"C:\\a\\b", "C:\\A", true}, {"C:\\ab", "C:\\a", false}, {"C:\\a", "C:\\a\\", true},
      {"\\x\\y", "\\", true},      {"C:\\x", "C:\\", true},    {"D:\\x", "C:\\", false},
      {"same", "same", true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(gen_path_is_within(c.path, c.dir), c.within) << c.path << " in " << c.dir;
}

TEST_F(DirsTest, WorkingDirectoryIsCachedUntilReset) {
  const char *before = gen_getcwd();
  EXPECT_STREQ(before, cwd_.c_str());
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  EXPECT_STREQ(gen_getcwd(), cwd_.c_str());
  gen_reset_cwd();
  EXPECT_STREQ(gen_getcwd(), dir_.c_str());
  EXPECT_STREQ(gen_dot(), ".");
}

// Looks the name up only where the hosts file knows it, so that no name server is asked.
TEST_F(DirsTest, HostName) {
  char raw[256] = {0};
  ASSERT_EQ(gethostname(raw, sizeof raw - 1), 0);
  EXPECT_STREQ(gen_gethostname_raw(), raw);
  std::ifstream hosts("/etc/hosts");
  std::string word;
  bool listed = false;
  while (hosts >> word)
    listed = listed || word == raw;
  if (!listed)
    GTEST_SKIP() << "host name not in /etc/hosts";
  const char *qualified = gen_hostname(true);
  ASSERT_NE(qualified, nullptr);
  EXPECT_NE(*qualified, 0);
  EXPECT_EQ(gen_hostname(true), qualified);
}

TEST_F(DirsTest, SearchLists) {
  char out[4];
  const char *list = "::a:bb:";
  const char *rest = gen_path_list_next(list, out, 3);
  EXPECT_STREQ(out, "a");
  rest = gen_path_list_next(rest, out, 3);
  EXPECT_STREQ(out, "bb");
  EXPECT_EQ(gen_path_list_next(rest, out, 3), nullptr);
  rest = gen_path_list_next("abcdef:g", out, 3);  // cut to three, the rest of the element skipped
  EXPECT_STREQ(out, "abc");
  EXPECT_STREQ(rest, ":g");
  rest = gen_path_list_next(rest, out, 3);
  EXPECT_STREQ(out, "g");

  gen_set_progdir(dir_.c_str());
  setenv("PATH", "/bin", 1);
  gen_path_prepend_progdir();
  EXPECT_EQ(std::string(getenv("PATH")), dir_ + ":/bin");
  unsetenv("PATH");
  gen_path_prepend_progdir();
  EXPECT_EQ(std::string(getenv("PATH")), dir_);
}

TEST(ShortNames, HashedNames) {
  EXPECT_EQ(gen_hash_rot(nullptr), 0u);
  EXPECT_EQ(gen_hash_rot("abc"), 0x00187163u);
  EXPECT_EQ(take(gen_short_name_ex("abc", 64, true)), "00187163abc");
  std::string name = take(gen_short_name("a/b\\c:d"));
  EXPECT_EQ(name.substr(8), "a@b@c@d");

  std::string text(100, 'x');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char>('a' + i % 26);
  std::string tail = text.substr(100 - 55);
  EXPECT_EQ(take(gen_short_name_ex(text.c_str(), 64, true)), "dde60e41" + tail);
  EXPECT_EQ(take(gen_short_name_ex(text.c_str(), 64, false)), "38428d6b" + tail);
  EXPECT_EQ(take(gen_short_name_ex("abc", 9, true)), "(null)");
}

}  // namespace
