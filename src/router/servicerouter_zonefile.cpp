/*
 * Announces a router's port and process id in a per-user file and finds a live router through it.
 * Each operation first builds the file's paths with ZonePaths, and those that read, write or wait
 * for a lock also check the directory. Readers accept a port only after the file's owner and mode,
 * its syntax and the process it names have been checked in turn. A starting plug-in keeps its
 * locks in a ServiceRouterLock, while the router holds a ServiceRouterFile with a nesting count.
 */
#include "router/servicerouter_zonefile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "general/gen_core.h"
#include "general/gen_format.h"
#include "general/gen_lock.h"
#include "general/gen_msg.h"
#include "general/gen_path.h"
#include "general/gen_process.h"
#include "general/gen_string.h"
#include "general/gen_tempname.h"
#include "general/gen_viewpath.h"
#include "util/ut_configfile.h"

int serviceRouterLockWaitSeconds = 20;

namespace {

const char kDescription[] = "Service Router";

// A directory or file of this user that nobody else may write and that is no link.
bool is_private(const char *path, bool directory) {
  struct stat st;
  // lstat looks at the link itself, so a symbolic link fails the type test below even when its
  // target would pass. Mode 0644 passes the last test; 0664 fails it through the group's write
  // bit.
  if (lstat(path, &st) != 0)
    return false;
  if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
    return false;
  return st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Whether the zone files' directory is safe to use; with `make`, made first (0700) when missing.
bool zone_dir_safe(bool make) {
  char *dir = serviceRouterTempDir();
  // EEXIST is no failure here: is_private then judges whatever already stands at that path,
  // including a plain file or another user's directory.
  bool safe = (!make || mkdir(dir, 0700) == 0 || errno == EEXIST) && is_private(dir, true);
  gen_free_fn(dir);
  return safe;
}

// A live process of this user.
bool is_own_live_process(int pid) {
  // Being alive is not enough, since a process id can be reused after the router ended; the owner
  // of the /proc entry must be this user too. Without /proc the stat fails and the answer is
  // false.
  if (pid <= 0 || !gen_process_alive(pid))
    return false;
  char path[32];
  gen_snprintf(path, sizeof path, "/proc/%d", pid);
  struct stat st;
  return stat(path, &st) == 0 && st.st_uid == getuid();
}

// The file itself is opened; nothing it tries to include is.
FILE *open_first_only(void *context, const char *path, const char *mode) {
  bool *opened = static_cast<bool *>(context);
  if (*opened)
    return nullptr;
  *opened = true;
  return fopen(path, mode);
}

// The zone file's two paths; the second is null when it equals the first.
struct ZonePaths {
  char *primary;
  char *secondary;
  // Null names are fine: both paths then end in "svc". zoneNameToFileName ignores its last
  // argument, so the two paths come out equal and secondary becomes null, which the users of this
  // struct test before touching a second file.
  ZonePaths(const char *zoneName, const char *zoneQualifier, const char *routerDir) {
    char *first = zoneNameToFileName(zoneName, zoneQualifier, routerDir, true);
    char *second = zoneNameToFileName(zoneName, zoneQualifier, routerDir, false);
    primary = serviceRouterFileName(first);
    secondary = serviceRouterFileName(second);
    gen_free_fn(first);
    gen_free_fn(second);
    if (strcmp(primary, secondary) == 0)
      gen_free_and_null(&secondary);
  }
  ~ZonePaths() {
    gen_free_fn(primary);
    gen_free_fn(secondary);
  }
  ZonePaths(const ZonePaths &) = delete;
  ZonePaths &operator=(const ZonePaths &) = delete;
};

// "Port" of a file that parses, is private and names a live router of this user; else 0.
uint32_t read_port(const char *path) {
  // Checked before parsing, so that a file another user could write is not even read.
  if (!is_private(path, false))
    return 0;
  bool opened = false;
  ut_pp_callbacks *callbacks = new ut_pp_callbacks();
  callbacks->context = &opened;
  callbacks->openHook = open_first_only;
  ConfigFile file(kDescription, callbacks, true);
  if (!file.parseFile(path) || file.hadErrors())
    return 0;
  // A missing entry reads as -1, which the next test rejects for both values. Valid ports start at
  // 1, which leaves 0 free to mean "no router".
  int32_t port = file.getRequiredInt32("Port", -1);
  int32_t pid = file.getRequiredInt32("Pid", -1);
  if (port < 1 || port > 65535 || pid == -1)
    return 0;
  return is_own_live_process(pid) ? static_cast<uint32_t>(port) : 0;
}

// Records the calling process's id, so the router itself must do the writing; read_port later
// tests that very process.
bool write_file(const char *path, uint32_t port) {
  ConfigFile file(kDescription, nullptr, false);
  file.addInt32("Port", static_cast<int32_t>(port));
  file.addInt32("Pid", gen_getpid());
  return file.writeFile(path);
}

}  // namespace

char *serviceRouterTempDir() {
  const char *runtime = getenv("XDG_RUNTIME_DIR");
  // A relative value is ignored, as it would name a different directory in each working directory.
  if (runtime && *runtime && gen_path_is_absolute(runtime))
    return gen_path_join(runtime, "svc_router");
  // The user id keeps users apart in a shared temporary directory. The prefix's 11 characters, up
  // to 10 digits and the terminator need 22 of the 48 bytes.
  char name[48];
  gen_snprintf(name, sizeof name, "svc_router-%u", static_cast<unsigned>(getuid()));
  return gen_path_join(gen_tempdir_fn(nullptr), name);
}

// "dev" gives ".../svc_dev"; null and "" both give ".../svc".
char *serviceRouterFileName(const char *zoneFileName) {
  char *dir = serviceRouterTempDir();
  char *path = gen_path_join(dir, "svc");
  gen_free_fn(dir);
  if (zoneFileName && *zoneFileName) {
    char *zoned = gen_strcat3(path, "_", zoneFileName);
    gen_free_fn(path);
    path = zoned;
  }
  return path;
}

char *zoneNameToFileName(const char *zoneName, const char *, const char *, bool) {
  if (!zoneName) {
    gen_error("Non-IDE app attemp to call zoneNameToFileName");
    return nullptr;
  }
  return gen_strdup(zoneName);
}

// Locks the primary file first, as ServiceRouterFile::lock does, so two processes cannot each hold
// the lock the other waits for. When the second lock fails, the result is false but the first is
// still held and marked; unlockServiceRouterFile releases it.
bool lockServiceRouterFile(ServiceRouterLock *lock, const char *zoneName, const char *zoneQualifier,
                           const char *routerDir) {
  ZonePaths paths(zoneName, zoneQualifier, routerDir);
  if (!zone_dir_safe(true))
    return false;
  lock->firstLocked = gen_acquire_lockfile(paths.primary, &lock->first, serviceRouterLockWaitSeconds, 60);
  if (!lock->firstLocked || !paths.secondary)
    return lock->firstLocked;
  lock->secondLocked = gen_acquire_lockfile(paths.secondary, &lock->second, serviceRouterLockWaitSeconds, 60);
  return lock->secondLocked;
}

bool unlockServiceRouterFile(ServiceRouterLock *lock) {
  bool ok = true;
  // The unlock call stands left of &&, so an earlier failure cannot skip it.
  if (lock->firstLocked)
    ok = gen_unlockfile(lock->first) && ok;
  if (lock->secondLocked)
    ok = gen_unlockfile(lock->second) && ok;
  return ok;
}

// Creates no directory, so a missing one simply means no router. The secondary file is read only
// when the primary yields 0.
uint32_t readServiceRouterPort(const char *zoneName, const char *zoneQualifier, const char *routerDir) {
  ZonePaths paths(zoneName, zoneQualifier, routerDir);
  if (!zone_dir_safe(false))
    return 0;
  uint32_t port = read_port(paths.primary);
  if (!port && paths.secondary)
    port = read_port(paths.secondary);
  return port;
}

void removeServiceRouterFile(const char *zoneName, const char *zoneQualifier, const char *routerDir) {
  ZonePaths paths(zoneName, zoneQualifier, routerDir);
  gen_vp_unlink(paths.primary);
  if (paths.secondary)
    gen_vp_unlink(paths.secondary);
}

// ---- ServiceRouterFile ----

ServiceRouterFile::ServiceRouterFile(uint32_t port, const char *zoneName, const char *zoneQualifier,
                                     const char *routerDir) {
  ZonePaths paths(zoneName, zoneQualifier, routerDir);
  m_primary = gen_strdup(paths.primary);
  m_secondary = gen_strdup(paths.secondary);
  if (!zone_dir_safe(true))
    return;
  // m_written stays false when the directory was refused. Below, the second file is written even
  // if the first failed, and written() is true only when every write succeeded.
  m_written = write_file(m_primary, port);
  if (m_secondary)
    m_written = write_file(m_secondary, port) && m_written;
}

ServiceRouterFile::~ServiceRouterFile() {
  gen_free_fn(m_primary);
  gen_free_fn(m_secondary);
}

bool ServiceRouterFile::lock(bool *hardError) {
  if (hardError)
    *hardError = false;
  // A nested call only counts. With depth 1 it becomes 2, and the first unlock then merely goes
  // back to 1.
  if (m_depth > 0) {
    ++m_depth;
    return true;
  }
  uint8_t hard = 0;
  bool ok = gen_lockfile(m_primary, &m_first, 0, 60, &hard);
  if (ok && m_secondary && !gen_strequal(m_primary, m_secondary)) {
    ok = gen_lockfile(m_secondary, &m_second, 0, 60, &hard);
    if (!ok) {
      // Given back at once, so that a failure leaves no half-held pair behind.
      gen_unlockfile(m_first);
      m_first = nullptr;
    }
  }
  if (hardError)
    *hardError = hard != 0;
  if (!ok) {
    m_first = m_second = nullptr;
    m_depth = 0;
    return false;
  }
  m_depth = 1;
  return true;
}

// Releases the lock files only when the outermost level ends. Without a preceding lock both
// pointers are null, so nothing is released and the result is true.
bool ServiceRouterFile::unlock() {
  if (m_depth > 0 && --m_depth > 0)
    return true;
  bool ok = true;
  if (m_first)
    ok = gen_unlockfile(m_first) && ok;
  if (m_second)
    ok = gen_unlockfile(m_second) && ok;
  m_first = m_second = nullptr;
  return ok;
}

void ServiceRouterFile::remove() {
  gen_vp_unlink(m_primary);
  if (m_secondary)
    gen_vp_unlink(m_secondary);
}
