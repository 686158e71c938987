// MD5 against the RFC 1321 test suite and against md5sum on random data fed in random pieces.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "general/gen_md5.h"

namespace {

// Writes the high half of each byte first, so 0xd4 becomes "d4", the order used by the expected
// digests and by md5sum.
std::string hex(const uint8_t digest[16]) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    text += digits[digest[i] >> 4];
    text += digits[digest[i] & 15];
  }
  return text;
}

// Feeds the bytes in the given piece sizes (cycled), the rest in one piece.
std::string md5_in_pieces(const std::vector<uint8_t> &bytes, const std::vector<size_t> &pieces) {
  MD5Context context;
  EXPECT_EQ(MD5Init(&context), &context);
  size_t at = 0;
  // The size list is reused from its start when it runs out, and the last piece is clipped to what
  // is left. An empty list skips the loop. A list holding only zeros would never advance, so at
  // least one size must be positive.
  for (size_t i = 0; at < bytes.size() && !pieces.empty(); ++i) {
    size_t n = std::min(pieces[i % pieces.size()], bytes.size() - at);
    MD5Update(&context, bytes.data() + at, n);
    at += n;
  }
  MD5Update(&context, bytes.data() + at, bytes.size() - at);
  // An update with a null pointer and length zero must be accepted and leave the digest as it is.
  MD5Update(&context, nullptr, 0);
  uint8_t digest[16];
  MD5Final(digest, &context);
  const MD5Context zero = {};
  EXPECT_EQ(memcmp(&context, &zero, sizeof context), 0);  // cleared
  return hex(digest);
}

std::string md5sum_of(const std::vector<uint8_t> &bytes) {
  const char *dir = getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/gen_md5_XXXXXX";
  // mkstemp replaces the X characters inside path itself, so the later popen and unlink calls use
  // the real file name.
  int fd = mkstemp(&path[0]);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  FILE *pipe = popen(("md5sum " + path).c_str(), "r");
  // The line holds 32 hex digits and then the file name. A long name may be cut here, which does
  // no harm because just the digits are returned.
  char line[64] = {};
  EXPECT_NE(fgets(line, sizeof line, pipe), nullptr);
  pclose(pipe);
  unlink(path.c_str());
  return std::string(line, 32);
}

TEST(MD5, RfcTestSuite) {
  struct Case {
    const char *text, *digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> bytes(c.text, c.text + strlen(c.text));
    EXPECT_EQ(md5_in_pieces(bytes, {}), c.digest) << c.text;
    EXPECT_EQ(md5_in_pieces(bytes, {1}), c.digest) << c.text;
  }
}

TEST(MD5, RandomDataInRandomPiecesMatchesMd5sum) {
  // The fixed seed gives the same bytes and piece sizes on every run, so a failure can be
  // repeated.
  std::mt19937 random(20261229);
  // Lengths around the padding edges (55, 56 and 63 bytes in the last block) and larger ones.
  std::vector<size_t> lengths = {1,   55,  56,  57,  63,        64,     65,
                                 119, 120, 127, 128, 4096 + 55, 100000, 3 * 1024 * 1024 + 63};
  for (size_t length : lengths) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> bytes(length);
    for (uint8_t &b : bytes)
      b = static_cast<uint8_t>(random());
    std::string expected = md5sum_of(bytes);
    EXPECT_EQ(md5_in_pieces(bytes, {}), expected);
    // The zero in the list puts an empty update between two others, when the context may hold a
    // partly filled block.
    EXPECT_EQ(md5_in_pieces(bytes, {55, 56, 63, 64, 1, 0, 128}), expected);
    std::vector<size_t> pieces;
    // Every fifth piece may have up to 70000 bytes, the others up to 200. Adding 1 keeps the sizes
    // positive, so md5_in_pieces always advances.
    for (int i = 0; i < 50; ++i)
      pieces.push_back(1 + random() % (i % 5 == 0 ? 70000 : 200));
    EXPECT_EQ(md5_in_pieces(bytes, pieces), expected);
  }
}

TEST(MD5, TransformOfOneBlock) {
  // The padded block of "abc" given as words: its state after one transform is the digest.
  uint32_t block[16] = {0x80636261};
  // Word 14 is the low half of the message length in bits: 3 bytes times 8.
  block[14] = 24;
  MD5Context context;
  MD5Init(&context);
  MD5Transform(&context, block);
  uint8_t digest[16];
  // Takes each state word from its low byte up; byte 5, for instance, is word 1 shifted right by
  // 8.
  for (int i = 0; i < 16; ++i)
    digest[i] = static_cast<uint8_t>(context.state[i / 4] >> (8 * (i % 4)));
  EXPECT_EQ(hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
