#include "general/gen_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_string.h"
#include "platform/platform_children.h"
#include "platform/platform_process.h"
#include "platform/platform_time.h"

extern char **environ;

int gen_getpid(void) { return static_cast<int>(getpid()); }

bool gen_process_alive(int pid) { return platform_process_state(pid) == PLATFORM_PROCESS_RUNNING; }

void gen_set_cpu_time_limit(int64_t seconds) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_CPU, &limit) != 0) {
    gen_fatal(1, "could not query the CPU time limit: %d", errno);
    return;
  }
  if (seconds < 0) {
    gen_fatal(1, "could not set the CPU time limit: %d", EINVAL);
    return;
  }
  // Only the soft limit moves, so a later call may raise it again.
  limit.rlim_cur = static_cast<rlim_t>(seconds);
  if (setrlimit(RLIMIT_CPU, &limit) != 0)
    gen_fatal(1, "could not set the CPU time limit: %d", errno);
}

// ---- Command lines ----

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char **to_word_array(const std::vector<std::string> &words, int *count) {
  char **items = gen_new_array<char *>(words.size() + 1);
  for (size_t i = 0; i < words.size(); ++i)
    items[i] = gen_strndup(words[i].data(), words[i].size());
  if (count)
    *count = static_cast<int>(words.size());
  return items;
}

}  // namespace

char **gen_command_line_words(const char *command_line, int *count) {
  std::vector<std::string> words;
  const char *p = command_line ? command_line : "";
  while (is_blank(*p))
    ++p;
  if (*p) {
    // The program: quotes group, backslashes are plain.
    std::string word;
    bool quoted = false;
    for (; *p && (quoted || !is_blank(*p)); ++p) {
      if (*p == '"')
        quoted = !quoted;
      else
        word += *p;
    }
    words.push_back(word);
  }
  for (;;) {
    while (is_blank(*p))
      ++p;
    if (!*p)
      break;
    std::string word;
    bool quoted = false;
    while (*p && (quoted || !is_blank(*p))) {
      if (*p == '\\') {
        size_t run = strspn(p, "\\");
        if (p[run] == '"') {
          word.append(run / 2, '\\');
          if (run % 2) {
            word += '"';
            p += run + 1;
          } else {
            p += run;  // the quote is handled next as a delimiter
          }
        } else {
          word.append(run, '\\');
          p += run;
        }
      } else if (*p == '"') {
        if (quoted && p[1] == '"') {
          word += '"';
          p += 2;
        } else {
          quoted = !quoted;
          ++p;
        }
      } else {
        word += *p++;
      }
    }
    words.push_back(word);
  }
  return to_word_array(words, count);
}

char *gen_quote_arg(const char *argument) {
  if (!argument || !*argument)
    return gen_new_array<char>(1);
  std::string out = "\"";
  for (const char *p = argument; *p;) {
    if (*p == '\\') {
      size_t run = strspn(p, "\\");
      bool doubled = p[run] == '"' || p[run] == '\0';
      out.append(doubled ? 2 * run : run, '\\');
      p += run;
    } else {
      if (*p == '"')
        out += '\\';
      out += *p++;
    }
  }
  out += '"';
  return gen_strndup(out.data(), out.size());
}

int gen_system(const char *command_line) { return gen_system_wait(command_line, ""); }

int gen_system_wait(const char *command_line, const char *flags) {
  int count = 0;
  char **words = gen_command_line_words(command_line, &count);
  if (count == 0) {
    gen_strarray_free(&words, &count);
    return -1;
  }
  bool quiet = flags && strchr(flags, 'q');
  fflush(stdout);
  fflush(stderr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  platform_spawnattr_init_child(&attributes);

  pid_t pid = 0;
  int started = posix_spawnp(&pid, words[0], &actions, &attributes, words, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  gen_strarray_free(&words, &count);
  if (started != 0)
    return -1;

  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid)
    return -1;
  return platform_exit_code(status);
}

int gen_execv(const char *path, char *const argv[]) {
  if (!path || !argv) {
    errno = EINVAL;
    return -1;
  }
  fflush(stdout);
  fflush(stderr);
  execv(path, argv);
  return -1;
}

// ---- Sleeps and priority ----

int gen_sleep(int seconds) {
  if (seconds > 0)
    platform_sleep_ms(static_cast<uint64_t>(seconds) * 1000u);
  else
    sched_yield();
  return 0;
}

int gen_sleep_ms(int ms) {
  if (ms > 0)
    platform_sleep_ms(static_cast<uint64_t>(ms));
  else
    sched_yield();
  return 0;
}

int gen_yield(void) { return gen_sleep_ms(0); }

bool gen_set_low_priority(int flag) { return setpriority(PRIO_PROCESS, 0, flag > 0 ? 19 : 0) == 0; }

int gen_select_sleep(int ms, int count, const int *descriptors) {
  if (ms < 0)
    ms = 0;
  std::vector<struct pollfd> polls;
  for (int i = 0; descriptors && i < count; ++i)
    if (descriptors[i] != -1)
      polls.push_back(pollfd{descriptors[i], POLLIN, 0});
  if (polls.empty()) {
    gen_sleep_ms(ms);
    return ms;
  }
  uint32_t start = platform_tick_ms();
  int ready = poll(polls.data(), polls.size(), ms);
  int32_t elapsed = static_cast<int32_t>(platform_tick_ms() - start);
  if (ready == 0 || elapsed > ms)
    return ms;
  return elapsed < 1 ? 1 : elapsed;
}
