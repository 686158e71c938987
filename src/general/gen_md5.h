// MD5 message digest (RFC 1321), incremental over byte data.
//
// The caller owns the context: MD5Init, any number of MD5Update calls (length 0 included), then
// MD5Final, which writes the 16-byte digest and clears the context; initialise it again before reuse.
// Data pointers may be null only with a length of 0.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct MD5Context {
  uint32_t state[4];   // A, B, C, D
  uint32_t count[2];   // bits hashed so far, low word first, modulo 2^64
  uint8_t buffer[64];  // bytes of the block not yet complete
};

// Sets the initial state and a count of 0; returns the context.
MD5Context *MD5Init(MD5Context *context);
void MD5Update(MD5Context *context, const uint8_t *data, size_t length);
// Pads, writes the state little-endian into digest and clears the whole context.
void MD5Final(uint8_t digest[16], MD5Context *context);
// The four rounds of 16 steps on the context's state with one block of 16 words (the block's bytes
// read little-endian).
void MD5Transform(MD5Context *context, const uint32_t block[16]);
