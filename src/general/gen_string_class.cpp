// Character classes, token character classes and letter-case tests.
#include "general/gen_string.h"

namespace {
// A negative argument is a signed char: take its byte value.
inline int byte_of(int c) { return c < 0 && c >= -128 ? c + 256 : c; }
// The range tests also suit a raw char: where char is signed, a byte from 0x80 up is negative and
// falls outside both letter ranges. gen_letter_case relies on this and skips byte_of.
inline bool is_lower(int c) { return c >= 'a' && c <= 'z'; }
inline bool is_upper(int c) { return c >= 'A' && c <= 'Z'; }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_tab_lf_space(int c) { return c == '\t' || c == '\n' || c == ' '; }
}  // namespace

int gen_isspace(int c) {
  c = byte_of(c);
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

int gen_isalnum(int c) {
  c = byte_of(c);
  return is_lower(c) || is_upper(c) || is_digit(c);
}

int gen_isupper(int c) { return is_upper(byte_of(c)); }

int gen_isblank(int c) {
  c = byte_of(c);
  return c == ' ' || c == '\t';
}

int gen_is_delim_char(int c) {
  c = byte_of(c);
  // The <= 32 test takes in the terminator, so a scan that stops at a delimiter also stops at the
  // end of the string.
  return c == ';' || c <= 32 || c >= 127;
}

int gen_is_blank_char(int c) { return is_tab_lf_space(byte_of(c)) ? 2 : 0; }

int gen_is_path_sep(int c) {
  c = byte_of(c);
  return c == '/' || c == '\\';
}

int gen_is_word_char(int c) {
  c = byte_of(c);
  // Bytes from 0x80 up count as word characters, which keeps a UTF-8 multibyte sequence in one
  // piece. The underscore is not included; callers that want it test for it themselves.
  return gen_isalnum(c) || c == '$' || (c >= 0x80 && c <= 0xFF);
}

int gen_is_operator_char(int c) {
  switch (byte_of(c)) {
    case '=':
    case '>':
    case '<':
    case ':':
    case '!':
    case '+':
    case '-':
    case '*':
    case '/':
    case '|':
    case '&':
      return 9;
    default:
      return 0;
  }
}

int gen_ident_char_class(int c) {
  c = byte_of(c);
  // The terminator needs its own test, since otherwise it would fall through to 3 like
  // punctuation.
  if (c == 0)
    return -1;
  if (gen_is_word_char(c) || c == '_')
    return 0;
  if (is_tab_lf_space(c))
    return 2;
  return 3;
}

int gen_token_char_class(int previous, int current, int next, int escapes, int comments) {
  previous = byte_of(previous);
  current = byte_of(current);
  next = byte_of(next);
  if (current == 0)
    return 0;
  // Tested before the other classes, so both the backslash and the character after it give 8: with
  // escapes on, the ';' in "\;" is 8 and not 3.
  if (escapes && (current == '\\' || previous == '\\'))
    return 8;
  if (gen_is_word_char(current))
    return 1;
  if (is_tab_lf_space(current))
    return 2;
  if (current == '-')
    return 9;
  if (current == '/' || current == '*') {
    if (!comments)
      return 13;
    int other = current == '/' ? '*' : '/';
    if (previous == other || next == other)
      return 10;
    if (current == '/' && (previous == '/' || next == '/'))
      return 10;
    return 13;
  }
  // An apostrophe belongs to the word only between two word characters, as in "don't"; an opening
  // or closing quote gives 13.
  if (current == '\'')
    return gen_is_word_char(previous) && gen_is_word_char(next) ? 1 : 13;
  if (current == '_')
    return 1;
  if (current == ';')
    return 3;
  if (current == ',')
    return 4;
  static const struct { int open, close, cls; } pairs[] = {{'(', ')', 5}, {'{', '}', 6}, {'[', ']', 7}};
  // In "()" the first half sees its partner in next and the second in previous, so both give 12.
  // Another symbol that gets this far right after an opening bracket takes that bracket's class:
  // '+' in "(+" gives 5. A closing bracket elsewhere gives 13.
  for (const auto &pair : pairs) {
    if (current == pair.open)
      return next == pair.close ? 12 : pair.cls;
    if (previous == pair.open)
      return current == pair.close ? 12 : pair.cls;
  }
  return 13;
}

bool gen_is_blank_string(const char *string) {
  if (!string)
    return false;
  for (; *string; ++string)
    if (*string != ' ' && *string != '\t')
      return false;
  return true;
}

int gen_utf8_bom_len(const char *string) {
  if (!string)
    return 0;
  // Unsigned bytes are needed because a signed char could not equal 0xEF. The && chain stops at
  // the first mismatch, so a shorter string is not read past its terminator.
  const unsigned char *s = reinterpret_cast<const unsigned char *>(string);
  return s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF ? 3 : 0;
}

int gen_letter_case(const char *string) {
  enum { UPPER = 0, LOWER = 1, BOTH = 2, NONE = 3 };
  int seen = NONE;
  if (!string)
    return NONE;
  for (; *string; ++string) {
    int kind = is_upper(*string) ? UPPER : is_lower(*string) ? LOWER : NONE;
    if (kind == NONE)
      continue;
    // A second kind settles the answer at once: "aB1" returns 2 at 'B', while "A1" runs to the end
    // and returns 0.
    if (seen != NONE && seen != kind)
      return BOTH;
    seen = kind;
  }
  return seen;
}
