// Helpers of the configuration-file tests: captured messages, temporary trees and files.
#pragma once
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general/gen_format.h"
#include "general/gen_msg.h"

// Records every message printed through the message printer while it lives, as
// "<kind>: <text>" with kind e (error), w (warning), i (information) or r (raw).
class MessageCapture {
public:
  MessageCapture() : m_saved(gen_message_fn), m_savedRaw(gen_raw_message_fn) {
    s_current = this;
    gen_message_fn = record;
    gen_raw_message_fn = record_raw;
  }
  ~MessageCapture() {
    gen_message_fn = m_saved;
    gen_raw_message_fn = m_savedRaw;
    s_current = nullptr;
  }
  const std::vector<std::string> &lines() const { return m_lines; }
  std::string joined() const {
    std::string all;
    for (const std::string &line : m_lines)
      all += line + "\n";
    return all;
  }
  void clear() { m_lines.clear(); }

private:
  static int add(char kind, const char *format, va_list args) {
    char text[4096];
    gen_vsnprintf(text, sizeof text, format, args);
    s_current->m_lines.push_back(std::string(1, kind) + ": " + text);
    return 0;
  }
  static int record(int kind, const char *format, va_list args) {
    int base = kind % GEN_MSG_ERRNO;
    char letter = base == GEN_MSG_ERROR     ? 'e'
                  : base == GEN_MSG_WARNING ? 'w'
                  : base == GEN_MSG_INFO    ? 'i'
                                            : '?';
    return add(letter, format, args);
  }
  static int record_raw(int, const char *format, va_list args) { return add('r', format, args); }

  static inline MessageCapture *s_current = nullptr;
  gen_message_fn_t m_saved;
  gen_message_fn_t m_savedRaw;
  std::vector<std::string> m_lines;
};

// A fresh directory under $TMPDIR, removed with its files when the object goes.
class TempTree {
public:
  TempTree() {
    const char *base = getenv("TMPDIR");
    m_path = std::string(base && *base ? base : "/tmp") + "/utcfgXXXXXX";
    if (!mkdtemp(&m_path[0]))
      m_path.clear();
  }
  ~TempTree() {
    if (!m_path.empty())
      (void)!system(("rm -rf '" + m_path + "'").c_str());
  }
  const std::string &path() const { return m_path; }
  std::string file(const std::string &name, const std::string &text) const {
    std::string full = m_path + "/" + name;
    if (FILE *f = fopen(full.c_str(), "wb")) {
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
    }
    return full;
  }
  std::string dir(const std::string &name) const {
    std::string full = m_path + "/" + name;
    mkdir(full.c_str(), 0700);
    return full;
  }

private:
  std::string m_path;
};
