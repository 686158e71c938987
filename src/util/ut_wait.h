// Waiting for child processes with a time limit, a warning and optional termination.
//
// Handles are pids of children this process started (ut_process.h). A wait never fails: a failed
// wait counts as the child being gone. Messages go to standard error through the printer's stderr
// hook and to the trace category "ut_waitpid".
#pragma once
#include <stdint.h>

#include "util/ut_string.h"

enum { UT_WAIT_EXITED = 0, UT_WAIT_TIMEOUT = 258, UT_WAIT_FAILED = -1 };

// Called before a child that did not exit in time is terminated.
typedef void (*ut_terminate_fn)(int process, const char *name);

struct UTChild {
  int process;
  UTString name;
  uint8_t done;
  int32_t reserved;

  UTChild();
  UTChild(const UTString &name, int process);
  UTChild(const char *name, int process);
  ~UTChild();
};

// The pid of a process handle (they are the same here).
int ut_get_process_id(int process);
// Kills the child (SIGKILL); false for 0 and for a child that has already been reaped.
bool ut_terminate_process(int process);
// True when the child is gone: exited, wait failed, or terminated after the time-out with kill.
bool ut_wait_for_child(int process, const char *name, int timeout_ms, bool warn_if_no_exit,
                       bool kill_if_no_exit, ut_terminate_fn callback);
// Waits for each child in turn with the full time-out, setting done for those that are gone; the
// last child's outcome.
bool ut_wait_for_children(int count, UTChild *children, int timeout_ms, bool warn_if_no_exit,
                          bool kill_if_no_exit);
// The decision on a wait result (UT_WAIT_*): on time-out, warns "took more than %d msecs to shut
// down" when asked and terminates when asked (true), else false; other results are true.
bool ut_wait_outcome(int process, const char *name, int wait_result, int timeout_ms, bool warn_if_no_exit,
                     bool kill_if_no_exit, ut_terminate_fn callback);
// The program name for messages; "TALVO" before it is known.
const char *ut_program_name(void);
bool ut_accept_pid(int pid);
bool ut_flag_identity(bool flag);
