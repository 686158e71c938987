/*
 * Formats diagnostics and writes them to standard error, with a copy of each line sent to the
 * trace log. The variadic entry points pass a kind and their arguments through replaceable
 * function pointers, which start out at gen_domessage; that function picks the prefix, counts the
 * message and prints it. Stream output runs through gen_vformat with a sink that writes one
 * character at a time. The remaining functions build strings, either in new memory or in a buffer
 * of the caller.
 */
#include "general/gen_msg.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "general/gen_env.h"
#include "general/gen_format.h"
#include "general/zeblog.h"

gen_message_fn_t gen_message_fn = gen_domessage;
gen_message_fn_t gen_raw_message_fn = gen_domessage;
gen_vprintf_fn_t gen_vprintf_fn = gen_vprintf_stderr;
unsigned char use_morvel_prefixes = 0;
unsigned gen_error_count[7];
unsigned gen_error_total;

// Indexed by the GEN_MSG_ kinds 0 to 6, so both tables must keep the order of that enum. A null
// entry prints no word; kind 0 is bare here but reads "ERROR" in the second table.
static const char *const prefixes[7] = {nullptr, "disaster", "fatal", "error", "warning", "info", nullptr};
static const char *const morvel_prefixes[7] = {
    "ERROR", "ERROR: DISASTER", "ERROR: FATAL", "ERROR", "WARNING", "INFO", nullptr};

namespace {
// The trace copy of one line, at most 4095 characters.
struct LineCopy {
  char text[4096];
  size_t length;

  // Text beyond 4095 characters is dropped silently. No terminator is written here; gen_domessage
  // adds it once the line is complete.
  void append(const char *s) {
    while (*s && length < 4095)
      text[length++] = *s++;
  }
  // The cut may leave the formatted text's last byte as the terminator.
  void append_formatted(const char *format, va_list args) {
    size_t space = 4095 - length;
    int n = gen_vsnprintf(text + length, space, format, args);
    // The returned n can exceed the space, so the advance is capped: at length 4000 the space is
    // 95, and an n of 200 moves length to 4095, not 4200. That keeps the final terminator inside
    // text.
    if (n > 0)
      length += static_cast<size_t>(n) < space ? static_cast<size_t>(n) : space;
  }
};
}  // namespace

int gen_domessage(int kind, const char *format, va_list args) {
  // Taken before anything else, since the flushing and printing below may change errno.
  int saved_errno = errno;
  LineCopy copy;
  copy.length = 0;
  copy.text[0] = 0;
  bool with_errno = false;
  // gen_perror passes 102, which becomes kind 2 with the errno text wanted. Exactly 100 is not
  // unpacked and ends up as an unknown kind, printed without a word and not counted.
  if (kind > GEN_MSG_ERRNO) {
    with_errno = true;
    kind -= GEN_MSG_ERRNO;
  }
  const char *word = nullptr;
  if (kind >= 0 && kind <= 6) {
    word = (use_morvel_prefixes ? morvel_prefixes : prefixes)[kind];
    ++gen_error_count[kind];
    // Kinds 0 to 3 add to the total, so a plain message counts as an error while warnings, infos
    // and raw messages do not.
    if (kind <= GEN_MSG_ERROR)
      ++gen_error_total;
  }
  // Pushes out pending standard output first, so that the two streams appear in the order they
  // were written when they share a terminal.
  fflush(stdout);
  const char *name = gen_progname();
  if (name && *name && kind != GEN_MSG_RAW) {
    fprintf(stderr, "%s: ", name);
    copy.append(name);
    copy.append(": ");
  }
  const char *category = "DOMESSAGE Unknown Code";
  if (word) {
    fprintf(stderr, "%s: ", word);
    copy.append(word);
    copy.append(": ");
    category = word;
  }
  if (format) {
    va_list again;
    // Formatting uses up a va_list, and the text is formatted twice: once for the stream, once for
    // the trace copy.
    va_copy(again, args);
    gen_vfprintf(stderr, format, args);
    copy.append_formatted(format, again);
    va_end(again);
  }
  if (with_errno && saved_errno != 0) {
    const char *text = strerror(saved_errno);
    fprintf(stderr, ": %s\n", text);
    copy.append(": ");
    copy.append(text);
    // The error has been reported, so the caller finds errno at 0 after this path.
    errno = 0;
  } else if (format) {
    // Looks at the format, not at the formatted text: "%s" with an argument ending in a newline
    // still gets a second one.
    size_t n = strlen(format);
    if (n == 0 || format[n - 1] != '\n')
      fputc('\n', stderr);
  }
  fflush(stderr);
  copy.text[copy.length] = 0;
  return ZEBLogC_Message(category, copy.text);
}

// The hook variable is read at each call, so assigning a new function takes effect for the next
// message.
#define GEN_MESSAGE_FUNCTION(name, hook, kind)                                                               \
  int name(const char *format, ...) {                                                                        \
    va_list args;                                                                                            \
    va_start(args, format);                                                                                  \
    int result = hook(kind, format, args);                                                                   \
    va_end(args);                                                                                            \
    return result;                                                                                           \
  }

GEN_MESSAGE_FUNCTION(gen_error, gen_message_fn, GEN_MSG_ERROR)
GEN_MESSAGE_FUNCTION(gen_warning, gen_message_fn, GEN_MSG_WARNING)
GEN_MESSAGE_FUNCTION(gen_info, gen_message_fn, GEN_MSG_INFO)
GEN_MESSAGE_FUNCTION(gen_perror, gen_message_fn, GEN_MSG_FATAL + GEN_MSG_ERRNO)
GEN_MESSAGE_FUNCTION(gen_raw_message2, gen_message_fn, GEN_MSG_RAW)
GEN_MESSAGE_FUNCTION(gen_raw_message, gen_raw_message_fn, GEN_MSG_RAW)

namespace {
struct StreamSink {
  FILE *stream;
  int written;
};
int stream_sink(int c, void *context) {
  StreamSink *s = static_cast<StreamSink *>(context);
  if (fputc(c, s->stream) != EOF)
    ++s->written;
  // Returns 0 for a failed write as well; the failure shows only as a lower count in written.
  return 0;
}
}  // namespace

int gen_vfprintf(FILE *stream, const char *format, va_list args) {
  if (!stream || !format)
    return -1;
  StreamSink sink{stream, 0};
  gen_vformat(&sink, stream_sink, format, args);
  return sink.written;
}

int gen_fprintf(FILE *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = gen_vfprintf(stream, format, args);
  va_end(args);
  return n;
}

int gen_vprintf_stderr(const char *format, va_list args) {
  int n = gen_vfprintf(stderr, format, args);
  fflush(stderr);
  return n;
}

int gen_printf_stderr(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = gen_vprintf_fn(format, args);
  va_end(args);
  return n;
}

// Measures first with no sink, then formats into exactly that much memory: "%d" with 42 gives 2,
// so 3 bytes are allocated. A negative measure yields an empty string. The text comes from malloc
// and belongs to the caller.
char *gen_vaprintf(const char *format, va_list args) {
  va_list again;
  va_copy(again, args);
  int n = gen_vformat(nullptr, nullptr, format, args);
  if (n < 0)
    n = 0;
  size_t bytes = static_cast<size_t>(n) + 1;
  char *text = static_cast<char *>(malloc(bytes));
  if (!text) {
    va_end(again);
    gen_out_of_memory(bytes);
    return nullptr;
  }
  gen_vsnprintf(text, bytes, format, again);
  va_end(again);
  text[n] = 0;
  return text;
}

char *gen_aprintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = gen_vaprintf(format, args);
  va_end(args);
  return text;
}

char *gen_str64(char *buffer, int64_t value, char letter) {
  if (!buffer) {
    gen_fatal(1, "gen_str64(): Buffer to fill is NULL");
    return nullptr;
  }
  if (letter == 'x')
    gen_sprintf(buffer, "%llx", static_cast<unsigned long long>(value));
  else if (letter == 'd')
    gen_sprintf(buffer, "%lld", static_cast<long long>(value));
  else {
    // The two lines that follow matter only if gen_fatal returns; the caller then gets an empty
    // string.
    gen_fatal(1, "gen_str64(): Unrecognized format character");
    buffer[0] = 0;
  }
  return buffer;
}
