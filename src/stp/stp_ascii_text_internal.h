// The scanners of the ascii readers: the readable text of a message and the walks over it.
//
// AsciiText<false> reads through at(), which gives 0 at and past the write end, so a body
// without a terminating zero word is read exactly as one with it. When a readable NUL follows
// the written end (every received packet and every message built by asciiNewMessage) the walks
// stop on that NUL by themselves, and AsciiText<true> reads without the bound checks; both give
// the same results. Positions handed to the walks lie within [begin, end].
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "stp/stp_message.h"

namespace stp_ascii {

// Character classes of the scanners, one table lookup per character.
enum : uint8_t {
  kBlank = 1,       // blank, tab, newline, carriage return
  kTokenStop = 2,   // what ends a plain value: the blanks, "}", "]" and NUL
  kOpener = 4,      // what starts a value that is not plain: "(", double quote, "{", "[" and NUL
  kGroupStop = 8,   // what a group's scan stops at: double quote, "{", "[", "}" and NUL
  kListStop = 16,   // what a list's scan stops at: "(", double quote, "{", "[", "]" and NUL
  kQuoteStop = 32,  // what a quoted text's scan stops at: double quote, backslash and NUL
  kColonStop = 64,  // what the scan for a name's colon stops at: colon and NUL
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
    for (unsigned char c : {':', '\0'})
      of[c] |= kColonStop;
  }
};
constexpr CharClasses kClasses;

inline uint8_t class_of(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }
inline bool is_blank(char c) { return class_of(c) & kBlank; }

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

// The readable text of a message: [begin, end); both null for a message without a block.
template <bool Terminated> struct AsciiText {
  const char *begin = nullptr;
  const char *end = nullptr;
  bool terminated = false;  // a readable NUL stands at end

  AsciiText() = default;
  explicit AsciiText(const STPMessage *message) {
    const UTByteBuffer &b = message->buffer;
    if (!b.data())
      return;
    begin = reinterpret_cast<const char *>(b.data()) + message->headerLength;
    end = reinterpret_cast<const char *>(b.data()) + b.writePos();
    if (reinterpret_cast<uintptr_t>(end) < reinterpret_cast<uintptr_t>(begin))
      end = begin;
    else
      terminated = b.capacity() > b.writePos() && *end == 0;
  }
  // The same text read the other way.
  template <bool Other> explicit AsciiText(const AsciiText<Other> &t)
      : begin(t.begin), end(t.end), terminated(t.terminated) {}

  bool inside(const char *p) const { return Terminated || p < end; }
  char at(const char *p) const { return inside(p) ? *p : 0; }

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
    while (inside(p) && is_blank(*p))
      ++p;
    return p;
  }

  // The first character at or after p of a class in `mask` (which holds NUL), or the end.
  const char *scan(const char *p, uint8_t mask) const {
    while (inside(p) && !(class_of(*p) & mask))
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
  // it; a backslash takes the character after it along. *escaped becomes true when the text
  // holds a backslash.
  const char *closing_quote(const char *p, bool *escaped) const {
    for (;;) {
      p = scan_wide<'"', '\\', 0>(p, kQuoteStop);
      if (at(p) != '\\')
        return p;
      *escaped = true;
      p += at(p + 1) ? 2 : 1;
    }
  }

  // Past a quoted value starting at p (a double quote).
  const char *quoted(const char *p) const {
    bool escaped = false;
    p = closing_quote(p + 1, &escaped);
    return at(p) == '"' ? p + 1 : p;
  }

  // The end of the plain value whose characters run from p on (p may be its first character,
  // which is taken whatever it is, or any later one).
  const char *token_end(const char *p) const { return scan(p, kTokenStop); }

  // token_end for a walk over many values: 16 bytes at a time while 16 remain. The bytes up to
  // a space hold the blanks and NUL; other control bytes among them are passed one by one.
  const char *token_end_wide(const char *p) const {
#if defined(__SSE2__)
    while (end - p >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      __m128i hits = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(' ')), block);
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('}')));
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(']')));
      for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits)); bits; bits &= bits - 1)
        if (class_of(p[__builtin_ctz(bits)]) & kTokenStop)
          return p + __builtin_ctz(bits);
      p += 16;
    }
#endif
    return token_end(p);
  }

  // skip() with token_end_wide.
  const char *skip_wide(const char *p) const {
    if (plain_at(p))
      return blanks(token_end_wide(p + 1));
    return skip_nested(p);
  }

  // Whether the value whose first character is at p is plain (no count, quote, group or list).
  bool plain_at(const char *p) const { return !(class_of(at(p)) & kOpener); }

  // The colon after `name` when the text at p is the name and a colon; null otherwise.
  const char *after_name(const char *p, const char *name) const {
    for (; *name; ++p, ++name)
      if (!inside(p) || *p != *name)
        return nullptr;
    return inside(p) && *p == ':' ? p : nullptr;
  }

  // The first colon at or after p before the end of the text; null when there is none.
  const char *colon(const char *p) const {
    p = scan_wide<':', 0>(p, kColonStop);
    return at(p) == ':' ? p : nullptr;
  }

  // A blank-delimited word at p: its end.
  const char *word_end(const char *p) const {
    char c;
    while ((c = at(p)) != 0 && !is_blank(c))
      ++p;
    return p;
  }

  // The position after the value at p and its blanks.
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

  // skip() of a value that is not plain. Nesting is kept on an explicit stack, so deeply nested
  // input cannot exhaust the call stack.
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
};

// Runs `read` (a callable taking `const auto &text`) with the message's text, read without
// bound checks when a NUL follows it.
template <typename Read> auto with_text(const STPMessage *message, Read &&read) {
  const AsciiText<false> t(message);
  if (t.terminated)
    return read(AsciiText<true>(t));
  return read(t);
}

}  // namespace stp_ascii
