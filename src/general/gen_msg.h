// The message printer: one line per diagnostic on standard error.
#pragma once
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

#include "general/gen_core.h"
#include "general/gen_format.h"  // gen_aprintf and gen_vaprintf

// Kinds 0 to 6 index gen_error_count and the prefix tables. GEN_MSG_ERRNO is no kind of its own
// but is added to one to append the errno text.
enum {
  GEN_MSG_PLAIN = 0,
  GEN_MSG_DISASTER = 1,
  GEN_MSG_FATAL = 2,
  GEN_MSG_ERROR = 3,
  GEN_MSG_WARNING = 4,
  GEN_MSG_INFO = 5,
  GEN_MSG_RAW = 6,
  GEN_MSG_ERRNO = 100,
};

typedef int (*gen_message_fn_t)(int kind, const char *format, va_list args);
typedef int (*gen_vprintf_fn_t)(const char *format, va_list args);

// Replaceable hooks. gen_domessage does the counting, so a function put in its place has to count
// itself or call on to it.
extern gen_message_fn_t gen_message_fn;
extern gen_message_fn_t gen_raw_message_fn;
extern gen_vprintf_fn_t gen_vprintf_fn;
extern unsigned char use_morvel_prefixes;
extern unsigned gen_error_count[7];
extern unsigned gen_error_total;

int gen_domessage(int kind, const char *format, va_list args);
int gen_error(const char *format, ...) GEN_PRINTF(1, 2);
int gen_warning(const char *format, ...) GEN_PRINTF(1, 2);
int gen_info(const char *format, ...) GEN_PRINTF(1, 2);
int gen_perror(const char *format, ...) GEN_PRINTF(1, 2);
// A raw message through gen_raw_message_fn.
int gen_raw_message(const char *format, ...) GEN_PRINTF(1, 2);
// A raw message through gen_message_fn instead of gen_raw_message_fn.
int gen_raw_message2(const char *format, ...) GEN_PRINTF(1, 2);

// Returns the characters actually written, or -1 for a null stream or format.
int gen_vfprintf(FILE *stream, const char *format, va_list args);
int gen_fprintf(FILE *stream, const char *format, ...) GEN_PRINTF(2, 3);
int gen_vprintf_stderr(const char *format, va_list args);
int gen_printf_stderr(const char *format, ...) GEN_PRINTF(1, 2);
// The letter is 'x' or 'd'. The buffer needs 21 bytes for the longest decimal value: a sign, 19
// digits and the terminator.
char *gen_str64(char *buffer, int64_t value, char letter);
