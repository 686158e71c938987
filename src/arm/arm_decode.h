// The A32 decision tree: picks one row of ArmInstTable for an instruction word and expands its
// mnemonic template with the word's condition.
//
// The returned row's mnemonic points into the one process-wide expansion buffer, valid until the
// next decode: the text is at most 19 characters and its terminator; the buffer behind it is 48
// bytes, so that expansion can copy fixed-size blocks past the text's end. The tree reads
// armCoreNum for the core-dependent coprocessor branches and otherwise depends only on the word.
// It never searches the table.
#pragma once
#include <stdint.h>

#include "arm/arm_table.h"

// Condition names by bits 31-28 ("" for 14).
extern const char *const armCondNames[16];

// The row index the tree selects (ARM_RUN_UNKNOWN when nothing applies).
uint32_t arm_decode_index(uint32_t word);
// The part of the tree for bits 27-24 = 14.
uint32_t arm_decode_coproc(uint32_t word);
// Row of arm_decode_index with its template expanded (p templates for compares with Rd = PC).
ArmInstRow arm_decode(uint32_t word);
// Writes the template into the expansion buffer, every "x" replaced by cond; returns the buffer.
const char *arm_expand_mnemonic(const char *templ, const char *cond);
