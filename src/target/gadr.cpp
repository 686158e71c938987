// Address mode, construction, tests and comparisons.
#include "target/gadr.h"

#include "general/gen_msg.h"

namespace {

struct ModeRow {
  const char *name;
  uint8_t encoding;
  int address_bytes;
  int segment_bytes;
};

// Indexed by mode.
const ModeRow mode_rows[] = {
    {"16bit", 0x02, 2, 0},
    {"16bit-16seg", 0x42, 2, 2},
    {"32bit", 0x04, 4, 0},
    {"64bit", 0x08, 8, 0},
};
const int mode_row_count = sizeof mode_rows / sizeof mode_rows[0];

int gadr_mode = GADR_MODE_32BIT;

bool known_mode(int mode) { return mode >= 0 && mode < mode_row_count; }

const uint32_t ones = 0xFFFFFFFFu;

inline uint32_t offset_of(const gadr *a) { return a->low & 0xFFFFu; }
inline uint64_t both(const gadr *a) { return (uint64_t)a->high << 32 | a->low; }

// The value the comparisons order by.
uint64_t ordering_value(const gadr *a) {
  switch (gadr_rule_mode()) {
    case GADR_MODE_16BIT:
      return offset_of(a);
    case GADR_MODE_64BIT:
      return both(a);
    default:
      return a->low;
  }
}

int three_way(uint64_t x, uint64_t y) { return x < y ? -1 : x > y ? 1 : 0; }

}  // namespace

gadr *gadr_from_u32(gadr *out, uint32_t v) { return gadr_make(out, v, 0); }

gadr gadr_from_u32(uint32_t v) { return gadr{v, 0}; }

gadr *gadr_make(gadr *out, uint32_t low, uint32_t high) {
  out->low = low;
  out->high = high;
  return out;
}

void gadr_clear(gadr *out) { gadr_make(out, 0, 0); }

gadr *gadr_set_invalid(gadr *out) { return gadr_make(out, ones, ones); }

gadr *gadr_copy(gadr *dst, const gadr *src) {
  *dst = *src;
  return dst;
}

uint64_t gadr_to_u64(const gadr *a) { return both(a); }

int gadr_set_mode(int mode) {
  int previous = gadr_mode;
  if (mode != gadr_mode)
    gadr_mode = mode;
  return previous;
}

int gadr_get_mode(void) { return gadr_mode; }

int gadr_rule_mode(void) { return known_mode(gadr_mode) ? gadr_mode : GADR_MODE_32BIT; }

bool gadr_mode_is_16bit(void) { return gadr_mode == GADR_MODE_16BIT; }
bool gadr_mode_is_16bit_16seg(void) { return gadr_mode == GADR_MODE_16BIT_16SEG; }
bool gadr_mode_is_32bit(void) { return gadr_mode == GADR_MODE_32BIT; }
bool gadr_mode_is_64bit(void) { return gadr_mode == GADR_MODE_64BIT; }

const char *adr_name_from_mode(int mode) {
  if (known_mode(mode))
    return mode_rows[mode].name;
  gen_error("[adr_name_from_mode]: unknown mode!");
  return "unknown";
}

int gadr_get_mode_for_adr_byte_size(int address_bytes, int segment_bytes) {
  for (int mode = 0; mode < mode_row_count; ++mode)
    if (mode_rows[mode].address_bytes == address_bytes && mode_rows[mode].segment_bytes == segment_bytes)
      return mode;
  gen_error("[gadr_get_mode_for_adr_byte_size]: bad adr parameters");
  return GADR_MODE_32BIT;
}

uint8_t gadr_encoding_from_mode(int mode) {
  if (known_mode(mode))
    return mode_rows[mode].encoding;
  gen_error("[gadr_encoding_from_mode]: unknown mode!");
  return mode_rows[GADR_MODE_32BIT].encoding;
}

int gadr_mode_from_encoding(uint8_t encoding) {
  for (int mode = 0; mode < mode_row_count; ++mode)
    if (mode_rows[mode].encoding == encoding)
      return mode;
  gen_error("[gadr_mode_from_encoding]: unknown mode!");
  return GADR_MODE_32BIT;
}

bool gadr_is_zero(const gadr *a) {
  switch (gadr_rule_mode()) {
    case GADR_MODE_16BIT_16SEG:
      return offset_of(a) == 0 && a->high == 0;
    default:
      return a->low == 0 && a->high == 0;
  }
}

bool gadr_is_nonzero(const gadr *a) { return !gadr_is_zero(a); }

bool gadr_is_invalid(const gadr *a) {
  switch (gadr_rule_mode()) {
    case GADR_MODE_16BIT:
    case GADR_MODE_16BIT_16SEG:
      return offset_of(a) == 0xFFFFu;
    case GADR_MODE_64BIT:
      return a->low == ones && a->high == ones;
    default:
      return a->low == ones;
  }
}

bool gadr_is_valid(const gadr *a) { return !gadr_is_invalid(a); }

bool gadr_is_zero_or_invalid(const gadr *a) {
  switch (gadr_rule_mode()) {
    case GADR_MODE_16BIT:
    case GADR_MODE_16BIT_16SEG:
      return a->low == 0 || offset_of(a) == 0xFFFFu;
    case GADR_MODE_64BIT:
      return (a->low == 0 && a->high == 0) || (a->low == ones && a->high == ones);
    default:
      return a->low == 0 || a->low == ones;
  }
}

bool gadr_is_valid_nonzero(const gadr *a) {
  switch (gadr_rule_mode()) {
    case GADR_MODE_16BIT:
    case GADR_MODE_16BIT_16SEG:
      return offset_of(a) != 0 && offset_of(a) != 0xFFFFu;
    case GADR_MODE_64BIT:
      return !(a->low == 0 && a->high == 0) && !(a->low == ones && a->high == ones);
    default:
      return a->low != 0 && a->low != ones;
  }
}

bool gadr_check_format(gadr *a, bool report) {
  if (a->low == ones && a->high == ones)
    return true;
  const char *warning = nullptr;
  switch (gadr_rule_mode()) {
    case GADR_MODE_64BIT:
      return true;
    case GADR_MODE_16BIT:
      if (a->high == 0 && ((a->low >> 16) == 0 || a->low == ones))
        return true;
      warning = "gadr: invalid 16bit address format";
      break;
    case GADR_MODE_16BIT_16SEG:
      if (a->high == 0)
        return true;
      warning = "gadr: invalid 16bit_16seg address format";
      break;
    default:
      if (a->high == 0)
        return true;
      warning = "gadr: invalid 32bit address format";
      break;
  }
  if (report)
    gen_warning("%s", warning);
  a->high = 0;
  return false;
}

int gadr_cmp(const gadr *a, const gadr *b) { return three_way(ordering_value(a), ordering_value(b)); }

int gadr_cmp_words(const gadr *a, uint32_t low, uint32_t high) {
  return three_way(ordering_value(a), (uint64_t)high << 32 | low);
}

int gadr_cmp_u32(const gadr *a, uint32_t v) {
  if (gadr_rule_mode() == GADR_MODE_64BIT && a->high != 0)
    return 1;
  return three_way(ordering_value(a), v);
}

bool gadr_lt(const gadr *a, const gadr *b) { return ordering_value(a) < ordering_value(b); }
bool gadr_le(const gadr *a, const gadr *b) { return ordering_value(a) <= ordering_value(b); }
bool gadr_eq(const gadr *a, const gadr *b) { return ordering_value(a) == ordering_value(b); }
bool gadr_ne(const gadr *a, const gadr *b) { return ordering_value(a) != ordering_value(b); }

bool gadr_lt_u32(const gadr *a, uint32_t v) { return gadr_cmp_u32(a, v) < 0; }
bool gadr_le_u32(const gadr *a, uint32_t v) { return gadr_cmp_u32(a, v) <= 0; }

bool gadr_le_wrapped(const gadr *a, const gadr *b) {
  uint64_t x = ordering_value(a), y = ordering_value(b);
  if (y >= x)
    return true;
  switch (gadr_rule_mode()) {
    case GADR_MODE_64BIT:
      return a->high == ones && b->high == 0;
    case GADR_MODE_16BIT:
      return x - y > 0x8000u;
    default:
      return x - y > 0x80000000u;
  }
}

bool gadr_at_or_before(const gadr *a, const gadr *b) { return gadr_le_wrapped(a, b); }
bool gadr_after(const gadr *a, const gadr *b) { return !gadr_le_wrapped(a, b); }

// Minimum and maximum: "16bit" is reported and then follows the "32bit" rule, which looks at
// the low words only and gives a high word of 0.
namespace {
bool minmax_is_64bit() {
  int mode = gadr_rule_mode();
  if (mode == GADR_MODE_16BIT)
    gadr_unimplemented_16bit();
  return mode == GADR_MODE_64BIT;
}
}  // namespace

void gadr_min(gadr *out, const gadr *a, const gadr *b) {
  if (minmax_is_64bit())
    *out = *(gadr_cmp(a, b) >= 0 ? b : a);
  else
    gadr_make(out, a->low < b->low ? a->low : b->low, 0);
}

void gadr_max(gadr *out, const gadr *a, const gadr *b) {
  if (minmax_is_64bit())
    *out = *(gadr_cmp(a, b) >= 0 ? a : b);
  else
    gadr_make(out, a->low > b->low ? a->low : b->low, 0);
}

const gadr *gadr_min_ptr(const gadr *a, const gadr *b) {
  if (minmax_is_64bit())
    return gadr_cmp(a, b) >= 0 ? b : a;
  return a->low >= b->low ? b : a;
}

const gadr *gadr_max_ptr(const gadr *a, const gadr *b) {
  if (minmax_is_64bit())
    return gadr_cmp(a, b) >= 0 ? a : b;
  return a->low > b->low ? a : b;
}

void gadr_unimplemented_16bit(void) { gen_error("gadr: unimplemented 16bit case"); }
