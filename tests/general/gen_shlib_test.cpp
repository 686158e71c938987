#include "general/gen_shlib.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "gen_file_tree.h"
#include "general/gen_dirs.h"
#include "general/gen_switch.h"

namespace {

// The C library's math library by absolute path, or empty.
std::string math_library() {
  for (const char *dir : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib/aarch64-linux-gnu",
                          "/usr/lib/aarch64-linux-gnu", "/lib64", "/usr/lib64", "/lib", "/usr/lib"}) {
    std::string path = std::string(dir) + "/libm.so.6";
    if (access(path.c_str(), R_OK) == 0)
      return path;
  }
  return std::string();
}

TEST(SharedLibraryTest, MissingLibraryKeepsTheLoaderText) {
  EXPECT_EQ(zeb_open_shared_library("/nonexistent/dir/libnothing.so"), nullptr);
  std::string text = zeb_shared_library_error();
  EXPECT_NE(text.find("libnothing.so"), std::string::npos) << text;
  EXPECT_NE(text.find("No such file"), std::string::npos) << text;
  // The kept error is cleared by reading it.
  EXPECT_STREQ(zeb_shared_library_error(), "Unknown dynamic library error: 0");
  EXPECT_EQ(zeb_open_shared_library(nullptr), nullptr);
  EXPECT_EQ(zeb_get_shared_library_func_ptr(nullptr, "cos"), nullptr);
  EXPECT_FALSE(zeb_close_shared_library(nullptr));
}

TEST(SharedLibraryTest, SystemLibraryByAbsolutePath) {
  std::string path = math_library();
  if (path.empty())
    GTEST_SKIP() << "no libm.so.6 found";
  void *module = zeb_open_shared_library(path.c_str());
  ASSERT_NE(module, nullptr) << zeb_shared_library_error();
  auto cosine = reinterpret_cast<double (*)(double)>(zeb_get_shared_library_func_ptr(module, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);

  EXPECT_EQ(zeb_get_shared_library_func_ptr(module, "no_such_function_here"), nullptr);
  std::string text = zeb_shared_library_error();
  EXPECT_NE(text.find("no_such_function_here"), std::string::npos) << text;

  testing::internal::CaptureStderr();
  EXPECT_EQ(zeb_resolve_shared_library_func(module, "no_such_function_here"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not resolve \"no_such_function_here\""),
            std::string::npos);
  EXPECT_NE(zeb_resolve_shared_library_func(module, "sin"), nullptr);
  EXPECT_TRUE(zeb_close_shared_library(module));
}

// A plain name is never looked up along the loader's search lists, also where the working directory
// is too long for a full path to be made.
TEST(SharedLibraryTest, PlainNameInALongWorkingDirectoryIsNotSearchedFor) {
  if (math_library().empty())
    GTEST_SKIP() << "no libm.so.6 found";
  FileTree tree;
  std::string relative(200, 'd');
  std::string deep = tree.mkdir(relative);
  while (deep.size() <= 1100) {
    relative += "/" + std::string(200, 'd');
    deep = tree.mkdir(relative);
  }
  char *cwd = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(deep.c_str()), 0);
  gen_reset_cwd();
  void *module = zeb_open_shared_library("libm.so.6");
  ASSERT_EQ(chdir(cwd), 0);
  gen_reset_cwd();
  free(cwd);
  EXPECT_EQ(module, nullptr);
  if (module)
    zeb_close_shared_library(module);
  EXPECT_NE(std::string(zeb_shared_library_error()).find("./libm.so.6"), std::string::npos);
}

typedef int (*ProbeFn)(int *how_set);

// Loading hands the library this program's forwarded switch settings, which it applies in its own
// table; a plain file name is taken in the working directory, not searched for.
TEST(SharedLibraryTest, LoadedModuleGetsForwardedSwitchesInItsOwnTable) {
  char prog[] = "prog", arg[] = "-ZEBArgXModuleProbe";
  char *argv[] = {prog, arg, nullptr};
  int argc = 2;
  ZSwitch_ProcessArgs(&argc, argv);
  EXPECT_EQ(argc, 1);
  // The record lives in the module's table, not in this program's.
  EXPECT_EQ(ZSwitch_Find("ModuleProbe"), nullptr);
  // Forwarding also exports ZEB_ZSW_ModuleProbe=1 for child programs; without it the module can
  // only learn the setting from the arguments handed over at load.
  EXPECT_STREQ(getenv("ZEB_ZSW_ModuleProbe"), "1");
  unsetenv("ZEB_ZSW_ModuleProbe");

  std::string path = TEST_SWITCH_MODULE;
  size_t slash = path.rfind('/');
  char *cwd = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(path.substr(0, slash).c_str()), 0);
  gen_reset_cwd();
  void *module = zeb_open_shared_library(path.substr(slash + 1).c_str());
  ASSERT_EQ(chdir(cwd), 0);
  gen_reset_cwd();
  free(cwd);
  ASSERT_NE(module, nullptr) << zeb_shared_library_error();

  ProbeFn probe = reinterpret_cast<ProbeFn>(zeb_get_shared_library_func_ptr(module, "switch_module_probe"));
  ASSERT_NE(probe, nullptr);
  int how_set = -1;
  EXPECT_EQ(probe(&how_set), 1);
  EXPECT_EQ(how_set, ZSW_HOW_COMMAND_LINE_ARG);
  // The module stays loaded: its switch registry, like the program's, lives until the process ends.
}

}  // namespace
