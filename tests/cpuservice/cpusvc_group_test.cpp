// The generated group through an in-process pair with a debugger whose field tags differ from
// ours: identity and trace labels, the receive dispatcher's decoding, logs and unknown ids, and
// the send functions' refusals, time-out and decoding.
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "debugger_fixture.h"
#include "general/zeblog.h"
#include "stp/stp_binary.h"

namespace {

// A server whose FAtCall and CpuName hooks record what reached them.
struct RecordingServer : CPUService_Server {
  explicit RecordingServer(STPTransport *t) : CPUService_Server(t, 2, 1) {}
  int FAtCall(gadr adr) override {
    seenAdr.push_back(adr);
    // -100 comes back to the debugger as an unsigned 32-bit word: 0x100000000 - 100 = 0xFFFFFF9C,
    // the value the reply and log checks below look for.
    return -100;
  }
  bool CpuName(const char *name, uint32_t caseMod) override {
    // A null name must be replaced before it reaches std::string, which cannot be built from a
    // null pointer. The distinct text "(null)" also lets a test tell null from an empty string.
    seenName = name ? name : "(null)";
    seenCaseMod = caseMod;
    return true;
  }
  std::vector<gadr> seenAdr;
  std::string seenName;
  uint32_t seenCaseMod = 0;
};

// True when the reply body holds no field at all.
bool empty_body(STPMessage *reply) { return reply && reply->bodyLength <= 4; }

}  // namespace

TEST(CpuServiceGroup, IdentityTablesAndTraceLabels) {
  ServicePair<> p;
  BareServer &s = *p.server;
  EXPECT_STREQ(s.getGroupName(), "CPUService");
  EXPECT_STREQ(s.role, "server");
  EXPECT_STREQ(s.vstamp, "1");
  EXPECT_EQ(s.flags, 0);
  EXPECT_EQ(s.defaultLocalRN(), 2);
  EXPECT_EQ(s.defaultRemoteRN(), 1);
  EXPECT_EQ(s.tagCount, 384);
  EXPECT_EQ(s.receiveCount, 83);
  EXPECT_EQ(s.sendCount, 71);
  // The "[2,1]" in each label repeats the two default RN values checked above, local first and
  // remote second.
  EXPECT_STREQ(s.receiveTraceNames[0], "CPUService[2,1]::msg_AdjBpAdr");
  EXPECT_STREQ(s.receiveTraceNames[CPUService_REQ_FAtCall], "CPUService[2,1]::msg_FAtCall");
  // With a sendCount of 71, index 70 is the last row, so this checks the far end of the label
  // table as well as its start.
  EXPECT_STREQ(s.sendTraceNames[70], "CPUService[2,1]::send_uSbFNearest");
  EXPECT_NE(s.sendTable, CPUService_sendTable);  // a private copy that negotiation rewrites
  // Before negotiation nothing is mapped, and -1 is the mark for that. The absent-field behaviour
  // of the tests before negotiation rests on it.
  for (int32_t i = 0; i < s.tagCount; ++i)
    ASSERT_EQ(s.tagMap[i], -1) << i;
}

TEST(CpuServiceGroup, NegotiationMapsTagsAndCallIds) {
  // The argument names a call that this debugger lacks, so negotiation has one row of the send
  // table that it cannot match.
  ServicePair<> p("DirectCommand");
  ASSERT_TRUE(p.negotiate());
  // The debugger's tags are shifted by 3: the service's tag 0 is the debugger's 3, tag 10 is 13. A
  // read or write that skips the map therefore hits another field or none, instead of passing by
  // luck.
  for (int32_t i = 0; i < CPUService_TAG_COUNT; ++i)
    ASSERT_EQ(p.server->tagMap[i], i + 3) << CPUService_fieldNames[i];
  // A call without a partner keeps its row but gets id -1. The send function turns that into error
  // code 8, as CallTheDebuggerLacksGivesCode8 shows.
  EXPECT_EQ(p.server->sendTable[CPUService_CALL_DirectCommand].id, -1);
  EXPECT_EQ(p.server->sendTable[CPUService_CALL_AddReg].id, 0);
  EXPECT_EQ(p.server->sendTable[CPUService_CALL_GetCpuInfo].id, 14);  // after the lacking row
  EXPECT_EQ(p.server->receiveTable[CPUService_REQ_FAtCall].id, 24);
}

// The stand-in's answered requests leave no causality context behind: later requests would
// otherwise join the first one's chain.
TEST(CpuServiceGroup, AnsweredRequestsLeaveTheContextStackEmpty) {
  ServicePair<RecordingServer> p;
  ASSERT_TRUE(p.negotiate());
  // The stack is checked after each of two rounds, so a context left by the first request is
  // reported before the second could join it.
  for (int i = 0; i < 2; ++i) {
    // The caller owns the reply and must delete it. Only the side effect on the context stack
    // matters here, so it is dropped unread.
    delete p.debugger->request("FAtCall", [&](STPMessage &m) { p.debugger->putAddress(m, "adr", 0x8000); });
    EXPECT_TRUE(STPTransport::contextStackEmpty()) << "request " << i;
  }
}

TEST(CpuServiceGroup, RequestDecodedThroughTheTagMapAndLogged) {
  ServicePair<RecordingServer> p;
  ASSERT_TRUE(p.negotiate());
  LineLog log;
  p.server->setLog(&log);
  STPMessage *reply =
      p.debugger->request("FAtCall", [&](STPMessage &m) { p.debugger->putAddress(m, "adr", 0x8000); });
  ASSERT_NE(reply, nullptr);
  // This has to be an ASSERT: with no recorded call, the index [0] on the next line would read
  // past the end of the vector.
  ASSERT_EQ(p.server->seenAdr.size(), 1u);
  EXPECT_EQ(p.server->seenAdr[0].low, 0x8000u);
  // On the debugger side, tag() gives the number for a field it writes and peer() the number for a
  // field it reads from the service. Swapping them would look up the wrong number, since the two
  // sides number their fields differently.
  EXPECT_EQ(reply->getU4(p.debugger->peer("result")), 0xFFFFFF9Cu);
  delete reply;
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"RECV: FAtCall: adr:0x8000\n", "REPLY: FAtCall: result:0xffffff9c\n"}));
}

TEST(CpuServiceGroup, BeforeNegotiationEveryFieldIsAbsent) {
  ServicePair<RecordingServer> p;
  // Sent under the service's own tags, which it cannot map yet.
  STPMessage *reply = p.debugger->requestId(CPUService_REQ_FAtCall, [&](STPMessage &m) {
    // An address is a structure of two bare 32-bit words, low then high, written straight into the
    // buffer without field tags of their own.
    uint32_t start = m.beginStruct(CPUService_TAG_adr);
    m.buffer.putU32(0x8000);
    m.buffer.putU32(0);
    m.endStruct(start);
  });
  ASSERT_NE(reply, nullptr);
  // The handler still runs although its argument could not be found; an absent field does not
  // cause the request to be refused.
  ASSERT_EQ(p.server->seenAdr.size(), 1u);
  EXPECT_EQ(p.server->seenAdr[0].low, 0u);  // address 0, not the invalid address
  EXPECT_EQ(p.server->seenAdr[0].high, 0u);
  EXPECT_EQ(reply->getU4(CPUService_TAG_result), 0xFFFFFF9Cu);  // under the service's own tag
  delete reply;
}

TEST(CpuServiceGroup, UnknownIdsAreLoggedAndAnsweredEmpty) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  LineLog log;
  p.server->setLog(&log);
  // The service has 83 requests with ids 0 to 82, so 83 is the first id past the table and -1 the
  // one just below it. Both ends of the range check are covered.
  for (int32_t id : {83, -1}) {
    STPMessage *reply = p.debugger->requestId(id, [](STPMessage &) {});
    EXPECT_TRUE(empty_body(reply)) << id;
    delete reply;
  }
  // An unknown id gives a RECV line but no REPLY line, even though an empty reply does go back.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"RECV: CPUService_server_Impl: Received unknown message ID: 83\n",
                                      "RECV: CPUService_server_Impl: Received unknown message ID: -1\n"}));
}

TEST(CpuServiceGroup, RequestWithoutReplyRunsTheHandlerOnly) {
  ServicePair<RecordingServer> p;
  ASSERT_TRUE(p.negotiate());
  LineLog log;
  p.server->setLog(&log);
  // The final 0 asks for no reply. The call then returns null, so there is nothing to delete, and
  // the log holds the RECV line without a REPLY line after it.
  EXPECT_EQ(p.debugger->request(
                "FAtCall", [&](STPMessage &m) { p.debugger->putAddress(m, "adr", 4); }, 0),
            nullptr);
  EXPECT_EQ(p.server->seenAdr.size(), 1u);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"RECV: FAtCall: adr:0x4\n"}));
}

TEST(CpuServiceGroup, EmptyAndNullStrings) {
  ServicePair<RecordingServer> p;
  ASSERT_TRUE(p.negotiate());
  LineLog log;
  p.server->setLog(&log);
  delete p.debugger->request("CpuName", [&](STPMessage &m) {
    m.putString(p.debugger->tag("name"), nullptr);  // length 0
    m.putU4(p.debugger->tag("caseMod"), 2);
  });
  // The hook gets a null pointer and not an empty string for a text of length 0; the recording
  // hook turns that into "(null)". The log writes the same value as "".
  EXPECT_EQ(p.server->seenName, "(null)");
  EXPECT_EQ(p.server->seenCaseMod, 2u);
  // The default hook leaves its string output null: sent with length 0, logged as "".
  STPMessage *reply = p.debugger->request("GetRegularReturnReg", [](STPMessage &) {});
  ASSERT_NE(reply, nullptr);
  // A field offset other than 0 proves that the field is in the reply, while the null text in the
  // next check proves that it is empty. Either check alone would not tell an empty field from a
  // missing one.
  EXPECT_NE(reply->findField(p.debugger->peer("name")), 0u);
  EXPECT_EQ(reply->getStringRef(p.debugger->peer("name")), nullptr);
  delete reply;
  EXPECT_EQ(log.lines[0], "RECV: CpuName: name:\"\", caseMod:0x2\n");
  EXPECT_EQ(log.lines[1], "REPLY: CpuName: ret:0x1\n");
  // Two requests make four lines, a RECV and a REPLY for each. Index 3 is thus the second reply,
  // and index 2, its request line, is not checked.
  EXPECT_EQ(log.lines[3], "REPLY: GetRegularReturnReg: name:\"\", ret:0x0\n");
}

TEST(CpuServiceGroup, RecordRequestAndRecordReply) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  p.server->SetImplemented(FUNC_FAtCall);
  p.server->SetImplemented(FUNC_FAtTailCall);
  p.server->SetImplemented(82);  // ignored
  p.server->SetImplemented(-1);  // ignored
  STPMessage *reply = p.debugger->request("GetFunctionTable", [](STPMessage &) {});
  ASSERT_NE(reply, nullptr);
  uint8_t table[FUNC_MaxFunctionsForCPU];
  // The filler is neither 0 nor 1, so any entry that the reply did not fill shows up in the loop
  // at the end.
  memset(table, 0xEE, sizeof table);
  STPReadRange saved;
  // Reading is narrowed to the nested record, and the range around it is kept in saved. It must be
  // left again with the same saved range before a field outside the record is read.
  reply->enterStruct(&saved, p.debugger->peer("result"));
  reply->getArray(p.debugger->peer("implemented"), table, FUNC_MaxFunctionsForCPU, 1);
  reply->leaveStruct(&saved);
  delete reply;
  for (uint32_t i = 0; i < FUNC_MaxFunctionsForCPU; ++i)
    EXPECT_EQ(table[i], i == 1 || i == 80 ? 1 : 0) << i;
}

// ---- send functions ----

TEST(CpuServiceSend, BeforeNegotiationNothingIsSent) {
  ServicePair<> p;
  LineLog log;
  p.server->setLog(&log);
  // Both outputs start at 7 so that the zeros checked below prove that a refused send resets them
  // and does not leave the caller's old values.
  uint32_t word = 7, ret = 7;
  STPError error;
  p.server->send_GetUint32(gadr_from_u32(0x100), 1, word, ret, nullptr, &error);
  EXPECT_EQ(error.code, 3);
  EXPECT_STREQ(error.text, "Attempted send before negotiation is complete.");
  EXPECT_EQ(word, 0u);
  EXPECT_EQ(ret, 0u);
  EXPECT_TRUE(p.debugger->calls.empty());
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "SEND FAILED: GetUint32 (Attempted send before negotiation is complete.)\n"}));
  // A refused send must give back any reference and busy count it took on the way. The time-out
  // test checks the same balance for a call that did go out.
  EXPECT_EQ(p.server->getRefCount(), 1);
  EXPECT_EQ(p.server->getBusyDepth(), 0);
}

TEST(CpuServiceSend, CallTheDebuggerLacksGivesCode8) {
  ServicePair<> p("DirectCommand");
  ASSERT_TRUE(p.negotiate());
  uint32_t ret = 5;
  STPError error;
  p.server->send_DirectCommand("go", ret, nullptr, &error);
  EXPECT_EQ(error.code, 8);
  EXPECT_STREQ(error.text, "[send]: sending a message the other side does not support");
  EXPECT_EQ(ret, 0u);
  EXPECT_TRUE(p.debugger->calls.empty());
}

TEST(CpuServiceSend, UnansweredCallTimesOutWithCode7) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  // The debugger goes away only after negotiation, so the call still has a valid id. It gets past
  // the refusals with codes 3 and 8, and ends in the wait for an answer.
  p.dropDebugger();
  SteppingTick tick(1000);
  TimeoutSTPRetryHandler retry(p.serviceEnd, 10000);
  uint32_t word = 9, ret = 9;
  STPError error;
  p.server->send_GetUint32(gadr_from_u32(0x100), 1, word, ret, &retry, &error);
  EXPECT_EQ(error.code, 7);
  EXPECT_STREQ(error.text, "[awaitResponse]: reached timeout while waiting to receive response");
  // The output started at 9, so a call that timed out also clears what it was asked to fill.
  EXPECT_EQ(word, 0u);
  EXPECT_EQ(p.server->getRefCount(), 1);
  EXPECT_EQ(p.server->getBusyDepth(), 0);
}

TEST(CpuServiceSend, NumbersTravelThroughBothTagMapsAndAreLogged) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  LineLog log;
  p.server->setLog(&log);
  // These are filled by the answer function below, which captures them by reference; they hold the
  // debugger's view of the arguments once the send returns.
  gadr seen = {0, 0};
  uint32_t seenSpace = 0;
  // Answers are looked up by call name. The function reads the arguments through peer() and writes
  // results through tag(), so each number crosses one tag map on the way out and the other on the
  // way back.
  p.debugger->answers["GetUint32"] = [&](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
    seen = d.getAddress(m, "adr");
    seenSpace = m.getU4(d.peer("space"));
    reply->putU4(d.tag("word"), 0x12345678);
    reply->putU4(d.tag("ret"), 1);
  };
  uint32_t word = 0, ret = 0;
  STPError error;
  p.server->send_GetUint32(gadr_from_u32(0x2000), 3, word, ret, nullptr, &error);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(seen.low, 0x2000u);
  EXPECT_EQ(seenSpace, 3u);
  EXPECT_EQ(word, 0x12345678u);
  EXPECT_EQ(ret, 1u);
  // A call made by the service logs SEND and then RECV, whereas a request from the debugger logs
  // RECV and then REPLY.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"SEND: GetUint32: adr:0x2000, space:0x3\n",
                                                 "RECV: GetUint32: word:0x12345678, ret:0x1\n"}));
}

TEST(CpuServiceSend, AbsentReplyFieldsReadAsZero) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  // The answer arrives but holds no fields, so the call itself succeeds and just the decoding of
  // missing values is tested.
  p.debugger->answers["AdjBpAdr_Ind"] = [](DebuggerSide &, STPMessage &, STPMessage *) {};
  gadr ret;
  // The preset invalid address proves that the decoder writes the output: a missing address
  // becomes 0, not the invalid address and not the old content.
  gadr_set_invalid(&ret);
  p.server->send_AdjBpAdr_Ind(gadr_from_u32(4), ret, nullptr, nullptr);
  EXPECT_EQ(ret.low, 0u);
  EXPECT_EQ(ret.high, 0u);
}

TEST(CpuServiceSend, SymbolTextsLiveInScratchBuffers) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  p.debugger->answers["SbFAdr"] = [](DebuggerSide &d, STPMessage &, STPMessage *reply) {
    reply->putString(d.tag("ret"), "main+0x10");
  };
  p.debugger->answers["GetDnmAttributeFromName"] = [](DebuggerSide &d, STPMessage &, STPMessage *reply) {
    reply->putString(d.tag("value"), "v");
    reply->putU4(d.tag("ret"), 1);
  };
  const char *text = nullptr;
  // The text that comes back lies in a scratch buffer and is not freed here, in contrast to the
  // value further down, which the caller must free.
  p.server->send_SbFAdr(gadr_from_u32(0x10), text, nullptr, nullptr);
  ASSERT_NE(text, nullptr);
  for (int i = 0; i < 7; ++i)
    gen_scratch_strdup(8, "other");
  EXPECT_STREQ(text, "main+0x10");  // still there after seven more scratch copies
  // This result is a heap copy that belongs to the caller, hence the gen_free_fn at the end.
  char *value = nullptr;
  EXPECT_EQ(p.server->GetDnmAttributeFromName("n", 0, gadr_from_u32(0), &value), 1u);
  EXPECT_STREQ(value, "v");
  gen_free_fn(value);
}

TEST(CpuServiceSend, RecordReplyWithAListGoesIntoTheCallersRecord) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  p.debugger->answers["GetProcInfo"] = [](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
    EXPECT_EQ(m.getU1(d.peer("fGetDebugInfo")), 1);
    uint32_t rec = reply->beginStruct(d.tag("ret"));
    reply->putU4(d.tag("procHandle"), 7);
    d.putAddress(*reply, "procAdr", 0x1000);
    // The field is sent with 32 bits, but the record keeps its low byte: 0x1234 becomes 0x34.
    reply->putU4(d.tag("procSubCpu"), 0x1234);
    reply->putU4(d.tag("numStackOffsets"), 5);  // claims five, sends two
    reply->putU4(STP_FIELD_ELEMENT_COUNT, 2);   // the list's items stand in the record itself
    for (uint32_t i = 0; i < 2; ++i) {
      uint32_t e = reply->beginStruct(STP_FIELD_ELEMENT);
      d.putAddress(*reply, "procOffset", 8 * i);
      reply->putU4(d.tag("regNum"), 14 + i);
      reply->endStruct(e);
    }
    reply->endStruct(rec);
  };
  ProcInfoRecord info;
  p.server->GetProcInfo(gadr_from_u32(0x1004), info, 1);
  EXPECT_EQ(info.procHandle, 7u);
  EXPECT_EQ(info.procAdr.low, 0x1000u);
  EXPECT_EQ(info.procSubCpu, 0x34u);
  // The count follows the elements that really arrived, 2, and not the 5 that the record claimed.
  // Trusting the claim would let users of the record read entries that were not filled.
  ASSERT_EQ(info.numStackOffsets, 2u);
  // The second element has i = 1, so its offset is 8 * 1 = 8 and its register 14 + 1 = 15.
  EXPECT_EQ(info.stackOffsets[1].procOffset.low, 8u);
  EXPECT_EQ(info.stackOffsets[1].regNum, 15u);
}

TEST(CpuServiceGroup, TraceScopesBracketHandlersAndCalls) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  // With all three logs off, the events recorded below can only come from the trace scopes, which
  // therefore do not depend on logging.
  p.server->setLog(nullptr);
  p.server->setSendLog(nullptr);
  p.server->setReceiveLog(nullptr);
  StackTrace trace;
  delete p.debugger->request("Initialize", [](STPMessage &) {});  // calls GetCpuInfo inside
  // "-" closes the innermost open scope. The order shows GetCpuInfo opening and closing while
  // msg_Initialize is still open.
  EXPECT_EQ(trace.events, (std::vector<std::string>{"+CPUService[2,1]::msg_Initialize",
                                                    "+CPUService[2,1]::send_GetCpuInfo", "-", "-"}));
  trace.events.clear();
  uint32_t ret = 0;
  p.server->send_DirectCommand("x", ret, nullptr, nullptr);
  p.dropDebugger();
  SteppingTick tick(1000);
  TimeoutSTPRetryHandler retry(p.serviceEnd, 5000);
  p.server->send_DirectCommand("x", ret, &retry, nullptr);  // times out: the scope still closes
  EXPECT_EQ(trace.events, (std::vector<std::string>{"+CPUService[2,1]::send_DirectCommand", "-",
                                                    "+CPUService[2,1]::send_DirectCommand", "-"}));
}

TEST(CpuServiceGroup, RecordAndAddressLogForms) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  LineLog log;
  p.server->setLog(&log);
  // The request carries no fields, so its arguments are logged as 0. The generic answer is the
  // invalid address, which is printed with all 64 bits set.
  delete p.debugger->request("AdjBpAdr", [](STPMessage &) {});
  delete p.debugger->request("GetRegisterGroup", [](STPMessage &) {});
  delete p.debugger->request("DoubleFReal96", [](STPMessage &) {});
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{
                "RECV: AdjBpAdr: adr:0x0, slopToBegin:0x0, slopToEnd:0x0\n",
                "REPLY: AdjBpAdr: errMsg:\"\", ret:0xffffffffffffffff\n",
                "RECV: GetRegisterGroup: \n",
                "REPLY: GetRegisterGroup: registers:{count:0x0 list: fTargetEndian:0x0}, ret:0x0\n",
                "RECV: DoubleFReal96: real:{vals:0x0, 0x0, 0x0, }\n",
                "REPLY: DoubleFReal96: dbl:-1\n",
            }));
}

namespace {

// A log whose write keeps nothing; counts the lines begun on it.
class QuietLog : public STPLog {
public:
  // This answer tells the service that building lines for the log is wasted work. The test below
  // depends on it for its count of 0.
  bool writesLines() const override { return false; }
  int begun = 0;

protected:
  void writeHeader(const STPLogOriginator *) override { ++begun; }
};

// The event writer is a plain function without a pointer to test data, so it needs a global to
// reach the test's list. Null means that nothing is collected.
std::vector<std::pair<std::string, std::string>> *g_texts = nullptr;  // category, text

void keep_text(const char *category, const void *payload, int32_t kind, int32_t) {
  if (g_texts && kind == ZEBLOG_KIND_TEXT)
    g_texts->emplace_back(category ? category : "", payload ? static_cast<const char *>(payload) : "");
}

// A request answered, an unknown id and a call to the debugger, each logged on both sides.
void traffic(ServicePair<RecordingServer> &p) {
  // This request makes two lines, the unknown id one, and the call to the debugger two, which adds
  // up to the five lines expected below.
  delete p.debugger->request("FAtCall", [&](STPMessage &m) { p.debugger->putAddress(m, "adr", 0x8000); });
  delete p.debugger->requestId(83, [](STPMessage &) {});
  p.debugger->answers["GetUint32"] = [](DebuggerSide &d, STPMessage &, STPMessage *reply) {
    reply->putU4(d.tag("word"), 0x12345678);
    reply->putU4(d.tag("ret"), 1);
  };
  uint32_t word = 0, ret = 0;
  p.server->send_GetUint32(gadr_from_u32(0x2000), 3, word, ret, nullptr, nullptr);
  EXPECT_EQ(word, 0x12345678u);
}

}  // namespace

// Without a trace reader a log that writes nowhere gets no line begun; once the debugger records
// trace events, the same traffic gives it every line, as trace texts under the group's name.
TEST(CpuServiceGroup, LinesAreBuiltOnlyWhenSomeoneReadsThem) {
  ServicePair<RecordingServer> p;
  ASSERT_TRUE(p.negotiate());
  QuietLog log;
  p.server->setLog(&log);
  traffic(p);
  EXPECT_EQ(log.begun, 0);

  std::vector<std::pair<std::string, std::string>> texts;
  // The list must be in place before the writer is registered, since events may reach keep_text
  // from then on.
  g_texts = &texts;
  ZEBLogRegistration registration{};
  registration.version = 4;
  registration.event_writer = keep_text;
  OSPRY_SharedLibraryRegistrationCallbackV2(&registration);
  traffic(p);
  // The writer is reset before the pointer is cleared and before texts goes out of scope, so no
  // later event can reach a list that is gone.
  ZEBLog_TestReset();
  g_texts = nullptr;
  EXPECT_EQ(log.begun, 5);
  std::vector<std::string> lines;
  // The debugger side logs the same traffic, so the texts are filtered by the server's log name.
  // They carry no line break, unlike the lines a LineLog keeps.
  for (const auto &t : texts)
    if (t.first == p.server->getLogName())
      lines.push_back(t.second);
  EXPECT_EQ(lines, (std::vector<std::string>{"RECV: FAtCall: adr:0x8000", "REPLY: FAtCall: result:0xffffff9c",
                                             "RECV: CPUService_server_Impl: Received unknown message ID: 83",
                                             "SEND: GetUint32: adr:0x2000, space:0x3",
                                             "RECV: GetUint32: word:0x12345678, ret:0x1"}));
}
