// Ascii body readers. Every scan goes through Text::at, which reads 0 at and past the write end,
// so a body without terminating zero word is read exactly as one with it.
#include <stdint.h>
#include <string.h>

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "general/gen_core.h"
#include "general/gen_escape.h"
#include "general/gen_msg.h"
#include "general/gen_number.h"
#include "stp/stp_ascii.h"

namespace {

// Character classes of the scanners, one table lookup per character.
enum : uint8_t {
  kBlank = 1,      // blank, tab, newline, carriage return
  kTokenStop = 2,  // what ends a plain value: the blanks, "}", "]" and NUL
  kOpener = 4,     // what starts a value that is not plain: "(", double quote, "{", "[" and NUL
  kGroupStop = 8,  // what a group's scan stops at: double quote, "{", "[", "}" and NUL
  kListStop = 16,  // what a list's scan stops at: "(", double quote, "{", "[", "]" and NUL
  kQuoteStop = 32, // what a quoted text's scan stops at: double quote, backslash and NUL
};

struct CharClasses {
  uint8_t of[256] = {};
  constexpr CharClasses() {
    for (unsigned char c : {' ', '\t', '\n', '\r'})
      of[c] = kBlank | kTokenStop;
    for (unsigned char c : {'}', ']', '\0'})
      of[c] |= kTokenStop;
    for (unsigned char c : {'(', '"', '{', '[', '\0'})
      of[c] |= kOpener;
    for (unsigned char c : {'"', '{', '[', '}', '\0'})
      of[c] |= kGroupStop;
    for (unsigned char c : {'(', '"', '{', '[', ']', '\0'})
      of[c] |= kListStop;
    for (unsigned char c : {'"', '\\', '\0'})
      of[c] |= kQuoteStop;
  }
};
constexpr CharClasses kClasses;

inline uint8_t class_of(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }
inline bool is_blank(char c) { return class_of(c) & kBlank; }

// The open brackets of a value being skipped: on the stack up to a depth that real bodies do
// not reach, on the heap beyond.
class OpenStack {
public:
  bool empty() const { return m_size == 0; }
  char back() const { return m_size <= kInline ? m_inline[m_size - 1] : m_deep.back(); }
  void push_back(char c) {
    if (m_size < kInline)
      m_inline[m_size] = c;
    else
      m_deep.push_back(c);
    ++m_size;
  }
  void pop_back() {
    if (m_size > kInline)
      m_deep.pop_back();
    --m_size;
  }

private:
  static constexpr size_t kInline = 32;
  size_t m_size = 0;
  char m_inline[kInline];
  std::vector<char> m_deep;
};

// The readable text of a message: [begin, end).
struct Text {
  const char *begin;
  const char *end;

  explicit Text(const STPMessage *message) {
    const UTByteBuffer &b = message->buffer;
    if (!b.data()) {
      begin = end = nullptr;
      return;
    }
    begin = reinterpret_cast<const char *>(b.data()) + message->headerLength;
    end = reinterpret_cast<const char *>(b.data()) + b.writePos();
    if (reinterpret_cast<uintptr_t>(end) < reinterpret_cast<uintptr_t>(begin))
      end = begin;
  }

  char at(const char *p) const { return p < end ? *p : 0; }

  // Any position brought into the text; null stands for `fallback`.
  const char *clamp(const char *p, const char *fallback) const {
    if (!p)
      p = fallback;
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    if (v < reinterpret_cast<uintptr_t>(begin))
      return begin;
    if (v > reinterpret_cast<uintptr_t>(end))
      return end;
    return p;
  }

  const char *blanks(const char *p) const {
    while (p < end && is_blank(*p))
      ++p;
    return p;
  }

  // The first character at or after p of a class in `mask`, or the end.
  const char *scan(const char *p, uint8_t mask) const {
    while (p < end && !(class_of(*p) & mask))
      ++p;
    return p;
  }

  // The same for the long runs of lists, groups and quoted texts: `Set` holds the characters of
  // the class, which are looked for 16 at a time while 16 remain before the end.
  template <char... Set> const char *scan_wide(const char *p, uint8_t mask) const {
#if defined(__SSE2__)
    while (end - p >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      __m128i hits = _mm_setzero_si128();
      ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Set)))), ...);
      if (int bits = _mm_movemask_epi8(hits))
        return p + __builtin_ctz(static_cast<unsigned>(bits));
      p += 16;
    }
#endif
    return scan(p, mask);
  }

  // The closing quote of a quoted text whose characters start at p, or the NUL or end that cuts
  // it; a backslash takes the character after it along. *escaped tells whether it had a
  // backslash.
  const char *closing_quote(const char *p, bool *escaped) const {
    for (;;) {
      p = scan_wide<'"', '\\', 0>(p, kQuoteStop);
      if (at(p) != '\\')
        return p;
      *escaped = true;
      p += at(p + 1) ? 2 : 1;
    }
  }

  // The end of the plain value whose characters run from p on (p may be its first character,
  // which is taken whatever it is, or any later one).
  const char *token_end(const char *p) const { return scan(p, kTokenStop); }

  // skip() of a value whose first character is at p, when that value is plain.
  bool plain_at(const char *p) const { return !(class_of(at(p)) & kOpener); }

  // The colon after `name` when the text at p is the name and a colon; null otherwise.
  const char *after_name(const char *p, const char *name) const {
    for (; *name; ++p, ++name)
      if (p >= end || *p != *name)
        return nullptr;
    return p < end && *p == ':' ? p : nullptr;
  }

  // The first colon at or after p before the end of the text; null when there is none.
  const char *colon(const char *p) const {
    for (; p < end && *p; ++p)
      if (*p == ':')
        return p;
    return nullptr;
  }

  // Past a quoted value starting at p (a double quote).
  const char *quoted(const char *p) const {
    bool escaped = false;
    p = closing_quote(p + 1, &escaped);
    return at(p) == '"' ? p + 1 : p;
  }

  // The position after the value at p and its blanks. Nesting is kept on an explicit stack, so
  // deeply nested input cannot exhaust the call stack.
  const char *skip(const char *p) const {
    if (plain_at(p))
      return blanks(token_end(p + 1));
    return skip_nested(p);
  }

  // skip() after a reader has read the plain value at v up to `read` (at or after v, within
  // the value): the scan resumes there instead of at v.
  const char *skip_read(const char *v, const char *read) const {
    if (!plain_at(v))
      return skip_nested(v);
    return blanks(token_end(read > v ? read : v + 1));
  }

  const char *skip_nested(const char *p) const {
    OpenStack open;
    for (;;) {
      // One value.
      while (at(p) == '(') {
        const char *q = p + 1;
        while (at(q) && *q != ')')
          ++q;
        if (!at(q))
          return q;
        p = blanks(q + 1);
      }
      char c = at(p);
      if (c == 0)
        return p;
      if (c == '"') {
        p = blanks(quoted(p));
      } else if (c == '{' || c == '[') {
        open.push_back(c);
        p = blanks(p + 1);
      } else {
        p = blanks(token_end(p + 1));
      }
      // Continue the enclosing groups and lists until one wants another value.
      for (;;) {
        if (open.empty())
          return p;
        if (open.back() == '{') {
          // A group passes every character up to a value that is not plain or its brace.
          p = scan_wide<'"', '{', '[', '}', 0>(p, kGroupStop);
          c = at(p);
          if (c == 0)
            return p;
          if (c != '}')
            break;
          open.pop_back();
          p = blanks(p + 1);
          continue;
        }
        // A list: p starts a value or is its bracket. A run of plain values is passed in one
        // scan; a stop character after a blank (or at p) starts a value, one inside a plain
        // value is part of it.
        const char *q = scan_wide<'(', '"', '{', '[', ']', 0>(p, kListStop);
        c = at(q);
        if (c == ']') {
          open.pop_back();
          p = blanks(q + 1);
          continue;
        }
        if (c == 0)
          return q;
        if (q == p || is_blank(q[-1])) {
          p = q;
          break;
        }
        p = blanks(token_end(q + 1));
      }
    }
  }

  // A blank-delimited word at p: its end.
  const char *word_end(const char *p) const {
    char c;
    while ((c = at(p)) != 0 && !is_blank(c))
      ++p;
    return p;
  }
};

const char *cursor_of(const STPMessage *message, const Text &t) {
  return t.clamp(reinterpret_cast<const char *>(message->buffer.readPtr()), t.begin);
}

const char *ascii_cursor_of(const STPMessage *message, const Text &t) { return t.clamp(message->asciiCursor, t.begin); }

// Where the next item (or value) of the current level begins: asciiCursor after blanks; null at
// "]", "}" or the end of the text.
const char *next_at_level(const STPMessage *message, const Text &t) {
  if (!t.begin)
    return nullptr;
  const char *p = t.blanks(ascii_cursor_of(message, t));
  char c = t.at(p);
  return c == ']' || c == '}' || c == 0 ? nullptr : p;
}

// p lies inside the text (every caller clamps it), so the offset is within the written bytes.
void set_cursor(STPMessage *message, const char *p) {
  const char *base = reinterpret_cast<const char *>(message->buffer.data());
  if (base && p)
    message->buffer.setCursor(static_cast<size_t>(p - base));
}

// A format error: both cursors at the end of the text, on the trailing zero word when the text
// ends in one, so every later lookup finds nothing.
void format_error(STPMessage *message, const Text &t) {
  const char *park = t.end;
  if (park && t.end - t.begin >= 4 && memcmp(t.end - 4, "\0\0\0\0", 4) == 0) {
    message->buffer.setReadPosFromEnd(4);
    park = t.clamp(reinterpret_cast<const char *>(message->buffer.readPtr()), t.end);
  }
  set_cursor(message, park);
  message->asciiCursor = park;
}

const char *empty_text() { return ""; }

// Hex digit values; 16 for anything else.
struct HexDigits {
  uint8_t of[256] = {};
  constexpr HexDigits() {
    for (int c = 0; c < 256; ++c)
      of[c] = static_cast<uint8_t>(c >= '0' && c <= '9'   ? c - '0'
                                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                          : 16);
  }
};
constexpr HexDigits kHex;

inline unsigned hex_of(char c) { return kHex.of[static_cast<unsigned char>(c)]; }

// The number at the cursor; the cursor and *stop (when not null) end where the number does.
template <typename T> T parse_number(STPMessage *message, const Text &t, const char **stop) {
  const char *p = t.blanks(cursor_of(message, t));
  if (!p)
    return 0;
  bool negative = false;
  if (t.at(p) == '-' || t.at(p) == '+')
    negative = *p++ == '-';
  T value = 0;
  if (t.at(p) == '0' && t.at(p + 1) == 'x') {
    for (p += 2; p < t.end; ++p) {
      unsigned digit = hex_of(*p);
      if (digit > 15)
        break;
      value = static_cast<T>(value * 16 + digit);
    }
  } else {
    for (char c; (c = t.at(p)) >= '0' && c <= '9'; ++p)
      value = static_cast<T>(value * 10 + static_cast<unsigned>(c - '0'));
  }
  set_cursor(message, p);
  if (stop)
    *stop = p;
  return negative ? static_cast<T>(0 - value) : value;
}

// The characters between the double quote at q and its closing quote (or the end of the text):
// start in *start, length returned; *after is past the closing quote; *escaped tells whether
// they hold a backslash.
size_t quoted_span(const Text &t, const char *q, const char **start, const char **after, bool *escaped) {
  *start = q + 1;
  *escaped = false;
  const char *p = t.closing_quote(q + 1, escaped);
  *after = t.at(p) == '"' ? p + 1 : p;
  return static_cast<size_t>(p - *start);
}

// Quoted value at the cursor (after blanks) without name: the raw characters, both cursors past
// the closing quote and its blanks; "" and 0 when no quote stands there.
const char *next_quoted(STPMessage *message, const Text &t, const char *q, uint32_t *length) {
  if (length)
    *length = 0;
  if (!q || t.at(q) != '"')
    return empty_text();
  const char *start, *after;
  bool escaped;
  size_t n = quoted_span(t, q, &start, &after, &escaped);
  after = t.blanks(after);
  set_cursor(message, after);
  message->asciiCursor = after;
  if (length)
    *length = static_cast<uint32_t>(n);
  return n ? start : empty_text();
}

// A blank-delimited word at the cursor; `consume` moves the cursor too.
const char *word_at_cursor(STPMessage *message, uint32_t *length, bool consume) {
  Text t(message);
  if (length)
    *length = 0;
  if (!t.begin)
    return empty_text();
  const char *p = t.blanks(cursor_of(message, t));
  const char *e = t.word_end(p);
  const char *after = t.blanks(e);
  message->asciiCursor = after;
  if (consume)
    set_cursor(message, after);
  if (length)
    *length = static_cast<uint32_t>(e - p);
  return e > p ? p : empty_text();
}

// The count of a list that starts at p (after its parenthesis), read with base 0 as
// gen_strtoul_checked reads it; returns where the number ends. The usual form "0x" and up to
// eight hex digits is read in place; any other from a bounded copy, so that the parser cannot
// run past the text.
const char *count_end(const Text &t, const char *p, int32_t *count) {
  if (t.at(p) == '0' && t.at(p + 1) == 'x') {
    const char *q = p + 2;
    uint32_t value = 0;
    for (; q < t.end && q - p < 10 && hex_of(*q) <= 15; ++q)
      value = value * 16 + hex_of(*q);
    if (q > p + 2 && hex_of(t.at(q)) > 15) {
      *count = static_cast<int32_t>(value);
      return q;
    }
  }
  char digits[64];
  size_t n = 0;
  for (const char *q = p; n + 1 < sizeof digits && t.at(q); ++q)
    digits[n++] = *q;
  digits[n] = 0;
  char *stop = nullptr;
  *count = static_cast<int32_t>(gen_strtoul_checked(digits, &stop, 0));
  return p + (stop - digits);
}

// Examines the value at v for asciiEnterArray and asciiEnterArrayHere.
int32_t enter_array_at(STPMessage *message, const Text &t, const char *v) {
  if (!v) {
    format_error(message, t);
    return 0;
  }
  const char *p;
  int32_t count = 0;
  if (t.at(v) == '(') {
    p = t.blanks(count_end(t, v + 1, &count));
    if (t.at(p))
      ++p;  // the closing parenthesis
    p = t.blanks(p);
    if (t.at(p) != '[') {
      format_error(message, t);
      return count;
    }
  } else if (t.at(v) == '[') {
    p = v;
    if (t.at(t.blanks(v + 1)) != ']')
      gen_warning("unspecified stp ascii array size");
  } else {
    format_error(message, t);
    return 0;
  }
  set_cursor(message, p + 1);
  message->asciiCursor = p + 1;
  return count;
}

void enter_struct_at(STPMessage *message, const Text &t, const char *v) {
  if (!v || t.at(v) != '{') {
    format_error(message, t);
    return;
  }
  set_cursor(message, v + 1);
  message->asciiCursor = v + 1;
}

void leave_level(STPMessage *message, const char *saved, char close) {
  Text t(message);
  if (!t.begin)
    return;
  const char *p = t.blanks(cursor_of(message, t));
  const char *back = t.clamp(saved, p);
  for (;;) {
    char c = t.at(p);
    if (c == close) {
      set_cursor(message, p + 1);
      message->asciiCursor = back;
      return;
    }
    if (c == 0) {
      format_error(message, t);
      message->asciiCursor = back;
      return;
    }
    if (const char *colon = t.colon(p))
      p = t.blanks(colon + 1);
    p = t.skip(p);
  }
}

// The value position of the item `name` at or after asciiCursor, the cursor set to it; null when
// absent. *sequential tells whether the item was the next in order, in which case the caller
// consumes it: asciiCursor goes past the value (the caller may have read it already).
const char *find_field(STPMessage *message, const Text &t, const char *name, bool *sequential) {
  *sequential = false;
  if (!t.begin || !name)
    return nullptr;
  const char *p = t.blanks(ascii_cursor_of(message, t));
  bool in_order = t.blanks(cursor_of(message, t)) == p;
  if (!in_order)
    set_cursor(message, p);
  if (t.at(p) == ']')
    return nullptr;
  for (;;) {
    char c = t.at(p);
    if (c == '}' || c == 0)
      return nullptr;
    if (const char *colon = t.after_name(p, name)) {
      p = colon;
      break;
    }
    in_order = false;
    const char *colon = t.colon(p);
    if (!colon)
      return nullptr;
    p = t.skip(t.blanks(colon + 1));
    if (t.at(p) == ']')
      return nullptr;
  }
  const char *v = t.blanks(p + 1);
  set_cursor(message, v);
  *sequential = in_order;
  return v;
}


// The string at the cursor, as asciiParseString; *after (when not null) is set past the closing
// quote of a quoted value and left alone otherwise.
char *parse_string(STPMessage *message, const Text &t, const char **after) {
  if (!t.begin)
    return nullptr;
  const char *q = t.blanks(cursor_of(message, t));
  if (t.at(q) != '"') {
    if (t.end - q >= 5 && memcmp(q, "null ", 5) == 0)
      set_cursor(message, q + 5);
    return nullptr;
  }
  const char *start, *end;
  bool escaped;
  size_t n = quoted_span(t, q, &start, &end, &escaped);
  char *text = gen_new_array<char>(n + 1);
  if (!escaped) {
    memcpy(text, start, n);
  } else {
    char *out = text;
    for (const char *p = start, *e = start + n; p < e; ++p) {
      if (*p != '\\') {
        *out++ = *p;
      } else if (++p < e) {
        *out++ = *p == 'n' ? '\n' : *p;
      }
    }
  }
  set_cursor(message, end);
  if (after)
    *after = end;
  return text;
}

// asciiGetU4 and asciiGetU8: the value is scanned once, by the number reader, and the skip past
// it resumes where that reader stopped.
template <typename T> T get_number(STPMessage *message, const char *name) {
  Text t(message);
  bool sequential;
  const char *v = find_field(message, t, name, &sequential);
  if (!v)
    return 0;
  const char *stop = v;
  T value = parse_number<T>(message, t, &stop);
  if (sequential)
    message->asciiCursor = t.skip_read(v, stop);
  return value;
}

}  // namespace

const char *asciiFindField(STPMessage *message, const char *name) {
  Text t(message);
  bool sequential;
  const char *v = find_field(message, t, name, &sequential);
  if (v && sequential)
    message->asciiCursor = t.skip(v);
  return v;
}

const char *asciiSkipValue(STPMessage *message, const char *position) {
  Text t(message);
  if (!t.begin)
    return position;
  return t.skip(t.clamp(position, t.begin));
}

const char *asciiPeekWord(STPMessage *message, uint32_t *length) { return word_at_cursor(message, length, false); }

const char *asciiNextWord(STPMessage *message, uint32_t *length) { return word_at_cursor(message, length, true); }

uint32_t asciiParseU4(STPMessage *message) { return parse_number<uint32_t>(message, Text(message), nullptr); }

uint64_t asciiParseU8(STPMessage *message) { return parse_number<uint64_t>(message, Text(message), nullptr); }

char *asciiParseString(STPMessage *message) { return parse_string(message, Text(message), nullptr); }

uint32_t asciiGetU4(STPMessage *message, const char *name) { return get_number<uint32_t>(message, name); }

uint64_t asciiGetU8(STPMessage *message, const char *name) { return get_number<uint64_t>(message, name); }

char *asciiGetString(STPMessage *message, const char *name) {
  Text t(message);
  bool sequential;
  const char *v = find_field(message, t, name, &sequential);
  if (!v)
    return nullptr;
  const char *after = nullptr;
  char *text = parse_string(message, t, &after);
  if (sequential)
    message->asciiCursor = after ? t.blanks(after) : t.skip(v);
  return text;
}

const char *asciiGetToken(STPMessage *message, const char *name, uint32_t *length) {
  if (length)
    *length = 0;
  Text t(message);
  bool sequential;
  const char *v = find_field(message, t, name, &sequential);
  if (!v)
    return empty_text();
  const char *e = t.word_end(v);
  const char *after = t.blanks(e);
  set_cursor(message, after);
  message->asciiCursor = after;
  if (length)
    *length = static_cast<uint32_t>(e - v);
  return e > v ? v : empty_text();
}

const char *asciiGetQuoted(STPMessage *message, const char *name, uint32_t *length) {
  Text t(message);
  bool sequential;
  const char *v = find_field(message, t, name, &sequential);
  if (v && sequential && t.at(v) != '"')
    message->asciiCursor = t.skip(v);
  return next_quoted(message, t, v, length);
}

const char *asciiNextQuoted(STPMessage *message, uint32_t *length) {
  Text t(message);
  const char *q = t.begin ? t.blanks(cursor_of(message, t)) : nullptr;
  return next_quoted(message, t, q, length);
}

const char *asciiNextField(STPMessage *message, const char **name) {
  if (name)
    *name = nullptr;
  Text t(message);
  const char *p = next_at_level(message, t);
  if (!p)
    return nullptr;
  const char *colon = t.colon(p);
  if (!colon)
    return nullptr;
  const char *v = t.blanks(colon + 1);
  set_cursor(message, v);
  message->asciiCursor = t.skip(v);
  if (name)
    *name = p;
  return v;
}

const char *asciiNextValue(STPMessage *message) {
  Text t(message);
  const char *p = next_at_level(message, t);
  if (!p)
    return nullptr;
  set_cursor(message, p);
  message->asciiCursor = t.skip(p);
  return p;
}

int32_t asciiEnterArray(STPMessage *message, const char **saved, const char *name) {
  const char *v = asciiFindField(message, name);
  Text t(message);
  if (saved)
    *saved = message->asciiCursor;
  if (!t.begin)
    return 0;
  return enter_array_at(message, t, v);
}

int32_t asciiEnterArrayHere(STPMessage *message, const char **saved) {
  Text t(message);
  if (saved)
    *saved = message->asciiCursor;
  if (!t.begin)
    return 0;
  return enter_array_at(message, t, t.blanks(cursor_of(message, t)));
}

void asciiEnterStruct(STPMessage *message, const char **saved, const char *name) {
  const char *v = asciiFindField(message, name);
  Text t(message);
  if (saved)
    *saved = message->asciiCursor;
  if (t.begin)
    enter_struct_at(message, t, v);
}

void asciiEnterStructHere(STPMessage *message, const char **saved) {
  Text t(message);
  if (saved)
    *saved = message->asciiCursor;
  if (t.begin)
    enter_struct_at(message, t, t.blanks(cursor_of(message, t)));
}

void asciiEnterStructHere(STPMessage *message) {
  Text t(message);
  if (!t.begin)
    return;
  const char *p = t.blanks(cursor_of(message, t));
  if (t.at(p) == '{') {
    set_cursor(message, p + 1);
    message->asciiCursor = p + 1;
  }
}

void asciiLeaveArray(STPMessage *message, const char *saved) { leave_level(message, saved, ']'); }

void asciiLeaveStruct(STPMessage *message, const char *saved) { leave_level(message, saved, '}'); }

const char *stp_ascii_skip_label(const char *text) {
  if (!text)
    return text;
  const char *colon = strchr(text, ':');
  if (!colon)
    return text + strlen(text);
  const char *p = colon + 1;
  while (is_blank(*p))
    ++p;
  return p;
}
