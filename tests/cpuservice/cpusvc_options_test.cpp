// Boolean options of a CPU service: names and indexes, option-file lines, the four option files
// in order and the "-X"/"-Z" words of CPU_SERVICE_ARGS, applied afresh at every ExchangeAttrs.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpuservice/cpusvc_options.h"
#include "debugger_fixture.h"
#include "general/gen_dirs.h"
#include "general/gen_env.h"
#include "general/gen_installdir.h"
#include "support/temp_dir.h"

namespace {

// The position in this array is the option's index, and the flags array uses the same order.
const char *const kNames[] = {"armDisableLinuxStackWalking", "armDisableLrNextFrameInUnknownFuncs",
                              "armHandleArbitraryFrameBaseRegs"};

std::vector<int> flags_of(const uint8_t *flags) { return {flags[0], flags[1], flags[2]}; }

// A service with the ARM service's three options, the last one on by default.
struct OptionServer : CPUService_Server {
  explicit OptionServer(STPTransport *t) : CPUService_Server(t, 2, 1) {}
  bool GetBoolOptions(const char **&names, uint8_t *&out, int &count) override {
    ++asked;
    // The outputs are left unset when there are no options; the caller has to go by the return
    // value.
    if (!hasOptions)
      return false;
    names = const_cast<const char **>(kNames);
    // The caller gets a pointer to the server's own array, so option lines and words change these
    // flags in place.
    out = flags;
    count = 3;
    return true;
  }
  // Only the last flag is set. The other two come out as 0 because ExchangeAttrs clears the array
  // before it asks for the defaults; the expected {0, 0, 1} from a start of {7, 7, 7} shows this.
  void SetBoolOptionDefaults() override { flags[2] = 1; }
  void ProcessServiceArgs(int argc, char **) override { lastArgc = argc; }
  // 7 is a value that no option line or word stores, so it marks flags that were not touched.
  uint8_t flags[3] = {7, 7, 7};
  bool hasOptions = true;
  int asked = 0, lastArgc = -1;
};

// A program directory with "defaults" and "config" below it, a user configuration directory
// named by ZEB_VAL_CFG_DIR, and the program "libsvc.so" in the program directory; everything the
// general library cached about them is forgotten before and after.
class OptionFiles : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = make_test_temp_dir("cpusvc_options_");
    ASSERT_FALSE(root_.empty());
    // The order matters: "/bin" must exist before the directories below it can be made.
    for (const char *sub : {"/bin", "/bin/defaults", "/bin/config", "/user"})
      ASSERT_EQ(mkdir((root_ + sub).c_str(), 0700), 0);
    const char *user = getenv("ZEB_VAL_CFG_DIR");
    hadUser_ = user != nullptr;
    savedUser_ = user ? user : "";
    setenv("ZEB_VAL_CFG_DIR", (root_ + "/user").c_str(), 1);
    // The old path is copied, because the pointer may not outlive the change below. The flag next
    // to it tells a null path from an empty one when it is restored.
    savedProgram_ = gen_program_path ? gen_program_path : "";
    hadProgram_ = gen_program_path != nullptr;
    std::ofstream(root_ + "/bin/libsvc.so") << "";
    ASSERT_EQ(chmod((root_ + "/bin/libsvc.so").c_str(), 0700), 0);
    gen_set_program_path((root_ + "/bin/libsvc.so").c_str());
    // The caches are dropped last, after the environment variable and the program path are set;
    // otherwise directories found earlier would still be used.
    forget();
  }
  void TearDown() override {
    if (hadUser_)
      setenv("ZEB_VAL_CFG_DIR", savedUser_.c_str(), 1);
    else
      unsetenv("ZEB_VAL_CFG_DIR");
    gen_set_program_path(hadProgram_ ? savedProgram_.c_str() : nullptr);
    forget();
    std::filesystem::remove_all(root_);
  }
  static void forget() {
    gen_dirs_reset_caches();
    gen_installdir_test_reset();
  }
  // dir: "bin", "bin/defaults", "bin/config" or "user"; an empty text removes the file.
  void write(const std::string &dir, const std::string &text) {
    // The option file takes the program's name with its extension replaced: libsvc.so reads
    // libsvc.xsw.
    std::string path = root_ + "/" + dir + "/libsvc.xsw";
    if (text.empty())
      std::filesystem::remove(path);
    else
      std::ofstream(path) << text;
  }
  // ExchangeAttrs with CPU_SERVICE_ARGS (none when null); the flags afterwards.
  std::vector<int> exchange(OptionServer *s, const char *args) {
    ExchangeAttrsInput input;
    // A null args leaves the attribute out altogether, while "" adds it with an empty value; the
    // two cases are different input.
    if (args)
      input.debuggerAttrs.add("CPU_SERVICE_ARGS", args);
    ExchangeAttrsOutput output;
    s->msg_ExchangeAttrs(input, output);
    return flags_of(s->flags);
  }
  std::string root_, savedUser_, savedProgram_;
  bool hadUser_ = false, hadProgram_ = false;
};

struct Lone {
  // The members are built in this order because the server needs the transport, and the destructor
  // lets go of them the other way round.
  STPTransport *t = new STPTransport();
  OptionServer *s = new OptionServer(t);
  ~Lone() {
    s->release();
    t->release();
  }
};

}  // namespace

TEST(CpuServiceOptions, FindByNameOrIndex) {
  struct Case {
    const char *text;
    int index;  // -1: not found
  };
  // Names match whole and in any case, so "armDisable" finds nothing. The long numbers guard
  // against wrapping: 4294967296 would become 0 in 32 bits, and 18446744073709551617 would become
  // 1 in 64 bits.
  const Case cases[] = {
      {"armdisablelinuxstackwalking", 0},
      {"ARMHANDLEARBITRARYFRAMEBASEREGS", 2},
      {"1", 1},
      {" +2", 2},
      {"", 0},  // reads as index 0
      {"3", -1},
      {"-1", -1},
      {"4294967296", -1},  // past 32 bits: no option, not index 0
      {"18446744073709551617", -1},
      {"1x", -1},
      {"armDisable", -1},
  };
  for (const Case &c : cases) {
    // A failed search must leave the output alone, so the start value -7 has to survive.
    int index = -7;
    EXPECT_EQ(findBoolOption(c.text, kNames, 3, &index), c.index >= 0) << c.text;
    EXPECT_EQ(index, c.index >= 0 ? c.index : -7) << c.text;
  }
  const char *const withNull[] = {nullptr, "same", "SAME"};
  int index = -1;
  EXPECT_TRUE(findBoolOption("Same", withNull, 3, &index));
  EXPECT_EQ(index, 1);  // the first match; a null name matches nothing
}

TEST(CpuServiceOptions, OptionFileLines) {
  struct Case {
    const char *line;
    std::vector<int> flags;  // from {0, 1, 0}
  };
  // A flag is stored as 0 or 1, so a value of 7 gives 1. Text without digits counts as 0, and
  // digits end at the first other character: "00x1" is 0.
  const Case cases[] = {
      {"armdisablelinuxstackwalking 1", {1, 1, 0}},
      {"  \t2\t 7", {0, 1, 1}},
      {"1 0", {0, 0, 0}},
      {"1 letters", {0, 0, 0}},
      {"1 -3", {0, 1, 0}},
      {"0 +0", {0, 1, 0}},
      {"0 00x1", {0, 1, 0}},
      {"0 4294967296", {1, 1, 0}},  // any non-zero digit, however long the number
      {"0 0000000000000000000001", {1, 1, 0}},
      {"3 1", {0, 1, 0}},
      {"armDisableLinuxStackWalking", {0, 1, 0}},
      {"armDisableLinuxStackWalking   ", {0, 1, 0}},
      {"# 0 1", {0, 1, 0}},
      {"", {0, 1, 0}},
      {"unknown 1", {0, 1, 0}},
  };
  for (const Case &c : cases) {
    uint8_t flags[3] = {0, 1, 0};
    applyBoolOptionLine(c.line, kNames, flags, 3);
    EXPECT_EQ(flags_of(flags), c.flags) << c.line;
  }
}

TEST(CpuServiceOptions, ArgumentWords) {
  struct Case {
    const char *word;
    std::vector<int> flags;  // from {0, 1, 0}
  };
  // "-X" sets and "-Z" clears, in capitals only. "-X" alone changes option 0, because the empty
  // text after it reads as index 0.
  const Case cases[] = {
      {"-XarmHandleArbitraryFrameBaseRegs", {0, 1, 1}},
      {"-Z1", {0, 0, 0}},
      {"-X", {1, 1, 0}},
      {"-x0", {0, 1, 0}},
      {"X0", {0, 1, 0}},
      {"-Xnone", {0, 1, 0}},
  };
  for (const Case &c : cases) {
    uint8_t flags[3] = {0, 1, 0};
    applyBoolOptionArg(c.word, kNames, flags, 3);
    EXPECT_EQ(flags_of(flags), c.flags) << c.word;
  }
}

TEST_F(OptionFiles, DirectoriesInOrderThenArguments) {
  struct Case {
    const char *what;
    const char *program, *defaults, *config, *user;  // file texts ("" for none)
    const char *args;                                // CPU_SERVICE_ARGS (null: none)
    std::vector<int> flags;
  };
  // The files apply in the order program directory, defaults, config, user. In the override case
  // the flags go from {0, 0, 1} to {1, 0, 1}, back to {0, 0, 1}, then {0, 1, 1}, and end as {0, 0,
  // 0}.
  const Case cases[] = {
      {"defaults only", "", "", "", "", nullptr, {0, 0, 1}},
      {"program directory", "armdisablelinuxstackwalking 1\n1 1\n3 1\n", "", "", "", nullptr, {1, 1, 1}},
      {"a later directory overrides", "0 1\n", "0 0\n", "1 1\n", "1 0\n2 0\n", nullptr, {0, 0, 0}},
      {"the last line of a file wins", "", "", "0 1\r\n0 0\r0 1", "", nullptr, {1, 0, 1}},
      {"install on, user off, -X on", "", "", "1 1\n", "1 0\n", "-X1", {0, 1, 1}},
      {"words in order", "", "", "", "", "-X0 -Z0 -Z2 \"-X1\" -x2", {0, 1, 0}},
      {"comments and names alone", "# 0 1\narmDisableLinuxStackWalking\n  \n", "", "", "", "", {0, 0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write("bin", c.program);
    write("bin/defaults", c.defaults);
    write("bin/config", c.config);
    write("user", c.user);
    Lone l;
    EXPECT_EQ(exchange(l.s, c.args), c.flags);
  }
}

TEST_F(OptionFiles, EveryExchangeStartsAfresh) {
  Lone l;
  write("user", "0 1\n");
  // Traced: the default {0, 0, 1} becomes {1, 0, 1} through the user file, and the two words make
  // it {1, 1, 0}. None of this may survive into the second exchange.
  EXPECT_EQ(exchange(l.s, "-X1 -Z2"), (std::vector<int>{1, 1, 0}));
  write("user", "");
  EXPECT_EQ(exchange(l.s, nullptr), (std::vector<int>{0, 0, 1}));
}

TEST_F(OptionFiles, ServiceWithoutOptionsIsNotTouched) {
  write("bin", "0 1\n");
  Lone l;
  l.s->hasOptions = false;
  EXPECT_EQ(exchange(l.s, "-X0 -X1"), (std::vector<int>{7, 7, 7}));
  EXPECT_EQ(l.s->asked, 1);
  EXPECT_EQ(l.s->lastArgc, 2);  // the words still reach ProcessServiceArgs
}

TEST_F(OptionFiles, NoProgramNameReadsNoFile) {
  write("bin", "0 1\n");
  // Without a program path there is no name for an option file, so the line written above has no
  // effect, while the argument word still applies.
  gen_set_program_path(nullptr);
  forget();
  Lone l;
  EXPECT_EQ(exchange(l.s, "-X1"), (std::vector<int>{0, 1, 1}));
}

TEST_F(OptionFiles, UserDirectoryIsNotCreated) {
  std::string missing = root_ + "/nobody";
  setenv("ZEB_VAL_CFG_DIR", missing.c_str(), 1);
  forget();
  Lone l;
  exchange(l.s, nullptr);
  EXPECT_FALSE(std::filesystem::exists(missing));
}
