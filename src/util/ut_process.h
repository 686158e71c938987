// Starting child processes from command-line texts and argument vectors, and waiting for them.
//
// A process handle is the child's pid (0 when none was started); every child started here is in the
// process table (platform/platform_children.h), which alone reaps it. Standard handles are
// descriptors given to the child as its 0, 1 and 2; -1 leaves the child this process's own. A child
// starts with no blocked signals, SIGPIPE at its default, and no descriptor of ours beyond 0 to 2.
// A command-line text becomes an argument vector by gen_command_line_words, never through a shell;
// an optional leading "cd DIR;" becomes the child's working directory. Creation flags are accepted
// and change nothing on this host; so does the hide-console flag. Environment blocks are
// "name=value" strings each ended by a NUL, then one more NUL; null means this process's own.
#pragma once
#include <stdint.h>

// Starts program (null: the text's first word; looked up on PATH when it has no '/') with the words
// of command_line as its argument vector. Nonzero on success; *process is the pid, or 0.
int gen_create_process(const char *program, const char *command_line, const char *directory, int *process,
                       int stdin_fd, int stdout_fd, int stderr_fd, uint32_t flags, const char *environment);
// Starts the command-line text (leading blanks skipped, single-quoted parts converted, "cd DIR;"
// taken as the working directory). 0 for an empty text, a "cd" without ';' or without a command
// after it, or an unclosed quote around the program.
int gen_run_command_line(const char *command_line, int *process, int stdin_fd, int stdout_fd, int stderr_fd,
                         uint32_t flags);
// The same with a working directory (null: none) against which a "cd" of the text is resolved.
int gen_run_command_line_in(const char *command_line, const char *directory, int *process, int stdin_fd,
                            int stdout_fd, int stderr_fd, uint32_t flags);
// Starts program with argv as it is (argv[0] heads the vector).
int gen_spawn_argv(const char *program, char *const *argv, const char *directory, int *process, int stdin_fd,
                   int stdout_fd, int stderr_fd, uint32_t flags, const char *environment);
int gen_spawn_argv(const char *program, char *const *argv, const char *directory, int *process, int stdin_fd,
                   int stdout_fd, int stderr_fd, uint32_t flags);
int gen_spawn_argv(const char *program, char *const *argv, int *process, int stdin_fd, int stdout_fd,
                   int stderr_fd, uint32_t flags);
// Starts program with the vector of the program alone.
int gen_spawn_program(const char *program, int *process, int stdin_fd, int stdout_fd, int stderr_fd,
                      uint32_t flags);
// The same with a vector of environment strings (null: this process's own).
int gen_spawn_argv_env(const char *program, char *const *argv, const char *directory, int *process,
                       const int standard[3], char *const *envp);
// The command-line text of argv as gen_spawn_argv traces it: argv[0] in double quotes, then each
// item after a blank, in double quotes when it is empty or holds a blank, a tab, a double quote or,
// while the quote-ampersand flag is on, an '&' (backslashes before a quote or the end doubled, each
// quote escaped); gen_command_line_words gives argv back. A new string.
char *gen_argv_command_line(char *const *argv);

// Waits up to timeout_ms (negative: no limit) until one (or, with wait_all, every) process of the
// handles has ended: the handle that ended (with wait_all the first), its exit code through
// exit_code; 0 on time-out; -1 for a handle that is not a child of ours.
int gen_wait_any_process(int *exit_code, bool wait_all, int timeout_ms, const int *handles, int count);
// Runs the command-line text to its end with its standard output in the file (created or
// truncated; null: ours) and no standard input; its exit code, or -1.
int gen_system_to_file(const char *command_line, const char *output_file);

// Process-wide flags; each setter returns the previous value.
int gen_set_hide_console(int flag);
int gen_get_hide_console(void);
bool gen_set_quote_ampersand(bool flag);
bool gen_get_quote_ampersand(void);
