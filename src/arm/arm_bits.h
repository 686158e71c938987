// Bit-field extraction of instruction words: bits hi..lo (inclusive, hi >= lo) and single bits.
#pragma once
#include <stdint.h>

inline uint32_t arm_field(uint32_t w, int hi, int lo) { return (w >> lo) & ((2u << (hi - lo)) - 1); }
inline uint32_t arm_bit(uint32_t w, int n) { return (w >> n) & 1; }
// Rotate right by n (0-31).
inline uint32_t arm_ror32(uint32_t v, uint32_t n) { return n ? (v >> n) | (v << (32 - n)) : v; }
