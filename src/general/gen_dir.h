// Directory iteration with filters, directory listings, recursive file search and file-time
// comparisons.
//
// Symbolic links are entries of their own: an entry is a directory only when it is one itself
// (lstat), so a link to a directory is reported as a file and no walk follows a link.
#pragma once
#include <stdint.h>

// A directory iterator. The caller owns the record (usually on its stack); gen_dir_open fills it and
// gen_dir_close releases what it holds. A record that was never opened, or was closed, yields nothing.
struct gen_dir_iter {
  char *dir = nullptr;         // copy of the directory path
  void *handle = nullptr;      // open directory stream (DIR *), null when closed
  bool started = false;        // the stream was opened (or failed to open)
  bool finished = false;       // the end was reached
  const char *name = nullptr;  // current entry name, valid until the next step
  char *path = nullptr;        // dir joined with name, owned by the iterator
  bool is_dir = false;         // the current entry is a directory (never true for a link)
  bool is_link = false;        // the current entry is a symbolic link
  // Filters of gen_dir_next.
  bool skip_files = false;
  char *extension = nullptr;  // files must have this extension (caseless); null for any
  bool skip_dirs = false;
  bool skip_dot_entries = false;  // "." and ".."
  bool skip_vcs_dirs = false;     // directories named exactly "CVS" or ".svn"
};

// Clears the record; false for a null dir or one that is not a directory. Otherwise keeps a copy of
// dir, turns on skipping of "." and ".." and returns true.
bool gen_dir_open(gen_dir_iter *iter, const char *dir);
// extension: null (or empty) for any file; a leading '.' is allowed.
void gen_dir_set_filter(gen_dir_iter *iter, bool skip_files, const char *extension);
void gen_dir_set_options(gen_dir_iter *iter, bool skip_dirs, bool skip_dot_entries, bool skip_vcs_dirs);
// The next entry name that passes the filters; null at the end. Anything that is not a directory
// (regular files, links, devices) counts as a file.
const char *gen_dir_next(gen_dir_iter *iter);
// The next entry without filtering; null at the end or when the directory cannot be read.
const char *gen_dir_read(gen_dir_iter *iter);
// Frees the copies and the current path, closes the stream and clears the record.
void gen_dir_close(gen_dir_iter *iter);

// The number of entries of dir other than "." and ".." (version-control directories included).
// With names given, *names becomes a new null-terminated array of copies of the names (free each and
// the array with gen_free_fn); a null dir or one that is not a directory gives 0 and a null array.
int gen_dir_list(const char *dir, char ***names);

// Looks for the plain name in dir and, with recurse, in its subdirectories (depth first, in byte order
// of the names; version-control directories included). A candidate counts when the access test with
// mode (F_OK, R_OK, ...) succeeds and it is not a directory. Links to directories are not descended.
// Returns a new path, or null (also for a name with a directory part or a dir that is not a directory).
char *gen_find_file_recursive(const char *dir, const char *name, int mode, bool recurse);

// -1 when a cannot be examined, 1 when b cannot; else 1 when a was modified later than b, else 0.
int gen_is_newer(const char *a, const char *b);
// -1 when path cannot be examined; else 1 when it was modified later than time (seconds since 1970).
int gen_is_newer_than(const char *path, int64_t time);
// Gives to the access and modification times of from; -1 when from cannot be examined, else the
// result of setting them. errno is left as it was.
int gen_copy_file_times(const char *from, const char *to);
// The existence test through the view paths; errno is left as it was.
bool gen_exists(const char *path);
