// The four entry points linked into this program without the library's load-time objects: the
// initialised flag starts clear, and tests that need it set it for their own length.
#include <gtest/gtest.h>

#include "armservice/service_entry.h"
#include "general/gen_env.h"
#include "hosting_fixture.h"
#include "router/hosted_services.h"
#include "stp/stp_transport.h"

namespace {

// Sets the load-time flag while it lives.
class LoadedFlag {
public:
  LoadedFlag() : m_saved(sharedObjectInitialized) { sharedObjectInitialized = 1; }
  ~LoadedFlag() { sharedObjectInitialized = m_saved; }
  LoadedFlag(const LoadedFlag &) = delete;
  LoadedFlag &operator=(const LoadedFlag &) = delete;

private:
  int m_saved;
};

int create(HostEnd &host, const char *name, const char *path = "/opt/dbg/libsvc.so") {
  const LoopbackPairWords &w = host.words;
  int handle = initializeService(name, w.start, w.used, w.capacity, w.data, w.read, w.transport_id,
                                 &host.service.start, &host.service.used, &host.service.capacity,
                                 &host.service.data, &host.service.read, &host.service.transport_id,
                                 HostEnd::drive, reinterpret_cast<intptr_t>(&host), path);
  if (handle > 0)
    host.pair();
  return handle;
}

class ServiceEntry : public ::testing::Test {
protected:
  void SetUp() override { registerPingFactories(); }
  void TearDown() override { EXPECT_FALSE(theSharedObjectServiceTable); }
};

}  // namespace

TEST_F(ServiceEntry, WithoutTheLoadTimeFlagNothingIsCreated) {
  HostEnd host;
  testing::internal::CaptureStderr();
  EXPECT_EQ(create(host, "Ping_so"), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("error: _init not called in shared object.\n"), std::string::npos) << err;
  EXPECT_FALSE(theSharedObjectServiceTable);
}

TEST_F(ServiceEntry, TheTableLivesWhileServicesDoAndAnEmptyOneGoesAtTheNextShutdown) {
  LoadedFlag loaded;
  HostEnd a, b, c;
  EXPECT_EQ(create(a, "Ping"), -1);
  ASSERT_TRUE(theSharedObjectServiceTable);
  EXPECT_EQ(theSharedObjectServiceTable->count(), 0);
  shutdownService(42);
  EXPECT_FALSE(theSharedObjectServiceTable);

  EXPECT_EQ(create(a, "Ping_so", "/opt/dbg/libsvc.so"), 1);
  EXPECT_STREQ(gen_progname(), "libsvc.so");  // the library path is the program path
  EXPECT_EQ(create(b, "Ping_so"), 2);
  shutdownService(1);
  shutdownService(1);
  EXPECT_TRUE(theSharedObjectServiceTable);
  shutdownService(2);
  EXPECT_FALSE(theSharedObjectServiceTable);
  EXPECT_EQ(create(c, "Ping_so"), 1);
  shutdownService(1);
}

// A host that calls negotiate before announcing its group gets 0 after the bounded wait, during
// which it was driven; once it has announced, negotiate answers 1 at once.
TEST_F(ServiceEntry, NegotiateWaitsAtMostTheTimeLimitForTheHostsAnnouncement) {
  LoadedFlag loaded;
  HostEnd host;
  ASSERT_EQ(create(host, "Ping_so"), 1);
  {
    SteppingTick tick(250);
    EXPECT_EQ(negotiate(1), 0);
  }
  EXPECT_GT(host.driveCalls, 5);
  PingClient *client = new PingClient();
  client->attach(host.transport, 0, 0, 0);
  STPError error;
  client->sendNegotiate(true, nullptr, &error);
  ASSERT_EQ(error.code, 0);
  int calls = host.driveCalls;
  EXPECT_EQ(negotiate(1), 1);
  EXPECT_EQ(host.driveCalls, calls);
  client->awaitTags(nullptr, &error);
  EXPECT_TRUE(client->isNegotiated());
  STPMessage *reply = callNamed(client, "Ping", nullptr, &error, [](STPMessage *m) { m->putU4(0, 9); });
  ASSERT_TRUE(reply) << error.text;
  EXPECT_EQ(reply->getU4(0), 10u);
  delete reply;
  shutdownService(1);
  client->release();
}

TEST_F(ServiceEntry, UnknownHandlesGetQuietAnswers) {
  EXPECT_EQ(negotiate(1), 0);
  driveIdle(1);
  shutdownService(1);
  LoadedFlag loaded;
  HostEnd host;
  size_t live = STPTransport::liveCount();
  ASSERT_EQ(create(host, "Ping_so"), 1);
  for (int handle : {0, -1, 2}) {
    EXPECT_EQ(negotiate(handle), 0);
    driveIdle(handle);
    shutdownService(handle);
  }
  EXPECT_EQ(STPTransport::liveCount(), live + 1);
  shutdownService(1);
  EXPECT_EQ(STPTransport::liveCount(), live);
  shutdownService(1);
  EXPECT_EQ(negotiate(1), 0);
}
