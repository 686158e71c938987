/*
 * Lets a test process act as a plug-in. SetUp creates a private directory, points XDG_RUNTIME_DIR
 * at it and enables the router client, and TearDown undoes this. Library messages go through
 * capture_message into one process-wide list, which SetUp empties.
 */
#include "router_client_fixture.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_fileops.h"
#include "router/servicerouter_proxy.h"
#include "support/temp_dir.h"

std::vector<std::string> &captured_messages() {
  static std::vector<std::string> lines;
  return lines;
}

int capture_message(int kind, const char *format, va_list args) {
  char *text = gen_vaprintf(format, args);
  std::string line = text ? text : "";
  gen_free_fn(text);
  while (!line.empty() && line.back() == '\n')
    line.pop_back();
  const char *word = kind == GEN_MSG_ERROR ? "error: " : kind == GEN_MSG_WARNING ? "warning: " : "";
  captured_messages().push_back(word + line);
  return 0;
}

Argv::Argv(std::vector<std::string> words) : m_words(std::move(words)) {
  // The pointers lead into the strings of m_words, which must not change afterwards. The closing
  // null is not counted in argc.
  for (std::string &w : m_words)
    m_pointers.push_back(&w[0]);
  argc = static_cast<int>(m_words.size());
  m_pointers.push_back(nullptr);
}

std::vector<std::string> Argv::rest() const {
  std::vector<std::string> out;
  // Reads the pointers and argc, not m_words, so it shows what a parser has left after removing
  // arguments.
  for (int i = 1; i < argc; ++i)
    out.push_back(m_pointers[static_cast<size_t>(i)]);
  return out;
}

int dead_pid() {
  pid_t pid = fork();
  // _exit skips the exit handlers and stdio buffers inherited from the test program.
  if (pid == 0)
    _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

void RouterClientTest::SetUp() {
  captured_messages().clear();
  enableServiceRouterClient(true);
  m_runtime = make_test_temp_dir("router_client_");
  ASSERT_FALSE(m_runtime.empty());
  m_runtimeVariable.reset(new EnvScope("XDG_RUNTIME_DIR", m_runtime.c_str()));
  // Configuration files ask for the program's directory, which a test program has not set.
  gen_set_progdir(m_runtime.c_str());
}

void RouterClientTest::TearDown() {
  enableServiceRouterClient(false);
  gen_set_progdir(nullptr);
  m_runtimeVariable.reset();
  gen_remove_tree(m_runtime.c_str());
}

std::string RouterClientTest::zoneFile(const char *zone) const {
  // Null and an empty name both give "/svc"; "a" gives "/svc_a".
  return zoneDir() + (zone && *zone ? std::string("/svc_") + zone : std::string("/svc"));
}
