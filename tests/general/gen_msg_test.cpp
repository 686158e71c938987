/*
 * Checks the exact text that the message functions write to stderr, the error counters they raise
 * and the copy they send to a trace host. The printer tests share a fixture that sets the global
 * program path before each test and clears it afterwards, because the path supplies the line
 * prefix. Output is captured around a small lambda, and two variadic helpers reach the functions
 * that take a va_list. The remaining tests cover null arguments, string formatting, environment
 * access and how the program name is derived.
 */
#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "general/gen_env.h"
#include "general/gen_msg.h"
#include "zeblog_host_fixture.h"

namespace {

// Passes any kind number straight to gen_domessage, so tests can use combined kinds and ones with
// no function of their own, such as 7.
int message_of_kind(int kind, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int result = gen_domessage(kind, format, args);
  va_end(args);
  return result;
}

int vfprintf_of(FILE *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int result = gen_vfprintf(stream, format, args);
  va_end(args);
  return result;
}

class Printer : public testing::Test {
protected:
  // The expected prefix is "tool": the directory and the .EXE ending are dropped, whatever the
  // case of the ending.
  void SetUp() override { gen_set_program_path("/usr/bin/tool.EXE"); }
  void TearDown() override { gen_set_program_path(nullptr); }

  // Returns just what f writes to stderr. Whatever must hold at the moment of the call, such as
  // errno, is set inside f, because starting the capture may change it.
  template <typename F> std::string stderr_of(F f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(Printer, LineShapesPerKind) {
  // A format without a final newline gets one, while "e %d\n" below is not given a second.
  EXPECT_EQ(stderr_of([] { gen_warning("gadr: invalid 32bit address format"); }),
            "tool: warning: gadr: invalid 32bit address format\n");
  EXPECT_EQ(stderr_of([] { gen_error("e %d\n", 1); }), "tool: error: e 1\n");
  EXPECT_EQ(stderr_of([] { gen_info("i"); }), "tool: info: i\n");
  EXPECT_EQ(stderr_of([] { gen_raw_message("raw"); }), "raw\n");
  EXPECT_EQ(stderr_of([] { gen_raw_message2("raw2"); }), "raw2\n");
  // The newline test looks at the format, not the result.
  EXPECT_EQ(stderr_of([] { gen_warning("%s", "ends\n"); }), "tool: warning: ends\n\n");
  EXPECT_EQ(stderr_of([] { gen_warning("%s", ""); }), "tool: warning: \n");
}

// Kind 7 lies just past the counters 0 to 6, so a message of that kind must leave all of them and
// the total alone. An error raises its own counter and the total by one; a warning does not raise
// the total.
TEST_F(Printer, UnknownKindHasNameButNoWordAndIsNotCounted) {
  unsigned before[7];
  for (int i = 0; i < 7; ++i)
    before[i] = gen_error_count[i];
  unsigned total = gen_error_total;
  EXPECT_EQ(stderr_of([] { message_of_kind(7, "seven"); }), "tool: seven\n");
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(gen_error_count[i], before[i]);
  EXPECT_EQ(gen_error_total, total);
  stderr_of([] { gen_error("x"); });
  EXPECT_EQ(gen_error_count[GEN_MSG_ERROR], before[GEN_MSG_ERROR] + 1);
  EXPECT_EQ(gen_error_total, total + 1);
  stderr_of([] { gen_warning("x"); });
  EXPECT_EQ(gen_error_total, total + 1);
}

TEST_F(Printer, PerrorAppendsSavedErrorText) {
  EXPECT_EQ(stderr_of([] {
              errno = ENOENT;
              gen_perror("open %s", "f");
            }),
            std::string("tool: fatal: open f: ") + strerror(ENOENT) + "\n");
  EXPECT_EQ(errno, 0);
  // With errno at zero there is no error text to add, so the line ends after the message without a
  // colon.
  EXPECT_EQ(stderr_of([] {
              errno = 0;
              gen_perror("no error");
            }),
            "tool: fatal: no error\n");
}

TEST_F(Printer, NoPrefixBeforeStartUp) {
  gen_set_program_path(nullptr);
  EXPECT_EQ(stderr_of([] { gen_warning("w"); }), "warning: w\n");
}

TEST_F(Printer, LongMessageIsWrittenWhole) {
  std::string text(5000, 'q');
  EXPECT_EQ(stderr_of([&] { gen_error("%s", text.c_str()); }), "tool: error: " + text + "\n");
}

// Each message must reach the registered client as exactly one record of kind 4. The category is
// the word of the kind, or the unknown text for plain, raw and unlisted kinds. A newline from the
// format itself stays in the record, as in "tool: p x\n". The long case keeps 4094 characters: 13
// for "tool: error: " and 4081 of the text.
TEST_F(Printer, TraceCopyIsTheLineWithoutTheAddedNewline) {
  FakeTraceHost host;
  host.register_client();
  const std::string unknown = "DOMESSAGE Unknown Code";
  const std::string long_text(5000, 'q');
  const struct {
    int kind;
    const char *format;
    const char *argument;
    std::string category, message;
  } cases[] = {
      {GEN_MSG_WARNING, "gadr: %s", "invalid", "warning", "tool: warning: gadr: invalid"},
      {GEN_MSG_PLAIN, "p %s\n", "x", unknown, "tool: p x\n"},
      {GEN_MSG_RAW, "r%s", "", unknown, "r"},
      {7, "seven%s", "", unknown, "tool: seven"},
      {GEN_MSG_FATAL + GEN_MSG_ERRNO, "open %s", "f", "fatal",
       std::string("tool: fatal: open f: ") + strerror(ENOENT)},
      // Cut inside the formatted text: its last byte gives way to the terminator.
      {GEN_MSG_ERROR, "%s", long_text.c_str(), "error", "tool: error: " + long_text.substr(0, 4094 - 13)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    // Drops the record of the previous case, so the count of one below holds for this message
    // alone.
    host.clear();
    stderr_of([&] {
      // errno is set for every case, but its text may appear only where GEN_MSG_ERRNO was added to
      // the kind.
      errno = ENOENT;
      message_of_kind(c.kind, c.format, c.argument);
    });
    std::vector<TraceRecord> records = read_records(host.words(), 0);
    // The assertion leaves the test on a mismatch, so records[0] is not read from an empty list.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, 4);
    EXPECT_EQ(records[0].category, c.category);
    EXPECT_EQ(records[0].message, c.message);
  }
}

TEST(PrinterStreams, NullStreamAndFormat) {
  EXPECT_EQ(gen_fprintf(nullptr, "x"), -1);
  EXPECT_EQ(vfprintf_of(stdout, nullptr), -1);
}

TEST(PrinterStrings, AprintfAndStr64) {
  char *s = gen_aprintf("%d-%s", 12, "ab");
  EXPECT_STREQ(s, "12-ab");
  gen_free_fn(s);
  char buffer[32];
  EXPECT_STREQ(gen_str64(buffer, 255, 'x'), "ff");
  // The format character decides the sign: 'd' prints -1 as a signed number.
  EXPECT_STREQ(gen_str64(buffer, -1, 'd'), "-1");
  // The call ends the process with status 1, so it runs in a child process and the test itself
  // goes on.
  EXPECT_EXIT(gen_str64(nullptr, 1, 'x'), testing::ExitedWithCode(1),
              "gen_str64\\(\\): Buffer to fill is NULL");
  EXPECT_EXIT(gen_str64(buffer, 1, 'q'), testing::ExitedWithCode(1), "Unrecognized format character");
}

TEST(Environment, GetAndSet) {
  EXPECT_FALSE(gen_setenv("", "v"));
  EXPECT_FALSE(gen_setenv(nullptr, "v"));
  // A null value stores an empty string. Both getters then treat empty like unset: one gives the
  // default, the other null.
  EXPECT_TRUE(gen_setenv("GEN_TEST_A", nullptr));
  EXPECT_STREQ(getenv("GEN_TEST_A"), "");
  EXPECT_STREQ(gen_getenv("GEN_TEST_A", "dflt"), "dflt");
  EXPECT_EQ(gen_getenv_nonempty("GEN_TEST_A"), nullptr);
  EXPECT_TRUE(gen_setenv("GEN_TEST_A", "v"));
  EXPECT_STREQ(gen_getenv_nonempty("GEN_TEST_A"), "v");
  EXPECT_EQ(gen_getenv_nonempty(""), nullptr);
}

TEST(ProgramName, ExeRemovedOtherExtensionsKept) {
  gen_set_program_path("/x/libarm.so");
  EXPECT_STREQ(gen_progname(), "libarm.so");
  gen_set_program_path("C:\\bin\\debugger.Exe");
  EXPECT_STREQ(gen_progname(), "debugger");
  // A name set directly replaces the one derived from the path, and setting a null path below
  // clears it again.
  gen_set_progname("other");
  EXPECT_STREQ(gen_progname(), "other");
  gen_set_program_path(nullptr);
  EXPECT_EQ(gen_progname(), nullptr);
  // The user name may be null. The free hook is called in that case too.
  char *user = gen_username();
  if (user) {
    EXPECT_GT(strlen(user), 0u);
  }
  gen_free_fn(user);
}

}  // namespace
