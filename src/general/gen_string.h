// String functions over NUL-terminated byte strings.
//
// Every returned string is new memory from gen_calloc_fn, owned by the caller and freed with
// gen_free_fn. A null string is accepted where the comment says what a null gives; elsewhere
// arguments must be non-null. Case folding is ASCII only ('A'-'Z' <-> 'a'-'z'). Ordering
// comparisons take characters as signed bytes, so bytes 0x80-0xFF order before ASCII and before
// the terminator.
//
// Counts are size_t. Where a count can be "negative" (gen_strndup, gen_strncat2, gen_strncmp,
// gen_strncasecmp), a value above PTRDIFF_MAX is taken as a negative int that was converted.
#pragma once
#include <stddef.h>
#include <stdint.h>

// ---- Character classes (an int or a byte; a negative value is taken as its byte) ----
int gen_isspace(int c);           // space, tab, LF, CR, FF (not VT)
int gen_isalnum(int c);           // ASCII letter or digit
int gen_isupper(int c);           // 'A'-'Z'
int gen_isblank(int c);           // space or tab
int gen_is_delim_char(int c);     // ';', <= 32, >= 127
int gen_is_blank_char(int c);     // 2 for tab, LF, space; else 0
int gen_is_path_sep(int c);       // '/' or '\\'
int gen_is_word_char(int c);      // ASCII letter, digit, '$', byte >= 0x80
int gen_is_operator_char(int c);  // 9 for = > < : ! + - * / | &; else 0
// 0 identifier character (letters, '_', digits, '$', bytes >= 0x80), 2 tab/LF/space, -1 NUL,
// 3 anything else.
int gen_ident_char_class(int c);
// Class of `current` in a token stream, judged by its neighbours:
// 0 end, 1 word, 2 blank, 3 ';', 4 ',', 5 '(', 6 '{', 7 '[', 8 escape, 9 '-', 10 comment mark,
// 12 empty bracket pair, 13 other.
int gen_token_char_class(int previous, int current, int next, int escapes, int comments);
bool gen_is_blank_string(const char *string);  // only spaces and tabs; "" true, null false
int gen_utf8_bom_len(const char *string);      // 3 after EF BB BF, else 0 (null 0)

// ---- Length and comparison ----
// The length as an int; a length beyond INT_MAX is reported through gen_error and cut.
int gen_strlen(const char *string);
// Equality: a null equals only a null.
bool gen_streq(const char *a, const char *b);
bool gen_strequal(const char *a, const char *b);  // caseless
// Equality of at most `count` characters (true also when both end together before).
bool gen_strneq(const char *a, const char *b, size_t count);
bool gen_strncaseeq(const char *a, const char *b, size_t count);
// Ordering: -1, 0 or 1; null taken as "".
int gen_strcmp(const char *a, const char *b);
int gen_strcasecmp(const char *a, const char *b);
// Ordering of at most `count` characters; a count below 1 gives 0.
int gen_strncmp(const char *a, const char *b, size_t count);
int gen_strncasecmp(const char *a, const char *b, size_t count);

// ---- Prefix, suffix and search ----
// A null prefix is true; a null string with a prefix is false.
bool gen_strprefix(const char *string, const char *prefix);
bool gen_strcaseprefix(const char *string, const char *prefix);
// True as soon as `count` characters of the prefix have matched.
bool gen_strnprefix(const char *string, const char *prefix, size_t count);
bool gen_strncaseprefix(const char *string, const char *prefix, size_t count);
// A null suffix is true; a null string, or a suffix longer than the string, false.
bool gen_strsuffix(const char *string, const char *suffix);
// First occurrence or null; null for null arguments; an empty part is never found.
char *gen_strstr(const char *string, const char *part);
// Caseless first occurrence; null for null arguments or an empty string; an empty part is found
// at the start.
char *gen_strcasestr(const char *string, const char *part);
// Last occurrence or null; null for null arguments; an empty part is found at the terminator.
char *gen_strrstr(const char *string, const char *part);
char *gen_strrcasestr(const char *string, const char *part);

// ---- Letter case and copies ----
// 0 only upper-case letters, 1 only lower-case, 2 both, 3 no letters or null.
int gen_letter_case(const char *string);
char *gen_strlower_dup(const char *string);  // null for null
char *gen_strupper_dup(const char *string);  // null for null
char *gen_strdup(const char *string);        // null for null
// A zeroed block of n + 1 bytes holding the characters up to n or the terminator; null for a
// null string or a negative n.
char *gen_strndup(const char *string, size_t n);
// The copy, then `old` is freed (when not null).
char *gen_strdup_free(char *old, const char *string);
char *gen_strndup_free(char *old, const char *string, size_t n);
// Stores a copy of `string` and frees the old one, unless *slot already is that very pointer.
void gen_strassign(char **slot, const char *string);
// Always stores gen_strndup(string, n) and frees the old one.
void gen_strnassign(char **slot, const char *string, size_t n);

// ---- Concatenation (each returns a new string) ----
// a null or empty: copy of b (null when b is null); b null or empty: copy of a; else a b.
char *gen_strcat2(const char *a, const char *b);
// a null or empty: gen_strndup(b, n); b null or n below 1: copy of a; else a and at most n of b.
char *gen_strncat2(const char *a, const char *b, size_t n);
// A null part is skipped (gen_strcat2 of the other two).
char *gen_strcat3(const char *a, const char *b, const char *c);
// a null: copy of b; separator 0: gen_strcat2; b null: copy of a; else a, separator, b.
char *gen_strcat_sep(const char *a, char separator, const char *b);
// Nulls taken as ""; always a new string.
char *gen_strcat4(const char *s1, const char *s2, const char *s3, const char *s4);
char *gen_strcat5(const char *s1, const char *s2, const char *s3, const char *s4, const char *s5);
char *gen_strcat6(const char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                  const char *s6);
char *gen_strcat7(const char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                  const char *s6, const char *s7);
char *gen_strcat8(const char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                  const char *s6, const char *s7, const char *s8);
char *gen_strcat9(const char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                  const char *s6, const char *s7, const char *s8, const char *s9);
char *gen_strcat_int(const char *a, int value);                       // gen_strcat2(a, "%d")
char *gen_strcat_sep_int(const char *a, char separator, long value);  // gen_strcat_sep(a, sep, "%ld")

// The same, each freeing its first argument after joining.
char *gen_strcat2_free(char *a, const char *b);
char *gen_strncat2_free(char *a, const char *b, size_t n);
char *gen_strcat3_free(char *a, const char *b, const char *c);
char *gen_strcat_sep_free(char *a, char separator, const char *b);
char *gen_strcat4_free(char *s1, const char *s2, const char *s3, const char *s4);
char *gen_strcat5_free(char *s1, const char *s2, const char *s3, const char *s4, const char *s5);
char *gen_strcat6_free(char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                       const char *s6);
char *gen_strcat7_free(char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                       const char *s6, const char *s7);
char *gen_strcat8_free(char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                       const char *s6, const char *s7, const char *s8);
char *gen_strcat9_free(char *s1, const char *s2, const char *s3, const char *s4, const char *s5,
                       const char *s6, const char *s7, const char *s8, const char *s9);
char *gen_strcat_int_free(char *a, int value);
char *gen_strcat_sep_int_free(char *a, char separator, long value);

// ---- Destructive tokenisers (cut `string` in place; *rest gets the text after the cut) ----
// Skips leading delimiters; returns the token or null when it is empty; *rest is null when the
// string ended. A null string gives null and leaves *rest alone. An empty set: whole string.
char *gen_strtok(char *string, const char *delimiters, char **rest);
// Does not skip delimiters (a token may be empty). A null or empty string gives null with *rest
// left alone; an empty set gives null with a null *rest.
char *gen_strsep(char *string, const char *delimiters, char **rest);

// ---- Command-line words ----
// The next word of `line`, up to the first space outside double quotes, as a new string in
// *word (enclosing quotes removed, at most twice; backslash escapes kept as written). *rest is
// after the stopping space, or null at the end of the line. Leading spaces are not skipped.
void gen_next_arg(const char *line, char **word, const char **rest);

// ---- URL pieces (the separator is the first "://"; a null text has none) ----
bool gen_is_url(const char *text);
// Just after "://", with *length up to the next '/' or the end; null (and 0) without separator.
const char *gen_url_host(const char *text, size_t *length);
char *gen_url_host_dup(const char *text);
const char *gen_url_path(const char *text);  // the host's '/' or end, or null
char *gen_url_scheme(const char *text);      // copy of the text before "://", or null

// ---- Quoting decision: 0 none, 34 double quote, 39 single quote ----
int gen_quote_char_for(const char *string);

// ---- Wildcard matching and hashes ----
// '*' any run, '?' any one character; the text is taken by its length, bounded by its terminator
// (a length past the end reads no further). A pattern character that equals the text character
// always matches just that character (also '*' and '?'). A null pattern or text counts as "".
bool gen_wildcard_match(const char *pattern, const char *text, size_t text_length, int case_sensitive);
// Hash of all characters (up to 9) or of nine sampled ones; top bit clear.
uint32_t gen_strhash(const char *bytes, size_t length);
// Hash of all characters, padded with spaces to at least nine; top bit clear.
uint32_t gen_strhash_padded(const char *bytes, size_t length);
