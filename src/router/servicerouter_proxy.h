// ServiceRouter_Proxy: a program's one client of the service-router process "svc_router". It
// finds or joins a router (options, zone file), connects to it over TCP on 127.0.0.1, negotiates
// the "ServiceRouter" group, receives its plug-in id, announces the program's service factories
// and then serves the router's requests.
//
// The client can launch programs, load shared objects and end the process on the router's word,
// so start-up refuses until enableServiceRouterClient() was called: a stand-alone service program
// or a test enables it; a library loaded into a debugger never does, and there the proxy is only
// constructed (by the first ServiceFactory) and never connects.
//
// Ownership: reference counted like every group; globalServiceRouterProxy holds one reference.
// The proxy owns its option strings, its logs (a replaced log is kept until the proxy goes, since
// groups may still write to it), its connection records, resolvers, stored replies and the
// connection-died listeners added to it. Factories and shutdown listeners are not owned.
// Single-threaded.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <list>
#include <map>
#include <string>
#include <vector>

#include "protocols/servicerouter_group.h"
#include "router/servicerouter_connection.h"
#include "router/servicerouter_values.h"
#include "stp/stp_transport.h"
#include "util/ut_time.h"

class ServiceFactory;
class STPSocketListener;
class UTCommand;

// Start-up is refused until this was called with true (stand-alone service programs, tests).
void enableServiceRouterClient(bool enabled);
bool serviceRouterClientEnabled();

class ServiceRouter_Proxy : public ServiceRouter_plugin_Impl {
public:
  ServiceRouter_Proxy();
  ~ServiceRouter_Proxy() override;

  // ---- the handlers of the group ----
  void onConnectionDown() override {}
  void msg_RequestLogDump(const char *reason, uint8_t trace, const char *trace_filename,
                          const char *history_dir, uint64_t history_buf_size) override;
  void msg_LocationEvent(const char *hostname, uint32_t port) override;
  void msg_PluginId(uint32_t plugin_id) override;
  void msg_ConnectionRequestedEvent(uint32_t requesting_plugin_id, uint32_t requesting_plugin_pid,
                                    uint32_t serviceRN, uint32_t remoteRN, StringListRecord &name_value_pairs,
                                    uint8_t direct_connect, uint32_t direct_connect_port,
                                    const char *direct_connect_addr) override;
  void msg_ConnectionDroppedEvent(uint32_t serviceRN, uint32_t remoteRN) override;
  void msg_ConnectionReplyEvent(const char *serviceName, uint32_t localRN, uint8_t wasFound,
                                uint8_t is_shared_object, uint8_t wasAccepted, uint32_t serviceRN,
                                uint32_t plugin_id, uint32_t plugin_pid, const char *shared_object_name,
                                uint32_t client_cookie, const char *error_msg) override;
  void msg_PluginIdForServiceReplyEvent(uint32_t cookie, const char *service_name, uint32_t plugin_id,
                                        uint8_t found) override;
  void msg_RNBlockReservedEvent(U4ListRecord &rn_list) override;
  void msg_PluginConnectedEvent(uint32_t cookie, uint32_t pluginID, const char *errors) override;
  void msg_ForwardedRequestValueOfNameOnPlugin(uint32_t requesting_plugin_id, uint32_t my_plugin_id,
                                               const char *name) override;
  void msg_ValueOfNameOnPluginEvent(uint32_t plugin_id, const char *name, const char *value) override;
  void msg_StartPlugin(StringListRecord &args, uint32_t cookie, const char *working_dir,
                       StringListRecord &envs) override;
  void msg_StartLogging(uint8_t log_full_message) override;
  void msg_ShutdownNowEvent(const char *shutdown_message) override;

  // ---- creation and start ----
  bool ensureStarted(RetryHandler *retry);
  bool startup(RetryHandler *retry);
  bool connectToHost(bool persistent, const char *host, int port, RetryHandler *retry);
  bool connectToRouter(const char *host, int port, int attachFlags);
  bool connectOverTransport(bool persistent, STPTransport *transport, RetryHandler *retry);
  bool launchRouter(RetryHandler *retry, bool privateRouter);
  bool startupMe(bool persistent, RetryHandler *retry);
  bool negotiateWithRouter(bool persistent, RetryHandler *retry);
  bool waitForPluginId(RetryHandler *retry);
  void disconnect(RetryHandler *retry);
  bool addServiceFactory(ServiceFactory *factory, RetryHandler *retry);

  // ---- options ----
  void parseOptions(int *argc, char **argv);
  bool checkOptions();
  void debugStartup();

  // ---- state and queries ----
  bool routerConnectionOk();
  bool routerTransportUp();
  bool isConnected() const { return m_connected; }
  bool isLaunchedByRouter() const { return m_launchedByRouter; }
  bool isPersistent() const { return m_persistent; }
  int32_t getPluginId() const { return m_pluginId; }
  STPTransport *getRouterTransport();
  STPLog *getLog() const { return m_log; }
  void setLog(STPLog *log);
  const char *getZoneName() const { return m_zoneName; }
  const char *getServiceRouterDir() const { return m_routerDir; }
  int getNumServiceConnections() const { return static_cast<int>(m_established.size() + m_pending.size()); }
  bool servedConnectionSeen() const { return m_servedSeen; }
  int getNumServedConnections() const { return m_servedCount; }
  int getNumExportedResolvers() const;
  void setWaitForRouterAtExit(bool wait) { m_waitForRouterAtExit = wait; }
  void setMayLaunchRouter(bool may) { m_mayLaunchRouter = may; }
  bool getRouterLocation(const char **host, uint32_t *port, RetryHandler *retry);
  uint32_t getRouterPort() const { return m_routerPort; }
  bool isPrivateRouter() const { return m_privateRouter; }
  const char *getRouterLog() const { return m_routerLog; }
  bool logsFullMessages() const { return m_logFullMessage; }
  const StringListRecord &getDebugFormat() const { return m_debugFormat; }
  const char *getRouterHost() const { return m_routerHost; }

  // ---- the router wait: wait steps until `done` holds, the router transport or the group goes
  // down, the handler gives up or, without a handler from the caller, kRouterWaitLimitMs pass.
  static constexpr int32_t kRouterWaitLimitMs = 10000;
  template <typename Done> bool routerWait(RetryHandler *retry, Done done);

  // ---- service connections (servicerouter_connect.cpp) ----
  bool requestServiceConnection(const char *serviceName, STPSpecClass *group, bool *wasFound,
                                bool *wasAccepted, RetryHandler *retry, const char *workingDir,
                                bool localOnly, bool noReuse, bool clientStart, bool direct, char **error);
  bool connectToService(const char *serviceName, STPSpecClass *group, int providingPluginID,
                        RetryHandler *retry, bool direct, char **error);
  bool waitForConnectionReply(const char *serviceName, STPSpecClass *group, bool *wasFound, bool *wasAccepted,
                              uint32_t cookie, RetryHandler *retry, DirectConnect_STPSocketListener *listener,
                              char **error);
  int32_t getPluginIdForService(const char *serviceName, const char *workingDir, RetryHandler *retry,
                                bool startupIfNotRunning, bool *found);
  int32_t getPeerPluginId(STPSpecClass *group);
  STPSpecClass *getConnectionForPeer(int32_t pluginId);
  bool dropServiceConnection(STPSpecClass *group, RetryHandler *retry, bool force);
  void addConnectionDiedListener(ConnectionDiedListener *listener) { m_diedListeners.push_back(listener); }
  bool removeConnectionDiedListener(ConnectionDiedListener *listener);
  void addShutdownListener(SRProxyShutdownListener *listener) { m_shutdownListeners.push_back(listener); }
  bool removeShutdownListener(SRProxyShutdownListener *listener);
  void notifyConnectionDied(STPSpecClass *group);
  void notifyShuttingDown();
  bool isRequestedConnection(STPSpecClass *group);
  uint32_t nextCookie() { return m_requestCookie++; }
  const std::vector<uint32_t> &freeRNs() const { return m_freeRNs; }
  bool ownsRN(uint32_t rn) const { return m_ownedRNs.count(rn) != 0; }
  ServiceFactory *factoryForRN(uint32_t rn) const;
  size_t storedConnectionReplies() const { return m_connectionReplies.size(); }
  const std::vector<ServiceFactory *> &awaitingFactories() const { return m_awaitingFactories; }

  // ---- requests and plug-in services (servicerouter_requests.cpp) ----
  int32_t launchPlugin(char **argv, int argc, RetryHandler *retry, bool clientStart, char **errors,
                       const char *workingDir);
  int32_t connectPlugin(const char *host, uint32_t port, RetryHandler *retry, char **errors);
  int32_t waitForPluginConnected(uint32_t cookie, RetryHandler *retry, char **errors);
  void getLaunchedPluginPids(std::vector<int> *pids) const;
  bool forgetLaunchedPlugin(int pid);
  void addNameValueResolver(NameValueResolver *resolver) { m_resolvers.push_back(resolver); }
  const char *getValueOfNameOnPlugin(int32_t pluginId, const char *name, RetryHandler *retry);
  char *waitForValueOfNameOnPlugin(int32_t pluginId, const char *name, RetryHandler *retry);
  const char *getPluginCwd(int32_t pluginId, RetryHandler *retry);
  char *resolvePathOnPlugin(int32_t pluginId, const char *path, RetryHandler *retry);
  char *resolvePathForConnection(STPSpecClass *group, const char *path, RetryHandler *retry);
  bool dumpPluginLog(int32_t pluginId, const char *reason, bool trace, const char *traceFile,
                     const char *historyDir, uint64_t historySize);
  bool debugPlugin(const char *pluginName, bool doDebug);
  void setRouterEnvironmentVariable(const char *name, const char *value);
  char *getRouterEnvironmentVariable(const char *name);
  bool shutdownRouter(const char *message);
  bool setPersistent(bool persistent, RetryHandler *retry, STPError *error);
  int32_t getNumPersistentServices(RetryHandler *retry, uint32_t *total);
  bool getConnectedPluginInfo(RetryHandler *retry, ConnectedPluginInfoList *list);

  // ---- send forwarders ----
  void sendRequestServiceConnection(const char *serviceName, uint32_t providingPluginID,
                                    const char *workingDir, bool localOnly, uint32_t clientCookie,
                                    bool noReuse, bool clientStart, bool direct, uint32_t directPort,
                                    bool sendNow, RetryHandler *retry, STPError *error);
  void sendReleaseRN(uint32_t rn, bool sendNow, RetryHandler *retry, STPError *error);
  void sendValueOfNameOnPluginResponseEvent(uint32_t requesting, uint32_t pluginId, const char *name,
                                            const char *value);

private:
  friend bool createGlobalServiceRouterProxy(bool, int *, char **, const char *, bool, RetryHandler *, bool,
                                             bool);
  friend class Negotiator;

  bool negotiateSteps(RetryHandler *retry, STPError *error);
  bool requestFrom(uint32_t providingPluginID, const char *serviceName, STPSpecClass *group, bool *wasFound,
                   bool *wasAccepted, RetryHandler *retry, const char *workingDir, bool localOnly,
                   bool noReuse, bool clientStart, bool direct, char **error);
  bool connectFromZoneFile(bool *fromZoneFile, struct ServiceRouterLock *lock);
  bool restartOwnRouter();
  void addProvidedConnection(STPSpecClass *group, int32_t peerId, DirectConnect_STPSocketListener *listener);
  void addRequestedConnection(STPSpecClass *group, bool sharedObject, int32_t peerId,
                              SharedObjectConnection *connection, DirectConnect_STPSocketListener *listener);
  ServiceConnection *takePendingConnection(STPSpecClass *group);
  void removePendingConnection(STPSpecClass *group);
  void removeEstablishedConnection(STPSpecClass *group);
  void closeConnectionRecord(ServiceConnection *record);
  void retireLog(STPLog *log);

  uint32_t m_requestCookie = 0;
  int32_t m_pluginId = -1;
  bool m_connected = false;
  bool m_persistent = false;
  std::map<std::string, std::string> m_queuedEnv;
  bool m_startupRunning = false;
  bool m_startRequested = false;
  bool m_creationFinished = false;
  bool m_launchedByRouter = false;
  bool m_mayLaunchRouter = true;
  bool m_setUp = false;
  bool m_waitForRouterAtExit = false;
  char *m_zoneName = nullptr;
  uint32_t m_clientStartCookie = 0xFFFFFFFFu;
  bool m_clientStartCookieGiven = false;
  char *m_zoneQualifier = nullptr;
  bool m_servedSeen = false;
  int m_servedCount = 0;
  std::map<uint32_t, ServiceFactory *> m_factoryByRN;
  std::vector<ServiceFactory *> m_awaitingFactories;
  std::vector<ServiceFactory *> m_registeredFactories;
  class Negotiator *m_negotiator = nullptr;
  std::list<ServiceConnection *> m_established;
  std::list<ServiceConnection *> m_pending;
  std::map<PluginValueKey, std::string> m_valueCache;
  std::map<uint32_t, bool> m_ownedRNs;
  std::vector<NameValueResolver *> m_resolvers;
  std::vector<ConnectionDiedListener *> m_diedListeners;
  std::vector<SRProxyShutdownListener *> m_shutdownListeners;
  std::list<ConnectionReply> m_connectionReplies;
  std::vector<uint32_t> m_freeRNs;
  std::map<uint32_t, PluginConnectedReply> m_pluginConnected;
  std::map<PluginValueKey, NullableText> m_answeredValues;
  std::map<uint32_t, PluginIdForServiceReply> m_pluginIdReplies;
  STPLog *m_log = nullptr;
  std::vector<STPLog *> m_retiredLogs;
  FILE *m_logFile = nullptr;
  bool m_privateRouter = false;
  bool m_newRouter = false;
  std::vector<UTCommand *> m_launchedPlugins;
  std::map<int, std::string> m_launchedNames;
  uint32_t m_routerPort = 0;
  char *m_routerHost = nullptr;
  char *m_debugPlugin = nullptr;
  bool m_stopDebug = false;
  char *m_debugger = nullptr;
  char *m_debuggerOpts = nullptr;
  StringListRecord m_debugFormat;
  bool m_debugStartup = false;
  char *m_startupDebugger = nullptr;
  char *m_startupDebuggerOpts = nullptr;
  char *m_routerDir = nullptr;
  char *m_routerLog = nullptr;
  char *m_routerInternalLog = nullptr;
  bool m_logFullMessage = false;
  bool m_logOptionSeen = false;
  STPSocketListener *m_routerListener = nullptr;
  bool m_normalShutdown = false;
};

// The process-wide proxy (null until the first ServiceFactory or createGlobalServiceRouterProxy).
extern ServiceRouter_Proxy *globalServiceRouterProxy;

bool createGlobalServiceRouterProxy(bool persistent, int *argc, char **argv, const char *zoneQualifier,
                                    bool privateRouter, RetryHandler *retry, bool startNow, bool mayLaunch);
void destroyGlobalServiceRouterProxy(bool waitForRouter);
void setReportAbnormalShutdown(bool report);
bool anyServiceCreated();
// The process-wide counter of launch, connect and plug-in-id requests: 1, 2, ...
uint32_t nextRequestNumber();
// The switch DelaySvcRouterEnvVarPassing: variables set before negotiation wait for it.
bool delayEnvironmentVariables();

// The callback of a wait for a router this program launched, called before the router is
// terminated: for a name containing "svc_router" and a global proxy, which plug-ins the router
// still serves, asked over a second connection, on standard error.
void reportRouterAfterWaitTimeout(int process, const char *name);

// On the global proxy: waits until at most one connected plug-in is persistent (false after
// limitMs); reports the persistent plug-ins besides this one on standard error.
bool waitForPersistentPluginsToLeave(RetryHandler *retry, int limitMs);
bool reportPersistentPlugins(RetryHandler *retry);

// Options of the command line, tested without changing it.
bool hasServiceRouterConnectOption(int argc, char **argv);
bool isServiceRouterOption(int argc, char **argv, int index, int *words);

template <typename Done> bool ServiceRouter_Proxy::routerWait(RetryHandler *retry, Done done) {
  STPTransport *router = getTransport();
  if (done())
    return true;
  if (!router)
    return false;
  router->addRef();
  addRef();
  bool result = false;
  {
    STPMessageDepthGuard depth(true);
    STP_RetryCondition condition(this);
    RetryHandler *handler = retry ? retry : getRetryHandler();
    if (handler) {
      handler->start();
      handler->installCondition(&condition);
    }
    // Unless the caller gives a handler the wait has one limit in all, so a silent router cannot
    // hold it (the group's own handler has none).
    uint32_t started = ut_get_tick_count();
    for (;;) {
      if (handler)
        handler->wait();
      else
        router->serviceOnce(STPTransport::SERVICE_TIMEOUT_MS, nullptr);
      if (done()) {
        result = true;
        break;
      }
      if (router->isDown() || isDown())
        break;
      if (handler && !handler->retryOp())
        break;
      if (!retry && ut_tick_diff(ut_get_tick_count(), started) >= kRouterWaitLimitMs)
        break;
    }
    if (handler) {
      handler->uninstallCondition(&condition);
      handler->finish();
    }
  }
  release();
  router->release();
  return result;
}
