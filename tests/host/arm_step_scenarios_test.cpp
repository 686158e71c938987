// A debugger hosting the test build of the ARM service library and answering its calls from a
// target model: calls, returns, sizes and safe steps travel the whole road through the loaded
// library, and the test-only settings reach the service being served.
#include <dlfcn.h>
#include <stdint.h>

#include <gtest/gtest.h>

#include "arm_test_settings.h"
#include "host/arm_target_host.h"

using namespace debughost;

namespace {

ServiceLibrary &library() {
  static ServiceLibrary *lib = [] {
    ServiceLibrary *l = new ServiceLibrary();
    if (l->load(ARM_TEST_LIBRARY))
      l->registerSwitches("testhost", {});
    return l;
  }();
  return *lib;
}

ArmTestSettingsFn settings() {
  void *module = dlopen(ARM_TEST_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  return module ? reinterpret_cast<ArmTestSettingsFn>(dlsym(module, "armTestSettings")) : nullptr;
}

// One hosted ARM service whose debugger is a target model.
struct HostedArm {
  HostGroup group = cpuServiceHostGroup();
  ArmTargetModel model;
  HostConnection host{&library(), group};
  HostedArm() {
    EXPECT_EQ(host.create("ARMService_so"), 1);
    host.announce();
    EXPECT_TRUE(host.negotiate());
    arm_target_serve(host, group, model);
  }
  ~HostedArm() {
    if (ArmTestSettingsFn set = settings())
      set(0);
  }
  uint32_t ask(const char *request, const char *field, uint32_t adr) {
    CpuBodyWriter body;
    body.putAddress(host.hostField("adr"), adr);
    bool answered = false;
    CpuBodyReader reply = askService(host, request, body, &answered);
    EXPECT_TRUE(answered) << request;
    return reply.getU(host.serviceField(field));
  }
};

}  // namespace

TEST(ArmStepHost, CallsReturnsAndSizesThroughTheLoadedLibrary) {
  ASSERT_TRUE(library().initializeService) << library().error;
  HostedArm a;
  a.model.proc(0x8000, 0x8100, std::string("f"), 0);
  a.model.proc(0x9000, 0x9100, std::string("g"), 1);
  a.model.code(0x8000, {0xeb0003fe, 0xe12fff1e}, false);  // bl g; bx lr
  a.model.code(0x9000, {0xf7ff, 0xfffe, 0x4770}, true);   // bl g; bx lr
  EXPECT_EQ(a.ask("FAtCall", "result", 0x8000), 1u);
  EXPECT_EQ(a.ask("FAtReturn", "result", 0x8004), 1u);
  EXPECT_EQ(a.ask("InstLenFAdr", "ret", 0x9000), 4u);
  EXPECT_EQ(a.ask("InstLenFAdr", "ret", 0x9004), 2u);
  EXPECT_EQ(a.ask("FAtCall", "result", 0x9000), 1u) << "recursion";
  uint32_t low = 0, high = 0;
  CpuBodyWriter body;
  body.putAddress(a.host.hostField("adr"), 0x8000);
  body.putAddress(a.host.hostField("lowadr"), 0x8000);
  body.putAddress(a.host.hostField("hiadr"), 0x9100);
  CpuBodyReader reply = askService(a.host, "FSafeInst", body);
  reply.getAddress(a.host.serviceField("dest_adr"), &low, &high);
  EXPECT_EQ(low, 0x9000u);
  EXPECT_EQ(reply.getU(a.host.serviceField("ret")), 1u);
  // Every instruction fetch was quiet, and the quiet setting was put back afterwards.
  for (const ModelCall &call : a.model.log) {
    if (call.name == "AsmGetUint16" || call.name == "AsmGetUint32") {
      EXPECT_TRUE(call.quiet) << call.name;
    }
  }
  EXPECT_FALSE(a.model.quiet);
}

TEST(ArmStepHost, TestSettingsReachTheServedService) {
  ASSERT_TRUE(library().initializeService) << library().error;
  ArmTestSettingsFn set = settings();
  ASSERT_NE(set, nullptr);
  HostedArm a;
  a.model.proc(0x8000, 0x8100, std::string("f"), 0);
  CpuBodyWriter body;
  body.putAddress(a.host.hostField("adr"), 0x8000);
  body.putAddress(a.host.hostField("ramAdr"), 0x8000);
  EXPECT_EQ(askService(a.host, "SubCpuFAdr", body).getU(a.host.serviceField("subCpu")), 0u);
  ASSERT_EQ(set(ARM_TEST_M_PROFILE), 1);
  EXPECT_EQ(askService(a.host, "SubCpuFAdr", body).getU(a.host.serviceField("subCpu")), 1u);
  // BE8 code without the reverse mode is read with its bytes swapped: the bytes of bx lr stored
  // the other way round (a fresh address each time, as the service reuses the last decode).
  a.model.code(0x8010, {0x1eff2fe1, 0x1eff2fe1}, false);
  EXPECT_NE(a.ask("FAtReturn", "result", 0x8010), 1u);
  ASSERT_EQ(set(ARM_TEST_BE8_CODE), 1);
  EXPECT_EQ(a.ask("FAtReturn", "result", 0x8014), 1u);
}
