// Helpers for tests that start child processes: reading a pipe to its end and python3 one-liners;
// the scoped captures and variables come from gen_capture.h.
#pragma once
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general/gen_capture.h"
#include "general/gen_core.h"
#include "general/gen_format.h"
#include "general/gen_msg.h"
#include "general/gen_test_support.h"

// Everything until the end of the descriptor, which is closed.
inline std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<size_t>(got));
  close(fd);
  return text;
}

// Items that quoting and splitting get wrong most easily.
inline const std::vector<std::string> kAwkward = {"plain",       "a b",       "say \"hi\"",
                                                  "back\\slash", "trail\\",   "in \\\" side",
                                                  "two\\\\",     "q\\\"",     "&",
                                                  "a&b",         "$HOME",     "",
                                                  "-leading",    "tab\there", "h\xC3\xA9llo w\xC3\xB6rld",
                                                  "  "};

// The python3 program that prints its arguments as a JSON list (UTF-8 kept).
inline const char *argv_printer() {
  return "import sys, json; sys.stdout.write(json.dumps(sys.argv[1:], ensure_ascii=False))";
}

// The JSON list python3 writes for the items.
inline std::string json_list(const std::vector<std::string> &items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i)
      out += ", ";
    out += '"';
    for (char c : items[i]) {
      if (c == '\t') {
        out += "\\t";
        continue;
      }
      if (c == '"' || c == '\\')
        out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "]";
}
