// File operations: type and executable tests, same-file tests, safe stream operations, permission
// changes, directory creation and removal, deletion, renaming, moving, copying, touching, comparing
// and truncating files, and a pseudo file identity.
//
// Results are 0 (or a non-negative value) on success and -1 on failure with errno set unless stated
// otherwise. Symbolic links are real: recursive walks examine entries with lstat, remove a link
// itself and never follow it. Paths compare case-sensitively on this host.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

// ---- Tests ----
// -1 for a null or empty path; 1 for a directory (a link to one included); 0 for anything else, a
// missing path included. Through the view paths while they are on.
int gen_file_type(const char *path);
int gen_file_type_in(const char *dir, const char *name);
// gen_file_type under another name; no difference.
int gen_is_directory(const char *path);
// -1 for a null or empty name or a missing file; 1 for a regular file the process may execute; else 0.
int gen_is_executable(const char *name);
// 1 when path is a symbolic link, else 0.
int gen_is_symlink(const char *path);
// The link's text into buffer (terminated, cut to size - 1); its length, or -1.
int gen_readlink(const char *path, char *buffer, size_t size);
// -1 unless path is a symbolic link; else the full path of what it resolves to is copied into buffer
// (at most size - 1 characters, terminated) and the result is 1.
int gen_resolve_link(const char *path, char *buffer, size_t size);
// With a null argument, true only when both are null. Equal texts, equal full paths (a final
// separator ignored) or one existing file reached by both (same device and inode) are the same file.
bool gen_same_file_ex(const char *a, const char *b);
bool gen_same_file(const char *a, const char *b);
// False at once when both last components are non-empty and differ, else gen_same_file_ex.
bool gen_same_file_fast(const char *a, const char *b);
// "CVS", "tvc.log" or ".svn".
bool gen_is_vcs_name(const char *name);
// False when dir is not a directory; true when it has no entry besides "." and "..".
bool gen_dir_is_empty(const char *dir);
// gen_dir_is_empty under another name; no difference.
bool gen_is_empty_dir(const char *dir);

// ---- Safe stream operations (name describes the file in messages and may be null) ----
// Opens for the direction of the first 'r', 'w' or 'a' in mode ('a' positioned at the end); any
// failure, a directory included, stops the process with exit code 1:
// "Unable to open <what> '<path>' for <input|output>: <error text>".
FILE *gen_safe_fopen(const char *path, const char *what, const char *mode);
// Items read; a null buffer is an error (-1); nothing read is reported with the error text.
ssize_t gen_safe_fread(const char *name, void *buffer, size_t size, size_t count, FILE *stream);
// Reads one record of size bytes into buffer, or into a new zeroed block when buffer is null.
void *gen_safe_fread_alloc(const char *name, FILE *stream, void *buffer, size_t size);
// Items written; fewer than count is reported with the error text.
ssize_t gen_safe_fwrite(const char *name, const void *buffer, size_t size, size_t count, FILE *stream);
// 0, or -1 with "Error closing ..." or "Attempt to close NULL file ...".
int gen_safe_fclose(const char *name, const char *what, FILE *stream);
// A failed seek stops the process with exit code 1.
void gen_safe_fseek(const char *name, FILE *stream, int32_t offset, int whence);
void gen_safe_fseek64(const char *name, FILE *stream, int64_t offset, int whence);

// ---- Permissions ----
// Each takes (path, mode), where mode 0 stands for the file's current mode (0664 when it cannot be
// examined), sets the permissions shown and returns the mode the file had (0 when it cannot be
// examined).
int gen_get_mode(const char *path, int *mode);
int gen_chmod_remove_read(const char *path, int mode);       // mode without 0444
int gen_chmod_remove_write(const char *path, int mode);      // mode without 0222
int gen_chmod_add_read(const char *path, int mode);          // mode with 0440
int gen_chmod_add_write(const char *path, int mode);         // mode with 0220
int gen_chmod_add_exec(const char *path);                    // current mode with 0110
int gen_chmod_add_rw(const char *path, int mode);            // mode with 0660
int gen_chmod_owner_write_only(const char *path, int mode);  // mode without 0022, with 0200
// Gives to the permission bits of from; 0 when from cannot be examined, else that mode.
int gen_copy_mode(const char *to, const char *from);

// ---- Directories ----
// Creates the directory (one final separator ignored); an existing directory gives 0, an existing
// entry of another kind -1 (EEXIST).
int gen_mkdir(const char *path, int mode);
int gen_mkdir_raw(const char *path, int mode);
// Creates the missing parents, then path.
void gen_mkdir_p(const char *path, int mode);
// True for a null or empty path or an existing directory; otherwise creates the parents and answers
// whether path itself was created.
bool gen_mkdir_p_checked(const char *path, int mode);
// Deletes everything inside dir depth first (a link is unlinked, never followed); the first then
// removes dir itself and returns that result, the second returns 0. A dir that is itself a link: the
// first removes the link, the second deletes nothing and fails (ENOTDIR).
int gen_remove_tree(const char *dir);
int gen_empty_dir(const char *dir);
// Files directly in dir (not directories, not version-control entries); all return 0.
int gen_remove_files(const char *dir);
int gen_remove_files_ext(const char *dir, const char *extension);
// Spares the files whose full path equals one of the given (non-null) paths.
int gen_remove_files_except(const char *dir, const char *path1, const char *path2, const char *path3);

// ---- Files ----
// -1 unless path is a file (anything but a directory; a link is removed itself). Deletes through the
// view paths; when that fails, a regular file gets owner and group read and write permission for one
// more try, and its old permissions back when that fails too.
int gen_remove_file(const char *path);
// -1 when to is a directory or from is not a file; otherwise the rename (which replaces to). A
// failed rename leaves to as it was.
int gen_rename(const char *from, const char *to);
// gen_rename: this host has no transactions, and a rename is atomic already.
int gen_rename_transacted(const char *from, const char *to);
// gen_rename; when that fails, a copy, and from is deleted when the copy succeeded.
int gen_move_file(const char *from, const char *to);
// Moves every file of src (only those with extension unless it is "*" or null) into dst under its own
// name; 0 when all moved, else -1.
int gen_move_files(const char *src, const char *dst, const char *extension);
int gen_copy_file_raw(const char *from, const char *to);
// As gen_copy_file_raw; when to cannot be created it is deleted and created once more. Leaves ENOENT
// (from could not be opened) or EPERM (to could not be created) when no error number was set.
int gen_copy_file_force(const char *from, const char *to);
// Creates the file (exclusively, 0666) when it does not exist; otherwise sets its times to now,
// adding owner and group read and write permission for the change when access is refused.
int gen_touch(const char *path);
// Sets the access and modification times (seconds since 1970), or both to now.
int gen_set_file_times(const char *path, int64_t access_time, int64_t modification_time, bool now);
// -1 when a file cannot be examined or opened ("Could not open file: %s") or on a read error; 1 when
// the sizes or contents differ; 0 when equal.
int gen_compare_files(const char *a, const char *b);
int gen_truncate_file(const char *path, int64_t size);
int gen_ftruncate(int fd, int64_t size);

// ---- Pseudo file identity: hashes of the full path ----
struct gen_file_id_rec {
  uint32_t h1;  // h1 * 47 + byte over the first 15 bytes
  uint32_t h2;  // h2 * 53 + byte over all bytes
  uint32_t h3;  // h3 * 97 + byte over all bytes
};
// A static record (valid until the next call), null when the full path cannot be had.
const gen_file_id_rec *gen_file_id(const char *path);
// A new copy (free with gen_free_fn), null for null.
gen_file_id_rec *gen_file_id_copy(const gen_file_id_rec *id);
bool gen_file_id_equal(const gen_file_id_rec *a, const gen_file_id_rec *b);
