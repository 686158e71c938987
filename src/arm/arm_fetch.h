// Instruction fetch and the two doors into the decoders, the branch-destination rule and the
// evaluation of condition codes.
//
// Memory is read through cpusvc_currentServer; the server passed in gives the byte-order settings
// (its reverse-endian mode against its fBe8Code). A Thumb instruction word holds the halfword at
// the address in bits 0-15 and the following halfword, when readable, in bits 16-31. The doors
// set armDisassemblyMode for one decoder call and always set it back to 0; the decoded record
// (armDecodedInst) is process-wide and the next decode overwrites it, so a caller that waits for
// the debugger afterwards works on its own copy (arm_decode_copy). Addresses are 32-bit target
// addresses; the invalid address is 0xffffffff.
#pragma once
#include <stdint.h>

#include "arm/arm_inst.h"
#include "arm/arm_out.h"

class ARMService_Server;

constexpr uint32_t ARM_INVALID_ADR = 0xffffffffu;

// Reads the instruction word at address; false (word untouched) when the memory is not readable
// or an A32 address is not word aligned. A Thumb address loses its bit 0.
bool arm_fetch_inst(ARMService_Server *server, uint32_t address, bool isThumb, uint32_t *word);
// The same with the debugger's quiet memory access, the previous setting restored afterwards.
bool arm_fetch_inst_quiet(ARMService_Server *server, uint32_t address, bool isThumb, uint32_t *word);
// Decodes the instruction at address into armDecodedInst without printing; false when it cannot
// be fetched or the decoder refuses it.
bool arm_decode_at(ARMService_Server *server, uint32_t address);
// The same in a given instruction set, whatever the decision at the address says.
bool arm_decode_as(ARMService_Server *server, uint32_t address, bool isThumb);
// arm_decode_at, then a copy of the record into *inst.
bool arm_decode_copy(ARMService_Server *server, uint32_t address, ArmDecodedInst *inst);
// Prints (printFlag 1) or decodes the instruction at address into out. With armDisassemblyMode 0
// the word is fetched; in modes 1 and 2 the caller's word is used, in target byte order. The
// length in bytes, or -100.
int arm_disassemble_at(ARMService_Server *server, uint32_t address, uint32_t word, int printFlag,
                       ArmOut *out);

// The destination of a B, BL or BLX(immediate): address + offset + 4 (Thumb) or + 8 (A32). For any
// other class it reports "branch_dest: unexpected inst" and gives ARM_INVALID_ADR.
uint32_t branch_dest(const ArmDecodedInst &inst);
// Condition cond (A32 encoding) against the N, Z, C and V bits (31-28) of psr.
bool arm_cond_passed(uint32_t cond, uint32_t psr);
// Whether inst, at address, executes: unconditional, not at the debugger's current PC, or its
// condition holds for the live CPSR (APSR on architecture class 9); true when that cannot be read.
bool arm_current_inst_executes(ARMService_Server *server, const ArmDecodedInst &inst, uint32_t address);
