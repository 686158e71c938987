// Process creation from vectors and texts, command-line splitting, argv editing and waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_process.h"
#include "general/gen_string.h"
#include "general/gen_tempname.h"
#include "platform/platform_children.h"
#include "ut_child_support.h"
#include "util/ut_argv.h"
#include "util/ut_list.h"
#include "util/ut_process.h"

namespace {

// The count alone bounds the loop, so a null argv with a count of 0 gives an empty vector. The
// splitter tests rely on this.
std::vector<std::string> strings_of(char **argv, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i)
    out.emplace_back(argv[i]);
  return out;
}

// Runs a start function with the child's standard output on a pipe; the output, the child reaped.
std::string run_capture(const std::function<int(int out_fd, int *process)> &start) {
  int ends[2];
  // Close-on-exec keeps the original pipe ends out of the started program, so no stray write end
  // stays open there.
  EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
  int process = 0;
  int started = start(ends[1], &process);
  // The parent's write end has to go before reading starts. While it is open the pipe never
  // reports end of file and read_all would block forever.
  close(ends[1]);
  // Reading comes before waiting: a child that fills the pipe blocks until someone reads, and
  // would never exit if the parent were waiting for it.
  std::string text = read_all(ends[0]);
  EXPECT_NE(started, 0);
  int code = -2;
  EXPECT_EQ(gen_wait_any_process(&code, false, -1, &process, 1), process);
  EXPECT_EQ(code, 0);
  // Comes last because the exit status stays readable until the process is released.
  platform_child_release(process);
  return text;
}

// The result borrows its pointers from items, so items must outlive it. The final null entry marks
// the end, as exec-style vectors require.
std::vector<char *> python_argv(const std::vector<std::string> &items) {
  std::vector<char *> argv = {const_cast<char *>("python3"), const_cast<char *>("-c"),
                              const_cast<char *>(argv_printer())};
  for (const std::string &item : items)
    argv.push_back(const_cast<char *>(item.c_str()));
  argv.push_back(nullptr);
  return argv;
}

TEST(SpawnArgv, AwkwardItemsArriveUnchanged) {
  std::vector<char *> argv = python_argv(kAwkward);
  std::string expected = json_list(kAwkward);
  EXPECT_EQ(run_capture([&](int out, int *process) {
              return gen_spawn_argv("python3", argv.data(), process, -1, out, -1, 0);
            }),
            expected);
  // The traced text splits back to the same vector, and runs as a command line too.
  char *line = gen_argv_command_line(argv.data());
  int count = 0;
  char **words = gen_command_line_words(line, &count);
  std::vector<std::string> all = {"python3", "-c", argv_printer()};
  // The expected words are the three fixed leading arguments followed by the awkward items, the
  // same order in which python_argv built them.
  all.insert(all.end(), kAwkward.begin(), kAwkward.end());
  EXPECT_EQ(strings_of(words, count), all);
  ut_free_argv(words);
  EXPECT_EQ(
      run_capture([&](int out, int *process) { return gen_run_command_line(line, process, -1, out, -1, 0); }),
      expected);
  gen_free_fn(line);
}

// The program name is put in quotes in all these cases, while an argument gets them only if it is
// empty or holds a blank, a tab or a quote. For an ampersand it depends on the switch.
TEST(SpawnArgv, QuotingOfTheTracedText) {
  struct Case {
    const char *item;
    bool quote_ampersand;
    const char *text;
  } cases[] = {
      {"plain", true, "\"p\" plain"},
      {"a b", true, "\"p\" \"a b\""},
      {"say \"hi\"", true, "\"p\" \"say \\\"hi\\\"\""},
      {"end\\", true, "\"p\" end\\"},        // no blank or quote: unchanged
      {"a b\\", true, "\"p\" \"a b\\\\\""},  // a final backslash doubled before the closing quote
      {"x&y", true, "\"p\" \"x&y\""},
      {"x&y", false, "\"p\" x&y"},
      {"", true, "\"p\" \"\""},
      {"t\tb", true, "\"p\" \"t\tb\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    bool old = gen_set_quote_ampersand(c.quote_ampersand);
    char *argv[] = {const_cast<char *>("p"), const_cast<char *>(c.item), nullptr};
    char *text = gen_argv_command_line(argv);
    // The switch outlives the call, so the old value is put back before the expectation and later
    // tests see the setting they started with.
    gen_set_quote_ampersand(old);
    EXPECT_STREQ(text, c.text);
    gen_free_fn(text);
  }
}

TEST(CreateProcess, ProgramDirectoryAndEnvironmentBlock) {
  static const char block[] = "X=seven\0Y=eight\0";  // ends with the second NUL
  // The program path decides what runs, while the first word of the command text only becomes $0,
  // hence "shell". HOME prints as nothing because the block replaces the inherited environment
  // instead of adding to it.
  EXPECT_EQ(run_capture([&](int out, int *process) {
              return gen_create_process("/bin/sh", "shell -c \"echo $0 $X $Y $HOME; pwd\"", "/", process, -1,
                                        out, -1, 0, block);
            }),
            "shell seven eight\n/\n");
  // Starting from 7 makes it visible that a failed start writes 0 into the handle.
  int process = 7;
  EXPECT_EQ(gen_create_process(nullptr, "   ", nullptr, &process, -1, -1, -1, 0, nullptr), 0);
  EXPECT_EQ(process, 0);
}

TEST(RunCommandLine, ChangeOfDirectoryAndRefusals) {
  char pattern[] = "/tmp/ut_proc_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = std::string(pattern) + "/with blank";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  // The leading "cd ...;" is taken off and applied to the child. The quotes are needed because the
  // directory name contains a blank.
  std::string line =
      "cd '" + dir + "'; python3 -c 'import os,sys; sys.stdout.write(os.getcwd()+\"|\"+sys.argv[1])' x";
  EXPECT_EQ(run_capture([&](int out, int *process) {
              return gen_run_command_line(line.c_str(), process, -1, out, -1, 0);
            }),
            dir + "|x");
  // Refused are texts with nothing left to run, including a cd that no command follows, and a text
  // whose quote is never closed.
  for (const char *refused : {"", "   ", "cd /tmp", "cd /tmp;", "cd /tmp;   ", "\"python3 -c pass"}) {
    int process = 7;
    EXPECT_EQ(gen_run_command_line(refused, &process, -1, -1, -1, 0), 0) << refused;
    EXPECT_EQ(process, 0);
  }
  int process = 7;
  // A program that does not exist is reported by the start call itself, not later through an exit
  // code.
  EXPECT_EQ(gen_spawn_program("/nonexistent/program", &process, -1, -1, -1, 0), 0);
  EXPECT_EQ(process, 0);
  rmdir(dir.c_str());
  rmdir(pattern);
}

TEST(WaitAnyProcess, ExitCodesTimeOutsAndStrangers) {
  struct Case {
    const char *line;
    int code;
  } cases[] = {{"sh -c \"exit 0\"", 0}, {"sh -c \"exit 3\"", 3}, {"sh -c \"kill -9 $$\"", 137}};
  // A process killed by a signal is reported as 128 plus the signal number, as shells do: signal 9
  // gives 137.
  for (const Case &c : cases) {
    int process = 0;
    ASSERT_NE(gen_run_command_line(c.line, &process, -1, -1, -1, 0), 0) << c.line;
    int code = -2;
    EXPECT_EQ(gen_wait_any_process(&code, false, -1, &process, 1), process);
    EXPECT_EQ(code, c.code) << c.line;
    // The status stays readable.
    code = -2;
    EXPECT_EQ(gen_wait_any_process(&code, true, 0, &process, 1), process);
    EXPECT_EQ(code, c.code);
    platform_child_release(process);
  }
  int sleepers[2] = {0, 0};
  ASSERT_NE(gen_run_command_line("sleep 30", &sleepers[0], -1, -1, -1, 0), 0);
  ASSERT_NE(gen_run_command_line("sh -c \"exit 5\"", &sleepers[1], -1, -1, -1, 0), 0);
  int code = -2;
  // With false, one finished process is enough: the second exits at once with 5 while the first is
  // still sleeping.
  EXPECT_EQ(gen_wait_any_process(&code, false, 5000, sleepers, 2), sleepers[1]);
  EXPECT_EQ(code, 5);
  code = -2;
  // With true, one finished process is not enough. The second has already ended, yet the call runs
  // into its 50 ms limit and returns 0 because the first still sleeps.
  EXPECT_EQ(gen_wait_any_process(&code, true, 50, sleepers, 2), 0);
  EXPECT_EQ(code, -2);  // no code stored on time-out
  EXPECT_TRUE(platform_child_signal(sleepers[0], SIGKILL));
  EXPECT_EQ(gen_wait_any_process(&code, true, -1, sleepers, 2), sleepers[0]);
  EXPECT_FALSE(platform_child_signal(sleepers[0], SIGKILL));  // reaped: never signalled
  for (int pid : sleepers)
    platform_child_release(pid);
  // The parent of the test program is a valid process but not its child, so it cannot be waited
  // for. The answer is -1, distinct from the 0 of a time-out.
  int stranger = getppid();
  EXPECT_EQ(gen_wait_any_process(&code, false, 0, &stranger, 1), -1);
}

TEST(SystemToFile, TruncatesAndReportsTheCode) {
  char path[] = "/tmp/ut_sysfile_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The old content is longer than the four bytes of "new\n", so a file that was not truncated
  // would show its remains.
  ASSERT_EQ(write(fd, "a much longer old content\n", 26), 26);
  close(fd);
  EXPECT_EQ(gen_system_to_file("sh -c \"echo new; exit 4\"", path), 4);
  fd = open(path, O_RDONLY);
  EXPECT_EQ(read_all(fd), "new\n");
  // The read meets end of file at once and leaves x empty. If the child inherited a terminal, this
  // line would hang.
  EXPECT_EQ(gen_system_to_file("sh -c \"read x; echo [$x]\"", path), 0);  // no standard input
  fd = open(path, O_RDONLY);
  EXPECT_EQ(read_all(fd), "[]\n");
  // A program that cannot start and an output file that cannot be opened both give -1, which no
  // exit code from 0 to 255 can be mistaken for.
  EXPECT_EQ(gen_system_to_file("/nonexistent/program", path), -1);
  EXPECT_EQ(gen_system_to_file("true", "/nonexistent/dir/file"), -1);
  unlink(path);
}

TEST(SplitCommandLine, WordsQuotesAndEscapes) {
  struct Case {
    const char *text;
    // The dash flag puts a '-' before the first word only. Without decode a backslash before a
    // quote stays in the word but still keeps the quote from opening a quoted part; with decode
    // the pair becomes the plain character.
    bool dash, decode;
    std::vector<std::string> words;
  } cases[] = {
      {"  bare 'single part' \"it's\"", false, false, {"bare", "single part", "it's"}},
      {"a\\\"b c", false, false, {"a\\\"b", "c"}},
      {"a\\\"b c", false, true, {"a\"b", "c"}},
      {"x\\ty", false, true, {"x\ty"}},
      {"'a\"b' \"c'd\"", false, false, {"a\"b", "c'd"}},
      {"prog -x", true, false, {"-prog", "-x"}},
      {"''  end\\", false, false, {"", "end\\"}},
      {"a\t\tb", false, false, {"a", "b"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    int count = -1;
    char **argv = ut_split_command_line(c.text, &count, c.dash, c.decode);
    EXPECT_EQ(strings_of(argv, count), c.words);
    // The vector ends with a null entry beyond the counted words, so it can be used directly as an
    // argv.
    if (argv) {
      EXPECT_EQ(argv[count], nullptr);
    }
    ut_free_argv(argv);
  }
  int count = -1;
  // Text without words gives null and a count of 0, not an empty vector. Callers have to check
  // before indexing.
  EXPECT_EQ(ut_split_command_line("  \t ", &count, false, false), nullptr);
  EXPECT_EQ(count, 0);
  // The list form decodes escapes even inside single quotes: \x41 is A, so the second word becomes
  // "tAo".
  UTStringList *list = ut_split_command_line_to_list("one 't\\x41o'", false);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 2);
  EXPECT_STREQ(list->last->item.c_str(), "tAo");
  delete list;
  EXPECT_EQ(ut_split_command_line_to_list("", false), nullptr);
}

// Single-quoted parts become double-quoted, and double quotes inside them gain a backslash. An
// apostrophe within double quotes, or one behind a backslash, does not open a part and stays as it
// is.
TEST(ConvertQuotes, Table) {
  struct Case {
    const char *text, *converted;
  } cases[] = {
      {"a 'b c' d", "a \"b c\" d"},
      {"'say \"x\"'", "\"say \\\"x\\\"\""},
      {"\"it's\"", "\"it's\""},
      {"\\' x", "\\' x"},
  };
  for (const Case &c : cases) {
    char *converted = gen_convert_quotes(c.text);
    EXPECT_STREQ(converted, c.converted) << c.text;
    gen_free_fn(converted);
  }
  EXPECT_EQ(gen_count_quotes("a\"b\"\"c"), 3);
  EXPECT_EQ(gen_count_quotes(nullptr), 0);
}

TEST(ArgvEditing, InsertRemoveDashAndOptions) {
  char *base[] = {const_cast<char *>("prog"), const_cast<char *>("-o"), const_cast<char *>("out"),
                  const_cast<char *>("in"), nullptr};
  int count = 4;
  // With -1 the length is found from the closing null entry. The copy is needed because the edits
  // below replace the array and its strings are freed, which the literals in base could not
  // survive.
  char **argv = ut_dup_argv(base, -1);
  ut_argv_insert(&argv, &count, 1, "-v");
  // Position 9 lies beyond the five items present, so the call does nothing. A position equal to
  // the count, as in the next insertion, appends.
  ut_argv_insert(&argv, &count, 9, "ignored");
  char *more[] = {const_cast<char *>("x"), const_cast<char *>("y"), nullptr};
  ut_argv_insert_argv(&argv, &count, count, more);
  EXPECT_EQ(strings_of(argv, count), (std::vector<std::string>{"prog", "-v", "-o", "out", "in", "x", "y"}));
  EXPECT_EQ(argv[count], nullptr);

  char *option = argv[2], *value = argv[3];  // removed, not freed: ours to free
  // The returned text is a copy separate from the value that stood in the vector, which is why
  // both are freed.
  char *out = ut_argv_take_option(&argv, &count, "-o");
  EXPECT_STREQ(out, "out");
  gen_free_fn(out);
  gen_free_fn(option);
  gen_free_fn(value);
  EXPECT_EQ(ut_argv_take_option(&argv, &count, "y"), nullptr);  // the last item has no value
  EXPECT_EQ(ut_argv_take_option(&argv, &count, nullptr), nullptr);
  EXPECT_EQ(strings_of(argv, count), (std::vector<std::string>{"prog", "-v", "in", "x", "y"}));
  // Remembered before the removal, since ut_argv_remove only unlinks the item and the pointer
  // would be lost afterwards.
  char *removed = argv[1];
  EXPECT_TRUE(ut_argv_remove(&argv, &count, "-v"));
  EXPECT_FALSE(ut_argv_remove(&argv, &count, "-v"));
  gen_free_fn(removed);
  // Takes the address of the slot because the longer text "-prog" needs a new string in place of
  // the old one.
  ut_argv_dash_item(&argv[0]);
  EXPECT_EQ(strings_of(argv, count), (std::vector<std::string>{"-prog", "in", "x", "y"}));
  EXPECT_EQ(argv[count], nullptr);
  ut_free_argv(argv);
}

// Temporary names go into one directory while the scope lasts.
class TempDirScope {
public:
  // The hook is a plain function pointer, so the lambda cannot capture the path and reads it from
  // static storage instead. The path is set before the hook is installed, so the hook never
  // returns an earlier directory.
  explicit TempDirScope(const std::string &dir) : saved_(gen_tempdir_fn) {
    directory() = dir;
    gen_tempdir_fn = [](const char *) { return directory().c_str(); };
  }
  ~TempDirScope() { gen_tempdir_fn = saved_; }

private:
  // One string is shared by all scopes, and it keeps the pointer returned by the hook valid. A
  // nested scope would overwrite the outer one's directory, so use one scope at a time.
  static std::string &directory() {
    static std::string dir;
    return dir;
  }
  gen_tempdir_fn_t saved_;
};

TEST(ShellLines, ScriptsRunWholeEvenInAPathWithBlanks) {
  char pattern[] = "/tmp/ut_script_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  // A blank and an apostrophe in the directory name force the returned command line to quote the
  // script path correctly.
  std::string dir = std::string(pattern) + "/a b'c";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  TempDirScope tmp(dir);
  char *line = nullptr;
  char *path = ut_write_cmd_script("echo \"from script $0\" | tr a-z A-Z\n", &line);
  ASSERT_NE(path, nullptr);
  struct stat info;
  ASSERT_EQ(stat(path, &info), 0);
  // The mask removes the file type bits. What remains must be read, write and execute for the
  // owner and nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(std::string(path).rfind(dir, 0), 0u);
  std::string expected = "FROM SCRIPT " + std::string(path) + "\n";
  // The script pipes its whole output through tr, so the path in it arrives in upper case too;
  // subtracting 32 turns 'a' into 'A' in ASCII.
  for (char &c : expected)
    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  EXPECT_EQ(
      run_capture([&](int out, int *process) { return gen_run_command_line(line, process, -1, out, -1, 0); }),
      expected);
  unlink(path);
  gen_free_fn(path);
  gen_free_fn(line);

  // The text needs a real shell: "one two" must stay one argument and $((1+2)) must be computed,
  // which plain word splitting would not do.
  char *command = ut_make_cmd_exe_command("echo 'one two' \"$((1+2))\"");
  EXPECT_EQ(run_capture([&](int out, int *process) {
              return gen_run_command_line(command, process, -1, out, -1, 0);
            }),
            "one two 3\n");
  gen_free_fn(command);
  rmdir(dir.c_str());
  rmdir(pattern);
}

TEST(ShellLines, TooLongAtThirtyTwoThousand) {
  // The limit itself already counts as too long: 31999 characters pass and 32000 do not. A null
  // line is not too long.
  EXPECT_FALSE(ut_command_line_too_long(std::string(31999, 'x').c_str()));
  EXPECT_TRUE(ut_command_line_too_long(std::string(32000, 'x').c_str()));
  EXPECT_FALSE(ut_command_line_too_long(nullptr));
}

TEST(HideConsole, FlagIsKeptAndChangesNothing) {
  int old = gen_set_hide_console(1);
  EXPECT_EQ(gen_get_hide_console(), 1);
  int process = 0;
  EXPECT_NE(gen_run_command_line("true", &process, -1, -1, -1, 8), 0);
  int code = -1;
  EXPECT_EQ(gen_wait_any_process(&code, false, -1, &process, 1), process);
  platform_child_release(process);
  // The setter returns the value it replaces, so this both restores the old flag and shows that
  // starting a process left it at 1.
  EXPECT_EQ(gen_set_hide_console(old), 1);
}

}  // namespace
