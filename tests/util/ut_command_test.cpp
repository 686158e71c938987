// UTCommand: argument vectors, collected output under load, exit statuses, time-outs, stdin writes,
// environments, line reading, and the run-to-end helpers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general/gen_core.h"
#include "platform/platform_children.h"
#include "platform/platform_process.h"
#include "ut_child_support.h"
#include "util/ut_channel.h"
#include "util/ut_command.h"
#include "util/ut_string.h"

namespace {

std::string out_of(UTCommand &command) {
  size_t n = 0;
  char *text = command.stdoutCopy(&n);
  std::string copy(text ? text : "", n);
  gen_free_fn(text);
  return copy;
}

std::string err_of(UTCommand &command) {
  size_t n = 0;
  char *text = command.stderrCopy(&n);
  std::string copy(text ? text : "", n);
  gen_free_fn(text);
  return copy;
}

// The item as one word of ut_split_command_line (no decoding): single quotes unless it holds one,
// then double quotes. Items that no quoting of that splitter can carry give false.
bool line_word(const std::string &item, std::string *word) {
  bool backslash_quote_end = !item.empty() && item.back() == '\\';
  if (backslash_quote_end)
    return false;  // "\'" and "\"" are kept as pairs, so the closing quote would be lost
  if (item.find('\'') == std::string::npos) {
    *word = "'" + item + "'";
    return true;
  }
  if (item.find('"') == std::string::npos && item.find('\\') == std::string::npos) {
    *word = "\"" + item + "\"";
    return true;
  }
  return false;
}

TEST(Command, AwkwardArgumentsFromArgvAndFromALine) {
  std::vector<char *> argv = {const_cast<char *>("python3"), const_cast<char *>("-c"),
                              const_cast<char *>(argv_printer())};
  for (const std::string &item : kAwkward)
    argv.push_back(const_cast<char *>(item.c_str()));
  argv.push_back(nullptr);
  UTCommand from_argv(argv.data(), -1);
  from_argv.setCollectStdout(true);
  ASSERT_TRUE(from_argv.start());
  ASSERT_TRUE(from_argv.wait(-1));
  EXPECT_EQ(out_of(from_argv), json_list(kAwkward));
  EXPECT_EQ(from_argv.exitStatus(), 0);

  std::string line = std::string("python3 -c '") + argv_printer() + "'";
  std::vector<std::string> carried;
  for (const std::string &item : kAwkward) {
    std::string word;
    if (line_word(item, &word)) {
      line += " " + word;
      carried.push_back(item);
    }
  }
  ASSERT_GE(carried.size(), kAwkward.size() - 2);
  UTCommand from_line(line.c_str());
  from_line.setCollectStdout(true);
  ASSERT_TRUE(from_line.start());
  ASSERT_TRUE(from_line.wait(-1));
  EXPECT_EQ(out_of(from_line), json_list(carried));
}

TEST(Command, BothOutputsInterleavedWhileReadingAMegabyte) {
  const char *echo_both = "import sys\n"
                          "i, o, e = sys.stdin.buffer, sys.stdout.buffer, sys.stderr.buffer\n"
                          "while True:\n"
                          "    b = i.read1(7000)\n"
                          "    if not b: break\n"
                          "    o.write(b); o.flush(); e.write(b.upper()); e.flush()\n";
  char *argv[] = {const_cast<char *>("python3"), const_cast<char *>("-c"), const_cast<char *>(echo_both),
                  nullptr};
  UTCommand command(argv, -1);
  command.setProvideStdin(true);
  command.setCollectStdout(true);
  command.setCollectStderr(true);
  ASSERT_TRUE(command.start());
  std::string input;
  for (int i = 0; input.size() < (1u << 20); ++i)
    input += "line " + std::to_string(i) + " of the input abcdefghij\n";
  ASSERT_TRUE(command.writeStdin(input.data(), input.size()));
  command.getStdinChannel()->close();
  ASSERT_TRUE(command.wait(-1));
  std::string upper = input;
  for (char &c : upper)
    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  EXPECT_TRUE(out_of(command) == input);
  EXPECT_TRUE(err_of(command) == upper);
  EXPECT_EQ(command.exitStatus(), 0);
  EXPECT_EQ(command.waitMask(), 0);
}

TEST(Command, CrLfBecomesLfAndStdinStaysAsWritten) {
  char *argv[] = {const_cast<char *>("od"), const_cast<char *>("-An"), const_cast<char *>("-c"), nullptr};
  UTCommand command(argv, -1);
  command.setProvideStdin(true);
  command.setCollectStdout(true);
  ASSERT_TRUE(command.start());
  ASSERT_TRUE(command.writeStdin("a\nb\n"));
  command.getStdinChannel()->close();
  ASSERT_TRUE(command.wait(-1));
  EXPECT_EQ(out_of(command), "   a  \\n   b  \\n\n");  // no CR added

  UTCommand crlf("printf 'x\\r\\ny\\r\\n'");
  crlf.setCollectStdout(true);
  ASSERT_TRUE(crlf.start());
  ASSERT_TRUE(crlf.wait(-1));
  EXPECT_EQ(out_of(crlf), "x\ny\n");
}

TEST(Command, ExitStatuses) {
  struct Case {
    const char *line;
    bool kill;
    int status;
  } cases[] = {{"sh -c 'exit 0'", false, 0},
               {"sh -c 'exit 3'", false, 3},
               {"sh -c 'kill -9 $$'", false, 137},
               {"sleep 30", true, 137}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    UTCommand command(c.line);
    ASSERT_TRUE(command.start());
    EXPECT_GT(command.getPid(), 0);
    if (c.kill) {
      EXPECT_TRUE(command.kill());
    }
    ASSERT_TRUE(command.wait(-1));
    EXPECT_FALSE(command.kill());
    EXPECT_EQ(command.exitStatus(), c.status);
    EXPECT_EQ(command.exitCode(), c.status);
    EXPECT_EQ(command.getPid(), -1);
  }
  UTCommand missing("/nonexistent/program -x");
  EXPECT_FALSE(missing.start());
  EXPECT_FALSE(missing.isExecuting());
  EXPECT_FALSE(missing.wait(-1));
  UTCommand empty("   ");
  EXPECT_FALSE(empty.start());
}

TEST(Command, StatusTakenByAnotherReaperIsMinusOneWithAWarning) {
  UTCommand command("true");
  ASSERT_TRUE(command.start());
  int status = 0;
  ASSERT_EQ(waitpid(command.getPid(), &status, 0), command.getPid());  // someone else reaps it
  ASSERT_TRUE(command.wait(-1));
  MessageCapture capture;
  EXPECT_EQ(command.exitStatus(), -1);
  EXPECT_EQ(MessageCapture::lines(), std::vector<std::string>{"Unable to get exit status of program"});
}

TEST(Command, TimedWaitThenKill) {
  UTCommand command("sleep 10");
  ASSERT_TRUE(command.start());
  EXPECT_FALSE(command.wait(300));
  EXPECT_TRUE(command.isExecuting());
  EXPECT_FALSE(command.wait(0));
  EXPECT_TRUE(command.kill());
  EXPECT_TRUE(command.wait(-1));
  EXPECT_EQ(command.exitStatus(), 137);
}

TEST(Command, WriteToAnEndedChildFails) {
  UTCommand command("true");
  command.setProvideStdin(true);
  ASSERT_TRUE(command.start());
  ASSERT_TRUE(command.wait(-1));
  std::string block(1 << 17, 'x');
  EXPECT_FALSE(command.writeStdin(block.data(), block.size()));
  EXPECT_FALSE(command.getStdinChannel()->isOpen());
  UTCommand without("true");
  EXPECT_FALSE(without.writeStdin("x"));
}

TEST(Command, AddedVariablesWin) {
  EnvScope inherited("A", "0");
  struct Case {
    const char *line;
    const char *expected;
  } cases[] = {{"sh -c 'echo $A; env | grep -c ^A='", "1\n1\n"},
               {"python3 -c 'import os; print(os.environ[\"A\"])'", "1\n"}};
  for (const Case &c : cases) {
    UTCommand command(c.line);
    command.setEnv("A", "1");
    command.setCollectStdout(true);
    ASSERT_TRUE(command.start());
    ASSERT_TRUE(command.wait(-1));
    EXPECT_EQ(out_of(command), c.expected) << c.line;
  }
}

TEST(Command, ProgramDirectoryJoinsAnEmptyLibraryPath) {
  EnvScope empty("LD_LIBRARY_PATH", "");
  UTCommand command("/bin/sh -c 'echo \"[$LD_LIBRARY_PATH]\"'");
  command.setAddProgramDirToLibraryPath(true);
  command.setCollectStdout(true);
  ASSERT_TRUE(command.start());
  ASSERT_TRUE(command.wait(-1));
  EXPECT_EQ(out_of(command), "[/bin]\n");
  EnvScope set("LD_LIBRARY_PATH", "/x");
  UTCommand second("/bin/sh -c 'echo \"[$LD_LIBRARY_PATH]\"'");
  second.setAddProgramDirToLibraryPath(true);
  second.setCollectStdout(true);
  ASSERT_TRUE(second.start());
  ASSERT_TRUE(second.wait(-1));
  EXPECT_EQ(out_of(second), "[/x:/bin]\n");
}

TEST(Command, LinesAsTheyCome) {
  UTCommand command("sh -c 'read x; echo got $x; printf tail'");
  command.setProvideStdin(true);
  command.setCollectStdout(true);
  ASSERT_TRUE(command.start());
  EXPECT_EQ(command.readStdoutLine(0), nullptr);  // quiet: one step, nothing
  ASSERT_TRUE(command.writeStdin("it\n"));
  char *line = command.readStdoutLine(10000);
  EXPECT_STREQ(line, "got it");
  gen_free_fn(line);
  ASSERT_TRUE(command.wait(-1));
  EXPECT_EQ(command.readStdoutLine(0), nullptr);
  line = command.readStdoutLineFinal(0);
  EXPECT_STREQ(line, "tail");
  gen_free_fn(line);
  EXPECT_EQ(command.readStderrLine(0), nullptr);  // not collected
  size_t n = 9;
  command.compactOutput();
  command.stdoutData(&n);
  EXPECT_EQ(n, 0u);
}

TEST(Command, CollectAndMergeSetters) {
  UTCommand a("sh -c 'echo out; echo err >&2'");
  a.setCollectStdout(true);
  a.setCollectStderr(true);
  a.setMergeStderr(true);  // stderr no longer collected: it goes into stdout
  ASSERT_TRUE(a.start());
  ASSERT_TRUE(a.wait(-1));
  EXPECT_EQ(out_of(a), "out\nerr\n");
  EXPECT_EQ(a.stderrCopy(nullptr), nullptr);

  UTCommand b("sh -c 'echo out; echo err >&2'");
  b.setCollectStdout(true);
  b.setMergeStderr(true);
  b.setCollectStderr(true);  // collecting turns merging off
  ASSERT_TRUE(b.start());
  ASSERT_TRUE(b.wait(-1));
  EXPECT_EQ(out_of(b), "out\n");
  EXPECT_EQ(err_of(b), "err\n");
}

TEST(Command, IgnoredOutputWaitsForTheProcessOnly) {
  UTCommand command("sh -c 'echo ignored; exec 1>&-; sleep 0.1; exit 6'");
  command.setCollectStdout(true);
  ASSERT_TRUE(command.start());
  command.ignoreOutput();
  EXPECT_EQ(command.waitMask(), UTCommand::WAIT_PROCESS);
  ASSERT_TRUE(command.wait(-1));
  EXPECT_EQ(command.exitStatus(), 6);
  EXPECT_EQ(out_of(command), "");  // nothing was read
}

TEST(Command, ArgumentEditing) {
  UTCommand command("echo");
  command.appendArg("b");
  command.insertArg(1, "a");
  command.appendArg(nullptr);
  command.replaceArg(2, "c");
  command.replaceArg(5, "ignored");
  int argc = 0;
  char **argv = command.getArgv(&argc);
  ASSERT_EQ(argc, 3);
  EXPECT_STREQ(argv[1], "a");
  EXPECT_STREQ(argv[2], "c");
  EXPECT_STREQ(command.program(), "echo");
  command.setCollectStdout(true);
  command.setDirectory("/");
  ASSERT_TRUE(command.start());
  ASSERT_TRUE(command.wait(-1));
  EXPECT_EQ(out_of(command), "a c\n");
}

TEST(Command, DeletedWhileRunningIsReapedLater) {
  UTCommand *command = new UTCommand("sleep 0.2");
  command->setKillOnDestroy(false);
  ASSERT_TRUE(command->start());
  int pid = command->getPid();
  delete command;
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    usleep(10000);
    platform_child_sweep();
    gone = platform_process_state(pid) == PLATFORM_PROCESS_ABSENT;
  }
  EXPECT_TRUE(gone);  // neither running nor a zombie
}

TEST(RunToEnd, CaptureAndString) {
  char *out = nullptr, *err = nullptr;
  size_t out_length = 0, err_length = 9;
  int status = -1;
  ASSERT_TRUE(
      ut_run_and_capture("sh -c 'printf abc; exit 2'", &out, &err, &out_length, &err_length, &status));
  EXPECT_STREQ(out, "abc");
  EXPECT_STREQ(err, "");
  EXPECT_EQ(out_length, 3u);
  EXPECT_EQ(err_length, 0u);
  EXPECT_EQ(status, 2);
  gen_free_fn(out);
  gen_free_fn(err);
  EXPECT_FALSE(ut_run_and_capture("/nonexistent/program", nullptr, nullptr, nullptr, nullptr, &status));

  UTString result;
  bool err_flag = true;
  ASSERT_TRUE(ut_run_to_string(result, "echo only out", true, true, &err_flag, &status));
  EXPECT_STREQ(result.c_str(), "only out\n");
  EXPECT_FALSE(err_flag);
  ASSERT_TRUE(ut_run_to_string(result, "sh -c 'echo o; echo e >&2'", true, true, &err_flag, &status));
  EXPECT_STREQ(result.c_str(), "e\no\n");
  EXPECT_TRUE(err_flag);
  ASSERT_TRUE(ut_run_to_string(result, "true", true, true, &err_flag, &status));
  EXPECT_TRUE(result.isNull());
}

TEST(RunToEnd, ArgvWithALimitAndKeptBytes) {
  struct Case {
    const char *what;
    const char *script;
    int limit;
    size_t keep;
    bool ran, timedOut;
    const char *text;  // null: the null string
    uint64_t dropped;
  };
  const Case cases[] = {
      {"both streams, stderr first", "printf out; printf err >&2", -1, 64, true, false, "errout", 0},
      {"nothing said", "exit 3", 1000, 64, true, false, nullptr, 0},
      {"each stream cut", "printf 0123456789; printf abcdefgh >&2", -1, 4, true, false, "abcd0123", 10},
      {"past the limit", "exec sleep 30", 100, 64, false, true, nullptr, 0},
      // The shell's child keeps the pipes open after the shell is killed.
      {"a descendant holds the pipes", "printf early; sleep 3 & exec sleep 30", 100, 64, false, true, "early",
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    char *argv[] = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"), const_cast<char *>(c.script),
                    nullptr};
    UTString result;
    bool timedOut = false;
    uint64_t dropped = 99;
    EXPECT_EQ(ut_run_argv_to_string(result, argv, c.limit, c.keep, &timedOut, &dropped), c.ran);
    EXPECT_EQ(timedOut, c.timedOut);
    EXPECT_EQ(dropped, c.dropped);
    if (c.text)
      EXPECT_STREQ(result.c_str(), c.text);
    else
      EXPECT_TRUE(result.isNull()) << result.c_str();
  }
  char *missing[] = {const_cast<char *>("/nonexistent/program"), nullptr};
  UTString result;
  bool timedOut = true;
  EXPECT_FALSE(ut_run_argv_to_string(result, missing, -1, 64, &timedOut, nullptr));
  EXPECT_FALSE(timedOut);
}

}  // namespace
