// Helpers of the hosting tests: a one-message service group and its factories, a host end made of
// a production transport (paired the way a host pairs), and a scoped stepping tick
// (support/stepping_tick.h).
#pragma once
#include <stdint.h>

#include <functional>

#include "router/service_factory.h"
#include "stp/stp_inproc.h"
#include "stp/stp_specclass.h"
#include "support/stepping_tick.h"
#include "util/ut_idle.h"

// Receives "Ping" (value:u4 -> value + 1) and sends "Call" to the host.
class PingService : public STPSpecClass {
public:
  PingService(STPTransport *transport, int localRN, int remoteRN);
  int defaultLocalRN() override { return 2; }
  int defaultRemoteRN() override { return 1; }
  void dispatch(STPMessage *message, STPMessage *reply, int id) override;
  static int live;  // constructed and not yet destroyed
  ~PingService() override { --live; }
};

// The host's side of the same group (RN 1), receiving "Call".
class PingClient : public STPSpecClass {
public:
  PingClient();
  int defaultLocalRN() override { return 1; }
  int defaultRemoteRN() override { return 2; }
  void dispatch(STPMessage *, STPMessage *, int) override {}
};

// The debugger's side of the "HostTest" group of the test build of the service library: it sends
// "Add", "AskHost" and "Echo" and answers "HostSquare" with the square of value.
class HostTestClient : public STPSpecClass {
public:
  enum { TAG_ANSWER, TAG_COUNT, TAG_TEXT, TAG_VALUE };
  HostTestClient();
  int defaultLocalRN() override { return 1; }
  int defaultRemoteRN() override { return 2; }
  void dispatch(STPMessage *message, STPMessage *reply, int id) override;
};

class PingFactory : public ServiceFactory {
public:
  PingFactory(const char *name, int maxInstances) : ServiceFactory(name, maxInstances, true) {}
  STPSpecClass *create(STPTransport *transport, int localRN, int remoteRN) override {
    return new PingService(transport, localRN, remoteRN);
  }
};

// "Ping_so" (no limit) and "Limited_so" (limit 0), registered once per process.
void registerPingFactories();

// The host's end of a pair: a transport whose six words go to addService, or a bare buffer
// without read function (the service's output then stays pending for the host to pull).
struct HostEnd {
  explicit HostEnd(bool withReadFunction = true);
  ~HostEnd();
  HostEnd(const HostEnd &) = delete;
  HostEnd &operator=(const HostEnd &) = delete;
  LoopbackPairWords words;         // what the host hands in
  LoopbackPairWords service = {};  // what the library hands back
  STPTransport *transport;
  void pair();  // pairs the host transport with `service`
  // The drive callback and how often it ran for this host id.
  static void drive(intptr_t hostId);
  int driveCalls = 0;
  STPSpecClass *downOnDrive = nullptr;  // marked down by the first drive callback
  std::function<void()> onDrive;        // runs in each drive callback
};

// A call of the named send row and its wait, as a generated send stub does it; the reply (owned
// by the caller) or null. `fill` writes the request's fields.
STPMessage *callNamed(STPSpecClass *group, const char *name, RetryHandler *retry, STPError *error,
                      const std::function<void(STPMessage *)> &fill = nullptr);
