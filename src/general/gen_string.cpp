// Copies, assignments and concatenations. Every result comes from gen_calloc_fn.
#include "general/gen_string.h"

#include <stdint.h>
#include <string.h>

#include <initializer_list>

#include "general/gen_core.h"
#include "general/gen_format.h"

namespace {
inline bool is_negative(size_t n) { return n > static_cast<size_t>(PTRDIFF_MAX); }
inline bool is_empty(const char *s) { return !s || !*s; }

inline void free_string(char *s) {
  if (s)
    gen_free_fn(s);
}

// One piece of a join: its bytes and how many of them.
struct Piece {
  const char *text;
  size_t length;
};

inline Piece whole(const char *s) { return Piece{s, s ? strlen(s) : 0}; }

char *join(const Piece *pieces, size_t count) {
  size_t total = 1;
  for (size_t i = 0; i < count; ++i) {
    if (pieces[i].length > SIZE_MAX - total) {
      gen_out_of_memory(SIZE_MAX);
      return nullptr;
    }
    total += pieces[i].length;
  }
  char *joined = gen_new_array<char>(total);
  char *end = joined;
  for (size_t i = 0; i < count; ++i) {
    if (pieces[i].length)
      memcpy(end, pieces[i].text, pieces[i].length);
    end += pieces[i].length;
  }
  return joined;
}

// Nulls taken as "".
char *join_all(std::initializer_list<const char *> strings) {
  Piece pieces[9];
  size_t n = 0;
  for (const char *s : strings)
    pieces[n++] = whole(s);
  return join(pieces, n);
}
}  // namespace

// ---- Letter case and copies ----

char *gen_strlower_dup(const char *string) {
  char *copy = gen_strdup(string);
  if (copy)
    for (char *p = copy; *p; ++p)
      if (*p >= 'A' && *p <= 'Z')
        *p = static_cast<char>(*p + ('a' - 'A'));
  return copy;
}

char *gen_strupper_dup(const char *string) {
  char *copy = gen_strdup(string);
  if (copy)
    for (char *p = copy; *p; ++p)
      if (*p >= 'a' && *p <= 'z')
        *p = static_cast<char>(*p - ('a' - 'A'));
  return copy;
}

char *gen_strdup(const char *string) {
  if (!string)
    return nullptr;
  size_t n = strlen(string);
  char *copy = static_cast<char *>(gen_calloc_fn(n + 1, 1));
  memcpy(copy, string, n);
  return copy;
}

char *gen_strndup(const char *string, size_t n) {
  if (!string || is_negative(n))
    return nullptr;
  char *copy = static_cast<char *>(gen_calloc_fn(n + 1, 1));
  memcpy(copy, string, strnlen(string, n));
  return copy;
}

char *gen_strdup_free(char *old, const char *string) {
  char *copy = gen_strdup(string);
  free_string(old);
  return copy;
}

char *gen_strndup_free(char *old, const char *string, size_t n) {
  char *copy = gen_strndup(string, n);
  free_string(old);
  return copy;
}

void gen_strassign(char **slot, const char *string) {
  if (*slot == string)
    return;
  char *copy = gen_strdup(string);
  free_string(*slot);
  *slot = copy;
}

void gen_strnassign(char **slot, const char *string, size_t n) {
  char *copy = gen_strndup(string, n);
  free_string(*slot);
  *slot = copy;
}

// ---- Concatenation ----

char *gen_strcat2(const char *a, const char *b) {
  if (is_empty(a))
    return gen_strdup(b);
  if (is_empty(b))
    return gen_strdup(a);
  Piece pieces[] = {whole(a), whole(b)};
  return join(pieces, 2);
}

char *gen_strncat2(const char *a, const char *b, size_t n) {
  if (is_empty(a))
    return gen_strndup(b, n);
  if (!b || n == 0 || is_negative(n))
    return gen_strdup(a);
  Piece pieces[] = {whole(a), Piece{b, strnlen(b, n)}};
  return join(pieces, 2);
}

char *gen_strcat3(const char *a, const char *b, const char *c) {
  if (!a)
    return gen_strcat2(b, c);
  if (!b)
    return gen_strcat2(a, c);
  if (!c)
    return gen_strcat2(a, b);
  return join_all({a, b, c});
}

char *gen_strcat_sep(const char *a, char separator, const char *b) {
  if (!a)
    return gen_strdup(b);
  if (separator == 0)
    return gen_strcat2(a, b);
  if (!b)
    return gen_strdup(a);
  Piece pieces[] = {whole(a), Piece{&separator, 1}, whole(b)};
  return join(pieces, 3);
}

char *gen_strcat4(const char *s1, const char *s2, const char *s3, const char *s4) {
  return join_all({s1, s2, s3, s4});
}

char *gen_strcat5(const char *s1, const char *s2, const char *s3, const char *s4, const char *s5) {
  return join_all({s1, s2, s3, s4, s5});
}

char *gen_strcat6(const char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                  const char *s6) {
  return join_all({s1, s2, s3, s4, s5, s6});
}

char *gen_strcat7(const char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                  const char *s6, const char *s7) {
  return join_all({s1, s2, s3, s4, s5, s6, s7});
}

char *gen_strcat8(const char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                  const char *s6, const char *s7, const char *s8) {
  return join_all({s1, s2, s3, s4, s5, s6, s7, s8});
}

char *gen_strcat9(const char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                  const char *s6, const char *s7, const char *s8, const char *s9) {
  return join_all({s1, s2, s3, s4, s5, s6, s7, s8, s9});
}

char *gen_strcat_int(const char *a, int value) {
  char number[24];
  gen_snprintf(number, sizeof number, "%d", value);
  return gen_strcat2(a, number);
}

char *gen_strcat_sep_int(const char *a, char separator, long value) {
  char number[24];
  gen_snprintf(number, sizeof number, "%ld", value);
  return gen_strcat_sep(a, separator, number);
}

// ---- The twins that free their first argument after joining ----

char *gen_strcat2_free(char *a, const char *b) {
  char *joined = gen_strcat2(a, b);
  free_string(a);
  return joined;
}

char *gen_strncat2_free(char *a, const char *b, size_t n) {
  char *joined = gen_strncat2(a, b, n);
  free_string(a);
  return joined;
}

char *gen_strcat3_free(char *a, const char *b, const char *c) {
  char *joined = gen_strcat3(a, b, c);
  free_string(a);
  return joined;
}

char *gen_strcat_sep_free(char *a, char separator, const char *b) {
  char *joined = gen_strcat_sep(a, separator, b);
  free_string(a);
  return joined;
}

char *gen_strcat4_free(char *s1, const char *s2, const char *s3, const char *s4) {
  char *joined = gen_strcat4(s1, s2, s3, s4);
  free_string(s1);
  return joined;
}

char *gen_strcat5_free(char *s1, const char *s2, const char *s3, const char *s4, const char *s5) {
  char *joined = gen_strcat5(s1, s2, s3, s4, s5);
  free_string(s1);
  return joined;
}

char *gen_strcat6_free(char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                       const char *s6) {
  char *joined = gen_strcat6(s1, s2, s3, s4, s5, s6);
  free_string(s1);
  return joined;
}

char *gen_strcat7_free(char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                       const char *s6, const char *s7) {
  char *joined = gen_strcat7(s1, s2, s3, s4, s5, s6, s7);
  free_string(s1);
  return joined;
}

char *gen_strcat8_free(char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                       const char *s6, const char *s7, const char *s8) {
  char *joined = gen_strcat8(s1, s2, s3, s4, s5, s6, s7, s8);
  free_string(s1);
  return joined;
}

char *gen_strcat9_free(char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                       const char *s6, const char *s7, const char *s8, const char *s9) {
  char *joined = gen_strcat9(s1, s2, s3, s4, s5, s6, s7, s8, s9);
  free_string(s1);
  return joined;
}

char *gen_strcat_int_free(char *a, int value) {
  char *joined = gen_strcat_int(a, value);
  free_string(a);
  return joined;
}

char *gen_strcat_sep_int_free(char *a, char separator, long value) {
  char *joined = gen_strcat_sep_int(a, separator, value);
  free_string(a);
  return joined;
}
