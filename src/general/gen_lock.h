// Lock files: a cross-process lock on a path.
//
// The lock file is the path with the extension of its last component replaced by ".lock" (a final
// '/', '\\' or ':' becomes '_' first). It is created exclusively, held with an exclusive flock for as
// long as the lock is held, and deleted by its owner on unlock. Its record, written once, is
// little-endian: owner pid (u32), n (u32), n bytes "Disk%llx" of the machine's disk identity with its
// NUL. A lock file that nobody holds (a non-blocking flock probe succeeds) is stale when its owner
// is dead on this machine, or when it is older than the caller's stale_seconds; it is broken only
// under a guard lock (the lock file's path + "._rlock") and only while it is still the file probed.
//
// A gen_lock is owned by this library from gen_lockfile until gen_unlockfile; the caller keeps the
// pointer only. Every lock this process still holds is released at process exit; a forked child's
// exit releases none of its parent's. Single-threaded. Every step is traced under "gen_lockfile".
#pragma once
#include <stdint.h>

struct gen_lock {
  int handle;      // open lock file, holding the flock
  char *path;      // the lock file's path
  int owner_pid;   // the process that took it
  gen_lock *next;  // held-lock list, newest first
};

// Takes the lock on path. wait_seconds: 0 one try, -1 without end, else that long (100 ms steps).
// stale_seconds: a lock file older than this is broken; -1 never by age. True with *out set; false
// with *out null, and *hard_error (when given) set when the failure is not a matter of waiting (the
// lock file cannot be created for another reason than that it exists, or a stale one cannot be
// deleted).
bool gen_lockfile(const char *path, gen_lock **out, int wait_seconds, int stale_seconds, uint8_t *hard_error);
bool gen_acquire_lockfile(const char *path, gen_lock **out, int wait_seconds, int stale_seconds);
// Deletes the lock file, closes it (which drops the flock) and frees the record; whether the close
// succeeded; false for null.
bool gen_unlockfile(gen_lock *lock);
// The exit handler: releases every lock taken by this process id; nothing is freed from here on.
void gen_unlock_all_file_locks(void);

// The lock file name of path (new string), null for null or empty.
char *gen_lockfile_name(const char *path);
// The first 16 hexadecimal digits of /etc/machine-id as a number; 0 when it cannot be read. Cached.
uint64_t gen_get_disk_id(void);
// Writes the record into the open lock file; write failures are not looked at.
void create_lock_file(int handle, const char *disk_text, int pid);
// The stale-lock check of lock_path: false only when a stale lock file could not be deleted. A guard
// taken on the way is handed back in *guard (else null) for the caller to unlock after its attempt.
bool remove_stale_lock(const char *lock_path, int stale_seconds, const char *disk_text, gen_lock **guard);
// Called with "CORRUPT_LOCKFILE" when a lock file's record is short; does nothing (a place for a
// debugger breakpoint).
void gen_lockfile_hook(const char *label);
