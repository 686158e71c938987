// String functions. Every returned string is new memory from gen_calloc_fn.
#pragma once
#include <stddef.h>

char *gen_strdup(const char *string);
char *gen_strndup(const char *string, size_t n);
char *gen_strcat2(const char *a, const char *b);
