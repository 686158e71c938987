#include "stp/stp_log.h"

#include <string.h>

#include <typeinfo>

#include "general/gen_format.h"
#include "general/zeblog.h"
#include "stp/stp_ascii.h"

namespace {

const char kNullOriginator[] = "NULL originator";
const uint64_t kMaxCapacity = uint64_t(1) << 31;

// Time prefixes, one buffer per class, used only for the moment of one append.
char file_log_time[1024];
char stderr_log_time[1024];

}  // namespace

STPLogOriginator::~STPLogOriginator() = default;

STPLog::STPLog()
    : m_growable(false), m_text(gen_new_array<char>(INITIAL_CAPACITY + 1)), m_capacity(INITIAL_CAPACITY),
      m_length(0), m_lastOriginator(nullptr) {}

STPLog::~STPLog() { gen_free_fn(m_text); }

void STPLog::setGrowable(bool growable) { m_growable = growable; }

void STPLog::writeHeader(const STPLogOriginator *) {}

void STPLog::write(const char *) {}

bool STPLog::writesLines() const { return typeid(*this) != typeid(STPLog); }

STPLog *stp_log_if_read(STPLog *log) {
  return log && (log->writesLines() || ZEBLog_Recording()) ? log : nullptr;
}

void STPLog::resize(uint32_t capacity) {
  uint32_t old = m_capacity;
  m_text = gen_resize_array(m_text, static_cast<size_t>(capacity) + 1);
  if (capacity > old)
    memset(m_text + old + 1, 0, capacity - old);
  m_capacity = capacity;
  if (m_length > capacity - 1)
    m_length = capacity - 1;
  m_text[m_length] = 0;
}

uint32_t STPLog::reserve(size_t n) {
  if (m_growable) {
    uint64_t need = static_cast<uint64_t>(m_length) + n;
    uint64_t capacity = m_capacity;
    while (capacity - 1 < need && capacity < kMaxCapacity)
      capacity *= 2;
    if (capacity != m_capacity)
      resize(static_cast<uint32_t>(capacity));
  }
  uint32_t room = m_capacity - 1 - m_length;
  return n < room ? static_cast<uint32_t>(n) : room;
}

void STPLog::logStart(const STPLogOriginator *originator) {
  if (m_length) {
    static const char kPending[] = "logStart called but still have log data";
    const char *name = originator ? originator->getLogName() : kNullOriginator;
    ZEBLog_Message(name ? name : kNullOriginator, kPending);
    ZEBLog_Message("STPLogError", kPending);
    m_length = 0;
    m_text[0] = 0;
  }
  writeHeader(originator);
}

void STPLog::append(const char *text) {
  if (text)
    appendBytes(text, static_cast<uint32_t>(strlen(text)));
}

void STPLog::appendBytes(const void *bytes, uint32_t n) {
  if (!bytes)
    return;
  uint32_t fit = reserve(n);
  memcpy(m_text + m_length, bytes, fit);
  m_length += fit;
  m_text[m_length] = 0;
}

void STPLog::appendf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vappendf(format, args);
  va_end(args);
}

void STPLog::vappendf(const char *format, va_list args) {
  uint32_t room = m_capacity - 1 - m_length;
  va_list copy;
  va_copy(copy, args);
  int n = gen_vsnprintf(m_text + m_length, static_cast<size_t>(room) + 1, format, copy);
  va_end(copy);
  if (n < 0) {
    m_text[m_length] = 0;
    return;
  }
  uint32_t produced = static_cast<uint32_t>(n);
  if (produced > room && m_growable) {
    room = reserve(produced);
    va_copy(copy, args);
    gen_vsnprintf(m_text + m_length, static_cast<size_t>(room) + 1, format, copy);
    va_end(copy);
  }
  m_length += produced < room ? produced : room;
  m_text[m_length] = 0;
}

void STPLog::appendHex(uint32_t value, bool comma) {
  if (!m_growable && m_length >= m_capacity - 1)
    return;
  char text[24];
  gen_snprintf(text, sizeof text, "0x%x%s", value, comma ? ", " : "");
  append(text);
}

void STPLog::appendHex64(uint64_t value, bool comma) {
  if (!m_growable && m_length >= m_capacity - 1)
    return;
  char text[32];
  gen_snprintf(text, sizeof text, "0x%llx%s", static_cast<unsigned long long>(value), comma ? ", " : "");
  append(text);
}

void STPLog::logEnd(const STPLogOriginator *originator) {
  m_text[m_length] = 0;
  bool newline = m_length && m_text[m_length - 1] == '\n';
  if (newline)
    m_text[m_length - 1] = 0;

  const char *category = kNullOriginator;
  if (originator) {
    if (originator != m_lastOriginator) {
      m_originatorName = originator->getLogName();
      m_lastOriginator = originator;
    }
    category = m_originatorName.c_str();
  }
  ZEBLog_Message(category, m_text);

  // The line handed on always ends in a newline; the spare byte of the block leaves room for it
  // even after a full line.
  if (newline) {
    m_text[m_length - 1] = '\n';
  } else if (m_length) {
    m_text[m_length] = '\n';
    m_text[m_length + 1] = 0;
  }
  write(m_text);

  m_length = 0;
  m_text[0] = 0;
  if (m_growable && m_capacity > SHRINK_ABOVE)
    resize(INITIAL_CAPACITY);
}

char *STPLog::timestamp() { return stp_local_time_alloc(); }

// ---- file logs ----

STPFileLog::STPFileLog(FILE *file, bool owned) : m_file(file), m_owned(owned) {}

STPFileLog::~STPFileLog() {
  if (m_owned && m_file)
    fclose(m_file);
}

void STPFileLog::write(const char *line) {
  size_t n = strlen(line);
  if (m_file && n)
    fwrite(line, n, 1, m_file);
}

void TimestampedSTPFileLog::writeHeader(const STPLogOriginator *) {
  stp_format_local_time(file_log_time, sizeof file_log_time, ": ");
  append(file_log_time);
}

// ---- standard error ----

void TimestampedSTPStdErrLog::writeHeader(const STPLogOriginator *) {
  stp_format_local_time(stderr_log_time, sizeof stderr_log_time, ": ");
  append(stderr_log_time);
}

void TimestampedSTPStdErrLog::write(const char *line) {
  fwrite(line, strlen(line), 1, stderr);
  fflush(stderr);
}
