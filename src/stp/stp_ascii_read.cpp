// Ascii body readers over the scanners of stp_ascii_text_internal.h.
#include <stdint.h>
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_msg.h"
#include "general/gen_number.h"
#include "stp/stp_ascii.h"
#include "stp/stp_ascii_text_internal.h"
#include "stp/stp_field_index_internal.h"

using namespace stp_ascii;

namespace {

// The small steps are forced inline, so that each public reader is one function that keeps its
// positions in registers.
template <class T>
[[gnu::always_inline]] inline const char *cursor_of(const STPMessage *message, const T &t) {
  return t.clamp(reinterpret_cast<const char *>(message->buffer.readPtr()), t.begin);
}

template <class T>
[[gnu::always_inline]] inline const char *ascii_cursor_of(const STPMessage *message, const T &t) {
  return t.clamp(message->asciiCursor, t.begin);
}

// Where the next item (or value) of the current level begins: asciiCursor after blanks; null at
// "]", "}" or the end of the text.
template <class T>
[[gnu::always_inline]] inline const char *next_at_level(const STPMessage *message, const T &t) {
  if (!t.begin)
    return nullptr;
  const char *p = t.blanks(ascii_cursor_of(message, t));
  char c = t.at(p);
  return c == ']' || c == '}' || c == 0 ? nullptr : p;
}

// p lies inside the text (every caller clamps it), so the offset is within the written bytes.
[[gnu::always_inline]] inline void set_cursor(STPMessage *message, const char *p) {
  const char *base = reinterpret_cast<const char *>(message->buffer.data());
  if (base && p)
    message->buffer.setCursor(static_cast<size_t>(p - base));
}

// A format error: both cursors at the end of the text, on the trailing zero word when the text
// ends in one, so every later lookup finds nothing.
template <class T> void format_error(STPMessage *message, const T &t) {
  const char *park = t.end;
  if (park && t.end - t.begin >= 4 && memcmp(t.end - 4, "\0\0\0\0", 4) == 0) {
    message->buffer.setReadPosFromEnd(4);
    park = t.clamp(reinterpret_cast<const char *>(message->buffer.readPtr()), t.end);
  }
  set_cursor(message, park);
  message->asciiCursor = park;
}

const char *empty_text() { return ""; }

// The number at the cursor; the cursor and *stop (when not null) end where the number does.
template <typename N, class T>
[[gnu::always_inline]] inline N parse_number(STPMessage *message, const T &t, const char **stop) {
  const char *p = t.blanks(cursor_of(message, t));
  if (!p)
    return 0;
  bool negative = false;
  if (t.at(p) == '-' || t.at(p) == '+')
    negative = *p++ == '-';
  N value = 0;
  if (t.at(p) == '0' && t.at(p + 1) == 'x') {
    for (p += 2; t.inside(p); ++p) {
      unsigned digit = hex_of(*p);
      if (digit > 15)
        break;
      value = static_cast<N>(value * 16 + digit);
    }
  } else {
    for (char c; (c = t.at(p)) >= '0' && c <= '9'; ++p)
      value = static_cast<N>(value * 10 + static_cast<unsigned>(c - '0'));
  }
  set_cursor(message, p);
  if (stop)
    *stop = p;
  return negative ? static_cast<N>(0 - value) : value;
}

// The characters between the double quote at q and its closing quote (or the end of the text):
// start in *start, length returned; *after is past the closing quote; *escaped tells whether
// they hold a backslash.
template <class T>
size_t quoted_span(const T &t, const char *q, const char **start, const char **after, bool *escaped) {
  *start = q + 1;
  *escaped = false;
  const char *p = t.closing_quote(q + 1, escaped);
  *after = t.at(p) == '"' ? p + 1 : p;
  return static_cast<size_t>(p - *start);
}

// Quoted value at the cursor (after blanks) without name: the raw characters, both cursors past
// the closing quote and its blanks; "" and 0 when no quote stands there.
template <class T> const char *next_quoted(STPMessage *message, const T &t, const char *q, uint32_t *length) {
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
template <class T>
const char *word_at_cursor(STPMessage *message, const T &t, uint32_t *length, bool consume) {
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
template <class T> const char *count_end(const T &t, const char *p, int32_t *count) {
  if (t.at(p) == '0' && t.at(p + 1) == 'x') {
    const char *q = p + 2;
    uint32_t value = 0;
    for (; t.inside(q) && q - p < 10 && hex_of(*q) <= 15; ++q)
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
template <class T> int32_t enter_array_at(STPMessage *message, const T &t, const char *v) {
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

template <class T> void enter_struct_at(STPMessage *message, const T &t, const char *v) {
  if (!v || t.at(v) != '{') {
    format_error(message, t);
    return;
  }
  set_cursor(message, v + 1);
  message->asciiCursor = v + 1;
}

template <class T> void leave_level(STPMessage *message, const T &t, const char *saved, char close) {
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

// The item found at v: the cursor set to it, *sequential when it came first in order.
[[gnu::always_inline]] inline const char *found_item(STPMessage *message, const char *v, bool first,
                                                     bool *sequential) {
  set_cursor(message, v);
  *sequential = first;
  return v;
}

// A new index of the items of the level from p on.
template <class T>
[[gnu::noinline]] STPFieldIndex *index_items(STPMessage *message, const T &t, const char *p) {
  auto offset = [&t](const char *q) { return static_cast<uint32_t>(q - t.begin); };
  if (!message->fieldIndexes)
    message->fieldIndexes = new STPFieldIndexes();
  STPFieldIndex *index =
      message->fieldIndexes->fresh(STPFieldIndex::kAscii, offset(t.end), (t.end - p) / 8 + 1);
  STPFieldIndex::HashedWalk walk(index);
  const char *q = p;
  for (;;) {
    char c = t.at(q);
    const char *colon = c == ']' || c == '}' || c == 0 ? nullptr : t.colon(q);
    if (!colon)
      break;
    const char *v = t.blanks(colon + 1);
    walk.add(stp_field_index_name_key(q, static_cast<size_t>(colon - q)), offset(q), offset(colon),
             offset(v));
    q = t.skip_wide(v);
  }
  index->finish(walk.size(), offset(q));
  return index;
}

// The lookup through the index, from its entry k. A name found holds no colon, as the indexed
// names end at their first.
template <class T> [[gnu::always_inline]] inline const char *find_indexed(STPMessage *message, const T &t,
                                                                          const char *name, size_t length,
                                                                          bool inOrder, STPFieldIndex *index,
                                                                          uint32_t k, bool *sequential) {
  uint64_t key = stp_field_index_name_key(name, length);
  for (uint32_t j = index->firstFromHashed(key, k); j != STPFieldIndex::kNone; j = (*index)[j].nextSame) {
    const STPIndexedField &f = (*index)[j];
    if (f.a - f.start == length &&
        (length <= kSTPFieldIndexExactName || memcmp(t.begin + f.start, name, length) == 0)) {
      if (inOrder && j == k)
        index->expect(j + 1);
      return found_item(message, t.begin + f.b, inOrder && j == k, sequential);
    }
  }
  return nullptr;
}

// find_field past the first item at p, item by item, through a new index once the walk grows
// long. A name holding a colon is matched item by item only, as the index keeps the names up to
// their first colon.
template <class T> [[gnu::noinline]] const char *find_walking(STPMessage *message, const T &t,
                                                              const char *name, size_t length, const char *p,
                                                              bool inOrder, bool *sequential) {
  const char *start = p;
  const bool startInOrder = inOrder;
  for (uint32_t passed = 0;; ++passed) {
    char c = t.at(p);
    if (c == '}' || c == 0)
      return nullptr;
    if (const char *colon = t.after_name(p, name))
      return found_item(message, t.blanks(colon + 1), inOrder, sequential);
    if (passed == stp_field_index_after && !memchr(name, ':', length))
      return find_indexed(message, t, name, length, startInOrder, index_items(message, t, start), 0,
                          sequential);
    inOrder = false;
    const char *colon = t.colon(p);
    if (!colon)
      return nullptr;
    p = t.skip(t.blanks(colon + 1));
    if (t.at(p) == ']')
      return nullptr;
  }
}

// find_field past the first item at p: through the level's index when it has one.
template <class T> [[gnu::noinline]] const char *find_further(STPMessage *message, const T &t,
                                                              const char *name, const char *p, bool inOrder,
                                                              bool *sequential) {
  const size_t length = strlen(name);
  if (message->fieldIndexes)
    if (STPFieldIndex *index = message->fieldIndexes->find(
            STPFieldIndex::kAscii, static_cast<size_t>(t.end - t.begin), static_cast<size_t>(p - t.begin))) {
      if (const char *v = find_indexed(message, t, name, length, inOrder, index, index->entry(), sequential))
        return v;
      if (!memchr(name, ':', length))
        return nullptr;
    }
  return find_walking(message, t, name, length, p, inOrder, sequential);
}

// The value position of the item `name` at or after asciiCursor, the cursor set to it; null when
// absent. *sequential tells whether the item was the next in order, in which case the caller
// consumes it: asciiCursor goes past the value (the caller may have read it already).
template <class T> [[gnu::always_inline]] inline const char *find_field(STPMessage *message, const T &t,
                                                                        const char *name, bool *sequential) {
  *sequential = false;
  if (!t.begin || !name)
    return nullptr;
  const char *p = t.blanks(ascii_cursor_of(message, t));
  bool in_order = t.blanks(cursor_of(message, t)) == p;
  if (!in_order)
    set_cursor(message, p);
  char c = t.at(p);
  if (c == ']' || c == '}' || c == 0)
    return nullptr;
  if (const char *colon = t.after_name(p, name))
    return found_item(message, t.blanks(colon + 1), in_order, sequential);
  return find_further(message, t, name, p, in_order, sequential);
}

// asciiFindField: the lookup, and asciiCursor past the value when it was the next in order.
template <class T> const char *find_and_consume(STPMessage *message, const T &t, const char *name) {
  bool sequential;
  const char *v = find_field(message, t, name, &sequential);
  if (v && sequential)
    message->asciiCursor = t.skip(v);
  return v;
}

// The string at the cursor, as asciiParseString; *after (when not null) is set past the closing
// quote of a quoted value and left alone otherwise.
template <class T> char *parse_string(STPMessage *message, const T &t, const char **after) {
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
template <typename N, class T> N get_number(STPMessage *message, const T &t, const char *name) {
  bool sequential;
  const char *v = find_field(message, t, name, &sequential);
  if (!v)
    return 0;
  const char *stop = v;
  N value = parse_number<N>(message, t, &stop);
  if (sequential)
    message->asciiCursor = t.skip_read(v, stop);
  return value;
}

}  // namespace

const char *asciiFindField(STPMessage *message, const char *name) {
  return with_text(message, [&](const auto &t) { return find_and_consume(message, t, name); });
}

const char *asciiSkipValue(STPMessage *message, const char *position) {
  return with_text(message,
                   [&](const auto &t) { return t.begin ? t.skip(t.clamp(position, t.begin)) : position; });
}

const char *asciiPeekWord(STPMessage *message, uint32_t *length) {
  return with_text(message, [&](const auto &t) { return word_at_cursor(message, t, length, false); });
}

const char *asciiNextWord(STPMessage *message, uint32_t *length) {
  return with_text(message, [&](const auto &t) { return word_at_cursor(message, t, length, true); });
}

uint32_t asciiParseU4(STPMessage *message) {
  return with_text(message, [&](const auto &t) { return parse_number<uint32_t>(message, t, nullptr); });
}

uint64_t asciiParseU8(STPMessage *message) {
  return with_text(message, [&](const auto &t) { return parse_number<uint64_t>(message, t, nullptr); });
}

char *asciiParseString(STPMessage *message) {
  return with_text(message, [&](const auto &t) { return parse_string(message, t, nullptr); });
}

uint32_t asciiGetU4(STPMessage *message, const char *name) {
  return with_text(message, [&](const auto &t) { return get_number<uint32_t>(message, t, name); });
}

uint64_t asciiGetU8(STPMessage *message, const char *name) {
  return with_text(message, [&](const auto &t) { return get_number<uint64_t>(message, t, name); });
}

char *asciiGetString(STPMessage *message, const char *name) {
  return with_text(message, [&](const auto &t) -> char * {
    bool sequential;
    const char *v = find_field(message, t, name, &sequential);
    if (!v)
      return nullptr;
    const char *after = nullptr;
    char *text = parse_string(message, t, &after);
    if (sequential)
      message->asciiCursor = after ? t.blanks(after) : t.skip(v);
    return text;
  });
}

const char *asciiGetToken(STPMessage *message, const char *name, uint32_t *length) {
  if (length)
    *length = 0;
  return with_text(message, [&](const auto &t) {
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
  });
}

const char *asciiGetQuoted(STPMessage *message, const char *name, uint32_t *length) {
  return with_text(message, [&](const auto &t) {
    bool sequential;
    const char *v = find_field(message, t, name, &sequential);
    if (v && sequential && t.at(v) != '"')
      message->asciiCursor = t.skip(v);
    return next_quoted(message, t, v, length);
  });
}

const char *asciiNextQuoted(STPMessage *message, uint32_t *length) {
  return with_text(message, [&](const auto &t) {
    const char *q = t.begin ? t.blanks(cursor_of(message, t)) : nullptr;
    return next_quoted(message, t, q, length);
  });
}

const char *asciiNextField(STPMessage *message, const char **name) {
  if (name)
    *name = nullptr;
  return with_text(message, [&](const auto &t) -> const char * {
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
  });
}

const char *asciiNextValue(STPMessage *message) {
  return with_text(message, [&](const auto &t) -> const char * {
    const char *p = next_at_level(message, t);
    if (!p)
      return nullptr;
    set_cursor(message, p);
    message->asciiCursor = t.skip(p);
    return p;
  });
}

int32_t asciiEnterArray(STPMessage *message, const char **saved, const char *name) {
  return with_text(message, [&](const auto &t) -> int32_t {
    const char *v = find_and_consume(message, t, name);
    if (saved)
      *saved = message->asciiCursor;
    return t.begin ? enter_array_at(message, t, v) : 0;
  });
}

int32_t asciiEnterArrayHere(STPMessage *message, const char **saved) {
  if (saved)
    *saved = message->asciiCursor;
  return with_text(message, [&](const auto &t) -> int32_t {
    return t.begin ? enter_array_at(message, t, t.blanks(cursor_of(message, t))) : 0;
  });
}

void asciiEnterStruct(STPMessage *message, const char **saved, const char *name) {
  with_text(message, [&](const auto &t) {
    const char *v = find_and_consume(message, t, name);
    if (saved)
      *saved = message->asciiCursor;
    if (t.begin)
      enter_struct_at(message, t, v);
  });
}

void asciiEnterStructHere(STPMessage *message, const char **saved) {
  if (saved)
    *saved = message->asciiCursor;
  with_text(message, [&](const auto &t) {
    if (t.begin)
      enter_struct_at(message, t, t.blanks(cursor_of(message, t)));
  });
}

void asciiEnterStructHere(STPMessage *message) {
  with_text(message, [&](const auto &t) {
    if (!t.begin)
      return;
    const char *p = t.blanks(cursor_of(message, t));
    if (t.at(p) == '{') {
      set_cursor(message, p + 1);
      message->asciiCursor = p + 1;
    }
  });
}

void asciiLeaveArray(STPMessage *message, const char *saved) {
  with_text(message, [&](const auto &t) { leave_level(message, t, saved, ']'); });
}

void asciiLeaveStruct(STPMessage *message, const char *saved) {
  with_text(message, [&](const auto &t) { leave_level(message, t, saved, '}'); });
}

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
