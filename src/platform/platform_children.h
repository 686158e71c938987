// The table of child processes this program started: their pids and, once reaped, their wait
// status, so that a status can be read more than once and a reaped pid is never signalled.
//
// Only pids in the table are ever reaped (never waitpid(-1)); the library installs no SIGCHLD
// handler. A child whose owner no longer wants it is "released": it stays in the table until it has
// ended and is reaped by a later table call. Single-threaded. Also: a pipe write that never raises
// SIGPIPE in the host, a pidfd for poll(2), and the signal settings every spawned child starts with.
#pragma once
#include <spawn.h>
#include <stddef.h>
#include <sys/types.h>

enum platform_child_state {
  PLATFORM_CHILD_UNKNOWN = -1,  // not a pid of this table
  PLATFORM_CHILD_RUNNING = 0,
  PLATFORM_CHILD_ENDED = 1,  // reaped; the status is kept
};

// Records a pid just started.
void platform_child_add(int pid);
// The child's state; with block, waits until it has ended. *status (when given) gets the raw wait
// status of an ended child.
platform_child_state platform_child_poll(int pid, bool block, int *status);
// The exit code of a raw wait status: the code of a normal exit, 128 + the signal for a child that a
// signal ended, -1 otherwise.
int platform_exit_code(int status);
// Sends the signal to a child that has not been reaped; false otherwise.
bool platform_child_signal(int pid, int signal_number);
// The owner forgets the child: an ended child leaves the table now, a running one once it has been
// reaped by a later table call.
void platform_child_release(int pid);
// Reaps released children that have ended.
void platform_child_sweep(void);
// Number of entries (test support).
size_t platform_child_count(void);

// A descriptor that becomes readable when the process ends (close it after use); -1 when the host
// has none.
int platform_pidfd_open(int pid);
// write(2) that reports EPIPE instead of raising SIGPIPE for a reader that has gone.
ssize_t platform_write_nosignal(int fd, const void *bytes, size_t n);

// Initialises spawn attributes so that the child starts with no blocked signals and the default
// action for SIGPIPE, whatever this process blocks or ignores. The caller destroys them.
void platform_spawnattr_init_child(posix_spawnattr_t *attributes);
