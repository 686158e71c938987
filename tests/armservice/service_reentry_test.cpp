// A host call-back that runs inside an entry point (the drive callback of a wait, code the service
// runs while it is created or destroyed) shuts the last service down. The table the entry points
// made must outlive the outermost entry point still using it, and go when that one returns.
#include <gtest/gtest.h>

#include <functional>

#include "armservice/service_entry.h"
#include "hosting_fixture.h"
#include "router/hosted_services.h"
#include "stp/stp_idle_retry.h"
#include "stp/stp_transport.h"
#include "support/scoped_hook.h"

namespace {

typedef std::function<void()> Hook;
Hook onCreate, onDestroy;

// Answers Ping after calling the host and waiting (in vain) for its answer; the wait drives the
// host. Its creation and destruction run the hooks above.
class WaitingService : public PingService {
public:
  using PingService::PingService;
  ~WaitingService() override {
    if (onDestroy)
      onDestroy();
  }
  void dispatch(STPMessage *message, STPMessage *reply, int id) override {
    IdleConnRetryHandler retry(this, 1000, 0, 100, 0);
    STPError error;
    delete callNamed(this, "Call", &retry, &error);
    PingService::dispatch(message, reply, id);
  }
};

class WaitingFactory : public ServiceFactory {
public:
  WaitingFactory() : ServiceFactory("Waiting_so", -1, true) {}
  STPSpecClass *create(STPTransport *transport, int localRN, int remoteRN) override {
    if (onCreate)
      onCreate();
    return new WaitingService(transport, localRN, remoteRN);
  }
};

int create(HostEnd &host) {
  const LoopbackPairWords &w = host.words;
  int handle = initializeService("Waiting_so", w.start, w.used, w.capacity, w.data, w.read, w.transport_id,
                                 &host.service.start, &host.service.used, &host.service.capacity,
                                 &host.service.data, &host.service.read, &host.service.transport_id,
                                 HostEnd::drive, reinterpret_cast<intptr_t>(&host), "/opt/dbg/libsvc.so");
  if (handle > 0)
    host.pair();
  return handle;
}

// Event-loop steps that find nothing to wait for return at once instead of sleeping.
int noSleepPoll(struct pollfd *, nfds_t, int) { return 0; }

// A Ping request written by the host and not yet read by the service.
void writePing(HostEnd &host) {
  STPMessage *m = STPTransport::newRequestMessage(1, 2, STP_KIND_BINARY, 0, STP_FLAG_REPLY_WANTED);
  m->putU4(0, 1);
  host.transport->enqueueMessage(m);
  delete m;
}

class ServiceReentry : public ::testing::Test {
protected:
  void SetUp() override {
    static WaitingFactory factory;
    registerPingFactories();
  }
  void TearDown() override {
    onCreate = onDestroy = nullptr;
    EXPECT_FALSE(theSharedObjectServiceTable);
  }

  // Shuts `handle` down from inside the running entry point, once, noting whether the table
  // was still there when that call returned.
  Hook shutdownFromInside(int handle) {
    return [this, handle]() {
      if (m_shutDown)
        return;
      m_shutDown = true;
      shutdownService(handle);
      m_tableKeptInside = theSharedObjectServiceTable != nullptr;
    };
  }
  bool m_shutDown = false;
  bool m_tableKeptInside = false;
  ScopedHook<int> m_loaded{sharedObjectInitialized, 1};
  SteppingTick m_tick{250};
  ScopedHook<ut_idle_poll_fn_t> m_noSleep{ut_idle_poll_fn, noSleepPoll};
};

}  // namespace

// The service's output (its call of the host, then its reply) is still pending when its wait
// ends, so driveIdle looks the handle up again after the handler returned.
TEST_F(ServiceReentry, ShutdownFromTheDriveCallbackOfAWaitInsideDriveIdle) {
  HostEnd host(false);
  ASSERT_EQ(create(host), 1);
  theSharedObjectServiceTable->findConnection(1)->assumeSameInterface();
  host.onDrive = shutdownFromInside(1);
  writePing(host);
  driveIdle(1);
  EXPECT_TRUE(m_shutDown);
  EXPECT_TRUE(m_tableKeptInside);
  EXPECT_FALSE(theSharedObjectServiceTable);
  HostEnd next;
  EXPECT_EQ(create(next), 1);  // a fresh table
  shutdownService(1);
}

TEST_F(ServiceReentry, ShutdownFromTheDriveCallbackOfTheNegotiationWait) {
  HostEnd host;
  ASSERT_EQ(create(host), 1);
  host.onDrive = shutdownFromInside(1);
  EXPECT_EQ(negotiate(1), 0);
  EXPECT_TRUE(m_shutDown);
  EXPECT_TRUE(m_tableKeptInside);
  EXPECT_FALSE(theSharedObjectServiceTable);
}

// The table that lost its last service during a creation has one again when the creation ends.
TEST_F(ServiceReentry, ShutdownWhileAnotherServiceIsCreated) {
  HostEnd first, second;
  ASSERT_EQ(create(first), 1);
  onCreate = shutdownFromInside(1);
  EXPECT_EQ(create(second), 2);
  EXPECT_TRUE(m_tableKeptInside);
  ASSERT_TRUE(theSharedObjectServiceTable);
  EXPECT_EQ(theSharedObjectServiceTable->count(), 1);
  shutdownService(2);
}

TEST_F(ServiceReentry, ShutdownWhileAnotherServiceIsDestroyed) {
  HostEnd first, second;
  ASSERT_EQ(create(first), 1);
  ASSERT_EQ(create(second), 2);
  onDestroy = shutdownFromInside(2);
  shutdownService(1);
  EXPECT_TRUE(m_shutDown);
  EXPECT_TRUE(m_tableKeptInside);
  EXPECT_FALSE(theSharedObjectServiceTable);
}
