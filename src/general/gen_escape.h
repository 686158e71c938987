// C escapes, quoting of words, hexadecimal text, a 32-bit CRC and byte order.
// Every returned string is new memory from gen_calloc_fn, freed by the caller with gen_free_fn.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Decodes one plain character or backslash escape at *position and advances past it.
// A backslash at the end gives NUL with the position left at the terminator; at the
// terminator itself the result is NUL and the position does not move.
char gen_unescape_char(const char **position);
inline char gen_unescape_char(char **position) {
  return gen_unescape_char(const_cast<const char **>(position));
}

// quote (when not 0), the text with backslash, '"' and '\'' escaped (and, with c_escapes,
// control characters as C escapes), quote again. Null for null.
char *gen_escape_string(const char *text, char quote, bool c_escapes);
char *gen_dquote(const char *text);
char *gen_squote(const char *text);
char *gen_escape_c(const char *text);

// Drops every occurrence of quote and, with decode, decodes escapes (an escaped quote stays).
char *gen_unquote_with(const char *text, char quote, bool decode);
// Unquotes with the text's first character when it is a quote, else decodes only.
char *gen_unquote(const char *text);
char *gen_unquote_single(const char *text);
char *gen_unquote_double(const char *text);
char *gen_unescape_string(const char *text);

// The text contains a space or a double quote; false for null.
bool gen_has_blank_or_quote(const char *text);
// With escapes: gen_dquote when the text holds a blank or a double quote, else a copy.
// Without: a single POSIX shell word: the text itself when it holds only characters no shell
// treats specially, else the text in single quotes with each ' written as '\''.
char *gen_quote_if_needed(const char *text, bool escape);
// '...' loses its quotes (nothing decoded), "..." goes through gen_unquote, else a copy.
char *gen_strip_quotes(const char *text);

// 2n lower-case hexadecimal digits, each byte low nibble first.
char *gen_hex_encode(const void *bytes, size_t n);
// 0-15 for a hexadecimal digit, -1 otherwise. Inline: number parsers call it per digit.
inline int gen_hex_digit_value(int character) {
  if (character >= '0' && character <= '9')
    return character - '0';
  if (character >= 'a' && character <= 'f')
    return character - 'a' + 10;
  if (character >= 'A' && character <= 'F')
    return character - 'A' + 10;
  return -1;
}
// Inverse of gen_hex_encode: *length becomes half the text's length (an odd final digit is
// ignored); null for a non-hexadecimal digit and for an empty result.
unsigned char *gen_hex_decode(const char *text, size_t *length);

// CRC over the bytes, most significant bit first, no reflection and no final XOR; the caller
// sets the initial register. Stores and returns the register.
uint32_t gen_crc32_poly(const void *bytes, size_t n, uint32_t *crc, uint32_t polynomial);
// gen_crc32_poly with the polynomial 0x10211021.
uint32_t gen_crc32(const void *bytes, size_t n, uint32_t *crc);

bool gen_put_u32(uint32_t value, void *destination, bool big_endian);
bool gen_get_u32(const void *source, uint32_t *value, bool big_endian);
// Reverses the bytes of every unit in place; reports an error and changes nothing when the
// buffer is null or unit_size does not divide buf_size.
bool gen_switch_endian(void *buffer, size_t buf_size, size_t unit_size);
uint16_t gen_swap16(uint32_t value);
uint32_t gen_swap32(uint32_t value);
