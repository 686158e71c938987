// The records and helpers of service connections made through the router: one ServiceConnection
// per connection (its group, the peer plug-in, how it is carried), the listeners told about
// dropped connections and about shutdown, the socket listener of a direct plug-in-to-plug-in
// connection, and the retry handler that gives up when its connection goes down.
//
// Ownership: a ServiceConnection holds one reference on its group and on its direct listener and
// owns its SharedObjectConnection. A ConnectionDiedListener holds one reference on the group it
// watches (may be none). DirectConnect_STPSocketListener is reference counted (1 at construction)
// and holds one reference on its proxy.
#pragma once
#include <stdint.h>

#include "stp/stp_retry.h"
#include "stp/stp_socket_listener.h"

class STPSpecClass;
class STPTransport;
class ServiceRouter_Proxy;
class SharedObjectConnection;

class DirectConnect_STPSocketListener : public STPSocketListener {
public:
  DirectConnect_STPSocketListener(STPTransport *transport, ServiceRouter_Proxy *proxy);
  // Fatal when references remain: only release may delete the listener.
  ~DirectConnect_STPSocketListener() override;
  void handleRead() override;
  void addRef() { ++m_refs; }
  void release();

private:
  ServiceRouter_Proxy *m_proxy;
  int m_refs = 1;
  STPLog *m_log;
};

class ServiceConnection {
public:
  ServiceConnection(STPSpecClass *spec, int32_t peerPluginId, bool sharedObject, bool providerSide,
                    SharedObjectConnection *connection, DirectConnect_STPSocketListener *listener);
  ~ServiceConnection();
  ServiceConnection(const ServiceConnection &) = delete;
  ServiceConnection &operator=(const ServiceConnection &) = delete;
  STPSpecClass *getSpec() const { return m_spec; }
  int32_t getPeerPluginId() const { return m_peer; }
  SharedObjectConnection *getSharedObjectConnection() const { return m_connection; }
  DirectConnect_STPSocketListener *getListener() const { return m_listener; }
  bool isProviderSide() const { return m_providerSide; }
  bool isSharedObject() const { return m_sharedObject; }

private:
  STPSpecClass *m_spec;
  int32_t m_peer;
  bool m_sharedObject;
  bool m_providerSide;
  SharedObjectConnection *m_connection;
  DirectConnect_STPSocketListener *m_listener;
};

class ConnectionDiedListener {
public:
  explicit ConnectionDiedListener(STPSpecClass *group = nullptr);
  virtual ~ConnectionDiedListener();
  ConnectionDiedListener(const ConnectionDiedListener &) = delete;
  ConnectionDiedListener &operator=(const ConnectionDiedListener &) = delete;
  virtual void connectionDied(STPSpecClass *) {}
  virtual bool removeAfterNotify() { return false; }
  STPSpecClass *getConnection() const { return m_group; }

private:
  STPSpecClass *m_group;
};

class SRProxyShutdownListener {
public:
  explicit SRProxyShutdownListener(uint32_t value = 0) : m_value(value) {}
  virtual ~SRProxyShutdownListener() {}
  virtual void proxyShuttingDown(ServiceRouter_Proxy *proxy) = 0;
  uint32_t getValue() const { return m_value; }

private:
  uint32_t m_value;
};

// Gives up as soon as its group is marked down.
class ServiceConnRetryHandler : public STPRetryHandler {
public:
  // timeoutMs >= 1; on the proxy's router transport (starting the proxy when needed).
  ServiceConnRetryHandler(STPSpecClass *group, int timeoutMs, ServiceRouter_Proxy *proxy);
  ServiceConnRetryHandler(STPSpecClass *group, int timeoutMs, STPTransport *transport);
  bool retryOp() override;

private:
  STPSpecClass *m_group;
};
