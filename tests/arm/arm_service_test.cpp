// The decoders reach the debugger through the ARM service: a server installs the service seam,
// whose calls travel as debugger calls of the current server, and fail quietly without one.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "arm/arm_service.h"
#include "arm/arm_service_debugger.h"
#include "arm_fixture.h"
#include "cpuservice/debugger_fixture.h"

namespace {

struct ArmServer : ARMService_Server {
  explicit ArmServer(STPTransport *t) : CPUService_Server(t, 2, 1), ARMService_Server(t, 2, 1) {}
};

// Restores the decoders' installed debugger, which a new server replaces.
struct SavedDebugger {
  ArmDebugger *saved = arm_debugger();
  ~SavedDebugger() { arm_set_debugger(saved); }
};

// A debugger with one word of code at 0x8000 and a symbol for every address asked.
void answerCodeAndSymbols(DebuggerSide &debugger, uint32_t word, std::vector<uint32_t> *symbolAddresses) {
  debugger.answers["AsmGetUint32"] = [word](DebuggerSide &d, STPMessage &request, STPMessage *reply) {
    bool known = d.getAddress(request, "adr").low == 0x8000;
    reply->putU4(d.tag("word"), known ? word : 0);
    reply->putU4(d.tag("ret"), known ? 1 : 0);
  };
  debugger.answers["SbFNearest"] = [symbolAddresses](DebuggerSide &d, STPMessage &request,
                                                     STPMessage *reply) {
    symbolAddresses->push_back(d.getAddress(request, "adr").low);
    reply->putString(d.tag("ret"), "callee");
  };
}

}  // namespace

TEST(ArmServiceSeam, FetchAndSymbolOfABranchGoThroughTheDebugger) {
  SavedDebugger saved;
  ServicePair<ArmServer> p;
  ASSERT_TRUE(p.negotiate());
  ASSERT_EQ(arm_debugger(), arm_service_debugger());
  std::vector<uint32_t> symbolAddresses;
  answerCodeAndSymbols(*p.debugger, 0xEB000002u, &symbolAddresses);  // bl 0x8010
  ScopedDecoder decoder(arm_service_debugger(), 0, false, 0, ARM_MODE_FETCH);
  char text[256];
  ArmOut out = arm_out_make(text, sizeof text);
  EXPECT_EQ(arm_disassemble(0x8000, 1, &out, 0), 4);
  EXPECT_NE(strstr(text, "callee"), nullptr) << text;
  ASSERT_FALSE(symbolAddresses.empty());
  EXPECT_EQ(symbolAddresses[0], 0x8010u);
  // An unreadable address is a failed fetch, not a decode of a stale word.
  out = arm_out_make(text, sizeof text);
  EXPECT_EQ(arm_disassemble(0x9000, 1, &out, 0), -100);
}

TEST(ArmServiceSeam, CallsFailWithoutACurrentServer) {
  SavedDebugger saved;
  {
    ServicePair<ArmServer> p;
    ASSERT_TRUE(p.negotiate());
  }
  ASSERT_EQ(cpusvc_currentServer, nullptr);
  arm_set_debugger(arm_service_debugger());
  uint32_t word = 7;
  EXPECT_EQ(arm_dbg_get_uint32(0x8000, &word), 0u);
  EXPECT_EQ(word, 7u);
  EXPECT_EQ(arm_dbg_nearest(0x8000), nullptr);
  EXPECT_EQ(arm_dbg_reg_name(0x8000, 1), nullptr);
}

TEST(ArmServiceServer, StartsWithClearFieldsAndTheProcessWideDefaults) {
  SavedDebugger saved;
  STPTransport *t = new STPTransport();
  ArmServer *s = new ArmServer(t);
  EXPECT_FALSE(s->fEabi || s->fUsesHardwareFP || s->fFpSingle || s->fFpFloatSingle || s->fBe8Code ||
               s->fMProfile || s->fDtraceEnabled);
  EXPECT_TRUE(s->procRetAlignment.empty());
  EXPECT_EQ(s->frameBase.depth, 0u);
  EXPECT_EQ(s->frameBase.callee, nullptr);
  EXPECT_EQ(s->server(), static_cast<CPUService_Server *>(s));
  EXPECT_EQ(subCpuOverride, -1);
  s->release();
  t->release();
}
