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

}  // namespace debughost
