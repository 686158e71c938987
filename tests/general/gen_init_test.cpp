/*
 * Tests program start-up and shutdown, the expansion of @@ argument files and a few machine
 * queries. The start-up tests swap the library's hooks for functions that append to shared lists,
 * so the order of steps can be compared as text, and use a fake trace host to count buffer
 * lookups. The argument file tests write real files into a temporary directory and check the
 * resulting vector, the files that disappear and who owns which string. Library state outlives a
 * test, so the fixtures reset it before or after each one.
 */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gen_file_tree.h"
#include "general/gen_core.h"
#include "general/gen_env.h"
#include "general/gen_init.h"
#include "general/gen_rootlist.h"
#include "general/gen_string.h"
#include "general/gen_switch.h"
#include "general/gen_tempname.h"
#include "general/gen_viewpath.h"
#include "support/temp_dir.h"
#include "zeblog_host_fixture.h"

namespace {

// Filled by the recorders below and cleared in StartUp::SetUp, since they are shared by all tests
// of that fixture.
std::vector<std::string> traces;
std::vector<std::string> hook_calls;

// Keeps kind 4 payloads of a single category and drops other traffic, so the traces can be
// compared as an exact list.
void record_trace(const char *category, const void *payload, int32_t kind, int32_t) {
  if (kind == 4 && category && strcmp(category, "indgeninit") == 0)
    traces.push_back(static_cast<const char *>(payload));
}

// The recorders write name and arguments as one text, so a comparison checks the calls, their
// values and their order together.
void viewpathing_hook(int mode) { hook_calls.push_back("viewpathing " + std::to_string(mode)); }
void file_hook(const char *path, int flag) {
  hook_calls.push_back(std::string("file ") + path + " " + std::to_string(flag));
}
void zeb_hook() { hook_calls.push_back("destruct_zeb"); }
void vp_cleanup_hook() { hook_calls.push_back("vp_cleanup"); }

// The path a program with a relative name is expected to get. readlink adds no terminator, so one
// byte is held back for it; if the link cannot be read, the result is an empty string.
std::string executable() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  buffer[n > 0 ? n : 0] = 0;
  return buffer;
}

// Copies the vector for comparison and shows null as a word. Callers pass argc + 1 to include the
// closing null, which must still be in place after arguments were removed or inserted.
std::vector<std::string> strings(char **argv, int argc) {
  std::vector<std::string> out;
  for (int i = 0; i < argc; ++i)
    out.push_back(argv[i] ? argv[i] : "<null>");
  return out;
}

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Fixture that starts each test from reset start-up and switch state with recording hooks in
// place. The real hooks are saved first and put back in TearDown, before the library state is
// reset again.
class StartUp : public testing::Test {
protected:
  void SetUp() override {
    gen_init_test_reset();
    ZSwitch_TestReset();
    ZSwitch_TestSetModuleFileName("/nonexistent/module");
    hook_calls.clear();
    traces.clear();
    saved_viewpathing = gen_init_viewpathing_hook;
    saved_file = gen_init_file_hook;
    saved_zeb = gen_destruct_zeb_hook;
    saved_vp_cleanup = gen_destruct_vp_cleanup_hook;
    gen_init_viewpathing_hook = viewpathing_hook;
    gen_init_file_hook = file_hook;
    gen_destruct_zeb_hook = zeb_hook;
    gen_destruct_vp_cleanup_hook = vp_cleanup_hook;
  }
  void TearDown() override {
    gen_init_viewpathing_hook = saved_viewpathing;
    gen_init_file_hook = saved_file;
    gen_destruct_zeb_hook = saved_zeb;
    gen_destruct_vp_cleanup_hook = saved_vp_cleanup;
    gen_init_test_reset();
    ZSwitch_TestReset();
    gen_set_program_path(nullptr);
  }
  void (*saved_viewpathing)(int) = nullptr;
  void (*saved_file)(const char *, int) = nullptr;
  void (*saved_zeb)(void) = nullptr;
  void (*saved_vp_cleanup)(void) = nullptr;

  // Adds up the different ways of asking for the trace buffer, so a test can tell whether a lookup
  // happened without depending on which way was taken.
  static int lookups(FakeTraceHost &host) {
    return host.thread_buffer_calls + host.tls_info_calls + host.getter_calls;
  }
};

// With logging marked as started, a service must not look up the trace buffer. The counter is read
// after register_client, so lookups made by the registration do not count.
TEST_F(StartUp, ServiceKeepsItsLibraryPathAndSkipsTheTraceLookup) {
  FakeTraceHost host;
  host.register_client();
  int before = lookups(host);
  gen_log_started = 1;  // set by the service entry point
  gen_init_service("/opt/svc/libarmsvc.so", 0, GEN_VP_FAST);
  EXPECT_EQ(lookups(host), before);
  EXPECT_STREQ(gen_program_path, "/opt/svc/libarmsvc.so");
  EXPECT_STREQ(gen_progname(), "libarmsvc.so");
  // The hooks show the order, view paths before the file, and that GEN_VP_FAST arrives as 2.
  EXPECT_EQ(hook_calls, (std::vector<std::string>{"viewpathing 2", "file /opt/svc/libarmsvc.so 0"}));

  // A second service replaces path and name; switch arguments are no longer processed.
  gen_init_service("/opt/other/LIBB.EXE", 1, GEN_VP_SLOW);
  // The name drops the directory and an .EXE ending, giving LIBB, while the .so of the first
  // service stayed in its name.
  EXPECT_STREQ(gen_program_path, "/opt/other/LIBB.EXE");
  EXPECT_STREQ(gen_progname(), "LIBB");
  char prog[] = "/bin/prog", sw[] = "-ZEBXSampleZSwitch";
  char *argv[] = {prog, sw, nullptr};
  int argc = 2;
  gen_init(&argc, argv, 0, GEN_VP_OFF);
  // The switch argument is still in the vector and the switch is still 0, so it was neither
  // removed nor applied.
  EXPECT_EQ(argc, 2);
  EXPECT_EQ(ZSwitch_Find("SampleZSwitch")->value, 0);
}

// A name without a directory is replaced by the path of the running executable. The switch
// argument is applied and taken out: argc drops from 3 to 2 and the closing null moves up with the
// rest.
TEST_F(StartUp, ProgramWithRelativeNameTakesTheExecutablePathAndLosesSwitchArguments) {
  FakeTraceHost host;
  host.register_client();
  int before = lookups(host);
  char prog[] = "prog", sw[] = "-ZEBXSampleZSwitch", x[] = "x";
  char *argv[] = {prog, sw, x, nullptr};
  int argc = 3;
  gen_init(&argc, argv, 0, GEN_VP_SLOW);
  EXPECT_GT(lookups(host), before);  // the trace buffer is looked up once
  EXPECT_EQ(gen_log_started, 1);
  std::string exe = executable();
  EXPECT_EQ(std::string(gen_program_path), exe);
  EXPECT_EQ(std::string(gen_progname()), exe.substr(exe.rfind('/') + 1));
  EXPECT_EQ(strings(argv, argc + 1), (std::vector<std::string>{"prog", "x", "<null>"}));
  EXPECT_EQ(ZSwitch_Find("SampleZSwitch")->value, 1);
  EXPECT_EQ(hook_calls, (std::vector<std::string>{"viewpathing 1", "file " + exe + " 0"}));

  // A second start finds logging already started and does no further lookup. An absolute name is
  // taken as it is.
  int after_first = lookups(host);
  char abs_prog[] = "/usr/bin/tool";
  char *argv2[] = {abs_prog, nullptr};
  int argc2 = 1;
  gen_init(&argc2, argv2, 0, GEN_VP_OFF);
  EXPECT_EQ(lookups(host), after_first);
  EXPECT_STREQ(gen_program_path, "/usr/bin/tool");
}

// Shutdown is checked from three sides: trace texts, hook order and the emptied root list. The
// second call must return early, without calling a hook.
TEST_F(StartUp, DestructRunsOnceAndTracesEachStep) {
  FakeTraceHost::Options options;
  options.writer = record_trace;
  FakeTraceHost host(options);
  host.register_client();
  ASSERT_EQ(gen_rootlist_set("/a;/b", false), 2);
  gen_destruct();
  EXPECT_EQ(traces, (std::vector<std::string>{
                        "gen_destruct: entered", "gen_destruct: calling gen_destruct_zeb",
                        "gen_destruct: returned from gen_destruct_zeb", "gen_destruct: returning"}));
  EXPECT_EQ(hook_calls, (std::vector<std::string>{"destruct_zeb", "vp_cleanup"}));
  EXPECT_EQ(gen_rootlist_get(nullptr, nullptr), 0);
  // The lists are emptied so that what follows belongs to the second call alone.
  traces.clear();
  hook_calls.clear();
  gen_destruct();
  EXPECT_EQ(traces, (std::vector<std::string>{"gen_destruct: entered", "gen_destruct: returning early"}));
  EXPECT_TRUE(hook_calls.empty());
}

// Fixture for tests that need real argument files. Files made through write are remembered and
// unlinked afterwards; those already removed by the code under test make unlink fail harmlessly,
// and the directory has to be empty before rmdir can remove it.
class ArgumentFiles : public testing::Test {
protected:
  void SetUp() override {
    dir_ = make_test_temp_dir("zsw_atat_");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    gen_vp_test_reset();
    unsetenv("NVPATH");
    for (const std::string &f : made_)
      unlink(f.c_str());
    rmdir(dir_.c_str());
  }
  std::string write(const std::string &name, const std::string &text) {
    std::string path = dir_ + "/" + name;
    // Binary mode keeps line ends and NULs exactly as the test gives them.
    FILE *f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    made_.push_back(path);
    return path;
  }
  // Frees an expanded vector: the array and the strings that are not the caller's.
  static void free_expanded(char **expanded, int count, char **original, int original_count) {
    // The same pointer means nothing was expanded, so there is nothing to free.
    if (expanded == original)
      return;
    for (int i = 0; i < count; ++i) {
      bool theirs = false;
      // Ownership is decided by address, not by content: strings taken over from the caller's
      // vector live on the stack here and must not be freed.
      for (int j = 0; j < original_count; ++j)
        theirs = theirs || expanded[i] == original[j];
      if (!theirs)
        gen_free_fn(expanded[i]);
    }
    gen_free_fn(expanded);
  }

  std::string dir_;
  std::vector<std::string> made_;
};

// Leading blanks are stripped but inner ones stay, so "-a b" is a single argument; the empty line
// vanishes and the last line counts without a newline. One argument becomes two, so argc goes from
// 3 to 4. The index ends at 2, on the last inserted entry, so a loop that steps on continues with
// x.
TEST_F(ArgumentFiles, LinesReplaceTheArgumentAndTheFileIsRemoved) {
  std::string f = write("f", "  -a b\n\n-remove_atatfile\nc");
  std::string atat = "@@" + f;
  char prog[] = "prog", x[] = "x";
  char *argv[] = {prog, &atat[0], x, nullptr};
  int index = 1, argc = 3;
  char **result = gen_read_atat_file(f.c_str(), argv, &index, &argc);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(strings(result, argc + 1), (std::vector<std::string>{"prog", "-a b", "c", "x", "<null>"}));
  EXPECT_EQ(argc, 4);
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(exists(f));
  free_expanded(result, argc, argv, 3);
}

TEST_F(ArgumentFiles, ExpansionCases) {
  std::string crlf = write("crlf", "a\r\nb  \r\n");  // trailing spaces stay
  std::string nested = write("nested", "@@" + crlf + "\n\t-q\n");
  std::string missing = "@@" + dir_ + "/missing";
  std::string a1 = "@@" + crlf, a2 = "@@" + nested;
  char prog[] = "prog", rm[] = "-remove_atatfile", y[] = "y";
  // The removal marker comes before the first file and covers that file alone, so nested survives.
  // The missing file's argument stays in the vector as it was.
  char *argv[] = {prog, rm, &a1[0], &missing[0], &a2[0], y, nullptr};
  int count = 0;
  char **result = gen_expand_atat_args(argv, 6, &count);
  // The marker before the first file removes that file; inserted lines are not expanded again.
  EXPECT_EQ(strings(result, count + 1),
            (std::vector<std::string>{"prog", "a", "b  ", missing, a1, "-q", "y", "<null>"}));
  EXPECT_FALSE(exists(crlf));
  EXPECT_TRUE(exists(nested));
  free_expanded(result, count, argv, 6);

  // With no argument to expand, or with files that cannot be read, the caller's own array comes
  // back and not a copy; free_expanded relies on that to tell the cases apart.
  char *plain[] = {prog, y, nullptr};
  EXPECT_EQ(gen_expand_atat_args(plain, 2, &count), plain);
  EXPECT_EQ(count, 2);
  char *only_missing[] = {prog, &missing[0], nullptr};
  EXPECT_EQ(gen_expand_atat_args(only_missing, 2, &count), only_missing);
  EXPECT_EQ(count, 2);
}

// With view paths on, an argument file of a lower node is read there; asked to be removed, it stays,
// since lower nodes are never changed.
TEST_F(ArgumentFiles, FileOfALowerViewPathNodeIsReadAndKept) {
  FileTree tree;
  std::string node0 = tree.mkdir("n0"), node1 = tree.mkdir("n1");
  std::string lower = tree.write("n1/args", "-remove_atatfile\n-v\n");
  setenv("NVPATH", (node0 + ":" + node1).c_str(), 1);
  gen_vp_test_reset();
  gen_viewpathing(2);
  ASSERT_TRUE(gen_vp_active());
  // The argument names the file in the upper node, where it does not exist; the text can come from
  // n1 alone.
  std::string atat = "@@" + node0 + "/args";
  char prog[] = "prog";
  char *argv[] = {prog, &atat[0], nullptr};
  int count = 0;
  char **result = gen_expand_atat_args(argv, 2, &count);
  EXPECT_EQ(strings(result, count + 1), (std::vector<std::string>{"prog", "-v", "<null>"}));
  EXPECT_EQ(FileTree::read(lower), "-remove_atatfile\n-v\n");
  free_expanded(result, count, argv, 2);
}

// An empty list has only its terminator's slot: nothing is written, no file is made.
// A line kept only up to a NUL that reads as the marker is the marker of its own file: a.args goes,
// b.args stays, and no cut copy is left for the next expansion to drop.
TEST_F(ArgumentFiles, MarkerCutByANulCountsForItsOwnFile) {
  // The length is given because the text holds a NUL: 16 for the marker, 1 for the NUL, 4 for
  // junk, a newline, and 3 for the last line make 25.
  std::string a = write("a.args", std::string("-remove_atatfile\0junk\n-x\n", 25));
  std::string b = write("b.args", "-y\n");
  std::string atat_a = "@@" + a, atat_b = "@@" + b;
  char prog[] = "prog";
  char *argv[] = {prog, &atat_a[0], &atat_b[0], nullptr};
  int count = 0;
  char **result = gen_expand_atat_args(argv, 3, &count);
  EXPECT_EQ(strings(result, count + 1), (std::vector<std::string>{"prog", "-x", "-y", "<null>"}));
  EXPECT_FALSE(exists(a));
  EXPECT_TRUE(exists(b));
  free_expanded(result, count, argv, 3);
}

TEST_F(ArgumentFiles, EmptyListIsLeftAloneAtAnyLimit) {
  const char *saved_tmp = getenv("TMP");
  // The value is copied since a later setenv may invalidate the pointer that getenv returned.
  std::string saved = saved_tmp ? saved_tmp : "";
  setenv("TMP", dir_.c_str(), 1);
  // The temporary directory is remembered between calls, so it has to be chosen again after TMP
  // changes, and once more after TMP is put back.
  gen_tempname_reset_for_test();
  char **list = gen_new_array<char *>(1);
  // Even the limit 0 must not lead to a file for an empty list.
  EXPECT_EQ(gen_write_atat_file(list, 0), nullptr);
  EXPECT_EQ(list[0], nullptr);
  if (saved_tmp)
    setenv("TMP", saved.c_str(), 1);
  else
    unsetenv("TMP");
  gen_tempname_reset_for_test();
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
  gen_free_fn(list);
}

// The list needs 6 + 11 = 17 bytes. It stays as it is under the limit 18 and moves to a file at
// the limit 17, so the size has to be below the limit to stay.
TEST_F(ArgumentFiles, LongListsGoThroughATemporaryFile) {
  char **list = gen_new_array<char *>(3);
  list[0] = gen_strdup("alpha");
  list[1] = gen_strdup("beta gamma");
  // 6 + 11 bytes with terminators.
  EXPECT_EQ(gen_write_atat_file(list, 18), nullptr);
  EXPECT_STREQ(list[0], "alpha");
  EXPECT_STREQ(list[1], "beta gamma");

  const char *saved_tmp = getenv("TMP");
  std::string saved = saved_tmp ? saved_tmp : "";
  setenv("TMP", dir_.c_str(), 1);
  gen_tempname_reset_for_test();  // the temporary directory is chosen again
  const char *arg = gen_write_atat_file(list, 17);
  if (saved_tmp)
    setenv("TMP", saved.c_str(), 1);
  else
    unsetenv("TMP");
  gen_tempname_reset_for_test();
  ASSERT_NE(arg, nullptr);
  // The returned argument is the new first entry and the list ends right after it. It starts with
  // two marker characters, which are skipped to get the file name.
  EXPECT_EQ(arg, list[0]);
  EXPECT_EQ(list[1], nullptr);
  std::string file = arg + 2;
  made_.push_back(file);
  EXPECT_EQ(file.rfind(dir_ + "/zb_", 0), 0u) << file;

  FILE *f = fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[256] = {0};
  size_t n = fread(buffer, 1, sizeof buffer - 1, f);
  fclose(f);
  // The marker is written as the first line, so whoever expands the file also removes it; the
  // expansion below shows the round trip.
  EXPECT_EQ(std::string(buffer, n), "-remove_atatfile\nalpha\nbeta gamma\n");

  char prog[] = "prog";
  char *argv[] = {prog, list[0], nullptr};
  int count = 0;
  char **result = gen_expand_atat_args(argv, 2, &count);
  EXPECT_EQ(strings(result, count), (std::vector<std::string>{"prog", "alpha", "beta gamma"}));
  EXPECT_FALSE(exists(file));
  // list[0] is part of argv and thus counts as the caller's, so it is left alone here and freed
  // separately afterwards.
  free_expanded(result, count, argv, 2);
  gen_free_fn(list[0]);
  gen_free_fn(list);
}

// Most answers depend on the machine, so the checks use bounds and not exact values. Exact results
// are expected for bad input: null for the unknown selector 2, and 0 free bytes for a directory
// that does not exist.
TEST(MachineQueries, AnswerFromThePlatform) {
  const char *os = gen_os_name(0);
  ASSERT_NE(os, nullptr);
  EXPECT_EQ(os, gen_os_name(0));  // cached
  EXPECT_STRNE(os, "");
  EXPECT_NE(gen_os_name(1), nullptr);
  EXPECT_EQ(gen_os_name(2), nullptr);
  EXPECT_FALSE(gen_is_win98());
  EXPECT_TRUE(gen_is_vista_or_later());
  EXPECT_GE(gen_processor_count(), 1);
  EXPECT_GT(gen_physical_memory(), 0u);
  EXPECT_EQ(gen_disk_free("/nonexistent/dir"), 0u);
  EXPECT_FALSE(gen_is_mvfs_volume("/"));
  EXPECT_EQ(gen_identity(42), 42);
  time_t out = 0;
  int64_t now = gen_time(&out);
  EXPECT_EQ(now, static_cast<int64_t>(out));
  EXPECT_GT(now, 1600000000);
  // The clock is read again, so the second value may be equal or later.
  EXPECT_EQ(gen_time(nullptr) >= now, true);

  int fd = -1;
  std::string path = make_test_temp_file("zsw_size_", &fd);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "12345", 5), 5);
  close(fd);
  EXPECT_EQ(gen_file_size(path.c_str()), 5);
  unlink(path.c_str());
  // A missing file gives -1, which keeps it apart from an empty one.
  EXPECT_EQ(gen_file_size(path.c_str()), -1);
}

}  // namespace
