// Scoped test helpers: the printer's messages and its standard-error text recorded instead of
// written, and an environment variable set or unset for one scope. Each restores what it changed
// when it goes.
#pragma once
#include <stdarg.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_format.h"
#include "general/gen_msg.h"

class MessageCapture {
public:
  MessageCapture() : saved_(gen_message_fn) {
    lines().clear();
    gen_message_fn = [](int, const char *format, va_list args) {
      char *text = gen_vasprintf(format, args);
      lines().push_back(text ? text : "");
      gen_free_fn(text);
      return 0;
    };
  }
  ~MessageCapture() { gen_message_fn = saved_; }
  MessageCapture(const MessageCapture &) = delete;
  MessageCapture &operator=(const MessageCapture &) = delete;
  static std::vector<std::string> &lines() {
    static std::vector<std::string> recorded;
    return recorded;
  }

private:
  gen_message_fn_t saved_;
};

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
  EnvScope(const EnvScope &) = delete;
  EnvScope &operator=(const EnvScope &) = delete;

private:
  std::string name_, old_;
  bool had_ = false;
};

// What the printer writes on standard error through gen_printf_stderr; restored at scope end.
class StderrCapture {
public:
  StderrCapture(const StderrCapture &) = delete;
  StderrCapture &operator=(const StderrCapture &) = delete;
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
