#include "general/gen_escape.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_msg.h"
#include "general/gen_sort.h"
#include "general/gen_string.h"

namespace {

char *new_string(size_t length) { return gen_new_array<char>(length + 1); }

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// The escape letter for a control character under C escapes, or 0.
char c_escape_letter(unsigned char c) {
  switch (c) {
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\v':
      return 'v';
    case '\f':
      return 'f';
    default:
      return 0;
  }
}

}  // namespace

char gen_unescape_char(const char **position) {
  const char *p = *position;
  if (*p != '\\') {
    char plain = *p;
    if (plain != '\0')
      ++p;
    *position = p;
    return plain;
  }
  ++p;
  char c = *p;
  int value;
  switch (c) {
    case '\0':
      *position = p;
      return '\0';
    case 'b':
      value = 8;
      ++p;
      break;
    case 'f':
      value = 12;
      ++p;
      break;
    case 'n':
      value = 10;
      ++p;
      break;
    case 'r':
      value = 13;
      ++p;
      break;
    case 't':
      value = 9;
      ++p;
      break;
    case 'v':
      value = 11;
      ++p;
      break;
    case 'a':
      value = 7;
      ++p;
      break;
    case 'x': {
      ++p;
      value = 0;
      for (int i = 0; i < 2; ++i) {
        int digit = gen_hex_digit_value(*p);
        if (digit < 0)
          break;
        value = value * 16 + digit;
        ++p;
      }
      break;
    }
    default:
      if (is_octal(c)) {
        value = 0;
        for (int i = 0; i < 3 && is_octal(*p); ++i, ++p)
          value = value * 8 + (*p - '0');
        value &= 0xFF;
      } else {
        value = static_cast<unsigned char>(c);
        ++p;
      }
      break;
  }
  *position = p;
  return static_cast<char>(value);
}

char *gen_escape_string(const char *text, char quote, bool c_escapes) {
  if (!text)
    return nullptr;
  // Worst case: every byte becomes a four-character octal escape.
  size_t n = strlen(text);
  char *out = new_string(gen_checked_product(n, 4) + 2);
  size_t k = 0;
  if (quote)
    out[k++] = quote;
  for (const char *p = text; *p;) {
    int len = gen_mbchar_len(p);
    if (len >= 2) {
      memcpy(out + k, p, static_cast<size_t>(len));
      k += static_cast<size_t>(len);
      p += len;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(*p++);
    if (c == '\\' || c == '"' || c == '\'') {
      out[k++] = '\\';
      out[k++] = static_cast<char>(c);
    } else if (c_escapes && c_escape_letter(c)) {
      out[k++] = '\\';
      out[k++] = c_escape_letter(c);
    } else if (c_escapes && c >= 1 && c <= 3) {
      out[k++] = '\\';
      // A following octal digit would join a one-digit escape: write all three digits then.
      if (is_octal(*p)) {
        out[k++] = '0';
        out[k++] = '0';
      }
      out[k++] = static_cast<char>('0' + c);
    } else {
      out[k++] = static_cast<char>(c);
    }
  }
  if (quote)
    out[k++] = quote;
  out[k] = '\0';
  return out;
}

char *gen_dquote(const char *text) { return gen_escape_string(text, '"', false); }
char *gen_squote(const char *text) { return gen_escape_string(text, '\'', false); }
char *gen_escape_c(const char *text) { return gen_escape_string(text, 0, true); }

char *gen_unquote_with(const char *text, char quote, bool decode) {
  if (!text)
    return nullptr;
  char *out = new_string(strlen(text));
  size_t k = 0;
  for (const char *p = text; *p;) {
    if (decode && *p == '\\') {
      out[k++] = gen_unescape_char(&p);
    } else if (*p == quote) {
      ++p;
    } else {
      out[k++] = *p++;
    }
  }
  out[k] = '\0';
  return out;
}

char *gen_unescape_string(const char *text) {
  if (!text)
    return nullptr;
  return gen_unquote_with(text, '\0', true);
}

char *gen_unquote(const char *text) {
  if (!text)
    return nullptr;
  if (*text == '"' || *text == '\'')
    return gen_unquote_with(text, *text, true);
  return gen_unescape_string(text);
}

char *gen_unquote_single(const char *text) { return gen_unquote_with(text, '\'', true); }
char *gen_unquote_double(const char *text) { return gen_unquote_with(text, '"', true); }

bool gen_has_blank_or_quote(const char *text) { return text && (strchr(text, ' ') || strchr(text, '"')); }

static bool shell_plain_char(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return true;
  return c != '\0' && strchr("_-./,:@%+", c) != nullptr;
}

// One word that a POSIX shell neither splits nor expands.
static char *shell_quote(const char *text) {
  bool plain = *text != '\0';
  size_t quotes = 0;
  for (const char *p = text; *p; ++p) {
    plain = plain && shell_plain_char(static_cast<unsigned char>(*p));
    quotes += *p == '\'';
  }
  if (plain)
    return gen_strdup(text);
  char *out = new_string(strlen(text) + 3 * quotes + 2);
  size_t k = 0;
  out[k++] = '\'';
  for (const char *p = text; *p; ++p) {
    if (*p == '\'') {
      memcpy(out + k, "'\\''", 4);
      k += 4;
    } else {
      out[k++] = *p;
    }
  }
  out[k++] = '\'';
  out[k] = '\0';
  return out;
}

char *gen_quote_if_needed(const char *text, bool escape) {
  if (!text)
    return nullptr;
  if (!escape)
    return shell_quote(text);
  return gen_has_blank_or_quote(text) ? gen_dquote(text) : gen_strdup(text);
}

char *gen_strip_quotes(const char *text) {
  if (!text)
    return nullptr;
  if (*text == '"')
    return gen_unquote(text);
  if (*text != '\'')
    return gen_strdup(text);
  size_t n = strlen(text + 1);
  if (n > 0 && text[n] == '\'')
    --n;
  char *out = new_string(n);
  memcpy(out, text + 1, n);
  return out;
}

// ---- Hexadecimal text ----

char *gen_hex_encode(const void *bytes, size_t n) {
  if (!bytes && n)
    return nullptr;
  static const char digits[] = "0123456789abcdef";
  const unsigned char *b = static_cast<const unsigned char *>(bytes);
  char *out = new_string(gen_checked_product(n, 2));
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = digits[b[i] & 0xF];
    out[2 * i + 1] = digits[b[i] >> 4];
  }
  return out;
}

unsigned char *gen_hex_decode(const char *text, size_t *length) {
  size_t n = strlen(text) / 2;
  if (length)
    *length = n;
  if (n == 0)
    return nullptr;
  unsigned char *out = gen_new_array<unsigned char>(n);
  for (size_t i = 0; i < n; ++i) {
    int low = gen_hex_digit_value(text[2 * i]);
    int high = gen_hex_digit_value(text[2 * i + 1]);
    if (low < 0 || high < 0) {
      gen_free_fn(out);
      return nullptr;
    }
    out[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return out;
}

// ---- CRC ----

uint32_t gen_crc32_poly(const void *bytes, size_t n, uint32_t *crc, uint32_t polynomial) {
  const unsigned char *b = static_cast<const unsigned char *>(bytes);
  uint32_t reg = *crc;
  for (size_t i = 0; i < n; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      uint32_t in = (b[i] >> bit) & 1u;
      bool feed = (in ^ (reg >> 31)) != 0;
      reg <<= 1;
      if (feed)
        reg ^= polynomial;
    }
  }
  *crc = reg;
  return reg;
}

uint32_t gen_crc32(const void *bytes, size_t n, uint32_t *crc) {
  return gen_crc32_poly(bytes, n, crc, 0x10211021u);
}

// ---- Byte order ----

bool gen_put_u32(uint32_t value, void *destination, bool big_endian) {
  if (!destination)
    return false;
  unsigned char *d = static_cast<unsigned char *>(destination);
  for (int i = 0; i < 4; ++i)
    d[big_endian ? 3 - i : i] = static_cast<unsigned char>(value >> (8 * i));
  return true;
}

bool gen_get_u32(const void *source, uint32_t *value, bool big_endian) {
  if (!source || !value)
    return false;
  const unsigned char *s = static_cast<const unsigned char *>(source);
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(s[big_endian ? 3 - i : i]) << (8 * i);
  *value = v;
  return true;
}

bool gen_switch_endian(void *buffer, size_t buf_size, size_t unit_size) {
  if (!buffer || unit_size == 0 || buf_size % unit_size != 0) {
    gen_error("[gen_switch_endian] null buf or unit_size does not divide buf_size evenly");
    return false;
  }
  unsigned char *b = static_cast<unsigned char *>(buffer);
  for (size_t unit = 0; unit < buf_size; unit += unit_size) {
    for (size_t i = 0, j = unit_size - 1; i < j; ++i, --j) {
      unsigned char t = b[unit + i];
      b[unit + i] = b[unit + j];
      b[unit + j] = t;
    }
  }
  return true;
}

uint16_t gen_swap16(uint32_t value) {
  return static_cast<uint16_t>((value & 0xFFu) << 8 | (value >> 8 & 0xFFu));
}

uint32_t gen_swap32(uint32_t value) {
  return (value >> 24) | (value >> 8 & 0xFF00u) | (value << 8 & 0xFF0000u) | (value << 24);
}
