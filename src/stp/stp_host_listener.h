// HostFuncListener: the event-loop listener of a service hosted behind the library's exports.
//
// It has no socket and always wants to read, so every socket step of the global IdleNotifier
// calls handleRead without sleeping (the step's time-out becomes 0): the host's drive callback
// runs with the host id, then the transport reads what the host has written. This is how a
// service that waits for the host inside a request keeps the host going.
//
// Ownership: holds a counted reference on the transport (dropped by the destructor); registers
// with the global notifier when one exists and leaves it in the destructor. A null drive callback
// is not called. The host may shut the service down from inside its drive callback, which
// deletes this listener during its own handleRead; nothing of it is touched after that.
#pragma once
#include <stdint.h>

#include "stp/stp_inproc.h"
#include "util/ut_idle.h"

class STPTransport;

class HostFuncListener : public SocketListener {
public:
  HostFuncListener(STPHostDriveFn driveCallback, intptr_t hostId, STPTransport *transport);
  ~HostFuncListener() override;
  HostFuncListener(const HostFuncListener &) = delete;
  HostFuncListener &operator=(const HostFuncListener &) = delete;

  bool usesSocket() override { return false; }
  int getSocket() override { return -1; }
  bool wantsRead() override { return true; }
  bool wantsWrite() override { return false; }
  bool hasBufferedInput() override { return false; }
  bool isClosed() override { return false; }
  void handleRead() override;
  void handleWrite() override {}
  void handleBufferedInput() override {}
  void handleClosed() override {}

  STPTransport *getTransport() const { return m_transport; }
  // The listener of that address and serial still exists.
  static bool alive(const HostFuncListener *listener, uint64_t serial);

private:
  STPHostDriveFn m_driveCallback;
  intptr_t m_hostId;
  STPTransport *m_transport;
  uint64_t m_serial;  // unique per listener, so a new one at this address is told apart
};
