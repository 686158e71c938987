// Service connections through the fake router: between two plug-in processes (this one and a
// forked provider), to a plug-in's own service, direct or falling back to the router when the
// peer never connects, shared-object answers, refusals and drops.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_router_fixture.h"
#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "hosting_fixture.h"
#include "router/servicerouter_proxy.h"
#include "router_client_fixture.h"
#include "support/stepping_tick.h"
#include "util/ut_idle.h"
#include "util/ut_retryhandler.h"
#include "util/ut_time.h"

namespace {

using Lines = std::vector<std::string>;

// Serves "Ping" through the proxy it is handed to.
class RoutedPing : public ServiceFactory {
public:
  // The factory registers itself with the proxy by pointer, so it has to outlive the connections
  // served through it.
  explicit RoutedPing(ServiceRouter_Proxy *proxy) : ServiceFactory(proxy, "Ping", -1) {}
  STPSpecClass *create(STPTransport *transport, int localRN, int remoteRN) override {
    return new PingService(transport, localRN, remoteRN);
  }
  void connectionHook(STPSpecClass *) override { ++hooks; }
  int hooks = 0;
};

// Records the groups in the order they are reported, as plain pointers without a reference, so
// they are good for comparing but not for use after a release.
struct Died : ConnectionDiedListener {
  void connectionDied(STPSpecClass *group) override { died.push_back(group); }
  std::vector<STPSpecClass *> died;
};

// Event-loop passes until `done` or 10 s; the waits of both proxies run in them.
bool pump(const std::function<bool()> &done) {
  IdleNotifier *loop = IdleNotifier::getGlobalNotifier();
  uint64_t end = ut_time_ms() + 10000;
  while (!done() && ut_time_ms() < end) {
    loop->notifyIdle(false);
    loop->notifyTimers(false);
    loop->notifySocketActivity(20, true, false);
  }
  // Asks once more, so a condition met by the last pass before the time limit still counts as
  // success.
  return done();
}

// A plug-in process serving "Ping" until its router connection ends.
class Provider {
public:
  explicit Provider(int port) {
    // Output still buffered at the fork would exist in both processes; flushing first leaves the
    // child nothing to repeat.
    fflush(nullptr);
    m_pid = fork();
    // Only the parent returns from the constructor. The child serves until its router connection
    // ends and leaves through _exit, so it never runs the rest of the test or the fixture's
    // destructors.
    if (m_pid != 0)
      return;
    ServiceRouter_Proxy *proxy = new ServiceRouter_Proxy();
    // Handed to the proxy before it connects, and kept on this stack frame for as long as the pump
    // below serves requests.
    RoutedPing factory(proxy);
    if (proxy->connectToHost(true, "127.0.0.1", port, nullptr))
      pump([&] { return !proxy->routerTransportUp(); });
    _exit(0);
  }
  ~Provider() {
    // Works whether or not the child has already ended: until waitpid reaps it, its pid cannot
    // pass to another process.
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  Provider(const Provider &) = delete;
  Provider &operator=(const Provider &) = delete;

private:
  pid_t m_pid;
};

class Connections : public RouterClientTest {
protected:
  // Fills the script but starts nothing, so a test can still change it before it calls connect()
  // or builds its own router.
  void SetUp() override {
    RouterClientTest::SetUp();
    script.rnBlockSize = 2;
    script.passDirect = passDirect;
  }
  // The provider process has registered "Ping" and this plug-in is connected.
  void connect() {
    // The order matters: the router must be listening before its port can be given to the
    // provider, and the requester asks only after both exist.
    router.reset(new FakeRouter(script));
    provider.reset(new Provider(router->port()));
    requester = new ServiceRouter_Proxy();
    ASSERT_TRUE(requester->connectToHost(true, "127.0.0.1", router->port(), nullptr));
    bool found = false;
    // The provider registers from its own process at its own pace, so the requester asks
    // repeatedly, up to 500 times with 10 ms between, which is at least 5 s before giving up.
    for (int i = 0; i < 500 && !found; ++i) {
      providerId = requester->getPluginIdForService("Ping", nullptr, nullptr, false, &found);
      if (!found)
        usleep(10000);
    }
    ASSERT_TRUE(found);
  }
  // Both plug-ins must leave before the router is waited for, because its child ends when the last
  // one is gone; otherwise finish() would last until the script's lifetime runs out. The requester
  // is released here, so tests must not use it afterwards.
  Lines finish() {
    requester->disconnect(nullptr);
    requester->release();
    provider.reset();
    return lines_with(router->finish(), "RECV: ");
  }
  // Waits through event-loop passes, so that the other proxy is served meanwhile.
  IdleNotifierRetryHandler retry{RetryHandler::kMillisecondLimitBase + 10000, 20,
                                 IdleNotifier::getGlobalNotifier()};
  RouterScript script;
  // Read once, by SetUp. A derived fixture therefore sets it in its constructor; a test body would
  // be too late and has to change script.passDirect.
  bool passDirect = true;
  std::unique_ptr<FakeRouter> router;
  std::unique_ptr<Provider> provider;
  int32_t providerId = -1;
  // Owned through its reference count and released by finish(), so a test that calls connect() has
  // to end with finish().
  ServiceRouter_Proxy *requester = nullptr;
};

std::string hex(int value) {
  char text[16];
  snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
  return text;
}

// Returns 0 when no reply came, so callers should send values whose answer is not 0. The answer's
// field is looked up through tagMap, since the service writes it with its own index.
uint32_t ping(STPSpecClass *group, uint32_t value, RetryHandler *retry) {
  STPError error;
  STPMessage *reply = callNamed(group, "Ping", retry, &error, [&](STPMessage *m) { m->putU4(0, value); });
  uint32_t answer = reply ? reply->getU4(group->tagMap[0]) : 0;
  delete reply;
  return answer;
}

TEST_F(Connections, ARequestedServiceIsServedByThePlugInThatRegisteredIt) {
  connect();
  PingClient *client = new PingClient();
  bool found = false, accepted = false;
  char *error = nullptr;
  ASSERT_TRUE(requester->requestServiceConnection("Ping", client, &found, &accepted, &retry, nullptr, false,
                                                  false, false, false, &error));
  EXPECT_TRUE(found);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(requester->getPeerPluginId(client), providerId);
  // Taken as text now, because the client is released before the router's lines are read. An RN of
  // 100 becomes "0x64", the form in which the log prints it.
  std::string rn = "0x" + hex(client->getLocalRN()), service = "0x" + hex(client->getRemoteRN());
  EXPECT_TRUE(requester->isRequestedConnection(client));
  EXPECT_EQ(ping(client, 41, &retry), 42u);

  Died *died = new Died();
  requester->addConnectionDiedListener(died);
  EXPECT_TRUE(requester->dropServiceConnection(client, &retry, false));
  EXPECT_EQ(requester->getNumServiceConnections(), 0);
  EXPECT_EQ(died->died, std::vector<STPSpecClass *>{client});
  // Dropping takes the group down and off the proxy's list but leaves the test's own reference, so
  // the client can still be examined before its release.
  EXPECT_TRUE(client->isDown());
  client->release();
  Lines lines = finish();
  EXPECT_EQ(
      lines_with(lines, "RECV: ConnectionAcceptedEvent"),
      Lines{"RECV: ConnectionAcceptedEvent: serviceRN:" + service + ", remoteRN:" + rn + ", accept:0x1"});
  EXPECT_EQ(lines_with(lines, "RECV: DropServiceConnection"),
            Lines{"RECV: DropServiceConnection: localRN:" + rn + ", serviceRN:" + service});
  // Only the requester's RN is given back; the RN of the service remains with the plug-in that
  // registered it.
  EXPECT_EQ(lines_with(lines, "RECV: ReleaseRN"), Lines{"RECV: ReleaseRN: rn:" + rn});
}

TEST_F(Connections, RefusalsAndUnknownServicesEndTheRequest) {
  connect();
  PingClient *client = new PingClient();
  // Both start as true so that the checks below prove the failed request cleared them.
  bool found = true, accepted = true;
  char *error = nullptr;
  EXPECT_FALSE(requester->requestServiceConnection("Nope", client, &found, &accepted, &retry, nullptr, false,
                                                   false, false, false, &error));
  EXPECT_FALSE(found);
  EXPECT_FALSE(accepted);
  EXPECT_STREQ(error, "No such service");
  // The error text belongs to the caller and was allocated by the general library, so it is freed
  // with that library's function.
  gen_free_fn(error);
  // A direct request needs a retry handler.
  EXPECT_FALSE(requester->requestServiceConnection("Ping", client, &found, &accepted, nullptr, nullptr, false,
                                                   false, false, true, &error));
  client->release();
  finish();
}

TEST_F(Connections, APlugInReachesItsOwnServiceWithoutNegotiating) {
  router.reset(new FakeRouter(script));
  ServiceRouter_Proxy *own = new ServiceRouter_Proxy();
  RoutedPing factory(own);
  ASSERT_TRUE(own->connectToHost(true, "127.0.0.1", router->port(), nullptr));
  // RNs arrive in a message after the registration, so the loop has to run until it has been
  // handled. Blocks start at 100, which makes 100 the RN of the single factory.
  ASSERT_TRUE(pump([&] { return own->factoryForRN(100) == &factory; }));
  EXPECT_EQ(own->freeRNs(), std::vector<uint32_t>{101});  // two reserved, one factory
  PingClient *client = new PingClient();
  bool found = false, accepted = false;
  ASSERT_TRUE(own->requestServiceConnection("Ping", client, &found, &accepted, &retry, nullptr, false, false,
                                            false, false, nullptr));
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(client->isNegotiated());
  // Both ends are this plug-in's: the served end was established at once, not by the Negotiator.
  EXPECT_EQ(own->getNumServedConnections(), 1);
  EXPECT_EQ(factory.hooks, 1);
  // The requested end and the served end each count as a connection, so a single request to
  // oneself gives two.
  EXPECT_EQ(own->getNumServiceConnections(), 2);
  // The request carried the exported name/value pairs, which the served end keeps.
  EXPECT_STREQ(own->getPluginCwd(own->getPluginId(), nullptr), gen_getcwd());
  client->release();
  own->disconnect(nullptr);
  own->release();
  // The working directory was answered from the values already held, so the router was never asked
  // for it.
  EXPECT_EQ(lines_with(router->finish(), "RECV: RequestValueOfNameOnPlugin"), Lines{});
}

TEST_F(Connections, FactoriesGetReservedRNsInTheOrderTheyWereRegistered) {
  // One RN for two factories forces a choice, which makes the order visible.
  script.rnBlockSize = 1;
  FakeRouter one(script);
  ServiceRouter_Proxy *proxy = new ServiceRouter_Proxy();
  RoutedPing first(proxy), second(proxy);
  ASSERT_TRUE(proxy->connectToHost(true, "127.0.0.1", one.port(), nullptr));
  ASSERT_TRUE(pump([&] { return proxy->factoryForRN(100) != nullptr; }));
  EXPECT_EQ(proxy->factoryForRN(100), &first);
  // The whole block is in use now: 100 went to the first factory and nothing is left over.
  EXPECT_TRUE(proxy->ownsRN(100));
  EXPECT_EQ(proxy->freeRNs(), std::vector<uint32_t>{});  // the second factory still waits for an RN
  proxy->disconnect(nullptr);
  proxy->release();
  EXPECT_EQ(lines_with(one.finish(), "RECV: RegisterServiceList"),
            Lines{"RECV: RegisterServiceList: name_list:{count:0x2 data:\"Ping\", \"Ping\", }"});
}

TEST_F(Connections, AWaitWithoutAReplySaysWhyItEnded) {
  struct Case {
    int onRequest;
    const char *error;
  } cases[] = {{RouterScript::IGNORE, "Timed out while waiting for connection."},
               {RouterScript::CLOSE, "Transport died while waiting for connection."}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.error);
    RouterScript s;
    // The enum in RouterScript has no name, so its type is reached through the member; the table
    // above holds plain integers for the same reason.
    s.onConnectionRequest = static_cast<decltype(s.onConnectionRequest)>(c.onRequest);
    FakeRouter quiet(s);
    ServiceRouter_Proxy *proxy = new ServiceRouter_Proxy();
    ASSERT_TRUE(proxy->connectToHost(true, "127.0.0.1", quiet.port(), nullptr));
    PingClient *client = new PingClient();
    bool found = true, accepted = true;
    char *error = nullptr;
    {
      SteppingTick tick(500);
      EXPECT_FALSE(proxy->requestServiceConnection("Ping", client, &found, &accepted, &retry, nullptr, false,
                                                   false, false, false, &error));
    }
    EXPECT_FALSE(found);
    EXPECT_STREQ(error, c.error);
    gen_free_fn(error);
    // A request that ended without an answer must not leave an entry behind in the proxy.
    EXPECT_EQ(proxy->storedConnectionReplies(), 0u);
    client->release();
    // There is no disconnect request first: letting go of the proxy ends its connection, and with
    // its only plug-in gone the router's child can end.
    proxy->release();
    quiet.finish();
  }
}

TEST(ServiceConnRetry, GivesUpOnceItsConnectionIsDown) {
  STPTransport *transport = nullptr, *peer = nullptr;
  // Both ends live in this process, so no router or second process is needed.
  ASSERT_TRUE(STPTransport::makeInProcessPair(&transport, &peer));
  PingClient *group = new PingClient();
  ServiceConnRetryHandler retry(group, 5000, transport);
  retry.start();
  // True while the connection is up and the limit is far off. The false after setConnectionDown is
  // thus due to the state of the group and not to the time.
  EXPECT_TRUE(retry.retryOp());
  group->setConnectionDown();
  EXPECT_FALSE(retry.retryOp());
  group->release();
  transport->close();
  peer->close();
  transport->release();
  peer->release();
}

TEST_F(Connections, ASharedObjectAnswerLoadsTheLibraryOrSaysWhyNot) {
  // The script must be complete before connect(): the router runs in a forked child with its own
  // copy, which later changes here would not reach.
  script.sharedObjects["HostTest_so"] = TEST_SERVICE_LIBRARY;
  script.sharedObjects["Lib"] = "/nonexistent/library.so";
  connect();
  HostTestClient *host = new HostTestClient();
  bool found = false, accepted = true;
  ASSERT_TRUE(requester->requestServiceConnection("HostTest_so", host, &found, &accepted, &retry, nullptr,
                                                  false, false, false, false, nullptr));
  EXPECT_TRUE(found);
  EXPECT_FALSE(accepted);  // a shared object is loaded, not accepted by a plug-in
  EXPECT_EQ(requester->getPeerPluginId(host), -1);
  STPError error;
  // Called without a retry handler. The library's service adds the two fields, 40 + 2, and returns
  // the sum under the tag "value".
  STPMessage *reply = callNamed(host, "Add", nullptr, &error, [](STPMessage *m) {
    m->putU4(HostTestClient::TAG_VALUE, 40);
    m->putU4(HostTestClient::TAG_COUNT, 2);
  });
  ASSERT_TRUE(reply) << error.text;
  EXPECT_EQ(reply->getU4(host->tagMap[HostTestClient::TAG_VALUE]), 42u);
  delete reply;

  PingClient *client = new PingClient();
  // The router knows this name, so found becomes true, yet the request fails because the library
  // cannot be loaded. The two results tell an unknown service from one that could not be set up.
  EXPECT_FALSE(requester->requestServiceConnection("Lib", client, &found, &accepted, &retry, nullptr, false,
                                                   false, false, false, nullptr));
  EXPECT_TRUE(found);
  EXPECT_NE(std::find(captured_messages().begin(), captured_messages().end(),
                      "error: Unable to setup connection to shared object service."),
            captured_messages().end());
  client->release();
  Lines lines = finish();  // the shared-object connection goes with the proxy
  // The test's own reference keeps the group alive beyond the proxy, so it is released separately.
  host->release();
  // A shared-object service is reached without RNs from the router, so there are none to give
  // back.
  EXPECT_EQ(lines_with(lines, "RECV: ReleaseRN"), Lines{});
  // The provider and this plug-in negotiated; the service library loaded here, whose own router
  // client is constructed but not enabled, made no connection.
  EXPECT_EQ(lines_with(lines, "RECV: CTL_MID_NEGOTIATE").size(), 2u);
}

class DirectWithoutPeer : public Connections {
protected:
  // Set in the constructor because the inherited SetUp copies it into the script before the test
  // body runs.
  DirectWithoutPeer() { passDirect = false; }
};

TEST_F(DirectWithoutPeer, ADirectRequestWhosePeerNeverConnectsGoesThroughTheRouter) {
  connect();
  PingClient *client = new PingClient();
  bool found = false, accepted = false;
  ASSERT_TRUE(requester->requestServiceConnection("Ping", client, &found, &accepted, &retry, nullptr, false,
                                                  false, false, true, nullptr));
  // Sharing the requester's transport shows that the fallback happened: packets now travel through
  // the router. The ping then proves that the connection works, 9 giving 10.
  EXPECT_EQ(client->getTransport(), requester->getTransport());
  EXPECT_EQ(ping(client, 9, &retry), 10u);
  client->release();
  finish();
}

TEST_F(Connections, ADirectRequestIsServedOverItsOwnConnection) {
  connect();
  PingClient *client = new PingClient();
  bool found = false, accepted = false;
  ASSERT_TRUE(requester->requestServiceConnection("Ping", client, &found, &accepted, &retry, nullptr, false,
                                                  false, false, true, nullptr));
  // The opposite of the fallback case: the client has a transport of its own, so its packets do
  // not use the requester's router connection.
  EXPECT_NE(client->getTransport(), requester->getTransport());
  EXPECT_EQ(ping(client, 20, &retry), 21u);
  client->release();
  finish();
}

}  // namespace
