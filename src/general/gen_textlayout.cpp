// Splitting, joining, wrapping and tab columns of text.
#include "general/gen_textlayout.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_string.h"
#include "general/gen_words.h"

namespace {

// A null-terminated array under construction.
struct LineArray {
  // Stays null until the first push, so a result without entries is a null pointer with count 0,
  // not an array holding just a terminator.
  char **items = nullptr;
  int count = 0;

  void push(char *line) {
    // Two more than the old count: one slot for the new line and one for the null terminator,
    // which is rewritten on each push. The array takes over the pushed string without copying it.
    items = gen_resize_array(items, static_cast<size_t>(count) + 2);
    items[count++] = line;
    items[count] = nullptr;
  }
  void push_n(const char *start, size_t n) { push(gen_strndup(start, n)); }
  char **finish(int *n) {
    if (n)
      *n = count;
    return items;
  }
};

// Moves to the next multiple of width, by at least one column: with width 8, column 3 goes to 8
// and column 8 to 16. The width must not be 0.
int next_tab_stop(int column, int width) { return column + width - column % width; }
int advance_column(int column, char c, int width) {
  return c == '\t' ? next_tab_stop(column, width) : column + 1;
}

const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t')
    ++p;
  return p;
}

// The characters to look at: length -1 (or any negative) is the whole text.
size_t text_span(const char *text, int length) {
  // The text must be NUL-terminated even when a length is given, because the length is cut to
  // strlen.
  size_t n = strlen(text);
  return length < 0 || static_cast<size_t>(length) > n ? n : static_cast<size_t>(length);
}

}  // namespace

char **gen_split(const char *text, const char *separators, int *count) {
  LineArray pieces;
  if (!text)
    return pieces.finish(count);
  const char *start = text;
  for (const char *p = text;; ++p) {
    // Each separator ends a piece, so neighbouring ones give empty pieces: "a,,b" split at a comma
    // is "a", "", "b". An empty text gives one empty piece, and null separators leave the text
    // whole.
    bool separator = *p && separators && strchr(separators, *p);
    if (!separator && *p)
      continue;
    pieces.push_n(start, static_cast<size_t>(p - start));
    if (!*p)
      break;
    start = p + 1;
  }
  return pieces.finish(count);
}

char **gen_split_char(const char *text, char separator, int *count) {
  char set[2] = {separator, '\0'};
  return gen_split(text, set, count);
}

char *gen_join(char *const *array, int n, const char *separator, bool separator_at_end) {
  if (!array)
    return nullptr;
  if (n < 0)
    for (n = 0; array[n]; ++n) {
    }
  if (n == 0)
    return nullptr;
  if (!separator)
    separator = "";
  size_t sep_len = strlen(separator);
  // One byte for the NUL plus texts and separators: "a" and "b" joined by ", " need 1 + 1 + 1 + 2
  // = 5 bytes, or 7 with a separator at the end. A null entry counts as empty text but keeps its
  // separator.
  size_t total = 1 + (separator_at_end ? sep_len : 0);
  for (int i = 0; i < n; ++i)
    total += (array[i] ? strlen(array[i]) : 0) + (i ? sep_len : 0);
  char *out = static_cast<char *>(gen_calloc_fn(total, 1));
  char *p = out;
  for (int i = 0; i < n; ++i) {
    if (i) {
      memcpy(p, separator, sep_len);
      p += sep_len;
    }
    size_t len = array[i] ? strlen(array[i]) : 0;
    memcpy(p, array[i] ? array[i] : "", len);
    p += len;
  }
  if (separator_at_end)
    memcpy(p, separator, sep_len);
  return out;
}

const char *gen_word_break(const char *text, int width, const char *separators, int count) {
  if (!text)
    return text;
  const char *cut = text;
  while (*cut) {
    const char *end = gen_word_end(cut, separators, count);
    // The line stops before the piece that would reach width, so with width 10 and pieces ending
    // at 6 and 10 the cut is at 6. A first piece that is too long is returned whole, since cutting
    // at text would leave gen_wrap_words without progress.
    if (end - text >= width)
      return cut == text ? end : cut;
    cut = end;
  }
  return cut;
}

char **gen_wrap_words(const char *text, int first_width, int width, const char *separators, int count,
                      bool skip_blanks_flag, int *n) {
  LineArray lines;
  if (!text)
    return lines.finish(n);
  if (!separators)
    separators = " \t";
  if (count < 0)
    count = gen_strlen(separators);
  const char *p = text;
  int line_width = first_width;
  while (*p) {
    const char *cut = gen_word_break(p, line_width, separators, count);
    lines.push_n(p, static_cast<size_t>(cut - p));
    // Blanks at the break are dropped from the start of the next line. Blanks that open the text
    // are kept, as nothing is skipped before the first line.
    p = skip_blanks_flag ? skip_blanks(cut) : cut;
    line_width = width;
  }
  return lines.finish(n);
}

char **gen_wrap_text(const char *text, int first_width, int width, const char *separators, int count,
                     bool skip_blanks_flag, int *n) {
  LineArray lines;
  if (!text)
    return lines.finish(n);
  int piece_count = 0;
  char **pieces = gen_split(text, "\n\r", &piece_count);
  for (int i = 0; i < piece_count; ++i) {
    // gen_wrap_words yields no lines for an empty text, so blank lines are added here to survive
    // the wrapping.
    if (!*pieces[i]) {
      lines.push(gen_strdup(""));
      continue;
    }
    int wrapped_count = 0;
    char **wrapped =
        gen_wrap_words(pieces[i], first_width, width, separators, count, skip_blanks_flag, &wrapped_count);
    // The strings move into lines, so just the array that carried them is freed. As the call above
    // runs once per piece, first_width applies to the first line of each piece.
    for (int k = 0; k < wrapped_count; ++k)
      lines.push(wrapped[k]);
    gen_free_fn(wrapped);
  }
  gen_strarray_free(&pieces, &piece_count);
  return lines.finish(n);
}

int gen_count_newlines(const char *text, int length, int *column) {
  if (column)
    *column = 0;
  if (!text)
    return 0;
  size_t span = text_span(text, length);
  int lines = 0;
  size_t line_start = 0;
  for (size_t i = 0; i < span; ++i) {
    if (text[i] == '\n') {
      ++lines;
      line_start = i + 1;
    }
  }
  // The column counts characters after the last newline within the span: "ab\ncd" gives 1 line and
  // column 2, and with length 3 column 0.
  if (column)
    *column = static_cast<int>(span - line_start);
  return lines;
}

char *gen_expand_tabs(const char *text, int width, bool leading_only) {
  if (!text)
    return nullptr;
  const char *stop = leading_only ? skip_blanks(text) : text + strlen(text);
  const char *first_tab = static_cast<const char *>(memchr(text, '\t', static_cast<size_t>(stop - text)));
  // A width of 0 has no tab stops: a plain copy rather than a division by zero.
  if (width <= 0 || !first_tab)
    return gen_strdup(text);
  size_t tabs = 0;
  for (const char *p = text; p < stop; ++p)
    tabs += *p == '\t';
  // An upper bound, as a tab becomes at most width blanks: "a\tb" with width 4 reserves 4 + 3 + 1
  // = 8 bytes, and the result "a   b" uses 6.
  size_t size = gen_checked_product(tabs, static_cast<size_t>(width)) + strlen(text) + 1;
  char *out = static_cast<char *>(gen_calloc_fn(size, 1));
  size_t k = 0;
  int column = 0;
  for (const char *p = text; p < stop; ++p) {
    int next = advance_column(column, *p, width);
    if (*p == '\t')
      for (int i = column; i < next; ++i)
        out[k++] = ' ';
    else
      out[k++] = *p;
    column = next;
  }
  // Copies what lies past the expanded part, tabs included, together with the NUL. Without
  // leading_only this is just the NUL.
  strcpy(out + k, stop);
  return out;
}

int gen_column_of(const char *text, int length, int index, int width) {
  if (index < 1 || !text || width < 2)
    return index;
  size_t span = text_span(text, length);
  if (static_cast<size_t>(index) < span)
    span = static_cast<size_t>(index);
  int column = 0;
  // Adds up the columns of the characters before index: in "a\tb" with width 8, index 2 gives
  // column 8, because the tab at column 1 reaches to 8.
  for (size_t i = 0; i < span; ++i)
    column = advance_column(column, text[i], width);
  return column;
}

int gen_index_of_column(const char *text, int length, int column, int width, bool before) {
  if (column < 1 || !text || width < 2)
    return column;
  size_t span = text_span(text, length);
  int current = 0;
  for (size_t i = 0; i < span; ++i) {
    int next = advance_column(current, text[i], width);
    // In "a\tb" with width 8, column 5 falls inside the tab: the result is 1, the tab itself, with
    // before, and otherwise 2. Column 8 is exactly the tab's end and gives 2 either way.
    if (next >= column)
      return static_cast<int>(i) + (before && text[i] == '\t' && next > column ? 0 : 1);
    current = next;
  }
  // Past the end of the text each further column counts as one character: for "a\tb", which ends
  // at column 9, column 12 gives 3 + 3 = 6.
  return static_cast<int>(span) + (column - current);
}
