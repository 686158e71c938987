// File layer: the one place through which the general library opens, creates, examines and maps
// files.
//
// Every open exists twice: the view-path form (gen_open, gen_fopen, ...) that the library uses, which
// behaves like the plain call while view paths are off, and a plain form (gen_open_plain, ...).
// Descriptors and streams opened here are close-on-exec (not inherited by child processes) unless
// stated otherwise; gen_set_inheritable changes that for a stream.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

// Status record with 64-bit sizes and times.
struct gen_stat_rec {
  uint64_t dev;          // device number
  uint32_t mode;         // file type and permission bits
  uint32_t nlink;        // link count
  uint32_t uid;          // owner id
  uint32_t gid;          // group id
  uint64_t rdev;         // device number of a device file
  uint32_t size;         // low 32 bits of the size
  uint8_t reserved1[8];  // zero
  int64_t atime;         // last access, seconds since 1970
  int64_t mtime;         // last modification, seconds since 1970
  int64_t ctime;         // status change, seconds since 1970
  uint64_t ino;          // file number
  int64_t size64;        // full size in bytes
  uint8_t reserved2[8];  // zero
};

// ---- Open and create: -1 or null on failure, with errno set ----
// Through the view paths.
int gen_creat(const char *path, int mode);
int gen_open(const char *path, int flags, int mode);
FILE *gen_fopen(const char *path, const char *mode);
// The reopened stream keeps its inheritance (standard streams stay inheritable); a failed reopen
// closes the stream, as freopen does.
FILE *gen_freopen(const char *path, const char *mode, FILE *stream);
// Without view paths.
int gen_creat_plain(const char *path, int mode);
int gen_open_plain(const char *path, int flags, int mode);
FILE *gen_fopen_plain(const char *path, const char *mode);
FILE *gen_freopen_plain(const char *path, const char *mode, FILE *stream);

// ---- Status ----
// Fills *status from the platform's status of path (zeroes after a failure); a regular file's size
// is measured again as its end position. Sizes of 4 GiB and more are reported in full. 0 or -1.
int gen_stat(const char *path, gen_stat_rec *status);
int gen_fstat(int fd, gen_stat_rec *status);
// Fills *status from a platform status record.
void gen_stat_fill(gen_stat_rec *status, const struct stat *info);
// size64 of gen_stat; -1 when the path cannot be examined.
int64_t gen_file_size64(const char *path);
// The size as a 32-bit number, -1 when the path cannot be examined.
int32_t gen_file_size(const char *path);

// ---- 64-bit positions ----
int64_t gen_ftell64(FILE *stream);
int gen_fseek64(FILE *stream, int64_t offset, int whence);
int64_t gen_lseek64(int fd, int64_t offset, int whence);

// ---- Mapped views ----
struct gen_mmap {
  size_t size;    // size of the mapped window in bytes
  void *address;  // the window's first byte
};
// Granularity of map offsets: the page size (asked once).
size_t gen_mmap_granularity(void);
// Maps length bytes of the file at offset (a length of 0 maps to the end of the file). The window
// starts at offset rounded down to the granularity; the result points at offset inside it and *out
// gets a new record for gen_munmap. A writable shared mapping that reaches past the end of the file
// extends the file; a read-only one that would reach past it fails (EINVAL). Null (and *out null) on
// any failure.
void *gen_mmap_handle(int fd, size_t length, int64_t offset, bool read_only, bool copy_on_write,
                      gen_mmap **out);
// Opens path through the view paths (read-only or read-write), maps it and closes the descriptor.
void *gen_mmap_file(const char *path, size_t length, int64_t offset, bool read_only, bool copy_on_write,
                    gen_mmap **out);
// Unmaps and frees the record; -1 for null or a failed unmap.
int gen_munmap(gen_mmap *map);

// ---- Copies, safe 64-bit reads and writes ----
// Copies from (opened through the view paths) to (created with 0666) in blocks of 8192 bytes and
// gives to the mode of from. A read or write error removes the partial target and gives -1; copying a
// file onto itself is refused (EINVAL) before anything is truncated.
int gen_copy_file(const char *from, const char *to);
// The copy behind gen_copy_file and the file operations' copies. With force, a target that cannot
// be created is deleted and created once more, and a failure without an error number leaves ENOENT
// (from could not be opened) or EPERM (to could not be created).
int gen_copy_file_ex(const char *from, const char *to, bool force);
// A descriptor read that retries an interrupted call (at most 10 times).
ssize_t gen_read_retry(int fd, void *buffer, size_t n);
// Copies the rest of in to out; false on a read or write error (errno tells which).
bool gen_copy_descriptor(int in, int out);
// Item counts; a null buffer is an error (-1). Nothing read, or fewer items written than asked, is
// reported with the error text and the count is returned.
int64_t gen_safe_fread64(const char *name, void *buffer, size_t size, int64_t count, FILE *stream);
int64_t gen_safe_fwrite64(const char *name, const void *buffer, size_t size, int64_t count, FILE *stream);

// Sets or clears inheritance of the stream's descriptor by child processes; nothing for null.
void gen_set_inheritable(FILE *stream, bool inherit);
// Writes the full path of path (or path itself while view paths are active) into buffer, which holds
// 1024 bytes, cut at 1023 characters; buffer, or null when either argument is null.
char *gen_realpath_buf(const char *path, char *buffer);

// Start-up and shut-down hooks of the file layer (nothing to do on this host), called through the
// start-up's gen_init_file_hook and gen_destruct_zeb_hook.
void gen_file_init_hook(const char *program_path, int file_flag);
void gen_destruct_zeb(void);
