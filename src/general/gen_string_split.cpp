// Tokenisers, command-line words, URL pieces and the quoting decision.
#include <string.h>

#include "general/gen_string.h"

namespace {
// Membership in a delimiter set; the terminator is never a member.
inline bool in_set(char c, const char *set) {
  if (c == 0)
    return false;
  for (; *set; ++set)
    if (*set == c)
      return true;
  return false;
}

inline bool quoted_both_ends(const char *word, size_t length) {
  // A single quote character passes as both first and last, which is why strip_quotes treats
  // length 1 separately.
  return length > 0 && word[0] == '"' && word[length - 1] == '"';
}

// Strips one pair of enclosing quotes; a lone quote leaves nothing.
inline void strip_quotes(const char **word, size_t *length) {
  // Taking 2 from a length of 1 would wrap the unsigned count.
  if (*length == 1) {
    *length = 0;
    return;
  }
  ++*word;
  *length -= 2;
}

const char *url_separator(const char *text) { return text ? strstr(text, "://") : nullptr; }
}  // namespace

char *gen_strtok(char *string, const char *delimiters, char **rest) {
  if (!string)
    return nullptr;
  // in_set is false for the terminator, so this loop and the next both stop at the end of the
  // string.
  while (in_set(*string, delimiters))
    ++string;
  char *token = string;
  while (*string && !in_set(*string, delimiters))
    ++string;
  // The delimiter is overwritten, so the token ends in place. "a," leaves *rest at an empty
  // string, not null; the next call then returns null and sets *rest to null.
  if (*string) {
    *string = 0;
    *rest = string + 1;
  } else {
    *rest = nullptr;
  }
  // A string made up only of delimiters leaves an empty token here, which is reported as null.
  return *token ? token : nullptr;
}

char *gen_strsep(char *string, const char *delimiters, char **rest) {
  if (!string || !*string)
    return nullptr;
  if (!*delimiters) {
    *rest = nullptr;
    return nullptr;
  }
  char *end = string;
  // Splitting "a,,b" at ',' gives "a", then "", then "b" with a null *rest. After "a," the next
  // call gets an empty string and returns null without touching *rest, so a loop must go by the
  // return value.
  while (*end && !in_set(*end, delimiters))
    ++end;
  if (*end) {
    *end = 0;
    *rest = end + 1;
  } else {
    *rest = nullptr;
  }
  return string;
}

void gen_next_arg(const char *line, char **word, const char **rest) {
  const char *p = line;
  bool quoted = false;
  // Inside quotes a space does not stop the scan, so an unclosed quote takes the word to the end
  // of the line.
  while (*p && (*p != ' ' || quoted)) {
    // An escaped quote must not toggle quoted, so both characters are stepped over together. p[1]
    // is known to be non-zero here, so p cannot jump past the terminator. Other backslashes, as in
    // C:\dir, are ordinary characters.
    if (*p == '\\' && (p[1] == '"' || p[1] == '\\'))
      p += 2;
    else {
      if (*p == '"')
        quoted = !quoted;
      ++p;
    }
  }
  *rest = *p ? p + 1 : nullptr;
  const char *start = line;
  size_t length = static_cast<size_t>(p - line);
  // The word ""ab"" becomes "ab" after the first pass and ab after the second.
  for (int pass = 0; pass < 2 && quoted_both_ends(start, length); ++pass)
    strip_quotes(&start, &length);
  *word = gen_strndup(start, length);
}

bool gen_is_url(const char *text) {
  const char *separator = url_separator(text);
  return separator && strchr(text, ':') == separator && strchr(text, '/') == separator + 1;
}

const char *gen_url_host(const char *text, size_t *length) {
  const char *separator = url_separator(text);
  if (!separator) {
    *length = 0;
    return nullptr;
  }
  const char *host = separator + 3;
  *length = strcspn(host, "/");
  return host;
}

char *gen_url_host_dup(const char *text) {
  size_t length;
  const char *host = gen_url_host(text, &length);
  return host ? gen_strndup(host, length) : nullptr;
}

const char *gen_url_path(const char *text) {
  size_t length;
  const char *host = gen_url_host(text, &length);
  // Without a slash after the host this points at the terminator, giving an empty path and not
  // null.
  return host ? host + length : nullptr;
}

char *gen_url_scheme(const char *text) {
  const char *separator = url_separator(text);
  return separator ? gen_strndup(text, static_cast<size_t>(separator - text)) : nullptr;
}

int gen_quote_char_for(const char *string) {
  enum { NONE = 0, DOUBLE = '"', SINGLE = '\'' };
  size_t length = strlen(string);
  // Text already enclosed in backquotes is left as it is, whatever it contains.
  if (length > 0 && string[0] == '`' && string[length - 1] == '`')
    return NONE;
  // An empty string needs quotes to remain visible as a word. This test precedes the search for
  // quote characters, so a space decides for 34 by itself.
  if (length == 0 || strpbrk(string, " \t\n\v\f\r();"))
    return DOUBLE;
  bool has_double = strchr(string, '"') != nullptr;
  bool has_single = strchr(string, '\'') != nullptr;
  // The quote kind that does not occur in the text is chosen: it's gives 34. With both kinds or
  // neither the result is 0.
  if (has_double && !has_single)
    return SINGLE;
  if (has_single && !has_double)
    return DOUBLE;
  return NONE;
}
