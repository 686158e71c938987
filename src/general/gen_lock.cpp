// Lock files: exclusive creation, a held flock, stale-lock breaking under a guard, exit release.
#include "general/gen_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "general/gen_core.h"
#include "general/gen_file.h"
#include "general/gen_msg.h"
#include "general/gen_path.h"
#include "general/gen_process.h"
#include "general/gen_string.h"
#include "general/gen_viewpath.h"
#include "general/zeblog.h"

namespace {

const char kTrace[] = "gen_lockfile";
// A disk text longer than this is no record of ours.
const uint32_t kMaxDiskText = 256;

gen_lock *held_locks = nullptr;
// Locks taken off the list by the exit handler: kept reachable, since nothing is freed then.
gen_lock *released_at_exit = nullptr;
bool exit_handler_registered = false;

struct FileIdentity {
  uint64_t dev = 0, ino = 0;
  bool operator==(const FileIdentity &other) const { return dev == other.dev && ino == other.ino; }
};

bool identity_of_path(const char *path, FileIdentity *id) {
  struct stat info;
  if (lstat(path, &info) != 0)
    return false;
  *id = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

bool identity_of_handle(int fd, FileIdentity *id) {
  struct stat info;
  if (fstat(fd, &info) != 0)
    return false;
  *id = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

double monotonic_seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void put_u32(unsigned char *bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t get_u32(const unsigned char *bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The record of an open lock file.
struct LockRecord {
  uint32_t pid = 0;
  bool pid_known = false;  // all four bytes of the pid were read
  bool complete = false;   // pid, a non-zero n and the n bytes of the disk text
  char disk_text[kMaxDiskText + 1] = {};
};

LockRecord read_record(int fd) {
  LockRecord record;
  unsigned char header[8];
  ssize_t got = pread(fd, header, sizeof header, 0);
  record.pid_known = got >= 4;
  if (record.pid_known)
    record.pid = get_u32(header);
  if (got < 8)
    return record;
  uint32_t n = get_u32(header + 4);
  if (n == 0 || n > kMaxDiskText)
    return record;
  record.complete = pread(fd, record.disk_text, n, 8) == static_cast<ssize_t>(n);
  record.disk_text[n] = '\0';
  return record;
}

const char *disk_text(void) {
  static char text[32];
  snprintf(text, sizeof text, "Disk%llx", static_cast<unsigned long long>(gen_get_disk_id()));
  return text;
}

// Deletes a lock file through the view paths; one that is already gone counts as deleted.
bool delete_lock_file(const char *lock_path) { return gen_vp_unlink(lock_path) == 0 || errno == ENOENT; }

bool old_enough(const char *lock_path, int stale_seconds, int64_t *age) {
  gen_stat_rec status;
  if (stale_seconds == -1 || gen_stat(lock_path, &status) != 0)
    return false;
  *age = static_cast<int64_t>(time(nullptr)) - status.mtime;
  return *age > stale_seconds;
}

void warn_breaking(const LockRecord &record, const char *lock_path, int stale_seconds, int64_t age) {
  if (record.pid_known)
    gen_warning("Breaking lock from pid %d%s, on %s. It is %lld seconds old.\n", static_cast<int>(record.pid),
                "", lock_path, static_cast<long long>(age));
  else
    gen_warning("Breaking lock on %s. It is more than %d seconds old.\n", lock_path, stale_seconds);
}

enum CreateResult { CREATED, EXISTS, CREATE_FAILED };

// Creates the lock file exclusively and holds it. A breaker may delete a file between its creation
// and the flock only when it probed an older file of that name; the flock is therefore confirmed
// on the name before the lock counts.
CreateResult create_and_hold(const char *lock_path, int *handle) {
  int fd = gen_vp_open(lock_path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0)
    return errno == EEXIST ? EXISTS : CREATE_FAILED;
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  FileIdentity mine, named;
  if (!identity_of_handle(fd, &mine) || !identity_of_path(lock_path, &named) || !(mine == named)) {
    close(fd);
    return EXISTS;
  }
  *handle = fd;
  return CREATED;
}

void list_remove(gen_lock *lock) {
  for (gen_lock **link = &held_locks; *link; link = &(*link)->next) {
    if (*link == lock) {
      *link = lock->next;
      lock->next = nullptr;
      return;
    }
  }
}

void add_held_lock(gen_lock *lock) {
  lock->next = held_locks;
  held_locks = lock;
  if (!exit_handler_registered) {
    exit_handler_registered = true;
    atexit(gen_unlock_all_file_locks);
  }
}

bool release_guard(gen_lock *guard) {
  if (guard && !gen_unlockfile(guard)) {
    gen_warning("gen_lockfile: Not able to remove lock's lock");
    return false;
  }
  return true;
}

}  // namespace

void gen_lockfile_hook(const char *label) {
  (void)label;
  __asm__ volatile("");
}

uint64_t gen_get_disk_id(void) {
  static bool known = false;
  static uint64_t id = 0;
  if (known)
    return id;
  FILE *stream = fopen("/etc/machine-id", "re");
  char digits[17] = {};
  if (stream) {
    if (fread(digits, 1, 16, stream) == 16)
      id = strtoull(digits, nullptr, 16);
    fclose(stream);
  }
  known = id != 0;
  return id;
}

char *gen_lockfile_name(const char *path) {
  if (!path || !*path)
    return nullptr;
  size_t n = strlen(path);
  char last = path[n - 1];
  if (last == '/' || last == '\\' || last == ':') {
    char *name = gen_strcat2(path, ".lock");
    name[n - 1] = '_';
    return name;
  }
  return gen_path_replace_ext(path, "lock");
}

void create_lock_file(int handle, const char *disk, int pid) {
  size_t n = strlen(disk) + 1;
  unsigned char header[8];
  put_u32(header, static_cast<uint32_t>(pid));
  put_u32(header + 4, static_cast<uint32_t>(n));
  ssize_t ignored = write(handle, header, 4);
  ignored = write(handle, header + 4, 4);
  ignored = write(handle, disk, n);
  (void)ignored;
}

bool remove_stale_lock(const char *lock_path, int stale_seconds, const char *disk, gen_lock **guard) {
  *guard = nullptr;
  int fd = gen_vp_open(lock_path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0)
    return true;
  // A live owner holds its flock: nothing stale here.
  FileIdentity probed;
  if (flock(fd, LOCK_SH | LOCK_NB) != 0 || !identity_of_handle(fd, &probed)) {
    close(fd);
    return true;
  }
  LockRecord record = read_record(fd);
  if (!record.complete)
    gen_lockfile_hook("CORRUPT_LOCKFILE");
  bool dead_owner = record.complete && gen_strequal(record.disk_text, disk) &&
                    !gen_process_alive(static_cast<int>(record.pid));
  int64_t age = 0;
  bool aged = !dead_owner && old_enough(lock_path, stale_seconds, &age);
  if (!dead_owner && !aged) {
    close(fd);
    return true;
  }
  char *guard_name = gen_strcat2(lock_path, "._rlock");
  gen_acquire_lockfile(guard_name, guard, 0, -1);
  gen_free_fn(guard_name);
  FileIdentity named;
  bool still_probed = *guard && identity_of_path(lock_path, &named) && named == probed;
  if (!still_probed) {
    close(fd);
    return true;  // another breaker is at work, or has already put a new lock in its place
  }
  if (aged)
    warn_breaking(record, lock_path, stale_seconds, age);
  // The probe's flock stays until the name is gone, so that a creator that opened this very file
  // cannot take it in between (it confirms the name after its own flock).
  bool deleted = delete_lock_file(lock_path);
  int error = errno;
  close(fd);
  errno = error;
  return deleted;
}

bool gen_lockfile(const char *path, gen_lock **out, int wait_seconds, int stale_seconds,
                  uint8_t *hard_error) {
  uint8_t hard_dummy = 0;
  if (!hard_error)
    hard_error = &hard_dummy;
  *hard_error = 0;
  *out = nullptr;
  char *lock_path = gen_lockfile_name(path);
  if (!lock_path) {
    *hard_error = 1;
    return false;
  }
  const char *disk = disk_text();
  ZEBLogC_MessageF(kTrace, "lock %s", path);
  double start = monotonic_seconds();
  int handle = -1;
  bool taken = false;
  for (;;) {
    gen_lock *guard = nullptr;
    if (!remove_stale_lock(lock_path, stale_seconds, disk, &guard)) {
      int error = errno;
      *hard_error = 1;
      gen_warning("Unable to remove stale lock file: %s (errno=%d)", lock_path, error);
      ZEBLogC_MessageF(kTrace, "remove_stale_lock failed (errno=%d)", error);
      release_guard(guard);
      gen_free_fn(lock_path);
      return false;
    }
    CreateResult created = create_and_hold(lock_path, &handle);
    if (created == CREATE_FAILED) {
      *hard_error = 1;
      ZEBLogC_MessageF(kTrace, "CreateFile failed (errno=%d)", errno);
      release_guard(guard);
      gen_free_fn(lock_path);
      return false;
    }
    taken = created == CREATED;
    if (taken)
      create_lock_file(handle, disk, gen_getpid());
    release_guard(guard);
    if (taken || wait_seconds == 0)
      break;
    if (wait_seconds > 0 && monotonic_seconds() - start >= wait_seconds)
      break;
    ZEBLogC_Message(kTrace, "sleep");
    gen_sleep_ms(100);
  }
  if (!taken) {
    ZEBLogC_Message(kTrace, "lock failed");
    gen_free_fn(lock_path);
    return false;
  }
  gen_lock *lock = gen_new_array<gen_lock>(1);
  *lock = {handle, lock_path, gen_getpid(), nullptr};
  add_held_lock(lock);
  *out = lock;
  ZEBLogC_Message(kTrace, "locked");
  return true;
}

bool gen_acquire_lockfile(const char *path, gen_lock **out, int wait_seconds, int stale_seconds) {
  return gen_lockfile(path, out, wait_seconds, stale_seconds, nullptr);
}

bool gen_unlockfile(gen_lock *lock) {
  if (!lock)
    return false;
  list_remove(lock);
  // The name goes first, while the flock still keeps probes away; only our own file is deleted.
  FileIdentity mine, named;
  if (identity_of_handle(lock->handle, &mine) && identity_of_path(lock->path, &named) && mine == named)
    delete_lock_file(lock->path);
  bool closed = close(lock->handle) == 0;
  ZEBLogC_MessageF(kTrace, closed ? "unlocked %s" : "failed to unlock %s", lock->path);
  gen_free_fn(lock->path);
  gen_free_fn(lock);
  return closed;
}

void gen_unlock_all_file_locks(void) {
  ZEBLogC_Message(kTrace, "gen_unlock_all_file_locks: called");
  gen_lock *list = held_locks;
  held_locks = nullptr;
  released_at_exit = list;
  gen_free_fn = gen_free_noop;
  int self = gen_getpid();
  for (gen_lock *lock = list, *next = nullptr; lock; lock = next) {
    next = lock->next;
    // A forked child inherited its parent's list: those locks are the parent's to release.
    if (lock->owner_pid == self)
      gen_unlockfile(lock);
  }
  ZEBLogC_Message(kTrace, "gen_unlock_all_file_locks: returning");
}
