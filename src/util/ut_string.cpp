#include "util/ut_string.h"

#include <stdint.h>
#include <string.h>

#include "general/gen_format.h"
#include "general/gen_string.h"

namespace {

// Count words: 16 per reference plus the header size in the low four bits.
constexpr uint32_t kRef = 16;
constexpr uint32_t kPlainHeader = 4;
constexpr uint32_t kGrowableHeader = 12;
constexpr uint32_t kSolePlain = kRef + kPlainHeader;        // 20
constexpr uint32_t kSoleGrowable = kRef + kGrowableHeader;  // 28
// Largest text a representation may hold: the growable block (2r + 19 bytes) and its 32-bit
// offsets must stay representable.
constexpr size_t kMaxLength = 0x3FFFFFF0;

struct StaticRep {
  uint32_t count;
  char text[4];
};

// The system keeps one reference to each, so neither is ever freed.
StaticRep g_null_rep = {kSolePlain, {0, 0, 0, 0}};
StaticRep g_empty_rep = {kSolePlain, {0, 0, 0, 0}};

inline uint32_t *count_word(const char *chars) {
  return reinterpret_cast<uint32_t *>(const_cast<char *>(chars) - 4);
}
inline uint32_t *end_offset(const char *chars) {
  return reinterpret_cast<uint32_t *>(const_cast<char *>(chars) - 12);
}
inline uint32_t *cap_offset(const char *chars) {
  return reinterpret_cast<uint32_t *>(const_cast<char *>(chars) - 8);
}
inline bool is_growable(const char *chars) { return (*count_word(chars) & 15) == kGrowableHeader; }
inline bool is_static(const char *chars) { return chars == g_null_rep.text || chars == g_empty_rep.text; }

inline int rep_length(const char *chars) {
  return is_growable(chars) ? static_cast<int>(*end_offset(chars)) : static_cast<int>(strlen(chars));
}

void check_length(size_t length) {
  if (length > kMaxLength)
    gen_out_of_memory(length);
}

// Length of at most n characters of text; a negative n means to the end.
inline size_t bounded_length(const char *text, int n) {
  return n < 0 ? strlen(text) : strnlen(text, static_cast<size_t>(n));
}

// A new sole plain representation with room for n characters (zero-filled).
char *new_plain(size_t n) {
  check_length(n);
  char *block = gen_new_array<char>(n + 5);
  char *chars = block + kPlainHeader;
  *count_word(chars) = kSolePlain;
  return chars;
}

struct Sink {
  char *at;
  char *limit;
};

int sink_char(int c, void *context) {
  Sink *sink = static_cast<Sink *>(context);
  if (sink->at < sink->limit)
    *sink->at++ = static_cast<char>(c);
  return c;
}

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// ---- representation layer ----

uint32_t UTString::countWord(const char *chars) { return *count_word(chars); }
const char *UTString::nullChars() { return g_null_rep.text; }
const char *UTString::emptyChars() { return g_empty_rep.text; }

void UTString::addRef(char *chars) { *count_word(chars) += kRef; }

char *UTString::shareNull() {
  addRef(g_null_rep.text);
  return g_null_rep.text;
}

char *UTString::shareEmpty() {
  addRef(g_empty_rep.text);
  return g_empty_rep.text;
}

void UTString::release(char *chars) {
  uint32_t word = *count_word(chars) - kRef;
  if (static_cast<int32_t>(word) > static_cast<int32_t>(kRef) || is_static(chars)) {
    *count_word(chars) = word;
    return;
  }
  gen_free_fn(chars - (word & 15));
}

char *UTString::allocGrowable(int r) {
  if (r < 1)
    r = 1;
  size_t size = static_cast<size_t>(r);
  check_length(size);
  char *block = gen_new_array<char>(2 * size + 19);
  char *chars = block + kGrowableHeader;
  *end_offset(chars) = static_cast<uint32_t>(size - 1);
  *cap_offset(chars) = static_cast<uint32_t>(2 * size + 7);
  *count_word(chars) = kSoleGrowable;
  return chars;
}

char *UTString::makePlain(const char *text, int length) {
  if (!text)
    return shareNull();
  size_t n = bounded_length(text, length);
  if (n == 0)
    return shareEmpty();
  char *chars = new_plain(n);
  memcpy(chars, text, n);
  return chars;
}

void UTString::adopt(char *chars) {
  char *old = m_chars;
  m_chars = chars;
  release(old);
}

char *UTString::extend(int n) {
  if (n < 0)
    n = 0;
  char *old = m_chars;
  if (*count_word(old) == kSoleGrowable) {
    uint64_t end = *end_offset(old);
    if (end + static_cast<uint64_t>(n) < *cap_offset(old)) {
      old[end + n] = '\0';
      *end_offset(old) = static_cast<uint32_t>(end + n);
      *count_word(old) = kSoleGrowable + kRef;  // the caller's release brings it back to 28
      return old + end;
    }
  }
  size_t length = static_cast<size_t>(rep_length(old));
  check_length(length + static_cast<size_t>(n) + 1);
  char *chars = allocGrowable(static_cast<int>(length + static_cast<size_t>(n) + 1));
  memcpy(chars, old, length);
  m_chars = chars;
  return chars + length;
}

char *UTString::appendRoom(int n) {
  char *old = m_chars;
  char *room = extend(n);
  release(old);
  return room;
}

char *UTString::makeGrowable() {
  if (*count_word(m_chars) == kSoleGrowable)
    return m_chars;
  int length = rep_length(m_chars);
  char *chars = allocGrowable(length + 1);
  memcpy(chars, m_chars, static_cast<size_t>(length));
  adopt(chars);
  return m_chars;
}

char *UTString::allocPlain(int n) {
  adopt(new_plain(n < 0 ? 0 : static_cast<size_t>(n)));
  return m_chars;
}

// ---- construction and assignment ----

UTString::UTString() : m_chars(shareNull()) {}
UTString::UTString(const char *text) : m_chars(makePlain(text, -1)) {}
UTString::UTString(const char *text, int length) : m_chars(makePlain(text, length)) {}
UTString::UTString(const UTString &other) : m_chars(other.m_chars) { addRef(m_chars); }
UTString::~UTString() { release(m_chars); }

void UTString::clear() { adopt(shareNull()); }

UTString &UTString::operator=(const UTString &other) {
  if (other.m_chars != m_chars) {
    addRef(other.m_chars);
    adopt(other.m_chars);
  }
  return *this;
}

UTString &UTString::operator=(const char *text) {
  if (text != m_chars)
    adopt(makePlain(text, -1));  // the text is copied before the old one goes
  return *this;
}

void UTString::assign(const char *text, int length) {
  if (text == m_chars)
    return;  // the string's own character pointer changes nothing, whatever the length
  adopt(makePlain(text, length));
}

void UTString::assignQuoted(const char *text, int length) {
  if (!text || length < 1) {
    adopt(shareNull());
    return;
  }
  if (text[0] == '\0') {
    adopt(shareEmpty());
    return;
  }
  int n = static_cast<int>(bounded_length(text, length));
  char *chars = new_plain(static_cast<size_t>(quotedLength(text, n)));
  quoteInto(chars, text, n);
  adopt(chars);
}

void UTString::assignQuoted(const char *text) {
  if (text)
    assignQuoted(text, static_cast<int>(strlen(text)));
}

UTString UTString::concat(const char *a, const char *b) { return concat(a, b, nullptr); }

UTString UTString::concat(const char *a, const char *b, const char *c) {
  size_t la = a ? strlen(a) : 0, lb = b ? strlen(b) : 0, lc = c ? strlen(c) : 0;
  size_t total = la + lb + lc;
  if (total == 0)
    return UTString(Adopt(), (a || b || c) ? shareEmpty() : shareNull());
  char *chars = new_plain(total);
  if (la)
    memcpy(chars, a, la);
  if (lb)
    memcpy(chars + la, b, lb);
  if (lc)
    memcpy(chars + la + lb, c, lc);
  return UTString(Adopt(), chars);
}

UTString operator+(const UTString &a, const UTString &b) { return UTString::concat(a.c_str(), b.c_str()); }
UTString operator+(const char *a, const UTString &b) { return UTString::concat(a, b.c_str()); }
UTString operator+(const UTString &a, const char *b) { return UTString::concat(a.c_str(), b); }

// ---- appending ----

// The text may lie inside this string: extend() keeps the old representation alive until the
// copy is made.
void UTString::appendText(const char *text, int length) {
  char *old = m_chars;
  char *room = extend(length);
  memmove(room, text, static_cast<size_t>(length));
  release(old);
}

void UTString::appendQuotedText(const char *text, int length) {
  char *old = m_chars;
  char *room = extend(quotedLength(text, length));
  quoteInto(room, text, length);
  release(old);
}

void UTString::append(const char *text, int length) {
  if (!text || length <= 0)
    return;
  size_t n = strnlen(text, static_cast<size_t>(length));
  if (n)
    appendText(text, static_cast<int>(n));
}

void UTString::append(const char *text) {
  if (text)
    append(text, static_cast<int>(strlen(text)));
}

void UTString::append(char c) {
  if (c)
    *appendRoom(1) = c;
}

void UTString::append(const UTString &other) {
  int n = other.length();
  if (n)
    appendText(other.m_chars, n);
}

void UTString::appendQuoted(const char *text, int length) {
  if (text)
    appendQuotedText(text, static_cast<int>(bounded_length(text, length)));
}

void UTString::appendQuoted(const char *text) { appendQuoted(text, -1); }

void UTString::appendQuotedIfNeeded(const char *text, int length) {
  if (!text)
    return;
  int n = static_cast<int>(bounded_length(text, length));
  if (needsQuotes(text, n))
    appendQuotedText(text, n);
  else if (n)
    appendText(text, n);
}

void UTString::appendQuotedIfNeeded(const char *text) { appendQuotedIfNeeded(text, -1); }

// ---- changes in place ----

void UTString::setChar(int pos, char c) {
  char *chars = makeGrowable();
  int length = static_cast<int>(*end_offset(chars));
  if (pos < 0 || pos >= length)
    return;
  chars[pos] = c;
  if (c == '\0')
    *end_offset(chars) = static_cast<uint32_t>(pos);
}

char UTString::exchangeChar(int pos, char c) {
  char *chars = makeGrowable();
  int length = static_cast<int>(*end_offset(chars));
  if (pos < 0 || pos >= length)
    return 0;
  char old = chars[pos];
  chars[pos] = c;
  return old;
}

void UTString::erase(int pos, int n) {
  char *chars = makeGrowable();
  int length = static_cast<int>(*end_offset(chars));
  if (n == 0 || n < -1 || pos < 0 || pos >= length)
    return;
  if (n == -1 || static_cast<int64_t>(pos) + n > length) {
    chars[pos] = '\0';
    *end_offset(chars) = static_cast<uint32_t>(pos);
    return;
  }
  memmove(chars + pos, chars + pos + n, static_cast<size_t>(length - pos - n));
  chars[length - n] = '\0';
  *end_offset(chars) = static_cast<uint32_t>(length - n);
}

void UTString::replace(int pos, int n, const char *text) {
  int length = this->length();
  if (n < 0 || pos < 0 || pos > length)
    return;
  if (static_cast<int64_t>(pos) + n > length)
    n = length - pos;
  // The text may point into this string: work from a copy.
  char *copy = text ? gen_strdup(text) : nullptr;
  int m = copy ? static_cast<int>(strlen(copy)) : 0;
  if (m > n) {
    char *old = m_chars;
    extend(m - n);
    memmove(m_chars + pos + m, m_chars + pos + n, static_cast<size_t>(length - pos - n));
    memcpy(m_chars + pos, copy, static_cast<size_t>(m));
    release(old);
  } else {
    erase(pos, n - m);
    char *chars = makeGrowable();
    if (m)
      memcpy(chars + pos, copy, static_cast<size_t>(m));
  }
  gen_free_fn(copy);
}

// ---- comparison ----

int UTString::compareChars(const char *a, const char *b) {
  signed char ca = static_cast<signed char>(a[0]), cb = static_cast<signed char>(b[0]);
  if (ca != cb)
    return ca - cb;
  if (ca == 0)
    return 0;
  return strcmp(a + 1, b + 1);
}

bool UTString::operator<(const UTString &other) const { return compareChars(m_chars, other.m_chars) < 0; }
bool UTString::operator<(const char *text) const { return text && compareChars(m_chars, text) < 0; }

bool UTString::operator==(const UTString &other) const {
  return m_chars == other.m_chars || compareChars(m_chars, other.m_chars) == 0;
}

bool UTString::operator==(const char *text) const {
  if (!text)
    return m_chars[0] == '\0';
  return text == m_chars || compareChars(m_chars, text) == 0;
}

int UTString::compare(const UTString &other) const { return compareChars(m_chars, other.m_chars); }
int UTString::compare(const char *text) const { return compareChars(m_chars, text ? text : ""); }

// ---- inspection and extraction ----

int UTString::length() const { return rep_length(m_chars); }
bool UTString::isNull() const { return m_chars == g_null_rep.text; }

UTString UTString::substr(int pos, int n) const {
  int length = this->length();
  if (pos < 0 || pos >= length || n == 0)
    return UTString();
  if (pos == 0 && n >= length)
    return *this;
  if (n != -1 && n < length) {
    if (n < 0)
      return UTString();
    return UTString(m_chars + pos, n);
  }
  return UTString(m_chars + pos);
}

int UTString::copyOut(char *buffer, int n, int pos) const {
  int length = this->length();
  if (pos < 0 || pos > length)
    return 0;
  int count = length + 1 - pos;
  if (n != -1 && n < count)
    count = n;
  if (count <= 0)
    return 0;
  memcpy(buffer, m_chars + pos, static_cast<size_t>(count));
  return count;
}

int UTString::find(char c, int start) const {
  int length = this->length();
  if (start < 0)
    start = 0;
  if (start > length)
    return -1;
  const void *hit = memchr(m_chars + start, c, static_cast<size_t>(length - start));
  return hit ? static_cast<int>(static_cast<const char *>(hit) - m_chars) : -1;
}

int UTString::find(const char *text, int start) const {
  if (!text)
    return -1;
  if (start < 0)
    start = 0;
  if (start > length())
    return -1;
  const char *hit = strstr(m_chars + start, text);
  return hit ? static_cast<int>(hit - m_chars) : -1;
}

int UTString::rfind(const char *text, int pos) const {
  if (!text)
    return -1;
  int length = this->length();
  if (pos == -1)
    pos = length;
  int64_t from = static_cast<int64_t>(pos) - static_cast<int64_t>(strlen(text));
  if (from < 0 || pos > length)
    return -1;
  for (int64_t i = from; i >= 0; --i)
    if (gen_strprefix(m_chars + i, text))
      return static_cast<int>(i);
  return -1;
}

// ---- layout ----

UTString UTString::wordWrap(int width, const char *firstPrefix, const char *contPrefix, int *lines) const {
  if (!firstPrefix)
    firstPrefix = "";
  if (!contPrefix)
    contPrefix = "";
  UTString result(firstPrefix);
  const int wrap = width ? width - 1 : 0;
  const int contLength = static_cast<int>(strlen(contPrefix));
  int64_t room = wrap - static_cast<int64_t>(strlen(firstPrefix));
  int breaks = 0;
  const char *rest = m_chars;
  while (*rest) {
    int64_t restLength = static_cast<int64_t>(strlen(rest));
    int64_t last = restLength - 1;
    int64_t limit = last < room ? last : room;
    int64_t brk = -1;
    for (int64_t i = 0; i < last; ++i) {
      if (i >= limit && brk >= 0)
        break;
      if (rest[i] == '\n') {
        brk = i;
        break;
      }
      if (is_blank(rest[i]))
        brk = i;
    }
    if (brk >= 0 && rest[brk] != '\n' && restLength <= room) {
      result.append(rest);
      break;
    }
    if (brk < 0) {
      result.append(rest);
      break;
    }
    result.append(rest, static_cast<int>(brk));
    result.append('\n');
    result.append(contPrefix);
    rest += brk + 1;
    room = wrap - contLength;
    ++breaks;
  }
  if (lines)
    *lines = breaks;
  return result;
}

void UTString::wordWrapInPlace(int width, const char *firstPrefix, const char *contPrefix, int *lines) {
  *this = wordWrap(width, firstPrefix, contPrefix, lines);
}

// ---- formatted text ----

void UTString::vformat(const char *fmt, va_list args) {
  if (!fmt)
    fmt = "";
  va_list measure;
  va_copy(measure, args);
  int n = gen_vformat(nullptr, nullptr, fmt, measure);
  va_end(measure);
  if (n < 0)
    n = 0;
  char *old = m_chars;
  bool inPlace = *count_word(old) == kSoleGrowable &&
                 static_cast<uint64_t>(*end_offset(old)) + static_cast<uint64_t>(n) < *cap_offset(old);
  va_list write;
  va_copy(write, args);
  if (inPlace && n) {
    // An argument may point into this text, whose terminator the output would overwrite.
    char *text = gen_new_array<char>(static_cast<size_t>(n) + 1);
    Sink sink = {text, text + n};
    gen_vformat(&sink, sink_char, fmt, write);
    appendText(text, n);
    gen_free_fn(text);
  } else if (!inPlace) {
    char *room = extend(n);
    Sink sink = {room, room + n};
    gen_vformat(&sink, sink_char, fmt, write);
    release(old);
  }
  va_end(write);
}

void UTString::format(const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vformat(fmt, args);
  va_end(args);
}

void UTString::assignVformat(const char *fmt, va_list args) {
  clear();
  vformat(fmt, args);
}

void UTString::assignFormat(const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  assignVformat(fmt, args);
  va_end(args);
}

// ---- static text functions ----

bool UTString::needsQuotes(const char *text, int n) {
  if (!text)
    return false;
  for (int i = 0; i < n && text[i]; ++i)
    if (text[i] == ' ' || text[i] == '"' || text[i] == '\'')
      return true;
  return false;
}

uint32_t UTString::hash(const char *text, uint32_t buckets) {
  uint32_t h = 0;
  for (int i = 0; text[i]; ++i) {
    h = h * 16 + static_cast<unsigned char>(text[i]);
    if (i >= 6) {
      uint32_t g = h & 0xF0000000u;
      if (g) {
        h ^= g >> 24;
        h ^= g;
      }
    }
  }
  return h % buckets;
}

int UTString::quotedLength(const char *text, int n) {
  int length = n + 2;
  for (int i = 0; i < n; ++i)
    if (text[i] == '\\' || text[i] == '"')
      ++length;
  return length;
}

void UTString::quoteInto(char *buffer, const char *text, int n) {
  *buffer++ = '"';
  for (int i = 0; i < n; ++i) {
    if (text[i] == '\\' || text[i] == '"')
      *buffer++ = '\\';
    *buffer++ = text[i];
  }
  *buffer = '"';
}
