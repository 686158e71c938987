// The preprocessing line reader: tokens and macro expansion.
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_number.h"
#include "general/gen_sort.h"
#include "general/gen_string.h"
#include "util/ut_pp_lex.h"
#include "util/ut_pp_preprocessor.h"
#include "util/ut_pp_reader.h"

namespace {

bool is_word_char(int c, bool path) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         (path && c == '/');
}

// Length of the operator at p: two for the listed pairs, else one.
int operator_length(const char *p) {
  static const char *const kPairs[] = {
      "%=", "*=", "/=", "^=", "&&", "&=", "++", "+=", "--", "-=", "||", "|="};
  for (const char *pair : kPairs)
    if (p[0] == pair[0] && p[1] == pair[1])
      return 2;
  return 1;
}

int char_length(const char *p) {
  int n = gen_mbchar_len(p);
  return n > 1 ? n : 1;
}

}  // namespace

const char *ut_pp_reader::next_token() {
  for (;;) {
    if (!fill(false))
      return m_lastToken = nullptr;
    const char *token = scan_token();
    if (token)
      return token;
  }
}

// One token at the innermost text frame's cursor, or null when a macro expanded into further
// text (or nothing) and the caller is to look again.
const char *ut_pp_reader::scan_token() {
  const char *p = m_texts->cursor;
  unsigned char c = static_cast<unsigned char>(*p);
  if (c == '"') {
    m_scratch.clear();
    scan_string(&p);
    if (m_texts)
      m_texts->cursor = p;
    return keep(m_scratch.c_str(), static_cast<size_t>(m_scratch.length()));
  }
  if (c == '$' && p[1] == '{') {
    const char *close = strchr(p + 2, '}');
    if (!close) {
      m_texts->cursor = p + 1;
      return keep("$", 1);
    }
    UTString name(p + 2, static_cast<int>(close - p - 2));
    m_texts->cursor = close + 1;
    const char *value = m_pp->lookup(name, true);
    if (!value)
      return keep(name.c_str(), static_cast<size_t>(name.length()));
    if (macro_active(name) || m_macroDepth >= kMaxMacroNesting) {
      error("macro recursion detected for: \"%s\"", name.c_str());
      return nullptr;
    }
    if (charge(strlen(value)))
      push_text(name, value);
    return nullptr;
  }
  const char *end;
  if (is_word_char(c, false) && (m_pathWords || !ut_is_digit(c))) {
    end = p;
    while (is_word_char(static_cast<unsigned char>(*end), m_pathWords))
      ++end;
  } else if (ut_is_digit(c)) {
    end = ut_scan_number(p);
    if (end == p)
      ++end;
  } else {
    end = p + operator_length(p);
  }
  m_texts->cursor = end;
  return keep(p, static_cast<size_t>(end - p));
}

// Copies the string at *cursor, quotes and escapes kept, into the scratch token, expanding
// macros in string mode; the end of the line ends an unterminated string.
void ut_pp_reader::scan_string(const char **cursor) {
  const char *p = *cursor;
  m_scratch.appendChar(*p++);
  while (*p) {
    if (*p == '"') {
      m_scratch.appendChar(*p++);
      break;
    }
    if (*p == '\\' && p[1]) {
      m_scratch.append(p, 2);
      p += 2;
      continue;
    }
    if (*p == '$') {
      const char *nameStart = nullptr, *nameEnd = nullptr, *after = nullptr;
      bool braced = p[1] == '{';
      if (braced) {
        const char *close = strchr(p + 2, '}');
        if (close) {
          nameStart = p + 2;
          nameEnd = close;
          after = close + 1;
        }
      } else if (ut_is_ident_start(static_cast<unsigned char>(p[1]))) {
        nameStart = p + 1;
        nameEnd = ut_scan_ident(nameStart);
        after = nameEnd;
      }
      if (!nameStart) {
        m_scratch.appendChar(*p++);  // a lone '$' (or "${" without '}') stays
        continue;
      }
      UTString name(nameStart, static_cast<int>(nameEnd - nameStart));
      const char *value = m_pp->lookup(name, braced);
      if (value) {
        if (!expand_in_string(name, value)) {
          *cursor = p;
          return;
        }
      } else if (braced) {
        m_scratch.append(name);
      } else {
        m_scratch.append(p, static_cast<int>(after - p));
      }
      p = after;
      continue;
    }
    int n = char_length(p);
    m_scratch.append(p, n);
    p += n;
  }
  *cursor = p;
}

// Copies a macro's value into the string being built: identifiers naming macros and ${NAME}
// forms are expanded in turn, characters with a C escape are escaped. False when the line's
// budget ran out (the line is then dropped).
bool ut_pp_reader::expand_in_string(const UTString &name, const char *value) {
  if (macro_active(name) || m_macroDepth >= kMaxMacroNesting) {
    error("macro recursion detected for: \"%s\"", name.c_str());
    return true;
  }
  if (!charge(strlen(value)))
    return false;
  push_text(name, value);
  ut_pp_text_frame *frame = m_texts;
  bool ok = true;
  for (const char *p = frame->text.c_str(); *p && ok;) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (ut_is_ident_start(c) || (c == '$' && p[1] == '{' && strchr(p + 2, '}'))) {
      bool braced = c == '$';
      const char *start = braced ? p + 2 : p;
      const char *end = braced ? strchr(start, '}') : ut_scan_ident(p);
      UTString inner(start, static_cast<int>(end - start));
      const char *innerValue = m_pp->lookup(inner, false);
      const char *next = braced ? end + 1 : end;
      if (innerValue)
        ok = expand_in_string(inner, innerValue);
      else
        m_scratch.append(p, static_cast<int>(next - p));
      p = next;
    } else if (ut_is_digit(c)) {
      const char *end = ut_scan_number(p);
      if (end == p)
        ++end;
      m_scratch.append(p, static_cast<int>(end - p));
      p = end;
    } else if (int escape = ut_c_escape_char(c)) {
      m_scratch.appendChar('\\');
      m_scratch.appendChar(static_cast<char>(escape));
      ++p;
    } else {
      int n = char_length(p);
      m_scratch.append(p, n);
      p += n;
    }
  }
  if (m_texts == frame)
    pop_text();
  return ok;
}

bool ut_pp_reader::match(const char *literal) {
  size_t n = strlen(literal);
  if (!fill(false) || strncmp(m_texts->cursor, literal, n) != 0)
    return false;
  m_texts->cursor += n;
  return true;
}

int ut_pp_reader::match_either(const char *a, const char *b) {
  if (match(a))
    return 1;
  return match(b) ? 2 : 0;
}

bool ut_pp_reader::expect(const char *literal) {
  const char *token = next_token();
  if (token && strcmp(token, literal) == 0)
    return true;
  error("expected \"%s\", got \"%s\"", literal, token ? token : "");
  return false;
}

uint64_t ut_pp_reader::expect_number() {
  const char *token = next_token();
  if (token && ut_is_digit(static_cast<unsigned char>(*token)))
    return ut_parse_number(token, nullptr);
  error("expected a number, got \"%s\"", token ? token : "");
  return 0;
}

const char *ut_pp_reader::next_token_unless(const char *literal) {
  if (fill(false) && strncmp(m_texts->cursor, literal, strlen(literal)) == 0)
    return nullptr;
  return next_token();
}

const char *ut_pp_reader::next_token_unless_either(const char *a, const char *b) {
  if (fill(false) &&
      (strncmp(m_texts->cursor, a, strlen(a)) == 0 || strncmp(m_texts->cursor, b, strlen(b)) == 0))
    return nullptr;
  return next_token();
}

// The text up to the delimiter; without one, the rest of the frame.
const char *ut_pp_reader::next_token_until(const char *delimiter) {
  if (!fill(false))
    return m_lastToken = nullptr;
  const char *p = m_texts->cursor;
  const char *hit = strstr(p, delimiter);
  const char *end = hit ? hit : p + strlen(p);
  m_texts->cursor = end;
  return keep(p, static_cast<size_t>(end - p));
}

const char *ut_pp_reader::next_token_until_unless(const char *delimiter, const char *literal) {
  if (fill(false) && strncmp(m_texts->cursor, literal, strlen(literal)) == 0)
    return nullptr;
  return next_token_until(delimiter);
}

const char *ut_pp_reader::rest_of_line() {
  if (!fill(true))
    return keep("", 0);
  const char *p = m_texts->cursor;
  size_t n = strlen(p);
  m_texts->cursor = p + n;
  return keep(p, n);
}

char *ut_pp_reader::unquote_token(const char *token) {
  if (!token || token != m_lastToken || *token != '"')
    return nullptr;
  return ut_unquote(const_cast<char *>(token));
}
