// Operations built on the call-backs: the previous instruction, stack offsets, the lowered
// return pointer, symbol starts with the hexadecimal address reader, and quiet access.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debugger_fixture.h"

namespace {

// Instructions of a fixed size sequence starting wherever asked.
struct SizedServer : CPUService_Server {
  explicit SizedServer(STPTransport *t) : CPUService_Server(t, 2, 1) {}
  std::vector<int> sizes;
  size_t next = 0;
  int InstSizeFAdr(gadr) override { return next < sizes.size() ? sizes[next++] : 0; }
};

// The debugger's procedure information and slop for every address.
void answer_proc(ServicePair<SizedServer> &p, uint32_t handle, uint32_t slop, uint32_t dbgVersion = 0,
                 uint8_t classMethod = 0, uint8_t lowered = 0) {
  p.debugger->answers["GetProcInfo"] = [=](DebuggerSide &d, STPMessage &, STPMessage *reply) {
    uint32_t rec = reply->beginStruct(d.tag("ret"));
    reply->putU4(d.tag("procHandle"), handle);
    reply->putU4(d.tag("dbgVersion"), dbgVersion);
    reply->putU1(d.tag("fIsClassMethod"), classMethod);
    reply->putU1(d.tag("fReturnPointerLowered"), lowered);
    reply->endStruct(rec);
  };
  p.debugger->answers["GetSlopToPrevInst"] = [=](DebuggerSide &d, STPMessage &, STPMessage *reply) {
    reply->putU4(d.tag("ret"), slop);
  };
}

}  // namespace

TEST(CpuServiceOps, PrevInstAdr) {
  struct Case {
    const char *what;
    uint32_t handle, slop;
    std::vector<int> sizes;
    uint32_t low;  // of the answer; 0xFFFFFFFF for the invalid address
  };
  const Case cases[] = {
      {"sizes end at adr", 1, 8, {4, 4}, 0x1004},
      {"sizes run past adr", 1, 6, {4, 4}, 0xFFFFFFFF},
      {"no slop", 1, 0, {}, 0},
      {"outside any procedure", 0, 8, {4, 4}, 0xFFFFFFFF},
      {"a size of 0", 1, 8, {4, 0}, 0xFFFFFFFF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ServicePair<SizedServer> p;
    ASSERT_TRUE(p.negotiate());
    answer_proc(p, c.handle, c.slop);
    p.server->sizes = c.sizes;
    gadr prev = p.server->PrevInstAdr(gadr_from_u32(0x1008));
    EXPECT_EQ(prev.low, c.low);
  }
}

TEST(CpuServiceOps, StackOffsetFAdr) {
  ServicePair<SizedServer> p;
  ProcInfoRecord info;
  info.procHandle = 1;
  info.procAdr = gadr_from_u32(0x1000);
  info.procEndAdr = gadr_from_u32(0x1100);
  info.numStackOffsets = 3;
  info.stackOffsets = new StackOffsetEntry[3];
  for (uint32_t i = 0; i < 3; ++i) {
    info.stackOffsets[i].procOffset = gadr_from_u32(8 * i);
    info.stackOffsets[i].stackOffset = 100 + i;
    info.stackOffsets[i].regNum = 4 + i;
  }
  uint64_t offset = 0;
  uint32_t reg = 0;
  EXPECT_TRUE(p.server->StackOffsetFAdr(&info, gadr_from_u32(0x100C), &offset, &reg));
  EXPECT_EQ(offset, 101u);
  EXPECT_EQ(reg, 5u);
  EXPECT_FALSE(p.server->StackOffsetFAdr(&info, gadr_from_u32(0x1100), &offset, &reg));  // the end
  EXPECT_EQ(offset, ~uint64_t(0));
  EXPECT_FALSE(p.server->StackOffsetFAdr(&info, gadr_from_u32(0xFFF), &offset, &reg));
  EXPECT_FALSE(p.server->StackOffsetFAdr(nullptr, gadr_from_u32(0x1000), &offset, &reg));
  info.stackOffsets[0].procOffset = gadr_from_u32(4);
  EXPECT_FALSE(p.server->StackOffsetFAdr(&info, gadr_from_u32(0x1002), &offset, &reg));  // none passed
}

TEST(CpuServiceOps, ReturnPointerLoweredNeedsTheDebuggersBits) {
  ServicePair<SizedServer> p;
  ASSERT_TRUE(p.negotiate());
  bool known = true;
  answer_proc(p, 1, 0, 36, 1, 1);
  EXPECT_FALSE(p.server->ReturnPointerLoweredFAdr(gadr_from_u32(0), &known));  // not announced
  EXPECT_FALSE(known);
  EXPECT_TRUE(p.debugger->calls.empty());
  p.server->supportBitsInProcInfoRecord = 1;
  EXPECT_TRUE(p.server->ReturnPointerLoweredFAdr(gadr_from_u32(0), &known));
  EXPECT_TRUE(known);
  answer_proc(p, 1, 0, 35, 1, 1);
  EXPECT_FALSE(p.server->ReturnPointerLoweredFAdr(gadr_from_u32(0), &known));
  EXPECT_FALSE(known);
  EXPECT_FALSE(p.server->ReturnPointerLoweredFAdr(gadr_from_u32(0), nullptr));
}

TEST(CpuServiceOps, SymbolStartFromTheNearestSymbol) {
  struct Case {
    const char *name;  // null: no answer
    uint32_t low;
  };
  const Case cases[] = {
      {"main+0x10", 0x1000 - 0x10}, {"a+0x1+0x8", 0x1000 - 8}, {"main()", 0x1000},
      {"main", 0xFFFFFFFF},         {nullptr, 0xFFFFFFFF},
  };
  for (const Case &c : cases) {
    ServicePair<SizedServer> p;
    ASSERT_TRUE(p.negotiate());
    p.debugger->answers["SbFNearest"] = [&](DebuggerSide &d, STPMessage &, STPMessage *reply) {
      reply->putString(d.tag("ret"), c.name);
    };
    EXPECT_EQ(p.server->SymbolStartFAdr(gadr_from_u32(0x1000), 1, 0, 0).low, c.low)
        << (c.name ? c.name : "(null)");
  }
}

TEST(CpuServiceOps, HexAddressReader) {
  struct Case {
    const char *text;
    char separator;
    uint32_t low, high;
    size_t consumed;
  };
  const Case cases[] = {
      {"0x10", 0, 0x10, 0, 4},
      {"0x1234_5678", 0, 0x1234, 0, 6},  // eight digits or fewer: strtoul stops at the separator
      {"0x1_89abcdef", 0, 0x89abcdef, 1, 12},
      {"0x12:3456789a", ':', 0x3456789a, 0x12, 13},
      {"0x123456789abc rest", 0, 0x56789abc, 0x1234, 14},
      {"42", 0, 42, 0, 2},
      {"0X10", 0, 0x10, 0, 4},
  };
  for (const Case &c : cases) {
    gadr a;
    const char *end = parseHexAdr64(&a, c.text, c.separator);
    EXPECT_EQ(a.low, c.low) << c.text;
    EXPECT_EQ(a.high, c.high) << c.text;
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << c.text;
  }
  gadr a = {0, 0};
  EXPECT_EQ(parseHexAdr64(&a, nullptr, 0), nullptr);
  EXPECT_TRUE(gadr_is_invalid(&a));
}

TEST(CpuServiceOps, QuietAccessIsRestored) {
  ServicePair<SizedServer> p;
  ASSERT_TRUE(p.negotiate());
  std::vector<uint32_t> sent;
  p.debugger->answers["SetQuietAccess"] = [&](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
    sent.push_back(m.getU1(d.peer("quiet")));
    reply->putU1(d.tag("ret"), sent.size() == 1 ? 0 : 1);  // the debugger was not quiet before
  };
  { QuietAccessGuard quiet(p.server, 1); }
  EXPECT_EQ(sent, (std::vector<uint32_t>{1, 0}));
  QuietAccessGuard none(nullptr, 1);  // without a server nothing is sent
}
