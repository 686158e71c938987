// MD5 as RFC 1321 defines it.
#include "general/gen_md5.h"

#include <string.h>

namespace {

// n must stay between 1 and 31: with 0 or 32 one of the two shifts would be by the full width of
// the word, which C++ leaves undefined. The steps below pass 4 to 23.
inline uint32_t rotate_left(uint32_t x, int n) { return x << n | x >> (32 - n); }

// A bitwise choice without a branch: where a bit of x is 1 the result takes y's bit, where it is 0
// it takes z's, since z ^ (y ^ z) is y.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// The same choice as F with z as the selector: a 1 bit in z takes x, a 0 bit takes y.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// One step: a = b + ((a + f(b, c, d) + x + t) <<< s).
#define MD5_STEP(f, a, b, c, d, x, s, t)                                                                     \
  do {                                                                                                       \
    (a) += f((b), (c), (d)) + (x) + (t);                                                                     \
    (a) = rotate_left((a), (s));                                                                             \
    (a) += (b);                                                                                              \
  } while (0)

// Built byte by byte, so the result does not depend on the host's byte order and p needs no
// alignment. The bytes 01 02 03 04 give 0x04030201.
uint32_t load_le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void store_le32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The words go into a local array, so bytes may point into the caller's data or at
// context->buffer, and neither is changed.
void transform_bytes(MD5Context *context, const uint8_t *bytes) {
  uint32_t block[16];
  for (int i = 0; i < 16; ++i)
    block[i] = load_le32(bytes + 4 * i);
  MD5Transform(context, block);
}

// Works on the two halves as one 64-bit number so that the carry reaches the high word: count
// {0xfffffff8, 0} plus 1 byte becomes {0, 1}.
void add_bits(MD5Context *context, size_t length) {
  uint64_t bits = static_cast<uint64_t>(context->count[1]) << 32 | context->count[0];
  bits += static_cast<uint64_t>(length) << 3;
  context->count[0] = static_cast<uint32_t>(bits);
  context->count[1] = static_cast<uint32_t>(bits >> 32);
}

}  // namespace

// The buffer is left unset: a count of 0 means no pending bytes, so MD5Update writes a buffer byte
// before any transform reads it.
MD5Context *MD5Init(MD5Context *context) {
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  context->count[0] = context->count[1] = 0;
  return context;
}

// Tops up a partly filled buffer first, then hashes whole blocks straight from data, and keeps the
// remainder for the next call. The split of the input over calls therefore does not affect the
// digest.
void MD5Update(MD5Context *context, const uint8_t *data, size_t length) {
  // Leaves before any memcpy, which is what allows a null data pointer with length 0.
  if (length == 0)
    return;
  // The buffer's fill level is not stored but derived from the bit count, so it must be read
  // before add_bits moves the count on. A count of 480 bits is 60 bytes, hence 60 pending.
  size_t pending = (context->count[0] >> 3) & 63;
  add_bits(context, length);
  if (pending) {
    size_t fill = 64 - pending;
    // Only a strictly shorter input stops here. With 60 pending, 3 bytes are just stored, while 4
    // complete the block and go on to the transform, so the buffer is never left holding a full
    // 64.
    if (length < fill) {
      memcpy(context->buffer + pending, data, length);
      return;
    }
    memcpy(context->buffer + pending, data, fill);
    transform_bytes(context, context->buffer);
    data += fill;
    length -= fill;
  }
  for (; length >= 64; data += 64, length -= 64)
    transform_bytes(context, data);
  // At this point the buffer is empty or its block has been hashed, so the tail goes to its start.
  // With 60 pending and 10 new bytes, 4 finish the block and 6 land here.
  if (length)
    memcpy(context->buffer, data, length);
}

void MD5Final(uint8_t digest[16], MD5Context *context) {
  uint8_t bits[8];
  // The length is saved before padding because the MD5Update calls below count the padding as data
  // too.
  store_le32(bits, context->count[0]);
  store_le32(bits + 4, context->count[1]);
  // 0x80, zeros up to 56 modulo 64, then the bit count: a second block when 56 or more are pending.
  static const uint8_t padding[64] = {0x80};
  size_t pending = (context->count[0] >> 3) & 63;
  // For a 3-byte message this adds 53 bytes, and the 8 length bytes then end the block at 64. With
  // 60 pending it adds 60, reaching 120, so the length ends a second block at 128. The amount is 1
  // to 64, which the padding array just covers.
  MD5Update(context, padding, pending < 56 ? 56 - pending : 120 - pending);
  MD5Update(context, bits, 8);
  // Both updates have run by now and the last block is complete, so state holds the final value
  // and nothing is pending.
  for (int i = 0; i < 4; ++i)
    store_le32(digest + 4 * i, context->state[i]);
  memset(context, 0, sizeof *context);
}

// Leaves count and buffer alone; keeping them in step is up to the caller. The names a to d shift
// by one place from step to step, so each step overwrites one variable and after four steps the
// roles are back where they began.
void MD5Transform(MD5Context *context, const uint32_t x[16]) {
  uint32_t a = context->state[0], b = context->state[1], c = context->state[2], d = context->state[3];

  MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
  MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
  MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db);
  MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
  MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
  MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
  MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
  MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
  MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
  MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
  MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
  MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
  MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
  MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
  MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
  MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

  MD5_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562);
  MD5_STEP(G, d, a, b, c, x[6], 9, 0xc040b340);
  MD5_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51);
  MD5_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
  MD5_STEP(G, a, b, c, d, x[5], 5, 0xd62f105d);
  MD5_STEP(G, d, a, b, c, x[10], 9, 0x02441453);
  MD5_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681);
  MD5_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
  MD5_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6);
  MD5_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6);
  MD5_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87);
  MD5_STEP(G, b, c, d, a, x[8], 20, 0x455a14ed);
  MD5_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905);
  MD5_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8);
  MD5_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9);
  MD5_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

  MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942);
  MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
  MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122);
  MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
  MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44);
  MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
  MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
  MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
  MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6);
  MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
  MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085);
  MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
  MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039);
  MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
  MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
  MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

  MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
  MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
  MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
  MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
  MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
  MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
  MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
  MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
  MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
  MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
  MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
  MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
  MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
  MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
  MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
  MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

  // The result is added to the old state, not stored over it, which chains each block to those
  // before it. The sums wrap modulo 2^32.
  context->state[0] += a;
  context->state[1] += b;
  context->state[2] += c;
  context->state[3] += d;
}
