#include "arm/arm_debugger.h"

static ArmDebugger *g_debugger;

ArmDebugger *arm_debugger(void) { return g_debugger; }

ArmDebugger *arm_set_debugger(ArmDebugger *debugger) {
  ArmDebugger *previous = g_debugger;
  g_debugger = debugger;
  return previous;
}

uint32_t arm_dbg_get_uint32(uint32_t address, uint32_t *word) {
  return g_debugger ? g_debugger->AsmGetUint32(address, word) : 0;
}

const char *arm_dbg_nearest(uint32_t address) {
  return g_debugger ? g_debugger->SbFNearest(address, 1, 1, 0) : nullptr;
}

const char *arm_dbg_reg_name(uint32_t pc, uint32_t reg) {
  return g_debugger ? g_debugger->SbFReg(pc, reg) : nullptr;
}
