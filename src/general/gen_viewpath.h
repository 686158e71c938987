// View paths: several directory trees seen as one.
//
// "NVPATH" lists node directories separated by ':' or ';' (a drive form such as C:\work keeps its
// colon). Node 0 is the tree the program works and writes in; the later nodes are searched in order
// for files node 0 does not have. A file that is only read comes from the first node that has it, a
// file that is changed is first copied up into node 0, a new file is created in node 0. "NVSRPATH"
// instead gives pairs of trees (source-root mode). When neither is set, every operation here passes
// straight to the system.
//
// Modes: SLOW copies a file up before it is opened write-only; FAST creates such a file in node 0
// without copying. Environment: "ZEB_VP_OFF" keeps view paths off, "ZEB_VP_SLOW" turns FAST into SLOW,
// "ZEB_VP_DEBUG" prints trace messages, "ZEB_VP_XSW" holds flags (bit 0: no alternate root).
//
// While view paths are on, "^" names node 0 and "^/rest" the file rest inside node 0, in every
// operation. The environment is read once per process. State is process-wide and single-threaded.
// Returned strings are new memory (gen_calloc_fn).
//
// Choices of this host: node and root matching is case-sensitive, as the file system is; an
// execute check is access(X_OK); gen_vp_mkdir adds 0700 to the mode it copies, so that node 0 can
// always fill the directories it makes.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

#include "general/gen_file.h"

// Intents of V_vpath_name.
enum { V_INTENT_READ = 0, V_INTENT_MODIFY = 1, V_INTENT_CREATE = 2 };

// ---- Control and queries ----
// 0 off, 1 SLOW, 2 FAST; any other mode is reported and taken as 0.
void gen_viewpathing(int mode);
void gen_vp_cleanup(void);
bool gen_vp_active(void);
// True in SLOW mode.
bool gen_vp_slow(void);
// The value of "NVPATH", null when unset or empty.
const char *gen_getviewpath(void);
// Not implemented: reports an error, *count = 0, null.
char **gen_getviewpathnodes(int *count, int unused);
// Reads the node list from the environment (only the first call in a process does anything).
void V_get_vpath(void);
// The node list (node 0 first); null when there is none.
int gen_vp_node_count(void);
const char *gen_vp_node(int index);
// The view working directory, null while view paths are off.
const char *gen_vp_cwd(void);

// ---- Path forms ----
// Canonical form in place: "" -> ".", repeated '/' collapse, "." components vanish, ".." removes the
// component before it unless that is "..", a ".." with nothing to remove stays (also after a leading
// '/'), a trailing '/' goes (except from "/"). More than 128 components are reported and leave the
// path unchanged. An empty path needs room for two bytes.
void V_compath(char *path);
// The same for an absolute path, except that "." and ".." are resolved only until an ordinary
// component follows a resolved one; the rest stays as it is. A path that does not begin with '/'
// stops the process (exit 1).
void V2_compath(char *path);
// The part of path below the root (or the alternate root), "." for the root itself; null outside.
// An absolute path is compared as it is; a relative one is first joined to the view working
// directory and made canonical.
char *V_node_relative(const char *path);
// The name to use for an operation with the intent (V_INTENT_*). Null only when a modify needs a
// copy-up from a lower node that failed (errno set); the caller then fails instead of creating an
// empty file that would hide the lower one.
char *V_vpath_name(const char *path, int intent);
// The name in source-root mode.
char *V_srpath_name(const char *path);
// Copies the file from the first lower node that has it to the same place in node 0 (missing
// directories that exist in the view are made in node 0 first); 0, or -1 (ENOENT when no node has
// it). A path that already exists is left alone (0).
int V_copy_up(const char *path);
// Status of path, else of its counterpart in the lower nodes.
int V_stat_in_view(const char *path, gen_stat_rec *status);
// Updates the view working directory after a successful change.
void V_set_cwd(const char *path);
// The node-0 name of a path inside any node (below it: the node itself is not inside); null when in none.
char *V_node0_name(const char *path);
// The same file in the next lower node that has it; null when none.
char *V_lower_name(const char *path);
// Concatenates the strings (up to a null) into buffer of size bytes, cut to fit; returns buffer.
char *V_strcat_list(char *buffer, size_t size, ...);

// ---- File operations through the view (results as the system calls; a null path fails) ----
int gen_vp_open(const char *path, int flags, int mode);
FILE *gen_vp_fopen(const char *path, const char *mode);
// A failed reopen closes the stream (as freopen does).
FILE *gen_vp_freopen(const char *path, const char *mode, FILE *stream);
// 0 without closing for a null stream or once the program is exiting.
int gen_vp_fclose(FILE *stream);
// mode: F_OK or any of R_OK, W_OK, X_OK.
int gen_vp_access(const char *path, int mode);
int gen_vp_access_nowrite(const char *path, int mode);
int gen_vp_stat(const char *path, gen_stat_rec *status);
// Creates or truncates for writing with the read and write bits of mode (0666); a missing parent
// directory that exists in a lower node is made in node 0 first.
int gen_vp_creat(const char *path, int mode);
// gen_mkdir with the mode of an entry of that name in the view (plus 0700), else 0777.
int gen_vp_mkdir(const char *path);
// A file that exists only in a lower node fails with EPERM.
int gen_vp_unlink(const char *path);
// A directory that exists only in a lower node is made in node 0 first.
int gen_vp_chdir(const char *path);

// ---- Plain forms (opens retried while interrupted, at most 10 times) ----
int gen_access_raw(const char *path, int mode);
int gen_chdir_raw(const char *path);
int gen_creat_raw(const char *path, int mode);
int gen_open_raw(const char *path, int flags, int mode);
FILE *gen_fopen_raw(const char *path, const char *mode);
// The opener under gen_fopen_raw (the C library's fopen); tests replace it to make opens fail.
extern FILE *(*gen_fopen_fn)(const char *path, const char *mode);
FILE *gen_freopen_raw(const char *path, const char *mode, FILE *stream);
// gen_fstat: a descriptor has no view-path name, so the raw form is the same.
int gen_fstat_raw(int fd, gen_stat_rec *status);
int gen_stat_raw(const char *path, gen_stat_rec *status);
int gen_unlink_raw(const char *path);
int gen_raw_not_supported(const void *a, const void *b);

// ---- Test support ----
// Forgets all state, including that the environment was read, and returns to SLOW.
void gen_vp_test_reset(void);
