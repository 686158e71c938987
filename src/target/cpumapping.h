// Processor tables: the processors (chips) of each target architecture by id, core number and
// short name, with their fallback chains of cores.
//
// Every operation takes the architecture id first (0 "ppc", 1 "arm", 2 "arm64", 3 "coldfire",
// 4 "mips", 5 "86", 6 "v800", 7 "riscv"; any other id stops the process). "proc" is a processor id
// (-1: none), "core" a core number (0: none), "list" short names separated by commas. Short names
// compare without regard to ASCII case.
//
// The builtin rows of an architecture load on its first use; its processor files ("cpus_*.txt" in
// <target directory>/<architecture>/cpumapping) are read once, on the first lookup that misses or
// the first iteration past the builtin rows. Records and names handed out belong to the tables and
// live until the process ends (or a test resets the tables). A walk along a fallback chain takes at
// most as many steps as the architecture has records, so a chain that loops answers none.
#pragma once
#include <stdint.h>

struct cpumapping_proc {
  int32_t proc_num;       // equal to the slot index; -1 marks an empty slot
  const char *shortname;  // letters, digits and '_'
  const char *longname;
  int32_t core_num;   // for a core its core number (1 or more); 0 for a processor that is not a core
  int32_t next_core;  // core mapped to (processor) or fallen back to (core); 0 for none
  uint8_t is_core;
  uint8_t is_builtin;
  // Where a file record came from (null for builtin records); the table owns the text.
  const char *file;
  int32_t line;
  uint8_t failed_check;  // a file record that failed the core check: kept, never answered as usable
};

const cpumapping_proc *cpumapping_proc_by_num(uint32_t arch, int32_t proc);
const cpumapping_proc *cpumapping_proc_by_core(uint32_t arch, int32_t core);
// The first record in processor id order with that short name.
const cpumapping_proc *cpumapping_proc_by_shortname(uint32_t arch, const char *name);
// The next defined record after proc (-1 for the first), or null.
const cpumapping_proc *cpumapping_next_proc(uint32_t arch, int32_t proc);

// The processor itself when builtin, else the first builtin record along its chain: its id, or -1.
int32_t cpumapping_builtin_proc_num(uint32_t arch, int32_t proc);
// The core number of the first builtin core along the chain (from the processor itself when it is a
// core, else from the core it maps to), or 0.
int32_t cpumapping_builtin_core_num(uint32_t arch, int32_t proc);
// The short name of that builtin core for the processor with that short name, or null.
const char *cpumapping_builtin_core_shortname(uint32_t arch, const char *name);
// The processor id of the core that proc's next_core names, or -1.
int32_t cpumapping_fallback_proc_num(uint32_t arch, int32_t proc);

// The first usable processor of the list: for each name in order, the first record along its
// chain that is usable (is_invalid_cpu_builtin false; builtin when asked for).
int32_t cpumapping_first_usable_num(uint32_t arch, const char *list);
int32_t cpumapping_first_usable_builtin_num(uint32_t arch, const char *list);
const char *cpumapping_first_usable_shortname(uint32_t arch, const char *list, bool builtin_only);
// The id of the first name of the list whose record is a core, or -1 (also for a null list).
int32_t cpumapping_first_core_in_list(uint32_t arch, const char *list);

const char *cpumapping_longname(uint32_t arch, int32_t proc);
const char *cpumapping_shortname(uint32_t arch, int32_t proc);
bool cpumapping_proc_exists(uint32_t arch, int32_t proc);
// The next record after proc (-1 for the first) that is not builtin: its id, or -1.
int32_t cpumapping_next_user_proc_num(uint32_t arch, int32_t proc);
// The same after the record with that short name (null: from the start); null at the end and for
// a name that is not defined.
const char *cpumapping_next_user_shortname(uint32_t arch, const char *name);

// Builtin ids that are not usable (processors without a core). "riscv" has none; an architecture
// id outside the table stops the process.
bool is_invalid_cpu_builtin(uint32_t arch, int32_t proc);
