#include "arm/dis_cpuinfo.h"

#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "arm/arm_cpuinfo_callbacks.h"
#include "arm/arm_thumb.h"
#include "arm_fixture.h"
#include "cpuinfo/cpuinfo_fixture.h"
#include "cpuservice/cpuinfo_library.h"
#include "cpuservice/debugger_fixture.h"
#include "general/gen_capture.h"
#include "support/scoped_hook.h"

namespace {

const std::string kV7 = fake_variant_dir("v7") + "/cpu_arm.so";

// The debugger of the front end: target memory from `memory` (a block reads only when every byte
// is there), labels "lbl_<hex>", relocations, register names and the sub-CPU with procedure
// start 0x8000; what it was asked is kept.
struct FrontDebugger {
  ServicePair<> pair;
  ScopedHook<CPUService_Server *> current{cpusvc_currentServer, pair.server};
  std::map<uint32_t, uint8_t> memory;
  std::vector<std::string> asked;
  std::vector<uint32_t> fNoAddr;
  gadr procBeginSent = {0, 0};

  FrontDebugger() {
    EXPECT_TRUE(pair.negotiate());
    auto &a = pair.debugger->answers;
    a["AsmGetValueBlock"] = [this](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
      uint32_t at = d.getAddress(m, "adr").low, count = m.getU4(d.peer("count"));
      asked.push_back("read " + std::to_string(count));
      std::vector<uint8_t> bytes;
      for (uint32_t i = 0; i < count && memory.count(at + i); ++i)
        bytes.push_back(memory[at + i]);
      bool ok = bytes.size() == count;
      uint32_t rec = reply->beginStruct(d.tag("vals"));
      reply->putU4(d.tag("numBytes"), ok ? count : 0);
      reply->putCountedArray(d.tag("block"), bytes.data(), ok ? count : 0, 1);
      reply->endStruct(rec);
      reply->putU4(d.tag("ret"), ok ? 1 : 0);
    };
    a["uSbFNearest"] = [this](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
      fNoAddr.push_back(m.getU4(d.peer("fNoAddr")));
      char text[32];
      snprintf(text, sizeof text, "lbl_%x", d.getAddress(m, "adr").low);
      reply->putString(d.tag("ret"), text);
    };
    a["SubCpuFTgAdr"] = [this](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
      asked.push_back("SubCpuFTgAdr");
      procBeginSent = d.getAddress(m, "pProcBegin_in");
      d.putAddress(*reply, "pProcBegin_out", 0x8000);
      reply->putU4(d.tag("ret"), 1);
    };
    a["SubCpuFAdr_Ind"] = [this](DebuggerSide &d, STPMessage &, STPMessage *reply) {
      asked.push_back("SubCpuFAdr_Ind");
      reply->putU4(d.tag("pSubCpu"), 1);
      reply->putU4(d.tag("ret"), 1);
    };
    a["SbFRelocation"] = [](DebuggerSide &d, STPMessage &, STPMessage *reply) {
      reply->putString(d.tag("ret"), "rel");
    };
    a["SbFReg"] = [](DebuggerSide &d, STPMessage &, STPMessage *reply) {
      reply->putString(d.tag("ret"), "myreg");
    };
  }
  void put(uint32_t at, std::vector<uint8_t> bytes) {
    for (uint8_t b : bytes)
      memory[at++] = b;
  }
};

class DisCpuInfo : public ::testing::Test {
protected:
  void SetUp() override { dis_reset_for_tests(); }
  void TearDown() override { dis_reset_for_tests(); }
  // Instructions the stand-in returns, in list order.
  static void list(fake_cpuinfo_control *c, std::vector<std::pair<uint64_t, const char *>> insts,
                   int length = 4) {
    c->count = static_cast<int>(insts.size());
    for (size_t i = 0; i < insts.size(); ++i) {
      c->insts[i] = cpuinfo_inst{};
      c->insts[i].address = insts[i].first;
      c->insts[i].length = length;
      snprintf(c->text[i], sizeof c->text[i], "%s", insts[i].second);
      c->insts[i].inststr = insts[i].second ? c->text[i] : nullptr;
      c->insts[i].opcstr = c->opc[i];
    }
  }
  static const uint8_t *bytes4() {
    static const uint8_t b[4] = {0xff, 0xf7, 0xfe, 0xbf};
    return b;
  }
};

TEST_F(DisCpuInfo, OpenInstallsTheCallBacksAndTakesTheLibraryLengths) {
  ProgDirScope dir(fake_variant_dir("v7"));
  FakeCpuInfo fake(kV7);
  fake.control->init_fetch = 8;
  fake.control->init_mask = ~0xfull;
  fake.control->answers[cpuinfo_get_max_dis_length] = 6;
  ASSERT_TRUE(dis_open_cpuinfo("arm"));
  EXPECT_TRUE(dis_open_cpuinfo("arm"));
  for (int code : {3, 10, 11, 8, 2})
    EXPECT_EQ(fake.control->installs[code], 1) << code;
  EXPECT_EQ(fake.control->label_cb, &cb_label_of_adr);
  EXPECT_EQ(fake.control->subcpu_cb, &cb_subcpu_of_adr);
  EXPECT_EQ(disFetchLen, 8);
  EXPECT_EQ(disMaxInstLen, 6);
  EXPECT_EQ(disAddressMask, ~0xfull);
  EXPECT_NE(disCpuinfoEntry, nullptr);
}

TEST_F(DisCpuInfo, ARefusedInstallationLeavesTheLibraryUnused) {
  struct Case {
    const char *what;
    uint32_t refuse;
    int maxLen;
  } cases[] = {
      {"label", 1u << 3, 4},   {"relocation", 1u << 10, 4}, {"register", 1u << 11, 4},
      {"sub-CPU", 1u << 8, 4}, {"maximum", 1u << 2, 4},     {"maximum 0", 0, 0},
      {"maximum 65", 0, 65},
  };
  ProgDirScope dir(fake_variant_dir("v7"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    dis_reset_for_tests();
    FakeCpuInfo fake(kV7);
    fake.control->refuse = c.refuse;
    fake.control->answers[cpuinfo_get_max_dis_length] = c.maxLen;
    MessageCapture capture;
    EXPECT_FALSE(dis_open_cpuinfo("arm"));
    int queries = fake.control->installs[2] + fake.control->installs[3];
    EXPECT_FALSE(dis_open_cpuinfo("arm"));
    EXPECT_FALSE(dis_cpuinfo_query("arm", cpuinfo_set_big_endian, 0));
    EXPECT_EQ(fake.control->installs[2] + fake.control->installs[3], queries);
    EXPECT_EQ(disCpuinfoEntry, nullptr);
    EXPECT_EQ(dis_get_inst_default(gadr_from_u32(0x100), nullptr, 0, true), nullptr);
    EXPECT_EQ(MessageCapture::lines().size(), 1u);
  }
}

TEST_F(DisCpuInfo, CallBacksAskTheDebuggerOfTheCurrentRequest) {
  ProgDirScope dir(fake_variant_dir("v7"));
  FakeCpuInfo fake(kV7);
  FrontDebugger dbg;
  ASSERT_TRUE(dis_open_cpuinfo("arm"));
  const uint8_t *bytes = bytes4();
  const cpuinfo_inst *inst = dis_get_inst_default(gadr_from_u32(0x8010), &bytes, 4, false);
  ASSERT_NE(inst, nullptr);
  EXPECT_STREQ(inst->inststr, "word 0xfff7febf <lbl_8010> sub=1");
  EXPECT_EQ(dbg.fNoAddr, std::vector<uint32_t>{1});
  EXPECT_TRUE(gadr_is_invalid(&dbg.procBeginSent));
  EXPECT_EQ(fake.control->last_proc_start, 0x8000u);
  EXPECT_STREQ(cb_relocation_of_adr(0x10, 0), "rel");
  EXPECT_STREQ(cb_reg_symbol(0x10, 0, 3), "myreg");
  EXPECT_EQ(cb_subcpu_of_adr(0x10, 0, nullptr), 1);
}

TEST_F(DisCpuInfo, TheServiceCallBacksTakeOverLabelsAndInstructionSets) {
  ProgDirScope dir(fake_variant_dir("v7"));
  FakeCpuInfo fake(kV7);
  FrontDebugger dbg;
  arm_install_cpuinfo_callbacks();
  EXPECT_EQ(fake.control->label_cb, &arm_cpuinfo_label_cb);
  EXPECT_EQ(fake.control->subcpu_cb, &arm_cpuinfo_subcpu_cb);
  const uint8_t *bytes = bytes4();
  const cpuinfo_inst *inst = dis_get_inst_default(gadr_from_u32(0x8010), &bytes, 4, false);
  ASSERT_NE(inst, nullptr);
  EXPECT_STREQ(inst->inststr, "word 0xfff7febf <lbl_8010> sub=1");
  EXPECT_EQ(dbg.fNoAddr, std::vector<uint32_t>{0});
  EXPECT_EQ(dbg.asked, std::vector<std::string>{"SubCpuFAdr_Ind"});
  EXPECT_EQ(fake.control->last_proc_start, ~0ull);
}

TEST_F(DisCpuInfo, ServiceCallBacksWithoutALibraryInstallNothing) {
  LibraryDir empty;
  ProgDirScope dir(empty.dir);
  MessageCapture capture;
  arm_install_cpuinfo_callbacks();
  arm_install_cpuinfo_callbacks();
  EXPECT_EQ(MessageCapture::lines().size(), 1u);  // the missing library, once
}

TEST_F(DisCpuInfo, CallBacksWithoutARequestCallNothing) {
  ASSERT_EQ(cpusvc_currentServer, nullptr);
  uint64_t start = 7;
  EXPECT_EQ(cb_label_of_adr(0x10, 0), nullptr);
  EXPECT_EQ(cb_relocation_of_adr(0x10, 0), nullptr);
  EXPECT_EQ(cb_reg_symbol(0x10, 0, 3), nullptr);
  EXPECT_EQ(cb_subcpu_of_adr(0x10, 0, &start), 0);
  EXPECT_EQ(start, 7u);
  EXPECT_EQ(arm_cpuinfo_label_cb(0x10, 0), nullptr);
  EXPECT_EQ(arm_cpuinfo_subcpu_cb(0x10, 0, &start), 0);
}

TEST_F(DisCpuInfo, LastListIsReusedAndAnswersArePickedByMaskedAddress) {
  ProgDirScope dir(fake_variant_dir("v7"));
  FakeCpuInfo fake(kV7);
  fake.control->init_mask = ~1ull;  // the library does not see bit 0
  ASSERT_TRUE(dis_open_cpuinfo("arm"));
  list(fake.control, {{0x100, "one"}, {0x104, "two"}, {0x108, "three"}});
  struct Case {
    uint32_t address;
    bool useLast;
    const char *text;  // null: not found
    int calls;         // disassemble calls so far
    uint32_t seen;     // address the library was given last
  } cases[] = {
      {0x101, false, "one", 1, 0x100}, {0x104, true, "two", 1, 0x100},   {0x109, true, "three", 1, 0x100},
      {0x104, false, "two", 2, 0x104}, {0x10c, true, nullptr, 3, 0x10c},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.address);
    const uint8_t *bytes = bytes4();
    const cpuinfo_inst *inst = dis_get_inst_default(gadr_from_u32(c.address), &bytes, 4, c.useLast);
    EXPECT_STREQ(inst ? inst->inststr : nullptr, c.text);
    EXPECT_EQ(fake.control->disassemble_calls, c.calls);
    EXPECT_EQ(fake.control->last_lo, c.seen);
  }
}

TEST_F(DisCpuInfo, InstructionsWithoutTextOrWithBadLengthsAreNotFound) {
  ProgDirScope dir(fake_variant_dir("v7"));
  FakeCpuInfo fake(kV7);
  ASSERT_TRUE(dis_open_cpuinfo("arm"));
  for (int length : {0, -4, 65, 64}) {
    SCOPED_TRACE(length);
    list(fake.control, {{0x100, "text"}}, length);
    const uint8_t *bytes = bytes4();
    EXPECT_EQ(dis_get_inst_default(gadr_from_u32(0x100), &bytes, 4, false) != nullptr, length == 64);
  }
  list(fake.control, {{0x100, nullptr}, {0x100, "second"}});
  const uint8_t *bytes = bytes4();
  const cpuinfo_inst *inst = dis_get_inst_default(gadr_from_u32(0x100), &bytes, 4, false);
  EXPECT_STREQ(inst ? inst->inststr : nullptr, "second");
}

TEST_F(DisCpuInfo, BytesAreReadWhenTheCallerHasNone) {
  ProgDirScope dir(fake_variant_dir("v7"));
  FakeCpuInfo fake(kV7);
  FrontDebugger dbg;
  dbg.put(0x200, {0x11, 0x22});  // 2 of 4 bytes readable
  ASSERT_TRUE(dis_open_cpuinfo("arm"));
  const cpuinfo_inst *inst = dis_get_inst_default(gadr_from_u32(0x200), nullptr, 0, false);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(fake.control->last_length, 2u);
  EXPECT_EQ(fake.control->last_bytes[0], 0x11);
  EXPECT_EQ(fake.control->last_bytes[1], 0x22);
  EXPECT_EQ(dbg.asked[0], "read 4");

  const uint8_t *bytes = nullptr;
  uint32_t length = 4;
  EXPECT_STREQ(read_opcode(gadr_from_u32(0x300), &bytes, &length), "Error reading opcode: No access");
  int calls = fake.control->disassemble_calls;
  EXPECT_EQ(dis_get_inst_default(gadr_from_u32(0x300), nullptr, 0, false), nullptr);
  EXPECT_EQ(fake.control->disassemble_calls, calls);
}

TEST_F(DisCpuInfo, AnEntryGetsTheByteOrderAndProcessorFirst) {
  ProgDirScope dir(fake_variant_dir("v7"));
  FakeCpuInfo fake(kV7);
  ScopedHook<uint32_t> cpu(armCpuId, 48);
  ScopedHook<uint32_t> coproc(armCoprocId, 3);  // for "v850" libraries only
  cpuinfo_entry *entry = load_cpuinfo_library("arm");
  ASSERT_NE(entry, nullptr);
  const uint8_t *bytes = bytes4();
  ASSERT_NE(dis_get_inst(entry, gadr_from_u32(0x100), &bytes, 4, false), nullptr);
  EXPECT_EQ(fake.control->installs[cpuinfo_set_big_endian], 1);
  EXPECT_EQ(fake.control->last_value[cpuinfo_set_big_endian], 0);
  EXPECT_EQ(fake.control->last_value[cpuinfo_set_talvo_cpu_id], 48);
  EXPECT_EQ(fake.control->installs[cpuinfo_set_talvo_coproc_id], 0);
  const uint8_t options[CPUINFO_OPTION_BYTES] = {1, 1, 1, 1};
  EXPECT_EQ(memcmp(fake.control->last_options, options, sizeof options), 0);
}

TEST_F(DisCpuInfo, OnlyAV850EntryGetsTheCoprocessor) {
  LibraryDir lib;
  lib.put("v7", "cpu_v850.so");
  ProgDirScope dir(lib.dir);
  FakeCpuInfo fake(lib.dir + "/cpu_v850.so");
  ScopedHook<uint32_t> coproc(armCoprocId, 3);
  cpuinfo_entry *entry = load_cpuinfo_library("v850");
  ASSERT_NE(entry, nullptr);
  const uint8_t *bytes = bytes4();
  dis_get_inst(entry, gadr_from_u32(0x100), &bytes, 4, false);
  EXPECT_EQ(fake.control->last_value[cpuinfo_set_talvo_coproc_id], 3);
}

TEST_F(DisCpuInfo, TextFunctions) {
  ProgDirScope dir(fake_variant_dir("v7"));
  FakeCpuInfo fake(kV7);
  FrontDebugger dbg;
  dbg.put(0x100, {1, 2, 3, 4});
  ScopedHook<uint32_t> column(cpusvc_printOpcode, 1);
  list(fake.control, {{0x100, "add r0, r1"}});
  snprintf(fake.control->opc[0], FAKE_TEXT, "01020304");
  fake.control->insts[0].extra = 77;
  const char *line = nullptr;
  int length = 0;
  uintptr_t extra = 0;
  EXPECT_EQ(dis_format_inst("arm", gadr_from_u32(0x100), &line, &length, &extra, false), 1);
  EXPECT_STREQ(line, "01020304  add r0, r1");
  EXPECT_EQ(length, 4);
  EXPECT_EQ(extra, 77u);
  // No instruction at the address: the bytes from the last to the first, or "??" unreadable.
  EXPECT_EQ(dis_format_inst("arm", gadr_from_u32(0x102), &line, &length, nullptr, false), 1);
  EXPECT_STREQ(line, "????0403      <disassembly unavailable>");
  const char *opc = nullptr, *text = nullptr;
  EXPECT_TRUE(
      dis_inst_strings(nullptr, gadr_from_u32(0x101), nullptr, 0, &opc, &text, &length, nullptr, false));
  EXPECT_STREQ(opc, "");
  EXPECT_STREQ(text, "<disassembly unavailable>");
  EXPECT_EQ(length, 4);
  ASSERT_TRUE(
      dis_inst_strings(nullptr, gadr_from_u32(0x100), nullptr, 0, &opc, &text, &length, &extra, true));
  EXPECT_STREQ(text, "add r0, r1");
}

TEST_F(DisCpuInfo, LineWithoutALibrary) {
  LibraryDir empty;
  ProgDirScope dir(empty.dir);
  MessageCapture capture;
  FrontDebugger dbg;
  dbg.put(0x100, {1, 2, 3, 4});
  const char *line = nullptr;
  int length = 0;
  {
    ScopedHook<uint32_t> column(cpusvc_printOpcode, 1);
    dis_format_inst("arm", gadr_from_u32(0x100), &line, &length, nullptr, false);
    EXPECT_STREQ(line,
                 "01020304    <disassembly unavailable> (cpu_arm.so: cannot initialize shared object file)");
    dis_format_inst("arm", gadr_from_u32(0x200), &line, &length, nullptr, false);
    EXPECT_STREQ(line,
                 "????????    <disassembly unavailable> (cpu_arm.so: cannot initialize shared object file)");
  }
  dis_format_inst("arm", gadr_from_u32(0x100), &line, &length, nullptr, false);
  EXPECT_STREQ(line, "<disassembly unavailable> (cpu_arm.so: cannot initialize shared object file)");
  EXPECT_EQ(length, 4);
  EXPECT_EQ(MessageCapture::lines().size(), 1u);
}

TEST_F(DisCpuInfo, DecodersPrintTheLibraryText) {
  ProgDirScope dir(fake_variant_dir("v7"));
  FakeCpuInfo fake(kV7);
  FakeDebugger arm;
  ScopedDecoder scope(&arm, 0, true);
  armCpuInfoTextFn = arm_library_inst_text;
  list(fake.control, {{0x8000, "add r0, r1, #0x1f <lbl_x>"}});
  EXPECT_EQ(arm_text(0xe281001f, 0x8000), "ADD" + std::string(13, ' ') + "R0, R1, #0x1F <lbl_x>");
  EXPECT_EQ(fake.control->last_length, 4u);
  // A 32-bit Thumb instruction reaches the library in memory order.
  fake.control->count = 0;
  char buf[256];
  ArmOut out = arm_out_make(buf, sizeof buf);
  EXPECT_EQ(thumb_disassemble(0x9000, 1, &out, 0xbffef7ff), 4);
  const uint8_t memoryOrder[4] = {0xff, 0xf7, 0xfe, 0xbf};
  EXPECT_EQ(memcmp(fake.control->last_bytes, memoryOrder, 4), 0);
  EXPECT_EQ(std::string(buf).substr(0, 5), "WORD ");
}

}  // namespace
