/*
 * Drives the log classes through logStart, a series of appends and logEnd, and checks the two
 * places a finished line goes: the trace host, as an event under the originator's name, and the
 * log's own write(). The fixture registers a trace writer that collects events in a vector, while
 * small subclasses collect the written lines. Further tests cover the limits of the line buffer,
 * output to files and stderr, and time stamps under a fixed clock. The trace registration is
 * global, so tests that make one reset it before they end.
 */
#include "stp/stp_log.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "general/zeblog.h"
#include "support/scoped_hook.h"
#include "support/temp_dir.h"
#include "util/ut_time.h"

namespace {

using Event = std::pair<std::string, std::string>;  // category, text

// Trace host that takes every event through its writer.
class StpLogTest : public ::testing::Test {
protected:
  // The trace writer is a plain function pointer and cannot capture the fixture, so it reaches the
  // current test's vector through this static pointer. SetUp has to set it before registering.
  static std::vector<Event> *events;
  std::vector<Event> seen;

  void SetUp() override {
    events = &seen;
    ZEBLogRegistration reg{};
    reg.version = 4;
    reg.event_writer = [](const char *category, const void *payload, int32_t kind, int32_t) {
      // Events of other kinds are skipped, since their payload need not be a string. Null pointers
      // are replaced because a std::string cannot be built from null.
      if (kind == ZEBLOG_KIND_TEXT)
        events->emplace_back(category ? category : "<null>",
                             payload ? static_cast<const char *>(payload) : "<null>");
    };
    OSPRY_SharedLibraryRegistrationCallbackV2(&reg);
  }
  // Without the reset the writer would stay registered and append through a pointer to a vector
  // that is gone.
  void TearDown() override { ZEBLog_TestReset(); }
};
std::vector<Event> *StpLogTest::events;

struct Group : STPLogOriginator {
  std::string name;
  explicit Group(std::string n) : name(std::move(n)) {}
  const char *getLogName() const override { return name.c_str(); }
};

// Keeps what reaches write() and the headers asked for.
class RecordingLog : public STPLog {
public:
  std::vector<std::string> lines;
  std::vector<const STPLogOriginator *> headers;

protected:
  void writeHeader(const STPLogOriginator *originator) override { headers.push_back(originator); }
  void write(const char *line) override { lines.push_back(line); }
};

// One complete line in the required order. The same originator goes to both ends, because logEnd
// uses it for the event's category.
void line(STPLog &log, const STPLogOriginator *who, const std::string &text) {
  log.logStart(who);
  log.append(text.c_str());
  log.logEnd(who);
}

TEST_F(StpLogTest, EndOfLineNewlineRule) {
  struct Case {
    // The event loses one trailing newline, while the written line gains one if it lacks it. Empty
    // text is the exception: it makes an empty event and is written without a newline.
    const char *text, *event, *written;
  } cases[] = {
      {"abc\n", "abc", "abc\n"},
      {"abc", "abc", "abc\n"},  // appended: the last character is kept
      {"\tFAILED TO SEND: M, transport indicates error", "\tFAILED TO SEND: M, transport indicates error",
       "\tFAILED TO SEND: M, transport indicates error\n"},
      {"", "", ""},
      {"\n", "", "\n"},
  };
  Group g("STP__CPUService [1,2]");
  for (const Case &c : cases) {
    RecordingLog log;
    seen.clear();
    line(log, &g, c.text);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], Event("STP__CPUService [1,2]", c.event));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], c.written);
    // logEnd empties the buffer, which is what allows the next logStart to begin without a
    // complaint.
    EXPECT_EQ(log.length(), 0u);
    EXPECT_STREQ(log.text(), "");
  }
}

TEST_F(StpLogTest, CategoriesFollowTheOriginator) {
  RecordingLog log;
  Group a("A"), b("B");
  line(log, &a, "1");
  line(log, &a, "2");
  line(log, &b, "3");
  line(log, nullptr, "4");
  EXPECT_EQ(seen, (std::vector<Event>{{"A", "1"}, {"A", "2"}, {"B", "3"}, {"NULL originator", "4"}}));
  // The header is requested for each line, even when the originator is the same as before, and
  // also for a null originator.
  EXPECT_EQ(log.headers, (std::vector<const STPLogOriginator *>{&a, &a, &b, nullptr}));
}

TEST_F(StpLogTest, StartWhileLinePendingReportsAndDrops) {
  RecordingLog log;
  Group g("G");
  log.logStart(&g);
  log.append("lost");
  // The pending "lost" is discarded, not finished. The complaint goes to the trace under two
  // categories and does not reach write(), so the log's own output holds just "kept".
  log.logStart(&g);
  log.append("kept");
  log.logEnd(&g);
  EXPECT_EQ(seen, (std::vector<Event>{{"G", "logStart called but still have log data"},
                                      {"STPLogError", "logStart called but still have log data"},
                                      {"G", "kept"}}));
  EXPECT_EQ(log.lines, std::vector<std::string>{"kept\n"});

  seen.clear();
  log.logStart(nullptr);
  log.append("x");
  log.logStart(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, "NULL originator");
}

TEST_F(StpLogTest, AppendForms) {
  RecordingLog log;
  log.logStart(nullptr);
  // A true last argument adds a comma and a space after the number, which is why "0x0, " runs
  // straight into the next value.
  log.appendHex(0, true);
  log.appendHex(0xABCDEF, false);
  log.append(" ");
  log.appendHex64(uint64_t(1) << 32, true);
  log.appendHex64(5, 1, false);  // low word, high word
  // A null string or null bytes append nothing, whatever length is given. The next call takes
  // exactly 2 bytes and leaves out the z.
  log.append(nullptr);
  log.appendBytes(nullptr, 4);
  log.appendBytes("xyz", 2);
  log.appendf(" %s=%d", "n", -3);
  EXPECT_STREQ(log.text(), "0x0, 0xabcdef 0x100000000, 0x100000005xy n=-3");
  log.logEnd(nullptr);
}

TEST_F(StpLogTest, FixedLogCutsLongLinesAndKeepsEveryKeptCharacter) {
  RecordingLog log;
  std::string big(20000, 'a');
  // One place of the 16384 is kept for the terminator, so 16383 characters fit and the last of
  // them has index 16382.
  big[STPLog::INITIAL_CAPACITY - 2] = 'Z';  // the last character that fits
  log.logStart(nullptr);
  log.append(big.c_str());
  EXPECT_EQ(log.length(), 16383u);
  log.append("more");
  log.appendHex(1, true);
  log.appendHex64(1, true);
  log.appendf("%d", 42);
  EXPECT_EQ(log.length(), 16383u);
  log.logEnd(nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  // The added newline does not cost a character: 16383 kept ones plus the newline make 16384, and
  // the Z is still there.
  EXPECT_EQ(log.lines[0].size(), 16384u);
  EXPECT_EQ(log.lines[0].substr(16381), "aZ\n");

  // A formatted piece is cut at the room left too.
  log.logStart(nullptr);
  // 16380 characters leave room for 3, so "123456" is cut to "123". The rest is dropped without an
  // error.
  log.append(std::string(16380, 'b').c_str());
  log.appendf("%s", "123456");
  EXPECT_EQ(std::string(log.text()).substr(16378), "bb123");
  log.logEnd(nullptr);
}

TEST_F(StpLogTest, GrowableLogKeepsWholeLinesAndShrinksAfterHugeOnes) {
  RecordingLog log;
  log.setGrowable(true);
  std::string huge(70000, 'h');
  line(log, nullptr, huge);
  EXPECT_EQ(log.lines.back(), huge + "\n");
  // The 70000 characters needed more than 65536, so the buffer returns to its initial size after
  // the line. The next line needs 40002 characters, takes the buffer to 65536 and leaves it there.
  EXPECT_EQ(log.capacity(), 16384u);

  std::string mid(40000, 'm');
  log.logStart(nullptr);
  log.appendf("%s|%d", mid.c_str(), 7);
  EXPECT_EQ(log.capacity(), 65536u);
  log.logEnd(nullptr);
  EXPECT_EQ(log.lines.back(), mid + "|7\n");
  EXPECT_EQ(log.capacity(), 65536u);  // at most 65536: kept
}

// Reads in binary mode so that newlines are compared exactly as written. A file that cannot be
// opened gives an empty string.
std::string read_file(const std::string &path) {
  std::string out;
  if (FILE *f = fopen(path.c_str(), "rb")) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
      out.append(chunk, n);
    fclose(f);
  }
  return out;
}

std::string temp_path() { return make_test_temp_file("stplog"); }

TEST_F(StpLogTest, FileLogsWriteTheirLines) {
  std::string path = temp_path();
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  {
    STPFileLog log(f, true);  // owned: closed (and so flushed) by the destructor
    Group g("G");
    line(log, &g, "first\n");
    line(log, &g, "second");
    // An empty line adds nothing to the file, not even a newline.
    line(log, &g, "");
  }
  EXPECT_EQ(read_file(path), "first\nsecond\n");
  unlink(path.c_str());

  STPFileLog none(nullptr, true);
  line(none, nullptr, "nowhere");  // no file: nothing, no crash
}

// Says that its write keeps nothing.
class DroppingLog : public STPLog {
public:
  bool writesLines() const override { return false; }
};

// A line is built only when its write or the trace log takes it; every variant that writes
// somewhere counts as a reader whatever the trace log does.
TEST(StpLogReader, LinesAreBuiltOnlyForAReader) {
  // A plain log discards its lines, so it counts as a reader just when the trace takes them. A
  // file log without a stream behaves the same way.
  STPLog plain;
  DroppingLog dropping;
  RecordingLog recording;
  STPFileLog onStream(stderr, false), noStream(nullptr, false);
  TimestampedSTPStdErrLog onStdErr;
  const struct {
    const char *name;
    STPLog *log;
    bool writes;
  } logs[] = {{"none", nullptr, false},        {"plain", &plain, false},  {"dropping", &dropping, false},
              {"recording", &recording, true}, {"file", &onStream, true}, {"no file", &noStream, false},
              {"stderr", &onStdErr, true}};
  for (bool traced : {false, true}) {
    ZEBLog_TestReset();
    if (traced) {
      ZEBLogRegistration reg{};
      reg.version = 4;
      reg.event_writer = [](const char *, const void *, int32_t, int32_t) {};
      OSPRY_SharedLibraryRegistrationCallbackV2(&reg);
    }
    for (const auto &l : logs) {
      // A null log gives null even while tracing is on, so a caller has a single pointer to test
      // before building a line.
      bool read = l.log && (l.writes || traced);
      EXPECT_EQ(stp_log_if_read(l.log), read ? l.log : nullptr) << l.name << (traced ? " traced" : "");
    }
  }
  ZEBLog_TestReset();
}

class StpTimedLogTest : public StpLogTest {
protected:
  void SetUp() override {
    StpLogTest::SetUp();
    // The stamp shows local time, so the zone is fixed to make the expected hours hold on any
    // machine. tzset makes the C library take up the new value.
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  // 2024-01-02 03:04:05.000678 UTC
  static int64_t fixed_now_us() { return int64_t(1704164645) * 1000000 + 678; }
  ScopedHook<int64_t (*)(void)> clock_{ut_unix_time_us_source, fixed_now_us};
};

TEST_F(StpTimedLogTest, TimestampedFileLogPrefixesEachLine) {
  std::string path = temp_path();
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  {
    TimestampedSTPFileLog log(f, false);
    line(log, nullptr, "RECV: Ping: a=0x1");
    line(log, nullptr, "SEND: Pong\n");
  }
  fclose(f);  // not owned: still open after the log is gone
  EXPECT_EQ(read_file(path), "03:04:05.000678: RECV: Ping: a=0x1\n03:04:05.000678: SEND: Pong\n");
  // The trace event carries the stamp as well, so the prefix is part of the line before it is
  // split between the trace and the file.
  EXPECT_EQ(seen.back(), Event("NULL originator", "03:04:05.000678: SEND: Pong"));
  unlink(path.c_str());

  char *stamp = STPLog::timestamp();
  EXPECT_STREQ(stamp, "03:04:05.000678");
  // The stamp is allocated for the caller, who has to free it with this function.
  gen_free_fn(stamp);
}

TEST_F(StpTimedLogTest, TimestampedStdErrLogWritesWithoutPrefix) {
  TimestampedSTPStdErrLog log;
  testing::internal::CaptureStderr();
  line(log, nullptr, "hello");
  std::string err = testing::internal::GetCapturedStderr();
  // The stamp comes first here too, and the newline is added because the text has none.
  EXPECT_EQ(err, "03:04:05.000678: hello\n");
}

TEST_F(StpLogTest, TimeStampShapeOnTheRealClock) {
  char *stamp = STPLog::timestamp();
  // "HH:MM:SS.uuuuuu"
  const std::string shape = "dd:dd:dd.dddddd";
  ASSERT_EQ(strlen(stamp), shape.size()) << stamp;
  for (size_t i = 0; i < shape.size(); ++i)
    EXPECT_TRUE(shape[i] == 'd' ? stamp[i] >= '0' && stamp[i] <= '9' : stamp[i] == shape[i]) << stamp;
  gen_free_fn(stamp);
}

}  // namespace
