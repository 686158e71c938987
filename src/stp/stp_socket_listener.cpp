#include "stp/stp_socket_listener.h"

#include "stp/stp_transport.h"

STPSocketListener::STPSocketListener(STPTransport *transport) : m_transport(transport) {
  m_transport->addRef();
  if (IdleNotifier *notifier = IdleNotifier::getGlobalNotifier())
    notifier->addSocketListener(this);
}

STPSocketListener::~STPSocketListener() {
  if (IdleNotifier *notifier = IdleNotifier::getGlobalNotifier())
    notifier->removeSocketListener(this);
  m_transport->release();
}

bool STPSocketListener::usesSocket() { return !m_transport->isDown() && !m_transport->isInProcess(); }
int STPSocketListener::getSocket() { return m_transport->getFD(); }
bool STPSocketListener::wantsRead() { return m_transport->wantsRead(); }
bool STPSocketListener::wantsWrite() { return m_transport->hasOutput(); }
bool STPSocketListener::hasBufferedInput() { return m_transport->hasDeliverableInput(); }
bool STPSocketListener::isClosed() { return m_transport->isDown(); }
void STPSocketListener::handleRead() { m_transport->handleRead(nullptr); }
void STPSocketListener::handleWrite() { m_transport->handleWrite(nullptr); }
void STPSocketListener::handleBufferedInput() { m_transport->processInput(nullptr); }

void STPSocketListener::handleClosed() {
  if (IdleNotifier *notifier = IdleNotifier::getGlobalNotifier())
    notifier->removeSocketListener(this);
}
