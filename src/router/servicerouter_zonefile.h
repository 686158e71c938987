// The router's zone file: "svc", or "svc_" followed by a zone name, a configuration file
// (description "Service Router") whose top-level integers "Port" and "Pid" announce a shared
// router to the plug-ins of the same user, guarded by the lock files of the general library.
//
// The file lives in a directory of this user only: "$XDG_RUNTIME_DIR/svc_router", else
// "<temporary directory>/svc_router-<uid>", made with mode 0700. A directory or file that is a
// link, belongs to another user or is writable by others is not used, so no other user can pick
// the router a plug-in connects to; the file may not include others, and its "Pid" must be a
// live process of this user and its "Port" 1 to 65535.
//
// Every returned text is new heap memory the caller frees; null zone names select "svc".
#pragma once
#include <stdint.h>

struct gen_lock;

// The lock record of a plug-in's start-up (zeroed before use).
struct ServiceRouterLock {
  bool firstLocked;
  bool secondLocked;
  gen_lock *first;
  gen_lock *second;
};

// The zone files' directory (not created here).
char *serviceRouterTempDir();
// The directory joined with "svc", plus "_" and the zone file name when that is not empty.
char *serviceRouterFileName(const char *zoneFileName);
// A copy of the zone name; without one, an error and null (the default file).
char *zoneNameToFileName(const char *zoneName, const char *zoneQualifier, const char *routerDir,
                         bool primary);

// How long a plug-in's start-up waits for the zone file's lock (tests shorten it).
extern int serviceRouterLockWaitSeconds;

// Waits up to serviceRouterLockWaitSeconds (20) for the lock; a lock older than 60 s is stale. Makes the
// directory when it is missing; false when it is not safe to use.
bool lockServiceRouterFile(ServiceRouterLock *lock, const char *zoneName, const char *zoneQualifier,
                           const char *routerDir);
bool unlockServiceRouterFile(ServiceRouterLock *lock);
// The port of a live router, else 0.
uint32_t readServiceRouterPort(const char *zoneName, const char *zoneQualifier, const char *routerDir);
void removeServiceRouterFile(const char *zoneName, const char *zoneQualifier, const char *routerDir);

// The router's side: writes the file and holds its lock while it serves.
class ServiceRouterFile {
public:
  ServiceRouterFile(uint32_t port, const char *zoneName, const char *zoneQualifier, const char *routerDir);
  // Frees the names; neither unlocks nor removes.
  ~ServiceRouterFile();
  ServiceRouterFile(const ServiceRouterFile &) = delete;
  ServiceRouterFile &operator=(const ServiceRouterFile &) = delete;
  // Nested: only the first takes the lock (no waiting, stale after 60 s).
  bool lock(bool *hardError);
  bool unlock();
  void remove();
  bool written() const { return m_written; }

private:
  gen_lock *m_first = nullptr;
  gen_lock *m_second = nullptr;
  int m_depth = 0;
  char *m_primary = nullptr;
  char *m_secondary = nullptr;
  bool m_written = false;
};
