// Service connections through the router: requesting, serving, the RN bookkeeping and dropping.
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_msg.h"
#include "general/gen_string.h"
#include "general/zeblog.h"
#include "router/router_lists.h"
#include "router/service_factory.h"
#include "router/servicerouter_negotiator.h"
#include "router/servicerouter_proxy.h"
#include "router/shared_object_connection.h"

// ---- records and listeners ----

ServiceConnection::ServiceConnection(STPSpecClass *spec, int32_t peerPluginId, bool sharedObject,
                                     bool providerSide, SharedObjectConnection *connection,
                                     DirectConnect_STPSocketListener *listener)
    : m_spec(spec), m_peer(peerPluginId), m_sharedObject(sharedObject), m_providerSide(providerSide),
      m_connection(connection), m_listener(listener) {
  m_spec->addRef();
  if (m_listener)
    m_listener->addRef();
}

ServiceConnection::~ServiceConnection() {
  m_spec->release();
  delete m_connection;
  if (m_listener) {
    m_listener->getTransport()->close();
    m_listener->release();
  }
}

ConnectionDiedListener::ConnectionDiedListener(STPSpecClass *group) : m_group(group) {
  if (m_group)
    m_group->addRef();
}

ConnectionDiedListener::~ConnectionDiedListener() {
  if (m_group)
    m_group->release();
}

DirectConnect_STPSocketListener::DirectConnect_STPSocketListener(STPTransport *transport,
                                                                 ServiceRouter_Proxy *proxy)
    : STPSocketListener(transport), m_proxy(proxy), m_log(proxy->getLog()) {
  m_proxy->addRef();
}

DirectConnect_STPSocketListener::~DirectConnect_STPSocketListener() {
  if (m_refs != 0)
    gen_fatal(1, "Improper use of reference counting on DirectConnect object.\n");
  m_proxy->release();
}

void DirectConnect_STPSocketListener::release() {
  if (--m_refs < 1) {
    m_refs = 0;
    delete this;
  }
}

void DirectConnect_STPSocketListener::handleRead() {
  addRef();
  STPTransport *transport = getTransport();
  STPError error;
  transport->handleRead(&error);
  if (transport->isListening()) {
    bool accepted = transport->tryAccept(true, &error);
    if (m_log) {
      m_log->logStart(m_proxy);
      if (accepted) {
        m_log->append("Accepted direct connection.\n");
      } else {
        m_log->append("Failed to accept direct connection");
        if (error.code)
          m_log->appendf(": Error code %d", error.code);
        if (error.text && *error.text)
          m_log->appendf(": %s", error.text);
        m_log->append(".\n");
      }
      m_log->logEnd(m_proxy);
    }
  }
  release();
}

ServiceConnRetryHandler::ServiceConnRetryHandler(STPSpecClass *group, int timeoutMs,
                                                 ServiceRouter_Proxy *proxy)
    : STPRetryHandler(proxy->getRouterTransport(), timeoutMs + RetryHandler::kMillisecondLimitBase),
      m_group(group) {}

ServiceConnRetryHandler::ServiceConnRetryHandler(STPSpecClass *group, int timeoutMs, STPTransport *transport)
    : STPRetryHandler(transport, timeoutMs + RetryHandler::kMillisecondLimitBase), m_group(group) {}

bool ServiceConnRetryHandler::retryOp() {
  if (m_group->isDown()) {
    ZEBLog_Message("retryOp", "bool ServiceConnRetryHandler::retryOp(): Connection down");
    return false;
  }
  return STPRetryHandler::retryOp();
}

// ---- the Negotiator ----

Negotiator::~Negotiator() {
  if (!m_entries.empty())
    IdleNotifier::getGlobalNotifier()->removeIdler(this);
}

void Negotiator::add(STPSpecClass *group, int32_t requestingPluginId, ServiceFactory *factory) {
  if (m_entries.empty())
    IdleNotifier::getGlobalNotifier()->addIdler(this);
  STPError error;
  group->sendNegotiate(true, nullptr, &error);
  if (error.code) {
    gen_warning("failed to negotiate - %s\n", error.text);
    if (m_entries.empty())
      IdleNotifier::getGlobalNotifier()->removeIdler(this);
    return;
  }
  m_entries.push_back({group, requestingPluginId, factory});
}

void Negotiator::idle(IdleNotifier *notifier) {
  std::vector<Entry> entries;
  entries.swap(m_entries);
  std::vector<Entry> staying;
  for (const Entry &e : entries) {
    if (e.group->isDown()) {
      e.factory->connectionHook(e.group);
      m_proxy->removePendingConnection(e.group);
    } else if (e.group->isNegotiated()) {
      ServiceConnection *record = m_proxy->takePendingConnection(e.group);
      e.factory->connectionHook(e.group);
      if (record && !e.group->isDown())
        m_proxy->m_established.push_back(record);
      else
        delete record;
      ++m_proxy->m_servedCount;
    } else {
      staying.push_back(e);
      continue;
    }
    m_proxy->m_servedSeen = true;
    e.group->release();
  }
  // Entries added while the hooks ran follow the ones that stay.
  staying.insert(staying.end(), m_entries.begin(), m_entries.end());
  m_entries.swap(staying);
  if (m_entries.empty())
    notifier->removeIdler(this);
}

// ---- record keeping ----

void ServiceRouter_Proxy::addRequestedConnection(STPSpecClass *group, bool sharedObject, int32_t peerId,
                                                 SharedObjectConnection *connection,
                                                 DirectConnect_STPSocketListener *listener) {
  m_established.push_back(new ServiceConnection(group, peerId, sharedObject, false, connection, listener));
}

void ServiceRouter_Proxy::addProvidedConnection(STPSpecClass *group, int32_t peerId,
                                                DirectConnect_STPSocketListener *listener) {
  m_pending.push_back(new ServiceConnection(group, peerId, false, true, nullptr, listener));
}

namespace {
ServiceConnection *unlink(std::list<ServiceConnection *> &records, STPSpecClass *group) {
  for (auto it = records.begin(); it != records.end(); ++it) {
    if ((*it)->getSpec() == group) {
      ServiceConnection *record = *it;
      records.erase(it);
      return record;
    }
  }
  return nullptr;
}

// The group's record, established or pending.
ServiceConnection *find(const std::list<ServiceConnection *> &established,
                        const std::list<ServiceConnection *> &pending, STPSpecClass *group) {
  for (const std::list<ServiceConnection *> *records : {&established, &pending})
    for (ServiceConnection *record : *records)
      if (record->getSpec() == group)
        return record;
  return nullptr;
}
}  // namespace

ServiceConnection *ServiceRouter_Proxy::takePendingConnection(STPSpecClass *group) {
  return unlink(m_pending, group);
}

void ServiceRouter_Proxy::removePendingConnection(STPSpecClass *group) { delete unlink(m_pending, group); }

void ServiceRouter_Proxy::removeEstablishedConnection(STPSpecClass *group) {
  ServiceConnection *record = unlink(m_established, group);
  if (record && record->isProviderSide())
    --m_servedCount;
  delete record;
}

bool ServiceRouter_Proxy::isRequestedConnection(STPSpecClass *group) {
  ServiceConnection *record = find(m_established, m_pending, group);
  return record && !record->isProviderSide();
}

int32_t ServiceRouter_Proxy::getPeerPluginId(STPSpecClass *group) {
  ServiceConnection *record = find(m_established, m_pending, group);
  return record ? record->getPeerPluginId() : -1;
}

STPSpecClass *ServiceRouter_Proxy::getConnectionForPeer(int32_t pluginId) {
  for (std::list<ServiceConnection *> *records : {&m_established, &m_pending})
    for (ServiceConnection *record : *records)
      if (record->getPeerPluginId() == pluginId)
        return record->getSpec();
  return nullptr;
}

ServiceFactory *ServiceRouter_Proxy::factoryForRN(uint32_t rn) const {
  auto it = m_factoryByRN.find(rn);
  return it == m_factoryByRN.end() ? nullptr : it->second;
}

// ---- requesting ----

bool ServiceRouter_Proxy::connectToService(const char *serviceName, STPSpecClass *group,
                                           int providingPluginID, RetryHandler *retry, bool direct,
                                           char **error) {
  bool found = false, accepted = false;
  return requestFrom(static_cast<uint32_t>(providingPluginID), serviceName, group, &found, &accepted, retry,
                     nullptr, false, false, false, direct, error) &&
         found && accepted;
}

bool ServiceRouter_Proxy::requestServiceConnection(const char *serviceName, STPSpecClass *group,
                                                   bool *wasFound, bool *wasAccepted, RetryHandler *retry,
                                                   const char *workingDir, bool localOnly, bool noReuse,
                                                   bool clientStart, bool direct, char **error) {
  return requestFrom(0xFFFFFFFFu, serviceName, group, wasFound, wasAccepted, retry, workingDir, localOnly,
                     noReuse, clientStart, direct, error);
}

bool ServiceRouter_Proxy::requestFrom(uint32_t providingPluginID, const char *serviceName,
                                      STPSpecClass *group, bool *wasFound, bool *wasAccepted,
                                      RetryHandler *retry, const char *workingDir, bool localOnly,
                                      bool noReuse, bool clientStart, bool direct, char **error) {
  if (direct && !retry)
    return false;
  if (!ensureStarted(retry) || !getTransport())
    return false;
  uint32_t cookie = nextCookie();
  DirectConnect_STPSocketListener *listener = nullptr;
  int port = -1;
  if (direct) {
    STPError e;
    int socket = STPTransport::getListenSocketAnyPort(&port, &e);
    if (socket < 0)
      return false;
    STPTransport *transport = new STPTransport(STPTransport::INITIAL_BUFFER_SIZE);
    transport->startListenOnFD(socket, &e);
    if (!transport->isListening()) {
      transport->release();
      return false;
    }
    listener = new DirectConnect_STPSocketListener(transport, this);
    transport->release();  // the listener holds it
  }
  sendRequestServiceConnection(serviceName, providingPluginID, workingDir, localOnly, cookie, noReuse,
                               clientStart, direct, static_cast<uint32_t>(port), false, nullptr, nullptr);
  return waitForConnectionReply(serviceName, group, wasFound, wasAccepted, cookie, retry, listener, error);
}

bool ServiceRouter_Proxy::waitForConnectionReply(const char *serviceName, STPSpecClass *group, bool *wasFound,
                                                 bool *wasAccepted, uint32_t cookie, RetryHandler *retry,
                                                 DirectConnect_STPSocketListener *listener, char **error) {
  *wasFound = *wasAccepted = false;
  if (error)
    *error = nullptr;
  if (listener && !retry) {
    listener->release();
    return false;
  }
  STPTransport *connection = listener ? listener->getTransport() : getTransport();
  if (!connection)
    return false;
  auto match = m_connectionReplies.end();
  auto lookup = [&] {
    for (auto it = m_connectionReplies.begin(); it != m_connectionReplies.end(); ++it)
      if (it->clientCookie == cookie && it->serviceName.present && serviceName &&
          strcmp(it->serviceName.text.c_str(), serviceName) == 0) {
        match = it;
        return true;
      }
    return connection->isDown();
  };
  routerWait(retry, lookup);
  if (match == m_connectionReplies.end()) {
    const char *why = !routerTransportUp()   ? "Transport died while waiting for connection."
                      : connection->isDown() ? "Connection transport died while waiting for connection."
                      : group->isDown()      ? "Connection was marked down while waiting for connection."
                                             : "Timed out while waiting for connection.";
    if (error)
      *error = gen_strdup(why);
    if (listener)
      listener->release();
    return false;
  }
  ConnectionReply reply = *match;
  m_connectionReplies.erase(match);
  *wasFound = reply.wasFound;
  *wasAccepted = reply.wasAccepted;
  if (!reply.wasFound || (!reply.wasAccepted && !reply.isSharedObject)) {
    if (error)
      *error = gen_strdup(reply.errorMessage.c_str());
    if (listener)
      listener->release();
    return false;
  }
  if (m_log)
    group->setLog(m_log);
  if (reply.isSharedObject) {
    if (listener)
      listener->release();
    SharedObjectConnection *shared = new SharedObjectConnection();
    if (!shared->load(reply.sharedObjectName.c_str(), serviceName, group)) {
      gen_error("Unable to setup connection to shared object service.\n");
      delete shared;
      return false;
    }
    addRequestedConnection(group, true, -1, shared, nullptr);
    return true;
  }
  m_ownedRNs[reply.localRN] = true;
  if (listener && listener->getTransport()->isListening()) {
    // No peer connected to the direct listener: the connection goes through the router.
    listener->release();
    listener = nullptr;
    connection = getTransport();
  }
  group->attach(connection, static_cast<int>(reply.localRN), static_cast<int>(reply.serviceRN),
                static_cast<int>(reply.pluginPid));
  if (m_ownedRNs.count(reply.serviceRN)) {
    group->assumeSameInterfaceWith(0, 0);
  } else {
    STPError e;
    group->negotiate(retry, &e);
  }
  bool ok = group->isNegotiated();
  if (ok)
    addRequestedConnection(group, false, reply.pluginId, nullptr, listener);
  if (listener)
    listener->release();
  return ok;
}

void ServiceRouter_Proxy::msg_ConnectionReplyEvent(const char *serviceName, uint32_t localRN,
                                                   uint8_t wasFound, uint8_t is_shared_object,
                                                   uint8_t wasAccepted, uint32_t serviceRN,
                                                   uint32_t plugin_id, uint32_t plugin_pid,
                                                   const char *shared_object_name, uint32_t client_cookie,
                                                   const char *error_msg) {
  ConnectionReply reply;
  reply.serviceName = NullableText(serviceName);
  reply.localRN = localRN;
  reply.wasFound = wasFound != 0;
  reply.isSharedObject = is_shared_object != 0;
  reply.wasAccepted = wasAccepted != 0;
  reply.serviceRN = serviceRN;
  reply.pluginId = static_cast<int32_t>(plugin_id);
  reply.pluginPid = plugin_pid;
  reply.sharedObjectName = NullableText(shared_object_name);
  reply.clientCookie = client_cookie;
  reply.errorMessage = NullableText(error_msg);
  m_connectionReplies.push_back(reply);
}

void ServiceRouter_Proxy::msg_PluginIdForServiceReplyEvent(uint32_t cookie, const char *service_name,
                                                           uint32_t plugin_id, uint8_t found) {
  m_pluginIdReplies[cookie] = {NullableText(service_name), static_cast<int32_t>(plugin_id), found != 0};
}

int32_t ServiceRouter_Proxy::getPluginIdForService(const char *serviceName, const char *workingDir,
                                                   RetryHandler *retry, bool startupIfNotRunning,
                                                   bool *found) {
  uint32_t cookie = nextRequestNumber();
  if (!ensureStarted(retry))
    return 0;
  send_RequestPluginIdForService(cookie, serviceName, workingDir, startupIfNotRunning, false, retry, nullptr);
  routerWait(retry, [&] { return m_pluginIdReplies.count(cookie) != 0; });
  auto it = m_pluginIdReplies.find(cookie);
  if (it == m_pluginIdReplies.end()) {
    if (found)
      *found = false;
    return -1;
  }
  if (found)
    *found = it->second.found;
  int32_t id = it->second.pluginId;
  m_pluginIdReplies.erase(it);
  return id;
}

// ---- serving ----

void ServiceRouter_Proxy::msg_ConnectionRequestedEvent(uint32_t requesting_plugin_id,
                                                       uint32_t requesting_plugin_pid, uint32_t serviceRN,
                                                       uint32_t remoteRN, StringListRecord &name_value_pairs,
                                                       uint8_t direct_connect, uint32_t direct_connect_port,
                                                       const char *direct_connect_addr) {
  auto answer = [&](bool accept) {
    send_ConnectionAcceptedEvent(serviceRN, remoteRN, accept, false, getRetryHandler(), nullptr);
  };
  if (static_cast<int32_t>(requesting_plugin_id) == -1)
    return answer(false);
  STPTransport *transport = getTransport();
  DirectConnect_STPSocketListener *listener = nullptr;
  STPTransport *direct = nullptr;
  if (direct_connect) {
    direct = new STPTransport(STPTransport::INITIAL_BUFFER_SIZE);
    direct->connect(direct_connect_addr, static_cast<int>(direct_connect_port), nullptr);
    if (!direct->isConnected()) {
      direct->release();
      return answer(false);
    }
    listener = new DirectConnect_STPSocketListener(direct, this);
    transport = direct;
  }
  ServiceFactory *factory = factoryForRN(serviceRN);
  STPSpecClass *group =
      factory ? factory->createService(transport, static_cast<int>(serviceRN), static_cast<int>(remoteRN))
              : nullptr;
  if (direct)
    direct->release();  // the listener and the group hold it
  if (!group) {
    if (listener)
      listener->release();
    return answer(false);
  }
  if (m_log)
    group->setLog(m_log);
  group->attachFlags = static_cast<int>(requesting_plugin_pid);
  answer(true);
  addProvidedConnection(group, static_cast<int32_t>(requesting_plugin_id), listener);
  if (listener)
    listener->release();
  for (uint32_t i = 0; i + 1 < name_value_pairs.count; i += 2)
    if (name_value_pairs.data[i] && name_value_pairs.data[i + 1])
      m_valueCache[{static_cast<int32_t>(requesting_plugin_id), name_value_pairs.data[i]}] =
          name_value_pairs.data[i + 1];
  if (static_cast<int32_t>(requesting_plugin_id) != m_pluginId) {
    m_negotiator->add(group, static_cast<int32_t>(requesting_plugin_id), factory);
    return;
  }
  group->assumeSameInterfaceWith(0, 0);
  if (ServiceConnection *record = takePendingConnection(group))
    m_established.push_back(record);
  factory->connectionHook(group);
  group->release();
  m_servedSeen = true;
  ++m_servedCount;
}

void ServiceRouter_Proxy::msg_RNBlockReservedEvent(U4ListRecord &rn_list) {
  for (uint32_t i = 0; i < rn_list.count; ++i) {
    uint32_t rn = rn_list.data[i];
    if (m_registeredFactories.empty()) {
      m_freeRNs.push_back(rn);
      continue;
    }
    m_factoryByRN[rn] = m_registeredFactories.front();
    m_ownedRNs[rn] = true;
    m_registeredFactories.erase(m_registeredFactories.begin());
  }
}

// ---- dropping ----

bool ServiceRouter_Proxy::dropServiceConnection(STPSpecClass *group, RetryHandler *retry, bool force) {
  if (!force && group->getBusyDepth() > 0)
    return false;
  group->setConnectionDown();
  send_DropServiceConnection(static_cast<uint32_t>(group->getLocalRN()),
                             static_cast<uint32_t>(group->getRemoteRN()), true, retry, nullptr);
  if (isRequestedConnection(group))
    sendReleaseRN(static_cast<uint32_t>(group->getLocalRN()), false, retry, nullptr);
  notifyConnectionDied(group);
  removeEstablishedConnection(group);
  return true;
}

void ServiceRouter_Proxy::closeConnectionRecord(ServiceConnection *record) {
  STPSpecClass *group = record->getSpec();
  if (!record->isProviderSide())
    sendReleaseRN(static_cast<uint32_t>(group->getLocalRN()), false, getRetryHandler(), nullptr);
  group->setConnectionDown();
  notifyConnectionDied(group);
  delete record;
}

void ServiceRouter_Proxy::msg_ConnectionDroppedEvent(uint32_t serviceRN, uint32_t remoteRN) {
  auto matches = [&](ServiceConnection *r) {
    return static_cast<uint32_t>(r->getSpec()->getLocalRN()) == serviceRN &&
           static_cast<uint32_t>(r->getSpec()->getRemoteRN()) == remoteRN;
  };
  for (auto it = m_established.begin(); it != m_established.end(); ++it) {
    if (matches(*it)) {
      ServiceConnection *record = *it;
      m_established.erase(it);
      if (record->isProviderSide())
        --m_servedCount;
      return closeConnectionRecord(record);
    }
  }
  for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
    if (matches(*it)) {
      ServiceConnection *record = *it;
      m_pending.erase(it);
      return closeConnectionRecord(record);
    }
  }
}

bool ServiceRouter_Proxy::removeConnectionDiedListener(ConnectionDiedListener *listener) {
  return remove_first(m_diedListeners, listener);
}

bool ServiceRouter_Proxy::removeShutdownListener(SRProxyShutdownListener *listener) {
  return remove_first(m_shutdownListeners, listener);
}

void ServiceRouter_Proxy::notifyConnectionDied(STPSpecClass *group) {
  std::vector<ConnectionDiedListener *> listeners = m_diedListeners;
  for (ConnectionDiedListener *listener : listeners)
    listener->connectionDied(group);
  std::vector<ConnectionDiedListener *> kept;
  for (ConnectionDiedListener *listener : m_diedListeners) {
    if (listener->getConnection() == group && listener->removeAfterNotify())
      delete listener;
    else
      kept.push_back(listener);
  }
  m_diedListeners.swap(kept);
}

void ServiceRouter_Proxy::notifyShuttingDown() {
  std::vector<SRProxyShutdownListener *> listeners;
  listeners.swap(m_shutdownListeners);
  for (SRProxyShutdownListener *listener : listeners)
    listener->proxyShuttingDown(this);
  m_normalShutdown = true;
}

// ---- send forwarders ----

void ServiceRouter_Proxy::sendRequestServiceConnection(const char *serviceName, uint32_t providingPluginID,
                                                       const char *workingDir, bool localOnly,
                                                       uint32_t clientCookie, bool noReuse, bool clientStart,
                                                       bool direct, uint32_t directPort, bool sendNow,
                                                       RetryHandler *retry, STPError *error) {
  StringListRecord pairs;
  pairs.count = static_cast<uint32_t>(2 * getNumExportedResolvers());
  pairs.data = gen_new_array<char *>(pairs.count ? pairs.count : 1);
  uint32_t at = 0;
  for (NameValueResolver *resolver : m_resolvers) {
    if (!resolver->isExported())
      continue;
    pairs.data[at++] = gen_strdup(resolver->getName());
    pairs.data[at++] = gen_strdup(resolver->resolve(resolver->getName()));
  }
  send_RequestServiceConnection(serviceName, providingPluginID, pairs, workingDir, localOnly, clientCookie,
                                noReuse, clientStart, direct, directPort, sendNow, retry, error);
}

void ServiceRouter_Proxy::sendReleaseRN(uint32_t rn, bool sendNow, RetryHandler *retry, STPError *error) {
  m_ownedRNs.erase(rn);
  send_ReleaseRN(rn, sendNow, retry, error);
}
