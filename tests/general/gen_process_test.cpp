/*
 * Checks process handling: liveness, CPU limits, priority, command-line quoting and splitting,
 * running programs, and sleeping. Quoting and splitting are tested as inverses, and the same
 * quoting then builds the lines that start real children. Calls that change or replace the process
 * for good run inside death tests, whose child process takes the effect. Exit codes serve as the
 * answer from a child, and elapsed time is measured with a monotonic clock.
 */
#include "general/gen_process.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gen_test_support.h"
#include "general/gen_core.h"
#include "support/temp_dir.h"

namespace {

// The monotonic clock is not moved by changes to the system time, so differences between two calls
// are reliable.
long now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// A command line whose words are exactly `words`.
std::string command_line(const std::vector<std::string> &words) {
  // Words must not be empty: gen_quote_arg gives nothing for an empty argument, so such a word
  // would vanish from the line.
  std::string line;
  for (const std::string &w : words) {
    if (!line.empty())
      line += ' ';
    line += take(gen_quote_arg(w.c_str()));
  }
  return line;
}

std::vector<std::string> split(const char *line) {
  int count = -1;
  char **words = gen_command_line_words(line, &count);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i)
    out.push_back(words[i]);
  // The array ends with a null entry behind the counted words, as an argv array needs.
  EXPECT_EQ(words[count], nullptr);
  gen_strarray_free(&words, &count);
  return out;
}

TEST(GenProcess, Liveness) {
  EXPECT_EQ(gen_getpid(), static_cast<int>(getpid()));
  EXPECT_TRUE(gen_process_alive(gen_getpid()));
  // 0 and negative ids address process groups in kill(); they are never a process.
  EXPECT_FALSE(gen_process_alive(0));
  EXPECT_FALSE(gen_process_alive(-1));

  pid_t running = fork();
  ASSERT_GE(running, 0);
  // The child just waits for a signal, so it is surely still running when the parent checks it.
  if (running == 0) {
    pause();
    _exit(0);
  }
  EXPECT_TRUE(gen_process_alive(running));
  kill(running, SIGKILL);

  // Once ended but not yet reaped the child is a zombie: not alive.
  siginfo_t info;
  // WNOWAIT reports the end of the child but leaves it unreaped. It is therefore a zombie during
  // the next check, and waitpid can still collect it.
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(running), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(gen_process_alive(running));
  ASSERT_EQ(waitpid(running, nullptr, 0), running);
  EXPECT_FALSE(gen_process_alive(running));
}

// The limit is set in the child of the death test, so the test program keeps its own. The counter
// is volatile so that the loop is not optimised away. If the limit fails to act, the child exits
// with 3 and the signal check fails.
TEST(GenProcessDeathTest, CpuTimeLimitStopsABusyProcess) {
  EXPECT_EXIT(
      {
        gen_set_cpu_time_limit(1);
        // Burns CPU; gives up after 20 s of wall time so that a broken limit cannot hang.
        volatile unsigned long spin = 0;
        long start = now_ms();
        while (now_ms() - start < 20000)
          for (int i = 0; i < 1000000; ++i)
            spin = spin + 1;
        _exit(3);
      },
      testing::KilledBySignal(SIGXCPU), "");
}

TEST(GenProcessDeathTest, NegativeCpuTimeLimitIsFatal) {
  EXPECT_EXIT(gen_set_cpu_time_limit(-1), testing::ExitedWithCode(1), "could not set the CPU time limit");
}

TEST(GenProcess, QuoteArg) {
  struct Case {
    const char *argument;
    const char *quoted;
  } cases[] = {
      {"", ""},
      {"a b", "\"a b\""},
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "\"C:\\dir\\\\\""},
      {"a\\\\b", "\"a\\\\b\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(take(gen_quote_arg(c.argument)), c.quoted) << c.argument;
  EXPECT_EQ(take(gen_quote_arg(nullptr)), "");
}

TEST(GenProcess, CommandLineWordsInvertQuoting) {
  std::vector<std::string> words = {"prog", "a b", "C:\\dir\\",  "x\\\\y", "\\\"",
                                    "\"",   "\t",  "$(id);`id`", "end\\"};
  // Splitting must return the very words that were quoted, including tabs, lone quotes, shell
  // syntax and trailing backslashes.
  EXPECT_EQ(split(command_line(words).c_str()), words);

  struct Case {
    const char *line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"  prog  a   b ", {"prog", "a", "b"}},
      {"\"C:\\Program Files\\x\" arg", {"C:\\Program Files\\x", "arg"}},
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},
      {"p \"a\"\"b\"", {"p", "a\"b"}},
      {"p \"\" x", {"p", "", "x"}},
      {"p a\"b c\"d", {"p", "ab cd"}},
      {"p a\\b", {"p", "a\\b"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(split(c.line), c.words) << c.line;
}

TEST(GenProcess, SystemWaitRunsWithoutAShell) {
  if (access("/bin/sh", X_OK) != 0)
    GTEST_SKIP() << "no /bin/sh";
  // The argument reaches the child unchanged; shell syntax in it is not run.
  std::string marker_dir = make_test_temp_dir("gen_process_");
  ASSERT_FALSE(marker_dir.empty());
  std::string marker = marker_dir + "/marker";
  std::string tricky = "x y\"z' $(touch " + marker + ") \\";
  // The script exits with 7 only if its first argument equals the tricky text. The '\'' sequence
  // closes the shell's single quotes, adds one quote and opens them again.
  std::string script =
      "[ \"$1\" = '" + std::string("x y\"z'\\'' $(touch ") + marker + ") \\' ] && exit 7; exit 1";
  // The word "sh" after the script becomes $0, which makes tricky $1.
  std::string line = command_line({"/bin/sh", "-c", script, "sh", tricky});
  EXPECT_EQ(gen_system(line.c_str()), 7);
  // The marker file would exist if a shell had run the $(touch ...) part of the argument.
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
  unlink(marker.c_str());
  rmdir(marker_dir.c_str());

  EXPECT_EQ(gen_system("false"), 1);  // found on PATH
  // $$ is the shell's own process id, so it ends itself by a signal, which is reported as 128 plus
  // the signal number.
  EXPECT_EQ(gen_system("/bin/sh -c \"kill -TERM $$\""), 128 + SIGTERM);
  // A program that cannot be started gives -1, as do an empty line and a null line.
  EXPECT_EQ(gen_system("/nonexistent/program"), -1);
  EXPECT_EQ(gen_system(""), -1);
  EXPECT_EQ(gen_system_wait(nullptr, "q"), -1);
}

TEST(GenProcess, QuietChildHasNoStandardStreams) {
  if (access("/bin/sh", X_OK) != 0)
    GTEST_SKIP() << "no /bin/sh";
  // With "q" the child's read finds no input and fails, so the script takes the branch that exits
  // with 5.
  EXPECT_EQ(gen_system_wait("/bin/sh -c \"if read x; then exit 4; else exit 5; fi\"", "q"), 5);

  testing::internal::CaptureStdout();
  int loud = gen_system_wait("/bin/sh -c \"echo loud\"", "");
  // The option letter counts anywhere in the string, here between two others.
  int quiet = gen_system_wait("/bin/sh -c \"echo quiet\"", "xqx");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(loud, 0);
  EXPECT_EQ(quiet, 0);
  EXPECT_NE(out.find("loud"), std::string::npos);
  EXPECT_EQ(out.find("quiet"), std::string::npos);
}

TEST(GenProcessDeathTest, ExecvReplacesTheProcess) {
  char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>("exit 9"), nullptr};
  EXPECT_EXIT(gen_execv("/bin/sh", argv), testing::ExitedWithCode(9), "");
  // A failed exec returns, so this call can run in the test process itself.
  EXPECT_EQ(gen_execv("/nonexistent/program", argv), -1);
}

// Runs in a child because an unprivileged process cannot undo the change. The child reports
// success if the nice value was 19 and then either went back to 0 or could not be restored because
// the user is not root.
TEST(GenProcessDeathTest, LowPriority) {
  EXPECT_EXIT(
      {
        bool lowered = gen_set_low_priority(1);
        errno = 0;
        int low = getpriority(PRIO_PROCESS, 0);
        bool restored = gen_set_low_priority(0);
        int normal = getpriority(PRIO_PROCESS, 0);
        // Raising the priority again needs privilege.
        bool ok = lowered && low == 19 && (restored ? normal == 0 : geteuid() != 0);
        _exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(GenProcess, Sleeps) {
  long start = now_ms();
  EXPECT_EQ(gen_sleep_ms(30), 0);
  EXPECT_GE(now_ms() - start, 30);
  // A negative time returns at once with success.
  EXPECT_EQ(gen_sleep_ms(-5), 0);
  EXPECT_EQ(gen_sleep(0), 0);
  EXPECT_EQ(gen_yield(), 0);
}

TEST(GenProcess, SelectSleep) {
  // Entries of -1 are skipped, so there is nothing to watch and the call sleeps for the full time
  // and returns it.
  int none[] = {-1, -1, -1};
  long start = now_ms();
  EXPECT_EQ(gen_select_sleep(30, 3, none), 30);
  EXPECT_GE(now_ms() - start, 30);
  EXPECT_EQ(gen_select_sleep(10, 0, nullptr), 10);

  // Pipes beyond the 64th entry are watched too.
  std::vector<int> fds;
  std::vector<int> writers;
  // Each pipe adds its read end and a -1 entry, so 70 pipes make a list of 140.
  for (int i = 0; i < 70; ++i) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    fds.push_back(p[0]);
    writers.push_back(p[1]);
    fds.push_back(-1);
  }
  EXPECT_EQ(gen_select_sleep(20, static_cast<int>(fds.size()), fds.data()), 20);
  // The last pipe's read end is entry 138, far behind the 64th, and a byte in it must end the wait
  // early.
  ASSERT_EQ(write(writers.back(), "x", 1), 1);
  int waited = gen_select_sleep(60000, static_cast<int>(fds.size()), fds.data());
  // At least 1 is returned even though the data was ready before the call.
  EXPECT_GE(waited, 1);
  EXPECT_LT(waited, 60000);
  for (int fd : fds)
    if (fd >= 0)
      close(fd);
  for (int fd : writers)
    close(fd);
}

}  // namespace
