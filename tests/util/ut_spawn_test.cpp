// Redirected children: pipes, merged stderr, environments, inherited descriptors, waits and UTChdir.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "platform/platform_children.h"
#include "ut_child_support.h"
#include "util/ut_channel.h"
#include "util/ut_chdir.h"
#include "util/ut_list.h"
#include "util/ut_process.h"
#include "util/ut_spawn.h"
#include "util/ut_wait.h"

namespace {

// Reads until the channel reports the end, which a pipe does only when the last copy of its write
// end is closed. A descriptor leaked into another running child would therefore block it. The
// caller still has to delete the channel.
std::string drain(UTChannel *channel) {
  std::string text;
  char buffer[4096];
  size_t n = 0;
  while (channel->read(&n, buffer, sizeof buffer))
    text.append(buffer, n);
  return text;
}

// Waits for the child and drops its exit code. The release comes last because the wait still needs
// the handle; afterwards the number must not be used as a live child.
void reap(int process) {
  int code = 0;
  gen_wait_any_process(&code, false, -1, &process, 1);
  platform_child_release(process);
}

// Stores only the pointers, so the strings must outlive the vector. The callers pass literals,
// which do.
std::vector<char *> argv_of(std::initializer_list<const char *> items) {
  std::vector<char *> argv;
  for (const char *item : items)
    argv.push_back(const_cast<char *>(item));
  // The null entry marks the end of the arguments, as exec expects.
  argv.push_back(nullptr);
  return argv;
}

TEST(SpawnRedirected, MergedStderrGoesToTheStdoutPipe) {
  std::vector<char *> argv = argv_of({"sh", "-c", "echo out; echo err >&2"});
  int process = 0;
  UTChannel *out = nullptr;
  // Starts as a non-null dummy, so the check for null below proves that the call wrote to it:
  // merged output has no channel of its own.
  UTChannel *err = reinterpret_cast<UTChannel *>(1);
  ASSERT_TRUE(ut_spawn_redirected(argv.data(), nullptr, &process, nullptr, &out, &err, true, false, nullptr,
                                  nullptr));
  EXPECT_EQ(err, nullptr);
  EXPECT_EQ(drain(out), "out\nerr\n");
  // Reading to the end has closed the channel, but the object still belongs to the test.
  EXPECT_FALSE(out->isOpen());
  delete out;
  reap(process);
}

TEST(SpawnRedirected, AddedVariablesReplaceInheritedOnes) {
  // The parent's own A is 0, so a child that prints 1 got the added value and not the inherited
  // one.
  EnvScope inherited("A", "0");
  // The two lists run in parallel: the value for a name is the one at the same position.
  UTStringList names, values;
  names.append("A");
  values.append("1");
  names.append("B");
  values.append("2");
  // Replacing must leave a single A entry. A shell may merge duplicates before it runs env, so the
  // second case reads the raw block in /proc/self/environ, where a leftover A=0 would still be
  // visible.
  struct Case {
    std::vector<char *> argv;
    std::string expected;
  } cases[] = {
      {argv_of({"sh", "-c", "echo $A $B; env | grep -c '^A='"}), "1 2\n1\n"},
      {argv_of({"python3", "-c",
                "import os; print(os.environ['A'], [e for e in "
                "open('/proc/self/environ').read().split('\\0') if e.startswith('A=')])"}),
       "1 ['A=1']\n"},
  };
  for (Case &c : cases) {
    int process = 0;
    UTChannel *out = nullptr;
    ASSERT_TRUE(ut_spawn_redirected(c.argv.data(), nullptr, &process, nullptr, &out, nullptr, false, false,
                                    &names, &values));
    EXPECT_EQ(drain(out), c.expected) << c.argv[0];
    delete out;
    reap(process);
  }
}

TEST(SpawnRedirected, ChildSeesOnlyItsStandardDescriptors) {
  int stray = open("/dev/null", O_RDONLY);  // inheritable on purpose
  ASSERT_GE(stray, 0);
  std::vector<char *> argv =
      argv_of({"python3", "-c", "import os; print(' '.join(sorted(os.listdir('/proc/self/fd'), key=int)))"});
  int process = 0;
  UTChannel *in = nullptr, *out = nullptr, *err = nullptr;
  // All three pipes are asked for, so the parent's ends of them, like the stray descriptor, must
  // not turn up in the child.
  ASSERT_TRUE(
      ut_spawn_redirected(argv.data(), nullptr, &process, &in, &out, &err, false, false, nullptr, nullptr));
  std::string fds = drain(out);
  // 0, 1, 2 and the descriptor of the listing itself.
  EXPECT_EQ(fds, "0 1 2 3\n");
  delete in;
  delete out;
  delete err;
  reap(process);
  close(stray);
}

TEST(SpawnRedirected, ChildStartsWithNoBlockedSignalsAndDefaultSigpipe) {
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  // Both the blocked mask and an ignored SIGPIPE survive fork and exec, so the child shows them
  // unless the spawn resets them.
  sigprocmask(SIG_BLOCK, &usr1, &old_mask);
  struct sigaction ignore = {}, old_pipe = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old_pipe);
  std::vector<char *> argv = argv_of({"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"});
  int process = 0;
  UTChannel *out = nullptr;
  bool started = ut_spawn_redirected(argv.data(), nullptr, &process, nullptr, &out, nullptr, false, false,
                                     nullptr, nullptr);
  // The parent's signal state is restored before the first assertion, because a failing ASSERT
  // returns at once and would leave it changed for later tests.
  sigaction(SIGPIPE, &old_pipe, nullptr);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  ASSERT_TRUE(started);
  std::string status = drain(out);
  delete out;
  reap(process);
  EXPECT_NE(status.find("SigBlk:\t0000000000000000"), std::string::npos) << status;
  size_t ign = status.find("SigIgn:\t");
  ASSERT_NE(ign, std::string::npos);
  // Skips the 8 characters of "SigIgn:" and its tab, then reads the hex mask. Signal n is bit n -
  // 1, so SIGPIPE, 13 on Linux, is 0x1000. Only this bit is tested, as other signals may be
  // ignored for reasons outside the test.
  unsigned long long ignored = strtoull(status.c_str() + ign + 8, nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << status;
}

TEST(SpawnRedirected, StdinEndsWhenItsChannelClosesWhileAnotherChildRuns) {
  std::vector<char *> cat = argv_of({"cat"});
  std::vector<char *> sleeper = argv_of({"sleep", "30"});
  int cat_process = 0, sleep_process = 0;
  UTChannel *in = nullptr, *out = nullptr;
  ASSERT_TRUE(ut_spawn_redirected(cat.data(), nullptr, &cat_process, &in, &out, nullptr, false, false,
                                  nullptr, nullptr));
  UTChannel *sleeper_in = nullptr;
  // Started while cat's pipes are open in the parent. If this child inherited the write end of
  // cat's stdin, cat would get no end of input until the sleep is over.
  ASSERT_TRUE(ut_spawn_redirected(sleeper.data(), nullptr, &sleep_process, &sleeper_in, nullptr, nullptr,
                                  false, false, nullptr, nullptr));
  size_t n = 0;
  ASSERT_TRUE(in->write(&n, "line\n", 5));
  delete in;  // the only write end: cat sees the end although the sleeper runs
  EXPECT_EQ(drain(out), "line\n");
  EXPECT_TRUE(ut_wait_for_child(cat_process, "cat", 20000, false, false, nullptr));
  // Terminating works once on the live child; after reap has waited for it and released the
  // handle, the same number is refused.
  EXPECT_TRUE(ut_terminate_process(sleep_process));
  reap(sleep_process);
  EXPECT_FALSE(ut_terminate_process(sleep_process));
  delete out;
  delete sleeper_in;
  // The wait above already saw cat end, so only its handle is left to release.
  platform_child_release(cat_process);
}

TEST(SpawnRedirected, WriteToAGoneChildFailsWithoutSignal) {
  std::vector<char *> argv = argv_of({"true"});
  int process = 0;
  UTChannel *in = nullptr;
  ASSERT_TRUE(ut_spawn_redirected(argv.data(), nullptr, &process, &in, nullptr, nullptr, false, false,
                                  nullptr, nullptr));
  // Waiting first makes sure that the read end is gone. The write then hits a broken pipe, where a
  // SIGPIPE with its default action would kill the test program.
  reap(process);
  std::string block(65536, 'x');
  size_t n = 0;
  EXPECT_FALSE(in->write(&n, block.data(), block.size()));
  // The failed write closes the channel, so a later write fails too, even one of a single byte.
  EXPECT_FALSE(in->isOpen());
  EXPECT_FALSE(in->write(&n, "x", 1));
  delete in;
}

TEST(SpawnRedirected, DashAndCommandLine) {
  std::vector<char *> argv = argv_of({"-sh", "-c", "echo $0"});
  int process = 0;
  UTChannel *out = nullptr;
  // With the second flag set, the leading dash is not part of the program's name: sh is run, but
  // it sees -sh as argv[0], which is what $0 prints.
  ASSERT_TRUE(ut_spawn_redirected(argv.data(), nullptr, &process, nullptr, &out, nullptr, false, true,
                                  nullptr, nullptr));
  EXPECT_EQ(drain(out), "-sh\n");
  delete out;
  reap(process);

  // The command line is split with its quotes respected, and the last argument is the directory
  // the child starts in.
  ASSERT_TRUE(ut_spawn_command_line("sh -c 'pwd'", &process, nullptr, &out, nullptr, false, "/"));
  EXPECT_EQ(drain(out), "/\n");
  delete out;
  reap(process);
  // Blanks alone give no program to run, so this fails instead of starting an empty command.
  EXPECT_FALSE(ut_spawn_command_line("   ", &process, nullptr, &out, nullptr, false, nullptr));
  std::vector<char *> missing = argv_of({"/nonexistent/program"});
  UTChannel *in = reinterpret_cast<UTChannel *>(1);
  // A program that cannot be executed is reported by the call itself, not by a child that starts
  // and exits.
  EXPECT_FALSE(ut_spawn_redirected(missing.data(), nullptr, &process, &in, &out, nullptr, false, false,
                                   nullptr, nullptr));
  // The variable held the number of the pwd child before, so a failed start has to overwrite it.
  EXPECT_EQ(process, 0);
}

TEST(RunWithOutput, StreamFirstThenChildAndDirectoryAsOneArgument) {
  char pattern[] = "/tmp/ut_out_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  // The blank and the semicolon would split the path or end the command if it passed unquoted
  // through a shell.
  std::string dir = std::string(pattern) + "/a b;c";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  std::string file = std::string(pattern) + "/log";
  FILE *stream = fopen(file.c_str(), "w");
  fputs("before\n", stream);  // still in the stream's buffer
  int process = 0;
  UTChannel *input = nullptr;
  // The buffered text has to be flushed before the child starts; otherwise it would reach the file
  // only at fclose, after the child's output.
  ASSERT_TRUE(ut_run_with_output_stream("sh -c 'read x; echo $x; pwd'", &process, &input, true, true, stream,
                                        false, dir.c_str()));
  size_t n = 0;
  ASSERT_TRUE(input->write(&n, "typed\n", 6));
  delete input;
  // The child has to be gone before the file is read, or its last output could be missing.
  reap(process);
  fclose(stream);
  int fd = open(file.c_str(), O_RDONLY);
  EXPECT_EQ(read_all(fd), "before\ntyped\n" + dir + "\n");

  // Only the second of the two output flags is set, and stderr is what reaches the file. The true
  // after the file name appends, so the earlier text stays.
  ASSERT_TRUE(ut_run_with_output_file("sh -c 'echo more >&2'", &process, nullptr, false, true, file.c_str(),
                                      true, nullptr));
  reap(process);
  fd = open(file.c_str(), O_RDONLY);
  EXPECT_EQ(read_all(fd), "before\ntyped\n" + dir + "\nmore\n");
  EXPECT_FALSE(
      ut_run_with_output_file("true", &process, nullptr, true, true, "/nonexistent/dir/f", false, nullptr));
  EXPECT_FALSE(ut_run_with_output_stream("", &process, nullptr, true, true, stdout, false, nullptr));
  unlink(file.c_str());
  rmdir(dir.c_str());
  rmdir(pattern);
}

int start(const char *line) {
  int process = 0;
  // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
  // function that returns one.
  EXPECT_NE(gen_run_command_line(line, &process, -1, -1, -1, 0), 0) << line;
  return process;
}

// Global because the callback is a plain function pointer and can carry no state; the test clears
// it first.
std::vector<std::string> terminated;
void on_terminate(int, const char *name) { terminated.push_back(name); }

TEST(WaitForChild, TimeOutsWarningsAndTermination) {
  terminated.clear();
  int slow = start("sleep 30");
  {
    StderrCapture capture;
    // Without the two flags a timeout just returns false: nothing is written and the child runs
    // on.
    EXPECT_FALSE(ut_wait_for_child(slow, "slow", 100, false, false, nullptr));
    EXPECT_EQ(StderrCapture::text(), "");
    // The first flag writes the warning, the second terminates the child. Termination turns the
    // timeout into success and calls the callback with the name.
    EXPECT_TRUE(ut_wait_for_child(slow, "slow", 100, true, true, on_terminate));
    EXPECT_EQ(StderrCapture::text(), std::string(ut_program_name()) +
                                         ": slow (handle=" + std::to_string(slow) +
                                         ") took more than 100 msecs to shut down, terminating process\n");
  }
  EXPECT_EQ(terminated, std::vector<std::string>{"slow"});
  EXPECT_TRUE(ut_wait_for_child(slow, nullptr, 5000, false, false, nullptr));  // the kill took
  int code = 0;
  // The waits before have not used up the exit status, so it can still be fetched, and with a
  // timeout of 0. A child killed by signal 9 reports 128 + 9 = 137.
  EXPECT_EQ(gen_wait_any_process(&code, false, 0, &slow, 1), slow);
  EXPECT_EQ(code, 137);
  platform_child_release(slow);
  EXPECT_TRUE(ut_wait_outcome(0, "x", UT_WAIT_FAILED, 0, true, false, nullptr));  // a failed wait: gone
}

TEST(WaitForChild, ChildrenInTurn) {
  UTChild children[3];
  children[0] = UTChild("quick", start("true"));
  children[1] = UTChild("slow", start("sleep 30"));
  children[2] = UTChild("quick too", start("true"));
  StderrCapture capture;
  // The slow child sits in the middle, to show that its timeout does not keep the third from being
  // checked. The call returns true all the same; only done tells which children have ended. With
  // the second flag off the slow one is warned about but still runs.
  EXPECT_TRUE(ut_wait_for_children(3, children, 300, true, false));
  EXPECT_EQ(children[0].done, 1);
  EXPECT_EQ(children[1].done, 0);
  EXPECT_EQ(children[2].done, 1);
  EXPECT_NE(StderrCapture::text().find("slow (handle="), std::string::npos);
  // Must come before the reaping below, which would otherwise wait out the rest of the 30 seconds.
  EXPECT_TRUE(ut_terminate_process(children[1].process));
  for (const UTChild &child : children)
    reap(child.process);
}

TEST(Chdir, ChangesAndComesBack) {
  std::string before = gen_getcwd();
  char pattern[] = "/tmp/ut_chdir_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  // getcwd gives a path without symbolic links and /tmp may be one, so the comparisons need the
  // resolved name. realpath allocates the result, hence the copy and the free.
  char *real = realpath(pattern, nullptr);
  std::string root = real;
  free(real);
  {
    UTChdir missing((root + "/none").c_str(), false);
    EXPECT_TRUE(missing.failed());
    EXPECT_EQ(std::string(gen_getcwd()), before);
    // A null directory changes nothing, not even the failure left by the constructor.
    missing.changeTo(nullptr, false);
    EXPECT_TRUE(missing.failed());
    // With true, missing directories are made, both levels here, and success clears the earlier
    // failure.
    missing.changeTo((root + "/made/deep").c_str(), true);
    EXPECT_FALSE(missing.failed());
    EXPECT_EQ(std::string(gen_getcwd()), root + "/made/deep");
  }
  // The destructor returns to the directory that was current before the object, not to one of the
  // steps in between.
  EXPECT_EQ(std::string(gen_getcwd()), before);
  {
    UTChdir plain;
    EXPECT_FALSE(plain.failed());
  }
  EXPECT_EQ(std::string(gen_getcwd()), before);
  // Innermost first, since rmdir removes only empty directories.
  rmdir((root + "/made/deep").c_str());
  rmdir((root + "/made").c_str());
  rmdir(root.c_str());
}

}  // namespace
