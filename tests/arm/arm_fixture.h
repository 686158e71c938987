// Test stand-ins for the A32 decoder: a fake debugger with a symbol and register-name table and a
// memory map, and a scoped set-up that installs it with a core number, the library switch and the
// opcode column, restoring everything afterwards.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <map>
#include <string>

#include "arm/arm_debugger.h"
#include "arm/arm_disasm.h"
#include "arm/arm_inst.h"
#include "arm/arm_regtext.h"
#include "arm/arm_target.h"
#include "arm/arm_thumb.h"

class FakeDebugger : public ArmDebugger {
public:
  std::map<uint32_t, uint32_t> memory;
  std::map<uint32_t, std::string> symbols;   // exact addresses
  std::map<uint32_t, std::string> regNames;  // debugger register number -> name
  bool symbolFallback = true;                // unknown address -> "sym_<hex>"
  int nearestCalls = 0;
  std::string symbolText;

  uint32_t AsmGetUint32(uint32_t address, uint32_t *word) override {
    auto it = memory.find(address);
    if (it == memory.end())
      return 0;
    *word = it->second;
    return 1;
  }
  const char *SbFNearest(uint32_t address, uint32_t, uint32_t, uint32_t) override {
    ++nearestCalls;
    auto it = symbols.find(address);
    if (it != symbols.end())
      symbolText = it->second;
    else if (symbolFallback) {
      char buf[20];
      snprintf(buf, sizeof buf, "sym_%x", address);
      symbolText = buf;
    } else
      return nullptr;
    return symbolText.c_str();
  }
  const char *SbFReg(uint32_t, uint32_t reg) override {
    auto it = regNames.find(reg);
    return it == regNames.end() ? nullptr : it->second.c_str();
  }
};

// Installs a debugger and the decoder settings for one test; the destructor restores them.
class ScopedDecoder {
  // Completes switch initialization once so that the library switch can be set and read.
  static ArmDebugger *init_switches(ArmDebugger *debugger) {
    static bool done = [] {
      char name[] = "arm_tests";
      char *argv[] = {name, nullptr};
      int argc = 1;
      ZSwitch_ProcessArgs(&argc, argv);
      return true;
    }();
    (void)done;
    return debugger;
  }

  static ZSwitch *switch_record() { return arm_use_instruction_table_switch()->real_switch_ptr; }
  // A runtime change of a switch that was read warns; tests change it on purpose.
  static void set_switch(int value) {
    switch_record()->used = 0;
    ZSwitch_Set(arm_use_instruction_table_switch(), value);
  }

public:
  explicit ScopedDecoder(ArmDebugger *debugger, uint32_t core = 0, bool useLibrary = false,
                         uint32_t printOpcode = 0, uint32_t mode = ARM_MODE_PRINT)
      : prevDebugger_(arm_set_debugger(init_switches(debugger))), prevCore_(armCoreNum),
        prevOpcode_(cpusvc_printOpcode), prevMode_(armDisassemblyMode), prevSwitch_(switch_record()->value),
        prevLib_(armCpuInfoTextFn) {
    armCoreNum = core;
    cpusvc_printOpcode = printOpcode;
    armDisassemblyMode = mode;
    set_switch(useLibrary);
  }
  ~ScopedDecoder() {
    arm_set_debugger(prevDebugger_);
    armCoreNum = prevCore_;
    cpusvc_printOpcode = prevOpcode_;
    armDisassemblyMode = prevMode_;
    set_switch(prevSwitch_);
    armCpuInfoTextFn = prevLib_;
  }
  ScopedDecoder(const ScopedDecoder &) = delete;
  ScopedDecoder &operator=(const ScopedDecoder &) = delete;

private:
  ArmDebugger *prevDebugger_;
  uint32_t prevCore_, prevOpcode_, prevMode_;
  int prevSwitch_;
  ArmCpuInfoTextFn prevLib_;
};

// One line of text for word at address (in the current settings).
inline std::string arm_text(uint32_t word, uint32_t address = 0x8000) {
  char buf[1024];
  ArmOut out = arm_out_make(buf, sizeof buf);
  arm_disassemble(address, 1, &out, word);
  return buf;
}

// One line of text for the Thumb instruction word (first halfword low) at address.
inline std::string thumb_text(uint32_t word, uint32_t address = 0x8000) {
  char buf[1024];
  ArmOut out = arm_out_make(buf, sizeof buf);
  thumb_disassemble(address, 1, &out, word);
  return buf;
}
