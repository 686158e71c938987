// View paths: file operations through the view and their plain forms.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_fileops.h"
#include "general/gen_string.h"
#include "general/gen_viewpath.h"
#include "general/gen_viewpath_internal.h"

using namespace vp_internal;

namespace {

// Runs an open until it succeeds or fails with another error than EINTR (at most 10 repeats).
template <typename T, typename F> T retry_interrupted(T failure, F attempt) {
  T result = failure;
  for (int i = 0; i <= EINTR_RETRIES; ++i) {
    errno = 0;
    result = attempt();
    if (result != failure || errno != EINTR)
      break;
  }
  return result;
}

// The platform form of a stream mode: the first letter and '+', 'b', 'x' kept; the text-mode,
// commit and other letters of other platforms dropped; 'e' (close-on-exec) added when asked.
bool stream_mode(const char *mode, char out[8], bool close_on_exec) {
  if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a'))
    return false;
  int n = 0;
  out[n++] = mode[0];
  for (const char *p = mode + 1; *p && *p != ',' && n < 5; ++p)
    if ((*p == '+' || *p == 'b' || *p == 'x') && !memchr(out, *p, static_cast<size_t>(n)))
      out[n++] = *p;
  if (close_on_exec)
    out[n++] = 'e';
  out[n] = 0;
  return true;
}

int intent_of_flags(int flags) {
  int access_mode = flags & O_ACCMODE;
  if (access_mode == O_RDWR || (flags & O_APPEND))
    return V_INTENT_MODIFY;
  if (access_mode == O_WRONLY)
    return state().slow ? V_INTENT_MODIFY : V_INTENT_CREATE;
  return V_INTENT_READ;
}

int intent_of_mode(const char *mode) {
  bool write = false;
  for (const char *p = mode; *p; ++p) {
    if (strchr("rbcnt", *p))
      continue;
    if (*p == 'w') {
      write = true;
      continue;
    }
    return V_INTENT_MODIFY;
  }
  if (write)
    return state().slow ? V_INTENT_MODIFY : V_INTENT_CREATE;
  return V_INTENT_READ;
}

bool missing(int error) { return error == ENOENT || error == ENOTDIR; }

// A reopen that fails closes the stream, as freopen does, so that the caller, who no longer owns it,
// leaks nothing; errno is kept.
FILE *reopen_failed(FILE *stream, int error) {
  if (stream)
    fclose(stream);
  errno = error;
  return nullptr;
}

}  // namespace

// ---- Through the view ----

int gen_vp_open(const char *path, int flags, int mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  if (!gen_vp_active())
    return gen_open_raw(path, flags, mode);
  char *name = V_vpath_name(path, intent_of_flags(flags));
  if (!name)
    return -1;
  int fd = gen_open_raw(name, flags, mode);
  int saved = errno;
  gen_free_fn(name);
  errno = saved;
  return fd;
}

FILE *gen_vp_fopen(const char *path, const char *mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  if (!gen_vp_active())
    return gen_fopen_raw(path, mode);
  char *name = V_vpath_name(path, intent_of_mode(mode));
  if (!name)
    return nullptr;
  FILE *stream = gen_fopen_raw(name, mode);
  int saved = errno;
  gen_free_fn(name);
  errno = saved;
  return stream;
}

FILE *gen_vp_freopen(const char *path, const char *mode, FILE *stream) {
  if (!path || !mode || !gen_vp_active())
    return gen_freopen_raw(path, mode, stream);
  char *name = V_vpath_name(path, intent_of_mode(mode));
  if (!name)
    return reopen_failed(stream, errno);
  FILE *result = gen_freopen_raw(name, mode, stream);
  int saved = errno;
  gen_free_fn(name);
  errno = saved;
  return result;
}

int gen_vp_fclose(FILE *stream) {
  if (!stream || gen_exiting)
    return 0;
  return fclose(stream);
}

int gen_vp_access(const char *path, int mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  if (!gen_vp_active())
    return access(path, mode);
  char *name = caret_name(path);
  int result = access(name, mode);
  if (result != 0 && missing(errno)) {
    if (mode & W_OK) {
      // A file of a lower node can be written: it is copied up first.
      if (gen_vp_access(name, F_OK) == 0)
        result = 0;
      else
        errno = ENOENT;
    } else if (char *rel = V_node_relative(name)) {
      const State &s = state();
      for (int i = 1; i < s.count; ++i) {
        char *candidate = join(s.nodes[i], rel);
        errno = 0;
        result = access(candidate, mode);
        int saved = errno;
        gen_free_fn(candidate);
        errno = saved;
        if (result == 0 || !missing(saved))
          break;
      }
      int saved = errno;
      gen_free_fn(rel);
      errno = saved;
    }
  }
  int saved = errno;
  gen_free_fn(name);
  errno = saved;
  return result;
}

int gen_vp_access_nowrite(const char *path, int mode) { return gen_vp_access(path, mode & ~W_OK); }

int gen_vp_stat(const char *path, gen_stat_rec *status) {
  if (!path) {
    if (status)
      memset(status, 0, sizeof *status);
    errno = EINVAL;
    return -1;
  }
  if (!gen_vp_active())
    return gen_stat_raw(path, status);
  char *name = caret_name(path);
  int result = gen_stat_raw(name, status);
  if (result != 0) {
    int saved = errno;
    if (char *rel = V_node_relative(name)) {
      const State &s = state();
      for (int i = 1; i < s.count && result != 0; ++i) {
        char *candidate = join(s.nodes[i], rel);
        result = gen_stat_raw(candidate, status);
        saved = errno;
        gen_free_fn(candidate);
      }
      gen_free_fn(rel);
    }
    errno = saved;
  }
  gen_free_fn(name);
  return result;
}

int gen_vp_creat(const char *path, int mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  mode &= 0666;
  if (!gen_vp_active())
    return gen_creat_raw(path, mode);
  char *name = caret_name(path);
  int fd = gen_creat_raw(name, mode);
  if (fd < 0) {
    int saved = errno;
    char *dir = dir_part(name);
    if (dir && access(dir, F_OK) != 0 && gen_vp_access(dir, F_OK) == 0) {
      if (make_dir_in_view(dir) == 0)
        fd = gen_creat_raw(name, mode);
      saved = errno;
    }
    gen_free_fn(dir);
    errno = saved;
  }
  int saved = errno;
  gen_free_fn(name);
  errno = saved;
  return fd;
}

int gen_vp_mkdir(const char *path) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  char *name = caret_name(path);
  gen_stat_rec info;
  int mode = 0777;
  // A directory made after a lower one keeps its mode, but stays usable by its owner.
  if (gen_vp_stat(name, &info) == 0)
    mode = static_cast<int>((info.mode & 07777) | 0700);
  int result = gen_mkdir(name, mode);
  int saved = errno;
  gen_free_fn(name);
  errno = saved;
  return result;
}

int gen_vp_unlink(const char *path) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  if (!gen_vp_active())
    return unlink(path);
  char *name = caret_name(path);
  int result = unlink(name);
  if (result != 0) {
    int saved = errno;
    gen_stat_rec info;
    if (gen_vp_stat(name, &info) == 0 && gen_stat_raw(name, &info) != 0)
      saved = EPERM;
    errno = saved;
  }
  int saved = errno;
  gen_free_fn(name);
  errno = saved;
  return result;
}

int gen_vp_chdir(const char *path) {
  gen_reset_cwd();
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  if (!gen_vp_active())
    return chdir(path);
  if (!*path) {
    errno = ENOENT;
    return -1;
  }
  char *name = caret_name(path);
  int result = chdir(name);
  if (result != 0) {
    gen_stat_rec info;
    if (V_stat_in_view(name, &info) != 0) {
      errno = ENOENT;
    } else if (!S_ISDIR(info.mode)) {
      errno = ENOTDIR;
    } else if (make_dir_in_view(name) != 0) {
      errno = EPERM;
    } else {
      result = chdir(name);
    }
  }
  int saved = errno;
  if (result == 0)
    V_set_cwd(name);
  gen_free_fn(name);
  errno = saved;
  return result;
}

// ---- Plain forms ----

int gen_access_raw(const char *path, int mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  return access(path, mode);
}

int gen_chdir_raw(const char *path) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  gen_reset_cwd();
  return chdir(path);
}

int gen_creat_raw(const char *path, int mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  return retry_interrupted(
      -1, [&] { return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode)); });
}

int gen_open_raw(const char *path, int flags, int mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  return retry_interrupted(-1, [&] { return open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode)); });
}

FILE *(*gen_fopen_fn)(const char *path, const char *mode) = fopen;

FILE *gen_fopen_raw(const char *path, const char *mode) {
  char platform_mode[8];
  if (!path || !stream_mode(mode, platform_mode, true)) {
    errno = EINVAL;
    return nullptr;
  }
  return retry_interrupted(static_cast<FILE *>(nullptr), [&] { return gen_fopen_fn(path, platform_mode); });
}

FILE *gen_freopen_raw(const char *path, const char *mode, FILE *stream) {
  char platform_mode[8];
  if (!path || !stream || !stream_mode(mode, platform_mode, false))
    return reopen_failed(stream, EINVAL);
  // The reopened stream keeps the inheritance its descriptor had.
  int old_fd = fileno(stream);
  int old_flags = old_fd >= 0 ? fcntl(old_fd, F_GETFD) : -1;
  // Not repeated: a failed freopen has already closed the stream.
  errno = 0;
  FILE *result = freopen(path, platform_mode, stream);
  if (result && old_flags >= 0) {
    int fd = fileno(result);
    int flags = fd >= 0 ? fcntl(fd, F_GETFD) : -1;
    if (flags >= 0)
      fcntl(fd, F_SETFD, (flags & ~FD_CLOEXEC) | (old_flags & FD_CLOEXEC));
  }
  return result;
}

int gen_fstat_raw(int fd, gen_stat_rec *status) { return gen_fstat(fd, status); }

int gen_stat_raw(const char *path, gen_stat_rec *status) {
  gen_stat_rec ignored;
  if (!status)
    status = &ignored;
  memset(status, 0, sizeof *status);
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  struct stat info;
  if (stat(path, &info) != 0)
    return -1;
  gen_stat_fill(status, &info);
  return 0;
}

int gen_unlink_raw(const char *path) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  return unlink(path);
}

int gen_raw_not_supported(const void *a, const void *b) {
  (void)a;
  (void)b;
  errno = ENOSYS;
  return -1;
}
