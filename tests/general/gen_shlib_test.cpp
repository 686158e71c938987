#include "general/gen_shlib.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "gen_file_tree.h"
#include "general/gen_dirs.h"
#include "general/gen_switch.h"

namespace {

// The file name of a module path.
std::string base_name(const std::string &path) { return path.substr(path.rfind('/') + 1); }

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

TEST(SharedLibraryTest, ModuleByAbsolutePath) {
  void *module = zeb_open_shared_library(TEST_PLAIN_MODULE);
  ASSERT_NE(module, nullptr) << zeb_shared_library_error();
  auto twice = reinterpret_cast<int (*)(int)>(zeb_get_shared_library_func_ptr(module, "plain_module_twice"));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice(21), 42);

  EXPECT_EQ(zeb_get_shared_library_func_ptr(module, "no_such_function_here"), nullptr);
  std::string text = zeb_shared_library_error();
  EXPECT_NE(text.find("no_such_function_here"), std::string::npos) << text;

  testing::internal::CaptureStderr();
  EXPECT_EQ(zeb_resolve_shared_library_func(module, "no_such_function_here"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not resolve \"no_such_function_here\""),
            std::string::npos);
  EXPECT_NE(zeb_resolve_shared_library_func(module, "plain_module_twice"), nullptr);
  EXPECT_TRUE(zeb_close_shared_library(module));
}

// A plain name is never looked up along the loader's search lists, also where the working directory
// is too long for a full path to be made. The module's own directory is on this program's run path,
// so a search would find it (where dlopen is not interposed: a sanitizer's dlopen calls the loader
// from its own runtime, whose run path is not ours).
TEST(SharedLibraryTest, PlainNameInALongWorkingDirectoryIsNotSearchedFor) {
  std::string name = base_name(TEST_PLAIN_MODULE);
  if (void *searched = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL))
    dlclose(searched);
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
  void *module = zeb_open_shared_library(name.c_str());
  ASSERT_EQ(chdir(cwd), 0);
  gen_reset_cwd();
  free(cwd);
  EXPECT_EQ(module, nullptr);
  if (module)
    zeb_close_shared_library(module);
  EXPECT_NE(std::string(zeb_shared_library_error()).find("./" + name), std::string::npos);
}

typedef int (*ProbeFn)(int *how_set);

// Loading hands the library this program's forwarded switch settings, which it applies in its own
// table; a plain file name is taken in the working directory, not searched for.
TEST(SharedLibraryTest, LoadedModuleGetsForwardedSwitchesInItsOwnTable) {
  char prog[] = "prog", arg[] = "-ZEBArgXModuleProbe";
  char *argv[] = {prog, arg, nullptr};
  int argc = 2;
  ZSwitch_TestReset();  // arguments are processed once per registry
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
  ZSwitch_TestReset();
}

}  // namespace
