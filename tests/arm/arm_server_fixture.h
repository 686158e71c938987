// An ARM service on one end of an in-process pair with the CPU service tests' scripted debugger
// on the other, and a register file that the debugger answers from. The decoders' debugger seam,
// which every new server replaces, is restored when the pair goes.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "arm/arm_debugger.h"
#include "arm/arm_service.h"
#include "cpuservice/debugger_fixture.h"

struct ArmServer : ARMService_Server {
  explicit ArmServer(STPTransport *t) : CPUService_Server(t, 2, 1), ARMService_Server(t, 2, 1) {}
};

// Restores the decoders' installed debugger.
struct SavedArmDebugger {
  ArmDebugger *saved = arm_debugger();
  ~SavedArmDebugger() { arm_set_debugger(saved); }
};

// The debugger's registers of the innermost frame: GetReg_Ind answers 1 with the value for a
// number in `regs` and 0 otherwise (a number in `readOnly` also refuses PutReg_Ind);
// SetQuietAccess keeps the debugger's setting and answers the previous one. Every register call
// is logged with the quiet setting in force: "get 13 quiet", "put 528=0x1 loud", "MultiSetCntx".
struct RegisterFile {
  std::map<uint16_t, uint32_t> regs;
  std::set<uint16_t> readOnly;
  bool quiet = false;
  std::vector<std::string> log;

  void install(DebuggerSide &debugger) {
    debugger.answers["GetReg_Ind"] = [this](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
      uint16_t reg = m.getU2(d.peer("reg"));
      note("get", reg, nullptr);
      EXPECT_EQ(m.getU4(d.peer("savedStateLevel")), 0u);
      auto it = regs.find(reg);
      reply->putU4(d.tag("val"), it == regs.end() ? 0 : it->second);
      reply->putU4(d.tag("ret"), it == regs.end() ? 0 : 1);
    };
    debugger.answers["PutReg_Ind"] = [this](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
      uint16_t reg = m.getU2(d.peer("reg"));
      uint32_t val = m.getU4(d.peer("val"));
      note("put", reg, &val);
      bool ok = regs.count(reg) && !readOnly.count(reg);
      if (ok)
        regs[reg] = val;
      reply->putU4(d.tag("ret"), ok ? 1 : 0);
    };
    debugger.answers["SetQuietAccess"] = [this](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
      bool previous = quiet;
      quiet = m.getU1(d.peer("quiet")) != 0;
      reply->putU1(d.tag("ret"), previous ? 1 : 0);
    };
    debugger.answers["MultiSetCntx"] = [this](DebuggerSide &d, STPMessage &, STPMessage *reply) {
      log.push_back("MultiSetCntx");
      reply->putU4(d.tag("ret"), 1);
    };
  }

private:
  void note(const char *what, uint16_t reg, const uint32_t *val) {
    char line[64];
    if (val)
      snprintf(line, sizeof line, "%s %u=0x%x %s", what, reg, *val, quiet ? "quiet" : "loud");
    else
      snprintf(line, sizeof line, "%s %u %s", what, reg, quiet ? "quiet" : "loud");
    log.push_back(line);
  }
};

// A negotiated ARM service whose debugger answers from `file`; its cpu record names r11 as the
// frame pointer, as the debugger's Initialize would.
template <typename Server = ArmServer> struct ArmRegsPairOf {
  SavedArmDebugger savedDebugger;
  ServicePair<Server> pair;
  RegisterFile file;
  Server &server = *pair.server;
  DebuggerSide &debugger = *pair.debugger;
  ArmRegsPairOf() {
    EXPECT_TRUE(pair.negotiate());
    file.install(debugger);
    server.cpu.FpRegNo = 11;
  }
};
using ArmRegsPair = ArmRegsPairOf<>;
