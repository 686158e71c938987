// ExchangeAttrs (flags read, attributes answered, service arguments) and the assembler modes.
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "debugger_fixture.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairs_of(const AttrList &list) {
  Pairs out;
  for (uint32_t i = 0; i < list.numItems; ++i)
    out.emplace_back(list.items[i].key, list.items[i].value ? list.items[i].value : "(null)");
  return out;
}

// A service with assembler modes and one attribute of its own; it records its hooks' calls.
struct ModeServer : CPUService_Server {
  explicit ModeServer(STPTransport *t) : CPUService_Server(t, 2, 1) {
    UseAsmModeFunctions();
    SetImplemented(FUNC_FAtTailCall);
  }
  void AddCpuServiceAttrs(AttrList &reply) override { reply.add("ARM_EXTRA", "x"); }
  void DeclareAsmModes() override {
    ++declared;
    SetAsmModeEntry(0, "thumb", "Thumb");
    SetAsmModeEntry(1, "reverse", "Reverse bytes");
  }
  void AsmModeChanged() override { ++changed; }
  void ProcessServiceArgs(int argc, char **argv) override {
    args.assign(argv, argv + argc);
    lastIsNull = argc == 0 || argv[argc] == nullptr;
    ++processed;
  }
  int declared = 0, changed = 0, processed = 0;
  bool lastIsNull = false;
  std::vector<std::string> args;
};

struct Lone {
  STPTransport *t = new STPTransport();
  ModeServer *s = new ModeServer(t);
  ~Lone() {
    s->release();
    t->release();
  }
  // ExchangeAttrs with the given debugger attributes; the answered attributes.
  Pairs exchange(const Pairs &debugger) {
    ExchangeAttrsInput input;
    for (const auto &kv : debugger)
      input.debuggerAttrs.add(kv.first.c_str(), kv.second.c_str());
    ExchangeAttrsOutput output;
    s->msg_ExchangeAttrs(input, output);
    return pairs_of(output.cpuServiceAttrs);
  }
};

}  // namespace

TEST(CpuServiceAttrs, BareServerAnswersTheTwelveAttributes) {
  STPTransport *t = new STPTransport();
  BareServer *s = new BareServer(t);
  ExchangeAttrsInput input;
  ExchangeAttrsOutput output;
  s->msg_ExchangeAttrs(input, output);
  EXPECT_EQ(pairs_of(output.cpuServiceAttrs), (Pairs{{"USES_SCOPE_FPUTYPE", "1"},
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
                                                     {"WANTS_EXTRATYPEINFO_IN_VALFREG", "0"}}));
  s->release();
  t->release();
}

TEST(CpuServiceAttrs, DebuggerFlagsAndTheServicesOwnAttributes) {
  Lone l;
  Pairs answer = l.exchange({{"SUPPORT_ASM_MODES", "2"},
                             {"support_generic_saved_states", "1"},
                             {"SUPPORT_BITS_IN_PROCINFORECORD", "1"},
                             {"SUPPORT_STACK_DISCONTINUITY_REASONS", "yes"}});
  EXPECT_EQ(l.s->supportAsmModes, 1);
  EXPECT_EQ(l.s->supportGenericSavedStates, 0);         // keys are case-sensitive
  EXPECT_EQ(l.s->supportStackDiscontinuityReasons, 0);  // letters read as 0
  EXPECT_EQ(l.s->supportBitsInProcInfoRecord, 1);
  ASSERT_EQ(answer.size(), 13u);
  EXPECT_EQ(answer[4], (std::pair<std::string, std::string>{"USES_ASM_MODES", "1"}));
  EXPECT_EQ(answer[10], (std::pair<std::string, std::string>{"HAS_TAILCALL_FIXES", "1"}));
  EXPECT_EQ(answer[12], (std::pair<std::string, std::string>{"ARM_EXTRA", "x"}));
  EXPECT_EQ(l.s->declared, 1);
  EXPECT_EQ(l.s->processed, 0);  // no CPU_SERVICE_ARGS
  // A second exchange that omits a flag keeps it.
  l.exchange({{"SUPPORT_ASM_MODES", "0"}});
  EXPECT_EQ(l.s->supportBitsInProcInfoRecord, 1);
  EXPECT_EQ(l.s->supportAsmModes, 0);
  EXPECT_EQ(l.s->declared, 1);
}

TEST(CpuServiceAttrs, ServiceArgumentsAreSplitWithQuotes) {
  struct Case {
    const char *value;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"-Xopt \"a b\"", {"-Xopt", "a b"}},
      {"", {}},
      {" \t one\ttwo\r\nthree ", {"one", "two", "three"}},
      {"\"say \\\"hi\\\"\" x", {"say \\\"hi\\\"", "x"}},
      {"\"open", {"open"}},
  };
  for (const Case &c : cases) {
    Lone l;
    l.exchange({{"CPU_SERVICE_ARGS", c.value}});
    EXPECT_EQ(l.s->processed, 1) << c.value;
    EXPECT_EQ(l.s->args, c.words) << c.value;
    EXPECT_TRUE(l.s->lastIsNull) << c.value;
  }
  int argc = 5;
  char **argv = nullptr;
  Lone l;
  EXPECT_EQ(splitServiceArgs(l.s, &argc, &argv), 0);  // no attribute yet
  EXPECT_EQ(argc, 0);
  EXPECT_EQ(splitServiceArgs(l.s, nullptr, &argv), 0);
}

TEST(CpuServiceAsmModes, QuerySetAndReset) {
  Lone l;
  l.exchange({{"SUPPORT_ASM_MODES", "1"}});
  const uint8_t *table = l.s->implementedTable();
  EXPECT_EQ(table[77] + table[78] + table[79], 3);
  uint32_t ret = 0;
  l.s->msg_SetAsmMode("thumb", 1, ret);
  EXPECT_EQ(ret, 1u);
  EXPECT_EQ(l.s->changed, 1);
  l.s->msg_SetAsmMode("THUMB", 1, ret);
  EXPECT_EQ(ret, 0u);
  EXPECT_EQ(l.s->changed, 1);
  // An empty or null name is the null name of the first entry not in use.
  l.s->msg_SetAsmMode("", 7, ret);
  EXPECT_EQ(ret, 1u);
  EXPECT_EQ(l.s->AsmModeValue(2), 7u);
  l.s->msg_SetAsmMode(nullptr, 8, ret);
  EXPECT_EQ(ret, 1u);
  EXPECT_EQ(l.s->AsmModeValue(2), 8u);
  EXPECT_EQ(l.s->changed, 3);
  {
    AsmModeList modes;
    l.s->msg_QueryAsmMode(modes, ret);
    EXPECT_EQ(ret, 1u);
    ASSERT_EQ(modes.count, 2u);
    EXPECT_STREQ(modes.data[0].c_name, "thumb");
    EXPECT_STREQ(modes.data[0].display_name, "Thumb");
    EXPECT_EQ(modes.data[0].value, 1u);
    EXPECT_STREQ(modes.data[1].c_name, "reverse");
  }
  l.s->msg_ResetAsmMode(ret);
  EXPECT_EQ(ret, 1u);
  EXPECT_EQ(l.s->changed, 4);
  EXPECT_EQ(l.s->AsmModeValue(0), 0u);
  EXPECT_TRUE(l.s->SetAsmModeEntry(15, "last", nullptr));
  EXPECT_FALSE(l.s->SetAsmModeEntry(16, "x", "x"));
  EXPECT_FALSE(l.s->SetAsmModeEntry(-1, "x", "x"));
}

TEST(CpuServiceAsmModes, ServiceWithoutModesAnswersAnEmptyList) {
  STPTransport *t = new STPTransport();
  BareServer *s = new BareServer(t);
  AsmModeList modes;
  uint32_t ret = 0;
  s->msg_QueryAsmMode(modes, ret);
  EXPECT_EQ(ret, 1u);
  EXPECT_EQ(modes.count, 0u);
  EXPECT_EQ(modes.data, nullptr);
  s->release();
  t->release();
}

// Through the wire: the debugger's list arrives as a list of attribute records.
TEST(CpuServiceAttrs, ExchangeThroughThePair) {
  ServicePair<ModeServer> p;
  ASSERT_TRUE(p.negotiate());
  STPMessage *reply = p.debugger->request("ExchangeAttrs", [&](STPMessage &m) {
    DebuggerSide &d = *p.debugger;
    uint32_t in = m.beginStruct(d.tag("input"));
    uint32_t list = m.beginStruct(d.tag("debuggerAttrs"));
    m.putU4(d.tag("numItems"), 1);
    m.putU4(22, 1);
    uint32_t item = m.beginStruct(23);
    m.putString(d.tag("key"), "SUPPORT_ASM_MODES");
    m.putString(d.tag("value"), "1");
    m.endStruct(item);
    m.endStruct(list);
    m.endStruct(in);
  });
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(p.server->supportAsmModes, 1);
  EXPECT_EQ(p.server->declared, 1);
  STPReadRange out, list;
  reply->enterStruct(&out, p.debugger->peer("output"));
  reply->enterStruct(&list, p.debugger->peer("cpuServiceAttrs"));
  EXPECT_EQ(reply->getU4(p.debugger->peer("numItems")), 13u);
  reply->leaveStruct(&list);
  reply->leaveStruct(&out);
  delete reply;
}
