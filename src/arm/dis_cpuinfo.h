// The front end to a CpuInfo library (cpuservice/cpuinfo_library.h): opens it once and installs
// the call-backs through which the library asks the debugger for labels, relocations, register
// names and instruction sets; reads instruction bytes from target memory when the caller has
// none; and picks the decoded instruction at an address from what the library answers.
//
// The debugger is reached through the current server (cpusvc_ functions); a call-back entered
// while no request is being handled answers null or 0 and calls nothing. Instructions handed out
// belong to the library and stay valid until its next disassemble call. Every address given to
// the library, read from memory or compared with the library's instructions is masked with
// disAddressMask. Lengths taken from the library lie in 1 to CPUINFO_MAX_LENGTH; an instruction
// without an instruction text or with another length is not found. One thread, not reentrant.
#pragma once
#include <stdint.h>

#include "cpuservice/cpuinfo_abi.h"
#include "target/gadr.h"

// The opened library's entry (null until an open succeeded), the bytes read for one instruction
// when the caller gives no length, the library's maximum instruction length, the address mask,
// and the byte-order flag passed with cpuinfo_set_big_endian (nothing sets it).
extern cpuinfo_entry *disCpuinfoEntry;
extern int disFetchLen;
extern int disMaxInstLen;
extern uint64_t disAddressMask;
extern uint8_t disBigEndian;

// Opens the library and installs the call-backs; false when it cannot be loaded or refuses an
// installation, in which case it stays unused.
bool dis_open_cpuinfo(const char *name);

// The instruction at address. With an entry the library is opened first and told the byte order
// and processor; without one the opened library is used as it is. bytes: in/out slot of the raw
// bytes (null: a slot of its own; an empty slot is filled by read_opcode). useLast: an instruction
// of the previous list at the address is answered without asking the library. Null when none.
const cpuinfo_inst *dis_get_inst(cpuinfo_entry *entry, gadr address, const uint8_t **bytes, uint32_t length,
                                 bool useLast);
// dis_get_inst without an entry.
const cpuinfo_inst *dis_get_inst_default(gadr address, const uint8_t **bytes, uint32_t length, bool useLast);

// Reads *length bytes (disFetchLen when 0) at the masked address into the opcode buffer, or the
// longest readable prefix; *bytes and *length then describe it and the answer is null. Otherwise
// "Error reading opcode: No access".
const char *read_opcode(gadr address, const uint8_t **bytes, uint32_t *length);

// Opens the library and asks query(code, value); false when it cannot be opened.
bool dis_cpuinfo_query(const char *name, int code, intptr_t value);
// Sets disFetchLen.
void dis_set_max_len(int n);

// The texts of the instruction at address; without one "" and "<disassembly unavailable>" with
// the smaller of 4 and disMaxInstLen. Null outputs are not written. Answers true.
bool dis_inst_strings(cpuinfo_entry *entry, gadr address, const uint8_t **bytes, uint32_t length,
                      const char **opcstr, const char **inststr, int *instLength, uintptr_t *extra,
                      bool useLast);
// One disassembly line for address (opcode column when cpusvc_printOpcode is set); *line points
// into a buffer of the front end, valid until the next call. Null outputs are not written.
// Answers 1.
int dis_format_inst(const char *name, gadr address, const char **line, int *length, uintptr_t *extra,
                    bool useLast);

// The call-backs installed for query codes 3, 10, 11 and 8.
const char *cb_label_of_adr(uint32_t lo, uint32_t hi);
const char *cb_relocation_of_adr(uint32_t lo, uint32_t hi);
const char *cb_reg_symbol(uint32_t pc_lo, uint32_t pc_hi, int reg);
int cb_subcpu_of_adr(uint32_t lo, uint32_t hi, uint64_t *proc_start);

// Tests only: opens an entry made in the process (not loaded) as dis_open_cpuinfo opens a loaded
// one; its name must be set.
bool dis_open_entry_for_tests(cpuinfo_entry *entry);
// Tests only: forgets the front end's state and the loader's (the library is closed).
void dis_reset_for_tests(void);
