// Reference-counted, copy-on-write string value. One pointer wide; the pointer always addresses
// readable NUL-terminated text, so a UTString can be passed wherever a C string is read.
//
// Representation: the characters are preceded by a header whose last 32-bit word (the count word)
// holds 16 x references + header size. A plain header is the count word alone (4 bytes); a
// growable header is {end offset, capacity-end offset, count word} (12 bytes), the offsets counted
// from the first character. The null string and the empty string share two static
// representations that are never freed.
#pragma once
#include <stdarg.h>
#include <stdint.h>

#include "general/gen_core.h"

class UTString {
public:
  UTString();  // the null string
  UTString(const char *text);
  // Copies at most `length` characters (stopping at a NUL); a negative length means to the end.
  UTString(const char *text, int length);
  UTString(const UTString &other);
  ~UTString();

  void clear();  // gives the representation back; the string becomes null

  UTString &operator=(const UTString &other);
  UTString &operator=(const char *text);
  // Copies at most length characters (negative: to the end); the own character pointer changes nothing.
  void assign(const char *text, int length);
  void assignQuoted(const char *text, int length);
  void assignQuoted(const char *text);

  static UTString concat(const char *a, const char *b);
  static UTString concat(const char *a, const char *b, const char *c);

  void append(const char *text, int length);
  void append(const char *text);
  void append(char c);
  void append(const UTString &other);
  void appendQuoted(const char *text, int length);
  void appendQuoted(const char *text);
  void appendQuotedIfNeeded(const char *text, int length);
  void appendQuotedIfNeeded(const char *text);

  // Changes in place; a shared string is copied first.
  void setChar(int pos, char c);
  char exchangeChar(int pos, char c);
  void erase(int pos, int n);
  void replace(int pos, int n, const char *text);

  bool operator<(const UTString &other) const;
  bool operator<(const char *text) const;
  bool operator==(const UTString &other) const;
  bool operator==(const char *text) const;
  bool operator!=(const UTString &other) const { return !(*this == other); }
  bool operator!=(const char *text) const { return !(*this == text); }
  int compare(const UTString &other) const;
  int compare(const char *text) const;
  static int compareChars(const char *a, const char *b);

  int length() const;
  bool isNull() const;
  const char *c_str() const { return m_chars; }
  operator const char *() const { return m_chars; }

  UTString substr(int pos, int n = -1) const;
  int copyOut(char *buffer, int n, int pos = 0) const;
  int find(char c, int start = 0) const;
  int find(const char *text, int start = 0) const;
  int rfind(const char *text, int pos = -1) const;

  // Word wrap at `width` columns; the first line starts with `firstPrefix`, later lines with
  // `contPrefix`. `lines` (optional) receives the number of line breaks written.
  UTString wordWrap(int width, const char *firstPrefix, const char *contPrefix, int *lines = nullptr) const;
  void wordWrapInPlace(int width, const char *firstPrefix, const char *contPrefix, int *lines = nullptr);

  // format/vformat append; assignFormat/assignVformat replace. The result is never null.
  void format(const char *fmt, ...) GEN_PRINTF(2, 3);
  void vformat(const char *fmt, va_list args);
  void assignFormat(const char *fmt, ...) GEN_PRINTF(2, 3);
  void assignVformat(const char *fmt, va_list args);

  static bool needsQuotes(const char *text, int n);
  static uint32_t hash(const char *text, uint32_t buckets);
  static int quotedLength(const char *text, int n);
  static void quoteInto(char *buffer, const char *text, int n);

  // Representation layer.
  static void release(char *chars);
  static char *allocGrowable(int r);
  // Makes room for n more characters and returns where to write them. The old representation
  // keeps the reference that this string held: the caller copies what it needs, then releases it.
  char *extend(int n);
  // extend() followed by the release of the old representation.
  char *appendRoom(int n);
  char *makeGrowable();
  char *allocPlain(int n);

  // The count word of a representation (for diagnostics and tests).
  static uint32_t countWord(const char *chars);
  static const char *nullChars();
  static const char *emptyChars();

private:
  struct Adopt {};
  UTString(Adopt, char *chars) : m_chars(chars) {}
  static char *makePlain(const char *text, int length);
  static char *shareNull();
  static char *shareEmpty();
  static void addRef(char *chars);
  void adopt(char *chars);  // releases the current representation and takes `chars`
  void appendText(const char *text, int length);
  void appendQuotedText(const char *text, int length);

  char *m_chars;
};

UTString operator+(const UTString &a, const UTString &b);
UTString operator+(const char *a, const UTString &b);
UTString operator+(const UTString &a, const char *b);
inline bool operator==(const char *a, const UTString &b) { return b == a; }
inline bool operator!=(const char *a, const UTString &b) { return b != a; }
