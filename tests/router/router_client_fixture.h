// The plug-in side of the router tests: a private zone-file directory, the client enabled, the
// messages of the general library captured as "error: text" / "warning: text" lines, and argv
// vectors built from words, and the pid of a process that has ended.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "general/gen_capture.h"
#include "general/gen_msg.h"
#include "support/scoped_hook.h"

// Captured message lines, in order, without their final newline.
std::vector<std::string> &captured_messages();
int capture_message(int kind, const char *format, va_list args);

// The pid of a process that has ended and been reaped: no live process has it.
int dead_pid();

// A mutable argv (null-terminated) of the words.
class Argv {
public:
  explicit Argv(std::vector<std::string> words);
  int argc = 0;
  char **argv() { return m_pointers.data(); }
  std::vector<std::string> rest() const;  // the words left, from index 1

private:
  std::vector<std::string> m_words;
  std::vector<char *> m_pointers;
};

class RouterClientTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  std::string zoneDir() const { return m_runtime + "/svc_router"; }
  std::string zoneFile(const char *zone = nullptr) const;

private:
  std::string m_runtime;
  std::unique_ptr<EnvScope> m_runtimeVariable;  // XDG_RUNTIME_DIR naming m_runtime
  ScopedHook<gen_message_fn_t> m_messages{gen_message_fn, capture_message};
};
