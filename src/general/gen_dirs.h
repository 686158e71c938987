// Program, user and working directories and executable search. (Host names: general/gen_host.h;
// short hashed names: general/gen_shortname.h.)
//
// Results are new strings (gen_calloc_fn) unless declared const char *: those are cached values
// that the caller must not free.
#pragma once
#include <stdint.h>

#include "general/gen_host.h"
#include "general/gen_shortname.h"

// Separator of search lists such as "PATH" on this host.
#define GEN_PATH_LIST_SEP ':'

// Directory of the program (full path), found from gen_program_path; null with a one-time warning.
const char *gen_getprogdir(void);
// Replaces the cached program directory with the full path of path (null forgets it).
void gen_set_progdir(const char *path);

// Finds a program file: a regular file the process may execute. A name with a directory part is
// taken as it is (after "~" and working-directory expansion); a plain name is tried in the program
// directory (with try_program_dir, returned as found) and then along "PATH".
char *gen_find_executable(const char *name, bool try_program_dir, bool want_full_path);
char *gen_find_executable_dir(const char *name, bool try_program_dir, bool want_full_path);

// Per-user configuration directory: "APPDATA" when it names a directory, else "XDG_CONFIG_HOME",
// else ~/.config (created when missing); null when none, and searched again next time.
const char *gen_appdata_dir(void);
// The value of "HOME", cached once it is set.
const char *gen_home_dir(void);

char *gen_expand_home(const char *path);
char *gen_path_expand(const char *directory, const char *path);
// Absolute form of path, made lexically against the working directory (the file need not exist).
char *gen_fullpath(const char *path);

bool gen_is_root_path(const char *path, int length);
bool gen_path_is_within(const char *path, const char *directory);

const char *gen_getcwd(void);
void gen_reset_cwd(void);
const char *gen_dot(void);

// Search lists separated by GEN_PATH_LIST_SEP: copies the next element (at most max characters, out
// needs max + 1 bytes); returns the position after it, or null when nothing was copied.
const char *gen_path_list_next(const char *list, char *out, int max);
// Puts the program directory in front of "PATH".
void gen_path_prepend_progdir(void);

// Test support: forgets every cached directory, name and the one-time warning.
void gen_dirs_reset_caches(void);
