#include "general/gen_dir.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>  // access modes

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_file.h"
#include "general/gen_fileops.h"
#include "general/gen_fileops_internal.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "general/gen_viewpath.h"

namespace {

// ---- File examination ----

bool is_directory(const char *path) { return gen_file_type(path) == 1; }

bool modification_time(const char *path, int64_t *time) {
  gen_stat_rec status;
  if (!path || gen_stat(path, &status) != 0)
    return false;
  *time = status.mtime;
  return true;
}

// ---- Iterator helpers ----

bool is_dot_entry(const char *name) { return !strcmp(name, ".") || !strcmp(name, ".."); }

bool is_vcs_dir_name(const char *name) { return !strcmp(name, "CVS") || !strcmp(name, ".svn"); }

// Directories on the current search chain, by device and inode, so that a directory reached again
// (through a bind mount) is not searched inside itself.
using DirChain = std::vector<std::pair<dev_t, ino_t>>;

char *find_in(const char *dir, const char *name, int mode, bool recurse, DirChain &chain) {
  char *candidate = gen_path_join(dir, name);
  if (gen_vp_access(candidate, mode) == 0 && !is_directory(candidate))
    return candidate;
  gen_free_fn(candidate);
  if (!recurse)
    return nullptr;

  std::vector<std::string> subdirs;
  gen_dir_iter it;
  if (gen_dir_open(&it, dir)) {
    gen_dir_set_filter(&it, true, nullptr);
    gen_dir_set_options(&it, false, true, false);
    while (gen_dir_next(&it))
      subdirs.emplace_back(it.path);
    gen_dir_close(&it);
  }
  std::sort(subdirs.begin(), subdirs.end());
  for (const std::string &sub : subdirs) {
    struct stat st;
    if (lstat(sub.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      continue;
    std::pair<dev_t, ino_t> id(st.st_dev, st.st_ino);
    if (std::find(chain.begin(), chain.end(), id) != chain.end())
      continue;
    chain.push_back(id);
    char *found = find_in(sub.c_str(), name, mode, recurse, chain);
    chain.pop_back();
    if (found)
      return found;
  }
  return nullptr;
}

}  // namespace

// ---- Iterator ----

bool gen_dir_open(gen_dir_iter *iter, const char *dir) {
  *iter = gen_dir_iter();
  if (!dir || !is_directory(dir))
    return false;
  iter->dir = gen_strdup(dir);
  iter->skip_dot_entries = true;
  return true;
}

void gen_dir_set_filter(gen_dir_iter *iter, bool skip_files, const char *extension) {
  iter->skip_files = skip_files;
  gen_free_fn(iter->extension);
  iter->extension = extension && *extension ? gen_strdup(extension) : nullptr;
}

void gen_dir_set_options(gen_dir_iter *iter, bool skip_dirs, bool skip_dot_entries, bool skip_vcs_dirs) {
  iter->skip_dirs = skip_dirs;
  iter->skip_dot_entries = skip_dot_entries;
  iter->skip_vcs_dirs = skip_vcs_dirs;
}

const char *gen_dir_read(gen_dir_iter *iter) {
  if (!iter->dir || iter->finished)
    return nullptr;
  if (!iter->started) {
    iter->started = true;
    iter->handle = opendir(iter->dir);
  }
  DIR *stream = static_cast<DIR *>(iter->handle);
  struct dirent *entry = stream ? readdir(stream) : nullptr;
  if (!entry) {
    iter->finished = true;
    iter->name = nullptr;
    return nullptr;
  }
  iter->name = entry->d_name;
  gen_free_fn(iter->path);
  iter->path = gen_strdup(fileops_internal::child_of(iter->dir, entry->d_name).c_str());
  unsigned char type = entry->d_type;
  if (type == DT_UNKNOWN) {
    struct stat st;
    if (lstat(iter->path, &st) == 0)
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
  }
  iter->is_dir = type == DT_DIR;
  iter->is_link = type == DT_LNK;
  return iter->name;
}

const char *gen_dir_next(gen_dir_iter *iter) {
  while (const char *name = gen_dir_read(iter)) {
    if (!iter->is_dir) {
      if (!iter->skip_files && (!iter->extension || gen_path_has_ext(name, iter->extension)))
        return name;
      continue;
    }
    if (iter->skip_dirs)
      continue;
    if (iter->skip_dot_entries && is_dot_entry(name))
      continue;
    if (iter->skip_vcs_dirs && is_vcs_dir_name(name))
      continue;
    return name;
  }
  return nullptr;
}

void gen_dir_close(gen_dir_iter *iter) {
  if (iter->handle)
    closedir(static_cast<DIR *>(iter->handle));
  gen_free_fn(iter->dir);
  gen_free_fn(iter->path);
  gen_free_fn(iter->extension);
  *iter = gen_dir_iter();
}

// ---- Walks ----

int gen_dir_list(const char *dir, char ***names) {
  if (names)
    *names = nullptr;
  gen_dir_iter it;
  if (!gen_dir_open(&it, dir))
    return 0;
  char **list = nullptr;
  size_t room = 0;
  int count = 0;
  while (const char *name = gen_dir_next(&it)) {
    if (names) {
      if (static_cast<size_t>(count) + 1 >= room) {
        room = room ? room * 2 : 32;
        list = gen_resize_array(list, room);
      }
      list[count] = gen_strdup(name);
      list[count + 1] = nullptr;
    }
    ++count;
  }
  gen_dir_close(&it);
  if (names) {
    if (!list)
      list = gen_new_array<char *>(1);
    *names = list;
  }
  return count;
}

char *gen_find_file_recursive(const char *dir, const char *name, int mode, bool recurse) {
  if (!name || !gen_path_is_simple_name(name) || !dir || !is_directory(dir))
    return nullptr;
  DirChain chain;
  gen_stat_rec status;
  if (gen_stat(dir, &status) == 0)
    chain.emplace_back(static_cast<dev_t>(status.dev), static_cast<ino_t>(status.ino));
  return find_in(dir, name, mode, recurse, chain);
}

// ---- Times and existence ----

int gen_is_newer(const char *a, const char *b) {
  int64_t ta, tb;
  if (!modification_time(a, &ta))
    return -1;
  if (!modification_time(b, &tb))
    return 1;
  return ta > tb ? 1 : 0;
}

int gen_is_newer_than(const char *path, int64_t time) {
  int64_t t;
  if (!modification_time(path, &t))
    return -1;
  return t > time ? 1 : 0;
}

int gen_copy_file_times(const char *from, const char *to) {
  int saved = errno;
  gen_stat_rec status;
  int result = -1;
  if (from && to && gen_stat(from, &status) == 0)
    result = gen_set_file_times(to, status.atime, status.mtime, false);
  errno = saved;
  return result;
}

bool gen_exists(const char *path) {
  int saved = errno;
  bool found = path && gen_vp_access(path, F_OK) == 0;
  errno = saved;
  return found;
}
