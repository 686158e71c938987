#include "stp/stp_host_listener.h"

#include <map>

#include "stp/stp_transport.h"

namespace {
// Live listeners and their serials (never freed, so it outlives every listener).
std::map<const HostFuncListener *, uint64_t> &live_listeners() {
  static auto *live = new std::map<const HostFuncListener *, uint64_t>();
  return *live;
}
uint64_t g_next_serial = 0;
}  // namespace

HostFuncListener::HostFuncListener(STPHostDriveFn driveCallback, intptr_t hostId, STPTransport *transport)
    : m_driveCallback(driveCallback), m_hostId(hostId), m_transport(transport), m_serial(++g_next_serial) {
  live_listeners()[this] = m_serial;
  if (m_transport)
    m_transport->addRef();
  if (IdleNotifier *notifier = IdleNotifier::getGlobalNotifier())
    notifier->addSocketListener(this);
}

HostFuncListener::~HostFuncListener() {
  live_listeners().erase(this);
  if (m_transport)
    m_transport->release();
  if (IdleNotifier *notifier = IdleNotifier::getGlobalNotifier())
    notifier->removeSocketListener(this);
}

bool HostFuncListener::alive(const HostFuncListener *listener, uint64_t serial) {
  auto it = live_listeners().find(listener);
  return it != live_listeners().end() && it->second == serial;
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
