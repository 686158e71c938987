// The scripted debugger on the in-process debugger side of the CPU service tests: every call of
// the catalogue goes to the script, which reads and writes the fields by name through the
// debugger side's tags. The script is borrowed and must outlive the debugger side's use of it.
#pragma once
#include "arm/arm_inst.h"
#include "arm_server_fixture.h"
#include "host/arm_target_model.h"

// Routes every call the debugger side receives to script.
void arm_script_install(DebuggerSide &debugger, ArmTargetModel &script);

// The scripted pair's service (the benchmarks derive from it by this name).
using ScriptedArmServer = ArmServer;

// A negotiated ARM service whose debugger is a script. Starts from a reset decoded record (the
// hooks reuse a record of the same address) and restores the decoders' debugger seam, which the
// server replaces, and the process-wide instruction-set state.
struct ArmScriptPair {
  SavedArmDebugger savedDebugger;
  ArmTargetModel script;
  ServicePair<ScriptedArmServer> pair;
  ScriptedArmServer *server = pair.server;
  ArmScriptPair() {
    arm_inst_reset(&armDecodedInst);
    arm_script_install(*pair.debugger, script);
    EXPECT_TRUE(pair.negotiate());
    script.log.clear();
  }
  ~ArmScriptPair() {
    subCpuOverride = -1;
    fSkipCaching = false;
  }
  ArmScriptPair(const ArmScriptPair &) = delete;
  ArmScriptPair &operator=(const ArmScriptPair &) = delete;
};
