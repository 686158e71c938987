#include "fake_router_fixture.h"

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "general/gen_core.h"
#include "general/gen_process.h"
#include "general/gen_string.h"
#include "protocols/servicerouter_mirror_group.h"
#include "router/servicerouter_zonefile.h"
#include "stp/stp_transport.h"
#include "support/temp_dir.h"
#include "util/ut_time.h"

namespace {

// Appends every finished line to the record file.
class RecordLog : public STPLog {
public:
  explicit RecordLog(const std::string &path) : m_file(fopen(path.c_str(), "a")) { setGrowable(true); }
  ~RecordLog() override {
    if (m_file)
      fclose(m_file);
  }

protected:
  void writeHeader(const STPLogOriginator *) override {}
  void write(const char *line) override {
    if (m_file) {
      fputs(line, m_file);
      fflush(m_file);
    }
  }

private:
  FILE *m_file;
};

class Router;

// The router's side of one plug-in.
class Plugin : public FakeRouter_Impl, public STPForwardingResolver {
public:
  Plugin(Router *router, int fd, uint32_t id);
  ~Plugin() override {}
  STPTransport *transportFor(uint32_t destinationRN) override;

  void msg_ConnectionAcceptedEvent(uint32_t serviceRN, uint32_t remoteRN, uint8_t accept) override;
  void msg_DebugPlugin(const char *, uint8_t, const char *, const char *, StringListRecord &) override {}
  void msg_DropServiceConnection(uint32_t localRN, uint32_t serviceRN) override;
  void msg_DumpPluginLog(uint32_t, const char *, uint8_t, const char *, const char *, uint64_t) override {}
  void msg_GetConnectedPluginInfo(ConnectedPluginInfoList &plugin_info) override;
  void msg_GetEnvironmentVariable(const char *variable, char *&value) override;
  void msg_LogMessageEvent(const char *) override {}
  void msg_NumPersistentServices(uint32_t &num_persistent, uint32_t &num_total) override;
  void msg_PersistentService(uint8_t persistent) override { m_persistent = persistent != 0; }
  void msg_RegisterServiceList(StringListRecord &name_list) override;
  void msg_ReleaseRN(uint32_t) override {}
  void msg_RequestLocation() override;
  void msg_RequestPluginConnect(const char *, uint32_t, uint32_t cookie) override {
    send_PluginConnectedEvent(cookie, 0xFFFFFFFFu, "refused", true, nullptr, nullptr);
  }
  void msg_RequestPluginIdForService(uint32_t cookie, const char *serviceName, const char *,
                                     uint8_t) override;
  void msg_RequestPluginLaunch(StringListRecord &, uint32_t cookie, uint8_t, const char *) override {
    send_PluginConnectedEvent(cookie, 42, "", true, nullptr, nullptr);
  }
  void msg_RequestServiceConnection(const char *serviceName, uint32_t providingPluginID,
                                    StringListRecord &name_value_pairs, const char *working_dir,
                                    uint8_t local_only, uint32_t client_cookie, uint8_t no_reuse,
                                    uint8_t client_start, uint8_t direct_connect,
                                    uint32_t direct_connect_port) override;
  void msg_RequestServiceRouterDisconnect() override;
  void msg_RequestValueOfNameOnPlugin(uint32_t plugin_id, const char *name) override {
    std::string value = std::string("value of ") + (name ? name : "");
    send_ValueOfNameOnPluginEvent(plugin_id, name, value.c_str(), true, nullptr, nullptr);
  }
  void msg_ReserveRNBlock(uint32_t) override {}
  void msg_SetEnvironmentVariable(const char *, const char *) override {}
  void msg_SetWorkingDir(const char *) override {}
  void msg_ShutdownNow(const char *) override {}
  void msg_StartPluginEvent(uint32_t, uint8_t, const char *) override {}
  void msg_ValueOfNameOnPluginResponseEvent(uint32_t, uint32_t, const char *, const char *) override {}

  Router *m_router;
  STPTransport *m_transport;
  uint32_t m_id;
  bool m_announced = false;
  bool m_persistent = true;
  int m_disconnects = 0;
};

struct PendingConnection {
  Plugin *requester;
  uint32_t requesterRN;
  uint32_t cookie;
  std::string service;
};

class Router {
public:
  Router(const RouterScript &script, const std::string &record, int port)
      : script(script), log(record), port(port) {}
  ~Router() {
    for (Plugin *p : plugins) {
      p->m_transport->close();
      p->m_transport->release();
      p->release();
    }
  }
  Router(const Router &) = delete;
  Router &operator=(const Router &) = delete;

  void add(int fd) {
    plugins.push_back(new Plugin(this, fd, script.firstPluginId + static_cast<uint32_t>(plugins.size())));
    seen = true;
  }
  // One pass over every live plug-in; true while one lives or none came yet.
  bool step() {
    bool live = false;
    bool chatter = false;
    if (script.chatterMs && ut_time_ms() >= nextChatter) {
      chatter = true;
      nextChatter = ut_time_ms() + static_cast<uint64_t>(script.chatterMs);
    }
    for (size_t i = 0; i < plugins.size(); ++i) {
      Plugin *p = plugins[i];
      if (p->m_transport->isDown())
        continue;
      live = true;
      if (chatter && p->isNegotiated())
        p->send_RequestLogDump("chatter", 0, nullptr, nullptr, 0, true, nullptr, nullptr);
      p->m_transport->serviceOnce(5, nullptr);
      if (!p->m_announced && p->isNegotiated() && !p->m_transport->isDown()) {
        p->m_announced = true;
        if (script.sendPluginId)
          p->send_PluginId(p->m_id, true, nullptr, nullptr);
        if (script.afterPluginId)
          script.afterPluginId(p, p->m_id);
      }
    }
    return live || !seen;
  }
  uint32_t newRN(Plugin *owner) {
    owners[next] = owner;
    return next++;
  }

  RouterScript script;
  RecordLog log;
  int port;
  bool seen = false;
  uint64_t nextChatter = 0;
  std::vector<Plugin *> plugins;
  std::map<uint32_t, Plugin *> owners;                            // RN -> the plug-in that owns it
  std::map<std::string, std::pair<Plugin *, uint32_t>> services;  // name -> provider and its RN
  std::vector<PendingConnection> pending;
  uint32_t next = 100;
};

Plugin::Plugin(Router *router, int fd, uint32_t id)
    : m_router(router), m_transport(new STPTransport()), m_id(id) {
  m_transport->bindFD(fd, nullptr);
  m_transport->setForwardingResolver(this);
  attach(m_transport, 1, 2, 0);
  setLog(&router->log);
  sendNegotiate(true, nullptr, nullptr);
}

STPTransport *Plugin::transportFor(uint32_t destinationRN) {
  auto owner = m_router->owners.find(destinationRN);
  return owner == m_router->owners.end() ? nullptr : owner->second->m_transport;
}

void Plugin::msg_RegisterServiceList(StringListRecord &name_list) {
  if (!m_router->script.rnBlockSize)
    return;
  U4ListRecord rns;
  rns.count = m_router->script.rnBlockSize;
  rns.data = gen_new_array<uint32_t>(rns.count);
  for (uint32_t i = 0; i < rns.count; ++i) {
    rns.data[i] = m_router->newRN(this);
    if (i < name_list.count && name_list.data[i])
      m_router->services[name_list.data[i]] = {this, rns.data[i]};
  }
  send_RNBlockReservedEvent(rns, true, nullptr, nullptr);
}

void Plugin::msg_RequestServiceConnection(const char *serviceName, uint32_t,
                                          StringListRecord &name_value_pairs, const char *, uint8_t,
                                          uint32_t client_cookie, uint8_t, uint8_t, uint8_t direct_connect,
                                          uint32_t direct_connect_port) {
  if (m_router->script.onConnectionRequest == RouterScript::IGNORE)
    return;
  if (m_router->script.onConnectionRequest == RouterScript::CLOSE) {
    m_transport->close();
    return;
  }
  std::string name = serviceName ? serviceName : "";
  auto shared = m_router->script.sharedObjects.find(name);
  if (shared != m_router->script.sharedObjects.end()) {
    send_ConnectionReplyEvent(serviceName, 0, 1, 1, 0, 0, 0xFFFFFFFFu, 0, shared->second.c_str(),
                              client_cookie, "", true, nullptr, nullptr);
    return;
  }
  auto provider = m_router->services.find(name);
  if (provider == m_router->services.end()) {
    send_ConnectionReplyEvent(serviceName, 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0, nullptr, client_cookie,
                              "No such service", true, nullptr, nullptr);
    return;
  }
  uint32_t rn = m_router->newRN(this);
  m_router->pending.push_back({this, rn, client_cookie, name});
  provider->second.first->send_ConnectionRequestedEvent(
      m_id, static_cast<uint32_t>(getpid()), provider->second.second, rn, name_value_pairs,
      m_router->script.passDirect ? direct_connect : 0, direct_connect_port, "127.0.0.1", true, nullptr,
      nullptr);
}

void Plugin::msg_ConnectionAcceptedEvent(uint32_t serviceRN, uint32_t remoteRN, uint8_t accept) {
  for (auto it = m_router->pending.begin(); it != m_router->pending.end(); ++it) {
    if (it->requesterRN != remoteRN)
      continue;
    it->requester->send_ConnectionReplyEvent(it->service.c_str(), remoteRN, 1, 0, accept, serviceRN, m_id,
                                             static_cast<uint32_t>(getpid()), nullptr, it->cookie,
                                             accept ? "" : "Connection refused", true, nullptr, nullptr);
    m_router->pending.erase(it);
    return;
  }
}

void Plugin::msg_RequestPluginIdForService(uint32_t cookie, const char *serviceName, const char *, uint8_t) {
  auto provider = m_router->services.find(serviceName ? serviceName : "");
  bool found = provider != m_router->services.end();
  send_PluginIdForServiceReplyEvent(cookie, serviceName, found ? provider->second.first->m_id : 0xFFFFFFFFu,
                                    found, true, nullptr, nullptr);
}

void Plugin::msg_DropServiceConnection(uint32_t localRN, uint32_t serviceRN) {
  auto owner = m_router->owners.find(serviceRN);
  if (owner != m_router->owners.end())
    owner->second->send_ConnectionDroppedEvent(serviceRN, localRN, true, nullptr, nullptr);
}

void Plugin::msg_GetConnectedPluginInfo(ConnectedPluginInfoList &plugin_info) {
  proto_free(plugin_info);
  plugin_info.count = static_cast<uint32_t>(m_router->plugins.size());
  plugin_info.data = new ConnectedPluginInfo[plugin_info.count];
  for (uint32_t i = 0; i < plugin_info.count; ++i) {
    Plugin *p = m_router->plugins[i];
    plugin_info.data[i]._persistent = p->m_persistent;
    plugin_info.data[i]._exec = gen_strdup("plugin");
    plugin_info.data[i]._pid = static_cast<uint32_t>(getpid());
    plugin_info.data[i]._pluginID = p->m_id;
  }
}

void Plugin::msg_GetEnvironmentVariable(const char *variable, char *&value) {
  auto it = m_router->script.environment.find(variable ? variable : "");
  value = it == m_router->script.environment.end() ? nullptr : gen_strdup(it->second.c_str());
}

void Plugin::msg_NumPersistentServices(uint32_t &num_persistent, uint32_t &num_total) {
  num_persistent = num_total = 0;
  for (Plugin *p : m_router->plugins) {
    ++num_total;
    num_persistent += p->m_persistent ? 1 : 0;
  }
}

void Plugin::msg_RequestLocation() {
  send_LocationEvent("127.0.0.1", static_cast<uint32_t>(m_router->port), true, nullptr, nullptr);
}

void Plugin::msg_RequestServiceRouterDisconnect() {
  if (m_router->script.closeOnDisconnect && ++m_disconnects >= m_router->script.disconnectsBeforeClose)
    m_transport->close();
}

[[noreturn]] void run_router(const RouterScript &script, int portPipe, const std::string &record) {
  STPError error;
  int port = 0;
  int listenFd = STPTransport::getListenSocketAnyPort(&port, &error);
  std::unique_ptr<ServiceRouterFile> file;
  if (script.writeZoneFile) {
    file.reset(new ServiceRouterFile(static_cast<uint32_t>(port), script.zone, nullptr, nullptr));
    bool hard = false;
    if (file->lock(&hard))
      file->unlock();
  }
  ssize_t written = ::write(portPipe, &port, sizeof port);
  (void)written;
  ::close(portPipe);
  {
    Router router(script, record, port);
    uint64_t deadline = ut_time_ms() + static_cast<uint64_t>(script.lifetimeMs);
    while (ut_time_ms() < deadline) {
      pollfd entry = {listenFd, POLLIN, 0};
      if (::poll(&entry, 1, router.plugins.empty() ? 20 : 0) > 0) {
        int fd = STPTransport::acceptClient(listenFd, false, nullptr);
        if (fd >= 0)
          router.add(fd);
      }
      if (!router.step())
        break;
    }
  }
  if (file)
    file->remove();
  _exit(0);
}

}  // namespace

FakeRouter::FakeRouter(const RouterScript &script) {
  int fd = -1;
  m_record = make_test_temp_file("fake_router_", &fd);
  ::close(fd);
  int pipes[2];
  if (::pipe(pipes) != 0)
    return;
  fflush(nullptr);
  m_pid = fork();
  if (m_pid == 0) {
    ::close(pipes[0]);
    run_router(script, pipes[1], m_record);
  }
  ::close(pipes[1]);
  if (::read(pipes[0], &m_port, sizeof m_port) != static_cast<ssize_t>(sizeof m_port))
    m_port = 0;
  ::close(pipes[0]);
}

FakeRouter::~FakeRouter() {
  if (m_pid > 0 && !m_finished) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  unlink(m_record.c_str());
}

std::vector<std::string> FakeRouter::finish() {
  if (m_pid > 0 && !m_finished) {
    waitpid(m_pid, nullptr, 0);
    m_finished = true;
  }
  std::vector<std::string> lines;
  std::ifstream in(m_record);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::vector<std::string> lines_with(const std::vector<std::string> &lines, const std::string &prefix) {
  std::vector<std::string> out;
  for (const std::string &line : lines)
    if (line.compare(0, prefix.size(), prefix) == 0)
      out.push_back(line);
  return out;
}
