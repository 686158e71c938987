#include "stp/stp_host_listener.h"

#include <map>

#include "stp/stp_transport.h"

namespace {
// Live listeners and their serials; made for the first and freed with the last, so that it
// outlives every listener and nothing is left when the library unloads.
typedef std::map<const HostFuncListener *, uint64_t> LiveListeners;
LiveListeners *g_live = nullptr;
uint64_t g_next_serial = 0;
}  // namespace

HostFuncListener::HostFuncListener(STPHostDriveFn driveCallback, intptr_t hostId, STPTransport *transport)
    : m_driveCallback(driveCallback), m_hostId(hostId), m_transport(transport), m_serial(++g_next_serial) {
  if (!g_live)
    g_live = new LiveListeners();
  (*g_live)[this] = m_serial;
  if (m_transport)
    m_transport->addRef();
  if (IdleNotifier *notifier = IdleNotifier::getGlobalNotifier())
    notifier->addSocketListener(this);
}

HostFuncListener::~HostFuncListener() {
  g_live->erase(this);
  if (g_live->empty()) {
    delete g_live;
    g_live = nullptr;
  }
  if (m_transport)
    m_transport->release();
  if (IdleNotifier *notifier = IdleNotifier::getGlobalNotifier())
    notifier->removeSocketListener(this);
}

bool HostFuncListener::alive(const HostFuncListener *listener, uint64_t serial) {
  if (!g_live)
    return false;
  auto it = g_live->find(listener);
  return it != g_live->end() && it->second == serial;
}

void HostFuncListener::handleRead() {
  uint64_t serial = m_serial;
  if (m_driveCallback)
    m_driveCallback(m_hostId);
  // The host may have shut the service down from its callback, deleting this listener.
  if (!alive(this, serial))
    return;
  if (m_transport && m_transport->wantsRead())
    m_transport->handleRead(nullptr);
}
