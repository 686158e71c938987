/*
 * Appends strings, blanks and numbers to a bounded buffer. An append that writes leaves the cursor
 * on a new NUL, which the next append overwrites. Numbers are built backwards in a local array,
 * then copied out under the same limit as strings.
 */
#include "arm/arm_out.h"

#include <string.h>

ArmOut arm_out_make(char *buf, size_t size) {
  buf[0] = '\0';
  return ArmOut{buf, buf + size - 1};
}

void arm_out_char(ArmOut *out, char c) {
  if (out->cur < out->end) {
    *out->cur++ = c;
    *out->cur = '\0';
  }
}

void arm_out_str(ArmOut *out, const char *text) {
  if (!text)
    return;
  char *p = out->cur;
  while (*text && p < out->end)
    *p++ = *text++;
  *p = '\0';
  out->cur = p;
}

void arm_out_padded(ArmOut *out, const char *text, int width) {
  char *start = out->cur;
  arm_out_str(out, text);
  // The padding is measured from what was written, and both it and the room left exclude the byte
  // kept for the NUL.
  ptrdiff_t pad = width - (out->cur - start), room = out->end - out->cur;
  if (pad <= 0)
    return;
  if (pad > room)
    pad = room;
  memset(out->cur, ' ', (size_t)pad);
  out->cur += pad;
  *out->cur = '\0';
}

static void out_digits(ArmOut *out, uint32_t value, unsigned base, int min_digits) {
  static const char digits[] = "0123456789abcdef";
  char tmp[12];
  int n = 0;
  do {
    tmp[n++] = digits[value % base];
    value /= base;
  } while (value);
  while (n < min_digits)
    tmp[n++] = '0';
  char *p = out->cur;
  while (n > 0 && p < out->end)
    *p++ = tmp[--n];
  *p = '\0';
  out->cur = p;
}

void arm_out_hex(ArmOut *out, uint32_t value) {
  arm_out_str(out, "0x");
  out_digits(out, value, 16, 1);
}

void arm_out_hex8(ArmOut *out, uint32_t value) { out_digits(out, value, 16, 8); }

void arm_out_dec(ArmOut *out, int32_t value) {
  uint32_t magnitude = (uint32_t)value;
  if (value < 0) {
    arm_out_char(out, '-');
    // Negating as unsigned keeps the lowest value defined: -2147483648 yields the magnitude
    // 2147483648.
    magnitude = 0u - magnitude;
  }
  out_digits(out, magnitude, 10, 1);
}
