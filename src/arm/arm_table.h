// The A32 instruction table: constant rows of (class, mnemonic template, operand format). In a
// template every "x" stands for the condition. The decision tree addresses rows as a run plus an
// index taken from instruction bits; "???" rows are unrecognised (class 424, format 100).
#pragma once
#include <stdint.h>

#include "arm/arm_class.h"

struct ArmInstRow {
  uint32_t instClass;
  const char *mnemonic;  // template, or the expanded mnemonic in a decoded row
  uint32_t format;
};

// Run starts, counted from the rows of arm_table_rows.inc; a one-row run (ARM_RUN_S_<name>) is a
// single instruction.
namespace arm_table_layout {
enum Run : uint32_t {
#define ARM_RUN(name) name,
#define ARM_ROW(instClass, mnemonic, format)
#include "arm/arm_table_rows.inc"
#undef ARM_RUN
#undef ARM_ROW
  RUN_COUNT
};

// The table as a sequence of run openings and rows (ROW).
constexpr uint32_t ROW = RUN_COUNT + 1;
constexpr uint32_t kSequence[] = {
#define ARM_RUN(name) name,
#define ARM_ROW(instClass, mnemonic, format) ROW,
#include "arm/arm_table_rows.inc"
#undef ARM_RUN
#undef ARM_ROW
};

// The index of a run's first row; RUN_COUNT gives the number of rows.
constexpr uint32_t start_of(uint32_t run) {
  uint32_t rows = 0;
  for (uint32_t item : kSequence) {
    if (item == run)
      return rows;
    rows += item == ROW;
  }
  return rows;
}

constexpr uint32_t rows_of(uint32_t run) { return start_of(run + 1) - start_of(run); }
}  // namespace arm_table_layout

#define ARM_RUN(name) constexpr uint32_t ARM_RUN_##name = arm_table_layout::start_of(arm_table_layout::name);
#define ARM_ROW(instClass, mnemonic, format)
#include "arm/arm_table_rows.inc"
#undef ARM_RUN
#undef ARM_ROW
constexpr uint32_t ARM_INST_TABLE_ROWS = arm_table_layout::start_of(arm_table_layout::RUN_COUNT);

extern const ArmInstRow ArmInstTable[ARM_INST_TABLE_ROWS];
// The compare templates with "p" appended (destination PC), by data-processing index / 2 - 8:
// TST, TEQ, CMP, CMN.
extern const char *const armCompareTemplatesP[4];
