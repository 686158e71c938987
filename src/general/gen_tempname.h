// Temporary directory, temporary names and atomic creation of temporary files and directories.
//
// Names follow two schemes:
//  - "zb_" + the process id as 7 base-32 digits + a process-wide counter (1 to 4 base-32 digits,
//    alphabet "0123456789abcdefghijklmnopqrstuv") + "." + suffix, e.g. "zb_000016i1.tmp" for process
//    1234; when "BUILDER_TEMPORARY_NAME" is set its value (cut to 17 characters) + "." + suffix is
//    tried first and the counter digits take its place after that;
//  - sequence names "zb%04Xaa" of the low 16 bits of the process id, the last two characters stepped.
//
// The name-only functions choose a name that does not exist yet and do not reserve it: a file made
// from such a name must be created with O_CREAT|O_EXCL. gen_create_temp_file_* and gen_make_temp_dir
// create atomically and move on to the next name when one is taken; prefer them.
//
// Returned names are new strings (gen_calloc_fn) unless stated otherwise. Not thread-safe.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// (default directory) -> temporary directory; the returned text is owned by the hook.
typedef const char *(*gen_tempdir_fn_t)(const char *default_dir);
// The hook through which every temporary name asks for its directory (default gen_tempdir).
extern gen_tempdir_fn_t gen_tempdir_fn;

// The first readable directory among "TMP", "TEMP", "TMPDIR", default_dir, "/tmp"; else ".". The
// answer is cached: a call without a default returns the cached one, a call with a default chooses
// again (which invalidates earlier answers).
const char *gen_tempdir(const char *default_dir);

// Bytes a caller buffer of gen_make_temp_name_ex needs for a name in dir with suffix.
size_t gen_temp_name_room(const char *dir, const char *suffix);

// Up to three names in dir that do not exist: base + suffix1 (into buf1, or a new string when buf1
// is null), and with buf2 / buf3 given, base + suffix2 and base + suffix3 (all three share the base
// where possible). Caller buffers need gen_temp_name_room(dir, suffix) bytes. A leading '.' of each
// suffix is dropped. Returns the first name, or null when the counter is exhausted before every
// requested name was found.
char *gen_make_temp_name_ex(const char *dir, char *buf1, const char *suffix1, char *buf2, const char *suffix2,
                            char *buf3, const char *suffix3);
// The same in gen_tempdir_fn(default_dir).
char *gen_make_temp_name(const char *default_dir, char *buf1, const char *suffix1, char *buf2,
                         const char *suffix2, char *buf3, const char *suffix3);
// One name in the temporary directory.
char *gen_tmpnam(const char *default_dir, char *buf, const char *suffix);
// One new name in the directory of path, or in the temporary directory when path is null.
char *gen_make_temp_name_in(const char *path, const char *suffix);
// A name in the temporary directory whose base name with suffix2 is also free in dir2.
char *gen_make_temp_name_pair(const char *default_dir, char *buf1, const char *suffix1, const char *dir2,
                              const char *suffix2);

// The first sequence name in the temporary directory that does not exist; null after 1296 names.
char *gen_seq_temp_name(const char *default_dir);
// Creates a directory (mkdir with mode) under a sequence name, taking the next name when one is taken
// meanwhile; returns its path, or null.
char *gen_make_temp_dir(const char *default_dir, int mode);

// Creates a new temporary file (O_RDWR|O_CREAT|O_EXCL|O_CLOEXEC, mode 0600) under the "zb_" scheme in
// dir, taking the next name whenever one exists (a link included, whose target stays untouched).
// Returns the descriptor and, with path given, its name in *path; -1 on failure (errno set).
int gen_create_temp_file_ex(const char *dir, const char *suffix, char **path);
// The same in the directory of near_path, or in the temporary directory when near_path is null.
int gen_create_temp_file_in(const char *near_path, const char *suffix, char **path);
// The same as a stream opened with mode ("w", "w+", "r+", ...); null on failure.
FILE *gen_create_temp_stream_in(const char *near_path, const char *suffix, const char *mode, char **path);

// Creates a new file for reading and writing (mode 0600, exclusive) from a template ending in
// "XXXXXX", which are replaced by a unique part; at most 3 attempts. On success the template holds
// the name; on failure it is restored. Returns the descriptor or -1.
int gen_create_exclusive(char *templ);
FILE *gen_create_exclusive_stream(char *templ, const char *mode);

// Test support.
// Process id used in names (0: the real one).
void gen_tempname_set_pid_for_test(uint32_t pid);
// Sets the counter (the next name raises it by one first).
void gen_tempname_set_counter_for_test(uint32_t counter);
uint32_t gen_tempname_counter_for_test(void);
// Replaces the filler of the six 'X' of gen_create_exclusive (null: the default random one).
void gen_tempname_set_unique_fill_for_test(void (*fill)(char six[6]));
// Forgets the cached temporary directory, resets the counter and the hooks.
void gen_tempname_reset_for_test(void);
