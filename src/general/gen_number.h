// The system's number parsers.
//
// The 32-bit parsers keep the behaviour of a 32-bit unsigned long: a value of 2^32 or more (or a
// negative one whose magnitude is) gives 0xFFFFFFFF with errno ERANGE. The 64-bit parsers report
// through errno as the standard ones do: EINVAL for a bad base, ERANGE on overflow.
#pragma once
#include <stdint.h>

// Standard strtoul rules over 32 bits; a null text gives 0 and a null end pointer.
uint32_t gen_strtoul_checked(const char *text, char **end, int base);
// gen_strtoul_checked, reporting an out-of-range value through gen_error.
uint32_t gen_strtoul(const char *text, char **end, int base);

// Blanks (space, 8 to 13) and one sign, then digits in base 2 to 36 (0: "0x" hex, leading '0' octal,
// else decimal; base 16 passes over "0x"). The end pointer is the text when no digit was read.
int64_t gen_parse_int64(const char *text, char **end, int base);
uint64_t gen_parse_uint64(const char *text, char **end, int base);
// The same; a null text stops the process.
int64_t gen_strtoll(const char *text, char **end, int base);
uint64_t gen_strtoull(const char *text, char **end, int base);

int64_t gen_abs64(int64_t value);
