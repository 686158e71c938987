// Splitting and joining at separator characters, wrapping to a width, tab columns and line counts.
//
// Arrays are new null-terminated arrays of new strings (gen_calloc_fn), freed by the caller with
// gen_strarray_free (or element by element); their count does not include the null entry. A null
// text gives a null result. Widths and columns count characters; a tab advances the column to the
// next tab stop (column + width - column % width), any other character by one.
#pragma once

// The pieces between separator characters: n separators give n + 1 pieces, empty ones included.
char **gen_split(const char *text, const char *separators, int *count);
char **gen_split_char(const char *text, char separator, int *count);
// The first n elements (n -1: up to the null entry) joined with separator (null: none), with one
// more separator at the end when separator_at_end; null for a null array or no elements.
char *gen_join(char *const *array, int n, const char *separator, bool separator_at_end);

// Where to cut the text so that its first piece is shorter than width, stepping from word end to
// word end (gen_word_end); at least one word, the end of the text at most.
const char *gen_word_break(const char *text, int width, const char *separators, int count);
// Lines cut at word ends: the first shorter than first_width, the others than width. Null separators
// mean " \t"; a count below 0 is the set's length. With skip_blanks the blanks that begin each further
// line are dropped. *n is the number of lines; null for no text.
char **gen_wrap_words(const char *text, int first_width, int width, const char *separators, int count,
                      bool skip_blanks, int *n);
// gen_wrap_words for every piece of the text between LF and CR characters (an empty piece gives an
// empty line); all lines in order, *n of them.
char **gen_wrap_text(const char *text, int first_width, int width, const char *separators, int count,
                     bool skip_blanks, int *n);

// Number of LF among the first length characters (-1: all); *column (when given) is the number of
// characters after the last LF, or after the start. Null: 0 and column 0.
int gen_count_newlines(const char *text, int length, int *column);
// Copy with tabs replaced by spaces to the next tab stop (with leading_only, only in the leading run
// of blanks). A width of 0 or below gives a plain copy.
char *gen_expand_tabs(const char *text, int width, bool leading_only);
// Display column after the first index characters (at most length; -1: the whole text). An index
// below 1, a null text or a width below 2 gives the index.
int gen_column_of(const char *text, int length, int index, int width);
// The number of characters that reach the display column; with before, a column inside a tab gives
// the index of that tab. A column below 1, a null text or a width below 2 gives the column. Past the
// text's end each further column counts as one character.
int gen_index_of_column(const char *text, int length, int column, int width, bool before);
