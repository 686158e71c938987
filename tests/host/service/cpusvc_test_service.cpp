// The test build's CPU service: a bare CPUService_Server under the name "CPUServiceTest_so", so
// that the generic answers of every request can be seen through the host scenarios.
#include "armservice/service_load.h"
#include "cpuservice/cpusvc_factory.h"
#include "cpuservice/cpusvc_server.h"
#include "util/ut_time.h"

namespace {

// The test build's clock runs 50 times fast, so that a call the host never answers reaches the
// 10000 ms limit of the service's waits in a fifth of a second. Ticks are compared only as
// differences, which the scaling keeps.
ut_tick_fn_t real_tick;
uint32_t fast_tick() { return real_tick() * 50u; }

struct BareServerCreator : CPUService_ServiceCreator {
  STPSpecClass *create(STPTransport *transport, int localRN, int remoteRN) override {
    return new CPUService_Server(transport, localRN, remoteRN);
  }
};

}  // namespace

ServiceFactory *serviceLoadTimeFactory() {
  real_tick = ut_tick_fn;
  ut_tick_fn = fast_tick;
  static BareServerCreator creator;
  return new CPUService_ServiceFactory(&creator, "CPUServiceTest_so");
}
