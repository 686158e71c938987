// Protocol-traffic logs: STPLog builds one line at a time (logStart, appends, logEnd); each
// finished line goes to the trace log as a text event under its originator's log name and then
// to the log's write operation, which the variants direct to a file or to standard error,
// optionally after a local-time prefix ("HH:MM:SS.uuuuuu: "). Message groups build a line only
// on a log that someone reads (stp_log_if_read).
#pragma once
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

#include "general/gen_core.h"
#include "util/ut_string.h"

// Whatever owns the traffic of a line (a message group): gives the trace category of its lines.
class STPLogOriginator {
public:
  virtual ~STPLogOriginator();
  virtual const char *getLogName() const = 0;
};

class STPLog {
public:
  enum : uint32_t {
    INITIAL_CAPACITY = 16384,
    SHRINK_ABOVE = 65536,  // a grown buffer above this returns to INITIAL_CAPACITY after its line
  };

  STPLog();
  virtual ~STPLog();
  STPLog(const STPLog &) = delete;
  STPLog &operator=(const STPLog &) = delete;

  // A growable log keeps whole lines; otherwise a line is cut at capacity - 1 characters.
  void setGrowable(bool growable);

  // Starts a line. A line still pending is reported to the trace log and dropped.
  void logStart(const STPLogOriginator *originator);
  // Null appends nothing.
  void append(const char *text);
  void appendBytes(const void *bytes, uint32_t n);
  // Formatted by the system's printf engine; nothing is appended when it fails.
  void appendf(const char *format, ...) GEN_PRINTF(2, 3);
  void vappendf(const char *format, va_list args);
  // "0x" and lower-case hex digits without leading zeros, then ", " when `comma`.
  void appendHex(uint32_t value, bool comma);
  void appendHex64(uint64_t value, bool comma);
  void appendHex64(uint32_t low, uint32_t high, bool comma) {
    appendHex64(static_cast<uint64_t>(high) << 32 | low, comma);
  }
  // Ends the line: the trace event carries it without a final newline; write() gets it with
  // one (added when the line lacks it; an empty line stays empty). The buffer is emptied.
  void logEnd(const STPLogOriginator *originator);

  // Whether write() takes finished lines anywhere. The plain log's write drops them; a subclass
  // is taken to keep them unless it answers otherwise.
  virtual bool writesLines() const;

  // A new 16-byte heap text with the local time "HH:MM:SS.uuuuuu" (free with gen_free_fn).
  static char *timestamp();

  // Inspection.
  const char *text() const { return m_text; }
  uint32_t length() const { return m_length; }
  uint32_t capacity() const { return m_capacity; }
  bool growable() const { return m_growable; }

protected:
  // Start of a line, before the caller's text.
  virtual void writeHeader(const STPLogOriginator *originator);
  // A finished line, NUL-terminated.
  virtual void write(const char *line);

private:
  // Room for n more characters: grows a growable buffer; returns the characters that fit.
  uint32_t reserve(size_t n);
  void resize(uint32_t capacity);

  bool m_growable;
  char *m_text;  // capacity + 1 bytes: the spare byte takes the end-of-line newline
  uint32_t m_capacity;
  uint32_t m_length;  // at most capacity - 1
  const STPLogOriginator *m_lastOriginator;
  UTString m_originatorName;
};

// `log` when a line written to it would reach a reader, through its write or as a trace event;
// else null (also for a null log). Lines that nobody reads are not built.
STPLog *stp_log_if_read(STPLog *log);

// Lines written to a standard library stream, not flushed; the stream is closed on destruction
// when owned.
class STPFileLog : public STPLog {
public:
  STPFileLog(FILE *file, bool owned);
  ~STPFileLog() override;
  bool writesLines() const override { return m_file != nullptr; }

protected:
  void write(const char *line) override;

private:
  FILE *m_file;
  bool m_owned;
};

// STPFileLog with the local time and ": " before each line.
class TimestampedSTPFileLog : public STPFileLog {
public:
  TimestampedSTPFileLog(FILE *file, bool owned) : STPFileLog(file, owned) {}

protected:
  void writeHeader(const STPLogOriginator *originator) override;
};

// Lines on standard error, each with the local time and ": " in front, flushed at once. They do
// not go through the message printer: no program name, no kind word.
class TimestampedSTPStdErrLog : public STPLog {
public:
  TimestampedSTPStdErrLog() {}

protected:
  void writeHeader(const STPLogOriginator *originator) override;
  void write(const char *line) override;
};
