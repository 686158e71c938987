// NonOLANService_Server as the complete object: its nine hooks answer with their own defaults,
// which differ from the generic service's for NextFrame.
#include <gtest/gtest.h>

#include "cpuservice/nonolan_server.h"

namespace {

struct LoneNonOLAN {
  STPTransport *t = new STPTransport();
  NonOLANService_Server *s = new NonOLANService_Server(t, 2, 1);
  ~LoneNonOLAN() {
    s->release();
    t->release();
  }
};

}  // namespace

TEST(NonOLANServer, HookDefaults) {
  LoneNonOLAN l;
  NonOLANService_Server &s = *l.s;
  uint32_t u = 0;
  s.msg_FAtCall(gadr_from_u32(0x100), u);
  EXPECT_EQ(u, 0xFFFFFF9Cu);
  gadr dest = {0, 0};
  s.msg_FSafeInst(gadr_from_u32(0x100), gadr_from_u32(0), gadr_from_u32(0x200), 0, dest, u, u);
  EXPECT_EQ(u, 0xFFFFFF9Cu);
  CntxRecord cntx, regcntx;
  proto_init(cntx);
  proto_init(regcntx);
  s.msg_NextFrame(cntx, regcntx, u);
  EXPECT_EQ(u, 0xFFFFFF9Cu);
  DoRegChipSpecificInput rin;
  DoRegChipSpecificOutput rout;
  s.msg_DoRegChipSpecific(rin, rout, u);
  EXPECT_EQ(u, 0xFFFFFF9Cu);
  DisassembleInput din;
  DisassembleOutput dout;
  s.msg_DisassembleOpcode(din, dout);
  EXPECT_EQ(dout.actualLength, 0xFFFFFF9Cu);
  char *message = nullptr;
  uint32_t length = 0;
  uint8_t skip = 0;
  u = 5;
  s.msg_PrintInstruction(gadr_from_u32(0x100), 0xE1A00000u, 0, message, length, skip, u);
  EXPECT_EQ(u, 0u);
  EXPECT_EQ(message, nullptr);
  char *chip = nullptr;
  uint8_t clear = 0;
  u = 5;
  s.msg_GetChipName(0, chip, clear, u);
  EXPECT_EQ(u, 0u);
  EXPECT_EQ(chip, nullptr);
  CpuRecord cpu;
  proto_init(cpu);
  u = 7;
  s.msg_InitCpu(cpu, u);
  EXPECT_EQ(u, 7u);
  ConvertAssemblyInput ain;
  ConvertAssemblyOutput aout;
  u = 5;
  s.msg_ConvertAssembly(ain, aout, u);
  EXPECT_EQ(u, 0u);
  EXPECT_EQ(aout.report, nullptr);
  EXPECT_EQ(aout.bytes, nullptr);
  EXPECT_EQ(cpusvc_currentServer, l.s);
}
