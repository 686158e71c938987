// Ascii body writers, ascii message set-up and the local time stamp.
#include "stp/stp_ascii.h"

#include <string.h>
#include <time.h>

#include "general/gen_core.h"
#include "general/gen_format.h"
#include "util/ut_time.h"

namespace {

void put_name(STPMessage *message, const char *name) {
  message->buffer.putBytes(name);
  message->buffer.putU8(':');
}

void put_hex(STPMessage *message, uint32_t value) {
  char text[16];
  gen_snprintf(text, sizeof text, "0x%x ", value);
  message->buffer.putBytes(text);
}

void put_hex64(STPMessage *message, uint64_t value) {
  char text[32];
  gen_snprintf(text, sizeof text, "0x%x%08x ", static_cast<uint32_t>(value >> 32), static_cast<uint32_t>(value));
  message->buffer.putBytes(text);
}

// The string form: escaped text between double quotes and a blank, or "null ".
void put_quoted(STPMessage *message, const char *text) {
  if (!text) {
    message->buffer.putBytes("null ");
    return;
  }
  size_t n = strlen(text);
  char *form = gen_new_array<char>(gen_checked_product(n, 2) + 4);
  char *out = form;
  *out++ = '"';
  for (const char *p = text; *p; ++p) {
    if (*p == '\\' || *p == '"') {
      *out++ = '\\';
      *out++ = *p;
    } else if (*p == '\n') {
      *out++ = '\\';
      *out++ = 'n';
    } else {
      *out++ = *p;
    }
  }
  *out++ = '"';
  *out++ = ' ';
  message->buffer.putBytes(form);
  gen_free_fn(form);
}

void put_raw_quoted(STPMessage *message, const char *text) {
  message->buffer.putU8('"');
  message->buffer.putBytes(text);
  message->buffer.putBytes("\" ");
}

void put_token(STPMessage *message, const char *token) {
  message->buffer.putBytes(token);
  message->buffer.putU8(' ');
}

void put_array_head(STPMessage *message, int32_t count) {
  if (count >= 0) {
    char text[24];
    gen_snprintf(text, sizeof text, "(0x%x )", static_cast<uint32_t>(count));
    message->buffer.putBytes(text);
  }
  message->buffer.putBytes("[ ");
}

}  // namespace

// ---- writers ----

void asciiPutU4(STPMessage *message, const char *name, uint32_t value) {
  put_name(message, name);
  put_hex(message, value);
}

void asciiPutU8(STPMessage *message, const char *name, uint64_t value) {
  put_name(message, name);
  put_hex64(message, value);
}

void asciiPutBareU8(STPMessage *message, uint64_t value) { put_hex64(message, value); }

void asciiPutHex(STPMessage *message, uint32_t value) { put_hex(message, value); }

void asciiPutString(STPMessage *message, const char *name, const char *text) {
  put_name(message, name);
  put_quoted(message, text);
}

void asciiPutQuoted(STPMessage *message, const char *text) { put_quoted(message, text); }

void asciiPutToken(STPMessage *message, const char *name, const char *token) {
  put_name(message, name);
  put_token(message, token);
}

void asciiPutBareToken(STPMessage *message, const char *token) { put_token(message, token); }

void asciiPutRawQuoted(STPMessage *message, const char *name, const char *text) {
  put_name(message, name);
  put_raw_quoted(message, text);
}

void asciiPutBareRawQuoted(STPMessage *message, const char *text) { put_raw_quoted(message, text); }

void asciiPutRaw(STPMessage *message, const char *text) { message->buffer.putBytes(text); }

void asciiPutRawBytes(STPMessage *message, const void *bytes, uint32_t count) {
  if (!bytes || count == 0 || *static_cast<const uint8_t *>(bytes) == 0)
    return;
  // A buffer in low-word-first order would put an element-size byte before an array: text
  // takes none.
  uint8_t order = message->buffer.lowWordFirst;
  message->buffer.lowWordFirst = 0;
  message->buffer.putArray(bytes, count, 1);
  message->buffer.lowWordFirst = order;
}

void asciiBeginNamedArray(STPMessage *message, const char *name, int32_t count) {
  put_name(message, name);
  put_array_head(message, count);
}

void asciiBeginArray(STPMessage *message, int32_t count) { put_array_head(message, count); }

void asciiEndArray(STPMessage *message) { message->buffer.putBytes(" ] "); }

void asciiBeginStruct(STPMessage *message) { message->buffer.putBytes("{ "); }

void asciiBeginNamedStruct(STPMessage *message, const char *name) {
  put_name(message, name);
  message->buffer.putBytes("{ ");
}

void asciiEndStruct(STPMessage *message) { message->buffer.putBytes(" } "); }

// ---- set-up ----

STPMessage *asciiNewMessage(const char *messageName) {
  STPMessage *message = new STPMessage(0, 0, 0, 0, 0, 0, 0, 0);
  if (messageName && *messageName)
    put_token(message, messageName);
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

const char *asciiReadPos(const STPMessage *message) { return reinterpret_cast<const char *>(message->buffer.readPtr()); }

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
