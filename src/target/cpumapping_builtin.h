// The builtin processor rows: a static table, read once per architecture into the processor tables.
#pragma once
#include <stdint.h>

struct cpumapping_builtin_row {
  uint32_t arch;
  int32_t proc_num;
  const char *shortname;
  const char *longname;
  int32_t core_num;   // 1 or more for a core, else 0
  int32_t next_core;  // core number mapped to or fallen back to; 0 for none
  uint8_t is_core;
};

extern const cpumapping_builtin_row cpumapping_builtin_rows[];
extern const int cpumapping_builtin_count;
