// The decimal parser's 168-bit accumulator: digits, powers of ten and the scaling by the tables.
#include <string.h>

#include "target/fpemu_bigint.h"

namespace {

typedef unsigned __int128 u128;
const int kBits = 168;

int bits_of(const uint64_t *w, int n) {
  for (int i = n - 1; i >= 0; i--)
    if (w[i])
      return 64 * i + 64 - __builtin_clzll(w[i]);
  return 0;
}

// a = a * m + add; returns the carry out of the top word (a word of 192 bits).
uint64_t mul_small(fpemu_bigint *a, uint64_t m, uint64_t add) {
  u128 carry = add;
  for (uint64_t &w : a->w) {
    u128 t = (u128)w * m + carry;
    w = (uint64_t)t;
    carry = t >> 64;
  }
  return (uint64_t)carry;
}

// Shifts a little-endian word array right by n bits (n < 64 * count).
void shr_words(uint64_t *w, int count, int n) {
  int words = n / 64, bits = n % 64;
  for (int i = 0; i < count; i++) {
    uint64_t lo = i + words < count ? w[i + words] : 0;
    uint64_t hi = i + words + 1 < count ? w[i + words + 1] : 0;
    w[i] = bits ? lo >> bits | hi << (64 - bits) : lo;
  }
}

// Whether any of bits 0 .. n - 1 is set.
bool any_below(const uint64_t *w, int n) {
  for (int i = 0; n > 0; i++, n -= 64) {
    uint64_t mask = n >= 64 ? ~0ull : (1ull << n) - 1;
    if (w[i] & mask)
      return true;
  }
  return false;
}

int64_t clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

const uint64_t fpemu_pow10_u64[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

int fpemu_bigint_bits(const fpemu_bigint *a) { return bits_of(a->w, 3); }

void fpemu_bigint_mul_add(fpemu_bigint *a, uint64_t m, uint64_t add) { mul_small(a, m, add); }

int fpemu_bigint_push_digit(fpemu_bigint *a, int digit) {
  if (fpemu_bigint_bits(a) > 164)
    return 1;  // the top 24-bit limb passed 0xFFFFF
  mul_small(a, 10, (uint64_t)digit);
  return 0;
}

int fpemu_bigint_scale10(fpemu_bigint *a, int64_t n) {
  if (fpemu_bigint_bits(a) == 0)
    return 0;
  int64_t b = (clamp(n, 0, 1000) * 3322 + 999) / 1000;
  if (b >= kBits ? fpemu_bigint_bits(a) > 0 : fpemu_bigint_bits(a) > kBits - b)
    return 1;
  for (; n >= 2; n -= 2)
    mul_small(a, 100, 0);
  if (n)
    mul_small(a, 10, 0);
  return 0;
}

// The product with a 192-bit multiplier, kept to its top 168 bits. The full 3 by 3 product
// (zero words included, which keeps the steps fixed) lies in six words; two more zero words let
// the kept three be read at any bit offset without bounds tests.
static int mul_words(fpemu_bigint *a, const uint64_t *b) {
  uint64_t p[8];
  p[6] = p[7] = 0;
  // Row i adds a->w[i] * b into p[i .. i + 3]; row 0 starts from nothing.
  u128 t = (u128)a->w[0] * b[0];
  p[0] = (uint64_t)t;
  t = (u128)a->w[0] * b[1] + (uint64_t)(t >> 64);
  p[1] = (uint64_t)t;
  t = (u128)a->w[0] * b[2] + (uint64_t)(t >> 64);
  p[2] = (uint64_t)t;
  p[3] = (uint64_t)(t >> 64);
  for (int i = 1; i < 3; i++) {
    uint64_t x = a->w[i];
    t = (u128)x * b[0] + p[i];
    p[i] = (uint64_t)t;
    t = (u128)x * b[1] + p[i + 1] + (uint64_t)(t >> 64);
    p[i + 1] = (uint64_t)t;
    t = (u128)x * b[2] + p[i + 2] + (uint64_t)(t >> 64);
    p[i + 2] = (uint64_t)t;
    p[i + 3] = (uint64_t)(t >> 64);
  }
  int dropped = bits_of(p, 6) - kBits;
  if (dropped < 0)
    dropped = 0;
  int words = dropped / 64, bits = dropped % 64;
  for (int i = 0; i < 3; i++) {
    uint64_t lo = p[i + words], hi = p[i + words + 1];
    a->w[i] = bits ? lo >> bits | hi << (64 - bits) : lo;
  }
  return dropped;
}

int fpemu_bigint_mul_bytes(fpemu_bigint *a, const uint8_t *bytes, uint32_t length) {
  uint64_t b[3] = {0, 0, 0};
  memcpy(b, bytes, length < 24 ? length : 24);
  return mul_words(a, b);
}

// A table row's significand is 24 bytes with zeros past its byte count.
static int mul_row(fpemu_bigint *a, const fpemu_pow10_row &r) {
  uint64_t b[3];
  memcpy(b, r.significand, 24);
  return mul_words(a, b);
}

// floor(log2(n)) - drop for n >= 2^drop, at most the last row.
static int top_row(int64_t n, int drop) {
  int k = 63 - __builtin_clzll((uint64_t)n) - drop;
  return k < FPEMU_POW10_ROWS - 1 ? k : FPEMU_POW10_ROWS - 1;
}

int32_t fpemu_bigint_pow10(fpemu_bigint *a, int64_t d, const fpemu_pow10_row *negative) {
  // Beyond these bounds every nonzero accumulator overflows or underflows all the same.
  d = clamp(d, -60000, 60000);
  // Small positive powers are exact integers; while the product stays within 168 bits the table
  // steps (10^16, 10^8, ..., then 10) multiply exactly too, so one multiplication gives the same.
  if (d > 0 && d <= 19 && fpemu_bigint_bits(a) <= 104) {
    mul_small(a, fpemu_pow10_u64[d], 0);
    return 0;
  }
  int64_t B = 0;
  // Row i holds 10^-(2^i) and 10^(2^(i + 1)); the search starts at the first row that applies.
  for (int i = d < 0 ? top_row(-d, 0) : -1; i >= 0; i--) {
    const fpemu_pow10_row &r = negative[i];
    for (; d <= r.power; d -= r.power)
      B += r.exponent + mul_row(a, r);
  }
  for (int i = d >= 2 ? top_row(d, 1) : -1; i >= 0; i--) {
    const fpemu_pow10_row &r = fpemu_pow10_positive[i];
    for (; d >= r.power; d -= r.power)
      B += r.exponent + mul_row(a, r);
  }
  if (d == 1) {
    mul_small(a, 10, 0);
    // A carry past bit 167 shifts the value right by the carry's length and puts it on top.
    int over = fpemu_bigint_bits(a) - kBits;
    if (over > 0) {
      shr_words(a->w, 3, over);
      B += over;
    }
  }
  return (int32_t)B;
}

unsigned __int128 fpemu_bigint_top(const fpemu_bigint *a, int bits, bool *guard, bool *sticky) {
  int len = fpemu_bigint_bits(a);
  *guard = *sticky = false;
  if (len == 0)
    return 0;
  if (len <= bits)
    return ((u128)a->w[1] << 64 | a->w[0]) << (bits - len);  // len <= 128 here
  uint64_t w[5] = {a->w[0], a->w[1], a->w[2], 0, 0};
  int cut = len - bits;  // bits below the kept ones
  *guard = (w[(cut - 1) / 64] >> ((cut - 1) % 64)) & 1;
  *sticky = any_below(w, cut - 1);
  int words = cut / 64, shift = cut % 64;
  uint64_t lo = w[words], mid = w[words + 1], hi = w[words + 2];
  if (shift) {
    lo = lo >> shift | mid << (64 - shift);
    mid = mid >> shift | hi << (64 - shift);
  }
  return (u128)mid << 64 | lo;
}
