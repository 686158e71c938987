// A debugger hosting the test build of the ARM service library and answering its calls from a
// target model: calls, returns, sizes and safe steps travel the whole road through the loaded
// library, and the test-only settings reach the service being served.
#include <dlfcn.h>
#include <stdint.h>

#include <gtest/gtest.h>

#include "arm_test_settings.h"
#include "host/arm_target_host.h"
#include "test_library.h"

using namespace debughost;

namespace {

ServiceLibrary &library() {
  static ServiceLibrary *lib = loadTestLibrary(ARM_TEST_LIBRARY);
  return *lib;
}

ArmTestSettingsFn settings() {
  void *module = dlopen(ARM_TEST_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  return module ? reinterpret_cast<ArmTestSettingsFn>(dlsym(module, "armTestSettings")) : nullptr;
}

constexpr uint32_t kFresh = 0x7ff0;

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
    // The service reuses the last decoded instruction when asked about the same address again,
    // across requests and services: decode an address no scenario uses, so that each starts afresh.
    model.code(kFresh, {0xe1a00000}, false);
    ask("FAtReturn", "result", kFresh);
    model.log.clear();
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

// While FAtCall waits for the debugger's GetProcInfo answer, the debugger asks FAtReturn of
// another address on the same causal chain; the service decodes that address meanwhile, and the
// waiting FAtCall still answers from its own instruction (from the other one, the branch's
// destination would be lost and the branch would leave its procedure).
TEST(ArmStepHost, ANestedRequestDuringTheWaitLeavesTheAnswerUnchanged) {
  ASSERT_TRUE(library().initializeService) << library().error;
  HostedArm a;
  a.model.proc(0x8000, 0x8100, std::string("f"), 0);
  a.model.proc(0x9000, 0x9100, std::string("g"), 0);
  a.model.code(0x8000, {0xea000002}, false);  // b 0x8010: FAtCall asks for both procedures
  a.model.code(0x8080, {0xe12fff1e}, false);  // bx lr
  int32_t procInfoId = -1;
  for (const PeerMessage &m : a.group.receives)
    if (m.name == "GetProcInfo")
      procInfoId = static_cast<int32_t>(m.id);
  auto serve = a.host.onRequest;
  uint32_t nested = 0;
  Packet waiting;
  bool delayed = false;
  a.host.onRequest = [&](const Packet &call) {
    HostAnswer answer = serve(call);
    if (call.header.id == procInfoId && !delayed) {
      delayed = true;
      waiting = call;
      answer.when = HostAnswer::LATER;
    }
    return answer;
  };
  a.host.onDrive = [&]() {
    if (delayed && nested == 0) {
      CpuBodyWriter body;
      body.putAddress(a.host.hostField("adr"), 0x8080);
      nested = a.host.requestWithin(waiting, "FAtReturn", body, FLAG_REPLY_WANTED);
    }
  };
  EXPECT_EQ(a.ask("FAtCall", "result", 0x8000), 0u) << "a branch inside its procedure";
  ASSERT_NE(nested, 0u);
  const Packet *reply = a.host.replyTo(nested);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(CpuBodyReader(reply->body).getU(a.host.serviceField("result")), 1u);
  // The nested request's calls came before the second GetProcInfo: it ran during the wait.
  size_t firstProcInfo = 0, nestedFetch = 0, secondProcInfo = 0;
  for (size_t i = 0; i < a.model.log.size(); ++i) {
    const ModelCall &c = a.model.log[i];
    if (c.name == "GetProcInfo")
      (firstProcInfo ? secondProcInfo : firstProcInfo) = i + 1;
    if (c.name == "AsmGetUint32" && c.adr == 0x8080 && !nestedFetch)
      nestedFetch = i + 1;
  }
  EXPECT_LT(firstProcInfo, nestedFetch);
  EXPECT_LT(nestedFetch, secondProcInfo);
}
