// The system's own printf engine.
#pragma once
#include <stdarg.h>
#include <stddef.h>

#include "general/gen_core.h"

// Called once per produced character; a null sink makes the engine only count.
typedef int (*gen_sink_fn)(int character, void *context);
// Error callback of gen_vsnprintf_ex: receives the error word, its result is returned.
typedef int (*gen_format_error_fn)(int error_word);

enum { GEN_FORMAT_ERR_N = 1, GEN_FORMAT_ERR_NULL_STRING = 2, GEN_FORMAT_ERR_WIDE = 3 };

int gen_format_engine(void *context, gen_sink_fn sink, const char *format, va_list *args, int *error_word);
int gen_vformat(void *context, gen_sink_fn sink, const char *format, va_list args);
int gen_vsnprintf_ex(char *buffer, size_t size, const char *format, va_list *args, gen_format_error_fn on_error);
int gen_vsnprintf(char *buffer, size_t size, const char *format, va_list args);
int gen_snprintf(char *buffer, size_t size, const char *format, ...) GEN_PRINTF(3, 4);
int gen_vsprintf(char *buffer, const char *format, va_list args);
int gen_sprintf(char *buffer, const char *format, ...) GEN_PRINTF(2, 3);
// New string from gen_calloc_fn.
char *gen_vasprintf(const char *format, va_list args);
char *gen_asprintf(const char *format, ...) GEN_PRINTF(1, 2);
