// File operations: directory creation and removal, deletion, renaming, moving, copying, touching,
// comparing and truncating.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_file.h"
#include "general/gen_fileops.h"
#include "general/gen_fileops_internal.h"
#include "general/gen_msg.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "general/gen_viewpath.h"

namespace {

// Builds directory creation, tree deletion, moving, touching and comparing from POSIX calls and
// the view path lookups. The walks first list a directory's names in full with list_entries, then
// examine each entry with lstat and act on it. gen_remove_file is the shared way to delete a file
// for the tree walk, the filtered removals and gen_move_file. No state is kept between calls:
// outcomes travel as return values and errno, so several functions save errno around their cleanup
// calls.
enum { BLOCK = 8192 };

using fileops_internal::child_of;
using fileops_internal::entry_form;
using fileops_internal::parent_of;

bool is_plain_directory(const char *path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes each missing parent of path, outermost first.
void make_parents(const char *path, int mode) {
  std::vector<std::string> missing;
  std::string current = parent_of(path);
  // Climbs until a parent exists, collecting the missing ones. For /a/b/c/d with just /a present,
  // missing becomes /a/b/c, /a/b and the loop stops at /a. An empty parent means a relative path
  // has no components left.
  while (!current.empty() && !is_plain_directory(current.c_str())) {
    missing.push_back(current);
    std::string next = parent_of(current);
    // parent_of gives "/" for "/" again, so without this test a root that cannot be examined would
    // loop for ever.
    if (next == current)
      break;
    current = next;
  }
  // Runs backwards because the deepest parent was stored first and mkdir needs the outer one to
  // exist. A failure here is left to show in the caller's gen_mkdir of path itself.
  for (size_t i = missing.size(); i-- > 0;)
    gen_mkdir(missing[i].c_str(), mode);
}

// Entry names of dir other than "." and ".."; false when it cannot be read.
bool list_entries(const char *dir, std::vector<std::string> &names) {
  DIR *stream = opendir(dir);
  if (!stream)
    return false;
  // The names are gathered and the stream closed before a caller acts on them, so deleting entries
  // cannot disturb a running readdir and a deep recursion holds no open streams.
  while (struct dirent *entry = readdir(stream))
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  closedir(stream);
  return true;
}

using DirChain = std::vector<std::pair<dev_t, ino_t>>;

// Deletes the contents of the directory dir (examined with lstat by the caller). Links are unlinked,
// never followed; a directory met again on the chain (a bind mount of an ancestor) is not entered.
void empty_directory(const char *dir, const struct stat &info, DirChain &chain) {
  for (const auto &entry : chain)
    if (entry.first == info.st_dev && entry.second == info.st_ino)
      return;
  // The entry stays on the chain just while its contents are handled, so the chain holds the
  // current directory and its ancestors, and a directory met again in a sibling branch is still
  // entered.
  chain.emplace_back(info.st_dev, info.st_ino);
  std::vector<std::string> names;
  list_entries(dir, names);
  for (const std::string &name : names) {
    std::string path = child_of(dir, name.c_str());
    struct stat child;
    if (lstat(path.c_str(), &child) != 0)
      continue;
    if (S_ISDIR(child.st_mode)) {
      empty_directory(path.c_str(), child, chain);
      // rmdir takes only an empty directory: if something inside survived, or the directory was
      // not entered, it fails, the directory stays and the walk carries on.
      rmdir(path.c_str());
    } else if (S_ISLNK(child.st_mode)) {
      unlink(path.c_str());
    } else {
      gen_remove_file(path.c_str());
    }
  }
  chain.pop_back();
}

// Deletes the contents of dir and, with remove_self, dir itself. A dir that is a link is unlinked
// with remove_self and refused (ENOTDIR) without.
int clear_tree(const char *dir, bool remove_self) {
  if (!dir || !*dir) {
    errno = ENOENT;
    return -1;
  }
  struct stat info;
  if (lstat(dir, &info) != 0)
    return -1;
  // Must come before the directory test: lstat reports a link to a directory as a link, so the
  // ENOTDIR branch would otherwise refuse it.
  if (remove_self && S_ISLNK(info.st_mode))
    return unlink(dir);
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  DirChain chain;
  empty_directory(dir, info, chain);
  // The rmdir result stands for the whole walk, because a leftover at any depth keeps dir from
  // being empty. Without remove_self leftovers go unreported.
  return remove_self ? rmdir(dir) : 0;
}

// Removes the files directly in dir that pass the filter.
template <typename Filter> int remove_files_where(const char *dir, Filter keep) {
  std::vector<std::string> names;
  if (!dir || !list_entries(dir, names))
    return 0;
  for (const std::string &name : names) {
    if (gen_is_vcs_name(name.c_str()))
      continue;
    std::string path = child_of(dir, name.c_str());
    struct stat info;
    // keep returns true to spare a file. It is asked last, so it never sees a directory or a
    // version-control entry.
    if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || keep(name, path))
      continue;
    gen_remove_file(path.c_str());
  }
  return 0;
}

// Reads until n bytes or the end; the count, or -1 on an error.
ssize_t read_full(int fd, char *buffer, size_t n) {
  size_t done = 0;
  // One read may return less than asked, so reading goes on; a count below n therefore means the
  // file ended.
  while (done < n) {
    ssize_t r = gen_read_retry(fd, buffer + done, n - done);
    if (r < 0)
      return -1;
    if (r == 0)
      break;
    done += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

// ---- Directories ----

int gen_mkdir(const char *path, int mode) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  std::string text = entry_form(path);
  if (mkdir(text.c_str(), static_cast<mode_t>(mode & 07777)) == 0)
    return 0;
  // Counting an existing directory as success lets the gen_mkdir_p functions work beside another
  // process that creates the same path.
  if (errno == EEXIST) {
    if (is_plain_directory(text.c_str()))
      return 0;
    // The stat in is_plain_directory can overwrite errno, so the mkdir error is put back.
    errno = EEXIST;
  }
  return -1;
}

int gen_mkdir_raw(const char *path, int mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  return mkdir(path, static_cast<mode_t>(mode & 07777));
}

void gen_mkdir_p(const char *path, int mode) {
  if (!path || !*path)
    return;
  make_parents(path, mode);
  gen_mkdir(path, mode);
}

bool gen_mkdir_p_checked(const char *path, int mode) {
  if (!path || !*path || is_plain_directory(path))
    return true;
  make_parents(path, mode);
  return gen_mkdir(path, mode) == 0;
}

int gen_remove_tree(const char *dir) { return clear_tree(dir, true); }
int gen_empty_dir(const char *dir) { return clear_tree(dir, false); }

int gen_remove_files(const char *dir) {
  return remove_files_where(dir, [](const std::string &, const std::string &) { return false; });
}

int gen_remove_files_ext(const char *dir, const char *extension) {
  return remove_files_where(dir, [extension](const std::string &name, const std::string &) {
    return !gen_path_has_ext(name.c_str(), extension);
  });
}

int gen_remove_files_except(const char *dir, const char *path1, const char *path2, const char *path3) {
  std::vector<std::string> spared;
  for (const char *p : {path1, path2, path3}) {
    if (!p)
      continue;
    char *full = gen_fullpath(p);
    spared.emplace_back(full ? full : p);
    gen_free_fn(full);
  }
  return remove_files_where(dir, [&spared](const std::string &, const std::string &path) {
    char *full = gen_fullpath(path.c_str());
    bool keep = false;
    for (const std::string &s : spared)
      keep = keep || (full && s == full);
    gen_free_fn(full);
    return keep;
  });
}

// ---- Files ----

int gen_remove_file(const char *path) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  struct stat info;
  // Records whether the entry can be examined at path itself. If not, the view paths are asked,
  // and the permission retry below is skipped for want of a local entry.
  bool here = lstat(path, &info) == 0;
  if (here && S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  if (!here) {
    gen_stat_rec status;
    if (gen_vp_stat(path, &status) != 0)
      return -1;
    if (S_ISDIR(status.mode)) {
      errno = EISDIR;
      return -1;
    }
  }
  if (gen_vp_unlink(path) == 0)
    return 0;
  if (!here || !S_ISREG(info.st_mode))
    return -1;
  int saved = errno;
  mode_t old = info.st_mode & 07777;
  // A mode of 0444 becomes 0664 for the second try. If the change is refused, the caller gets the
  // errno of the first delete, not of chmod.
  if (chmod(path, old | 0660) != 0) {
    errno = saved;
    return -1;
  }
  if (gen_vp_unlink(path) == 0)
    return 0;
  saved = errno;
  chmod(path, old);
  errno = saved;
  return -1;
}

int gen_rename(const char *from, const char *to) {
  if (!from || !to) {
    errno = EINVAL;
    return -1;
  }
  // gen_file_type counts a link to a directory as a directory, so such a target is refused. from
  // is examined with lstat instead, so a link is renamed itself, even one pointing at a directory.
  if (gen_file_type(to) == 1) {
    errno = EISDIR;
    return -1;
  }
  struct stat info;
  if (lstat(from, &info) != 0)
    return -1;
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  // rename replaces the target atomically; when it fails the target stays as it was.
  return rename(from, to);
}

int gen_rename_transacted(const char *from, const char *to) { return gen_rename(from, to); }

int gen_move_file(const char *from, const char *to) {
  if (gen_rename(from, to) == 0)
    return 0;
  // Covers what rename cannot do, such as a move between file systems. from is deleted only after
  // a successful copy, and a failure to delete it is not reported: the result stays 0.
  int result = gen_copy_file(from, to);
  if (result == 0)
    gen_remove_file(from);
  return result;
}

int gen_move_files(const char *src, const char *dst, const char *extension) {
  std::vector<std::string> names;
  if (!src || !dst || !list_entries(src, names))
    return -1;
  const bool any = !extension || strcmp(extension, "*") == 0;
  int result = 0;
  for (const std::string &name : names) {
    std::string from = child_of(src, name.c_str());
    struct stat info;
    if (lstat(from.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
      continue;
    if (!any && !gen_path_has_ext(name.c_str(), extension))
      continue;
    std::string to = child_of(dst, name.c_str());
    if (gen_move_file(from.c_str(), to.c_str()) != 0)
      result = -1;
  }
  return result;
}

int gen_copy_file_raw(const char *from, const char *to) { return gen_copy_file_ex(from, to, false); }
int gen_copy_file_force(const char *from, const char *to) { return gen_copy_file_ex(from, to, true); }

int gen_touch(const char *path) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  if (gen_vp_access(path, F_OK) != 0) {
    // O_EXCL joins the existence test and the creation in one step: if another process creates the
    // file first, EEXIST leads on to setting its times.
    int fd = gen_open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0)
      return close(fd);
    if (errno != EEXIST)
      return -1;
  }
  // A file of a lower node is copied up before its times change.
  char *name = V_vpath_name(path, V_INTENT_MODIFY);
  if (!name)
    return -1;
  // A null times argument means now for both times, which write permission allows even to a
  // process that does not own the file.
  int result = utimensat(AT_FDCWD, name, nullptr, 0);
  if (result != 0 && (errno == EACCES || errno == EPERM)) {
    struct stat info;
    if (stat(name, &info) == 0 && chmod(name, (info.st_mode & 07777) | 0660) == 0) {
      result = utimensat(AT_FDCWD, name, nullptr, 0);
      // The old permission bits return whether or not the second attempt worked, and its errno is
      // kept across the chmod.
      int saved = errno;
      chmod(name, info.st_mode & 07777);
      errno = saved;
    }
  }
  int saved = errno;
  gen_free_fn(name);
  errno = saved;
  return result;
}

int gen_set_file_times(const char *path, int64_t access_time, int64_t modification_time, bool now) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  if (now)
    return utimensat(AT_FDCWD, path, nullptr, 0);
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(access_time);
  times[0].tv_nsec = 0;
  times[1].tv_sec = static_cast<time_t>(modification_time);
  times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, path, times, 0);
}

int gen_compare_files(const char *a, const char *b) {
  gen_stat_rec status_a, status_b;
  for (const char *p : {a, b}) {
    if (!p || gen_vp_stat(p, p == a ? &status_a : &status_b) != 0) {
      gen_error("Could not open file: %s", p ? p : "(null)");
      return -1;
    }
  }
  // Different sizes settle the answer without opening a file. Past this point equal lengths are
  // expected, so a short read of b counts as an error, not as a difference.
  if (status_a.size64 != status_b.size64)
    return 1;
  int fd_a = gen_open(a, O_RDONLY, 0);
  if (fd_a < 0) {
    gen_error("Could not open file: %s", a);
    return -1;
  }
  int fd_b = gen_open(b, O_RDONLY, 0);
  if (fd_b < 0) {
    gen_error("Could not open file: %s", b);
    close(fd_a);
    return -1;
  }
  char block_a[BLOCK], block_b[BLOCK];
  int result = 0;
  for (;;) {
    ssize_t n = read_full(fd_a, block_a, sizeof block_a);
    if (n <= 0) {
      result = n < 0 ? -1 : 0;
      break;
    }
    // Asks b for exactly as many bytes as a gave, so the blocks stay aligned: files of 10000 bytes
    // are compared as 8192 and then 1808.
    ssize_t m = read_full(fd_b, block_b, static_cast<size_t>(n));
    if (m < n) {
      // b ended early or failed: a read error.
      result = -1;
      break;
    }
    if (memcmp(block_a, block_b, static_cast<size_t>(n)) != 0) {
      result = 1;
      break;
    }
  }
  close(fd_a);
  close(fd_b);
  return result;
}

int gen_truncate_file(const char *path, int64_t size) {
  int fd = gen_open(path, O_RDWR, 0);
  if (fd < 0)
    return -1;
  int result = gen_ftruncate(fd, size);
  int saved = errno;
  close(fd);
  errno = saved;
  return result;
}

int gen_ftruncate(int fd, int64_t size) {
  if (size < 0) {
    errno = EINVAL;
    return -1;
  }
  return ftruncate(fd, static_cast<off_t>(size));
}
