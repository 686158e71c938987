#include "stp/stp_host_listener.h"

#include "stp/stp_transport.h"

HostFuncListener::HostFuncListener(STPHostDriveFn driveCallback, intptr_t hostId, STPTransport *transport)
    : m_driveCallback(driveCallback), m_hostId(hostId), m_transport(transport) {
  if (m_transport)
    m_transport->addRef();
  if (IdleNotifier *notifier = IdleNotifier::getGlobalNotifier())
    notifier->addSocketListener(this);
}

HostFuncListener::~HostFuncListener() {
  if (m_transport)
    m_transport->release();
  if (IdleNotifier *notifier = IdleNotifier::getGlobalNotifier())
    notifier->removeSocketListener(this);
}

void HostFuncListener::handleRead() {
  if (m_driveCallback)
    m_driveCallback(m_hostId);
  if (m_transport && m_transport->wantsRead())
    m_transport->handleRead(nullptr);
}
