// Lexical functions of the configuration reader.
#include "util/ut_pp_lex.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_escape.h"
#include "general/gen_number.h"
#include "general/gen_sort.h"
#include "general/gen_string.h"
#include "util/ut_stringbuilder.h"

namespace {

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ident_char(int c) { return is_letter(c) || ut_is_digit(c) || c == '_'; }
bool is_path_char(int c) { return is_ident_char(c) || c == '/'; }

// Bytes of the character at p: more than one only for a multibyte character of the locale.
int char_length(const char *p) {
  int n = gen_mbchar_len(p);
  return n > 1 ? n : 1;
}

int octal_value(int c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

}  // namespace

const char *ut_skip_blanks(const char *text) {
  while (*text == ' ' || *text == '\t')
    ++text;
  return text;
}

const char *ut_trim_end(const char *text) {
  const char *end = text + strlen(text);
  while (end > text && (end[-1] == ' ' || end[-1] == '\t'))
    --end;
  return end;
}

const char *ut_strip_comment(const char *text) {
  char quote = 0;
  const char *p = text;
  for (; *p; ++p) {
    if (quote) {
      if (*p == '\\' && p[1])
        ++p;
      else if (*p == quote)
        quote = 0;
    } else if (*p == '"' || *p == '\'') {
      quote = *p;
    } else if (*p == '#') {
      break;
    }
  }
  while (p > text && (p[-1] == ' ' || p[-1] == '\t'))
    --p;
  return p;
}

bool ut_is_path_word_start(int c) { return is_ident_char(c) || c == '"'; }

const char *ut_scan_path_word(const char *text) {
  if (*text == '"') {
    const char *p = text + 1;
    while (*p && *p != '"' && *p != '\n')
      ++p;
    return *p == '"' ? p + 1 : p;
  }
  while (is_path_char(static_cast<unsigned char>(*text)))
    ++text;
  return text;
}

char *ut_copy_path_word(const char *text, const char **end) {
  const char *stop = ut_scan_path_word(text);
  if (end)
    *end = stop;
  if (*text != '"')
    return gen_strndup(text, static_cast<size_t>(stop - text));
  const char *from = text + 1;
  const char *to = stop > from && stop[-1] == '"' ? stop - 1 : stop;
  return gen_strndup(from, static_cast<size_t>(to - from));
}

bool ut_is_ident_start(int c) { return is_letter(c) || c == '_'; }

const char *ut_scan_ident(const char *text) {
  if (!ut_is_ident_start(static_cast<unsigned char>(*text)))
    return text;
  while (is_ident_char(static_cast<unsigned char>(*text)))
    ++text;
  return text;
}

char *ut_copy_ident(const char *text, const char **end) {
  const char *stop = ut_scan_ident(text);
  if (end)
    *end = stop;
  return gen_strndup(text, static_cast<size_t>(stop - text));
}

int ut_c_escape_char(int c) {
  switch (c) {
    case 1:
    case 2:
    case 3:
      return c;
    case 7:
      return 'a';
    case 8:
      return 'b';
    case 9:
      return 't';
    case 10:
      return 'n';
    case 11:
      return 'v';
    case 12:
      return 'f';
    case 13:
      return 'r';
    case '"':
    case '\'':
    case '\\':
      return c;
    default:
      return 0;
  }
}

bool ut_is_quote(int c) { return c == '"'; }

const char *ut_scan_quoted(const char *text) {
  if (*text != '"')
    return text;
  const char *p = text + 1;
  while (*p && *p != '"')
    p += *p == '\\' && p[1] ? 2 : char_length(p);
  return *p == '"' ? p + 1 : p;
}

char *ut_unquote(char *text) {
  const char *in = *text == '"' ? text + 1 : text;
  char *out = text;
  while (*in && *in != '"') {
    if (*in != '\\' || !in[1]) {
      int n = char_length(in);
      for (int i = 0; i < n && *in; ++i)
        *out++ = *in++;
      continue;
    }
    ++in;
    char c = *in++;
    switch (c) {
      case 'a':
        *out++ = 7;
        break;
      case 'b':
        *out++ = 8;
        break;
      case 'f':
        *out++ = 12;
        break;
      case 'n':
        *out++ = 10;
        break;
      case 'r':
        *out++ = 13;
        break;
      case 't':
        *out++ = 9;
        break;
      case 'v':
        *out++ = 11;
        break;
      case '0':
      case '1':
      case '2':
      case '3': {
        int value = c - '0';
        for (int i = 0; i < 2 && octal_value(static_cast<unsigned char>(*in)) >= 0; ++i)
          value = value * 8 + octal_value(static_cast<unsigned char>(*in++));
        *out++ = static_cast<char>(value);
        break;
      }
      case 'x': {
        int value = 0;
        for (int i = 0; i < 2 && gen_hex_digit_value(static_cast<unsigned char>(*in)) >= 0; ++i)
          value = value * 16 + gen_hex_digit_value(static_cast<unsigned char>(*in++));
        *out++ = static_cast<char>(value);
        break;
      }
      default:
        *out++ = c;  // \\, \?, \', \" and any other character stand for themselves
        break;
    }
  }
  *out = 0;
  return text;
}

char *ut_copy_unquoted(const char *text, const char **end) {
  if (*text != '"')
    return nullptr;
  const char *stop = ut_scan_quoted(text);
  if (end)
    *end = stop;
  return ut_unquote(gen_strndup(text, static_cast<size_t>(stop - text)));
}

char *ut_quote_c_string(const char *value) {
  if (!value)
    return nullptr;
  UTStringBuilder text;
  text.appendChar('"');
  for (const char *p = value; *p;) {
    int n = char_length(p);
    if (n > 1) {
      text.append(p, n);
      p += n;
      continue;
    }
    int escape = ut_c_escape_char(static_cast<unsigned char>(*p));
    if (escape) {
      text.appendChar('\\');
      text.appendChar(static_cast<char>(escape));
    } else {
      text.appendChar(*p);
    }
    ++p;
  }
  text.appendChar('"');
  return gen_strdup(text.c_str());
}

bool ut_is_digit(int c) { return c >= '0' && c <= '9'; }

uint64_t ut_parse_number(const char *text, const char **end) {
  char *stop = nullptr;
  uint64_t value = gen_parse_uint64(text, &stop, 0);
  if (end)
    *end = stop;
  return value;
}

const char *ut_scan_number(const char *text) {
  const char *end;
  ut_parse_number(text, &end);
  return end;
}

uint64_t ut_parse_hex(const char *text, const char **end) {
  char *stop = nullptr;
  uint64_t value = gen_parse_uint64(text, &stop, 16);
  if (end)
    *end = stop;
  return value;
}

const char *ut_scan_hex(const char *text) {
  const char *end;
  ut_parse_hex(text, &end);
  return end;
}

uint64_t ut_parse_size(const char *text, const char **end) {
  const char *stop;
  uint64_t value = ut_parse_number(text, &stop);
  if (stop != text) {
    int shift = *stop == 'K' ? 10 : *stop == 'M' ? 20 : *stop == 'G' ? 30 : 0;
    if (shift) {
      value <<= shift;
      ++stop;
    }
  }
  if (end)
    *end = stop;
  return value;
}

const char *ut_scan_size(const char *text) {
  const char *end;
  ut_parse_size(text, &end);
  return end;
}
