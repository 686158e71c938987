#include "platform/platform_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// The state letter of /proc/<pid>/stat, or 0 when it cannot be read.
char proc_state_letter(int pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  char buffer[512];
  ssize_t n;
  do {
    n = read(fd, buffer, sizeof buffer - 1);
  } while (n < 0 && errno == EINTR);
  close(fd);
  if (n <= 0)
    return 0;
  buffer[n] = '\0';
  // "pid (name) S ...": the name may itself hold ')' and blanks.
  const char *close_paren = strrchr(buffer, ')');
  if (!close_paren || close_paren[1] != ' ')
    return 0;
  return close_paren[2];
}

// Whether a child of this process has exited and waits to be reaped.
bool is_unreaped_child(int pid) {
  siginfo_t info;
  memset(&info, 0, sizeof info);
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return false;
  return info.si_pid == pid;
}

}  // namespace

platform_process_state_t platform_process_state(int pid) {
  // kill() with 0 or a negative id would address process groups.
  if (pid <= 0)
    return PLATFORM_PROCESS_ABSENT;
  if (kill(pid, 0) != 0 && errno != EPERM)
    return PLATFORM_PROCESS_ABSENT;
  char state = proc_state_letter(pid);
  if (state == 0 && kill(pid, 0) != 0 && errno == ESRCH)
    return PLATFORM_PROCESS_ABSENT;
  if (state == 'Z' || state == 'X' || state == 'x')
    return PLATFORM_PROCESS_ENDED;
  if (state == 0 && is_unreaped_child(pid))
    return PLATFORM_PROCESS_ENDED;
  return PLATFORM_PROCESS_RUNNING;
}

void platform_sleep_ns(uint64_t ns) {
  struct timespec end;
  clock_gettime(CLOCK_MONOTONIC, &end);
  uint64_t total = static_cast<uint64_t>(end.tv_nsec) + ns % 1000000000u;
  end.tv_sec += static_cast<time_t>(ns / 1000000000u + total / 1000000000u);
  end.tv_nsec = static_cast<long>(total % 1000000000u);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) == EINTR) {
  }
}

void platform_sleep_ms(uint64_t ms) {
  // Beyond this a sleep outlasts any program; avoid overflowing the nanosecond count.
  const uint64_t max_ms = UINT64_MAX / 1000000u;
  if (ms > max_ms)
    platform_sleep_forever();
  platform_sleep_ns(ms * 1000000u);
}

void platform_sleep_forever(void) {
  for (;;)
    pause();
}
