#include "util/ut_stringbuilder.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_string.h"

namespace {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

inline size_t bounded_length(const char *text, int n) {
  return n < 0 ? strlen(text) : strnlen(text, static_cast<size_t>(n));
}

}  // namespace

void UTStringBuilder::adoptText(char *text) {
  base = start = text;
  end = text + strlen(text);
  limit = end + 1;
}

UTStringBuilder::UTStringBuilder() : UTStringBuilder(8) {}

UTStringBuilder::UTStringBuilder(int capacity) {
  size_t size = capacity > 1 ? static_cast<size_t>(capacity) : 1;
  base = start = end = gen_new_array<char>(size);
  limit = base + size;
}

UTStringBuilder::UTStringBuilder(const char *text) { adoptText(gen_strdup(text ? text : "")); }
UTStringBuilder::UTStringBuilder(const UTString &text) { adoptText(gen_strdup(text.c_str())); }

UTStringBuilder::UTStringBuilder(const char *text, int n) {
  adoptText(text && n >= 0 ? gen_strndup(text, static_cast<size_t>(n)) : gen_strdup(""));
}

UTStringBuilder::UTStringBuilder(const UTStringBuilder &other) { adoptText(gen_strdup(other.c_str())); }

UTStringBuilder::UTStringBuilder(UTStringBuilder &&other) noexcept
    : base(other.base), limit(other.limit), start(other.start), end(other.end) {
  other.base = other.limit = other.start = other.end = nullptr;
}

UTStringBuilder::~UTStringBuilder() { gen_free_fn(base); }

UTStringBuilder &UTStringBuilder::operator=(const UTStringBuilder &other) {
  assign(other);
  return *this;
}

void UTStringBuilder::assign(const UTStringBuilder &other) { assign(other.c_str()); }

void UTStringBuilder::assign(const char *text) {
  char *copy = gen_strdup(text ? text : "");  // copied first: the text may lie in this block
  gen_free_fn(base);
  adoptText(copy);
}

char *UTStringBuilder::release(bool deleteBuilder) {
  char *block = base;
  if (block && start != base)
    memmove(base, start, static_cast<size_t>(end - start) + 1);
  base = limit = start = end = nullptr;
  if (deleteBuilder)
    delete this;
  return block;
}

void UTStringBuilder::clear() {
  start = end = base;
  if (base)
    memset(base, 0, static_cast<size_t>(limit - base));
}

void UTStringBuilder::grow(int n) {
  size_t current = static_cast<size_t>(limit - base);
  size_t startOffset = static_cast<size_t>(start - base), endOffset = static_cast<size_t>(end - base);
  size_t size = (n > 0 ? static_cast<size_t>(n) : 0) + 2 * current;
  if (size < 1)
    size = 1;
  if (size > 0x7FFFFFFF)
    gen_out_of_memory(size);
  base = static_cast<char *>(gen_realloc_fn(base, static_cast<ptrdiff_t>(size)));
  start = base + startOffset;
  end = base + endOffset;
  limit = base + size;
  memset(end, 0, static_cast<size_t>(limit - end));
}

void UTStringBuilder::reserve(int n) {
  int64_t size = limit - base;
  if (n >= 0 && size < static_cast<int64_t>(n) + 1)
    grow(static_cast<int>(static_cast<int64_t>(n) + 1 - size));
}

void UTStringBuilder::makeRoom(size_t n) {
  if (!base)
    grow(static_cast<int>(n + 1));  // a released builder: room for the text and its NUL
  else if (static_cast<size_t>(limit - end) < n + 1)
    grow(static_cast<int>(n));
}

void UTStringBuilder::appendChar(char c) {
  if (!c)
    return;
  makeRoom(1);
  *end++ = c;
}

void UTStringBuilder::appendNul() {
  makeRoom(1);
  *end++ = '\0';
}

void UTStringBuilder::append(const char *text, int n) {
  if (!text || n <= 0)
    return;
  // The text may lie inside this block, which growing moves.
  UTString holder;
  if (base && text >= base && text < limit) {
    holder = UTString(text, n);
    text = holder.c_str();
  }
  size_t length = strnlen(text, static_cast<size_t>(n));
  makeRoom(static_cast<size_t>(n));
  memcpy(end, text, length);
  end += length;
}

void UTStringBuilder::append(const char *text) {
  if (text)
    append(text, static_cast<int>(strlen(text)));
}

void UTStringBuilder::append(const UTString &text) { append(text.c_str(), text.length()); }

void UTStringBuilder::appendQuotedText(const char *text, int n) {
  UTString holder;
  if (base && text >= base && text < limit) {
    holder = UTString(text, n);
    text = holder.c_str();
  }
  makeRoom(static_cast<size_t>(UTString::quotedLength(text, n)));
  UTString::quoteInto(end, text, n);
  end += UTString::quotedLength(text, n);
}

void UTStringBuilder::appendQuoted(const char *text) { appendQuoted(text, -1); }

void UTStringBuilder::appendQuoted(const char *text, int n) {
  if (text)
    appendQuotedText(text, static_cast<int>(bounded_length(text, n)));
}

void UTStringBuilder::appendQuotedIfNeeded(const char *text) { appendQuotedIfNeeded(text, -1); }

void UTStringBuilder::appendQuotedIfNeeded(const char *text, int n) {
  if (!text)
    return;
  int length = static_cast<int>(bounded_length(text, n));
  if (needsQuotes(text, length))
    appendQuotedText(text, length);
  else
    append(text, length);
}

void UTStringBuilder::advance(int n) {
  if (n <= 0)
    return;
  start = n < end - start ? start + n : end;
}

void UTStringBuilder::chop() {
  if (end > start)
    *--end = '\0';
}

void UTStringBuilder::trimLeft() {
  while (start < end && is_blank(*start))
    ++start;
}

void UTStringBuilder::trimRight() {
  while (end > start && is_blank(end[-1]))
    *--end = '\0';
}

void UTStringBuilder::erase(int pos, int n) {
  int length = this->length();
  if (n == 0 || n < -1 || pos < 0 || pos >= length)
    return;
  char *at = start + pos;
  if (n == -1 || static_cast<int64_t>(pos) + n > length) {
    memset(at, 0, static_cast<size_t>(end - at));
    end = at;
    return;
  }
  memmove(at, at + n, static_cast<size_t>(length - pos - n));
  end -= n;
  memset(end, 0, static_cast<size_t>(n));
}

UTStringBuilder UTStringBuilder::substr(int pos, int n) const {
  int length = this->length();
  if (pos < 0 || pos >= length || n == 0)
    return UTStringBuilder();
  if (n != -1 && n < length) {
    if (n < 0)
      return UTStringBuilder();
    return UTStringBuilder(start + pos, n);
  }
  return UTStringBuilder(start + pos);
}

int UTStringBuilder::copyOut(char *buffer, int n, int pos) const {
  int length = this->length();
  if (pos < 0 || pos > length)
    return 0;
  int count = length - pos;
  if (n != -1 && n < count)
    count = n;
  if (count <= 0)
    return 0;
  memcpy(buffer, start + pos, static_cast<size_t>(count));
  return count;
}

int UTStringBuilder::find(char c, int from) const {
  int length = this->length();
  if (from < 0)
    from = 0;
  if (from > length)
    return -1;
  const void *hit = memchr(start + from, c, static_cast<size_t>(length - from));
  return hit ? static_cast<int>(static_cast<const char *>(hit) - start) : -1;
}

int UTStringBuilder::find(const char *text) const {
  if (!text || !start)
    return -1;
  const char *hit = strstr(start, text);
  return hit ? static_cast<int>(hit - start) : -1;
}
