// Waits for children with warnings and termination.
#include "util/ut_wait.h"

#include <signal.h>

#include "general/gen_env.h"
#include "general/gen_msg.h"
#include "general/zeblog.h"
#include "platform/platform_children.h"
#include "util/ut_process.h"

namespace {

const char kTrace[] = "ut_waitpid";
const char *yes_no(bool flag) { return flag ? "true" : "false"; }

int wait_result(int process, int timeout_ms) {
  int code = 0;
  int got = gen_wait_any_process(&code, false, timeout_ms, &process, 1);
  return got == process ? UT_WAIT_EXITED : got == 0 ? UT_WAIT_TIMEOUT : UT_WAIT_FAILED;
}

}  // namespace

UTChild::UTChild() : process(0), name(), done(0), reserved(0) {}
UTChild::UTChild(const UTString &child_name, int child_process)
    : process(child_process), name(child_name), done(0), reserved(0) {}
UTChild::UTChild(const char *child_name, int child_process)
    : process(child_process), name(child_name), done(0), reserved(0) {}
UTChild::~UTChild() { name.clear(); }

int ut_get_process_id(int process) { return process; }

bool ut_terminate_process(int process) { return process != 0 && platform_child_signal(process, SIGKILL); }

bool ut_wait_outcome(int process, const char *name, int result, int timeout_ms, bool warn_if_no_exit,
                     bool kill_if_no_exit, ut_terminate_fn callback) {
  if (!name)
    name = "";
  if (result == UT_WAIT_EXITED) {
    ZEBLogC_MessageF(kTrace, "%s (handle=%d) exited", name, process);
    return true;
  }
  if (result != UT_WAIT_TIMEOUT) {
    ZEBLogC_MessageF(kTrace, "%s (handle=%d) wait returned %d", name, process, result);
    return true;
  }
  if (warn_if_no_exit) {
    const char *tail = kill_if_no_exit ? ", terminating process" : "";
    gen_printf_stderr("%s: %s (handle=%d) took more than %d msecs to shut down%s\n", ut_program_name(), name,
                      process, timeout_ms, tail);
    ZEBLogC_MessageF(kTrace, "%s: %s (handle=%d) took more than %d msecs to shut down%s", ut_program_name(),
                     name, process, timeout_ms, tail);
  }
  if (!kill_if_no_exit)
    return false;
  if (callback)
    callback(process, name);
  ZEBLogC_MessageF(kTrace, "TerminateProcess(%d)", process);
  ut_terminate_process(process);
  return true;
}

bool ut_wait_for_child(int process, const char *name, int timeout_ms, bool warn_if_no_exit,
                       bool kill_if_no_exit, ut_terminate_fn callback) {
  ZEBLogC_MessageF(
      kTrace, "ut_wait_for_child: pid=%d,name='%s', timeout=%d, warn_if_no_exit=%s, kill_if_no_exit=%s",
      process, name ? name : "(null)", timeout_ms, yes_no(warn_if_no_exit), yes_no(kill_if_no_exit));
  int result = wait_result(process, timeout_ms);
  return ut_wait_outcome(process, name ? name : "", result, timeout_ms, warn_if_no_exit, kill_if_no_exit,
                         callback);
}

bool ut_wait_for_children(int count, UTChild *children, int timeout_ms, bool warn_if_no_exit,
                          bool kill_if_no_exit) {
  ZEBLogC_MessageF(kTrace,
                   "ut_wait_for_children: num_children=%d,timeout=%d,warn_if_no_exit=%s,kill_if_no_exit=%s",
                   count, timeout_ms, yes_no(warn_if_no_exit), yes_no(kill_if_no_exit));
  bool outcome = false;
  for (int i = 0; i < count; ++i) {
    UTChild &child = children[i];
    ZEBLogC_MessageF(kTrace, "ut_wait_for_children: WaitForSingleObject(%d,%d)", child.process, timeout_ms);
    int result = wait_result(child.process, timeout_ms);
    ZEBLogC_MessageF(kTrace, "ut_wait_for_children: WaitForSingleObject(%d,%d) returns %d", child.process,
                     timeout_ms, result);
    outcome = ut_wait_outcome(child.process, child.name.c_str(), result, timeout_ms, warn_if_no_exit,
                              kill_if_no_exit, nullptr);
    if (outcome)
      child.done = 1;
  }
  return outcome;
}

const char *ut_program_name(void) {
  const char *name = gen_progname();
  return name ? name : "TALVO";
}

bool ut_accept_pid(int) { return true; }
bool ut_flag_identity(bool flag) { return flag; }
