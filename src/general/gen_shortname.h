// Short names made from long texts with a rotating hash, for file names of bounded length.
//
// Results are new strings (gen_calloc_fn); null as each declaration says.
#pragma once
#include <stdint.h>

// gen_short_name_ex (text, 64, true).
char *gen_short_name(const char *text);
// For size 9 or less (or null text), null. Otherwise "%08x%s" of the hash and the last size - 9
// characters of the text (the hash of that tail with hash_tail, else of the whole text), with
// every '/', '\\' and ':' replaced by '@'.
char *gen_short_name_ex(const char *text, int size, bool hash_tail);
// From 0, for each byte: rotate left by 7 bits, XOR the byte in; 0 for null.
uint32_t gen_hash_rot(const char *text);
