#include "general/gen_string.h"

#include <string.h>

#include "general/gen_core.h"

char *gen_strdup(const char *string) { return string ? gen_strndup(string, strlen(string)) : nullptr; }

char *gen_strndup(const char *string, size_t n) {
  if (!string)
    return nullptr;
  size_t len = strnlen(string, n);
  char *copy = gen_new_array<char>(len + 1);
  memcpy(copy, string, len);
  return copy;
}

char *gen_strcat2(const char *a, const char *b) {
  size_t la = a ? strlen(a) : 0, lb = b ? strlen(b) : 0;
  char *joined = gen_new_array<char>(la + lb + 1);
  if (la)
    memcpy(joined, a, la);
  if (lb)
    memcpy(joined + la, b, lb);
  return joined;
}
