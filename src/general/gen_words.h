// Word tokenising: the next word of a line, command lines, number and yes/no words.
//
// A separator set is a string and a count of its characters to use; in gen_word_end and the
// functions built on it a count below 0 (or a null set) means the blanks " \t". Space and tab are
// always skipped between words; CR and LF always end a word. A separator character is a word of its
// own. A word that begins with '"' runs to the next unescaped '"' (or the end of the text), so it may
// hold separators. Returned strings and arrays are new memory (gen_calloc_fn) owned by the caller; a
// null text gives a null result. Result positions point into the caller's text.
#pragma once
#include <stdint.h>

// End of the word at the start of text: text itself for a null or empty text.
const char *gen_word_end(const char *text, const char *separators, int count);
// Copy of the word at the start of text (with unquote, a quoted word loses its quotes and has its
// escapes decoded); null for an empty word. *end (when given) is the word's end.
char *gen_word_copy(const char *text, const char *separators, int count, const char **end, bool unquote);
// Skips blanks, copies the next word and skips the blanks after it; *rest is the next word's start.
// At the end of the text: null, *rest at the end.
char *gen_next_word(const char *text, const char *separators, int count, const char **rest, bool unquote);
inline char *gen_next_word(char *text, const char *separators, int count, char **rest, bool unquote) {
  return gen_next_word(text, separators, count, const_cast<const char **>(rest), unquote);
}
// gen_next_word with the blanks as separators and unquoting.
char *gen_next_blank_word(const char *text, const char **rest);

// The first word (returned; first_separators) and the following words (other_separators), both
// sets " \t" when null. *argv gets a null-terminated array of the following words (null when there
// is none), *argc their number. Without unquote a quoted word loses one surrounding pair of quotes
// and keeps its escapes. With both argc and argv null only the first word is read.
char *gen_split_command(const char *text, int *argc, char ***argv, const char *first_separators,
                        const char *other_separators, bool unquote);

// The next C integer literal (decimal, 0x hexadecimal, leading-0 octal; 32-bit unsigned reading)
// with optional suffix letters u, l, U, L. *failed is false when the number is followed by the end,
// a blank, CR or LF: *rest then points behind the blanks after it. Otherwise *failed is true and
// *rest points at the end of the digits. The two ints are unused.
uint32_t gen_next_number(const char *text, int unused1, int unused2, const char **rest, bool *failed);
// 1 for yes/y/true/t/on or a nonzero number, 0 for no/n/false/f/off or zero (words in any ASCII
// case, after leading blanks, compared whole); -1 otherwise and for null.
int gen_parse_bool(const char *text);
// Copy without one surrounding pair of quote (quote 0: the text's first character); a plain copy
// when the text is shorter than 2 or is not so enclosed.
char *gen_strip_quote_pair(const char *text, char quote);
// '.', '/', ':', '\\', '_' and word characters (letters, digits, '$', bytes 0x80 and above).
bool gen_is_path_word_char(int c);
