// The test build's CPU service: a bare CPUService_Server under the name "CPUServiceTest_so", so
// that the generic answers of every request can be seen through the test host.
#include "armservice/service_load.h"
#include "cpuservice/cpusvc_factory.h"
#include "cpuservice/cpusvc_server.h"

namespace {

struct BareServerCreator : CPUService_ServiceCreator {
  STPSpecClass *create(STPTransport *transport, int localRN, int remoteRN) override {
    return new CPUService_Server(transport, localRN, remoteRN);
  }
};

}  // namespace

ServiceFactory *serviceLoadTimeFactory() {
  static BareServerCreator creator;
  return new CPUService_ServiceFactory(&creator, "CPUServiceTest_so");
}
