#include "host/host_file.h"

#include <stdio.h>

namespace debughost {

bool host_read_file(const std::string &path, std::string *text) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f)
    return false;
  text->clear();
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    text->append(buf, n);
  fclose(f);
  return true;
}

int host_hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

int host_hex_byte(const char *p) {
  int hi = host_hex_digit(p[0]), lo = host_hex_digit(p[1]);
  return hi < 0 || lo < 0 ? -1 : hi << 4 | lo;
}

}  // namespace debughost
