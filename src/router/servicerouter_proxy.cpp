#include "router/servicerouter_proxy.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_env.h"
#include "general/gen_msg.h"
#include "general/gen_string.h"
#include "general/gen_switch.h"
#include "router/service_factory.h"
#include "router/servicerouter_negotiator.h"
#include "router/servicerouter_zonefile.h"
#include "stp/stp_socket_listener.h"
#include "util/ut_command.h"
#include "util/ut_wait.h"

// Environment variables for the router wait until negotiation has finished.
ZSWITCH_DEFINE(DelaySvcRouterEnvVarPassing, 1);

ServiceRouter_Proxy *globalServiceRouterProxy = nullptr;

namespace {
bool g_client_enabled = false;
bool g_report_abnormal_shutdown = false;
const char kLoopback[] = "127.0.0.1";

// Copies of the factories' names, as RegisterServiceList carries them.
void list_names(const std::vector<ServiceFactory *> &factories, StringListRecord *list) {
  list->count = static_cast<uint32_t>(factories.size());
  list->data = gen_new_array<char *>(factories.size());
  for (size_t i = 0; i < factories.size(); ++i)
    list->data[i] = gen_strdup(factories[i]->getName());
}
}  // namespace

void enableServiceRouterClient(bool enabled) { g_client_enabled = enabled; }

bool serviceRouterClientEnabled() { return g_client_enabled; }

void setReportAbnormalShutdown(bool report) { g_report_abnormal_shutdown = report; }

bool anyServiceCreated() { return serviceFactoryCreatedAny(); }

bool delayEnvironmentVariables() { return ZSwitch_IsOn(&DelaySvcRouterEnvVarPassing); }

ServiceRouter_Proxy::ServiceRouter_Proxy() {
  m_negotiator = new Negotiator(this);
  m_resolvers.push_back(new NameValueResolver("cwd", gen_getcwd(), true));
}

ServiceRouter_Proxy::~ServiceRouter_Proxy() {
  if (m_log) {
    m_log->logStart(this);
    m_log->append("Destroying ServiceRouter_Proxy.\n");
    m_log->logEnd(this);
  }
  delete m_negotiator;
  for (std::list<ServiceConnection *> *records : {&m_established, &m_pending}) {
    for (ServiceConnection *record : *records) {
      record->getSpec()->setConnectionDown();
      delete record;
    }
    records->clear();
  }
  for (char **text :
       {&m_zoneName, &m_zoneQualifier, &m_routerHost, &m_debugPlugin, &m_debugger, &m_debuggerOpts,
        &m_startupDebugger, &m_startupDebuggerOpts, &m_routerDir, &m_routerLog, &m_routerInternalLog})
    gen_free_and_null(text);
  setLog(nullptr);
  for (STPLog *log : m_retiredLogs)
    delete log;
  if (m_logFile)
    fclose(m_logFile);
  delete m_routerListener;
  if (STPTransport *router = getTransport())
    router->close();
  for (NameValueResolver *resolver : m_resolvers)
    delete resolver;
  for (ConnectionDiedListener *listener : m_diedListeners)
    delete listener;
  for (UTCommand *command : m_launchedPlugins) {
    auto name = m_launchedNames.find(command->getPid());
    ut_wait_for_child(command->getPid(), name == m_launchedNames.end() ? "plugin" : name->second.c_str(),
                      m_waitForRouterAtExit ? 30000 : 0, m_waitForRouterAtExit, m_waitForRouterAtExit,
                      nullptr);
    delete command;
  }
  if (globalServiceRouterProxy == this)
    globalServiceRouterProxy = nullptr;
  if (!m_normalShutdown && g_report_abnormal_shutdown)
    fprintf(stderr, "%s: Abnormal servicerouter proxy shutdown.\n", gen_progname());
}

bool createGlobalServiceRouterProxy(bool persistent, int *argc, char **argv, const char *zoneQualifier,
                                    bool privateRouter, RetryHandler *retry, bool startNow, bool mayLaunch) {
  if (!globalServiceRouterProxy)
    globalServiceRouterProxy = new ServiceRouter_Proxy();
  ServiceRouter_Proxy *proxy = globalServiceRouterProxy;
  if (proxy->m_setUp)
    return true;
  proxy->m_setUp = true;
  proxy->m_persistent = persistent;
  proxy->m_privateRouter = privateRouter;
  proxy->m_startRequested = startNow;
  proxy->m_mayLaunchRouter = mayLaunch;
  proxy->parseOptions(argc, argv);
  if (proxy->m_log) {
    proxy->m_log->logStart(proxy);
    proxy->m_log->append("Created global ServiceRouter_Proxy.\n");
    proxy->m_log->logEnd(proxy);
  }
  proxy->debugStartup();
  gen_strassign(&proxy->m_zoneQualifier, zoneQualifier);
  if (serviceFactoryListCount() > 0 || proxy->m_launchedByRouter)
    proxy->m_startRequested = true;
  bool result = proxy->m_startRequested ? proxy->startup(retry) : true;
  proxy->m_creationFinished = true;
  return result;
}

void destroyGlobalServiceRouterProxy(bool waitForRouter) {
  ServiceRouter_Proxy *proxy = globalServiceRouterProxy;
  if (!proxy)
    return;
  proxy->disconnect(nullptr);
  proxy->setWaitForRouterAtExit(waitForRouter);
  globalServiceRouterProxy = nullptr;
  proxy->release();
}

// ---- start-up ----

bool ServiceRouter_Proxy::ensureStarted(RetryHandler *retry) { return m_connected || startup(retry); }

bool ServiceRouter_Proxy::launchRouter(RetryHandler *, bool) {
  gen_error("A non-IDE application attempts to launch svc_router");
  return false;
}

bool ServiceRouter_Proxy::connectToRouter(const char *host, int port, int attachFlags) {
  STPTransport *transport = new STPTransport(STPTransport::INITIAL_BUFFER_SIZE);
  STPSocketListener *listener = new STPSocketListener(transport);
  transport->connect(host, port, nullptr);
  transport->release();  // the listener holds it
  if (!transport->isConnected()) {
    delete listener;
    return false;
  }
  delete m_routerListener;
  m_routerListener = listener;
  attach(transport, 2, 1, attachFlags);
  return true;
}

// Connects to the port of the zone file, or launches a shared router when it names none. The lock
// guards only the choice of router: it is released before negotiation, which serves the router's
// requests and may take long.
bool ServiceRouter_Proxy::connectFromZoneFile(bool *fromZoneFile, ServiceRouterLock *lock) {
  if (!lockServiceRouterFile(lock, m_zoneName, m_zoneQualifier, m_routerDir)) {
    gen_error("Unable to lock service router file.\n");
    return false;
  }
  uint32_t port = readServiceRouterPort(m_zoneName, m_zoneQualifier, m_routerDir);
  if (port && connectToRouter(kLoopback, static_cast<int>(port), 0)) {
    unlockServiceRouterFile(lock);
    *fromZoneFile = true;
    return true;
  }
  bool launched = m_mayLaunchRouter && launchRouter(nullptr, false);
  unlockServiceRouterFile(lock);
  if (m_mayLaunchRouter && !launched)
    gen_warning(port ? "Unable to connect to a running or launch a new servicerouter.\n"
                     : "Unable to launch service router.\n");
  return launched;
}

bool ServiceRouter_Proxy::restartOwnRouter() {
  gen_warning("Unable to connect to existing service router, attempting to start our own...\n");
  ServiceRouterLock lock = {};
  if (!lockServiceRouterFile(&lock, m_zoneName, m_zoneQualifier, m_routerDir))
    gen_error("Unable to lock service router file.\n");
  removeServiceRouterFile(m_zoneName, m_zoneQualifier, m_routerDir);
  bool launched = launchRouter(nullptr, false);
  unlockServiceRouterFile(&lock);
  if (!launched) {
    gen_warning("Unable to launch new servicerouter.\n");
    return false;
  }
  if (negotiateWithRouter(m_persistent, nullptr))
    return true;
  gen_warning("Failed to initialize new service router.\n");
  return false;
}

bool ServiceRouter_Proxy::startup(RetryHandler *retry) {
  if (m_startupRunning)
    return false;
  if (!g_client_enabled) {
    gen_error("service router client not enabled in this program\n");
    return false;
  }
  m_startupRunning = true;
  struct Running {
    bool *flag;
    ~Running() { *flag = false; }
  } running{&m_startupRunning};

  if (m_launchedByRouter && (m_newRouter || m_privateRouter))
    gen_warning("Incompatible options specified, defaulting to connecting to launching ServiceRouter.\n");
  else if (!m_mayLaunchRouter && (m_newRouter || m_privateRouter))
    return false;

  bool fromZoneFile = false;
  if (m_launchedByRouter) {
    if (!connectToRouter(kLoopback, static_cast<int>(m_routerPort), 0)) {
      gen_error("Unable to connect to ServiceRouter who launched us.\n");
      return false;
    }
  } else {
    if (m_newRouter)
      removeServiceRouterFile(m_zoneName, m_zoneQualifier, m_routerDir);
    if (m_privateRouter) {
      if (!launchRouter(retry, true)) {
        gen_warning("Unable to launch private service router.\n");
        return false;
      }
    } else if (m_routerPort) {
      if (!connectToRouter(kLoopback, static_cast<int>(m_routerPort), 0)) {
        gen_warning("Unable to connect to service router on 127.0.0.1 port %d.\n",
                    static_cast<int>(m_routerPort));
        return false;
      }
    } else {
      ServiceRouterLock lock = {};
      if (!connectFromZoneFile(&fromZoneFile, &lock))
        return false;
    }
  }
  if (negotiateWithRouter(m_persistent, retry))
    return true;
  if (fromZoneFile && m_mayLaunchRouter)
    restartOwnRouter();
  else
    gen_warning("Unable to initialize service router.\n");
  return false;
}

bool ServiceRouter_Proxy::startupMe(bool persistent, RetryHandler *retry) {
  if (m_connected) {
    gen_error("Instance of ServiceRouter_Proxy already started when startupMe called.\n");
    return false;
  }
  m_persistent = persistent;
  if (!launchRouter(retry, true)) {
    gen_warning("Unable to launch service router.\n");
    return false;
  }
  if (!negotiateWithRouter(persistent, retry)) {
    gen_warning("Unable to initialize service router.\n");
    return false;
  }
  return true;
}

bool ServiceRouter_Proxy::connectOverTransport(bool persistent, STPTransport *transport,
                                               RetryHandler *retry) {
  attach(transport, 2, 1, 0);
  delete m_routerListener;
  m_routerListener = new STPSocketListener(transport);
  if (negotiateWithRouter(persistent, retry))
    return true;
  gen_warning("Warning: Unable to initialize service router.\n");
  return false;
}

bool ServiceRouter_Proxy::connectToHost(bool persistent, const char *host, int port, RetryHandler *retry) {
  if (!connectToRouter(host, port, 0)) {
    gen_warning("Unable to connect to specified service router.\n");
    return false;
  }
  if (!negotiateWithRouter(persistent, retry)) {
    gen_warning("Unable to initialize service router.\n");
    return false;
  }
  return true;
}

bool ServiceRouter_Proxy::negotiateWithRouter(bool persistent, RetryHandler *retry) {
  // The proxy's own group never logs through a forwarding log: each line sent to the router
  // would log a line of its own.
  if (m_log && !dynamic_cast<ForwardingSTPLog *>(m_log))
    STPSpecClass::setLog(m_log);
  STPError error;
  negotiate(retry, &error);
  if (!isNegotiated()) {
    gen_warning("Negotiation with ServiceRouter failed during initialization: %s.\n", error.text);
    return false;
  }
  m_connected = true;
  if (!waitForPluginId(retry))
    return false;
  m_persistent = persistent;
  return negotiateSteps(retry, &error);
}

// Steps 5 to 10 of the negotiation: what the router learns once it knows this plug-in.
bool ServiceRouter_Proxy::negotiateSteps(RetryHandler *retry, STPError *error) {
  if (delayEnvironmentVariables())
    for (const auto &entry : m_queuedEnv)
      send_SetEnvironmentVariable(entry.first.c_str(), entry.second.c_str(), false, retry, nullptr);
  if (m_clientStartCookieGiven) {
    send_StartPluginEvent(m_clientStartCookie, 1, "", false, retry, error);
    if (error->code) {
      gen_error("Unable to give the ServiceRouter the client start cookie.\n");
      return false;
    }
  }
  if (!m_launchedByRouter || m_clientStartCookieGiven) {
    send_SetWorkingDir(gen_getcwd(), false, nullptr, error);
    if (error->code) {
      gen_error("Unable to send our working directory to the ServiceRouter.\n");
      return false;
    }
  }
  std::vector<ServiceFactory *> names;
  for (UTListNode *node = serviceFactoryListFirst(); node; node = node->next)
    names.push_back(reinterpret_cast<ServiceFactory *>(node->value));
  names.insert(names.end(), m_awaitingFactories.begin(), m_awaitingFactories.end());
  m_awaitingFactories.clear();
  if (!names.empty()) {
    StringListRecord list;
    list_names(names, &list);
    m_registeredFactories.insert(m_registeredFactories.end(), names.begin(), names.end());
    send_RegisterServiceList(list, false, retry, error);
    if (error->code) {
      gen_error("Failed to send list of available services.\n");
      return false;
    }
  }
  if (m_debugPlugin || m_debugger || m_debuggerOpts || m_debugFormat.count)
    send_DebugPlugin(m_debugPlugin, !m_stopDebug, m_debugger, m_debuggerOpts, m_debugFormat, false, nullptr,
                     nullptr);
  if (!m_persistent)
    return setPersistent(false, retry, error);
  return true;
}

bool ServiceRouter_Proxy::waitForPluginId(RetryHandler *retry) {
  return routerWait(retry, [this] { return m_pluginId != -1; });
}

void ServiceRouter_Proxy::disconnect(RetryHandler *retry) {
  notifyShuttingDown();
  if (routerConnectionOk())
    send_RequestServiceRouterDisconnect(true, retry, nullptr);
}

bool ServiceRouter_Proxy::addServiceFactory(ServiceFactory *factory, RetryHandler *retry) {
  m_startRequested = true;
  if (m_connected) {
    StringListRecord list;
    list_names({factory}, &list);
    STPError error;
    send_RegisterServiceList(list, false, retry, &error);
    if (error.code)
      return false;
    m_registeredFactories.push_back(factory);
    return true;
  }
  m_awaitingFactories.push_back(factory);
  return m_creationFinished ? startup(retry) : true;
}

// ---- state ----

bool ServiceRouter_Proxy::routerConnectionOk() { return !m_connected || (routerTransportUp() && !isDown()); }

bool ServiceRouter_Proxy::routerTransportUp() { return getTransport() && !getTransport()->isDown(); }

STPTransport *ServiceRouter_Proxy::getRouterTransport() {
  return ensureStarted(nullptr) ? getTransport() : nullptr;
}

void ServiceRouter_Proxy::retireLog(STPLog *log) {
  if (log)
    m_retiredLogs.push_back(log);
}

void ServiceRouter_Proxy::setLog(STPLog *log) {
  if (log == m_log)
    return;
  retireLog(m_log);
  m_log = log;
  for (std::list<ServiceConnection *> *records : {&m_established, &m_pending})
    for (ServiceConnection *record : *records)
      record->getSpec()->setLog(log);
}

int ServiceRouter_Proxy::getNumExportedResolvers() const {
  int n = 0;
  for (NameValueResolver *resolver : m_resolvers)
    n += resolver->isExported() ? 1 : 0;
  return n;
}

bool ServiceRouter_Proxy::getRouterLocation(const char **host, uint32_t *port, RetryHandler *retry) {
  if (!m_routerHost) {
    if (!ensureStarted(nullptr))
      return false;
    send_RequestLocation(false, nullptr, nullptr);
    if (!routerWait(retry, [this] { return m_routerHost != nullptr; }))
      return false;
  }
  *host = m_routerHost;
  *port = m_routerPort;
  return true;
}

void ServiceRouter_Proxy::msg_PluginId(uint32_t plugin_id) {
  m_pluginId = static_cast<int32_t>(plugin_id);
  if (getTransport())
    STPTransport::setOriginId(static_cast<uint16_t>(plugin_id & 0xFFFF));
}

void ServiceRouter_Proxy::msg_LocationEvent(const char *hostname, uint32_t port) {
  if (m_routerHost)
    return;
  m_routerHost = gen_strdup(hostname);
  m_routerPort = port;
}
