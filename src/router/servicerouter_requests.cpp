// Requests of the router and of other plug-ins: launches, names and values, log forwarding,
// environment variables of the router, debugging, shutdown and the census of plug-ins.
#include <stdio.h>
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_env.h"
#include "general/gen_path.h"
#include "general/gen_process.h"
#include "general/gen_string.h"
#include "router/servicerouter_proxy.h"
#include "util/ut_argv.h"
#include "util/ut_command.h"
#include "util/ut_time.h"

namespace {
uint32_t g_request_counter = 0;

// The plug-in's log-dump hook; a real one would write the trace and the history.
int pluginLogDumpHook(const char *, const char *) { return 0; }
}  // namespace

// Launch and connect requests both draw their cookies here, so that pending requests of the two
// kinds do not share a key in m_pluginConnected. The first number is 1.
uint32_t nextRequestNumber() { return ++g_request_counter; }

// ---- NameValueResolver and ForwardingSTPLog ----

NameValueResolver::NameValueResolver(const char *name, const char *value, bool exported)
    : m_exported(exported), m_name(gen_strdup(name)), m_value(gen_strdup(value)) {}

NameValueResolver::~NameValueResolver() {
  gen_free_fn(m_name);
  gen_free_fn(m_value);
}

bool NameValueResolver::matches(const char *name) const {
  return name && m_name && strcmp(name, m_name) == 0;
}

const char *NameValueResolver::resolve(const char *name) const { return matches(name) ? m_value : nullptr; }

// An originator that is no STPSpecClass, or a null one, fails the cast and prints an empty group
// name and zeros, as in "<time>: prog(123): (0,0): ". The timestamp is heap memory and is freed
// here.
void ForwardingSTPLog::writeHeader(const STPLogOriginator *originator) {
  char *time = STPLog::timestamp();
  const STPSpecClass *group = dynamic_cast<const STPSpecClass *>(originator);
  appendf("%s: %s(%d): %s(%d,%d): ", time, gen_progname(), gen_getpid(), group ? group->getGroupName() : "",
          group ? group->getLocalRN() : 0, group ? group->getRemoteRN() : 0);
  gen_free_fn(time);
}

void ForwardingSTPLog::write(const char *line) {
  m_proxy->send_LogMessageEvent(line, false, m_proxy->getRetryHandler(), nullptr);
}

// ---- launching ----

void ServiceRouter_Proxy::msg_StartPlugin(StringListRecord &args, uint32_t cookie, const char *working_dir,
                                          StringListRecord &envs) {
  // Both failures are answered with plug-in id 0 and the request's cookie, so the requester can
  // match them. A successful start sends nothing from here.
  RetryHandler *retry = getRetryHandler();
  if (args.count < 7) {
    send_StartPluginEvent(cookie, 0, "Invalid arguments specified when attempting to launch plugin.", false,
                          retry, nullptr);
    return;
  }
  // The directory and the variables go to the child only: this process's own environment and
  // directory never change, since other threads of a host may read them.
  UTCommand *command = new UTCommand(args.data, static_cast<int>(args.count));
  if (working_dir)
    command->setDirectory(working_dir);
  // The list is flat: name, value, name, value. An odd count has no valid pairing, so the whole
  // list is ignored; a pair with a null name is skipped. For example {"A", "1", null, "x"} sets
  // only A.
  if (envs.count % 2 == 0)
    for (uint32_t i = 0; i < envs.count; i += 2)
      if (envs.data[i])
        command->setEnv(envs.data[i], envs.data[i + 1]);
  command->setAddProgramDirToLibraryPath(true);
  if (!command->start()) {
    send_StartPluginEvent(cookie, 0, "Unable to launch plugin.", false, retry, nullptr);
    delete command;
    return;
  }
  // Set once the child runs: forgetLaunchedPlugin later deletes the command object, and that must
  // not end the plug-in.
  command->setKillOnDestroy(false);
  // The name is filed under the process id, which exists only after a successful start. A null
  // base name is stored as "".
  const char *base = gen_basename(args.data[0]);
  m_launchedNames[command->getPid()] = base ? base : "";
  // The list owns the command from here on, until forgetLaunchedPlugin deletes it.
  m_launchedPlugins.push_back(command);
}

// Returns the new plug-in's id, or -1. The arguments are checked before ensureStarted, so an
// unusable argv does not touch the router connection. This early exit leaves *errors as the caller
// set it, so start it at null.
int32_t ServiceRouter_Proxy::launchPlugin(char **argv, int argc, RetryHandler *retry, bool clientStart,
                                          char **errors, const char *workingDir) {
  if (!argv || argc <= 0 || !argv[0] || !*argv[0] || !ensureStarted(retry))
    return -1;
  uint32_t cookie = nextRequestNumber();
  StringListRecord list;
  list.count = static_cast<uint32_t>(argc);
  list.data = ut_dup_argv(argv, argc);
  // The request goes out with the group's own retry handler; the caller's handler governs
  // ensureStarted and the wait for the reply.
  send_RequestPluginLaunch(list, cookie, clientStart, workingDir, false, getRetryHandler(), nullptr);
  return waitForPluginConnected(cookie, retry, errors);
}

// Works like launchPlugin, with a cookie and the same wait, but for a plug-in that already listens
// at host and port. Here both early failures also put a new heap text into *errors, which the
// caller frees.
int32_t ServiceRouter_Proxy::connectPlugin(const char *host, uint32_t port, RetryHandler *retry,
                                           char **errors) {
  if (!host || !*host) {
    if (errors)
      *errors = gen_strdup("Invalid host specified.");
    return -1;
  }
  if (!ensureStarted(retry)) {
    if (errors)
      *errors = gen_strdup("Unable to connect to ServiceRouter.");
    return -1;
  }
  uint32_t cookie = nextRequestNumber();
  send_RequestPluginConnect(host, port, cookie, false, getRetryHandler(), nullptr);
  return waitForPluginConnected(cookie, retry, errors);
}

// Only stores the reply, for waitForPluginConnected to pick up by cookie. The id turns signed, so
// 0xFFFFFFFF is kept as -1, and a null error text stays distinct from "".
void ServiceRouter_Proxy::msg_PluginConnectedEvent(uint32_t cookie, uint32_t pluginID, const char *errors) {
  m_pluginConnected[cookie] = {static_cast<int32_t>(pluginID), NullableText(errors)};
}

// Takes the reply for this cookie out of the map, so each reply is consumed once. routerWait can
// end without one, hence the second lookup; -1 is then returned and *errors is not written.
int32_t ServiceRouter_Proxy::waitForPluginConnected(uint32_t cookie, RetryHandler *retry, char **errors) {
  routerWait(retry, [&] { return m_pluginConnected.count(cookie) != 0; });
  auto it = m_pluginConnected.find(cookie);
  if (it == m_pluginConnected.end())
    return -1;
  if (errors)
    *errors = gen_strdup(it->second.errors.c_str());
  // Copied before the erase, which destroys the entry the iterator points to.
  int32_t id = it->second.pluginId;
  m_pluginConnected.erase(it);
  return id;
}

// Appends to the vector without clearing what it already holds.
void ServiceRouter_Proxy::getLaunchedPluginPids(std::vector<int> *pids) const {
  for (UTCommand *command : m_launchedPlugins)
    pids->push_back(command->getPid());
}

// Drops the command object and its recorded name together. Returning right after the erase
// matters, because the loop's iterator is invalid from then on. False means that no launched
// plug-in has this process id.
bool ServiceRouter_Proxy::forgetLaunchedPlugin(int pid) {
  for (auto it = m_launchedPlugins.begin(); it != m_launchedPlugins.end(); ++it) {
    if ((*it)->getPid() == pid) {
      delete *it;
      m_launchedPlugins.erase(it);
      m_launchedNames.erase(pid);
      return true;
    }
  }
  return false;
}

// ---- names and values ----

void ServiceRouter_Proxy::msg_ForwardedRequestValueOfNameOnPlugin(uint32_t requesting_plugin_id,
                                                                  uint32_t my_plugin_id, const char *name) {
  // The loop runs to its end, so with two resolvers for "cwd" the one later in m_resolvers
  // supplies the value. Without a match null is sent, so the asking plug-in still gets an answer
  // instead of waiting for one.
  const char *value = nullptr;
  for (NameValueResolver *resolver : m_resolvers)
    if (resolver->matches(name))
      value = resolver->resolve(name);
  sendValueOfNameOnPluginResponseEvent(requesting_plugin_id, my_plugin_id, name, value);
}

void ServiceRouter_Proxy::sendValueOfNameOnPluginResponseEvent(uint32_t requesting, uint32_t pluginId,
                                                               const char *name, const char *value) {
  send_ValueOfNameOnPluginResponseEvent(requesting, pluginId, name, value, true, getRetryHandler(), nullptr);
}

// Each answer goes into two maps. m_valueCache serves later lookups and turns null into "";
// m_answeredValues marks that an answer has arrived, keeps null as null, and is emptied by
// waitForValueOfNameOnPlugin.
void ServiceRouter_Proxy::msg_ValueOfNameOnPluginEvent(uint32_t plugin_id, const char *name,
                                                       const char *value) {
  PluginValueKey key{static_cast<int32_t>(plugin_id), name ? name : ""};
  m_valueCache[key] = value ? value : "";
  m_answeredValues[key] = NullableText(value);
}

// Answers from the cache when it can, without asking the plug-in again; otherwise it asks and
// waits. The returned pointer belongs to m_valueCache: do not free it, and copy it if it must
// survive a later answer for the same name. A plug-in that answered null yields "", while null
// means a failed request or no answer.
const char *ServiceRouter_Proxy::getValueOfNameOnPlugin(int32_t pluginId, const char *name,
                                                        RetryHandler *retry) {
  PluginValueKey key{pluginId, name ? name : ""};
  auto cached = m_valueCache.find(key);
  if (cached != m_valueCache.end())
    return cached->second.c_str();
  STPError error;
  send_RequestValueOfNameOnPlugin(static_cast<uint32_t>(pluginId), name, false, retry, &error);
  // After a failed send no answer is to be expected, so waiting would be pointless.
  if (error.code)
    return nullptr;
  // The wait is wanted for its effect only: msg_ValueOfNameOnPluginEvent fills the cache
  // meanwhile, and the returned copy is dropped.
  gen_free_fn(waitForValueOfNameOnPlugin(pluginId, name, retry));
  // Searched again, since the first lookup ran before the answer was inserted.
  cached = m_valueCache.find(key);
  return cached == m_valueCache.end() ? nullptr : cached->second.c_str();
}

// Removes the answer and returns a heap copy that the caller frees. Null stands both for no answer
// and for an answer of null.
char *ServiceRouter_Proxy::waitForValueOfNameOnPlugin(int32_t pluginId, const char *name,
                                                      RetryHandler *retry) {
  PluginValueKey key{pluginId, name ? name : ""};
  routerWait(retry, [&] { return m_answeredValues.count(key) != 0; });
  auto it = m_answeredValues.find(key);
  if (it == m_answeredValues.end())
    return nullptr;
  char *value = gen_strdup(it->second.c_str());
  m_answeredValues.erase(it);
  return value;
}

// The pointer is owned by the value cache, as with any result of getValueOfNameOnPlugin.
const char *ServiceRouter_Proxy::getPluginCwd(int32_t pluginId, RetryHandler *retry) {
  return getValueOfNameOnPlugin(pluginId, "cwd", retry);
}

// Returns new text for the caller to free, or null for a null path. URLs are copied unchanged;
// absolute paths, and all other paths when the id is -1, only get home expansion. A relative path
// is taken from the other plug-in's directory: with cwd "/work/app", "src/a.c" becomes
// "/work/app/src/a.c".
char *ServiceRouter_Proxy::resolvePathOnPlugin(int32_t pluginId, const char *path, RetryHandler *retry) {
  if (!path)
    return nullptr;
  if (gen_is_url(path))
    return gen_strdup(path);
  if (gen_path_is_absolute(path) || pluginId == -1)
    return gen_expand_home(path);
  const char *cwd =
      globalServiceRouterProxy ? globalServiceRouterProxy->getPluginCwd(pluginId, retry) : nullptr;
  // With no directory known, the path is still returned, expanded but possibly relative.
  if (!cwd)
    return gen_expand_home(path);
  char *resolved = gen_path_resolve(cwd, path);
  gen_path_normalize(resolved);
  return resolved;
}

// With no peer plug-in the path is copied as it is. Passing -1 on to resolvePathOnPlugin would
// differ, since that expands the home directory.
char *ServiceRouter_Proxy::resolvePathForConnection(STPSpecClass *group, const char *path,
                                                    RetryHandler *retry) {
  if (gen_is_url(path))
    return gen_strdup(path);
  int32_t peer = getPeerPluginId(group);
  return peer == -1 ? gen_strdup(path) : resolvePathOnPlugin(peer, path, retry);
}

// ---- logging, environment, debugging, shutdown ----

void ServiceRouter_Proxy::msg_StartLogging(uint8_t log_full_message) {
  ForwardingSTPLog *log = new ForwardingSTPLog(this);
  log->setGrowable(log_full_message != 0);
  setLog(log);
}

void ServiceRouter_Proxy::msg_RequestLogDump(const char *reason, uint8_t trace, const char *trace_filename,
                                             const char *, uint64_t) {
  if (trace)
    pluginLogDumpHook(reason, trace_filename);
}

// True says that the request was handed on. No error record is passed and nothing waits for the
// dump.
bool ServiceRouter_Proxy::dumpPluginLog(int32_t pluginId, const char *reason, bool trace,
                                        const char *traceFile, const char *historyDir, uint64_t historySize) {
  send_DumpPluginLog(static_cast<uint32_t>(pluginId), reason, trace, traceFile, historyDir, historySize, true,
                     nullptr, nullptr);
  return true;
}

bool ServiceRouter_Proxy::debugPlugin(const char *pluginName, bool doDebug) {
  send_DebugPlugin(pluginName, doDebug, nullptr, nullptr, m_debugFormat, false, getRetryHandler(), nullptr);
  return true;
}

// While delayed and unconnected, the settings collect in a map, so a later value replaces an
// earlier one: FOO=1 followed by FOO=2 leaves only 2. A null value is queued as "".
void ServiceRouter_Proxy::setRouterEnvironmentVariable(const char *name, const char *value) {
  if (delayEnvironmentVariables() && !m_connected) {
    m_queuedEnv[name ? name : ""] = value ? value : "";
    return;
  }
  send_SetEnvironmentVariable(name, value, false, getRetryHandler(), nullptr);
}

// The answer comes back through the reference argument; starting from null makes a request that
// fills in nothing return null.
char *ServiceRouter_Proxy::getRouterEnvironmentVariable(const char *name) {
  char *value = nullptr;
  send_GetEnvironmentVariable(name, value, getRetryHandler(), nullptr);
  return value;
}

// True says that the request was sent, not that the router has ended.
bool ServiceRouter_Proxy::shutdownRouter(const char *message) {
  if (!ensureStarted(nullptr))
    return false;
  send_ShutdownNow(message, true, getRetryHandler(), nullptr);
  return true;
}

// Ends this whole process with status 0, so code after the event's dispatch does not run.
void ServiceRouter_Proxy::msg_ShutdownNowEvent(const char *) { gen_exit_fn(0); }

// ---- persistence and census ----

bool ServiceRouter_Proxy::setPersistent(bool persistent, RetryHandler *retry, STPError *error) {
  // Recorded before the connection is looked at, so the wish is kept without a router too; true
  // then means remembered, not confirmed.
  m_persistent = persistent;
  if (!m_connected)
    return true;
  // Stands in for a missing error record, so that the result can be read from the code either way.
  STPError local;
  STPError *e = error ? error : &local;
  send_PersistentService(persistent, false, retry, e);
  return e->code == 0;
}

// Returns the persistent count, or -1 on failure, in which case *total is left unwritten.
int32_t ServiceRouter_Proxy::getNumPersistentServices(RetryHandler *retry, uint32_t *total) {
  uint32_t persistent = 0, all = 0;
  STPError error;
  send_NumPersistentServices(persistent, all, retry, &error);
  if (error.code)
    return -1;
  if (total)
    *total = all;
  return static_cast<int32_t>(persistent);
}

bool ServiceRouter_Proxy::getConnectedPluginInfo(RetryHandler *retry, ConnectedPluginInfoList *list) {
  if (!list)
    return false;
  STPError error;
  send_GetConnectedPluginInfo(*list, retry, &error);
  return error.code == 0;
}

namespace {
int persistent_count(const ConnectedPluginInfoList &list) {
  int n = 0;
  for (uint32_t i = 0; i < list.count; ++i)
    n += list.data[i]._persistent ? 1 : 0;
  return n;
}
}  // namespace

// True once fewer than two plug-ins, or fewer than two persistent ones, are connected; one
// persistent plug-in is tolerated. A router that cannot be asked also counts as true. The limit is
// tested before each query: with 250 ms and quick answers it asks at about 0, 100 and 200 ms, then
// gives up near 300.
bool waitForPersistentPluginsToLeave(RetryHandler *retry, int limitMs) {
  uint64_t start = ut_time_ms();
  for (;;) {
    // Clamped because a negative limit cast to uint64_t would become an enormous one. A limit of 0
    // or less returns false without asking.
    if (ut_time_ms() - start >= static_cast<uint64_t>(limitMs < 0 ? 0 : limitMs))
      return false;
    ConnectedPluginInfoList list;
    if (!globalServiceRouterProxy || !globalServiceRouterProxy->getConnectedPluginInfo(retry, &list) ||
        list.count < 2 || persistent_count(list) < 2)
      return true;
    gen_sleep_ms(100);
  }
}

// True when there was something to report. The printed number includes this plug-in if it is
// persistent, but the list leaves it out: with three persistent plug-ins, this one among them, the
// message says 3 and two lines follow.
bool reportPersistentPlugins(RetryHandler *retry) {
  ConnectedPluginInfoList list;
  if (!globalServiceRouterProxy || !globalServiceRouterProxy->getConnectedPluginInfo(retry, &list))
    return false;
  int persistent = persistent_count(list);
  if (list.count < 2 || persistent <= 1)
    return false;
  fprintf(stderr, "ERROR: %d persistent services still alive, only 1 expected. Still connected:\n",
          persistent);
  for (uint32_t i = 0; i < list.count; ++i) {
    const ConnectedPluginInfo &p = list.data[i];
    if (!p._persistent || static_cast<int32_t>(p._pluginID) == globalServiceRouterProxy->getPluginId())
      continue;
    if (p._exec && *p._exec)
      fprintf(stderr, "\t%s, PluginId: %d, persistent: %d\n", p._exec, static_cast<int>(p._pluginID),
              p._persistent);
    else
      fprintf(stderr, "\tUnnamed, PluginId: %d, persistent: %d\n", static_cast<int>(p._pluginID),
              p._persistent);
  }
  return true;
}
