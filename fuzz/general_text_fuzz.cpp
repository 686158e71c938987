// The general library's readers of outside text: number parsers, line reading, word splitting,
// C-escape and hexadecimal decoding and the command-line splitter. Escape then unescape, encode
// then decode and quote then split give back what they started from.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "general/gen_core.h"
#include "general/gen_escape.h"
#include "general/gen_number.h"
#include "general/gen_process.h"
#include "general/gen_string.h"
#include "general/gen_text.h"

namespace {

// Each parser must leave end between the start and the terminating NUL, whatever the base; the
// parsed values themselves are not checked.
void numbers(const std::string &text, int base) {
  const char *start = text.c_str();
  const char *limit = start + text.size();
  char *end = nullptr;
  gen_parse_int64(start, &end, base);
  FUZZ_CHECK(end >= start && end <= limit, "signed parse end");
  gen_parse_uint64(start, &end, base);
  FUZZ_CHECK(end >= start && end <= limit, "unsigned parse end");
  gen_strtoul_checked(start, &end, base);
  FUZZ_CHECK(end >= start && end <= limit, "32-bit parse end");
  // Clears any range error so that it does not carry over into the next input.
  errno = 0;
}

// Reads the bytes as a stream, NULs included, with either line reader. The const_cast is sound
// because the stream is opened for reading only.
void lines(const std::string &bytes, bool clean) {
  FILE *stream = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  if (!stream)
    return;
  char *buffer = nullptr;
  int capacity = 0;
  for (int i = 0; i < 10000; ++i) {
    // The two flags change with periods 2 and 3, so the first four lines already meet all four
    // combinations: both, neither, first only, second only.
    char *line = clean ? gen_read_clean_line(stream, &buffer, &capacity, i % 2 == 0, i % 3 == 0)
                       : gen_getline(stream, &buffer, &capacity);
    if (!line)
      break;
    // Strictly less, because the terminating NUL needs a place in the buffer too.
    FUZZ_CHECK(strlen(line) < static_cast<size_t>(capacity), "line inside its buffer");
  }
  // One buffer serves all the lines, so it is freed once, after the last read.
  gen_free_fn(buffer);
  fclose(stream);
}

// The count starts at -1 so that a splitter that leaves it unset is caught. A null list is
// accepted only with a count of 0; otherwise the list must hold non-empty words and a closing
// null.
void words(const std::string &text) {
  int count = -1;
  char **list = gen_split_words(text.c_str(), &count);
  FUZZ_CHECK(count >= 0 && (list || count == 0), "word count %d", count);
  for (int i = 0; i < count; ++i)
    FUZZ_CHECK(list[i] && *list[i], "word %d", i);
  if (list)
    FUZZ_CHECK(list[count] == nullptr, "list end");
  gen_free_words(list, count);
}

// The first three calls take the text as it is and only have to survive it; the escaped form must
// then unescape to exactly the same text.
void escapes(const std::string &text) {
  gen_free_fn(gen_unescape_string(text.c_str()));
  gen_free_fn(gen_unquote(text.c_str()));
  gen_free_fn(gen_strip_quotes(text.c_str()));
  char *escaped = gen_escape_c(text.c_str());
  char *back = gen_unescape_string(escaped);
  FUZZ_CHECK(back && text == back, "escape then unescape of %zu bytes", text.size());
  gen_free_fn(back);
  gen_free_fn(escaped);
}

void hex(const std::string &bytes) {
  size_t length = 0;
  // The decoder sees the bytes only up to their first NUL, while the encoder below gets the full
  // size and must preserve NULs.
  gen_free_fn(gen_hex_decode(bytes.c_str(), &length));
  if (bytes.empty())
    return;
  char *text = gen_hex_encode(bytes.data(), bytes.size());
  unsigned char *back = gen_hex_decode(text, &length);
  FUZZ_CHECK(back && length == bytes.size() && memcmp(back, bytes.data(), length) == 0, "hex of %zu bytes",
             bytes.size());
  gen_free_fn(back);
  gen_free_fn(text);
}

// The line is split as it is; then the words (cut at '\n'; empty ones left out, since an empty
// argument quotes as an empty text) are quoted, joined and split again.
void command_line(const std::string &text) {
  int count = -1;
  char **split = gen_command_line_words(text.c_str(), &count);
  FUZZ_CHECK(count >= 0 && split && split[count] == nullptr, "split of the line");
  gen_strarray_free(&split, &count);

  std::vector<std::string> args;
  // "prog" takes word 0 of the split, so argument i comes back as split[i + 1] and the count is
  // one more than the arguments.
  std::string line = "prog";
  // at passes text.size() only after the last piece. For "a\n\nb" the cuts are 1, 2 and 4: "a" is
  // kept, the empty piece skipped, "b" kept, and at becomes 5, which ends the loop.
  for (size_t at = 0; at <= text.size();) {
    size_t cut = text.find('\n', at);
    if (cut == std::string::npos)
      cut = text.size();
    std::string arg = text.substr(at, cut - at);
    at = cut + 1;
    if (arg.empty())
      continue;
    args.push_back(arg);
    char *quoted = gen_quote_arg(arg.c_str());
    line += " ";
    line += quoted;
    gen_free_fn(quoted);
  }
  split = gen_command_line_words(line.c_str(), &count);
  FUZZ_CHECK(split && count == static_cast<int>(args.size()) + 1, "%d words for %zu arguments", count,
             args.size());
  for (size_t i = 0; i < args.size(); ++i)
    FUZZ_CHECK(args[i] == split[i + 1], "argument %zu", i);
  gen_strarray_free(&split, &count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  int reader = in.ConsumeIntegralInRange<int>(0, 6);
  // Reaches one past each end of the usual bases 0 to 36, and includes 1, so that invalid bases
  // are tried as well. The choice is taken from the end of the input: a byte of 17 gives base 16.
  int base = in.ConsumeIntegralInRange<int>(-1, 37);
  std::string bytes = in.ConsumeRemainingBytesAsString();
  // Cut at the first NUL for the readers of C strings; lines and hex get the whole of bytes
  // instead.
  std::string text = bytes.c_str();
  switch (reader) {
    case 0:
      numbers(text, base);
      break;
    case 1:
      lines(bytes, false);
      break;
    case 2:
      lines(bytes, true);
      break;
    case 3:
      words(text);
      break;
    case 4:
      escapes(text);
      break;
    case 5:
      hex(bytes);
      break;
    default:
      command_line(text);
      break;
  }
  return 0;
}
