// ConvertFloat: the word order of floating-point images between the host and the target's
// registers or memory, for each kind of FPU, byte order and type.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arm_server_fixture.h"

namespace {

const uint32_t kWords[8] = {0x11111111, 0x22222222, 0x33333333, 0x44444444,
                            0x55555555, 0x66666666, 0x77777777, 0x88888888};

// What ConvertFloat did to the words: "-" nothing, "01" words 0 and 1 exchanged, "01 23" both
// pairs exchanged; anything else is shown as the words.
std::string what_happened(const CharBuffer &out) {
  uint32_t w[8];
  memcpy(w, out.buffer, sizeof w);
  auto is = [&](std::vector<int> order) {
    for (int i = 0; i < 8; ++i)
      if (w[i] != kWords[order[i]])
        return false;
    return true;
  };
  if (is({0, 1, 2, 3, 4, 5, 6, 7}))
    return "-";
  if (is({1, 0, 2, 3, 4, 5, 6, 7}))
    return "01";
  if (is({1, 0, 3, 2, 4, 5, 6, 7}))
    return "01 23";
  char text[96];
  snprintf(text, sizeof text, "%x %x %x %x %x %x %x %x", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
  return text;
}

// The debugger's "scope.double_hl" (absent when null), checked to be asked for in scope 1
// without an address.
void answer_double_hl(DebuggerSide &debugger, const char *value) {
  debugger.answers["GetDnmAttributeFromName"] = [value](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
    EXPECT_STREQ(m.getStringRef(d.peer("name")), "scope.double_hl");
    EXPECT_EQ(m.getU4(d.peer("scope")), 1u);
    gadr adr = d.getAddress(m, "adr");
    EXPECT_TRUE(gadr_is_invalid(&adr));
    reply->putString(d.tag("value"), value);
    reply->putU4(d.tag("ret"), value ? 1 : 0);
  };
}

std::string convert(ARMService_Server &server, int32_t bt, uint32_t cb, bool isRegister,
                    const char *fputype) {
  ConvertFloatInput input;
  input.bt = bt;
  input.cb = cb;
  input.isRegister = isRegister;
  input.fputype = fputype ? strdup(fputype) : nullptr;
  memcpy(input.values.buffer, kWords, sizeof kWords);
  ConvertFloatOutput output;
  EXPECT_EQ(server.ConvertFloat(input, output), 1);
  free(input.fputype);
  input.fputype = nullptr;
  return what_happened(output.values);
}

}  // namespace

TEST(ArmConvertFloat, WordOrderPerTypeFpuAndByteOrder) {
  struct Case {
    int32_t bt;
    uint32_t cb;
    bool reg, bigEndian;
    const char *fputype;
    const char *doubleHl;
    uint32_t rmtOsType;
    const char *expect;
  } cases[] = {
      // Doubles with hardware FP: a register image keeps host order; a memory image is
      // exchanged only between host and target byte order, which cancels here.
      {11, 8, true, false, "hard", nullptr, 0, "-"},
      {11, 8, true, true, "hard", nullptr, 0, "-"},
      {11, 8, true, true, "HARD2", nullptr, 0, "-"},
      {11, 8, false, true, "hard", nullptr, 0, "-"},
      // Soft FP: a big-endian register pair holds the high word first.
      {11, 8, true, true, "soft", nullptr, 0, "01"},
      {11, 8, true, false, "soft", nullptr, 0, "-"},
      {11, 8, false, true, "soft", nullptr, 0, "-"},
      {11, 8, false, false, "soft", nullptr, 0, "-"},
      // High word first by the debugger's word or the remote OS: always for registers, on a
      // little-endian target for memory.
      {11, 8, true, false, "soft", "1", 0, "01"},
      {11, 8, false, false, "soft", "1", 0, "01"},
      {11, 8, false, true, "soft", "1", 0, "-"},
      {11, 8, true, false, "soft", nullptr, 1, "01"},
      {11, 8, false, false, "soft", "10", 0, "-"},
      {11, 8, true, false, "hard", "1", 1, "-"},
      // Types 20, 24 and 38 ignore the register flag; 24 has four words.
      {20, 8, true, true, "soft", "1", 0, "01"},
      {20, 8, true, false, "soft", "1", 0, "-"},
      {24, 16, false, false, "soft", "1", 0, "01 23"},
      {24, 16, false, true, "soft", "1", 0, "01 23"},
      {24, 16, true, true, "soft", nullptr, 0, "01 23"},
      {24, 16, true, false, "hard", nullptr, 0, "-"},
      {38, 8, true, true, "hard", nullptr, 0, "01"},
      {38, 8, true, false, "soft", "1", 0, "01"},
      // Shorter than a double: copied as it is.
      {11, 4, true, true, "soft", nullptr, 0, "-"},
  };
  ArmRegsPair p;
  for (const Case &c : cases) {
    answer_double_hl(p.debugger, c.doubleHl);
    p.server.cpuEndian = c.bigEndian;
    p.server.rmtOsType = c.rmtOsType;
    EXPECT_EQ(convert(p.server, c.bt, c.cb, c.reg, c.fputype), c.expect)
        << "bt " << c.bt << " reg " << c.reg << " big " << c.bigEndian << " " << c.fputype << " hl "
        << (c.doubleHl ? c.doubleHl : "-") << " os " << c.rmtOsType;
  }
}

// Without a named FPU type the service's own UsesHardwareFP decides; its "not handled" counts
// as hardware from coprocessor type 2 on.
struct FpuServer : ArmServer {
  explicit FpuServer(STPTransport *t) : CPUService_Server(t, 2, 1), ArmServer(t) {}
  int usesHardware = -100;
  int UsesHardwareFP() override { return usesHardware; }
};

TEST(ArmConvertFloat, WithoutAnFpuTypeTheServiceDecides) {
  struct Case {
    int usesHardware;
    uint32_t coProcType;
    const char *expect;  // a big-endian register double: "-" hardware, "01" software
  } cases[] = {
      {1, 0, "-"}, {0, 5, "01"}, {-100, 2, "-"}, {-100, 3, "-"}, {-100, 1, "01"}, {-100, 0, "01"},
  };
  ArmRegsPairOf<FpuServer> p;
  answer_double_hl(p.debugger, nullptr);
  p.server.cpuEndian = 1;
  for (const Case &c : cases) {
    p.server.usesHardware = c.usesHardware;
    p.server.cpuCoProcType = c.coProcType;
    EXPECT_EQ(convert(p.server, 11, 8, true, nullptr), c.expect) << c.usesHardware << " " << c.coProcType;
  }
}

TEST(ArmConvertFloat, OnlyTheFirst32BytesAreAnImage) {
  ArmRegsPair p;
  answer_double_hl(p.debugger, nullptr);
  ConvertFloatInput input;
  input.bt = 11;
  input.cb = 8;
  memset(input.values.buffer, 0x5a, sizeof input.values.buffer);
  ConvertFloatOutput output;
  ASSERT_EQ(p.server.ConvertFloat(input, output), 1);
  for (size_t i = 0; i < sizeof output.values.buffer; ++i)
    EXPECT_EQ(output.values.buffer[i], i < 32 ? 0x5a : 0) << i;
}

TEST(ArmConvertFloat, ConvertBeforeStoreAsksForNoConversion) {
  ArmRegsPair p;
  for (uint32_t bt : {11u, 20u, 24u})
    EXPECT_EQ(p.server.ConvertBeforeStore(bt, 8, 0), 0);
}
