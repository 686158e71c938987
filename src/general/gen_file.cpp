// File layer: open forms, status records, 64-bit positions, mapped views, block copies, safe 64-bit
// reads and writes, inheritance and the start-up hooks.
#include "general/gen_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_fileops.h"
#include "general/gen_init.h"
#include "general/gen_msg.h"
#include "general/gen_string.h"
#include "general/gen_viewpath.h"

namespace {

enum { COPY_BLOCK = 8192, EINTR_RETRIES = 10 };

bool write_all(int fd, const char *buffer, size_t n) {
  int interrupted = 0;
  while (n > 0) {
    ssize_t w = write(fd, buffer, n);
    if (w < 0 && errno == EINTR && ++interrupted <= EINTR_RETRIES)
      continue;
    if (w <= 0) {
      if (w == 0)
        errno = ENOSPC;
      return false;
    }
    buffer += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

ssize_t gen_read_retry(int fd, void *buffer, size_t n) {
  for (int i = 0;; ++i) {
    ssize_t r = read(fd, buffer, n);
    if (r >= 0 || errno != EINTR || i >= EINTR_RETRIES)
      return r;
  }
}

bool gen_copy_descriptor(int in, int out) {
  char buffer[COPY_BLOCK];
  for (;;) {
    ssize_t n = gen_read_retry(in, buffer, sizeof buffer);
    if (n == 0)
      return true;
    if (n < 0 || !write_all(out, buffer, static_cast<size_t>(n)))
      return false;
  }
}

// ---- Open and create ----

int gen_creat(const char *path, int mode) { return gen_vp_creat(path, mode); }
int gen_open(const char *path, int flags, int mode) { return gen_vp_open(path, flags, mode); }
FILE *gen_fopen(const char *path, const char *mode) { return gen_vp_fopen(path, mode); }
FILE *gen_freopen(const char *path, const char *mode, FILE *stream) {
  return gen_vp_freopen(path, mode, stream);
}
int gen_creat_plain(const char *path, int mode) { return gen_creat_raw(path, mode); }
int gen_open_plain(const char *path, int flags, int mode) { return gen_open_raw(path, flags, mode); }
FILE *gen_fopen_plain(const char *path, const char *mode) { return gen_fopen_raw(path, mode); }
FILE *gen_freopen_plain(const char *path, const char *mode, FILE *stream) {
  return gen_freopen_raw(path, mode, stream);
}

// ---- Status ----

void gen_stat_fill(gen_stat_rec *status, const struct stat *info) {
  memset(status, 0, sizeof *status);
  status->dev = static_cast<uint64_t>(info->st_dev);
  status->mode = static_cast<uint32_t>(info->st_mode);
  status->nlink = static_cast<uint32_t>(info->st_nlink);
  status->uid = static_cast<uint32_t>(info->st_uid);
  status->gid = static_cast<uint32_t>(info->st_gid);
  status->rdev = static_cast<uint64_t>(info->st_rdev);
  status->size = static_cast<uint32_t>(static_cast<uint64_t>(info->st_size));
  status->atime = static_cast<int64_t>(info->st_atime);
  status->mtime = static_cast<int64_t>(info->st_mtime);
  status->ctime = static_cast<int64_t>(info->st_ctime);
  status->ino = static_cast<uint64_t>(info->st_ino);
  status->size64 = static_cast<int64_t>(info->st_size);
}

int gen_stat(const char *path, gen_stat_rec *status) {
  gen_stat_rec ignored;
  if (!status)
    status = &ignored;
  if (gen_stat_raw(path, status) != 0)
    return -1;
  if (S_ISREG(status->mode)) {
    // The end position is the size that reads will see.
    int saved = errno;
    int fd = gen_open(path, O_RDONLY | O_NONBLOCK, 0);
    if (fd >= 0) {
      off_t end = lseek(fd, 0, SEEK_END);
      if (end >= 0 && end != status->size64) {
        status->size64 = static_cast<int64_t>(end);
        status->size = static_cast<uint32_t>(static_cast<uint64_t>(end));
      }
      close(fd);
    }
    errno = saved;
  }
  return 0;
}

int gen_fstat(int fd, gen_stat_rec *status) {
  gen_stat_rec ignored;
  if (!status)
    status = &ignored;
  memset(status, 0, sizeof *status);
  struct stat info;
  if (fstat(fd, &info) != 0)
    return -1;
  gen_stat_fill(status, &info);
  return 0;
}

int64_t gen_file_size64(const char *path) {
  gen_stat_rec status;
  return gen_stat(path, &status) == 0 ? status.size64 : -1;
}

// ---- 64-bit positions ----

int64_t gen_ftell64(FILE *stream) {
  if (!stream) {
    errno = EBADF;
    return -1;
  }
  return static_cast<int64_t>(ftello(stream));
}

int gen_fseek64(FILE *stream, int64_t offset, int whence) {
  if (!stream) {
    errno = EBADF;
    return -1;
  }
  return fseeko(stream, static_cast<off_t>(offset), whence);
}

int64_t gen_lseek64(int fd, int64_t offset, int whence) {
  return static_cast<int64_t>(lseek(fd, static_cast<off_t>(offset), whence));
}

// ---- Mapped views ----

size_t gen_mmap_granularity(void) {
  static size_t granularity = 0;
  if (!granularity) {
    long page = sysconf(_SC_PAGESIZE);
    granularity = page > 0 ? static_cast<size_t>(page) : 4096;
  }
  return granularity;
}

void *gen_mmap_handle(int fd, size_t length, int64_t offset, bool read_only, bool copy_on_write,
                      gen_mmap **out) {
  if (out)
    *out = nullptr;
  if (!out || offset < 0) {
    errno = EINVAL;
    return nullptr;
  }
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    errno = EBADF;
    return nullptr;
  }
  const bool regular = S_ISREG(info.st_mode);
  if (length == 0) {
    if (!regular || info.st_size <= offset) {
      errno = EINVAL;
      return nullptr;
    }
    length = static_cast<size_t>(info.st_size - offset);
  }
  if (length > static_cast<size_t>(INT64_MAX - offset)) {
    errno = EINVAL;
    return nullptr;
  }
  const int64_t end = offset + static_cast<int64_t>(length);
  if (regular && end > info.st_size) {
    // Pages past the end of the file cannot be touched: a writable mapping grows the file first.
    if (read_only) {
      errno = EINVAL;
      return nullptr;
    }
    if (ftruncate(fd, static_cast<off_t>(end)) != 0)
      return nullptr;
  }
  const size_t delta = static_cast<size_t>(offset % static_cast<int64_t>(gen_mmap_granularity()));
  const int protection = (read_only && !copy_on_write) ? PROT_READ : PROT_READ | PROT_WRITE;
  const int flags = copy_on_write ? MAP_PRIVATE : MAP_SHARED;
  void *base = mmap(nullptr, length + delta, protection, flags, fd, static_cast<off_t>(offset - delta));
  if (base == MAP_FAILED)
    return nullptr;
  gen_mmap *record = gen_new_array<gen_mmap>(1);
  record->size = length + delta;
  record->address = base;
  *out = record;
  return static_cast<char *>(base) + delta;
}

void *gen_mmap_file(const char *path, size_t length, int64_t offset, bool read_only, bool copy_on_write,
                    gen_mmap **out) {
  if (out)
    *out = nullptr;
  int fd = gen_open(path, read_only ? O_RDONLY : O_RDWR, 0);
  if (fd < 0)
    return nullptr;
  void *address = gen_mmap_handle(fd, length, offset, read_only, copy_on_write, out);
  int saved = errno;
  close(fd);
  errno = saved;
  return address;
}

int gen_munmap(gen_mmap *map) {
  if (!map) {
    errno = EINVAL;
    return -1;
  }
  int result = munmap(map->address, map->size);
  gen_free_fn(map);
  return result == 0 ? 0 : -1;
}

// ---- Copies ----

int gen_copy_file_ex(const char *from, const char *to, bool force) {
  if (!from || !to) {
    errno = EINVAL;
    return -1;
  }
  errno = 0;
  int in = gen_open(from, O_RDONLY, 0);
  if (in < 0) {
    if (force && errno == 0)
      errno = ENOENT;
    return -1;
  }
  struct stat source;
  bool examined = fstat(in, &source) == 0;
  if (!examined || S_ISDIR(source.st_mode)) {
    int saved = examined ? EISDIR : errno;
    close(in);
    errno = saved;
    return -1;
  }
  // Creating the target truncates it: a copy onto the source itself would lose the data.
  if (char *target = V_vpath_name(to, V_INTENT_CREATE)) {
    struct stat existing;
    bool same =
        stat(target, &existing) == 0 && existing.st_dev == source.st_dev && existing.st_ino == source.st_ino;
    gen_free_fn(target);
    if (same) {
      close(in);
      errno = EINVAL;
      return -1;
    }
  }
  errno = 0;
  int out = gen_creat(to, 0666);
  if (out < 0 && force) {
    gen_remove_file(to);
    errno = 0;
    out = gen_creat(to, 0666);
  }
  if (out < 0) {
    int saved = (force && errno == 0) ? EPERM : errno;
    close(in);
    errno = saved;
    return -1;
  }
  bool ok = gen_copy_descriptor(in, out);
  if (ok && fchmod(out, source.st_mode & 0777) != 0)
    ok = false;
  if (close(out) != 0)
    ok = false;
  int saved = errno;
  close(in);
  if (!ok) {
    gen_remove_file(to);
    errno = saved;
    return -1;
  }
  errno = saved;
  return 0;
}

int gen_copy_file(const char *from, const char *to) { return gen_copy_file_ex(from, to, false); }

// ---- Safe 64-bit reads and writes ----

int64_t gen_safe_fread64(const char *name, void *buffer, size_t size, int64_t count, FILE *stream) {
  if (!buffer) {
    gen_error("internal: null buffer passed to gen_safe_fread64");
    return -1;
  }
  return count > 0 ? gen_safe_fread(name, buffer, size, static_cast<size_t>(count), stream) : 0;
}

int64_t gen_safe_fwrite64(const char *name, const void *buffer, size_t size, int64_t count, FILE *stream) {
  if (!buffer) {
    gen_error("internal: null buffer passed to gen_safe_fwrite64");
    return -1;
  }
  return count > 0 ? gen_safe_fwrite(name, buffer, size, static_cast<size_t>(count), stream) : 0;
}

// ---- Inheritance, full paths, hooks ----

void gen_set_inheritable(FILE *stream, bool inherit) {
  if (!stream)
    return;
  int fd = fileno(stream);
  if (fd < 0)
    return;
  int flags = fcntl(fd, F_GETFD);
  if (flags < 0)
    return;
  fcntl(fd, F_SETFD, inherit ? (flags & ~FD_CLOEXEC) : (flags | FD_CLOEXEC));
}

char *gen_realpath_buf(const char *path, char *buffer) {
  if (!path || !buffer)
    return nullptr;
  char *full = gen_vp_active() ? gen_strdup(path) : gen_fullpath(path);
  const char *text = full ? full : path;
  size_t n = strnlen(text, 1023);
  memcpy(buffer, text, n);
  buffer[n] = 0;
  gen_free_fn(full);
  return buffer;
}

void gen_file_init_hook(const char *program_path, int file_flag) {
  (void)program_path;
  (void)file_flag;
}

void gen_destruct_zeb(void) {}
