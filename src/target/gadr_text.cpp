// Hex text of addresses, parsing and sign extension.
#include "general/gen_core.h"
#include "general/gen_escape.h"
#include "general/gen_format.h"
#include "general/gen_msg.h"
#include "general/gen_string.h"
#include "target/gadr.h"

namespace {

// Enough for "0x", 8 digits, a separator, 8 digits and the terminator.
const size_t hex_size = 20;
const size_t hex_block_size = 56;
const size_t string_block_size = 32;
const int ring_count = 8;

// The low `bytes` bytes (1 to 4) of a word.
uint32_t low_bytes(uint32_t word, int bytes) { return bytes >= 4 ? word : word & ((1u << (8 * bytes)) - 1); }

bool is_blank(char c) { return c == ' ' || (c >= 8 && c <= 13); }

// Up to 8 hex digits into *value; returns how many were read.
int read_group(const char **text, uint32_t *value) {
  int n = 0, d;
  *value = 0;
  while (n < 8 && (d = gen_hex_digit_value(**text)) >= 0) {
    *value = *value << 4 | (uint32_t)d;
    ++*text;
    ++n;
  }
  return n;
}

}  // namespace

int gadr_format_hex(const gadr *a, char *buffer, int width, char separator) {
  uint32_t low = a->low, high = a->high;
  if (width <= 4 && high != 0)
    width = 0;
  if (width == 0 && high == 0)
    return gen_snprintf(buffer, hex_size, "%#x", low);
  if (width == 0)
    return separator ? gen_snprintf(buffer, hex_size, "0x%x%c%08x", high, separator, low)
                     : gen_snprintf(buffer, hex_size, "0x%x%08x", high, low);
  if (width >= 1 && width <= 4)
    return gen_snprintf(buffer, hex_size, "0x%0*x", 2 * width, low_bytes(low, width));
  if (width >= 5 && width <= 8) {
    int digits = 2 * (width - 4);
    uint32_t top = low_bytes(high, width - 4);
    return separator ? gen_snprintf(buffer, hex_size, "0x%0*x%c%08x", digits, top, separator, low)
                     : gen_snprintf(buffer, hex_size, "0x%0*x%08x", digits, top, low);
  }
  return separator ? gen_snprintf(buffer, hex_size, "0x%08x%c%08x", high, separator, low)
                   : gen_snprintf(buffer, hex_size, "0x%08x%08x", high, low);
}

char *gadr_format_hex_alloc(const gadr *a, int width) {
  char *block = static_cast<char *>(gen_calloc_fn(1, hex_block_size));
  gadr_format_hex(a, block, width, 0);
  return block;
}

char *gadr_format_hex_tmp(const gadr *a, int width, char separator) {
  char *buffer = static_cast<char *>(gen_scratch_buffer(ring_count, hex_block_size));
  gadr_format_hex(a, buffer, width, separator);
  return buffer;
}

const char *gadr_format_hex_tmp_prefixed(const gadr *a, int width, char separator) {
  if (width == 0 && a->low == 0 && a->high == 0)
    return "0x0";
  return gadr_format_hex_tmp(a, width, separator);
}

namespace {

// The fixed-width form, or with minimal the shortest one, in the scratch ring.
const char *address_text(const gadr *a, bool minimal) {
  char *buffer = static_cast<char *>(gen_scratch_buffer(ring_count, string_block_size));
  uint32_t offset = a->low & 0xFFFFu, segment = a->low >> 16;
  switch (gadr_rule_mode()) {
    case GADR_MODE_16BIT:
      gen_snprintf(buffer, string_block_size, minimal ? "0x%x" : "0x%04x", offset);
      break;
    case GADR_MODE_16BIT_16SEG:
      if (segment)
        gen_snprintf(buffer, string_block_size, minimal ? "0x%x%04x" : "0x%04x%04x", segment, offset);
      else
        gen_snprintf(buffer, string_block_size, minimal ? "0x%x" : "0x%04x", offset);
      break;
    case GADR_MODE_64BIT:
      if (minimal && !a->high)
        gen_snprintf(buffer, string_block_size, "0x%x", a->low);
      else
        gen_snprintf(buffer, string_block_size, minimal ? "0x%x_%08x" : "0x%08x_%08x", a->high, a->low);
      break;
    default:
      gen_snprintf(buffer, string_block_size, minimal ? "0x%x" : "0x%08x", a->low);
      break;
  }
  return buffer;
}

}  // namespace

const char *gadr_to_string(const gadr *a) { return address_text(a, false); }

const char *gadr_to_short_string(const gadr *a) { return address_text(a, true); }

const char *gadr_scan_hex(const char *text, uint32_t *low, uint32_t *high) {
  *low = 0;
  *high = 0;
  if (!text)
    return text;
  while (is_blank(*text))
    ++text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text += 2;
  uint32_t first, second = 0;
  int k = 0;
  if (read_group(&text, &first) == 8) {
    if (*text == '_')
      ++text;
    if (gen_isalnum(*text))
      k = read_group(&text, &second);
  }
  // All digits as one number: the second group's k digits are its lowest.
  uint64_t value = (uint64_t)first << (4 * k) | second;
  *low = (uint32_t)value;
  *high = (uint32_t)(value >> 32);
  return text;
}

const char *gadr_scan(const char *text, uint32_t scale, gadr *out) {
  uint32_t low, high;
  const char *end = gadr_scan_hex(text, &low, &high);
  int mode = gadr_rule_mode();
  if (scale == 0 || (scale != 1 && mode == GADR_MODE_64BIT)) {
    gen_error("[gadr_scan]: illegal scale factor");
    scale = 1;
  }
  switch (mode) {
    case GADR_MODE_16BIT:
    case GADR_MODE_16BIT_16SEG:
      gadr_make(out, (low / scale) & 0xFFFFu, 0);
      break;
    case GADR_MODE_64BIT:
      gadr_make(out, low, high);
      break;
    default:
      gadr_make(out, low / scale, 0);
      break;
  }
  return end;
}

bool gadr_scan_advance(char **text, uint32_t scale, gadr *out) {
  const char *start = *text;
  const char *end = gadr_scan(start, scale, out);
  *text = const_cast<char *>(end);
  return end != start;
}

uint32_t sign_extend(uint32_t value, int nbits) {
  if (nbits >= 32)
    return value;
  if (nbits <= 0)
    return 0;
  uint32_t sign = 1u << (nbits - 1);
  return ((value & ((1u << nbits) - 1)) ^ sign) - sign;
}
