// Requests of the router to a connected plug-in and of the plug-in to the router: launches,
// names and values with their cache, log forwarding, environment variables, shutdown, the census
// and the wait for an answer that does not come.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fake_router_fixture.h"
#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_env.h"
#include "general/gen_fileops.h"
#include "general/gen_string.h"
#include "protocols/servicerouter_mirror_group.h"
#include "router/servicerouter_proxy.h"
#include "router_client_fixture.h"
#include "support/stepping_tick.h"
#include "support/temp_dir.h"
#include "util/ut_time.h"

namespace {

using Lines = std::vector<std::string>;

StringListRecord list_of(const std::vector<std::string> &items) {
  StringListRecord list;
  list.count = static_cast<uint32_t>(items.size());
  list.data = gen_new_array<char *>(items.size() ? items.size() : 1);
  for (size_t i = 0; i < items.size(); ++i)
    list.data[i] = gen_strdup(items[i].c_str());
  return list;
}

// A proxy connected to a fake router (not launched by it, persistent).
class Connected {
public:
  explicit Connected(const RouterScript &script) : router(script), proxy(new ServiceRouter_Proxy()) {
    connected = proxy->connectToHost(true, "127.0.0.1", router.port(), nullptr);
  }
  ~Connected() {
    if (proxy)
      proxy->release();
  }
  // Services the router connection until `done` or 10 s pass.
  bool pumpUntil(const std::function<bool()> &done) {
    uint64_t end = ut_time_ms() + 10000;
    while (!done() && ut_time_ms() < end && proxy->routerTransportUp())
      proxy->getTransport()->serviceOnce(20, nullptr);
    return done();
  }
  // Services until the router's LocationEvent, which a script sends after what it tests.
  bool synced() {
    return pumpUntil([this] { return proxy->getRouterHost() != nullptr; });
  }
  // Disconnects, releases the proxy and returns the router's RECV lines.
  Lines finish() {
    proxy->disconnect(nullptr);
    proxy->release();
    proxy = nullptr;
    return lines_with(router.finish(), "RECV: ");
  }
  FakeRouter router;
  ServiceRouter_Proxy *proxy;
  bool connected = false;
};

class Requests : public RouterClientTest {};

std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const char kPrinter[] =
    "import json, os, sys\n"
    "out = sys.argv[1]\n"
    "json.dump({'argv': sys.argv[2:], 'cwd': os.getcwd(), 'set': os.environ.get('SR_SET'),\n"
    "           'unset': os.environ.get('SR_UNSET')}, open(out + '.tmp', 'w'))\n"
    "os.rename(out + '.tmp', out)\n";

TEST_F(Requests, StartPluginPassesDirectoryAndVariablesToTheChildOnly) {
  if (access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "python3 is missing";
  std::string dir = make_test_temp_dir("start_plugin_");
  std::string out = dir + "/out.json";
  unsetenv("SR_SET");
  unsetenv("SR_UNSET");
  std::string cwd = gen_getcwd();
  RouterScript script;
  script.afterPluginId = [=](FakeRouter_Impl *group, uint32_t) {
    StringListRecord args = list_of({"/usr/bin/python3", "-c", kPrinter, out, "a", "b c", ""});
    StringListRecord envs = list_of({"SR_SET", "1", "SR_UNSET", ""});
    group->send_StartPlugin(args, 5, dir.c_str(), envs, true, nullptr, nullptr);
  };
  Connected c(script);
  ASSERT_TRUE(c.connected);
  ASSERT_TRUE(c.pumpUntil([&] { return access(out.c_str(), F_OK) == 0; }));
  EXPECT_EQ(read_file(out),
            "{\"argv\": [\"a\", \"b c\", \"\"], \"cwd\": \"" + dir + "\", \"set\": \"1\", \"unset\": \"\"}");
  // This process kept its own directory and environment.
  EXPECT_EQ(std::string(gen_getcwd()), cwd);
  EXPECT_EQ(getenv("SR_SET"), nullptr);
  EXPECT_EQ(getenv("SR_UNSET"), nullptr);
  std::vector<int> pids;
  c.proxy->getLaunchedPluginPids(&pids);
  EXPECT_EQ(pids.size(), 1u);
  // The launch succeeded: the plug-in reports to the router itself, so nothing is answered.
  EXPECT_EQ(lines_with(c.finish(), "RECV: StartPluginEvent"), Lines{});
  gen_remove_tree(dir.c_str());
}

TEST_F(Requests, StartPluginAnswersOnlyFailures) {
  RouterScript script;
  script.afterPluginId = [](FakeRouter_Impl *group, uint32_t) {
    StringListRecord six = list_of({"/bin/true", "1", "2", "3", "4", "5"});
    StringListRecord none = list_of({});
    group->send_StartPlugin(six, 1, nullptr, none, true, nullptr, nullptr);
    StringListRecord missing = list_of({"/nonexistent/program", "1", "2", "3", "4", "5", "6"});
    group->send_StartPlugin(missing, 2, nullptr, none, true, nullptr, nullptr);
    group->send_LocationEvent("sync", 1, true, nullptr, nullptr);
  };
  Connected c(script);
  ASSERT_TRUE(c.connected);
  ASSERT_TRUE(c.synced());
  EXPECT_EQ(
      lines_with(c.finish(), "RECV: StartPluginEvent"),
      (Lines{
          "RECV: StartPluginEvent: cookie:0x1, success:0x0, error_message:\"Invalid arguments specified when "
          "attempting to launch plugin.\"",
          "RECV: StartPluginEvent: cookie:0x2, success:0x0, error_message:\"Unable to launch plugin.\""}));
}

TEST_F(Requests, ValuesAreAskedForOnceAndCached) {
  RouterScript script;
  script.afterPluginId = [](FakeRouter_Impl *group, uint32_t) {
    group->send_ValueOfNameOnPluginEvent(9, "cwd", "/home/nine", true, nullptr, nullptr);
    group->send_LocationEvent("sync", 1, true, nullptr, nullptr);
  };
  Connected c(script);
  ASSERT_TRUE(c.connected);
  ASSERT_TRUE(c.synced());
  ScopedHook<ServiceRouter_Proxy *> global(globalServiceRouterProxy, c.proxy);  // paths resolve through it
  EXPECT_STREQ(c.proxy->getPluginCwd(9, nullptr), "/home/nine");
  EXPECT_STREQ(c.proxy->getValueOfNameOnPlugin(4, "x", nullptr), "value of x");
  EXPECT_STREQ(c.proxy->getValueOfNameOnPlugin(4, "x", nullptr), "value of x");
  struct Case {
    int32_t plugin;
    const char *path, *expected;
  } cases[] = {
      {9, "a/../b", "/home/nine/b"},
      {9, "/abs", "/abs"},
      {-1, "rel", nullptr},  // against this process's directory
      {9, "http://host/x", "http://host/x"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.path);
    char *resolved = c.proxy->resolvePathOnPlugin(k.plugin, k.path, nullptr);
    std::string expected = k.expected ? k.expected : std::string(gen_getcwd()) + "/rel";
    EXPECT_STREQ(resolved, expected.c_str());
    gen_free_fn(resolved);
  }
  // A group with no known peer keeps a relative path as it is.
  char *same = c.proxy->resolvePathForConnection(c.proxy, "rel", nullptr);
  EXPECT_STREQ(same, "rel");
  gen_free_fn(same);
  EXPECT_EQ(lines_with(c.finish(), "RECV: RequestValueOfNameOnPlugin"),
            Lines{"RECV: RequestValueOfNameOnPlugin: plugin_id:0x4, name:\"x\""});
}

TEST_F(Requests, AValueRequestIsAnsweredByTheResolvers) {
  RouterScript script;
  script.afterPluginId = [](FakeRouter_Impl *group, uint32_t id) {
    group->send_ForwardedRequestValueOfNameOnPlugin(3, id, "cwd", true, nullptr, nullptr);
    group->send_ForwardedRequestValueOfNameOnPlugin(3, id, "nothing", true, nullptr, nullptr);
    group->send_LocationEvent("sync", 1, true, nullptr, nullptr);
  };
  Connected c(script);
  ASSERT_TRUE(c.connected);
  ASSERT_TRUE(c.synced());
  EXPECT_EQ(
      lines_with(c.finish(), "RECV: ValueOfNameOnPluginResponseEvent"),
      (Lines{"RECV: ValueOfNameOnPluginResponseEvent: requesting_plugin_id:0x3, plugin_id:0x7, name:\"cwd\", "
             "value:\"" +
                 std::string(gen_getcwd()) + "\"",
             "RECV: ValueOfNameOnPluginResponseEvent: requesting_plugin_id:0x3, plugin_id:0x7, "
             "name:\"nothing\", "
             "value:\"\""}));
}

TEST_F(Requests, StartLoggingForwardsLogLinesButNotTheProxysOwnTraffic) {
  std::string file = make_test_temp_file("sr_log_");
  RouterScript script;
  script.afterPluginId = [](FakeRouter_Impl *group, uint32_t) {
    group->send_StartLogging(1, true, nullptr, nullptr);
    group->send_LocationEvent("sync", 1, true, nullptr, nullptr);
  };
  FakeRouter router(script);
  ServiceRouter_Proxy *proxy = new ServiceRouter_Proxy();
  Argv args({"prog", "-sr_log", file});
  proxy->parseOptions(&args.argc, args.argv());
  ASSERT_TRUE(proxy->connectToHost(true, "127.0.0.1", router.port(), nullptr));
  uint64_t end = ut_time_ms() + 10000;
  while (!proxy->getRouterHost() && ut_time_ms() < end)
    proxy->getTransport()->serviceOnce(20, nullptr);
  STPLog *log = proxy->getLog();
  ASSERT_TRUE(log);
  log->logStart(proxy);
  log->append("hello\n");
  log->logEnd(proxy);
  // The proxy's group still writes to the file log it took, which stays alive.
  EXPECT_TRUE(proxy->setPersistent(false, nullptr, nullptr));
  proxy->disconnect(nullptr);
  proxy->release();
  Lines lines = lines_with(router.finish(), "RECV: LogMessageEvent");
  ASSERT_EQ(lines.size(), 1u);
  std::string prefix = "RECV: LogMessageEvent: message:\"";
  const char *program = gen_progname();
  std::string tail = ": " + std::string(program ? program : "(null)") + "(" + std::to_string(getpid()) +
                     "): ServiceRouter(2,1): hello";  // the line's newline ends the record's line
  EXPECT_EQ(lines[0].substr(0, prefix.size()), prefix);
  EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
  std::string text = read_file(file);
  EXPECT_NE(text.find("SEND: PersistentService: persistent:0x0"), std::string::npos) << text;
  unlink(file.c_str());
}

TEST_F(Requests, EnvironmentVariablesWaitForTheNegotiationAndAreAskedOf) {
  RouterScript script;
  script.environment["ROUTER_HOME"] = "/r";
  FakeRouter router(script);
  ServiceRouter_Proxy *proxy = new ServiceRouter_Proxy();
  proxy->setRouterEnvironmentVariable("B", "2");
  proxy->setRouterEnvironmentVariable("A", "0");
  proxy->setRouterEnvironmentVariable("A", "1");
  ASSERT_TRUE(proxy->connectToHost(true, "127.0.0.1", router.port(), nullptr));
  char *home = proxy->getRouterEnvironmentVariable("ROUTER_HOME");
  EXPECT_STREQ(home, "/r");
  gen_free_fn(home);
  EXPECT_EQ(proxy->getRouterEnvironmentVariable("NONE"), nullptr);
  uint32_t total = 0;
  EXPECT_EQ(proxy->getNumPersistentServices(nullptr, &total), 1);
  EXPECT_EQ(total, 1u);
  ConnectedPluginInfoList plugins;
  ASSERT_TRUE(proxy->getConnectedPluginInfo(nullptr, &plugins));
  ASSERT_EQ(plugins.count, 1u);
  EXPECT_EQ(plugins.data[0]._pluginID, 7u);
  proxy->disconnect(nullptr);
  proxy->release();
  EXPECT_EQ(lines_with(router.finish(), "RECV: SetEnvironmentVariable"),
            (Lines{"RECV: SetEnvironmentVariable: variable:\"A\", value:\"1\"",
                   "RECV: SetEnvironmentVariable: variable:\"B\", value:\"2\""}));
}

TEST_F(Requests, LaunchAndConnectRequestsWaitForThePlugInsId) {
  Connected c(RouterScript{});
  ASSERT_TRUE(c.connected);
  Argv args({"/bin/plugin", "-x"});
  char *errors = nullptr;
  EXPECT_EQ(c.proxy->launchPlugin(args.argv(), args.argc, nullptr, true, &errors, "/w"), 42);
  EXPECT_STREQ(errors, "");
  gen_free_fn(errors);
  EXPECT_EQ(c.proxy->connectPlugin("host", 9, nullptr, &errors), -1);
  EXPECT_STREQ(errors, "refused");
  gen_free_fn(errors);
  struct Case {
    const char *host;
    const char *error;
  } refused[] = {{nullptr, "Invalid host specified."}, {"", "Invalid host specified."}};
  for (const Case &k : refused) {
    EXPECT_EQ(c.proxy->connectPlugin(k.host, 9, nullptr, &errors), -1);
    EXPECT_STREQ(errors, k.error);
    gen_free_fn(errors);
  }
  Argv empty({""});
  EXPECT_EQ(c.proxy->launchPlugin(empty.argv(), 1, nullptr, false, nullptr, nullptr), -1);
  Lines lines = c.finish();
  // Launch and connect cookies come from one process-wide counter.
  ASSERT_EQ(lines_with(lines, "RECV: RequestPluginLaunch").size(), 1u);
  EXPECT_NE(lines_with(lines, "RECV: RequestPluginLaunch")[0].find(
                "argv:{count:0x2 data:\"/bin/plugin\", \"-x\", }, cookie:0x"),
            std::string::npos);
  EXPECT_EQ(lines_with(lines, "RECV: RequestPluginConnect").size(), 1u);
}

TEST_F(Requests, PersistentPlugInsAreCountedAndReported) {
  Connected c(RouterScript{});
  ASSERT_TRUE(c.connected);
  ScopedHook<ServiceRouter_Proxy *> global(globalServiceRouterProxy, c.proxy);
  EXPECT_FALSE(waitForPersistentPluginsToLeave(nullptr, 0));    // no time: the router is not asked
  EXPECT_TRUE(waitForPersistentPluginsToLeave(nullptr, 5000));  // one plug-in only
  EXPECT_FALSE(reportPersistentPlugins(nullptr));
  EXPECT_TRUE(c.proxy->setPersistent(false, nullptr, nullptr));
  EXPECT_EQ(c.proxy->getNumPersistentServices(nullptr, nullptr), 0);
  Lines lines = c.finish();
  EXPECT_EQ(lines_with(lines, "RECV: GetConnectedPluginInfo").size(), 2u);
}

TEST_F(Requests, ShutdownNowEndsTheProcessWithStatus0) {
  EXPECT_EXIT(
      {
        RouterScript script;
        script.afterPluginId = [](FakeRouter_Impl *group, uint32_t) {
          group->send_ShutdownNowEvent("bye", true, nullptr, nullptr);
        };
        Connected c(script);
        c.pumpUntil([] { return false; });
        _exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Requests, WithoutARetryHandlerTheWaitForASilentRouterEndsAfter10000Ms) {
  RouterScript script;
  script.sendPluginId = false;
  script.chatterMs = 20;
  FakeRouter router(script);
  ServiceRouter_Proxy *proxy = new ServiceRouter_Proxy();
  bool started;
  {
    SteppingTick tick(1000);
    started = proxy->connectToHost(true, "127.0.0.1", router.port(), nullptr);
  }
  EXPECT_FALSE(started);
  EXPECT_TRUE(proxy->isConnected());  // negotiated, but no plug-in id came
  EXPECT_EQ(proxy->getPluginId(), -1);
  EXPECT_EQ(captured_messages(), Lines{"warning: Unable to initialize service router."});
  proxy->release();
  router.finish();
}

TEST_F(Requests, ARouterThatOutlivedTheWaitIsReportedWithItsPlugIns) {
  Connected c(RouterScript{});
  ASSERT_TRUE(c.connected);
  ScopedHook<ServiceRouter_Proxy *> global(globalServiceRouterProxy, c.proxy);
  ::testing::internal::CaptureStderr();
  reportRouterAfterWaitTimeout(getpid(), "plugin");  // not a router: nothing
  reportRouterAfterWaitTimeout(getpid(), "/bin/svc_router");
  std::string text = ::testing::internal::GetCapturedStderr();
  std::string pid = std::to_string(c.router.pid());
  EXPECT_EQ(text, "Plugins still connected to svc_router:\n"
                  "\tPlugin: plugin (PID=" +
                      pid +
                      "), Persistent: 1, Plugin ID: 7\n"
                      "\tPlugin: plugin (PID=" +
                      pid +
                      "), Persistent: 1, Plugin ID: 8\n"
                      "I am plugin ID: 8\n");
  int gone = dead_pid();
  ::testing::internal::CaptureStderr();
  reportRouterAfterWaitTimeout(gone, "svc_router");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "svc_router apparently still exists, but we cannot find its PID.\n");
}

}  // namespace
