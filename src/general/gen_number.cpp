#include "general/gen_number.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>

#include "general/gen_core.h"
#include "general/gen_msg.h"

namespace {

// Parses with the host's strtoul and maps the result onto 32 bits: a magnitude of 2^32 or more
// saturates. Sets *out_of_range then; errno is left to the caller.
uint32_t parse_u32(const char *text, char **end, int base, bool *out_of_range) {
  *out_of_range = false;
  const char *p = text;
  while (isspace(static_cast<unsigned char>(*p)))
    ++p;
  const bool negative = *p == '-';
  int saved = errno;
  errno = 0;
  unsigned long long value = strtoull(text, end, base);
  int error = errno;
  errno = saved;
  if (error == ERANGE) {
    *out_of_range = true;
    return 0xFFFFFFFFu;
  }
  if (error != 0)
    errno = error;
  unsigned long long magnitude = negative ? 0ULL - value : value;
  if (magnitude > 0xFFFFFFFFULL) {
    *out_of_range = true;
    return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(negative ? 0u - static_cast<uint32_t>(magnitude)
                                        : static_cast<uint32_t>(magnitude));
}

inline bool is_parse_blank(char c) { return c == ' ' || (c >= 8 && c <= 13); }

int digit_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z')
    return c - 'A' + 10;
  return 99;
}

struct Parsed {
  uint64_t value;
  bool negative;
  bool overflow;
  bool bad_base;
};

Parsed parse64(const char *text, char **end, int base, bool is_signed) {
  Parsed result{0, false, false, false};
  const char *p = text;
  while (is_parse_blank(*p))
    ++p;
  if (*p == '-' || *p == '+')
    result.negative = *p++ == '-';
  const bool hex_prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  if (base == 0) {
    base = hex_prefix ? 16 : p[0] == '0' ? 8 : 10;
    if (hex_prefix)
      p += 2;
  } else if (base < 2 || base > 36) {
    errno = EINVAL;
    if (end)
      *end = const_cast<char *>(text);
    result.bad_base = true;
    return result;
  } else if (base == 16 && hex_prefix) {
    p += 2;
  }
  const uint64_t ubase = static_cast<uint64_t>(base);
  const uint64_t signed_limit = UINT64_MAX / ubase;
  bool any = false;
  for (;; ++p) {
    int digit = digit_value(*p);
    if (digit >= base)
      break;
    any = true;
    const uint64_t d = static_cast<uint64_t>(digit);
    if (is_signed ? result.value >= signed_limit : result.value > (UINT64_MAX - d) / ubase)
      result.overflow = true;
    result.value = result.value * ubase + d;
  }
  if (end)
    *end = const_cast<char *>(any ? p : text);
  return result;
}

}  // namespace

namespace {

// The 32-bit parse behind both entries; a null text gives 0 and a null end pointer.
uint32_t strtoul32(const char *text, char **end, int base, bool report) {
  if (!text) {
    if (end)
      *end = nullptr;
    return 0;
  }
  bool out_of_range;
  uint32_t value = parse_u32(text, end, base, &out_of_range);
  if (out_of_range) {
    if (report)
      gen_error("result of strtoul() call truncated");
    errno = ERANGE;
  }
  return value;
}

}  // namespace

uint32_t gen_strtoul_checked(const char *text, char **end, int base) {
  return strtoul32(text, end, base, false);
}

uint32_t gen_strtoul(const char *text, char **end, int base) { return strtoul32(text, end, base, true); }

int64_t gen_parse_int64(const char *text, char **end, int base) {
  Parsed parsed = parse64(text, end, base, true);
  if (parsed.bad_base)
    return 0;
  const uint64_t limit = parsed.negative ? 0x8000000000000000ULL : 0x7FFFFFFFFFFFFFFFULL;
  if (!parsed.overflow && parsed.value <= limit) {
    if (!parsed.negative)
      return static_cast<int64_t>(parsed.value);
    return parsed.value == limit ? INT64_MIN : -static_cast<int64_t>(parsed.value);
  }
  errno = ERANGE;
  return parsed.negative ? INT64_MIN : INT64_MAX;
}

uint64_t gen_parse_uint64(const char *text, char **end, int base) {
  Parsed parsed = parse64(text, end, base, false);
  if (parsed.bad_base)
    return 0;
  if (parsed.overflow) {
    errno = ERANGE;
    return UINT64_MAX;
  }
  return parsed.negative ? 0 - parsed.value : parsed.value;
}

int64_t gen_strtoll(const char *text, char **end, int base) {
  if (!text) {
    gen_fatal(1, "gen_strtoll(): str is NULL");
    if (end)
      *end = nullptr;
    return 0;
  }
  return gen_parse_int64(text, end, base);
}

uint64_t gen_strtoull(const char *text, char **end, int base) {
  if (!text) {
    gen_fatal(1, "gen_strtoull(): str is NULL");
    if (end)
      *end = nullptr;
    return 0;
  }
  return gen_parse_uint64(text, end, base);
}

int64_t gen_abs64(int64_t value) {
  // The most negative value has no positive counterpart and is returned unchanged.
  return value < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(value)) : value;
}
