// The A32 disassembler: one word into armDecodedInst and, when asked, one line of text.
//
// The mode (armDisassemblyMode) says where the word comes from: fetch mode reads it through the
// installed ArmDebugger; print and decode-only modes use the given word. `out` is the caller's
// bounded cursor (null when printFlag is 0). The line is [opcode column] mnemonic in a column of
// arm_mnemonic_width() characters, then the operands. While the switch ArmUseInstructionTable is on
// the text comes from the CpuInfo library (through armCpuInfoTextFn); without one it is the
// mnemonic and the word in hexadecimal.
#pragma once
#include <stdint.h>

#include "arm/arm_out.h"
#include "general/gen_switch.h"

// Returns 4, or -100 when the word cannot be read (fetch mode).
int arm_disassemble(uint32_t address, int printFlag, ArmOut *out, uint32_t word);

// NEON data-processing and element load/store words (bits 31-28 = 15): fills part of the record
// and prints; false for other words.
bool arm_neon_classify(uint32_t word, uint32_t address, int printFlag, ArmOut *out);

// Library text for a word, reformatted as "%-*s %s" (upper-case mnemonic, operands upper case
// outside parentheses and angle brackets); false when no library text is available.
bool arm_cpuinfo_text(uint32_t word, uint32_t address, ArmOut *out, int width);
// Bracket tracking for the library text: open/close move depth; true when c stands outside.
bool arm_bracket_depth(char c, char open, char close, int *depth);
// "(%s)" symbol of the PC-relative address of a load, store or preload with an immediate offset.
void arm_pcrel_annotation(int printFlag, uint32_t address, ArmOut *out);

// The instruction text of the "arm" CpuInfo library for the bytes of one instruction (in target
// order) at an address, or null when no library or no text. The default is
// arm_library_inst_text; tests install stand-ins, and null means no library.
typedef const char *(*ArmCpuInfoTextFn)(uint32_t address, const uint8_t *bytes, uint32_t length);
extern ArmCpuInfoTextFn armCpuInfoTextFn;
// The text through the CpuInfo front end (dis_cpuinfo.h).
const char *arm_library_inst_text(uint32_t address, const uint8_t *bytes, uint32_t length);

// Fetch-mode routing to the Thumb decoder: when both are installed and isThumbAt answers true,
// arm_disassemble hands the address to thumbDisassemble (thumb_disassemble by default). A null
// isThumbAt (the default until the instruction-set query is installed) decodes as A32.
struct ArmThumbRoute {
  bool (*isThumbAt)(uint32_t address);
  int (*thumbDisassemble)(uint32_t address, int printFlag, ArmOut *out, uint32_t word);
};
extern ArmThumbRoute armThumbRoute;

// The switch record of ArmUseInstructionTable (compiled-in on).
ZSwitch *arm_use_instruction_table_switch(void);
