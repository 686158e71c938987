// Texts that tests compare: whole-text matching against POSIX extended regular expressions (with
// the GNU additions such as \w and back-references), for texts whose temporary names are not known
// beforehand, and bytes as hex text.
#pragma once
#include <regex.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

// True when the whole text matches; false also for a pattern that does not compile.
inline bool matches_pattern(const std::string &text, const std::string &pattern) {
  regex_t re;
  if (regcomp(&re, ("^" + pattern + "$").c_str(), REG_EXTENDED | REG_NOSUB) != 0)
    return false;
  bool matched = regexec(&re, text.c_str(), 0, nullptr, 0) == 0;
  regfree(&re);
  return matched;
}

// The bytes as two lower-case hex digits each, separated by one blank ("01 00 a0 e3").
inline std::string hex_bytes(const std::vector<uint8_t> &bytes) {
  std::string out;
  char two[4];
  for (uint8_t b : bytes) {
    snprintf(two, sizeof two, "%s%02x", out.empty() ? "" : " ", b);
    out += two;
  }
  return out;
}
