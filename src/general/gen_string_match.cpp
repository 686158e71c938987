// Wildcard matching and the two string hashes.
#include <string.h>

#include <algorithm>
#include <vector>

#include "general/gen_string.h"

namespace {
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
inline bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool one_matches(char p, char t, int case_sensitive) {
  if (p == t || p == '?')
    return true;
  return !case_sensitive && is_letter(p) && lower(p) == lower(t);
}

const uint32_t hash_table[16] = {0x96696996, 0x3CC3C33C, 0x5AA5A55A, 0xF00F0FF0, 0x66999966, 0xCC3333CC,
                                 0xAA5555AA, 0x00FFFF00, 0x69699696, 0xC3C33C3C, 0xA5A55A5A, 0x0F0FF0F0,
                                 0x99999999, 0x33333333, 0x55555555, 0xFFFFFFFF};

struct HashState {
  uint32_t a = 0, b = 0;
  void step(int c) {  // c is a signed byte value
    a += static_cast<uint32_t>(c) ^ hash_table[b % 16];
    b += a;
  }
  uint32_t result() const { return b & 0x7FFFFFFFu; }
};

inline int signed_byte(char c) { return static_cast<signed char>(c); }
}  // namespace

// The set of text positions reachable after each pattern character, so that runs of '*' cost
// O(pattern x text) rather than trying every split. A '*' meeting a literal '*' in the text takes
// just that character, as any equal pair does.
bool gen_wildcard_match(const char *pattern, const char *text, size_t text_length, int case_sensitive) {
  // The table has one entry per position: bound a count near SIZE_MAX by the text's real end.
  text_length = text ? strnlen(text, text_length) : 0;
  if (!pattern)
    pattern = "";
  std::vector<unsigned char> reach(text_length + 1, 0), next(text_length + 1, 0);
  reach[0] = 1;
  for (; *pattern; ++pattern) {
    const char p = *pattern;
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    size_t star_from = text_length + 1;  // smallest position from which '*' skips freely
    for (size_t i = 0; i <= text_length; ++i) {
      if (!reach[i])
        continue;
      bool text_left = i < text_length;
      if (p == '*') {
        if (text_left && text[i] == '*')
          next[i + 1] = 1, any = true;
        else if (i < star_from)
          star_from = i;
      } else if (text_left && one_matches(p, text[i], case_sensitive)) {
        next[i + 1] = 1;
        any = true;
      }
    }
    for (size_t i = star_from; i <= text_length; ++i)
      next[i] = 1, any = true;
    if (!any)
      return false;
    reach.swap(next);
  }
  return reach[text_length] != 0;
}

uint32_t gen_strhash(const char *bytes, size_t length) {
  HashState hash;
  if (length <= 9) {
    for (size_t i = 0; i < length; ++i)
      hash.step(signed_byte(bytes[i]));
  } else {
    size_t h = length / 2;
    const size_t positions[9] = {0, 1, 2, h - 1, h, h + 1, length - 3, length - 2, length - 1};
    for (size_t i : positions)
      hash.step(signed_byte(bytes[i]));
  }
  return hash.result();
}

uint32_t gen_strhash_padded(const char *bytes, size_t length) {
  HashState hash;
  for (size_t i = 0; i < length; ++i)
    hash.step(signed_byte(bytes[i]));
  for (size_t steps = length; steps < 9; ++steps)
    hash.step(' ');
  return hash.result();
}
