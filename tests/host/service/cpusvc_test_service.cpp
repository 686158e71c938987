// The test build's CPU service: a bare CPUService_Server under the name "CPUServiceTest_so", so
// that the generic answers of every request can be seen through the host scenarios.
#include "armservice/service_load.h"
#include "cpuservice/cpusvc_factory.h"
#include "cpuservice/cpusvc_server.h"
#include "cpuservice/nonolan_server.h"
#include "general/gen_string.h"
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

struct NonOLANTestServer : NonOLANService_Server {
  NonOLANTestServer(STPTransport *transport, int localRN, int remoteRN)
      : CPUService_Server(transport, localRN, remoteRN), NonOLANService_Server(transport, localRN, remoteRN) {
  }
  int GetChipName(uint32_t, char *&chipName, uint8_t &) override {
    chipName = gen_strdup("arm");
    return 1;
  }
  int PrintInstruction(gadr, uint32_t, uint32_t, char *&, uint32_t &length, uint8_t &) override {
    length = 4;
    return 1;
  }
  bool GetBoolOptions(const char **&names, uint8_t *&flags, int &count) override {
    static const char *const optionNames[] = {"testOptionZero", "testOptionOne", "testOptionTwo"};
    names = const_cast<const char **>(optionNames);
    flags = options;
    count = 3;
    return true;
  }
  void SetBoolOptionDefaults() override { options[2] = 1; }
  // Option n is bit n of the answer.
  int FAtCall(gadr) override { return options[0] | options[1] << 1 | options[2] << 2; }
  uint8_t options[3] = {};
};

struct NonOLANCreator : CPUService_ServiceCreator {
  STPSpecClass *create(STPTransport *transport, int localRN, int remoteRN) override {
    return new NonOLANTestServer(transport, localRN, remoteRN);
  }
};

}  // namespace

ServiceFactory *serviceLoadTimeFactory() {
  real_tick = ut_tick_fn;
  ut_tick_fn = fast_tick;
  static BareServerCreator creator;
  static NonOLANCreator nonOLANCreator;
  // Registered by its construction, unregistered when the image goes.
  static CPUService_ServiceFactory nonOLANFactory(&nonOLANCreator, "NonOLANTest_so");
  return new CPUService_ServiceFactory(&creator, "CPUServiceTest_so");
}
