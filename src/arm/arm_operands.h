// The A32 operand printer: extracts the operands of a word by the row's operand format, fills
// armDecodedInst and, when printing, writes the mnemonic column and the operand text. Also used by
// the Thumb-2 decoder for its coprocessor and VFP words (given as one A32-shaped word).
//
// `out` may be null when printFlag is 0; every record field is filled all the same. Symbol
// annotations go through the installed ArmDebugger (arm_debugger.h).
#pragma once
#include <stdint.h>

#include "arm/arm_inst.h"
#include "arm/arm_out.h"
#include "arm/arm_table.h"

// Decodes and prints; returns the length, 4.
int arm_print_operands(const ArmInstRow &row, uint32_t address, uint32_t word, int printFlag, ArmOut *out,
                       int width);
// The bracketed address operand from rn, rm and the flags of record.
void arm_print_mem_operand(int printFlag, ArmOut *out, const ArmDecodedInst *record);
// "(%s)" with the nearest symbol of target (its address in hexadecimal when the debugger gives none).
void arm_print_symbol(ArmOut *out, uint32_t target);
