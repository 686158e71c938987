// Word tokenising of lines.
#include "general/gen_words.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_escape.h"
#include "general/gen_number.h"
#include "general/gen_string.h"

static const char kBlanks[] = " \t";

static const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t')
    ++p;
  return p;
}

// The separators actually used: the first `count` characters, never beyond the set's terminator.
static bool is_separator(char c, const char *separators, int count) {
  if (c == '\0')
    return false;
  return memchr(separators, c, strnlen(separators, static_cast<size_t>(count))) != nullptr;
}

// A quoted word ends after its closing quote; a backslash escapes the next character, but one
// that ends the text ends the word.
static const char *quoted_word_end(const char *p) {
  for (++p; *p; ++p) {
    if (*p == '\\') {
      if (p[1] == '\0')
        return p + 1;
      ++p;
    } else if (*p == '"') {
      return p + 1;
    }
  }
  return p;
}

const char *gen_word_end(const char *text, const char *separators, int count) {
  if (!text || !*text)
    return text;
  if (count < 0 || !separators) {
    separators = kBlanks;
    count = 2;
  }
  if (*text == '"')
    return quoted_word_end(text);
  const char *p = text;
  while (*p && *p != '\r' && *p != '\n' && !is_separator(*p, separators, count))
    ++p;
  return p == text ? text + 1 : p;
}

char *gen_word_copy(const char *text, const char *separators, int count, const char **end, bool unquote) {
  const char *stop = gen_word_end(text, separators, count);
  if (end)
    *end = stop;
  if (!text || stop == text)
    return nullptr;
  char *word = gen_strndup(text, static_cast<size_t>(stop - text));
  if (unquote && *word == '"') {
    char *plain = gen_unquote_double(word);
    gen_free_fn(word);
    word = plain;
  }
  return word;
}

char *gen_next_word(const char *text, const char *separators, int count, const char **rest, bool unquote) {
  if (!text) {
    if (rest)
      *rest = text;
    return nullptr;
  }
  const char *end = nullptr;
  char *word = gen_word_copy(skip_blanks(text), separators, count, &end, unquote);
  if (rest)
    *rest = skip_blanks(end);
  return word;
}

char *gen_next_blank_word(const char *text, const char **rest) {
  return gen_next_word(text, kBlanks, 2, rest, true);
}

static char *next_command_word(const char *text, const char *separators, const char **rest, bool unquote) {
  if (!separators)
    separators = kBlanks;
  char *word = gen_next_word(text, separators, gen_strlen(separators), rest, unquote);
  if (word && !unquote && *word == '"') {
    char *stripped = gen_strip_quote_pair(word, '"');
    gen_free_fn(word);
    word = stripped;
  }
  return word;
}

char *gen_split_command(const char *text, int *argc, char ***argv, const char *first_separators,
                        const char *other_separators, bool unquote) {
  if (argc)
    *argc = 0;
  if (argv)
    *argv = nullptr;
  const char *rest = text;
  char *first = next_command_word(text, first_separators, &rest, unquote);
  if (!argc && !argv)
    return first;
  char **items = nullptr;
  int n = 0;
  while (rest && *rest) {
    char *word = next_command_word(rest, other_separators, &rest, unquote);
    if (!word)
      break;
    items = gen_resize_array(items, static_cast<size_t>(n) + 2);
    items[n++] = word;
    items[n] = nullptr;
  }
  if (argc)
    *argc = n;
  if (argv)
    *argv = items;
  else
    gen_strarray_free(&items, &n);
  return first;
}

static bool ends_number_word(char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

uint32_t gen_next_number(const char *text, int, int, const char **rest, bool *failed) {
  if (failed)
    *failed = true;
  if (!text) {
    if (rest)
      *rest = text;
    return 0;
  }
  const char *start = skip_blanks(text);
  if (!*start) {
    if (rest)
      *rest = start;
    return 0;
  }
  char *digits_end = nullptr;
  uint32_t value = gen_strtoul_checked(start, &digits_end, 0);
  const char *p = digits_end;
  if (p != start) {
    while (*p && strchr("ulUL", *p))
      ++p;
    if (ends_number_word(*p)) {
      if (rest)
        *rest = skip_blanks(p);
      if (failed)
        *failed = false;
      return value;
    }
  }
  if (rest)
    *rest = digits_end;
  return value;
}

int gen_parse_bool(const char *text) {
  if (!text)
    return -1;
  static const char *const kTrue[] = {"yes", "y", "true", "t", "on"};
  static const char *const kFalse[] = {"no", "n", "false", "f", "off"};
  const char *word = skip_blanks(text);
  for (const char *name : kTrue)
    if (gen_strequal(word, name))
      return 1;
  for (const char *name : kFalse)
    if (gen_strequal(word, name))
      return 0;
  char *end = nullptr;
  uint32_t value = gen_strtoul_checked(word, &end, 0);
  if (end == word || *end != '\0')
    return -1;
  return value != 0 ? 1 : 0;
}

char *gen_strip_quote_pair(const char *text, char quote) {
  if (!text)
    return nullptr;
  size_t n = strlen(text);
  if (quote == '\0')
    quote = text[0];
  if (n >= 2 && quote != '\0' && text[0] == quote && text[n - 1] == quote)
    return gen_strndup(text + 1, n - 2);
  return gen_strdup(text);
}

bool gen_is_path_word_char(int c) {
  return c == '.' || c == '/' || c == ':' || c == '\\' || c == '_' || gen_is_word_char(c);
}
