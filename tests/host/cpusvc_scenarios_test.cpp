// A debugger hosting the test build of the library with a bare CPU service: every request of the
// "CPUService" group gets its generic answer through a negotiation with the host's own field
// numbers and ids, and Initialize's call back to the host for the CPU information is answered at
// once, on a later drive, not at all, or is one the host does not list.
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/cpuservice_host.h"
#include "host_group_fixture.h"
#include "protocols/cpuservice_catalogue.h"
#include "test_library.h"

using namespace debughost;

namespace {

// The static pointer is set at the first call, so tests that run in one process share a single
// loaded library; each of them makes its own HostConnection.
ServiceLibrary &library() {
  static ServiceLibrary *lib = loadTestLibrary(TEST_CPUSVC_LIBRARY);
  return *lib;
}

class CpuServiceHost : public ::testing::Test {
protected:
  // A library that failed to load shows as a null initializeService. The assertion then skips the
  // test body and prints the load error.
  void SetUp() override { ASSERT_TRUE(library().initializeService) << library().error; }

  // Brings a connection to the state most tests start from. The order matters: the service must
  // exist before the host announces its group, and negotiation needs that announcement. It returns
  // void because the ASSERT macros require it.
  void open(HostConnection *host) {
    ASSERT_EQ(host->create("CPUServiceTest_so"), 1);
    host->announce();
    ASSERT_TRUE(host->negotiate());
    // The test that sends id 83 relies on this count: with ids 0 to 82, 83 is the first past the
    // end.
    ASSERT_EQ(host->peer.msgs.size(), 83u);
  }

  // The reply to a request with the given body, as a reader over its body.
  CpuBodyReader ask(HostConnection &host, const char *name, const CpuBodyWriter &body = CpuBodyWriter()) {
    uint32_t sequence = host.request(name, asBody(body), FLAG_REPLY_WANTED);
    const Packet *reply = host.replyTo(sequence);
    // A missing reply is recorded as a failure but read as an empty body, so callers can go on
    // reading fields without meeting a null packet.
    EXPECT_NE(reply, nullptr) << name;
    return CpuBodyReader(reply ? reply->body : std::vector<uint8_t>());
  }

  // The host's BodyWriter carries bytes only through its own calls; the bytes are the same.
  static BodyWriter asBody(const CpuBodyWriter &body) {
    BodyWriter out;
    // This replaces the whole vector, so anything put into out earlier would be lost.
    const_cast<std::vector<uint8_t> &>(out.bytes()) = body.bytes();
    return out;
  }

  // Initialize with an empty cpu record; the success byte.
  uint32_t initialize(HostConnection &host) {
    CpuBodyWriter body;
    // Field numbers belong to the sender: a request is written with hostField numbers and its
    // reply is read with serviceField numbers. Mixing them up would miss the field or hit another
    // one.
    body.beginStruct(host.hostField("cpu"));
    body.endStruct();
    return ask(host, "Initialize", body).getU(host.serviceField("success"));
  }
};

}  // namespace

TEST_F(CpuServiceHost, EveryRequestGetsItsGenericAnswer) {
  HostConnection host(&library(), skewedHostGroup());
  open(&host);
  // Result fields that the default hooks answer with -100 (0xFFFFFF9C) or 1; every request
  // must be answered.
  const std::map<std::string, std::pair<const char *, uint32_t>> expected = {
      {"FAtCall", {"result", 0xFFFFFF9Cu}},
      {"FAtReturn", {"result", 0xFFFFFF9Cu}},
      {"FAtTailCall", {"result", 0xFFFFFF9Cu}},
      {"FSafeInst", {"ret", 0xFFFFFF9Cu}},
      {"FKeepStepping", {"ret", 0xFFFFFF9Cu}},
      {"InstLenFAdr", {"ret", 0xFFFFFF9Cu}},
      {"RegSaveInfoFAdr", {"ret", 0xFFFFFF9Cu}},
      {"UsesHardwareFP", {"ret", 0xFFFFFF9Cu}},
      {"AlignmentFSe", {"ret", 0xFFFFFF9Cu}},
      {"GetMemorySpaceInfo", {"ret", 0xFFFFFF9Cu}},
      {"IsMMUEnabled", {"ret", 0xFFFFFF9Cu}},
      {"DisabledInstructions", {"ret", 0xFFFFFF9Cu}},
      {"RegisterPreserved", {"ret", 0xFFFFFF9Cu}},
      {"ReadOnlyReg", {"ret", 0xFFFFFF9Cu}},
      {"DoRegChipSpecific", {"foundReg", 0xFFFFFF9Cu}},
      {"DoRegPre", {"foundIt", 0xFFFFFF9Cu}},
      {"DoRegPost", {"foundIt", 0xFFFFFF9Cu}},
      {"ValFReg", {"ret", 0xFFFFFF9Cu}},
      {"ConvertBeforeStore", {"convert", 0xFFFFFF9Cu}},
      {"StoreReg", {"ret", 0xFFFFFF9Cu}},
      {"GetStructReturnRegs", {"ret", 0xFFFFFF9Cu}},
      {"StructReturnValFReg", {"ret", 0xFFFFFF9Cu}},
      {"FUnsafeInstToMakeProcCall", {"ret", 0xFFFFFF9Cu}},
      {"RegNotSavedAcrossCLPC", {"ret", 0xFFFFFF9Cu}},
      {"CheckInstBreakable", {"ret", 1}},
      {"Initialize", {"success", 1}},
      {"ResetAsmMode", {"ret", 1}},
      {"QueryAsmMode", {"ret", 1}},
      {"SetAsmMode", {"ret", 1}},  // no name: the first entry not in use
      {"SavePcFp", {"ret", 0}},
      {"GetReg", {"ret", 0}},
      {"CpuName", {"ret", 0}},
  };
  const std::set<std::string> invalidAddress = {"CallAdrFReturnPc", "RetFSp",       "AdjBpAdr",
                                                "AdrFStackFix",     "AdrFStackLie", "AdrFEpilogue",
                                                "AdrFPrologue"};
  // Counts table entries that were really met. The loop walks the announced names, so a misspelt
  // table name would otherwise go unnoticed. The tables hold 32 and 7 names, so 39 must match; the
  // other 44 of the 83 requests only need a reply.
  size_t checked = 0;
  for (const PeerMessage &m : host.peer.msgs) {
    SCOPED_TRACE(m.name);
    CpuBodyReader reply = ask(host, m.name.c_str());
    auto e = expected.find(m.name);
    if (e != expected.end()) {
      // An absent field reads as 0, so without this check the entries that expect 0, such as
      // GetReg, would pass on an empty reply.
      EXPECT_TRUE(reply.has(host.serviceField(e->second.first)));
      EXPECT_EQ(reply.getU(host.serviceField(e->second.first)), e->second.second);
      ++checked;
    }
    if (invalidAddress.count(m.name)) {
      // Two of the seven requests return their address under "result", the other five under "ret".
      const char *field = m.name == "RetFSp" || m.name == "AdrFPrologue" ? "result" : "ret";
      // Starting from 0 makes the checks fail if getAddress leaves the words untouched, since an
      // invalid address is all ones in both.
      uint32_t low = 0, high = 0;
      reply.getAddress(host.serviceField(field), &low, &high);
      EXPECT_EQ(low, 0xFFFFFFFFu);
      EXPECT_EQ(high, 0xFFFFFFFFu);
      ++checked;
    }
  }
  EXPECT_EQ(checked, expected.size() + invalidAddress.size());
}

TEST_F(CpuServiceHost, RecordAnswersOfTheBareService) {
  HostConnection host(&library(), skewedHostGroup());
  open(&host);
  std::vector<uint8_t> table = ask(host, "GetFunctionTable")
                                   .getStruct(host.serviceField("result"))
                                   .getArrayBytes(host.serviceField("implemented"));
  // Comparing whole vectors checks the length too: an empty array would not equal 82 zero bytes.
  EXPECT_EQ(table, std::vector<uint8_t>(82, 0));

  std::vector<uint8_t> words = ask(host, "Real96FDouble")
                                   .getStruct(host.serviceField("real"))
                                   .getArrayBytes(host.serviceField("vals"));
  EXPECT_EQ(words, std::vector<uint8_t>(12, 0xFF));

  CpuBodyWriter body;
  body.putAddress(host.hostField("addr"), 0x1234, 0);
  // high starts at 1 so that the expected 0 must have been written by getAddress. The address
  // 0x1234 comes back unchanged.
  uint32_t low = 0, high = 1;
  ask(host, "EncodeCurrentMemorySpaceIntoAddr", body).getAddress(host.serviceField("ret"), &low, &high);
  EXPECT_EQ(low, 0x1234u);
  EXPECT_EQ(high, 0u);

  CpuBodyReader mode = ask(host, "GetRegularReturnReg");
  // An empty string and a null one both read as "", so only this flag tells them apart.
  bool isNull = false;
  mode.getString(host.serviceField("name"), &isNull);
  EXPECT_TRUE(isNull);

  // An id beyond the service's list still gets a reply when one is wanted, but a reply without
  // fields.
  uint32_t sequence = host.requestId(83, BodyWriter(), FLAG_REPLY_WANTED);
  ASSERT_NE(host.replyTo(sequence), nullptr);
  EXPECT_TRUE(CpuBodyReader(host.replyTo(sequence)->body).empty());
}

TEST_F(CpuServiceHost, InitializeAsksForTheCpuInformationAnsweredAtOnce) {
  HostConnection host(&library(), skewedHostGroup());
  open(&host);
  // Runs when the service calls the host. Here the host is the sender, so the answer is written
  // with the host's field numbers.
  host.onRequest = [&host](const Packet &) {
    CpuBodyWriter body;
    body.beginStruct(host.hostField("output"));
    body.putU4(host.hostField("cpuType"), 0x28);
    body.putString(host.hostField("rmtServerName"), "target");
    body.endStruct();
    return HostAnswer{HostAnswer::NOW, body.bytes()};
  };
  // Unlike the initialize helper, this sends no cpu record at all, and success is still 1.
  uint32_t sequence = host.request("Initialize", BodyWriter(), FLAG_REPLY_WANTED);
  ASSERT_NE(host.replyTo(sequence), nullptr);
  EXPECT_EQ(CpuBodyReader(host.replyTo(sequence)->body).getU(host.serviceField("success")), 1u);
  std::vector<Packet> calls = host.requestsFromService();
  ASSERT_EQ(calls.size(), 1u);
  const Header &call = calls[0].header;
  // The fixture deals ids from 100 in list order, so 115 is the entry at index 15. A new catalogue
  // entry ahead of it would shift this number.
  EXPECT_EQ(call.id, 100 + 15);  // GetCpuInfo under the host's own id
  // Both bits of 0x41 must be set; other flag bits are ignored.
  EXPECT_EQ(call.flags & 0x41u, 0x41u);
  // The last packet received is the reply, because Initialize answers only after its own call has
  // been answered.
  const Header &request = host.received.back().header;  // the reply, in Initialize's chain
  EXPECT_EQ(call.causality, request.causality);
}

TEST_F(CpuServiceHost, InitializeWaitsForAnAnswerGivenOnALaterDrive) {
  HostConnection host(&library(), skewedHostGroup());
  open(&host);
  // The later answer carries no fields, which is still enough for Initialize to succeed.
  host.onRequest = [](const Packet &) { return HostAnswer{HostAnswer::LATER, {}}; };
  EXPECT_EQ(initialize(host), 1u);
  // Only a lower bound, as the test does not fix how often the wait drives the host. The next
  // check shows that waiting did not send the call again.
  EXPECT_GE(host.driveCalls, 1);
  EXPECT_EQ(host.requestsFromService().size(), 1u);
}

TEST_F(CpuServiceHost, CallTheHostDoesNotListIsNotSent) {
  HostConnection host(&library(), skewedHostGroup("GetCpuInfo"));
  open(&host);
  // Capture has to start before the request, because the service would print while handling it.
  testing::internal::CaptureStdout();
  EXPECT_EQ(initialize(host), 1u);  // code 8 passes silently, the hook then answers true
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(host.requestsFromService().empty());
}

// A request that arrives before any negotiation: its call back is refused with code 3, reported
// on standard output, and nothing reaches the host.
TEST_F(CpuServiceHost, CallBeforeNegotiationIsRefused) {
  HostConnection host(&library(), skewedHostGroup());
  // Announce and negotiate are left out on purpose, so neither side knows the other's numbers.
  ASSERT_EQ(host.create("CPUServiceTest_so"), 1);
  testing::internal::CaptureStdout();
  // With no message list announced yet, the request goes by id instead of by name.
  uint32_t sequence = host.requestId(48, BodyWriter(), FLAG_REPLY_WANTED);  // Initialize
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed,
            "CPUService: Error during transport -- Attempted send before negotiation is complete.\n");
  ASSERT_NE(host.replyTo(sequence), nullptr);
  CpuBodyReader reply(host.replyTo(sequence)->body);
  // Presence is checked first because an absent field would also read as the expected 0.
  EXPECT_TRUE(reply.has(CPUService_TAG_success));  // under the service's own number
  EXPECT_EQ(reply.getU(CPUService_TAG_success), 0u);
  EXPECT_TRUE(host.requestsFromService().empty());
}

TEST_F(CpuServiceHost, UnansweredCallTimesOutWithTheTransportLine) {
  HostConnection host(&library(), skewedHostGroup());
  open(&host);
  host.onRequest = [](const Packet &) { return HostAnswer{HostAnswer::NEVER, {}}; };
  testing::internal::CaptureStdout();
  // The call is sent but never answered, so success is 0, whereas an empty answer on a later drive
  // gives 1.
  EXPECT_EQ(initialize(host), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "CPUService: Error during transport -- [awaitResponse]: reached timeout while waiting to receive "
            "response\n");
}

TEST_F(CpuServiceHost, ExchangeAttrsAnswersAttributeByAttribute) {
  HostConnection host(&library(), skewedHostGroup());
  open(&host);
  CpuBodyWriter body;
  body.beginStruct(host.hostField("input"));
  body.beginStruct(host.hostField("debuggerAttrs"));
  // Must agree with the single key and value record written below.
  body.putU4(host.hostField("numItems"), 1);
  body.putU4(22, 1);
  body.beginStruct(23);
  body.putString(host.hostField("key"), "SUPPORT_ASM_MODES");
  body.putString(host.hostField("value"), "1");
  // The three calls close the record, debuggerAttrs and input, innermost first.
  body.endStruct();
  body.endStruct();
  body.endStruct();
  CpuBodyReader list = ask(host, "ExchangeAttrs", body)
                           .getStruct(host.serviceField("output"))
                           .getStruct(host.serviceField("cpuServiceAttrs"));
  // A vector and not a map, because the answer is compared by position and its order counts.
  // USES_ASM_MODES stays "0" although the host sent SUPPORT_ASM_MODES as "1".
  const std::vector<std::pair<std::string, std::string>> want = {
      {"USES_SCOPE_FPUTYPE", "1"},
      {"NO_TARGETID", "1"},
      {"KNOWS_ABOUT_ADDREXTMODE", "1"},
      {"KNOWS_ABOUT_VECTOR_MEM_MODEL", "1"},
      {"USES_ASM_MODES", "0"},
      {"USES_STACK_OFFSETS_IN_PROC_INFO", "0"},
      {"USES_GENERIC_SAVED_STATES", "0"},
      {"USES_STACK_DISCONTINUITY_REASONS", "0"},
      {"SUPPORT_WORD_REVERSAL_FOR_REG_IMAGE", "0"},
      {"IGNORES_FSAFEINST_INST", "1"},
      {"HAS_TAILCALL_FIXES", "0"},
      {"WANTS_EXTRATYPEINFO_IN_VALFREG", "0"},
  };
  EXPECT_EQ(list.getU(host.serviceField("numItems")), want.size());
  std::vector<CpuBodyReader> items = list.elements();
  // Asserted, since the loop indexes items up to the size of want and a shorter list would be read
  // past its end.
  ASSERT_EQ(items.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(items[i].getString(host.serviceField("key")), want[i].first) << i;
    EXPECT_EQ(items[i].getString(host.serviceField("value")), want[i].second) << i;
  }
}
