// SharedObjectConnection: the loading side of a hosted service. It loads a service library,
// resolves its four entry points, creates the named service on a new in-process transport pair
// and negotiates the given local group with it (local RN 1, remote RN 2).
//
// Ownership: holds counted references on its transport and group and owns its path text; the
// destructor shuts the service down through the library and drops both references. The library
// stays loaded. Connections are registered under an id (1, 2, ...) by which the library's drive
// callback finds them; ids are not reused.
#pragma once
#include <stdint.h>

#include "stp/stp_inproc.h"

class STPSpecClass;
class STPTransport;

typedef int (*SharedObjectInitializeFn)(const char *, uint32_t *, uint32_t *, uint32_t *, uint8_t **,
                                        STPPeerReadFn, intptr_t, uint32_t **, uint32_t **, uint32_t **,
                                        uint8_t ***, STPPeerReadFn *, intptr_t *, STPHostDriveFn, intptr_t,
                                        const char *);
typedef unsigned char (*SharedObjectNegotiateFn)(int);
typedef void (*SharedObjectHandleFn)(int);

class SharedObjectConnection {
public:
  SharedObjectConnection() {}
  virtual ~SharedObjectConnection();
  SharedObjectConnection(const SharedObjectConnection &) = delete;
  SharedObjectConnection &operator=(const SharedObjectConnection &) = delete;

  // True when the service is connected and negotiated; failures are reported as errors.
  bool load(const char *libraryName, const char *serviceName, STPSpecClass *group);
  STPTransport *getTransport() const { return m_transport; }
  int getHandle() const { return m_handle; }
  int getId() const { return m_id; }

private:
  STPTransport *m_transport = nullptr;
  STPSpecClass *m_group = nullptr;
  char *m_libraryPath = nullptr;
  void *m_module = nullptr;
  int m_handle = 0;
  int m_id = 0;
  SharedObjectInitializeFn m_initializeService = nullptr;
  SharedObjectNegotiateFn m_negotiate = nullptr;
  SharedObjectHandleFn m_shutdownService = nullptr;
  SharedObjectHandleFn m_driveIdle = nullptr;
};

void registerSharedObjectConnection(int id, SharedObjectConnection *connection);
void unregisterSharedObjectConnection(int id);
SharedObjectConnection *findSharedObjectConnection(int id);
// The drive callback handed to the library: the connection's transport reads what is pending.
void driveSharedObjectTransport(intptr_t id);
