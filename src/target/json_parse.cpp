// The parser's cursor, error lines, scalars and strings, and json_parse_text.
#include <stdarg.h>
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_escape.h"
#include "target/json_parse.h"
#include "target/json_parser.h"

namespace {

// A "got" quotes at most this much of the rest: each failing level quotes it again, so a whole
// rest would make the error text grow with the text's size times its depth.
const size_t kExcerptBytes = 64;

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Largest magnitude that one more decimal digit (up to 5) may follow without passing 2^64 - 1.
const uint64_t kLastSafeMagnitude = 1844674407370955161ull;
// Magnitude of INT64_MIN, the bound for digits after a minus sign; without the sign the full 64
// bits may be used.
const uint64_t kMostNegativeMagnitude = 9223372036854775808ull;

}  // namespace

JsonParser::JsonParser(const char *text) {
  m_begin = m_cur = text ? text : "";
  m_end = m_begin + strlen(m_begin);
}

JsonParser::~JsonParser() { ClearError(); }

void JsonParser::ClearError() { m_error.clear(); }

// Clamping lets callers step past a character without first testing for the end of the text.
void JsonParser::SetCursor(const char *position) { m_cur = position < m_end ? position : m_end; }

int JsonParser::SkipWhitespace() {
  while (m_cur < m_end && is_blank(*m_cur))
    m_cur++;
  // The cast keeps bytes from 0x80 up apart from the end marker: 0xFF gives 255, not -1.
  return m_cur < m_end ? static_cast<unsigned char>(*m_cur) : -1;
}

bool JsonParser::Consume(char expected, const char *context) {
  if (SkipWhitespace() == static_cast<unsigned char>(expected)) {
    SetCursor(m_cur + 1);
    return true;
  }
  Error("expected '%c' %s, got '%s'", expected, context, Rest());
  return false;
}

// Only a prefix is compared, so "nullx" reads as null with the cursor left on the x. The length
// test keeps memcmp inside the text, and on a mismatch the cursor stays put.
bool JsonParser::ConsumeWord(const char *word) {
  size_t n = strlen(word);
  if (static_cast<size_t>(m_end - m_cur) < n || memcmp(m_cur, word, n) != 0)
    return false;
  SetCursor(m_cur + n);
  return true;
}

// Returning null as a json_value pointer lets a parse function report and fail in one return
// statement. HasError depends on the text turning non-null here.
json_value *JsonParser::Error(const char *format, ...) {
  if (!m_error.isNull())
    m_error.append('\n');
  m_error.append("Error: ");
  va_list args;
  va_start(args, format);
  m_error.vformat(format, args);
  va_end(args);
  return nullptr;
}

// The result lives in m_excerpt and is overwritten by the next call. At most 64 bytes, "..." and
// the NUL are written, 68 in all, so raising kExcerptBytes may require a larger buffer.
const char *JsonParser::Rest() {
  size_t left = static_cast<size_t>(m_end - m_cur);
  size_t n = left < kExcerptBytes ? left : kExcerptBytes;
  memcpy(m_excerpt, m_cur, n);
  strcpy(m_excerpt + n, left > n ? "..." : "");
  return m_excerpt;
}

// On failure m_depth is not raised, so a caller that gets false must return without calling Leave.
bool JsonParser::Enter() {
  if (m_depth >= json_max_depth) {
    Error("nesting deeper than %d levels", json_max_depth);
    m_abandoned = true;
    return false;
  }
  m_depth++;
  return true;
}

// Picks the parser from the first character alone and leaves the cursor on it, which the functions
// called here rely on.
json_value *JsonParser::ParseValue() {
  int c = SkipWhitespace();
  if (c < 0)
    return Error("unexpected end of input, expected a value");
  if (is_digit(c) || c == '-')
    return ParseNumber();
  switch (c) {
    case 't':
    case 'f':
      return ParseBoolean();
    case 'n':
      return ParseNull();
    case '"':
      return ParseString();
    case '[':
      return ParseArray();
    case '{':
      return ParseObject();
    default:
      return Error("unexpected character '%c', expected a value, got: '%s'", c, Rest());
  }
}

// Stops at the first non-digit: "1.5" yields 1 with the cursor on the point. Leading zeros are
// accepted.
json_value *JsonParser::ParseNumber() {
  bool negative = *m_cur == '-';
  if (negative)
    SetCursor(m_cur + 1);
  if (m_cur >= m_end || !is_digit(*m_cur))
    return Error("expected a digit after '-'");
  uint64_t magnitude = 0;
  bool overflow = false;
  for (; m_cur < m_end && is_digit(*m_cur); m_cur++) {
    unsigned digit = static_cast<unsigned>(*m_cur - '0');
    // Tested before the multiplication, because a wrapped result could look valid.
    // 1844674407370955161 followed by 5 gives exactly 2^64 - 1; followed by 6 it overflows. The
    // loop still consumes the remaining digits.
    if (magnitude > kLastSafeMagnitude || (magnitude == kLastSafeMagnitude && digit > 5))
      overflow = true;
    magnitude = magnitude * 10 + digit;
  }
  if (overflow)
    return Error("integer value out of range");
  if (negative && magnitude > kMostNegativeMagnitude)
    return Error("negative integer value out of range");
  // Negating in unsigned arithmetic also covers 9223372036854775808, whose negative has no
  // positive int64_t counterpart.
  return json_new_int(static_cast<int64_t>(negative ? 0 - magnitude : magnitude));
}

json_value *JsonParser::ParseBoolean() {
  if (ConsumeWord("true"))
    return json_new_bool(1);
  if (ConsumeWord("false"))
    return json_new_bool(0);
  return Error("unable to parse Boolean, got '%s'", Rest());
}

json_value *JsonParser::ParseNull() {
  if (ConsumeWord("null"))
    return json_new_null();
  return Error("unable to parse null, got '%s'", Rest());
}

unsigned char JsonParser::ParseEscape() {
  char letter = *m_cur;
  SetCursor(m_cur + 1);
  switch (letter) {
    case 'n':
      return '\n';
    case 'f':
      return '\f';
    case 'b':
      return '\b';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'u':
      break;
    default:
      return static_cast<unsigned char>(letter);
  }
  unsigned value = 0;
  for (int i = 0; i < 4; i++) {
    int digit = m_cur + i < m_end ? gen_hex_digit_value(static_cast<unsigned char>(m_cur[i])) : -1;
    if (digit < 0)
      return 'u';  // fewer than four digits: they follow as ordinary bytes
    value = value << 4 | static_cast<unsigned>(digit);
  }
  SetCursor(m_cur + 4);
  return static_cast<unsigned char>(value & 0xFF);
}

json_value *JsonParser::ParseString() {
  const char *open = m_cur + 1;
  // Find the closing quote first, so the string is allocated once and copied in runs.
  const char *close = open;
  // An escape is skipped as a pair, so \" does not end the string. A backslash as the last byte
  // counts as one, keeping close within the text.
  while (close < m_end && *close != '"')
    close += *close == '\\' && close + 1 < m_end ? 2 : 1;
  if (close >= m_end) {
    SetCursor(open);
    return Error("unterminated string constant");
  }
  char *text = static_cast<char *>(gen_calloc_fn(static_cast<size_t>(close - open) + 1, 1));
  char *out = text;
  SetCursor(open);
  while (m_cur < close) {
    const char *run = m_cur;
    while (m_cur < close && *m_cur != '\\')
      m_cur++;
    memcpy(out, run, static_cast<size_t>(m_cur - run));
    out += m_cur - run;
    if (m_cur < close) {
      SetCursor(m_cur + 1);
      unsigned char byte = ParseEscape();
      // A decoded zero is dropped, as it would cut the NUL-terminated string short.
      if (byte)
        *out++ = static_cast<char>(byte);
    }
  }
  SetCursor(close + 1);
  return json_new_string_owned(text);
}

json_value *json_parse_text(const char *text, UTString &error) {
  JsonParser parser(text);
  json_value *root = parser.ParseValue();
  // The error text decides, not the root: arrays and objects return what they had built even after
  // an error, so a non-null root does not prove success.
  if (parser.HasError()) {
    json_free(root);
    error = parser.ErrorText();
    return nullptr;
  }
  error.clear();
  return root;
}
