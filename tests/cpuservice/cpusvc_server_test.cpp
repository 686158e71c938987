// CPUService_Server: the generic answers of the hooks, the handlers with rules of their own,
// Initialize with its nested GetCpuInfo call, and the call-backs' failure reports.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpuservice/cpusvc_calls.h"
#include "debugger_fixture.h"
#include "general/gen_string.h"

namespace {

// A bare server on a transport of its own (nothing is sent).
struct Lone {
  STPTransport *t = new STPTransport();
  BareServer *s = new BareServer(t);
  // The server goes first, since it was built on the transport.
  ~Lone() {
    s->release();
    t->release();
  }
};

// Hooks that a test sets by value.
struct ScriptedServer : CPUService_Server {
  explicit ScriptedServer(STPTransport *t) : CPUService_Server(t, 2, 1) {}
  int fpAnswer = 1;
  // -100 is the generic "not handled" answer; the handlers below then treat the service as one
  // without hardware floating point.
  int usesHardware = -100;
  const char *hookUsedReg = nullptr;
  int initializeCalls = 0;
  std::vector<CntxRecord> contexts;
  // The start value is neither 0 nor 1, so a hook that was not called cannot pass for either
  // answer.
  uint8_t hookSawHardwareFP = 2;
  uint32_t chipId = 99;
  int GetFPReturnInfo(ProcInfoRecord &, const char *, uint32_t, FPReturnInfoOutput &output) override {
    if (hookUsedReg)
      output.usedReg = gen_strdup(hookUsedReg);
    return fpAnswer;
  }
  int UsesHardwareFP() override { return usesHardware; }
  int CallProcedure(CallProcInput &input, CallProcOutput &) override {
    hookSawHardwareFP = input.usesHardwareFP;
    return 3;
  }
  bool Initialize(CpuRecord &) override {
    ++initializeCalls;
    return true;
  }
  int NextFrame(CntxRecord &regcntx) override {
    // The context is copied at the moment of the call, which shows what the handler had prepared
    // before the hook ran.
    contexts.push_back(regcntx);
    return 1;
  }
  int GetChipName(uint32_t id, char *&, uint8_t &) override {
    chipId = id;
    return 0;
  }
};

}  // namespace

TEST(CpuServiceServer, GenericAnswersOfABareServer) {
  Lone l;
  CPUService_Server &s = *l.s;
  uint32_t u = 0;
  gadr a = {0, 0};
  char *text = nullptr;
  // The handlers are called directly with their decoded arguments, so no message or negotiation is
  // needed to see the generic answers.
  s.msg_FAtCall(gadr_from_u32(0x100), u);
  EXPECT_EQ(u, 0xFFFFFF9Cu);
  s.msg_InstLenFAdr(gadr_from_u32(0x100), u);
  EXPECT_EQ(u, 0xFFFFFF9Cu);
  s.msg_SavePcFp(u);
  EXPECT_EQ(u, 0u);
  s.msg_AdjBpAdr(gadr_from_u32(0x100), 1, 2, text, a);
  // For handlers that return an address, "not handled" is the invalid address and not -100.
  EXPECT_TRUE(gadr_is_invalid(&a));
  EXPECT_EQ(text, nullptr);
  s.msg_RetFSp(gadr_from_u32(0x100), a);
  EXPECT_TRUE(gadr_is_invalid(&a));
  s.msg_EncodeCurrentMemorySpaceIntoAddr(gadr_from_u32(0x1234), 1, a);
  EXPECT_EQ(a.low, 0x1234u);
  uint8_t flag = 0;
  s.msg_CheckInstBreakable(5, flag);
  EXPECT_EQ(flag, 1);
  s.msg_FEpilogueCall(gadr_from_u32(0), flag);
  EXPECT_EQ(flag, 0);
  Real96Record real;
  double dbl = 0;
  s.msg_DoubleFReal96(real, dbl);
  EXPECT_EQ(dbl, -1.0);
  s.msg_Real96FDouble(2.5, real);
  for (uint32_t v : real.vals)
    EXPECT_EQ(v, 0xFFFFFFFFu);
  DisassembleInput in;
  DisassembleOutput out;
  s.msg_DisassembleOpcode(in, out);
  EXPECT_EQ(out.actualLength, 0xFFFFFF9Cu);
  CpuRecord cpu;
  proto_init(cpu);
  u = 7;
  s.msg_InitCpu(cpu, u);
  EXPECT_EQ(u, 7u);  // untouched
  // Handling a request leaves this server as the current one, through which the free cpusvc_
  // functions make their calls.
  EXPECT_EQ(cpusvc_currentServer, &s);
}

TEST(CpuServiceServer, ContextHandlersPreloadTheReplyContext) {
  STPTransport *t = new STPTransport();
  ScriptedServer *s = new ScriptedServer(t);
  CntxRecord in, out;
  in.pc = gadr_from_u32(0x40);
  in.stackDiscontinuityType = 3;
  in.stackDiscontinuityExtra = 9;
  uint32_t ret = 0;
  s->msg_NextFrame(in, out, ret);
  ASSERT_EQ(s->contexts.size(), 1u);
  EXPECT_EQ(s->contexts[0].pc.low, 0x40u);
  // The input held 3 and 9. The handler clears both discontinuity fields before the hook sees the
  // context but keeps the rest, such as pc, so the hook reports only a discontinuity of its own.
  EXPECT_EQ(s->contexts[0].stackDiscontinuityType, 0);
  EXPECT_EQ(s->contexts[0].stackDiscontinuityExtra, 0u);
  EXPECT_EQ(ret, 1u);
  char *chip = nullptr;
  uint8_t clear = 0;
  s->msg_GetChipName(7, chip, clear, ret);
  // The id 7 passed in does not reach the hook, which gets 0. The start value 99 shows that the
  // hook was really called.
  EXPECT_EQ(s->chipId, 0u);
  uint32_t opcode = 0;
  s->msg_PrintInstruction(gadr_from_u32(0), 0, 1, chip, opcode, clear, ret);
  EXPECT_EQ(cpusvc_printOpcode, 1u);
  s->release();
  t->release();
}

TEST(CpuServiceServer, FloatingPointReturnRegisters) {
  struct Case {
    const char *what;
    const char *fputype;
    int usesHardware;
    uint32_t bt;
    int hookAnswer;
    const char *hookUsedReg;
    const char *usedReg;  // null: left alone
    uint8_t isSpecialDouble;
  };
  // The text wins over the hook: "soft" gives r0 even though the hook reports hardware. With
  // "single" a float goes to s0, but a double needs the regular register r0 and is marked special.
  // A register already chosen by the hook stays as it is.
  const Case cases[] = {
      {"hard2 in capitals, double", "HARD2", -100, 11, 1, nullptr, "d0", 0},
      {"single, double", "single", -100, 11, 1, nullptr, "r0", 1},
      {"single, float", "FloatSingle", -100, 4, 1, nullptr, "s0", 0},
      {"hard, long double", "hard", -100, 30, 1, nullptr, "q0", 0},
      {"soft text", "soft", 1, 11, 1, nullptr, "r0", 1},
      {"no text, hook says hardware", nullptr, 1, 4, 1, nullptr, "s0", 0},
      {"no text, hook does not handle it", nullptr, -100, 11, 1, nullptr, "r0", 1},
      {"hook answer not 1", "hard", -100, 11, 0, nullptr, nullptr, 9},
      {"bt 0", "hard", -100, 0, 1, nullptr, nullptr, 9},
      {"hook set usedReg", "hard", -100, 11, 1, "x9", "x9", 9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    STPTransport *t = new STPTransport();
    ScriptedServer *s = new ScriptedServer(t);
    s->fpAnswer = c.hookAnswer;
    s->usesHardware = c.usesHardware;
    s->hookUsedReg = c.hookUsedReg;
    ProcInfoRecord procInfo;
    FPReturnInfoOutput output;
    output.hardwareReg = gen_strdup("s0");
    output.regularReg = gen_strdup("r0");
    output.doubleReg = gen_strdup("d0");
    output.ldoubleReg = gen_strdup("q0");
    // 9 marks a field that the handler did not write, which is what the last three cases expect.
    output.isSpecialDouble = 9;
    uint32_t ret = 0;
    s->msg_GetFPReturnInfo(procInfo, c.fputype, c.bt, output, ret);
    EXPECT_EQ(ret, static_cast<uint32_t>(c.hookAnswer));
    if (c.usedReg)
      EXPECT_STREQ(output.usedReg, c.usedReg);
    else
      EXPECT_EQ(output.usedReg, nullptr);
    EXPECT_EQ(output.isSpecialDouble, c.isSpecialDouble);
    s->release();
    t->release();
  }
}

TEST(CpuServiceServer, CallProcedureRecomputesHardwareFloatingPoint) {
  struct Case {
    uint8_t fputypeSet;
    const char *fputype;
    int usesHardware;
    uint8_t received, seen;
  };
  // With the type set, "hard" in any case gives 1 and "single" gives 0, whatever was received.
  // Without a text the hook decides, and only its answer 1 counts, not -100 or 0. With fputypeSet
  // at 0 the received value passes through.
  const Case cases[] = {
      {1, "Hard", -100, 0, 1},  {1, "single", 1, 1, 0}, {1, nullptr, 1, 0, 1},
      {1, nullptr, -100, 1, 0}, {1, nullptr, 0, 1, 0},  {0, "soft", 1, 1, 1},
  };
  for (const Case &c : cases) {
    STPTransport *t = new STPTransport();
    ScriptedServer *s = new ScriptedServer(t);
    s->usesHardware = c.usesHardware;
    CallProcInput input;
    input.fputypeSet = c.fputypeSet;
    input.fputype = c.fputype ? gen_strdup(c.fputype) : nullptr;
    input.usesHardwareFP = c.received;
    CallProcOutput output;
    uint32_t ret = 0;
    s->msg_CallProcedure(input, output, ret);
    EXPECT_EQ(s->hookSawHardwareFP, c.seen) << (c.fputype ? c.fputype : "(null)") << " " << c.usesHardware;
    EXPECT_EQ(ret, 3u);
    s->release();
    t->release();
  }
}

// ---- Initialize and the CPU-information cache ----

namespace {

void answer_cpu_info(DebuggerSide &d, STPMessage &, STPMessage *reply) {
  uint32_t rec = reply->beginStruct(d.tag("output"));
  reply->putU4(d.tag("cpuType"), 0x28);
  reply->putU4(d.tag("cpuMinorType"), 0x1D);
  reply->putU4(d.tag("cpuMinorSeries"), 7);
  reply->putU4(d.tag("cpuCoProcType"), 3);
  reply->putString(d.tag("rmtServerName"), "target");
  uint32_t core = reply->beginStruct(d.tag("coreInfo"));
  reply->putString(d.tag("name"), "core0");
  reply->putU4(d.tag("supportedAddressSize"), 4);
  // The nested structure must be closed before the record around it, or the lengths of the two
  // would not nest.
  reply->endStruct(core);
  reply->endStruct(rec);
}

}  // namespace

TEST(CpuServiceServer, InitializeAsksForTheCpuInformationFirst) {
  ServicePair<ScriptedServer> p;
  ASSERT_TRUE(p.negotiate());
  p.debugger->answers["GetCpuInfo"] = answer_cpu_info;
  // The core number comes from the server and not from the debugger's answer; it turns up as
  // armCoreNum below.
  p.server->cpuCore = 5;
  STPMessage *reply = p.debugger->request("Initialize", [&](STPMessage &m) {
    uint32_t rec = m.beginStruct(p.debugger->tag("cpu"));
    m.putU2(p.debugger->tag("PcRegNo"), 15);
    m.endStruct(rec);
  });
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->getU1(p.debugger->peer("success")), 1);
  delete reply;
  // Exactly one call went out while the debugger was still waiting for its Initialize reply, so
  // the request and the nested call do not block each other.
  EXPECT_EQ(p.debugger->calls, (std::vector<std::string>{"GetCpuInfo"}));
  EXPECT_EQ(p.server->initializeCalls, 1);
  EXPECT_EQ(p.server->cpu.PcRegNo, 15);
  EXPECT_EQ(p.server->cpuType, 0x28u);
  EXPECT_STREQ(p.server->rmtServerName, "target");
  EXPECT_STREQ(p.server->coreInfo.name, "core0");
  EXPECT_EQ(p.server->coreInfo.supportedAddressSize, 4u);
  // The arm words are filled from the same answer: cpuMinorType gives armCpuId, cpuMinorSeries
  // gives armArchClass, and cpuCoProcType gives armCoprocId.
  EXPECT_EQ(armCpuId, 0x1Du);
  EXPECT_EQ(armCoreNum, 5u);
  EXPECT_EQ(armArchClass, 7u);
  EXPECT_EQ(armCoprocId, 3u);
}

// A failed GetCpuInfo keeps the last good answer (and the arm* words); Initialize then answers
// false without calling the hook, but still keeps the cpu record.
TEST(CpuServiceServer, FailedCpuInformationCallKeepsTheCache) {
  ServicePair<ScriptedServer> p;
  ASSERT_TRUE(p.negotiate());
  p.debugger->answers["GetCpuInfo"] = answer_cpu_info;
  // This call fills the cache with a good answer; without it there would be nothing for the failed
  // call to keep.
  ASSERT_TRUE(p.server->GetCpuInfo());
  p.dropDebugger();
  SteppingTick tick(1000);
  CpuRecord cpu;
  proto_init(cpu);
  cpu.PcRegNo = 9;
  // Starting from 1 makes sure that the 0 checked below was written by the handler.
  uint8_t success = 1;
  testing::internal::CaptureStdout();
  p.server->msg_Initialize(cpu, success);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed,
            "CPUService: Error during transport -- [awaitResponse]: reached timeout while waiting to receive "
            "response\n");
  EXPECT_EQ(success, 0);
  EXPECT_EQ(p.server->initializeCalls, 0);
  // The record is stored even though Initialize fails, so the server already has the new register
  // numbers while the processor data is still the old one.
  EXPECT_EQ(p.server->cpu.PcRegNo, 9);
  EXPECT_EQ(p.server->cpuType, 0x28u);
  EXPECT_STREQ(p.server->rmtServerName, "target");
  EXPECT_EQ(armCpuId, 0x1Du);
}

// ---- call-backs ----

TEST(CpuServiceCallbacks, FailuresAreReportedOnceEachAndCode8Silently) {
  ServicePair<> p("DirectCommand");
  ASSERT_TRUE(p.negotiate());
  testing::internal::CaptureStdout();
  EXPECT_EQ(p.server->DirectCommand("x"), 0u);  // code 8 passes as success: the answer's 0
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "");
  // Code 8 is not kept as an error either: the stored transport error reads 0, so a caller that
  // looks there sees a successful call.
  EXPECT_EQ(p.server->transportError()->code, 0);

  p.dropDebugger();
  SteppingTick tick(1000);
  testing::internal::CaptureStdout();
  uint32_t word = 5;
  EXPECT_EQ(p.server->GetUint32(gadr_from_u32(0x10), 0, &word), 0u);
  SectionInfoRecord section;
  EXPECT_EQ(p.server->GetSectionInfo("text", section), 0u);
  EXPECT_EQ(p.server->DirectCommand("y"), 0u);  // still lacking: code 8, the reset answer
  printed = testing::internal::GetCapturedStdout();
  const std::string line = "CPUService: Error during transport -- [awaitResponse]: reached timeout while "
                           "waiting to receive response\n";
  // Two lines for three calls: GetUint32 and GetSectionInfo each time out and report once, while
  // DirectCommand is refused with code 8 before any wait and prints nothing.
  EXPECT_EQ(printed, line + line);
  EXPECT_EQ(word, 0u);
}

TEST(CpuServiceCallbacks, DirectCommandAnswersMinus100WhenTheCallFails) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  p.dropDebugger();
  SteppingTick tick(1000);
  testing::internal::CaptureStdout();
  // Here the debugger does know the call, so the failure is a time-out and the answer is -100. In
  // the test above the same function gives 0, because a lacking call counts as success.
  EXPECT_EQ(p.server->DirectCommand("y"), 0xFFFFFF9Cu);
  // The text is not checked, but the capture must be ended or the output of later tests would be
  // swallowed.
  testing::internal::GetCapturedStdout();
}

TEST(CpuServiceCallbacks, ValueBlocksAndMaskedResults) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  // The answer function captures this by reference, so changing it later changes the next answer
  // without a new function.
  uint32_t answeredRet = 1;
  p.debugger->answers["GetValueBlock"] = [&](DebuggerSide &d, STPMessage &, STPMessage *reply) {
    const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint32_t rec = reply->beginStruct(d.tag("result"));
    reply->putU4(d.tag("numBytes"), 10);
    reply->putCountedArray(d.tag("block"), bytes, 10, 1);
    reply->endStruct(rec);
    reply->putU4(d.tag("ret"), answeredRet);
  };
  uint8_t buffer[12];
  memset(buffer, 0xEE, sizeof buffer);
  // Two values of 4 bytes ask for 8 bytes and the debugger sends 10. The copy stops at 8, which
  // protects a caller whose buffer is exactly that long.
  EXPECT_EQ(p.server->GetValueBlock(gadr_from_u32(0), 0, 2, 4, buffer), 1u);
  EXPECT_EQ(buffer[7], 8);
  EXPECT_EQ(buffer[8], 0xEE);  // at most count * size bytes
  answeredRet = 0;
  memset(buffer, 0xEE, sizeof buffer);
  // The reply still carries the block, but with ret at 0 nothing is copied into the caller's
  // buffer.
  EXPECT_EQ(p.server->GetValueBlock(gadr_from_u32(0), 0, 2, 4, buffer), 0u);
  EXPECT_EQ(buffer[0], 0xEE);

  gadr sent = {0, 0};
  p.debugger->answers["SubCpuFTgAdr"] = [&](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
    sent = d.getAddress(m, "pProcBegin_in");
    d.putAddress(*reply, "pProcBegin_out", 0x300);
    // Only the low byte of ret counts, so 0x101 is expected to come out as 1.
    reply->putU4(d.tag("ret"), 0x101);
  };
  // A null pointer is allowed for the in and out address: the invalid address is sent in its
  // place, and the returned one has nowhere to go.
  EXPECT_EQ(cpusvc_SubCpuFTgAdr(gadr_from_u32(0x10), nullptr), 1u);
  EXPECT_TRUE(gadr_is_invalid(&sent));
  gadr begin = gadr_from_u32(0x200);
  EXPECT_EQ(p.server->SubCpuFTgAdr(gadr_from_u32(0x10), &begin), 1u);
  EXPECT_EQ(sent.low, 0x200u);
  // The same pointer carries the address both ways: 0x200 was sent and 0x300 took its place.
  EXPECT_EQ(begin.low, 0x300u);

  p.debugger->answers["GetDebugFlag"] = [](DebuggerSide &d, STPMessage &, STPMessage *reply) {
    reply->putU1(d.tag("ret"), 1);
  };
  EXPECT_TRUE(p.server->GetDebugFlag(1480));
}

TEST(CpuServiceCallbacks, GetVCntxGivesInvalidAddressesWhenTheCallFails) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  p.dropDebugger();
  SteppingTick tick(1000);
  testing::internal::CaptureStdout();
  CntxRecord c = p.server->GetVCntx();
  testing::internal::GetCapturedStdout();
  // A failed call gives invalid addresses and not 0, so a caller can tell the result from a real
  // context at address 0. Plain numbers such as psr do read as 0.
  EXPECT_TRUE(gadr_is_invalid(&c.pc));
  EXPECT_TRUE(gadr_is_invalid(&c.csa));
  EXPECT_EQ(c.psr, 0u);
}

TEST(CpuServiceCallbacks, FreeFunctionsWithoutAServerAnswerAsFailedCalls) {
  // The current server is a global shared by the tests in this program, so it is put back at the
  // end.
  CPUService_Server *saved = cpusvc_currentServer;
  cpusvc_currentServer = nullptr;
  uint32_t word = 3;
  EXPECT_EQ(cpusvc_GetUint32(gadr_from_u32(0), 0, &word), 0u);
  // Without a server the output is not touched and stays 3, whereas a call that fails on a server
  // clears it to 0.
  EXPECT_EQ(word, 3u);
  EXPECT_EQ(cpusvc_SbFAdr(gadr_from_u32(0), 0), nullptr);
  EXPECT_FALSE(cpusvc_SetQuietAccess(1));
  cpusvc_currentServer = saved;
}

TEST(CpuServiceCallbacks, ScratchResultThroughTheCurrentServer) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  p.debugger->answers["SbFStackOffset"] = [](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
    // The offset travels as 16 bits, so -8 arrives as 0x10000 - 8 = 0xFFF8.
    EXPECT_EQ(m.getU2(d.peer("offset")), 0xFFF8);
    reply->putString(d.tag("ret"), "[fp-8]");
  };
  // The free function finds its server through the global, and the text it returns is a scratch
  // copy that the caller does not free.
  EXPECT_STREQ(cpusvc_SbFStackOffset(gadr_from_u32(0), 1, -8), "[fp-8]");
}
