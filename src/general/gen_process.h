// Process id and liveness, the CPU-time limit, running a command line, argument quoting for
// command-line text, sleeps, the process priority and a timed wait on descriptors.
#pragma once
#include <stdint.h>

#include "general/gen_select.h"  // gen_select_sleep

int gen_getpid(void);
// True while a process with the id exists and has not exited (a zombie is not alive).
bool gen_process_alive(int pid);
// Limits this process's CPU time; past it the process is stopped by SIGXCPU. Stops the
// program when the limit cannot be set.
void gen_set_cpu_time_limit(int64_t seconds);

// Runs the command line as a child process and returns its exit code (128 + the signal number
// when a signal ended it), or -1 when it could not be started. The line is split into words by
// the rules gen_quote_arg writes for and the first word is the program (looked up on PATH); no
// shell is involved. A 'q' in flags gives the child /dev/null for its standard input, output
// and error instead of this process's.
int gen_system(const char *command_line);
int gen_system_wait(const char *command_line, const char *flags);
// Splits a command line into words (a null-terminated array of count + 1 entries); free it
// with gen_strarray_free. The first word ends at a blank, or at the closing '"' when it starts
// with one; in later words 2n backslashes before '"' give n backslashes and the quote opens or
// closes a quoted part, 2n+1 give n backslashes and a literal '"', and "" inside a quoted part
// is a literal '"'.
char **gen_command_line_words(const char *command_line, int *count);

// The argument quoted for command-line text: an empty text for an empty argument; otherwise the argument
// between double quotes, each '"' escaped by a backslash and each run of backslashes before a
// '"' or the end doubled.
char *gen_quote_arg(const char *argument);
// Replaces this process by path with the given argument vector; returns -1 when that fails.
int gen_execv(const char *path, char *const argv[]);

// Each returns 0.
int gen_sleep(int seconds);
int gen_sleep_ms(int ms);
int gen_yield(void);

// Lowest scheduling priority when flag is positive, normal otherwise; whether it succeeded.
bool gen_set_low_priority(int flag);
