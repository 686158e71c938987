// A debugger hosting the shipped library: the ARM service is found by its library name only,
// announces exactly its implemented functions and capabilities, and every hook whose ARM answer
// is not built yet gives the answer of the NonOLAN layer or of the generic service, while the
// register hooks give the ARM answers.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/cpuservice_host.h"
#include "host_group_fixture.h"
#include "test_library.h"

using namespace debughost;

namespace {

ServiceLibrary &library() {
  static ServiceLibrary *lib = loadTestLibrary(ARM_SERVICE_LIBRARY);
  return *lib;
}

class ArmServiceHost : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(library().initializeService) << library().error; }

  static void open(HostConnection *host) {
    ASSERT_EQ(host->create("ARMService_so"), 1);
    host->announce();
    ASSERT_TRUE(host->negotiate());
  }
};

}  // namespace

TEST_F(ArmServiceHost, FoundOnlyUnderTheLibraryName) {
  for (const char *refused : {"ARMService", "armservice_so", "CPUServiceTest_so", ""}) {
    HostConnection host(&library(), skewedHostGroup());
    EXPECT_EQ(host.create(refused), -1) << refused;
  }
  HostConnection host(&library(), skewedHostGroup());
  open(&host);
}

TEST_F(ArmServiceHost, FunctionTableListsExactlyTheImplementedIds) {
  HostConnection host(&library(), skewedHostGroup());
  open(&host);
  bool answered = false;
  std::vector<uint8_t> table = askService(host, "GetFunctionTable", {}, &answered)
                                   .getStruct(host.serviceField("result"))
                                   .getArrayBytes(host.serviceField("implemented"));
  ASSERT_TRUE(answered);
  ASSERT_EQ(table.size(), 82u);
  const std::set<size_t> want = {0,  1,  2,  3,  4,  5,  9,  11, 12, 15, 16, 17, 19, 21,
                                 23, 24, 26, 27, 28, 29, 30, 32, 33, 34, 36, 41, 42, 43,
                                 44, 48, 52, 58, 61, 62, 64, 73, 74, 76, 77, 78, 79, 80};
  ASSERT_EQ(want.size(), 42u);
  for (size_t id = 0; id < table.size(); ++id)
    EXPECT_EQ(table[id], want.count(id) ? 1 : 0) << "id " << id;
}

TEST_F(ArmServiceHost, ExchangeAttrsAnnouncesTheServiceCapabilities) {
  HostConnection host(&library(), skewedHostGroup());
  open(&host);
  CpuBodyWriter body;
  body.beginStruct(host.hostField("input"));
  body.beginStruct(host.hostField("debuggerAttrs"));
  body.putU4(host.hostField("numItems"), 0);
  body.endStruct();
  body.endStruct();
  std::vector<CpuBodyReader> items = askService(host, "ExchangeAttrs", body)
                                         .getStruct(host.serviceField("output"))
                                         .getStruct(host.serviceField("cpuServiceAttrs"))
                                         .elements();
  std::set<std::string> on;
  for (const CpuBodyReader &item : items)
    if (item.getString(host.serviceField("value")) == "1")
      on.insert(item.getString(host.serviceField("key")));
  for (const char *key : {"USES_ASM_MODES", "USES_STACK_OFFSETS_IN_PROC_INFO", "USES_GENERIC_SAVED_STATES",
                          "USES_STACK_DISCONTINUITY_REASONS"})
    EXPECT_EQ(on.count(key), 1u) << key;
}

// Requests outside the ARM hooks keep the generic answers; ConvertAssembly without an assembler
// answers 0.
TEST_F(ArmServiceHost, RequestsOutsideTheArmHooksGiveTheGenericAnswers) {
  HostConnection host(&library(), skewedHostGroup());
  open(&host);
  struct Case {
    const char *request;
    const char *field;
    uint32_t value;
  };
  const Case cases[] = {
      {"ConvertAssembly", "ret", 0},
      {"CheckInstBreakable", "ret", 1},
  };
  for (const Case &c : cases) {
    bool answered = false;
    CpuBodyReader reply = askService(host, c.request, {}, &answered);
    ASSERT_TRUE(answered) << c.request;
    EXPECT_TRUE(reply.has(host.serviceField(c.field))) << c.request;
    EXPECT_EQ(reply.getU(host.serviceField(c.field)), c.value) << c.request;
  }
  uint32_t low = 0, high = 0;
  askService(host, "AdjBpAdr").getAddress(host.serviceField("ret"), &low, &high);
  EXPECT_EQ(low, 0xFFFFFFFFu);
  EXPECT_EQ(high, 0xFFFFFFFFu);
}

// The frame hooks answer through the shipped library: the empty context is this debugger's
// current one, whose link register it cannot give (a failed read), and a register without save
// information has no save address.
TEST_F(ArmServiceHost, FrameHooksAnswerThroughTheLibrary) {
  HostConnection host(&library(), skewedHostGroup());
  open(&host);
  const struct {
    const char *request, *field;
    uint32_t value;
  } cases[] = {{"NextFrame", "ret", 0xFFFFFF9Cu}, {"DoRegChipSpecific", "foundReg", 0}};
  for (const auto &c : cases) {
    bool answered = false;
    CpuBodyReader reply = askService(host, c.request, {}, &answered);
    ASSERT_TRUE(answered) << c.request;
    EXPECT_EQ(reply.getU(host.serviceField(c.field)), c.value) << c.request;
  }
}

// The register hooks answer through the shipped library; this debugger supplies no registers.
TEST_F(ArmServiceHost, RegisterHooksAnswerThroughTheLibrary) {
  HostConnection host(&library(), cpuServiceHostGroup());
  open(&host);
  struct Case {
    const char *request;
    uint16_t regnum;
    const char *field;
    uint32_t value;
  } cases[] = {
      {"RegisterPreserved", 4, "ret", 1},
      {"RegisterPreserved", 0, "ret", 0},
      {"RegNotSavedAcrossCLPC", 13, "ret", 0},
      {"RegNotSavedAcrossCLPC", 50, "ret", 1},
      {"SavePcFp", 0, "ret", 1},
      {"ConvertBeforeStore", 0, "convert", 0},
  };
  for (const Case &c : cases) {
    CpuBodyWriter body;
    body.putU2(host.hostField("regnum"), c.regnum);
    bool answered = false;
    CpuBodyReader reply = askService(host, c.request, body, &answered);
    ASSERT_TRUE(answered) << c.request;
    EXPECT_EQ(reply.getU(host.serviceField(c.field)), c.value) << c.request << " " << c.regnum;
  }
}
