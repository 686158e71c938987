// Ascii body writers, ascii message set-up and the local time stamp.
#include "stp/stp_ascii.h"

#include <string.h>
#include <time.h>

#include "general/gen_core.h"
#include "general/gen_format.h"
#include "util/ut_time.h"

namespace {

// Leaves a NUL after the text that does not count as written: a reused block holds old bytes
// past the write end, and the body must stay a terminated text.
void terminate(UTByteBuffer &buffer) {
  buffer.putU8(0);
  buffer.setWritePos(buffer.writePos() - 1);
}

// The bytes appended to the body, which stays terminated.
void append(STPMessage *message, const void *bytes, size_t n) {
  message->buffer.putBytes(bytes, n);
  terminate(message->buffer);
}

// Pieces of one written item gathered on the stack and appended to the buffer in one call.
class Piece {
public:
  explicit Piece(STPMessage *message) : m_message(message) {}
  ~Piece() { flush(); }
  Piece(const Piece &) = delete;
  Piece &operator=(const Piece &) = delete;

  Piece &add(const char *bytes, size_t n) {
    if (n > sizeof m_text - m_used) {
      flush();
      if (n > sizeof m_text) {
        append(m_message, bytes, n);
        return *this;
      }
    }
    memcpy(m_text + m_used, bytes, n);
    m_used += n;
    return *this;
  }
  // Names and tokens are short: copied a byte at a time rather than measured and then copied.
  Piece &add(const char *text) {
    if (text)
      for (; *text; ++text)
        add(*text);
    return *this;
  }
  Piece &add(char c) {
    if (m_used == sizeof m_text)
      flush();
    m_text[m_used++] = c;
    return *this;
  }
  // Lower-case hex digits of v, at least `minimum` (1 to 8) of them, written in place.
  Piece &hex(uint32_t v, int minimum) {
    int n = v ? (35 - __builtin_clz(v)) / 4 : 1;
    if (n < minimum)
      n = minimum;
    if (static_cast<size_t>(n) > sizeof m_text - m_used)
      flush();
    for (int i = n - 1; i >= 0; --i, v >>= 4)
      m_text[m_used + static_cast<size_t>(i)] = "0123456789abcdef"[v & 15];
    m_used += static_cast<size_t>(n);
    return *this;
  }
  void flush() {
    if (m_used)
      append(m_message, m_text, m_used);
    m_used = 0;
  }

private:
  STPMessage *m_message;
  size_t m_used = 0;
  char m_text[128];
};

// "name:" (a null name writes only the colon).
void put_name(Piece &out, const char *name) { out.add(name).add(':'); }

// "0x%x "
void put_hex(Piece &out, uint32_t value) { out.add("0x", 2).hex(value, 1).add(' '); }

// "0x%x%08x "
void put_hex64(Piece &out, uint64_t value) {
  out.add("0x", 2).hex(static_cast<uint32_t>(value >> 32), 1).hex(static_cast<uint32_t>(value), 8).add(' ');
}

// The string form: escaped text between double quotes and a blank, or "null ". Runs without
// escapes are appended as they are.
void put_quoted(Piece &out, const char *text) {
  if (!text) {
    out.add("null ", 5);
    return;
  }
  out.add('"');
  const char *run = text;
  for (const char *p = text; *p; ++p) {
    if (*p != '\\' && *p != '"' && *p != '\n')
      continue;
    out.add(run, static_cast<size_t>(p - run));
    const char escape[2] = {'\\', *p == '\n' ? 'n' : *p};
    out.add(escape, 2);
    run = p + 1;
  }
  out.add(run).add("\" ", 2);
}

void put_raw_quoted(Piece &out, const char *text) { out.add('"').add(text).add("\" ", 2); }

void put_token(Piece &out, const char *token) { out.add(token).add(' '); }

void put_array_head(Piece &out, int32_t count) {
  if (count >= 0)
    out.add("(0x", 3).hex(static_cast<uint32_t>(count), 1).add(" )", 2);
  out.add("[ ", 2);
}

}  // namespace

// ---- writers ----

void asciiPutU4(STPMessage *message, const char *name, uint32_t value) {
  Piece out(message);
  put_name(out, name);
  put_hex(out, value);
}

void asciiPutU8(STPMessage *message, const char *name, uint64_t value) {
  Piece out(message);
  put_name(out, name);
  put_hex64(out, value);
}

void asciiPutBareU8(STPMessage *message, uint64_t value) {
  Piece out(message);
  put_hex64(out, value);
}

void asciiPutHex(STPMessage *message, uint32_t value) {
  Piece out(message);
  put_hex(out, value);
}

void asciiPutString(STPMessage *message, const char *name, const char *text) {
  Piece out(message);
  put_name(out, name);
  put_quoted(out, text);
}

void asciiPutQuoted(STPMessage *message, const char *text) {
  Piece out(message);
  put_quoted(out, text);
}

void asciiPutToken(STPMessage *message, const char *name, const char *token) {
  Piece out(message);
  put_name(out, name);
  put_token(out, token);
}

void asciiPutBareToken(STPMessage *message, const char *token) {
  Piece out(message);
  put_token(out, token);
}

void asciiPutRawQuoted(STPMessage *message, const char *name, const char *text) {
  Piece out(message);
  put_name(out, name);
  put_raw_quoted(out, text);
}

void asciiPutBareRawQuoted(STPMessage *message, const char *text) {
  Piece out(message);
  put_raw_quoted(out, text);
}

void asciiPutRaw(STPMessage *message, const char *text) {
  if (text)
    append(message, text, strlen(text));
}

void asciiPutRawBytes(STPMessage *message, const void *bytes, uint32_t count) {
  if (!bytes || count == 0 || *static_cast<const uint8_t *>(bytes) == 0)
    return;
  // A buffer in low-word-first order would put an element-size byte before an array: text
  // takes none.
  uint8_t order = message->buffer.lowWordFirst;
  message->buffer.lowWordFirst = 0;
  message->buffer.putArray(bytes, count, 1);
  message->buffer.lowWordFirst = order;
  terminate(message->buffer);
}

void asciiBeginNamedArray(STPMessage *message, const char *name, int32_t count) {
  Piece out(message);
  put_name(out, name);
  put_array_head(out, count);
}

void asciiBeginArray(STPMessage *message, int32_t count) {
  Piece out(message);
  put_array_head(out, count);
}

void asciiEndArray(STPMessage *message) { append(message, " ] ", 3); }

void asciiBeginStruct(STPMessage *message) { append(message, "{ ", 2); }

void asciiBeginNamedStruct(STPMessage *message, const char *name) {
  Piece out(message);
  put_name(out, name);
  out.add("{ ", 2);
}

void asciiEndStruct(STPMessage *message) { append(message, " } ", 3); }

// ---- set-up ----

STPMessage *asciiNewMessage(const char *messageName) {
  STPMessage *message = new STPMessage(0, 0, 0, 0, 0, 0, 0, 0);
  if (messageName && *messageName) {
    Piece out(message);
    put_token(out, messageName);
  }
  uint32_t end = message->buffer.writePos();
  message->buffer.putU32(0);
  message->buffer.setWritePos(end);
  return message;
}

STPMessage *fromAsciiText(const char *text) {
  STPMessage *message = new STPMessage();
  UTByteBuffer &b = message->buffer;
  b.putBytes(text);
  b.putU32(0);
  b.setReadPos(0);
  message->asciiCursor = reinterpret_cast<const char *>(b.data());
  return message;
}

const char *asciiBody(const STPMessage *message) {
  const uint8_t *base = message->buffer.data();
  return base ? reinterpret_cast<const char *>(base + message->headerLength) : nullptr;
}

const char *asciiReadPos(const STPMessage *message) {
  return reinterpret_cast<const char *>(message->buffer.readPtr());
}

// ---- time stamps ----

int stp_format_local_time(char *buffer, size_t size, const char *suffix) {
  int64_t unix_us = static_cast<int64_t>(ut_time_us() - UT_EPOCH_1601_MS * 1000);
  int64_t seconds = unix_us / 1000000;
  int64_t micro = unix_us % 1000000;
  if (micro < 0) {
    micro += 1000000;
    --seconds;
  }
  time_t t = static_cast<time_t>(seconds);
  struct tm local;
  if (!localtime_r(&t, &local))
    memset(&local, 0, sizeof local);
  return gen_snprintf(buffer, size, "%02d:%02d:%02d.%06d%s", local.tm_hour, local.tm_min, local.tm_sec,
                      static_cast<int>(micro), suffix ? suffix : "");
}

char *stp_local_time_alloc(void) {
  char *stamp = gen_new_array<char>(STP_TIME_STAMP_CHARS + 1);
  stp_format_local_time(stamp, STP_TIME_STAMP_CHARS + 1, "");
  return stamp;
}

const char *stp_local_time_static(void) {
  static char stamp[STP_TIME_STAMP_CHARS + 1];
  stp_format_local_time(stamp, sizeof stamp, "");
  return stamp;
}
