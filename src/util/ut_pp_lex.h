// Lexical functions shared by the configuration reader, its preprocessor and the expression
// evaluator. They read NUL-terminated text and never look past the terminator; scan functions
// return the end of what they recognise (the start when nothing matched). Functions that copy
// return new memory from gen_calloc_fn, freed by the caller with gen_free_fn.
#pragma once
#include <stdint.h>

const char *ut_skip_blanks(const char *text);  // first character that is not a space or tab
const char *ut_trim_end(const char *text);     // end of the text less trailing spaces and tabs
// Where a '#' comment starts outside quoted parts, less the blanks before it; else the end.
const char *ut_strip_comment(const char *text);

bool ut_is_path_word_start(int c);  // letter, digit, '_' or '"'
// End of a path word (letters, digits, '_', '/'); a quoted word runs to its closing quote
// (included), a LF or the end.
const char *ut_scan_path_word(const char *text);
// Copy of the path word at text (without quotes); *end receives its end when end is not null.
char *ut_copy_path_word(const char *text, const char **end);

bool ut_is_ident_start(int c);  // letter or '_'
const char *ut_scan_ident(const char *text);
char *ut_copy_ident(const char *text, const char **end);

// The escape letter of a character ('n' for LF, '"' for '"', ...), or 0 when it has none.
int ut_c_escape_char(int c);
bool ut_is_quote(int c);
// End of the quoted string at text: after its closing quote, or the end of the text.
const char *ut_scan_quoted(const char *text);
// Decoded copy of the quoted string at text and its end; null when text does not start with '"'.
char *ut_copy_unquoted(const char *text, const char **end);
// Decodes the quoted string at text in place (the result is never longer) and returns text.
char *ut_unquote(char *text);
// The value as a C string literal in double quotes; null for null.
char *ut_quote_c_string(const char *value);

bool ut_is_digit(int c);
// Numbers with C base prefixes (0x hexadecimal, leading 0 octal), read as unsigned 64-bit values.
const char *ut_scan_number(const char *text);
uint64_t ut_parse_number(const char *text, const char **end);
const char *ut_scan_hex(const char *text);
uint64_t ut_parse_hex(const char *text, const char **end);
// A number followed by an optional 'K', 'M' or 'G' (upper case), scaling by 2^10, 2^20, 2^30.
const char *ut_scan_size(const char *text);
uint64_t ut_parse_size(const char *text, const char **end);
