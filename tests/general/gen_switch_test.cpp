#include <dlfcn.h>
#include <limits.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gen_file_tree.h"
#include "general/gen_core.h"
#include "general/gen_msg.h"
#include "general/gen_switch.h"
#include "general/gen_viewpath.h"
#include "support/scoped_hook.h"
#include "support/temp_dir.h"

extern char **environ;

ZSWITCH_DEFINE(ZswTestAlpha, 0);
ZSWITCH_DEFINE(ZswTestBeta, 1);
ZSWITCH_DEFINE(ZswChildSeen, 0);

namespace {

const char kProbeVariable[] = "ZSW_TEST_CHILD_PROBE";

// In a child started by the forwarding test: report how ZswChildSeen was settled and stop.
__attribute__((constructor)) void child_probe() {
  if (!getenv(kProbeVariable))
    return;
  int value = ZSwitch_IsOn(&ZswChildSeen);
  _exit(10 * ZswChildSeen.real_switch_ptr->how_set + value);
}

std::vector<std::pair<int, std::string>> *captured = nullptr;

int capture_message(int kind, const char *format, va_list args) {
  char text[4096];
  vsnprintf(text, sizeof text, format, args);
  if (captured)
    captured->emplace_back(kind, text);
  return 0;
}

ZSwitch make_record(const char *name, int value, const char *file, int line) {
  ZSwitch zsw{};
  zsw.name = name;
  zsw.value = zsw.default_value = static_cast<unsigned char>(value);
  zsw.file = file;
  zsw.line = line;
  return zsw;
}

class Switches : public testing::Test {
protected:
  ScopedHook<gen_message_fn_t> message_hook_{gen_message_fn, capture_message};
  void SetUp() override {
    ZSwitch_TestReset();
    dir_ = make_test_temp_dir("zsw_test_");
    ASSERT_FALSE(dir_.empty());
    module_ = dir_ + "/libsvc.so";
    ZSwitch_TestSetModuleFileName(module_.c_str());
    captured = &messages_;
  }
  void TearDown() override {
    captured = nullptr;
    ZSwitch_TestReset();
    gen_vp_test_reset();
    unsetenv("NVPATH");
    for (const char *name : {"ZEB_ZSW_ZswTestAlpha", "ZEB_ZSW_ZswTestBeta"})
      unsetenv(name);
    unlink((dir_ + "/libsvc.zsw").c_str());
    rmdir(dir_.c_str());
  }
  void write_zsw(const std::string &text) {
    FILE *f = fopen((dir_ + "/libsvc.zsw").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
  }
  std::vector<std::string> texts(int kind) const {
    std::vector<std::string> out;
    for (const auto &m : messages_)
      if (m.first == kind)
        out.push_back(m.second);
    return out;
  }
  // Runs the argument processing on a copy of args and returns what is left.
  std::vector<std::string> process(std::vector<const char *> args) {
    std::vector<char *> argv;
    for (const char *a : args)
      argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    ZSwitch_ProcessArgs(&argc, argv.data());
    EXPECT_EQ(argv[static_cast<size_t>(argc)], nullptr);
    return std::vector<std::string>(argv.begin(), argv.begin() + argc);
  }
  static std::vector<std::string> forwarded() {
    std::vector<std::string> out;
    for (const ZSwitchArg *a = ZSwitch_ForwardedArgs(); a; a = a->next)
      out.push_back(a->text);
    return out;
  }

  std::string dir_, module_;
  std::vector<std::pair<int, std::string>> messages_;
};

TEST(SwitchHash, KeyAndBucketIgnoreCaseAndTakeSignedBytes) {
  EXPECT_EQ(ZSwitch_Hash("abc"), 0x21546u);
  EXPECT_EQ(ZSwitch_Hash("abc") % ZSW_BUCKETS, 1814u);
  EXPECT_EQ(ZSwitch_Hash("Abc"), ZSwitch_Hash("abc"));
  EXPECT_EQ(ZSwitch_Hash("ABC"), ZSwitch_Hash("abc"));
  EXPECT_EQ(ZSwitch_Hash(""), 0u);
  EXPECT_EQ(ZSwitch_Hash("\xff"), UINT64_MAX);
  EXPECT_EQ(ZSwitch_Hash("a\xff"), 97u * 37u - 1u);
}

TEST(SwitchHash, SameFileFoldsCaseAndSeparators) {
  EXPECT_TRUE(ZSwitch_SameFile("src/cpu/Arm.h", "SRC\\cpu\\arm.H"));
  EXPECT_TRUE(ZSwitch_SameFile(nullptr, ""));
  EXPECT_FALSE(ZSwitch_SameFile("a.h", "a.hpp"));
  EXPECT_FALSE(ZSwitch_SameFile("a/b", "a:b"));
  EXPECT_STREQ(ZSwitch_HowSetText(ZSW_HOW_ZSW_FILE), "ZSW File");
  EXPECT_STREQ(ZSwitch_HowSetText(ZSW_HOW_COMMAND_LINE_ARG), "Command Line Arg");
  EXPECT_STREQ(ZSwitch_HowSetText(6), "Unknown");
  EXPECT_STREQ(ZSwitch_HowSetText(-1), "Unknown");
}

TEST_F(Switches, SourcesInRisingPrecedence) {
  setenv("ZEB_ZSW_ZswTestAlpha", "0", 1);  // equal to the default: no change
  setenv("ZEB_ZSW_ZswTestBeta", "0", 1);
  write_zsw("zswtestalpha 1\n");
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestAlpha), 1);
  EXPECT_EQ(ZswTestAlpha.how_set, ZSW_HOW_ZSW_FILE);
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestBeta), 0);
  EXPECT_EQ(ZswTestBeta.how_set, ZSW_HOW_ENVIRONMENT);
  EXPECT_TRUE(ZswTestAlpha.used_before_init);

  EXPECT_EQ(process({"prog", "-ZEBZZswTestAlpha"}), (std::vector<std::string>{"prog"}));
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestAlpha), 0);
  EXPECT_EQ(ZswTestAlpha.how_set, ZSW_HOW_COMMAND_LINE);
  EXPECT_TRUE(ZswTestAlpha.used);
  EXPECT_TRUE(messages_.empty());
}

// With view paths on, the ".zsw" file beside the module may lie in a lower node.
TEST_F(Switches, FileOfALowerViewPathNodeIsRead) {
  FileTree tree;
  std::string node0 = tree.mkdir("n0"), node1 = tree.mkdir("n1");
  tree.write("n1/libsvc.zsw", "zswtestalpha 1\n");
  std::string module = node0 + "/libsvc.so";
  ZSwitch_TestSetModuleFileName(module.c_str());
  setenv("NVPATH", (node0 + ":" + node1).c_str(), 1);
  gen_vp_test_reset();
  gen_viewpathing(2);
  ASSERT_TRUE(gen_vp_active());
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestAlpha), 1);
  EXPECT_EQ(ZswTestAlpha.how_set, ZSW_HOW_ZSW_FILE);
  EXPECT_FALSE(FileTree::exists(node0 + "/libsvc.zsw"));  // read in place, not copied up
}

TEST_F(Switches, EnvironmentTakesOnlyASingleDigit) {
  for (const char *value : {"1 ", "yes", "", "01"}) {
    ZSwitch_TestReset();
    ZSwitch_TestSetModuleFileName(module_.c_str());
    setenv("ZEB_ZSW_ZswTestAlpha", value, 1);
    EXPECT_EQ(ZSwitch_IsOn(&ZswTestAlpha), 0) << value;
    EXPECT_EQ(ZswTestAlpha.how_set, ZSW_HOW_COMPILED_IN) << value;
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Switches, ArgumentsAreAppliedRemovedAndForwarded) {
  std::vector<std::string> left =
      process({"prog", "-ZEBXZswTestAlpha", "keep", "-ZEBArgXBar", "-ZEBX", "-ZEBZSampleZSwitch",
               "-ZEBArgZZswTestBeta", "-ZEBXNope", "--", "-ZEBZZswTestAlpha", "-ZEBXNope2"});
  EXPECT_EQ(left, (std::vector<std::string>{"prog", "keep", "--", "-ZEBZZswTestAlpha", "-ZEBXNope2"}));
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestAlpha), 1);
  EXPECT_EQ(ZswTestAlpha.how_set, ZSW_HOW_COMMAND_LINE);
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestBeta), 0);
  EXPECT_EQ(ZswTestBeta.how_set, ZSW_HOW_COMMAND_LINE_ARG);
  // A setting equal to the current value changes nothing but is still forwarded.
  ZSwitch *sample = ZSwitch_Find("samplezswitch");
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->value, 0);
  EXPECT_EQ(sample->how_set, ZSW_HOW_COMPILED_IN);

  EXPECT_EQ(forwarded(),
            (std::vector<std::string>{"-ZEBArgXZswTestAlpha", "-ZEBArgXBar", "-ZEBArgZSampleZSwitch",
                                      "-ZEBArgZZswTestBeta", "-ZEBArgXNope"}));
  EXPECT_STREQ(getenv("ZEB_ZSW_Bar"), "1");
  EXPECT_STREQ(getenv("ZEB_ZSW_ZswTestBeta"), "0");
  // The unregistered argument form stays silent.
  EXPECT_EQ(texts(GEN_MSG_WARNING),
            (std::vector<std::string>{"No ZEB XSwitch name specified, ignoring argument.\n",
                                      "No ZEB switch found for Nope, ignoring\n"}));
  // Only once per module.
  EXPECT_EQ(process({"prog", "-ZEBZZswTestAlpha"}), (std::vector<std::string>{"prog", "-ZEBZZswTestAlpha"}));
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestAlpha), 1);
}

TEST_F(Switches, FileLinesAreCheckedAndUnclaimedNamesReported) {
  write_zsw("# comment\n"
            "   # indented comment\n"
            "\n"
            "ZswTestAlpha 2\n"
            "ZswTestAlpha 1 extra\n"
            "ZswTestAlpha1\n"
            "ZswTestAlpha x\n"
            "ZswTestBeta +0\n"
            "NoSuchSwitch 1\n"
            "\tzswtestbeta   0  \r\n"
            "ZswTestAlpha -1\n");
  EXPECT_EQ(process({"prog"}), (std::vector<std::string>{"prog"}));
  EXPECT_EQ(texts(GEN_MSG_WARNING), (std::vector<std::string>{
                                        "Invalid switch value 2 on line 4 for switch ZswTestAlpha\n",
                                        "Trailing garbage after switch on line 5 for switch ZswTestAlpha\n",
                                        "Invalid switch format on line 6: ZswTestAlpha1\n",
                                        "Invalid switch value format on line 7 for switch ZswTestAlpha\n",
                                        "Trailing garbage after switch on line 8 for switch ZswTestBeta\n",
                                        "Invalid switch value -1 on line 11 for switch ZswTestAlpha\n",
                                        "Unknown switch specified in .zsw file: NoSuchSwitch\n",
                                    }));
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestBeta), 0);
  EXPECT_EQ(ZswTestBeta.how_set, ZSW_HOW_ZSW_FILE);
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestAlpha), 0);
  EXPECT_EQ(ZswTestAlpha.how_set, ZSW_HOW_COMPILED_IN);
}

TEST_F(Switches, LaterFileLinesOfOneNameWin) {
  write_zsw("ZswTestAlpha 1\nZswTestAlpha 0\nZswTestAlpha 1\n");
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestAlpha), 1);
  EXPECT_EQ(ZswTestAlpha.how_set, ZSW_HOW_ZSW_FILE);
}

TEST_F(Switches, RecordsOfOneFileAndLineShareTheLiveValue) {
  static ZSwitch first, second;
  first = make_record("Shared", 0, "inc/shared.h", 7);
  second = make_record("shared", 0, "INC\\Shared.h", 7);
  EXPECT_EQ(ZSwitch_IsOn(&first), 0);
  EXPECT_EQ(ZSwitch_IsOn(&second), 0);
  EXPECT_EQ(second.real_switch_ptr, &first);
  process({"prog", "-ZEBXSHARED"});
  EXPECT_EQ(ZSwitch_IsOn(&second), 1);
  EXPECT_EQ(ZSwitch_IsOn(&first), 1);
  EXPECT_EQ(ZSwitch_Find("Shared"), &first);
  EXPECT_TRUE(first.used);
  EXPECT_EQ(second.value, 0);  // only the first record holds the live value
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Switches, DuplicateAndLateRecordsStop) {
  static ZSwitch a, b, c, late;
  a = make_record("Dup", 0, "src/a.cpp", 10);
  b = make_record("DUP", 1, "src/b.cpp", 12);
  c = make_record("dup", 1, "SRC/A.cpp", 20);
  late = make_record("Late", 0, "src/late.cpp", 3);
  EXPECT_EXIT(
      {
        gen_message_fn = gen_domessage;
        ZSwitch_Register(&a);
        ZSwitch_Register(&b);
      },
      testing::ExitedWithCode(1),
      "Error: ZSwitch DUP is defined in multiple files \\(src/b.cpp, src/a.cpp\\)");
  EXPECT_EXIT(
      {
        gen_message_fn = gen_domessage;
        ZSwitch_Register(&a);
        ZSwitch_Register(&c);
      },
      testing::ExitedWithCode(1),
      "Error: ZSwitch dup is defined on multiple lines of the same file: src/a.cpp#\\(20,10\\)");
  EXPECT_EXIT(
      {
        gen_message_fn = gen_domessage;
        process({"prog"});
        ZSwitch_Register(&late);
      },
      testing::ExitedWithCode(1), "Switch Late being registered after initialization is complete.");
}

TEST_F(Switches, UseAndChangeAfterInitialization) {
  static ZSwitch stray;
  stray = make_record("Stray", 0, "x.cpp", 1);
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestAlpha), 0);  // read before initialization
  process({"prog"});
  EXPECT_EQ(ZSwitch_IsOn(&stray), 1);
  ZSwitch_Set(&stray, 1);
  EXPECT_EQ(stray.value, 0);
  EXPECT_EQ(texts(GEN_MSG_ERROR),
            (std::vector<std::string>{
                "Unregistered switch Stray is being used after switch initialization is complete.\n",
                "Unregistered switch Stray is being modified after switch initialization is complete.\n"}));

  messages_.clear();
  ZSwitch_IsOn(&ZswTestAlpha);
  ZSwitch_Set(&ZswTestAlpha, 1);
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestAlpha), 1);
  EXPECT_EQ(ZswTestAlpha.how_set, ZSW_HOW_RUNTIME);
  EXPECT_EQ(texts(GEN_MSG_WARNING),
            (std::vector<std::string>{
                "Attempting to modify switch ZswTestAlpha that was used before being initialized.\n",
                "Changing switch ZswTestAlpha which has been used in the past.\n"}));
  EXPECT_TRUE(forwarded().empty());  // ZSwitch_Set forwards nothing
}

TEST_F(Switches, SetByName) {
  EXPECT_FALSE(ZSwitch_SetByName("ZswTestAlpha", 1, false));
  EXPECT_EQ(
      texts(GEN_MSG_ERROR),
      (std::vector<std::string>{"Attempted to modify switch by name before initialization is done.\n"}));
  process({"prog"});
  messages_.clear();
  EXPECT_FALSE(ZSwitch_SetByName(nullptr, 1, true));
  EXPECT_FALSE(ZSwitch_SetByName("", 1, true));
  EXPECT_TRUE(ZSwitch_SetByName("zswtestalpha", 1, false));
  EXPECT_EQ(ZswTestAlpha.value, 1);
  EXPECT_EQ(ZswTestAlpha.how_set, ZSW_HOW_RUNTIME);
  EXPECT_FALSE(ZSwitch_SetByName("Missing", 1, false));
  EXPECT_TRUE(ZSwitch_SetByName("Elsewhere", 0, true));
  EXPECT_EQ(texts(GEN_MSG_WARNING), (std::vector<std::string>{"Unknown switch name Missing, ignoring.\n"}));
  EXPECT_EQ(forwarded(), (std::vector<std::string>{"-ZEBArgXzswtestalpha", "-ZEBArgZElsewhere"}));
  EXPECT_STREQ(getenv("ZEB_ZSW_Elsewhere"), "0");
}

TEST_F(Switches, GetAllListsEveryNameInBucketOrder) {
  process({"prog"});
  int count = 5;
  ZSwitch **all = nullptr;
  ZSwitch_GetAll(&count, &all);
  ASSERT_GE(count, 5 + 4);
  std::vector<std::string> names;
  for (int i = 0; i < count - 5; ++i) {
    names.push_back(all[i]->name);
    EXPECT_EQ(all[i]->real_switch_ptr, all[i]);
    if (i > 0) {
      EXPECT_LE(ZSwitch_Hash(all[i - 1]->name) % ZSW_BUCKETS, ZSwitch_Hash(all[i]->name) % ZSW_BUCKETS);
    }
  }
  for (const char *name : {"SampleZSwitch", "ZswTestAlpha", "ZswTestBeta", "ZswChildSeen"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  gen_free_fn(all);
}

TEST_F(Switches, ForwardedArgumentsGoAfterElementZero) {
  ZSwitch_RecordArg("F", 1);
  int argc = 2;
  char prog[] = "prog", a[] = "a";
  char **argv = gen_new_array<char *>(3);
  argv[0] = prog;
  argv[1] = a;
  ZSwitch_InsertForwardedArgs(&argc, &argv, true);
  ASSERT_EQ(argc, 3);
  EXPECT_EQ(argv[0], prog);
  EXPECT_STREQ(argv[1], "-ZEBArgXF");
  EXPECT_EQ(argv[2], a);
  EXPECT_EQ(argv[3], nullptr);
  gen_free_fn(argv[1]);
  gen_free_fn(argv);
}

TEST_F(Switches, LibraryCallbackWorksOnACopyOnce) {
  char host[] = "host", on[] = "-ZEBXZswTestAlpha", x[] = "x";
  char *argv[] = {host, on, x, nullptr};
  ZSwitch_SORegistrationCallback("/opt/lib/libsvc.so", 3, argv);
  EXPECT_EQ(argv[1], on);
  EXPECT_STREQ(argv[1], "-ZEBXZswTestAlpha");
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestAlpha), 1);
  EXPECT_EQ(ZswTestAlpha.how_set, ZSW_HOW_COMMAND_LINE);
  char off[] = "-ZEBZZswTestAlpha";
  char *again[] = {host, off, nullptr};
  ZSwitch_SORegistrationCallback("/opt/lib/libsvc.so", 2, again);
  EXPECT_EQ(ZSwitch_IsOn(&ZswTestAlpha), 1);
}

TEST_F(Switches, LibraryRegistrationNeedsAHandleAndTheExport) {
  ZSwitch_RegisterSharedLibrary("/x/liby.so", nullptr);
  EXPECT_EQ(texts(GEN_MSG_ERROR),
            (std::vector<std::string>{"ZSwitch_RegisterSharedLibrary:No shared object handle passed in.\n"}));
  messages_.clear();
  void *libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(libc, nullptr);
  ZSwitch_RecordArg("ZswTestAlpha", 1);
  ZSwitch_RegisterSharedLibrary("libc.so.6", libc);
  EXPECT_TRUE(messages_.empty());
  dlclose(libc);
}

TEST_F(Switches, ModuleFileNameOfTheProgramIsItsExecutable) {
  ZSwitch_TestSetModuleFileName(nullptr);
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  EXPECT_STREQ(ZSwitch_ModuleFileName(), exe);
  EXPECT_EQ(ZSwitch_FindOwnSection("zswitch_x", false), nullptr);
  EXPECT_EQ(ZSwitch_FindOwnSection("zswitc", false), nullptr);
  ASSERT_NE(ZSwitch_FindOwnSection("zswitch", false), nullptr);
  EXPECT_GE(ZSwitch_FindOwnSection("zswitch", true) - ZSwitch_FindOwnSection("zswitch", false), 4);
}

TEST_F(Switches, ForwardedSettingReachesAChildProcess) {
  process({"prog", "-ZEBArgXZswChildSeen"});
  std::vector<std::string> env_text;
  for (char **e = environ; *e; ++e)
    env_text.push_back(*e);
  env_text.push_back(std::string(kProbeVariable) + "=1");
  std::vector<char *> envp;
  for (std::string &s : env_text)
    envp.push_back(&s[0]);
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char *child_argv[] = {self, nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, self, nullptr, nullptr, child_argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 10 * ZSW_HOW_ENVIRONMENT + 1);
}

}  // namespace
