// Process creation from texts and vectors, waits for any of several children, and output to a file.
#include "util/ut_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_escape.h"
#include "general/gen_process.h"
#include "general/gen_string.h"
#include "general/zeblog.h"
#include "platform/platform_children.h"
#include "platform/platform_time.h"
#include "util/ut_argv.h"

extern char **environ;

namespace {

int hide_console = 0;
bool quote_ampersand = true;

// Descriptors the child gets as 0, 1, 2, moved above 2 first so that no dup2 overwrites another.
struct StandardHandles {
  int moved[3] = {-1, -1, -1};
  explicit StandardHandles(const int standard[3]) {
    for (int i = 0; i < 3; ++i)
      if (standard[i] >= 0)
        moved[i] = fcntl(standard[i], F_DUPFD_CLOEXEC, 3);
  }
  ~StandardHandles() {
    for (int fd : moved)
      if (fd >= 0)
        close(fd);
  }
  bool ok(const int standard[3]) const {
    for (int i = 0; i < 3; ++i)
      if (standard[i] >= 0 && moved[i] < 0)
        return false;
    return true;
  }
};

// The strings of an environment block, in a null-terminated vector that points into the block.
std::vector<char *> block_strings(const char *block) {
  std::vector<char *> strings;
  for (const char *p = block; *p; p += strlen(p) + 1)
    strings.push_back(const_cast<char *>(p));
  strings.push_back(nullptr);
  return strings;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool needs_quotes(const char *item) {
  if (!*item)
    return true;
  for (const char *p = item; *p; ++p)
    if (*p == ' ' || *p == '\t' || *p == '"' || (quote_ampersand && *p == '&'))
      return true;
  return false;
}

// Splits "cd DIR;" off the (converted) text: the directory, and the command in *rest.
bool split_cd(const char *text, std::string *directory, const char **rest) {
  const char *semicolon = strchr(text + 3, ';');
  if (!semicolon)
    return false;
  const char *start = text + 3;
  while (is_blank(*start))
    ++start;
  const char *end = semicolon;
  while (end > start && is_blank(end[-1]))
    --end;
  std::string dir(start, static_cast<size_t>(end - start));
  if (!dir.empty() && (dir[0] == '"' || dir[0] == '\'')) {
    char *plain = gen_strip_quotes(dir.c_str());
    dir = plain;
    gen_free_fn(plain);
  }
  const char *command = semicolon + 1;
  while (is_blank(*command))
    ++command;
  if (!*command)
    return false;
  *directory = dir;
  *rest = command;
  return true;
}

}  // namespace

int gen_spawn_argv_env(const char *program, char *const *argv, const char *directory, int *process,
                       const int standard[3], char *const *envp) {
  if (process)
    *process = 0;
  if (!argv || !argv[0])
    return 0;
  if (!program)
    program = argv[0];
  StandardHandles handles(standard);
  if (!handles.ok(standard))
    return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int i = 0; i < 3; ++i)
    if (handles.moved[i] >= 0)
      posix_spawn_file_actions_adddup2(&actions, handles.moved[i], i);
  // Whatever this process left inheritable, the child gets only 0, 1 and 2.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (directory && *directory)
    posix_spawn_file_actions_addchdir_np(&actions, directory);
  posix_spawnattr_t attributes;
  platform_spawnattr_init_child(&attributes);
  fflush(stdout);
  fflush(stderr);
  pid_t pid = 0;
  char *const *environment = envp ? envp : environ;
  int error = strchr(program, '/') ? posix_spawn(&pid, program, &actions, &attributes, argv, environment)
                                   : posix_spawnp(&pid, program, &actions, &attributes, argv, environment);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    errno = error;
    return 0;
  }
  platform_child_add(pid);
  if (process)
    *process = pid;
  return 1;
}

int gen_spawn_argv(const char *program, char *const *argv, const char *directory, int *process, int stdin_fd,
                   int stdout_fd, int stderr_fd, uint32_t, const char *environment) {
  char *text = gen_argv_command_line(argv);
  ZEBLogC_MessageF("gen_spawn_argv", "%s", text ? text : "(null)");
  gen_free_fn(text);
  const int standard[3] = {stdin_fd, stdout_fd, stderr_fd};
  if (!environment)
    return gen_spawn_argv_env(program, argv, directory, process, standard, nullptr);
  std::vector<char *> envp = block_strings(environment);
  return gen_spawn_argv_env(program, argv, directory, process, standard, envp.data());
}

int gen_spawn_argv(const char *program, char *const *argv, const char *directory, int *process, int stdin_fd,
                   int stdout_fd, int stderr_fd, uint32_t flags) {
  return gen_spawn_argv(program, argv, directory, process, stdin_fd, stdout_fd, stderr_fd, flags, nullptr);
}

int gen_spawn_argv(const char *program, char *const *argv, int *process, int stdin_fd, int stdout_fd,
                   int stderr_fd, uint32_t flags) {
  return gen_spawn_argv(program, argv, nullptr, process, stdin_fd, stdout_fd, stderr_fd, flags, nullptr);
}

int gen_spawn_program(const char *program, int *process, int stdin_fd, int stdout_fd, int stderr_fd,
                      uint32_t flags) {
  char *argv[] = {const_cast<char *>(program), nullptr};
  return gen_spawn_argv(program, argv, process, stdin_fd, stdout_fd, stderr_fd, flags);
}

int gen_create_process(const char *program, const char *command_line, const char *directory, int *process,
                       int stdin_fd, int stdout_fd, int stderr_fd, uint32_t flags, const char *environment) {
  int count = 0;
  char **words = gen_command_line_words(command_line, &count);
  int started = 0;
  if (count > 0 || program) {
    if (count == 0)
      gen_strarray_append(&words, &count, program);  // the vector of the program alone
    started = gen_spawn_argv(program, words, directory, process, stdin_fd, stdout_fd, stderr_fd, flags,
                             environment);
  } else if (process) {
    *process = 0;
  }
  ut_free_argv(words);
  return started;
}

int gen_run_command_line_in(const char *command_line, const char *directory, int *process, int stdin_fd,
                            int stdout_fd, int stderr_fd, uint32_t flags) {
  if (process)
    *process = 0;
  if (!command_line)
    return 0;
  while (is_blank(*command_line))
    ++command_line;
  if (!*command_line)
    return 0;
  char *converted = gen_convert_quotes(command_line);
  const char *command = converted;
  std::string dir = directory ? directory : "";
  if (strncmp(converted, "cd ", 3) == 0) {
    std::string cd;
    if (!split_cd(converted, &cd, &command)) {
      gen_free_fn(converted);
      return 0;
    }
    char *resolved = directory ? gen_path_expand(directory, cd.c_str()) : gen_expand_home(cd.c_str());
    dir = resolved ? resolved : cd;
    gen_free_fn(resolved);
  }
  int started = 0;
  if (*command != '"' || strchr(command + 1, '"'))
    started = gen_create_process(nullptr, command, dir.empty() ? nullptr : dir.c_str(), process, stdin_fd,
                                 stdout_fd, stderr_fd, flags, nullptr);
  gen_free_fn(converted);
  return started;
}

int gen_run_command_line(const char *command_line, int *process, int stdin_fd, int stdout_fd, int stderr_fd,
                         uint32_t flags) {
  return gen_run_command_line_in(command_line, nullptr, process, stdin_fd, stdout_fd, stderr_fd, flags);
}

char *gen_argv_command_line(char *const *argv) {
  if (!argv || !argv[0])
    return nullptr;
  std::string line = "\"";
  line += argv[0];
  line += '"';
  for (char *const *item = argv + 1; *item; ++item) {
    line += ' ';
    if (!needs_quotes(*item)) {
      line += *item;
      continue;
    }
    if (!**item) {
      line += "\"\"";  // an empty item stays one
      continue;
    }
    char *quoted = gen_quote_arg(*item);
    line += quoted;
    gen_free_fn(quoted);
  }
  return gen_strndup(line.data(), line.size());
}

int gen_wait_any_process(int *exit_code, bool wait_all, int timeout_ms, const int *handles, int count) {
  if (!handles || count < 1)
    return -1;
  uint32_t start = platform_tick_ms();
  for (;;) {
    int ended = 0, first_ended = 0, code = -1;
    for (int i = 0; i < count; ++i) {
      int status = 0;
      platform_child_state state = platform_child_poll(handles[i], false, &status);
      if (state == PLATFORM_CHILD_UNKNOWN)
        return -1;
      if (state == PLATFORM_CHILD_ENDED) {
        if (!first_ended || !wait_all) {
          first_ended = handles[i];
          code = platform_exit_code(status);
        }
        ++ended;
        if (!wait_all)
          break;
      }
    }
    if (ended > 0 && (!wait_all || ended == count)) {
      if (exit_code)
        *exit_code = code;
      return first_ended;
    }
    int elapsed = static_cast<int>(platform_tick_ms() - start);
    if (timeout_ms >= 0 && elapsed >= timeout_ms)
      return 0;
    // Sleep on the first running child's pidfd, at most 50 ms at a time.
    int slice = timeout_ms < 0 ? 50 : std::min(50, timeout_ms - elapsed);
    int fd = -1;
    for (int i = 0; i < count && fd < 0; ++i)
      if (platform_child_poll(handles[i], false, nullptr) == PLATFORM_CHILD_RUNNING)
        fd = platform_pidfd_open(handles[i]);
    struct pollfd entry = {fd, POLLIN, 0};
    poll(fd >= 0 ? &entry : nullptr, fd >= 0 ? 1 : 0, slice);
    if (fd >= 0)
      close(fd);
  }
}

int gen_system_to_file(const char *command_line, const char *output_file) {
  int out = -1;
  if (output_file) {
    out = open(output_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
      return -1;
  }
  int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int process = 0;
  int result = -1;
  if (gen_run_command_line(command_line, &process, in, out, -1, 0)) {
    int status = 0;
    if (platform_child_poll(process, true, &status) == PLATFORM_CHILD_ENDED)
      result = platform_exit_code(status);
    platform_child_release(process);
  }
  if (in >= 0)
    close(in);
  if (out >= 0)
    close(out);
  return result;
}

int gen_set_hide_console(int flag) {
  int old = hide_console;
  hide_console = flag;
  return old;
}
int gen_get_hide_console(void) { return hide_console; }

bool gen_set_quote_ampersand(bool flag) {
  bool old = quote_ampersand;
  quote_ampersand = flag;
  return old;
}
bool gen_get_quote_ampersand(void) { return quote_ampersand; }
