// The Thumb disassembler: one 16-bit or 32-bit Thumb instruction into armDecodedInst and, when
// asked, one line of text.
//
// The word holds the first halfword in bits 15-0 and the following halfword (when known) in bits
// 31-16. In fetch mode (armDisassemblyMode 0) the halfwords are read through the installed
// ArmDebugger; an unreadable first halfword reads as 0xdfff, and a 32-bit encoding whose second
// halfword cannot be read gives the data directive with length 2. `out` is the caller's bounded
// cursor (null when printFlag is 0). The line is [opcode column] the mnemonic in a column of
// thumb_mnemonic_width() characters, then the operands; unrecognised encodings print ".data.h"
// and the word. While the switch ArmUseInstructionTable is on the text comes from the CpuInfo
// library. The disassembler keeps no IT state: governed instructions decode with cond 14.
#pragma once
#include <stdint.h>

#include "arm/arm_inst.h"
#include "arm/arm_out.h"

// Returns the length in bytes, 2 or 4.
int thumb_disassemble(uint32_t address, int printFlag, ArmOut *out, uint32_t word);

// True when a halfword starts a 32-bit encoding (bits 15-11 = 0x1d, 0x1e or 0x1f).
inline bool thumb_is_32bit(uint32_t halfword) { return ((halfword >> 11) & 0x1f) >= 0x1d; }
// The architecture's ThumbExpandImm of a 12-bit i:imm3:imm8 field.
uint32_t thumb_expand_imm(uint32_t imm12);
// The halfword at address through the installed debugger; 0xdfff when it cannot be read.
uint32_t thumb_fetch_halfword(uint32_t address);
// The same with the outcome: false (and *halfword untouched) when it cannot be read.
bool thumb_read_halfword(uint32_t address, uint32_t *halfword);

// Name tables: conditional branch mnemonics and IT condition names by condition 0-15.
extern const char *const thumbBranchNames[16];
extern const char *const thumbItCondNames[16];
// The IT mnemonic for bits 4-0 of the IT halfword (bit 4 = bit 0 of the first condition).
const char *thumb_it_mnemonic(uint32_t v);
// M-profile special register of SYSm; SYSm 10 and 11 name MSPLIM and PSPLIM on ARMv8-M cores
// (armCoreNum 49, 50, 54) and read "unknown" elsewhere, as do unassigned numbers.
const char *thumb_special_reg_name(uint32_t sysm);
// True for the M-profile core numbers of armCoreNum.
bool thumb_is_m_profile_core(uint32_t core);
bool thumb_is_v8m_core(uint32_t core);
