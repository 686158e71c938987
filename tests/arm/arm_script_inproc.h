// The scripted debugger on the in-process debugger side of the CPU service tests: every call of
// the catalogue goes to the script, which reads and writes the fields by name through the
// debugger side's tags. The script is borrowed and must outlive the debugger side's use of it.
#pragma once
#include "arm_script.h"
#include "cpuservice/debugger_fixture.h"

// Routes every call the debugger side receives to script.
void arm_script_install(DebuggerSide &debugger, ArmScript &script);

#include "arm/arm_debugger.h"
#include "arm/arm_service.h"

// An ARM service made the way its factory makes one.
struct ScriptedArmServer : ARMService_Server {
  explicit ScriptedArmServer(STPTransport *t) : CPUService_Server(t, 2, 1), ARMService_Server(t, 2, 1) {}
};

// A negotiated ARM service whose debugger is a script. Restores the decoders' debugger seam,
// which the server replaces, and the process-wide instruction-set override.
struct ArmScriptPair {
  ArmDebugger *savedDebugger = arm_debugger();
  ArmScript script;
  ServicePair<ScriptedArmServer> pair;
  ScriptedArmServer *server = pair.server;
  ArmScriptPair() {
    arm_script_install(*pair.debugger, script);
    EXPECT_TRUE(pair.negotiate());
    script.log.clear();
  }
  ~ArmScriptPair() {
    arm_set_debugger(savedDebugger);
    subCpuOverride = -1;
    fSkipCaching = false;
  }
  ArmScriptPair(const ArmScriptPair &) = delete;
  ArmScriptPair &operator=(const ArmScriptPair &) = delete;
};
