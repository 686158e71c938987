// The system's own printf engine.
//
// Length forms read each argument by its host type: "l" long, "ll", "L", "j" and "I64" 64 bits,
// "z" size_t, "t" ptrdiff_t, "I" alone 32 bits, "h" short, "hh" char. Floating conversions take a
// double ("L": a long double, converted). "%p" prints the full pointer in hexadecimal, no prefix.
#pragma once
#include <stdarg.h>
#include <stddef.h>

#include "general/gen_core.h"

// Called once per produced character (as an unsigned byte); a null sink makes the engine only count.
typedef int (*gen_sink_fn)(int character, void *context);
// Error callback of gen_vsnprintf_ex: receives the error word, its result is returned.
typedef int (*gen_format_error_fn)(int error_word);

// Error words: "%n" met, null "%s" argument, wide text that the locale cannot convert.
enum { GEN_FORMAT_ERR_N = 1, GEN_FORMAT_ERR_NULL_STRING = 2, GEN_FORMAT_ERR_WIDE = 3 };

// Returns the count of produced characters, or -1. With an error word, "%n" and a null "%s" end the
// call with -1; without one, "%n" stores the count and a null string prints "(null)". Unconvertible
// wide text always ends it with -1. The argument list advances as arguments are taken.
int gen_format_engine(void *context, gen_sink_fn sink, const char *format, va_list *args, int *error_word);
// Leaves `args` itself untouched, so a caller may format the same list again.
int gen_vformat(void *context, gen_sink_fn sink, const char *format, va_list args);
// Writes at most size - 1 characters and a terminator when size > 0 (size 0: buffer may be null);
// returns the full length, or the callback's result for a non-zero error word.
int gen_vsnprintf_ex(char *buffer, size_t size, const char *format, va_list *args,
                     gen_format_error_fn on_error);
int gen_vsnprintf(char *buffer, size_t size, const char *format, va_list args);
int gen_snprintf(char *buffer, size_t size, const char *format, ...) GEN_PRINTF(3, 4);
// Unbounded; terminated; returns the length.
int gen_vsprintf(char *buffer, const char *format, va_list args);
int gen_sprintf(char *buffer, const char *format, ...) GEN_PRINTF(2, 3);
// New string from gen_calloc_fn; null (reported) for a null format, null when the engine fails.
char *gen_vasprintf(const char *format, va_list args);
char *gen_asprintf(const char *format, ...) GEN_PRINTF(1, 2);
// New string from the standard allocator (malloc; the default free hook releases it), where
// gen_asprintf uses gen_calloc_fn.
char *gen_vaprintf(const char *format, va_list args);
char *gen_aprintf(const char *format, ...) GEN_PRINTF(1, 2);
