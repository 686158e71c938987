#include "router/hosted_services.h"

#include "general/gen_core.h"
#include "router/service_factory.h"
#include "stp/stp_host_listener.h"
#include "stp/stp_specclass.h"
#include "stp/stp_transport.h"

SharedObjectServiceInstance::SharedObjectServiceInstance(STPSpecClass *connection, HostFuncListener *listener,
                                                         STPHostDriveFn driveCallback, intptr_t hostId)
    : m_connection(connection), m_listener(listener), m_driveCallback(driveCallback), m_hostId(hostId) {
  if (m_connection)
    m_connection->addRef();
}

SharedObjectServiceInstance::~SharedObjectServiceInstance() {
  if (m_connection)
    m_connection->release();
  delete m_listener;
}

void SharedObjectServiceInstance::callHostDrive() {
  if (m_driveCallback)
    m_driveCallback(m_hostId);
}

SharedObjectServiceTable::~SharedObjectServiceTable() {
  for (auto &entry : m_services)
    delete entry.second;
}

int SharedObjectServiceTable::addService(const char *name, uint32_t *peerStart, uint32_t *peerUsed,
                                         uint32_t *peerCapacity, uint8_t **peerData, STPPeerReadFn peerRead,
                                         intptr_t peerId, uint32_t **outStart, uint32_t **outUsed,
                                         uint32_t **outCapacity, uint8_t ***outData, STPPeerReadFn *outRead,
                                         intptr_t *outId, STPHostDriveFn driveCallback, intptr_t hostId) {
  UTList *factories = serviceFactoryList();
  if (!factories)
    return -1;
  STPTransport *transport = new STPTransport(STPTransport::INITIAL_BUFFER_SIZE);
  transport->pairWithPeer(0, peerStart, peerUsed, peerCapacity, peerData, peerRead, peerId);
  transport->getWriteBufferFields(outStart, outUsed, outCapacity, outData);
  STPSpecClass *group = nullptr;
  if (transport->getReadFunction(outRead, outId)) {
    if (ServiceFactory *factory = findServiceFactory(factories, name))
      group = factory->createService(transport, 2, 1);
  }
  if (!group) {
    transport->release();
    return -1;
  }
  int handle = ++m_lastHandle;
  HostFuncListener *listener = new HostFuncListener(driveCallback, hostId, transport);
  m_services[handle] = new SharedObjectServiceInstance(group, listener, driveCallback, hostId);
  STPSpecClass *conn = group;
  conn->release();
  gen_assert_fail(conn->getNumRefs() == 1, "conn->getNumRefs() == 1", __FILE__, __LINE__, 0);
  STPTransport *t = transport;
  t->release();
  gen_assert_fail(t->getRefCount() == 2, "t->getRefCount() == 2", __FILE__, __LINE__, 0);
  return handle;
}

bool SharedObjectServiceTable::removeService(int handle) {
  auto it = m_services.find(handle);
  if (it == m_services.end())
    return false;
  SharedObjectServiceInstance *instance = it->second;
  // Erased first: the service's destruction may re-enter the table.
  m_services.erase(it);
  delete instance;
  return true;
}

SharedObjectServiceInstance *SharedObjectServiceTable::find(int handle) const {
  auto it = m_services.find(handle);
  return it == m_services.end() ? nullptr : it->second;
}

STPSpecClass *SharedObjectServiceTable::findConnection(int handle) const {
  SharedObjectServiceInstance *instance = find(handle);
  return instance ? instance->getConnection() : nullptr;
}

STPTransport *SharedObjectServiceTable::findTransport(int handle) const {
  STPSpecClass *group = findConnection(handle);
  return group ? group->getTransport() : nullptr;
}

void SharedObjectServiceTable::driveIdle(int handle) {
  SharedObjectServiceInstance *instance = find(handle);
  STPTransport *transport = instance ? findTransport(handle) : nullptr;
  if (!transport)
    return;
  bool hostWrote = transport->wantsRead();
  // A request held during a wait that has ended is delivered now, even when the host has
  // written nothing since: otherwise it would wait for the host's next write.
  if (!hostWrote && !transport->hasDeliverableInput())
    return;
  // Held across the read: a handler may shut this very service down.
  transport->addRef();
  if (hostWrote)
    transport->handleRead(nullptr);
  else
    transport->processInput(nullptr);
  bool pending = transport->hasPendingOutput();
  transport->release();
  if (pending && (instance = find(handle)) != nullptr)
    instance->callHostDrive();
}
