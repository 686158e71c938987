// The decoders' one road to the debugger: the few call-backs they need (target word read, nearest
// symbol, symbolic register name) behind a small interface. The ARM service implements it over its
// debugger calls; tests and benchmarks install a fake. The installed object is borrowed, not owned.
// With none installed every call fails: reads answer 0 and texts are null.
//
// Addresses are 32-bit target addresses (the high word of the debugger's address is 0). Texts a
// call returns belong to the implementation and stay valid at least until the next call.
#pragma once
#include <stdint.h>

class ArmDebugger {
public:
  virtual ~ArmDebugger() = default;
  // 1 when the word at address was read into *word; anything else is a failure.
  virtual uint32_t AsmGetUint32(uint32_t address, uint32_t *word) = 0;
  // The nearest symbol's text for an address; null or "" when there is none.
  virtual const char *SbFNearest(uint32_t address, uint32_t fText, uint32_t fData, uint32_t fProcOnly) = 0;
  // The symbolic name of a debugger register number at pc; null or "" when there is none.
  virtual const char *SbFReg(uint32_t pc, uint32_t reg) = 0;
};

// The installed call-backs, or null.
ArmDebugger *arm_debugger(void);
// Installs call-backs (null removes them); returns the previous ones.
ArmDebugger *arm_set_debugger(ArmDebugger *debugger);

// The three calls through the installed object, failing as described when there is none.
uint32_t arm_dbg_get_uint32(uint32_t address, uint32_t *word);
const char *arm_dbg_nearest(uint32_t address);  // fText 1, fData 1, fProcOnly 0
const char *arm_dbg_reg_name(uint32_t pc, uint32_t reg);
