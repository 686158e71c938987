// The table of services hosted behind the library's exports (one per process while services
// exist). Each service gets a new in-process STPTransport paired with the host's end, a group
// made by the named ServiceFactory (local RN 2, remote RN 1), a HostFuncListener on the global
// event loop, and an integer handle: 1, 2, ... in creation order, never reused while the table
// lives (a failed creation consumes none).
//
// Ownership: the table owns its instances; an instance holds the only counted reference on its
// group and owns its listener; the transport is held by the group and the listener. Removing a
// service therefore frees the service object and then the transport. Unknown handles are
// ignored everywhere (null, false or nothing).
#pragma once
#include <stdint.h>

#include <map>

#include "stp/stp_inproc.h"

class HostFuncListener;
class STPSpecClass;
class STPTransport;

class SharedObjectServiceInstance {
public:
  // Takes a reference on the connection and ownership of the listener.
  SharedObjectServiceInstance(STPSpecClass *connection, HostFuncListener *listener,
                              STPHostDriveFn driveCallback, intptr_t hostId);
  // Drops the reference on the connection, then deletes the listener.
  ~SharedObjectServiceInstance();
  SharedObjectServiceInstance(const SharedObjectServiceInstance &) = delete;
  SharedObjectServiceInstance &operator=(const SharedObjectServiceInstance &) = delete;

  STPSpecClass *getConnection() const { return m_connection; }
  void callHostDrive();

private:
  STPSpecClass *m_connection;
  HostFuncListener *m_listener;
  STPHostDriveFn m_driveCallback;
  intptr_t m_hostId;
};

class SharedObjectServiceTable {
public:
  SharedObjectServiceTable() {}
  ~SharedObjectServiceTable();
  SharedObjectServiceTable(const SharedObjectServiceTable &) = delete;
  SharedObjectServiceTable &operator=(const SharedObjectServiceTable &) = delete;

  // The new handle, or -1 (no factory list, transport not registered, no factory of that name,
  // factory refused). The six out-words are written before the factory is looked up.
  int addService(const char *name, uint32_t *peerStart, uint32_t *peerUsed, uint32_t *peerCapacity,
                 uint8_t **peerData, STPPeerReadFn peerRead, intptr_t peerId, uint32_t **outStart,
                 uint32_t **outUsed, uint32_t **outCapacity, uint8_t ***outData, STPPeerReadFn *outRead,
                 intptr_t *outId, STPHostDriveFn driveCallback, intptr_t hostId);
  // False when the handle is not in the table.
  bool removeService(int handle);
  int count() const { return static_cast<int>(m_services.size()); }
  STPSpecClass *findConnection(int handle) const;
  STPTransport *findTransport(int handle) const;
  // Reads and handles what the host has written; calls the host back when output is pending.
  void driveIdle(int handle);

private:
  SharedObjectServiceInstance *find(int handle) const;

  int m_lastHandle = 0;
  std::map<int, SharedObjectServiceInstance *> m_services;
};
