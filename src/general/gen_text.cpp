/*
 * Reads text and whole files, splits words, copies streams and recognises file headers by their
 * first bytes. Functions that take a path open it through two small wrappers over the file layer,
 * then pass the stream or descriptor to shared helpers that read, load or copy. The line readers
 * share a buffer and capacity owned by the caller, which may move on any call, so a pointer from
 * an earlier call must not be kept. Results returned in new buffers or arrays belong to the
 * caller.
 */
#include "general/gen_text.h"

#include <ctype.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include "general/gen_file.h"
#include "general/gen_msg.h"
#include "general/gen_path.h"
#include "general/gen_string.h"

namespace {

// ---- File access goes through the file layer, so view paths apply.
FILE *open_stream(const char *path, const char *mode) { return gen_fopen(path, mode); }

int open_read_fd(const char *path) { return gen_open(path, O_RDONLY, 0); }

// Reads up to n bytes; the count read, or -1 when the first read fails.
ssize_t read_fully(int fd, char *buffer, size_t n) {
  // One read may deliver less than was asked, so the loop goes on until n bytes are in or the file
  // ends. An error after some data yields the partial count, so a caller that needs everything
  // must compare the count with n, as load_file does.
  size_t done = 0;
  while (done < n) {
    ssize_t got = gen_read_retry(fd, buffer + done, n - done);
    if (got < 0)
      return done ? static_cast<ssize_t>(done) : -1;
    if (got == 0)
      break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// The whole file: 0 with a buffer of size + 1 bytes, or -1.
int load_file(const char *path, char **out_buffer, size_t *out_length) {
  *out_buffer = nullptr;
  *out_length = 0;
  // The outputs are already null and 0 at this point, so callers can inspect or release them after
  // any of the failures below.
  int fd = open_read_fd(path);
  if (fd < 0)
    return -1;
  gen_stat_rec status;
  if (gen_fstat(fd, &status) != 0 || status.size64 < 0) {
    close(fd);
    return -1;
  }
  size_t size = static_cast<size_t>(status.size64);
  // The extra byte holds the final NUL. No line here writes it, so the array has to come
  // zero-filled from gen_new_array.
  char *buffer = gen_new_array<char>(size + 1);
  ssize_t got = size ? read_fully(fd, buffer, size) : 0;
  close(fd);
  // A count different from the size measured by gen_fstat, as when the file shrinks in between,
  // fails the whole load instead of returning a partly filled buffer.
  if (got < 0 || static_cast<size_t>(got) != size) {
    gen_free_fn(buffer);
    return -1;
  }
  *out_buffer = buffer;
  *out_length = size;
  return 0;
}
// ----

// False when the buffer cannot grow (the stop returned); the buffer is then unchanged.
bool grow_line_buffer(char **buffer, int *capacity) {
  // Computed as long long so that the doubling cannot overflow before the check against INT_MAX.
  // Capacities run 0, 248, 504, 1016 and so on.
  long long grown = *capacity == 0 ? 248 : 2LL * *capacity + 8;
  if (grown > INT_MAX) {
    gen_out_of_memory(static_cast<size_t>(grown));
    return false;
  }
  char *bigger = static_cast<char *>(gen_realloc_fn(*buffer, static_cast<ptrdiff_t>(grown)));
  if (!bigger) {
    *buffer = nullptr;  // the failed realloc released it
    *capacity = 0;
    return false;
  }
  *buffer = bigger;
  *capacity = static_cast<int>(grown);
  return true;
}

// Copies the open stream to the output in blocks of 8192; CR LF becomes LF with `text`.
int copy_stream_blocks(FILE *input, FILE *output, bool text) {
  // The output block has one byte more than the input block: a CR held back from the previous
  // block can come out ahead of 8192 ordinary characters, making 8193.
  char block[8192], converted[8192 + 1];
  bool pending_cr = false;
  size_t n;
  while ((n = fread(block, 1, sizeof block, input)) > 0) {
    const char *data = block;
    size_t length = n;
    if (text) {
      length = 0;
      for (size_t i = 0; i < n; ++i) {
        // A CR is held back until the next character is known, even across blocks. It is written
        // unless an LF follows, so "a\r\r\nb" becomes "a\r\nb": the first CR stays, the second is
        // dropped with its LF.
        if (pending_cr && block[i] != '\n')
          converted[length++] = '\r';
        pending_cr = block[i] == '\r';
        if (!pending_cr)
          converted[length++] = block[i];
      }
      data = converted;
    }
    if (fwrite(data, 1, length, output) != length)
      return -1;
  }
  if (ferror(input))
    return -1;  // a read error is no end of file
  // A CR as the very last byte is still held back when the input ends and has to be written here.
  if (pending_cr && fputc('\r', output) == EOF)
    return -1;
  fflush(output);
  return 0;
}

int copy_file(const char *path, FILE *stream, bool text) {
  FILE *input = open_stream(path, "rb");
  if (!input)
    return -1;
  int result = copy_stream_blocks(input, stream, text);
  fclose(input);
  return result;
}

}  // namespace

// ---- Lines and words ----

char *gen_getline(FILE *stream, char **buffer, int *capacity) {
  int length = 0;
  int c;
  for (;;) {
    c = getc(stream);
    if (c == EOF || c == '\n' || c == '\r')
      break;
    // Room is needed for this character and the closing NUL. With capacity 248, the character at
    // index 246 still fits, while index 247 makes the buffer grow to 504 first.
    if (*capacity - length < 2 && !grow_line_buffer(buffer, capacity))
      return nullptr;
    (*buffer)[length++] = static_cast<char>(c);
  }
  // After a CR one more character is read. An LF belongs to the same line end and is swallowed;
  // another character goes back to the stream as the start of the next line.
  if (c == '\r') {
    int next = getc(stream);
    if (next == EOF)
      c = EOF;
    else if (next != '\n' && ungetc(next, stream) == EOF)
      return nullptr;
  }
  // Null means the end of the stream, so a last line without a line end is still returned because
  // its length is not 0.
  if (length == 0 && c == EOF)
    return nullptr;
  // An empty line read before the buffer ever grew arrives here with a null buffer. It needs
  // storage for its NUL, because returning null would look like the end of the stream.
  if (!*buffer) {
    *buffer = gen_new_array<char>(static_cast<size_t>(*capacity) + 248);
    if (!*buffer)
      return nullptr;
    *capacity += 248;
  }
  (*buffer)[length] = 0;
  return *buffer;
}

char *gen_read_clean_line(FILE *stream, char **buffer, int *capacity, bool skip_empty, bool strip_comments) {
  for (;;) {
    char *line = gen_getline(stream, buffer, capacity);
    if (!line)
      return nullptr;
    while (*line == ' ' || *line == '\t')
      ++line;
    // The comment is cut before the trailing blanks are removed, so "key  # note" yields "key". A
    // line holding just a comment becomes empty and is then subject to skip_empty.
    if (strip_comments)
      if (char *hash = strchr(line, '#'))
        *hash = 0;
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t'))
      line[--n] = 0;
    if (skip_empty && n == 0)
      continue;
    return line;
  }
}

char *gen_read_word(FILE *stream, char **buffer, int *capacity) {
  int c;
  do
    c = getc(stream);
  while (c != EOF && gen_isspace(c));
  if (c == EOF)
    return nullptr;
  int length = 0;
  for (; c != EOF && !gen_isspace(c); c = getc(stream)) {
    // Keeps one byte free for the NUL: at capacity 250 the character at index 249 triggers growth
    // to 500. A start capacity of 0 grows on the first character, so the buffer exists when the
    // word is terminated.
    if (length + 1 >= *capacity) {
      if (*capacity > INT_MAX - 250) {
        gen_out_of_memory(static_cast<size_t>(*capacity) + 250);
        return nullptr;
      }
      char *bigger = static_cast<char *>(gen_realloc_fn(*buffer, static_cast<ptrdiff_t>(*capacity) + 250));
      if (!bigger) {
        *buffer = nullptr;
        *capacity = 0;
        return nullptr;
      }
      *buffer = bigger;
      *capacity += 250;
    }
    (*buffer)[length++] = static_cast<char>(c);
  }
  (*buffer)[length] = 0;
  return *buffer;
}

char *gen_fgets_alloc(FILE *stream) {
  size_t capacity = 2048;
  char *buffer = static_cast<char *>(gen_realloc_fn(nullptr, static_cast<ptrdiff_t>(capacity)));
  if (!buffer)
    return nullptr;
  // If fgets reads nothing, this empty string is the result; null is returned for failed
  // allocation or a size limit, not for the end of the stream.
  buffer[0] = 0;
  size_t length = 0;
  while (fgets(buffer + length, static_cast<int>(capacity - length), stream)) {
    length += strlen(buffer + length);
    // fgets fills at most capacity - 1 characters. A newline ends the line, and a shorter fill
    // without one means the input stopped; a full buffer without a newline is doubled, from 2048
    // to 4096, and reading continues at the old end.
    if ((length > 0 && buffer[length - 1] == '\n') || length < capacity - 1)
      break;
    if (capacity > static_cast<size_t>(INT_MAX) / 2) {
      gen_out_of_memory(capacity * 2);
      gen_free_fn(buffer);
      return nullptr;
    }
    capacity *= 2;
    buffer = static_cast<char *>(gen_realloc_fn(buffer, static_cast<ptrdiff_t>(capacity)));
    if (!buffer)
      return nullptr;
  }
  return buffer;
}

// ---- Files by name ----

char *gen_read_first_line(const char *path) {
  FILE *stream = open_stream(path, "rt");
  if (!stream)
    return nullptr;
  char *buffer = nullptr;
  int capacity = 0;
  // On success line equals buffer, so returning buffer hands the allocation itself to the caller.
  char *line = gen_getline(stream, &buffer, &capacity);
  fclose(stream);
  if (!line) {
    gen_free_fn(buffer);
    return nullptr;
  }
  return buffer;
}

char *gen_read_first_line_in(const char *directory, const char *subdirectory, const char *name,
                             const char *default_value) {
  // With one of subdirectory and name missing, the other is joined to the directory; with both
  // missing, directory itself is taken as the file path.
  char *path;
  if (subdirectory && name)
    path = gen_path_resolve_join(directory, subdirectory, name);
  else if (subdirectory || name)
    path = gen_path_join(directory, subdirectory ? subdirectory : name);
  else
    path = gen_strdup(directory);
  char *line = gen_read_first_line(path);
  gen_free_fn(path);
  // The default is duplicated so that the caller owns the result in both cases.
  return line ? line : gen_strdup(default_value);
}

int gen_count_lines(const char *path) {
  FILE *stream = open_stream(path, "rt");
  if (!stream)
    return 0;
  // Starting last as a newline makes an empty file count 0. A final line without a newline adds
  // one: "a\nb" has one newline and gives 2.
  int count = 0, c, last = '\n';
  while ((c = getc(stream)) != EOF) {
    if (c == '\n')
      ++count;
    last = c;
  }
  fclose(stream);
  return last == '\n' ? count : count + 1;
}

ssize_t gen_read_file_head(const char *path, void *buffer, size_t n) {
  int fd = open_read_fd(path);
  if (fd < 0)
    return fd;
  ssize_t got = read_fully(fd, static_cast<char *>(buffer), n);
  close(fd);
  return got;
}

char *gen_read_file(const char *path) {
  char *buffer;
  size_t length;
  if (load_file(path, &buffer, &length) != 0 || length == 0) {
    gen_free_fn(buffer);
    gen_fatal(1, "Cannot open file '%s'\n", path ? path : "(null)");
    return nullptr;
  }
  return buffer;
}

int gen_read_file_ex(const char *path, char **out_buffer, size_t *out_length) {
  size_t length;
  int result = load_file(path, out_buffer, &length);
  if (out_length)
    *out_length = length;
  return result;
}

char **gen_read_file_words(const char *path, int *out_count) {
  *out_count = 0;
  char *text;
  size_t length;
  if (!path || load_file(path, &text, &length) != 0)
    return nullptr;
  char **words = gen_split_words(text, out_count);
  gen_free_fn(text);
  return words;
}

char **gen_split_words(const char *text, int *out_count) {
  *out_count = 0;
  if (!text || !*text)
    return nullptr;
  auto blank = [](char c) { return isspace(static_cast<unsigned char>(c)) != 0; };
  // The start of the next word, with *p moved past it; null at the end of the text.
  auto next_word = [&](const char **p) -> const char * {
    while (**p && blank(**p))
      ++*p;
    if (!**p)
      return nullptr;
    const char *start = *p;
    while (**p && !blank(**p))
      ++*p;
    return start;
  };
  // Two passes with the same scanner: the first counts the words to size the array, the second
  // copies them. After next_word returns, p stands just past the word, so p - start is its length.
  size_t count = 0;
  for (const char *p = text; next_word(&p);)
    ++count;
  if (count > static_cast<size_t>(INT_MAX) - 2) {
    gen_out_of_memory(count);
    *out_count = 0;
    return nullptr;
  }
  // The entries past the words stay as gen_new_array delivers them and serve as the null
  // terminator.
  char **list = gen_new_array<char *>(count + 2);
  size_t i = 0;
  const char *p = text;
  while (const char *start = next_word(&p))
    list[i++] = gen_strndup(start, static_cast<size_t>(p - start));
  *out_count = static_cast<int>(count);
  return list;
}

void gen_free_words(char **list, int count) {
  if (!list)
    return;
  for (int i = 0; i < count; ++i)
    gen_free_fn(list[i]);
  gen_free_fn(list);
}

int gen_append_printf(const char *path, const char *format, ...) {
  FILE *stream = open_stream(path, "at");
  if (!stream)
    return -1;
  va_list args;
  va_start(args, format);
  vfprintf(stream, format, args);
  va_end(args);
  fclose(stream);
  return 0;
}

int gen_copy_file_to_stream(const char *path, FILE *stream) { return copy_file(path, stream, false); }

int gen_copy_text_file_to_stream(const char *path, FILE *stream) { return copy_file(path, stream, true); }

int gen_copy_stream_n(FILE *input, FILE *output, int64_t count) {
  char block[1024];
  if (count < 0) {
    size_t n;
    while ((n = fread(block, 1, sizeof block, input)) > 0)
      if (fwrite(block, 1, n, output) != n)
        return -2;
    return ferror(input) ? -1 : 0;  // a read error ends the input early
  }
  for (int64_t left = count; left > 0;) {
    size_t want = left < static_cast<int64_t>(sizeof block) ? static_cast<size_t>(left) : sizeof block;
    size_t n = fread(block, 1, want, input);
    if (n > 0 && fwrite(block, 1, n, output) != n)
      return -2;
    // A short block means the input ended or failed before count bytes; what was read has already
    // been written to the output.
    if (n < want)
      return -1;
    left -= static_cast<int64_t>(n);
  }
  // For count 5 a sixth byte is consumed, leaving the input at an even distance from its start.
  // Its absence at the end of the input is not an error.
  if (count & 1)
    getc(input);
  return 0;
}

// ---- Headers ----

int gen_archive_type(FILE *stream, const char *name) {
  static const char *const headers[4] = {"!<arch>\n", "<aiaff>\n", "!<elfa>\n", "!<arch64>\n"};
  static const char *const damaged[4] = {"!<arch>\r\n", "!<elfa>\r\n", "<aiaff>\r\n", "!<arch64>\r\n"};
  if (!stream)
    return GEN_ARCHIVE_NONE;
  int64_t position = gen_ftell64(stream);
  char head[12];
  // Eleven bytes cover the longest entry, "!<arch64>\r\n", and the twelfth array element takes the
  // NUL.
  size_t n = fread(head, 1, 11, stream);
  head[n] = 0;
  auto starts = [&](const char *header, size_t length) {
    return n >= length && memcmp(head, header, length) == 0;
  };
  int kind = GEN_ARCHIVE_NONE;
  for (const char *header : headers)
    if (starts(header, 4))
      kind = GEN_ARCHIVE_UNKNOWN;
  // Four matching characters make the stream a candidate; an exact header then decides the kind.
  // The order of headers must follow the enum, since index i maps to GEN_ARCHIVE_AR + i:
  // "!<elfa>\n" at index 2 gives 4.
  if (kind == GEN_ARCHIVE_UNKNOWN) {
    for (int i = 0; i < 4 && kind == GEN_ARCHIVE_UNKNOWN; ++i)
      if (starts(headers[i], strlen(headers[i])))
        kind = GEN_ARCHIVE_AR + i;
    for (int i = 0; i < 4 && kind == GEN_ARCHIVE_UNKNOWN; ++i)
      if (starts(damaged[i], strlen(damaged[i]))) {
        gen_error(
            "archive file '%s' has had carriage-returns (\\r)\n\tinserted before new-lines (\\n) and is "
            "unusable.\n\tNOTE: This can be caused by some Windows archive managers, which\n\tcan corrupt "
            "binary files unless automatic CR/LF conversion is\n\texplicitly disabled.\n",
            name ? name : "<unknown>");
        kind = GEN_ARCHIVE_CRLF;
      }
  }
  gen_fseek64(stream, position, SEEK_SET);
  return kind;
}

bool gen_is_elf_stream(FILE *stream) {
  if (!stream)
    return false;
  int64_t position = gen_ftell64(stream);
  unsigned char magic[4];
  size_t n = fread(magic, 1, 4, stream);
  gen_fseek64(stream, position, SEEK_SET);
  // The count is tested first, so a stream shorter than four bytes never has unset array elements
  // compared.
  return n == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}
