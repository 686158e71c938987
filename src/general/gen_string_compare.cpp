// Lengths, equality, ordering, prefixes, suffixes and searches.
#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "general/gen_msg.h"
#include "general/gen_string.h"

namespace {
// exact and folded are the Fold arguments of the templates below, so each loop is written once for
// both case rules. The signed result fixes the ordering whether or not plain char is signed: byte
// 0xC9 becomes -55 and sorts before 'A'.
inline signed char exact(char c) { return static_cast<signed char>(c); }
inline signed char folded(char c) {
  return static_cast<signed char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// An int of -1 converted to size_t becomes SIZE_MAX, which lies in this range. The unbounded
// comparisons pass SIZE_MAX too, so they must call bounded_order directly and not go through this
// test.
inline bool is_negative(size_t count) { return count > static_cast<size_t>(PTRDIFF_MAX); }

// Null-rule for equality: true when one is null and tells the answer in *result.
inline bool null_equality(const char *a, const char *b, bool *result) {
  // With two real strings *result stays unset, and the caller has to compare the characters.
  if (a && b)
    return false;
  *result = !a && !b;
  return true;
}

// At most `count` characters compared; equal when they all agree or both end before.
template <signed char (*Fold)(char)> bool bounded_equal(const char *a, const char *b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (Fold(a[i]) != Fold(b[i]))
      return false;
    // Reached only when the characters agree, so one test covers the end of both strings. If just
    // one has ended, the comparison above has already returned false.
    if (a[i] == 0)
      return true;
  }
  return true;
}

// Signed-byte ordering over at most `count` characters, the terminator counting as 0.
template <signed char (*Fold)(char)> int bounded_order(const char *a, const char *b, size_t count) {
  if (!a)
    a = "";
  if (!b)
    b = "";
  for (size_t i = 0; i < count; ++i) {
    signed char ca = Fold(a[i]), cb = Fold(b[i]);
    // With "ab" and "abc" the third step compares 0 with 99 and gives -1. If that third byte were
    // 0x80, it would compare 0 with -128 and give 1.
    if (ca != cb)
      return ca < cb ? -1 : 1;
    if (ca == 0)
      break;
  }
  return 0;
}

template <signed char (*Fold)(char)> bool prefix_of(const char *string, const char *prefix, size_t count) {
  if (!prefix)
    return true;
  if (!string)
    return false;
  // The end of string needs no test: its terminator differs from the non-zero prefix character and
  // ends the loop with false. A count of 0 compares nothing and gives true.
  for (size_t i = 0; i < count && prefix[i]; ++i)
    if (Fold(string[i]) != Fold(prefix[i]))
      return false;
  return true;
}

// The n characters of part must all be non-zero. A terminator in s is then a mismatch, which lets
// gen_strcasestr call this near the end of a string without measuring what is left.
template <signed char (*Fold)(char)> bool matches_at(const char *s, const char *part, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (Fold(s[i]) != Fold(part[i]))
      return false;
  return true;
}

template <signed char (*Fold)(char)> char *last_occurrence(const char *string, const char *part) {
  if (!string || !part)
    return nullptr;
  size_t n = strlen(string), m = strlen(part);
  // Must come before the loop, because n - m is unsigned and would wrap.
  if (m > n)
    return nullptr;
  // The decrement happens in the test, so i runs from n - m down to 0 without wrapping. For "abab"
  // and "ab" it starts at 2 and matches there; an empty part starts at n, the terminator.
  for (size_t i = n - m + 1; i-- > 0;)
    if (matches_at<Fold>(string + i, part, m))
      return const_cast<char *>(string + i);
  return nullptr;
}
}  // namespace

int gen_strlen(const char *string) {
  size_t n = strlen(string);
  // The length is checked while still a size_t, before the cast narrows it.
  if (n > static_cast<size_t>(INT_MAX))
    gen_error("result of strlen() call truncated");
  return static_cast<int>(n);
}

bool gen_streq(const char *a, const char *b) {
  bool result;
  if (null_equality(a, b, &result))
    return result;
  return strcmp(a, b) == 0;
}

bool gen_strequal(const char *a, const char *b) {
  bool result;
  if (null_equality(a, b, &result))
    return result;
  return bounded_equal<folded>(a, b, SIZE_MAX);
}

// Unlike gen_strncmp, the equality functions do not single out negative counts: a converted -1 is
// simply a very large bound, so the whole strings are compared.
bool gen_strneq(const char *a, const char *b, size_t count) {
  bool result;
  if (null_equality(a, b, &result))
    return result;
  return bounded_equal<exact>(a, b, count);
}

bool gen_strncaseeq(const char *a, const char *b, size_t count) {
  bool result;
  if (null_equality(a, b, &result))
    return result;
  return bounded_equal<folded>(a, b, count);
}

// The terminator ends the loop long before SIZE_MAX, so this orders the whole strings.
int gen_strcmp(const char *a, const char *b) { return bounded_order<exact>(a, b, SIZE_MAX); }

int gen_strcasecmp(const char *a, const char *b) { return bounded_order<folded>(a, b, SIZE_MAX); }

int gen_strncmp(const char *a, const char *b, size_t count) {
  return is_negative(count) ? 0 : bounded_order<exact>(a, b, count);
}

int gen_strncasecmp(const char *a, const char *b, size_t count) {
  return is_negative(count) ? 0 : bounded_order<folded>(a, b, count);
}

bool gen_strprefix(const char *string, const char *prefix) {
  return prefix_of<exact>(string, prefix, SIZE_MAX);
}

bool gen_strcaseprefix(const char *string, const char *prefix) {
  return prefix_of<folded>(string, prefix, SIZE_MAX);
}

bool gen_strnprefix(const char *string, const char *prefix, size_t count) {
  return prefix_of<exact>(string, prefix, count);
}

bool gen_strncaseprefix(const char *string, const char *prefix, size_t count) {
  return prefix_of<folded>(string, prefix, count);
}

bool gen_strsuffix(const char *string, const char *suffix) {
  if (!suffix)
    return true;
  if (!string)
    return false;
  size_t n = strlen(string), m = strlen(suffix);
  // The length test has to come first, as it keeps string + n - m inside the string. An empty
  // suffix compares zero bytes and matches.
  return m <= n && memcmp(string + n - m, suffix, m) == 0;
}

char *gen_strstr(const char *string, const char *part) {
  // The test of *part is needed because strstr itself finds an empty part at the start.
  if (!string || !part || !*part)
    return nullptr;
  return const_cast<char *>(strstr(string, part));
}

char *gen_strcasestr(const char *string, const char *part) {
  if (!string || !part || !*string)
    return nullptr;
  size_t m = strlen(part);
  // With an empty part m is 0 and the first position matches at once. The loop does not visit the
  // terminator.
  for (const char *s = string; *s; ++s)
    if (matches_at<folded>(s, part, m))
      return const_cast<char *>(s);
  return nullptr;
}

char *gen_strrstr(const char *string, const char *part) { return last_occurrence<exact>(string, part); }

char *gen_strrcasestr(const char *string, const char *part) { return last_occurrence<folded>(string, part); }
