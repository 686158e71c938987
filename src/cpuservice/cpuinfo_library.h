// CpuInfo libraries: finding, loading, version adaptation and the asserted queries.
//
// The process has one entry (cpuinfo_abi.h). load_cpuinfo_library opens "cpu_" + name + ".so" in
// the program's directory and answers the entry once the library is loaded and accepted; the entry
// and the library then stay for the life of the process. A refused library is closed. After a
// failed load the loader remembers the file's state and tries again only when the file changed, so
// a missing library costs one message and one open, then one stat per call. Messages go through
// gen_error. Null entries are accepted everywhere and answer as a missing library.
#pragma once
#include <stdint.h>

#include "cpuservice/cpuinfo_abi.h"

// The loaded entry for name, or null.
cpuinfo_entry *load_cpuinfo_library(const char *name);

// query(code, value): false without an entry or query function.
bool cpuinfo_query(cpuinfo_entry *entry, int code, intptr_t value);
// get_relocation_str of the address widened with its sign; null without one.
const char *cpuinfo_relocation_str(cpuinfo_entry *entry, uint32_t address);

// Queries that must answer true; a refusal is reported once per code and the getters give 0.
int get_last_error(cpuinfo_entry *entry);
int get_min_dis_length(cpuinfo_entry *entry);
int get_max_dis_length(cpuinfo_entry *entry);
void set_talvo_cpu_id(cpuinfo_entry *entry, int id);
void set_elf_flags(cpuinfo_entry *entry, uint32_t flags);
void set_talvo_coproc_id(cpuinfo_entry *entry, int id);

// The preset of the entry's set-simulator-code slot: reports the old library, answers -1.
int default_set_simulator_code(intptr_t code);

// The largest fetch, maximum or instruction length the service takes from a library.
enum { CPUINFO_MAX_LENGTH = 64 };

// Tests only: closes the library and forgets every state of the loader.
void cpuinfo_reset_for_tests(void);
