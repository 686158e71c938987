// Target addresses: two 32-bit words read under one process-wide address mode.
//
// Modes: 0 "16bit" (offset = low word bits 0-15), 1 "16bit-16seg" (offset bits 0-15,
// segment bits 16-31 of the low word), 2 "32bit" (the low word; initial mode), 3 "64bit"
// (high:low). The invalid address ("no address") has both words all ones; the tests
// recognise it by the mode's significant part being all ones. Problems are reported through
// the message printer and every operation goes on with a defined result.
#pragma once
#include <stdint.h>

struct gadr {
  uint32_t low;
  uint32_t high;
};

enum {
  GADR_MODE_16BIT = 0,
  GADR_MODE_16BIT_16SEG = 1,
  GADR_MODE_32BIT = 2,
  GADR_MODE_64BIT = 3,
};

// Construction and mode.
gadr *gadr_from_u32(gadr *out, uint32_t v);
gadr gadr_from_u32(uint32_t v);
gadr *gadr_make(gadr *out, uint32_t low, uint32_t high);
void gadr_clear(gadr *out);
gadr *gadr_set_invalid(gadr *out);
gadr *gadr_copy(gadr *dst, const gadr *src);
uint64_t gadr_to_u64(const gadr *a);

// Returns the previous mode. A mode outside the table is stored, and the operations then
// apply the "32bit" rules.
int gadr_set_mode(int mode);
int gadr_get_mode(void);
// The mode whose rules the operations apply: the current mode, or "32bit" for one outside the table.
int gadr_rule_mode(void);
bool gadr_mode_is_16bit(void);
bool gadr_mode_is_16bit_16seg(void);
bool gadr_mode_is_32bit(void);
bool gadr_mode_is_64bit(void);
const char *adr_name_from_mode(int mode);
int gadr_get_mode_for_adr_byte_size(int address_bytes, int segment_bytes);
// Encoding byte: address size in bytes, plus 0x40 for the segmented mode.
uint8_t gadr_encoding_from_mode(int mode);
int gadr_mode_from_encoding(uint8_t encoding);

// Tests.
bool gadr_is_zero(const gadr *a);
bool gadr_is_nonzero(const gadr *a);
bool gadr_is_invalid(const gadr *a);
bool gadr_is_valid(const gadr *a);
bool gadr_is_zero_or_invalid(const gadr *a);
bool gadr_is_valid_nonzero(const gadr *a);
// A value that does not fit the mode gets its high word cleared (and a warning when report).
bool gadr_check_format(gadr *a, bool report);

// Comparisons on the mode's ordering value: the offset ("16bit"), the low word
// ("16bit-16seg", "32bit"; the high word takes no part) or high:low ("64bit").
int gadr_cmp(const gadr *a, const gadr *b);
int gadr_cmp_words(const gadr *a, uint32_t low, uint32_t high);
int gadr_cmp_u32(const gadr *a, uint32_t v);
bool gadr_lt(const gadr *a, const gadr *b);
bool gadr_le(const gadr *a, const gadr *b);
bool gadr_eq(const gadr *a, const gadr *b);
bool gadr_ne(const gadr *a, const gadr *b);
bool gadr_lt_u32(const gadr *a, uint32_t v);
bool gadr_le_u32(const gadr *a, uint32_t v);
// True when b is at or after a, a b far below a counting as wrapped past the top.
bool gadr_le_wrapped(const gadr *a, const gadr *b);
bool gadr_at_or_before(const gadr *a, const gadr *b);
bool gadr_after(const gadr *a, const gadr *b);
void gadr_min(gadr *out, const gadr *a, const gadr *b);
void gadr_max(gadr *out, const gadr *a, const gadr *b);
const gadr *gadr_min_ptr(const gadr *a, const gadr *b);
const gadr *gadr_max_ptr(const gadr *a, const gadr *b);

// Arithmetic wrapping in the mode's width. Out-of-place forms write out; the others change a.
void gadr_sum(gadr *out, const gadr *a, const gadr *b);
void gadr_sum_i32(gadr *out, const gadr *a, int32_t v);
void gadr_sum_u64(gadr *out, const gadr *a, uint64_t v);
void gadr_difference(gadr *out, const gadr *a, const gadr *b);
void gadr_difference_i32(gadr *out, const gadr *a, int32_t v);
void gadr_difference_u64(gadr *out, const gadr *a, uint64_t v);
void gadr_add(gadr *a, const gadr *b);
void gadr_add_i32(gadr *a, int32_t v);
void gadr_add_u64(gadr *a, uint64_t v);
void gadr_sub(gadr *a, const gadr *b);
void gadr_sub_i32(gadr *a, int32_t v);
void gadr_sub_u64(gadr *a, uint64_t v);
bool gadr_add_if_valid(gadr *a, const gadr *b);
bool gadr_add_i32_if_valid(gadr *a, int32_t v);
int32_t gadr_delta_i32(const gadr *a, const gadr *b);
int64_t gadr_delta_i64(const gadr *a, const gadr *b);
// A factor of 0 is reported as an error; division then leaves a unchanged.
void gadr_mul_u32(gadr *a, uint32_t f);
void gadr_div_u32(gadr *a, uint32_t f);
// A negative count changes nothing.
gadr *gadr_shift_left(gadr *a, int n);
gadr *gadr_shift_right(gadr *a, int n);
void gadr_and(gadr *a, const gadr *b);
void gadr_or(gadr *a, const gadr *b);
void gadr_and_u32(gadr *a, uint32_t m);
void gadr_or_u32(gadr *a, uint32_t m);
void gadr_align_down(gadr *a, uint32_t align);
void gadr_align_up(gadr *a, uint32_t align);
void gadr_sign_extend_high(gadr *a);

// Value-returning forms: only gadr_post_inc and gadr_post_dec change their operand.
gadr gadr_plus(const gadr *a, const gadr *b);
gadr gadr_plus_i32(const gadr *a, int32_t v);
gadr gadr_plus_u32(const gadr *a, uint32_t v);
gadr gadr_plus_i64(const gadr *a, int64_t v);
gadr gadr_plus_u64(const gadr *a, uint64_t v);
gadr gadr_minus(const gadr *a, const gadr *b);
gadr gadr_minus_i32(const gadr *a, int32_t v);
gadr gadr_minus_u32(const gadr *a, uint32_t v);
gadr gadr_minus_i64(const gadr *a, int64_t v);
gadr gadr_minus_u64(const gadr *a, uint64_t v);
gadr gadr_masked_u32(const gadr *a, uint32_t m);
gadr gadr_masked_i32(const gadr *a, int32_t m);
gadr gadr_shifted_right(const gadr *a, int n);
gadr gadr_shifted_left(const gadr *a, int n);
gadr gadr_post_inc(gadr *a);
gadr gadr_post_dec(gadr *a);

// Ranges [start, end), possibly wrapping past the top: -1 below, 0 inside, 1 above.
int gadr_range_cmp(const gadr *adr, const gadr *start, const gadr *end);
int gadr_range_cmp_u32(const gadr *adr, uint32_t start, uint32_t end);
int gadr_range_cmp_len_u32(const gadr *adr, const gadr *start, uint32_t length);
int gadr_range_cmp_len_u64(const gadr *adr, const gadr *start, uint64_t length);
int gadr_range_cmp_u32_len(const gadr *adr, uint32_t start, uint32_t length);
bool gadr_in_range(const gadr *adr, const gadr *start, const gadr *end);
bool gadr_below_range(const gadr *adr, const gadr *start, const gadr *end);
bool gadr_above_range(const gadr *adr, const gadr *start, const gadr *end);
void gadr_report_invalid_range(void);

// Text. width counts bytes (0: automatic); separator 0 means none.
// buffer holds at least 20 bytes; returns the number of characters written.
int gadr_format_hex(const gadr *a, char *buffer, int width, char separator);
// New zeroed 56-byte block from gen_calloc_fn; the caller frees it with gen_free_fn.
char *gadr_format_hex_alloc(const gadr *a, int width);
// Scratch-ring texts, valid until the ring reuses the buffer.
char *gadr_format_hex_tmp(const gadr *a, int width, char separator);
const char *gadr_format_hex_tmp_prefixed(const gadr *a, int width, char separator);
const char *gadr_to_string(const gadr *a);
const char *gadr_to_short_string(const gadr *a);

// Reads one hex number ("0x" optional; a group of exactly 8 digits may be followed by '_'
// and up to 8 more digits); returns the end of what was consumed.
const char *gadr_scan_hex(const char *text, uint32_t *low, uint32_t *high);
const char *gadr_scan(const char *text, uint32_t scale, gadr *out);
bool gadr_scan_advance(char **text, uint32_t scale, gadr *out);

// The low nbits of value sign-extended from bit nbits-1; nbits >= 32 returns value,
// nbits <= 0 gives 0.
uint32_t sign_extend(uint32_t value, int nbits);
void gadr_unimplemented_16bit(void);
