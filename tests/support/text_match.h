// Whole-text matching against POSIX extended regular expressions (with the GNU additions such as
// \w and back-references), for texts whose temporary names are not known beforehand.
#pragma once
#include <regex.h>

#include <string>

// True when the whole text matches; false also for a pattern that does not compile.
inline bool matches_pattern(const std::string &text, const std::string &pattern) {
  regex_t re;
  if (regcomp(&re, ("^" + pattern + "$").c_str(), REG_EXTENDED | REG_NOSUB) != 0)
    return false;
  bool matched = regexec(&re, text.c_str(), 0, nullptr, 0) == 0;
  regfree(&re);
  return matched;
}
