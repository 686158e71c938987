// Service factories, the table of hosted services and the retry handler of a hosted service's
// waits, driven from a host end made of a production transport.
#include <algorithm>

#include <gtest/gtest.h>

#include "hosting_fixture.h"
#include "router/hosted_services.h"
#include "router/servicerouter_proxy.h"
#include "stp/stp_idle_retry.h"
#include "stp/stp_transport.h"

namespace {

// Hands the table the six words of the host's transport and lets addService fill host.service with
// those of the service's end. The host's address travels as the integer id that HostEnd::drive
// casts back, so a host must stay at the same address for as long as the table may drive it.
int add(SharedObjectServiceTable &table, HostEnd &host, const char *name) {
  const LoopbackPairWords &w = host.words;
  int handle =
      table.addService(name, w.start, w.used, w.capacity, w.data, w.read, w.transport_id, &host.service.start,
                       &host.service.used, &host.service.capacity, &host.service.data, &host.service.read,
                       &host.service.transport_id, HostEnd::drive, reinterpret_cast<intptr_t>(&host));
  // Pairing reads host.service, which addService fills, so it has to come after the call and only
  // when a handle was given; -1 means refused.
  if (handle > 0)
    host.pair();
  return handle;
}

// Event-loop steps that find nothing to wait for return at once instead of sleeping.
int no_sleep_poll(struct pollfd *, nfds_t, int) { return 0; }
// Replaces the global poll function for one scope and puts the saved one back at its end. Copies
// are deleted because each copy's destructor would write the pointer again.
class NoSleep {
public:
  NoSleep() : m_saved(ut_idle_poll_fn) { ut_idle_poll_fn = no_sleep_poll; }
  ~NoSleep() { ut_idle_poll_fn = m_saved; }
  NoSleep(const NoSleep &) = delete;
  NoSleep &operator=(const NoSleep &) = delete;

private:
  ut_idle_poll_fn_t m_saved;
};

// Exists only to be queued at a proxy: it uses the constructor that takes one, and its create
// makes nothing because these tests never ask it for a service.
class ProxyFactory : public ServiceFactory {
public:
  explicit ProxyFactory(ServiceRouter_Proxy *proxy) : ServiceFactory(proxy, "ByRouter", -1) {}
  STPSpecClass *create(STPTransport *, int, int) override { return nullptr; }
};

class Hosting : public ::testing::Test {
protected:
  // The count is taken here and compared in TearDown, after the locals of the test body are gone.
  // A test must therefore release every transport it creates itself, while tables and HostEnd
  // locals give theirs up in their destructors.
  void SetUp() override {
    registerPingFactories();
    liveTransports = STPTransport::liveCount();
  }
  void TearDown() override { EXPECT_EQ(STPTransport::liveCount(), liveTransports); }
  size_t liveTransports = 0;
};

}  // namespace

TEST_F(Hosting, FactoriesAreFoundByExactNameAndMakeAnUnstartedRouterClient) {
  UTList *list = serviceFactoryList();
  ASSERT_TRUE(list);
  ServiceFactory *ping = findServiceFactory(list, "Ping_so");
  ASSERT_TRUE(ping);
  EXPECT_STREQ(ping->getName(), "Ping_so");
  for (const char *name : {"ping_so", "Ping", "Ping_so ", ""})
    EXPECT_FALSE(findServiceFactory(list, name)) << name;
  EXPECT_FALSE(findServiceFactory(list, nullptr));
  EXPECT_FALSE(findServiceFactory(nullptr, "Ping_so"));

  ServiceRouter_Proxy *proxy = globalServiceRouterProxy;
  ASSERT_TRUE(proxy);
  EXPECT_FALSE(proxy->isConnected());
  EXPECT_FALSE(proxy->getTransport());
  EXPECT_STREQ(proxy->getGroupName(), "ServiceRouter");
  // A factory handed to the client is queued there and does not join the list.
  int count = serviceFactoryListCount();
  // Static because the global proxy keeps this pointer in its waiting list after the test body has
  // ended; a local would leave it dangling.
  static ProxyFactory byRouter(proxy);
  const std::vector<ServiceFactory *> &awaiting = proxy->awaitingFactories();
  EXPECT_NE(std::find(awaiting.begin(), awaiting.end(), &byRouter), awaiting.end());
  EXPECT_EQ(serviceFactoryListCount(), count);
  EXPECT_FALSE(findServiceFactory(list, "ByRouter"));
}

TEST_F(Hosting, CreateServiceHonoursTheInstanceLimit) {
  STPTransport *t = new STPTransport();
  ServiceFactory *limited = findServiceFactory(serviceFactoryList(), "Limited_so");
  // The limit is 0, so already the first instance is refused, and the refusal must not mark the
  // factory as having created something.
  EXPECT_FALSE(limited->createService(t, 2, 1));
  EXPECT_FALSE(limited->wasCreated());
  ServiceFactory *ping = findServiceFactory(serviceFactoryList(), "Ping_so");
  STPSpecClass *group = ping->createService(t, 2, 1);
  ASSERT_TRUE(group);
  EXPECT_TRUE(ping->wasCreated());
  EXPECT_TRUE(serviceFactoryCreatedAny());
  // A direct createService sets the created mark but leaves the instance count at 0, so neither
  // value can stand in for the other.
  EXPECT_EQ(ping->getInstanceCount(), 0);
  group->release();
  t->release();
}

TEST_F(Hosting, ServicesGetHandlesInOrderAndHoldTheOnlyReferences) {
  int services = PingService::live;
  {
    SharedObjectServiceTable table;
    HostEnd a, b;
    ASSERT_EQ(add(table, a, "Ping_so"), 1);
    ASSERT_EQ(add(table, b, "Ping_so"), 2);
    EXPECT_EQ(table.count(), 2);
    STPTransport *t = table.findTransport(1);
    ASSERT_TRUE(t);
    // The looked-up pointers are borrowed: nothing here releases them, so the counts, two for the
    // transport and one for the group, are those of the hosting side alone.
    EXPECT_EQ(t->getRefCount(), 2);
    EXPECT_EQ(table.findConnection(1)->getNumRefs(), 1);
    EXPECT_EQ(a.service.transport_id, t->getId());
    EXPECT_TRUE(a.service.read);
    // The host receives pointers into the service transport's live write buffer, not a snapshot,
    // so it sees later output without another call.
    EXPECT_EQ(a.service.used, &t->writeBufferState().used);
    EXPECT_FALSE(table.findConnection(3));
    EXPECT_FALSE(table.removeService(3));
    EXPECT_TRUE(table.removeService(1));
    EXPECT_FALSE(table.removeService(1));
    // Two services were added and one removed, which leaves one more than before the table
    // existed. Handle 1 is now dead: a second removal reports false.
    EXPECT_EQ(PingService::live, services + 1);
    HostEnd c;
    EXPECT_EQ(add(table, c, "Ping_so"), 3);  // not reused while the table lives
  }
  EXPECT_EQ(PingService::live, services);  // the table's destructor removed the rest
}

TEST_F(Hosting, RefusedServicesLeaveNothingAllocated) {
  SharedObjectServiceTable table;
  for (const char *name : {"Nope_so", "Limited_so"}) {
    HostEnd host;
    EXPECT_EQ(add(table, host, name), -1) << name;
    // The host's own transport accounts for the one extra, so whatever addService allocated before
    // it refused must be gone again.
    EXPECT_EQ(STPTransport::liveCount(), liveTransports + 1);  // only the host's end
  }
  EXPECT_EQ(table.count(), 0);
  HostEnd host;
  // Refusals use up no handle: the first service accepted after two of them still gets 1.
  EXPECT_EQ(add(table, host, "Ping_so"), 1);
}

TEST_F(Hosting, DriveIdleReadsWhatTheHostWroteAndCallsItBackForPendingOutput) {
  SharedObjectServiceTable table;
  HostEnd host(false);  // pulls the service's output itself
  ASSERT_EQ(add(table, host, "Ping_so"), 1);
  table.findConnection(1)->assumeSameInterface();
  // Neither side has written anything yet, so there is no pending output to call the host back
  // for.
  table.driveIdle(1);
  EXPECT_EQ(host.driveCalls, 0);

  // Goes from the host's RN 1 to the service's RN 2 with message id 0, the "Ping" row of the
  // service's receive table. The flag makes the service answer; without a reply object its
  // dispatch does nothing.
  STPMessage *m = STPTransport::newRequestMessage(1, 2, STP_KIND_BINARY, 0, STP_FLAG_REPLY_WANTED);
  m->putU4(0, 41);
  uint32_t sequence = host.transport->enqueueMessage(m);
  // Enqueuing does not take the message over, so it is deleted here; the reply is found later by
  // its sequence number.
  delete m;
  table.driveIdle(1);
  EXPECT_EQ(host.driveCalls, 1);
  // The service was given no read function to push its output with, so the host pulls it. The 41
  // sent above comes back as 42.
  host.transport->handleRead(nullptr);
  STPMessage *reply = host.transport->takeResponse(sequence);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->getU4(0), 42u);
  delete reply;
  // The output has been drained by now, so another pass must not call the host again and the count
  // stays at 1.
  table.driveIdle(1);
  EXPECT_EQ(host.driveCalls, 1);
  // An unknown handle has to be ignored without touching the existing service.
  table.driveIdle(9);
}

TEST_F(Hosting, InvalidPacketFromTheHostClosesTheServiceTransport) {
  SharedObjectServiceTable table;
  // Plain variables play the host here, so that the test controls the raw bytes the service reads.
  // There is no read function and no drive callback, hence the null arguments below.
  uint32_t start = 0, used = 0, capacity = 64;
  uint8_t bytes[64] = {28, 0, 0, 0, 4};
  uint8_t *data = bytes;
  LoopbackPairWords service = {};
  ASSERT_EQ(table.addService("Ping_so", &start, &used, &capacity, &data, nullptr, 0, &service.start,
                             &service.used, &service.capacity, &service.data, &service.read,
                             &service.transport_id, nullptr, 0),
            1);
  // The table was given the address of this variable, so raising it after addService is what makes
  // the first 12 bytes visible to the service.
  used = 12;
  table.driveIdle(1);
  // A transport that went down stays in the table until its service is removed, which lets its
  // error still be read.
  STPTransport *t = table.findTransport(1);
  EXPECT_TRUE(t->isDown());
  EXPECT_EQ(t->getError()->code, 1);
  EXPECT_STREQ(t->getError()->text, "[handleRead]: remote host sent invalid packet");
}

TEST_F(Hosting, WaitForTheHostDrivesItUntilTheTimeLimit) {
  SharedObjectServiceTable table;
  HostEnd host(false);  // never answers
  ASSERT_EQ(add(table, host, "Ping_so"), 1);
  STPSpecClass *group = table.findConnection(1);
  group->assumeSameInterface();
  SteppingTick tick(250);
  IdleConnRetryHandler retry(group, 10000, 0, 500, 0);
  STPError error;
  STPMessage *reply = callNamed(group, "Call", &retry, &error);
  EXPECT_FALSE(reply);
  // Code 7 reports a wait that ended without a reply. The many callbacks checked next show that
  // the wait kept driving the host instead of sleeping through its limit.
  EXPECT_EQ(error.code, 7);
  EXPECT_GT(host.driveCalls, 5);
}

TEST_F(Hosting, WaitEndsAtTheNextCheckOnceTheGroupIsDown) {
  SharedObjectServiceTable table;
  HostEnd host(false);
  ASSERT_EQ(add(table, host, "Ping_so"), 1);
  STPSpecClass *group = table.findConnection(1);
  group->assumeSameInterface();
  // The first callback takes the group down, so the next check ends the wait and a second callback
  // never happens.
  host.downOnDrive = group;
  IdleConnRetryHandler retry(group, 10000, 0, 500, 0);
  STPError error;
  EXPECT_FALSE(callNamed(group, "Call", &retry, &error));
  EXPECT_EQ(host.driveCalls, 1);
  // Starting the handler afresh does not help: the state of the group is checked again, not just
  // the time.
  retry.start();
  EXPECT_FALSE(retry.retryOp());
}

// The host shuts the service down from the drive callback that the service's own wait calls: the
// wait goes on without the listener until its limit, and the service goes when its delivery ends.
TEST_F(Hosting, HostMayShutTheServiceDownFromInsideAWait) {
  SharedObjectServiceTable table;
  HostEnd host(false);
  ASSERT_EQ(add(table, host, "Ping_so"), 1);
  STPSpecClass *group = table.findConnection(1);
  group->assumeSameInterface();
  group->addRef();  // as the delivery of the request being handled holds it
  int services = PingService::live;
  // Runs in the middle of the group's own wait. Without the reference added above, the removal
  // would destroy the group while callNamed still uses it.
  host.onDrive = [&table]() { table.removeService(1); };
  {
    SteppingTick tick(250);
    NoSleep noSleep;
    IdleConnRetryHandler retry(group, 10000, 0, 500, 0);
    STPError error;
    EXPECT_FALSE(callNamed(group, "Call", &retry, &error));
    EXPECT_EQ(error.code, 7);
  }
  // Removal also ends the driving: the callback that removed the service stays the only one,
  // although the wait goes on.
  EXPECT_EQ(host.driveCalls, 1);
  EXPECT_EQ(table.count(), 0);
  // The table has let go, but the test's reference keeps the service alive until the release
  // below.
  EXPECT_EQ(PingService::live, services);
  group->release();
  EXPECT_EQ(PingService::live, services - 1);
}
