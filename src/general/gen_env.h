// Program name, environment variables, user name and plain descriptor calls.
#pragma once
#include <stddef.h>
#include <sys/types.h>

extern char *gen_program_path;

const char *gen_progname(void);
void gen_set_progname(const char *name);
// Sets the program path and derives the name (last component, a final ".exe" removed).
void gen_set_program_path(const char *path);
const char *gen_getenv(const char *name, const char *default_value);
const char *gen_getenv_nonempty(const char *name);
bool gen_setenv(const char *name, const char *value);
char *gen_username(void);
ssize_t gen_read(int fd, void *buffer, size_t count);
ssize_t gen_write(int fd, const void *buffer, size_t count);
