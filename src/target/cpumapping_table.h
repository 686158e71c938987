// The layer beneath the processor-table operations: architecture rows, lookups with lazy loading,
// adding records, the core check, the processor-file reader and the test seams.
//
// Fatal stops (gen_fatal, exit code 1) remain for misuse and for the builtin table. Problems that a
// processor file causes are error lines "<file>:<line>: <text>" through the message printer: the
// record concerned is refused (or, failing the core check, kept but never answered as usable) and
// reading goes on.
#pragma once
#include <stdint.h>

#include "target/cpumapping.h"

struct cpumapping_data {
  uint32_t arch;
  const char *name;  // also the name of the architecture's directory
  // Indexed by processor id; null for an empty slot. Each record is a block of its own, so records
  // handed out stay where they are when the array grows.
  cpumapping_proc **procs;
  int32_t *core_index;  // indexed by core number: the processor id of that core, or -1
  int32_t proc_capacity;
  int32_t core_capacity;
  int32_t record_count;  // defined records; bounds every walk along a chain
  uint8_t did_init_from_precompiled;
  uint8_t did_init_dynamic;  // set before reading, so the files are read at most once
};

// Where a file record comes from; null for builtin rows.
struct cpumapping_origin {
  const char *file;  // owned by the tables
  int32_t line;
};

// The row of an architecture id; an id outside the table stops the process (null should a replaced
// exit hook return, and every caller then answers none).
cpumapping_data *cpumapping_arch_data(uint32_t arch);
// The same with its builtin rows loaded.
cpumapping_data *cpumapping_loaded_data(uint32_t arch);
// Lookup by exactly one key (proc -1, core 0 and name null mean "not given"), loading the builtin
// rows first and the processor files on a miss.
const cpumapping_proc *cpumapping_lookup(uint32_t arch, int32_t proc, int32_t core, const char *name);
// Lookup in what is loaded.
const cpumapping_proc *cpumapping_find(const cpumapping_data *data, int32_t proc, int32_t core,
                                       const char *name);
void cpumapping_init_from_precompiled(cpumapping_data *data);
void cpumapping_init_dynamic(cpumapping_data *data);
// Adds a record (its names are taken over only on true). False for an identical redefinition and
// for a refused one (reported).
bool cpumapping_add_proc(cpumapping_data *data, const cpumapping_proc *record,
                         const cpumapping_origin *origin);
// Checks every record's chain: it names existing cores, a file record reaches a core, no loop.
void cpumapping_check_cores(cpumapping_data *data);
// The first usable record of a comma-separated list, or null.
const cpumapping_proc *cpumapping_first_usable(uint32_t arch, const char *list, bool builtin_only);
// The record after `record` on its chain (the core its next_core names), or null.
const cpumapping_proc *cpumapping_chain_next(uint32_t arch, const cpumapping_proc *record);

// ---- Processor-file lines ----
enum cpumapping_line_result {
  CPUMAPPING_LINE_OK = 0,
  CPUMAPPING_LINE_SKIPPED,   // not one of the two forms: passed over silently
  CPUMAPPING_LINE_TOO_LARGE  // a processor id or core number above cpumapping_max_file_id
};
// File ids and core numbers above this are refused: the tables are arrays indexed by them.
const int32_t cpumapping_max_file_id = 65535;
// Parses one line into *record (names new strings owned by the caller on OK; nothing to free
// otherwise). *too_large receives the offending number on CPUMAPPING_LINE_TOO_LARGE.
cpumapping_line_result cpumapping_parse_line(const char *line, cpumapping_proc *record, int64_t *too_large);
// Reads one processor file into the architecture's tables.
void cpumapping_read_file(cpumapping_data *data, const char *path);

// ---- Seams ----
// The installation's target directory (cached by its owner; null: none). Tests point it elsewhere.
typedef const char *(*cpumapping_target_dir_fn_t)(void);
extern cpumapping_target_dir_fn_t cpumapping_target_dir_fn;
// Forgets every architecture's records and flags (test use: the tables otherwise live for ever).
void cpumapping_reset(void);
// Frees the file names that file records point at (part of cpumapping_reset).
void cpumapping_forget_files(void);
