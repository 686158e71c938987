// Register, immediate and mnemonic-column texts shared by the A32 and Thumb disassemblers.
//
// Register texts are the upper-case name, annotated with the debugger's symbolic name of the
// register at the current record's address ("R4 <count>"). Returned texts are either constant or
// live in one of five rotating annotation buffers per disassembler (36 characters each), so a text
// stays valid while four more annotated texts are made. The immediate text lives in one buffer and
// is valid until the next arm_imm_text call. Register numbers are cut to their table size.
#pragma once
#include <stdint.h>

extern const char *const armCoreRegNames[16];
extern const char *const armShiftNames[5];
// The shift name of a shiftType value (values above RRX read as LSL).
const char *arm_shift_name(uint32_t type);

const char *arm_core_reg_name(uint32_t n);
const char *arm_sreg_name(uint32_t n);
const char *arm_dreg_name(uint32_t n);
const char *arm_qreg_name(uint32_t n);

enum { ARM_ANNOT_BUFFERS = 5, ARM_ANNOT_SIZE = 36 };

// The next annotation buffer: the index advances first and wraps from 5 to 0.
char *arm_next_annot_buffer(void);
char *thumb_next_annot_buffer(void);
// name, annotated by the debugger's name of register debuggerRegNo at address (A32: the symbolic
// name is shortened when longer than 16 characters; Thumb: from 16 characters on).
const char *arm_reg_annotate(uint32_t address, uint32_t debuggerRegNo, const char *name);
const char *thumb_reg_annotate(uint32_t address, uint32_t debuggerRegNo, const char *name);

// Annotated texts at armDecodedInst.address.
const char *arm_core_reg_text(uint32_t n);
const char *arm_sreg_text(uint32_t n);
const char *arm_dreg_text(uint32_t n);
const char *arm_qreg_text(uint32_t n);
const char *thumb_reg_text(uint32_t n);

// Debugger register numbers of the VFP registers.
uint32_t arm_sreg_debugger_no(uint32_t n);
uint32_t arm_dreg_debugger_no(uint32_t n);

// 0..100 in decimal, anything else as 0x%x of its 32-bit pattern.
const char *arm_imm_text(uint32_t value);

// Mnemonic column width for the current core: 10 or 15 (A32), 8 or 15 (Thumb).
int arm_mnemonic_width(void);
int thumb_mnemonic_width(void);
