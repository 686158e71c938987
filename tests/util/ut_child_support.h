// Helpers for tests that start child processes: reading a pipe to its end, python3 one-liners,
// scoped environment variables and a capture of the printer's standard-error output.
#pragma once
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_format.h"
#include "general/gen_msg.h"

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

class EnvScope {
 public:
  EnvScope(const char *name, const char *value) : name_(name) {
    const char *old = getenv(name);
    had_ = old != nullptr;
    if (had_)
      old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvScope() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// What the printer writes on standard error through gen_printf_stderr; restored at scope end.
class StderrCapture {
 public:
  StderrCapture() : saved_(gen_vprintf_fn) {
    text().clear();
    gen_vprintf_fn = [](const char *format, va_list args) {
      char *line = gen_vasprintf(format, args);
      text() += line ? line : "";
      gen_free_fn(line);
      return 0;
    };
  }
  ~StderrCapture() { gen_vprintf_fn = saved_; }
  static std::string &text() {
    static std::string captured;
    return captured;
  }

 private:
  gen_vprintf_fn_t saved_;
};
