// File operations: type and same-file tests, safe stream operations, permissions and file identity.
#include "general/gen_fileops.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_file.h"
#include "general/gen_fileops_internal.h"
#include "general/gen_msg.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "general/gen_viewpath.h"

std::string fileops_internal::entry_form(const char *path) {
  std::string text(path);
  if (gen_is_root_path(path, static_cast<int>(text.size()))) {
    if (!gen_is_path_sep(text.back()))
      text += '/';
  } else if (text.size() > 1 && gen_is_path_sep(text.back())) {
    text.pop_back();
  }
  return text;
}

namespace {

using fileops_internal::entry_form;

// Removes one final separator, except from a path that is only a separator.
void drop_final_separator(char *path) {
  size_t n = strlen(path);
  if (n > 1 && gen_is_path_sep(path[n - 1]))
    path[n - 1] = 0;
}

}  // namespace

// ---- Tests ----

int gen_file_type(const char *path) {
  if (!path || !*path)
    return -1;
  std::string text = entry_form(path);
  gen_stat_rec status;
  if (gen_vp_stat(text.c_str(), &status) != 0)
    return 0;
  return S_ISDIR(status.mode) ? 1 : 0;
}

int gen_file_type_in(const char *dir, const char *name) {
  char *path = gen_path_resolve(dir, name);
  int result = gen_file_type(path);
  gen_free_fn(path);
  return result;
}

int gen_is_directory(const char *path) { return gen_file_type(path); }

int gen_is_executable(const char *name) {
  if (!name || !*name)
    return -1;
  gen_stat_rec status;
  if (gen_vp_stat(name, &status) != 0)
    return -1;
  return S_ISREG(status.mode) && gen_vp_access(name, X_OK) == 0 ? 1 : 0;
}

int gen_is_symlink(const char *path) {
  struct stat info;
  return path && lstat(path, &info) == 0 && S_ISLNK(info.st_mode) ? 1 : 0;
}

int gen_readlink(const char *path, char *buffer, size_t size) {
  if (!path || !buffer || size == 0) {
    errno = EINVAL;
    return -1;
  }
  ssize_t n = readlink(path, buffer, size - 1);
  if (n < 0)
    return -1;
  buffer[n] = 0;
  return static_cast<int>(n);
}

int gen_resolve_link(const char *path, char *buffer, size_t size) {
  if (!buffer || size == 0 || !gen_is_symlink(path))
    return -1;
  char *resolved = nullptr;
  if (char *real = realpath(path, nullptr)) {
    resolved = gen_strdup(real);
    free(real);
  } else {
    // A dangling link: its text, taken relative to the link's directory.
    char target[4096];
    if (gen_readlink(path, target, sizeof target) < 0)
      return -1;
    char *dir = gen_dirname(path);
    char *joined = gen_path_resolve(dir ? dir : ".", target);
    resolved = gen_fullpath(joined);
    gen_free_fn(joined);
    gen_free_fn(dir);
  }
  size_t n = strnlen(resolved, size - 1);
  memcpy(buffer, resolved, n);
  buffer[n] = 0;
  gen_free_fn(resolved);
  return 1;
}

bool gen_same_file_ex(const char *a, const char *b) {
  if (!a || !b)
    return !a && !b;
  if (strcmp(a, b) == 0)
    return true;
  char *full_a = gen_fullpath(a);
  char *full_b = gen_fullpath(b);
  bool same = false;
  if (full_a && full_b) {
    drop_final_separator(full_a);
    drop_final_separator(full_b);
    same = strcmp(full_a, full_b) == 0;
  }
  gen_free_fn(full_a);
  gen_free_fn(full_b);
  if (!same) {
    // Two names of one existing file (a link on the way, a hard link).
    int saved = errno;
    struct stat info_a, info_b;
    same = stat(a, &info_a) == 0 && stat(b, &info_b) == 0 && info_a.st_dev == info_b.st_dev &&
           info_a.st_ino == info_b.st_ino;
    errno = saved;
  }
  return same;
}

bool gen_same_file(const char *a, const char *b) { return gen_same_file_ex(a, b); }

bool gen_same_file_fast(const char *a, const char *b) {
  if (a && b) {
    std::string last_a = entry_form(*a ? a : "."), last_b = entry_form(*b ? b : ".");
    const char *base_a = gen_basename(last_a.c_str()), *base_b = gen_basename(last_b.c_str());
    if (*base_a && *base_b && strcmp(base_a, base_b) != 0)
      return false;
  }
  return gen_same_file_ex(a, b);
}

bool gen_is_vcs_name(const char *name) {
  return name && (strcmp(name, "CVS") == 0 || strcmp(name, "tvc.log") == 0 || strcmp(name, ".svn") == 0);
}

bool gen_dir_is_empty(const char *dir) {
  if (gen_file_type(dir) != 1)
    return false;
  DIR *stream = opendir(dir);
  if (!stream)
    return false;
  bool empty = true;
  while (struct dirent *entry = readdir(stream)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(stream);
  return empty;
}

bool gen_is_empty_dir(const char *dir) { return gen_dir_is_empty(dir); }

// ---- Safe stream operations ----

FILE *gen_safe_fopen(const char *path, const char *what, const char *mode) {
  char letter = 0;
  for (const char *p = mode; p && *p && !letter; ++p)
    if (*p == 'r' || *p == 'w' || *p == 'a')
      letter = *p;
  const char *direction = letter == 'w' || letter == 'a' ? "output" : "input";
  FILE *stream = nullptr;
  if (!path || !mode) {
    errno = EINVAL;
  } else if (gen_file_type(path) == 1) {
    errno = EISDIR;
  } else {
    stream = gen_fopen(path, mode);
    if (stream && letter == 'a')
      fseeko(stream, 0, SEEK_END);
  }
  if (!stream) {
    const char *shown = path ? path : "(null)";
    if (what)
      gen_perror_exit(1, "Unable to open %s '%s' for %s", what, shown, direction);
    else
      gen_perror_exit(1, "Unable to open %s for %s", shown, direction);
  }
  return stream;
}

ssize_t gen_safe_fread(const char *name, void *buffer, size_t size, size_t count, FILE *stream) {
  if (!buffer) {
    gen_error("internal: null buffer passed to gen_safe_fread");
    return -1;
  }
  size_t n = 0;
  if (size > 0 && count > 0) {
    if (stream)
      n = fread(buffer, size, count, stream);
    else
      errno = EBADF;
    if (n == 0) {
      if (name)
        gen_perror("Error reading from '%s'", name);
      else
        gen_perror("Error reading from file");
    }
  }
  return static_cast<ssize_t>(n);
}

void *gen_safe_fread_alloc(const char *name, FILE *stream, void *buffer, size_t size) {
  if (!buffer)
    buffer = gen_calloc_fn(1, size ? size : 1);
  gen_safe_fread(name, buffer, size, 1, stream);
  return buffer;
}

ssize_t gen_safe_fwrite(const char *name, const void *buffer, size_t size, size_t count, FILE *stream) {
  if (!buffer) {
    gen_error("internal: null buffer passed to gen_safe_fwrite");
    return -1;
  }
  size_t n = 0;
  if (size > 0 && count > 0) {
    if (stream)
      n = fwrite(buffer, size, count, stream);
    else
      errno = EBADF;
    if (n < count) {
      if (name)
        gen_perror("Error writing to '%s'", name);
      else
        gen_perror("Error writing to file");
    }
  }
  return static_cast<ssize_t>(n);
}

int gen_safe_fclose(const char *name, const char *what, FILE *stream) {
  std::string text = name ? name : "";
  if (what)
    text = std::string(what) + " '" + text + "'";
  if (!stream) {
    gen_error("Attempt to close NULL file %s", text.c_str());
    return -1;
  }
  if (fclose(stream) != 0) {
    gen_perror("Error closing %s", text.c_str());
    return -1;
  }
  return 0;
}

void gen_safe_fseek(const char *name, FILE *stream, int32_t offset, int whence) {
  if (stream && fseek(stream, offset, whence) == 0)
    return;
  if (!stream)
    errno = EBADF;
  if (name)
    gen_perror_exit(1, "seek failed to %d in '%s'", offset, name);
  else
    gen_perror_exit(1, "seek failed to %d in file", offset);
}

void gen_safe_fseek64(const char *name, FILE *stream, int64_t offset, int whence) {
  if (stream && fseeko(stream, static_cast<off_t>(offset), whence) == 0)
    return;
  if (!stream)
    errno = EBADF;
  unsigned long long shown = static_cast<unsigned long long>(offset);
  if (name)
    gen_perror_exit(1, "seek failed to 0x%llx in '%s'", shown, name);
  else
    gen_perror_exit(1, "seek failed to 0x%llx in file", shown);
}

// ---- Permissions ----

int gen_get_mode(const char *path, int *mode) {
  struct stat info;
  bool examined = path && stat(path, &info) == 0;
  int old = examined ? static_cast<int>(info.st_mode & 07777) : 0;
  if (mode && *mode == 0)
    *mode = examined ? old : 0664;
  return old;
}

namespace {
int change_mode(const char *path, int mode, int remove, int add) {
  int old = gen_get_mode(path, &mode);
  if (path)
    chmod(path, static_cast<mode_t>((mode & ~remove) | add));
  return old;
}
}  // namespace

int gen_chmod_remove_read(const char *path, int mode) { return change_mode(path, mode, 0444, 0); }
int gen_chmod_remove_write(const char *path, int mode) { return change_mode(path, mode, 0222, 0); }
int gen_chmod_add_read(const char *path, int mode) { return change_mode(path, mode, 0, 0440); }
int gen_chmod_add_write(const char *path, int mode) { return change_mode(path, mode, 0, 0220); }
int gen_chmod_add_exec(const char *path) { return change_mode(path, 0, 0, 0110); }
int gen_chmod_add_rw(const char *path, int mode) { return change_mode(path, mode, 0, 0660); }
int gen_chmod_owner_write_only(const char *path, int mode) { return change_mode(path, mode, 0022, 0200); }

int gen_copy_mode(const char *to, const char *from) {
  struct stat info;
  if (!from || !to || stat(from, &info) != 0)
    return 0;
  chmod(to, info.st_mode & 0777);
  return static_cast<int>(info.st_mode & 0777);
}

// ---- Pseudo file identity ----

const gen_file_id_rec *gen_file_id(const char *path) {
  static gen_file_id_rec id;
  if (!path || !*path)
    return nullptr;
  char *full = gen_fullpath(path);
  if (!full)
    return nullptr;
  uint32_t h1 = 0, h2 = 0, h3 = 0;
  int index = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(full); *p; ++p, ++index) {
    if (index < 15)
      h1 = h1 * 47u + *p;
    h2 = h2 * 53u + *p;
    h3 = h3 * 97u + *p;
  }
  gen_free_fn(full);
  id.h1 = h1;
  id.h2 = h2;
  id.h3 = h3;
  return &id;
}

gen_file_id_rec *gen_file_id_copy(const gen_file_id_rec *id) {
  if (!id)
    return nullptr;
  gen_file_id_rec *copy = gen_new_array<gen_file_id_rec>(1);
  *copy = *id;
  return copy;
}

bool gen_file_id_equal(const gen_file_id_rec *a, const gen_file_id_rec *b) {
  return a && b && a->h1 == b->h1 && a->h2 == b->h2 && a->h3 == b->h3;
}
