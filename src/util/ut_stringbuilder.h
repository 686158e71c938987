// Growable NUL-terminated text buffer whose text may be consumed from the front.
// Invariants: base <= start <= end < limit, and every byte from end to limit is zero.
#pragma once
#include "util/ut_string.h"

class UTStringBuilder {
public:
  char *base;   // start of the block
  char *limit;  // one past the last byte of the block
  char *start;  // first character of the text
  char *end;    // the terminating NUL

  UTStringBuilder();  // an 8-byte block
  explicit UTStringBuilder(int capacity);
  UTStringBuilder(const char *text);
  UTStringBuilder(const UTString &text);
  UTStringBuilder(const char *text, int n);
  UTStringBuilder(const UTStringBuilder &other);
  UTStringBuilder(UTStringBuilder &&other) noexcept;
  virtual ~UTStringBuilder();
  UTStringBuilder &operator=(const UTStringBuilder &other);

  void assign(const UTStringBuilder &other);
  void assign(const char *text);
  // Hands the block (the text moved to its start) to the caller, who frees it with gen_free_fn;
  // the builder then holds no block. With deleteBuilder the builder is deleted as well.
  char *release(bool deleteBuilder);
  void clear();
  void grow(int n);
  void reserve(int n);

  void appendChar(char c);  // NUL is ignored
  void appendNul();         // an embedded NUL
  void append(const char *text, int n);
  void append(const char *text);
  void append(const UTString &text);
  void appendQuoted(const char *text);
  void appendQuoted(const char *text, int n);
  void appendQuotedIfNeeded(const char *text);
  void appendQuotedIfNeeded(const char *text, int n);
  static bool needsQuotes(const char *text, int n) { return UTString::needsQuotes(text, n); }

  int length() const { return static_cast<int>(end - start); }
  const char *c_str() const { return start ? start : ""; }
  char firstChar() const { return start < end ? *start : 0; }
  char lastChar() const { return start < end ? end[-1] : 0; }
  void advance() { advance(1); }
  void advance(int n);
  void chop();
  void trimLeft();
  void trimRight();
  void erase(int pos, int n);
  UTStringBuilder substr(int pos, int n = -1) const;
  int copyOut(char *buffer, int n, int pos = 0) const;
  int find(char c, int from = 0) const;
  int find(const char *text) const;

private:
  void adoptText(char *text);
  void makeRoom(size_t n);
  void appendQuotedText(const char *text, int n);
};
