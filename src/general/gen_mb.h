// Characters of the current locale: the cached maximum character length, character lengths and
// whole-character prefixes of byte-limited texts, wide lengths and reversal.
//
// Texts are NUL-terminated; null texts are handled as each declaration says. Limits are in bytes.
// New strings come from gen_calloc_fn.
#pragma once
#include <stddef.h>
#include <stdint.h>

// setlocale that also refreshes the cached maximum character length.
char *gen_setlocale(int category, const char *locale);
// The cached maximum character length in bytes (8 until gen_setlocale changes it).
int gen_mb_cur_max(void);
bool gen_is_high_byte(int byte);
// Length of the character at the position: -1 for null, 0 at the terminator, 1 for an
// invalid sequence.
int gen_mbchar_len(const char *position);

enum {
  GEN_MB_FIT = 0,    // the longest prefix that leaves room for a terminator within the limit
  GEN_MB_FLOOR = 1,  // the longest prefix that ends within the limit
  GEN_MB_CEIL = 2,   // the end of the character that holds byte `limit`
};
// Result of the number-returning wrappers for a null text (0xF0000000 as a 32-bit int).
constexpr int GEN_MB_NULL_RESULT = -0x10000000;

// Walks whole characters of text up to a byte limit in the given mode; returns the position
// reached and, through each non-null pointer, its byte offset, the number of whole characters
// before it and the length of the last character examined. Null for a null text.
const char *gen_mb_locate(const char *text, int limit, int mode, bool stop_at_invalid, int *offset,
                          int *count, int *last_length);

const char *gen_mb_prefix_fit(const char *text, int limit);
const char *gen_mb_prefix_floor(const char *text, int limit);
const char *gen_mb_prefix_ceil(const char *text, int limit);
int gen_mb_offset_fit(const char *text, int limit);
int gen_mb_offset_floor(const char *text, int limit);
int gen_mb_offset_ceil(const char *text, int limit);
int gen_mb_count_fit(const char *text, int limit);
int gen_mb_count_floor(const char *text, int limit);
int gen_mb_count_ceil(const char *text, int limit);
int gen_mb_charlen_fit(const char *text, int limit);
int gen_mb_charlen_floor(const char *text, int limit);
int gen_mb_charlen_ceil(const char *text, int limit);

// Number of characters of a NUL-terminated string of 16-bit characters; 0 for null.
size_t gen_wstrlen(const uint16_t *string);
// New string with the characters of text in reverse order; null for null or empty text
// and when the text cannot be converted.
char *gen_str_reverse(const char *text);
