// Temporary files and directories of the tests: unique names under $TMPDIR (default /tmp).
//
// Paths are returned as std::string; an empty string means the directory could not be made.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <string>

// $TMPDIR when it is set and not empty, else "/tmp".
inline std::string test_temp_root() {
  const char *dir = getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// A new directory <root>/<prefix>XXXXXX made by mkdtemp; the caller removes it.
inline std::string make_test_temp_dir(const std::string &prefix) {
  std::string pattern = test_temp_root() + "/" + prefix + "XXXXXX";
  return mkdtemp(&pattern[0]) ? pattern : std::string();
}

// A new file <root>/<prefix>XXXXXX made by mkstemp and left open on *fd (closed when fd is null);
// the caller removes it. Empty when it could not be made.
inline std::string make_test_temp_file(const std::string &prefix, int *fd = nullptr) {
  std::string pattern = test_temp_root() + "/" + prefix + "XXXXXX";
  int handle = mkstemp(&pattern[0]);
  if (handle < 0)
    return std::string();
  if (fd)
    *fd = handle;
  else
    close(handle);
  return pattern;
}
