// Process table of started children, pidfds and pipe writes without SIGPIPE.
#include "platform/platform_children.h"

#include <errno.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace {

struct Child {
  int pid;
  bool reaped;
  bool released;
  int status;
};

std::vector<Child> &table() {
  static std::vector<Child> *children = new std::vector<Child>();  // lives until exit
  return *children;
}

Child *find(int pid) {
  for (Child &child : table())
    if (child.pid == pid)
      return &child;
  return nullptr;
}

// Reaps the one child when it has ended (or waits for it with block).
void reap(Child &child, bool block) {
  if (child.reaped)
    return;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(child.pid, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == child.pid) {
    child.reaped = true;
    child.status = status;
  } else if (got < 0 && errno == ECHILD) {
    // Reaped elsewhere: the status is lost.
    child.reaped = true;
    child.status = -1;
  }
}

}  // namespace

void platform_child_add(int pid) {
  platform_child_sweep();
  if (Child *old = find(pid))
    *old = {pid, false, false, 0};
  else
    table().push_back({pid, false, false, 0});
}

platform_child_state platform_child_poll(int pid, bool block, int *status) {
  platform_child_sweep();
  Child *child = find(pid);
  if (!child)
    return PLATFORM_CHILD_UNKNOWN;
  reap(*child, block);
  if (!child->reaped)
    return PLATFORM_CHILD_RUNNING;
  if (status)
    *status = child->status;
  return PLATFORM_CHILD_ENDED;
}

int platform_exit_code(int status) {
  if (status == -1)
    return -1;
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return -1;
}

bool platform_child_signal(int pid, int signal_number) {
  Child *child = find(pid);
  if (!child)
    return false;
  reap(*child, false);
  return !child->reaped && kill(pid, signal_number) == 0;
}

void platform_child_release(int pid) {
  if (Child *child = find(pid))
    child->released = true;
  platform_child_sweep();
}

void platform_child_sweep(void) {
  std::vector<Child> &children = table();
  for (size_t i = 0; i < children.size();) {
    if (children[i].released)
      reap(children[i], false);
    if (children[i].released && children[i].reaped)
      children.erase(children.begin() + static_cast<long>(i));
    else
      ++i;
  }
}

size_t platform_child_count(void) { return table().size(); }

int platform_pidfd_open(int pid) {
#ifdef SYS_pidfd_open
  long fd = syscall(SYS_pidfd_open, pid, 0);
  return fd < 0 ? -1 : static_cast<int>(fd);
#else
  (void)pid;
  return -1;
#endif
}

ssize_t platform_write_nosignal(int fd, const void *bytes, size_t n) {
  sigset_t pipe_only, old;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  sigset_t pending;
  sigpending(&pending);
  bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t written = write(fd, bytes, n);
  int error = errno;
  if (written < 0 && error == EPIPE && !was_pending) {
    // Consume the SIGPIPE this write raised, so that unblocking does not deliver it.
    struct timespec zero = {0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return written;
}

void platform_spawnattr_init_child(posix_spawnattr_t *attributes) {
  posix_spawnattr_init(attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(attributes, &signals);
  posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}
