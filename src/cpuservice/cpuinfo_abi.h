/* Binary interface between the service and a CpuInfo library ("cpu_" + CPU name + ".so"), shared by
 * the service, its tests and the test stand-in of a library. C and C++.
 *
 * The entry record is 64 slots of 8 bytes (512 bytes); slot n holds what the original kept in its
 * 32-bit word n. The service zeroes and presets the entry, the library's initialize_cpuinfo fills
 * what it owns: version, query, disassemble, get_relocation_str, set_simulator_code, the address
 * mask and fetch_max_len. Texts in the entry (name, path, program name) belong to the service and
 * live as long as the entry. Slots not named here are zero.
 *
 * query(code, ...): every argument after the code is an intptr_t (pointers converted); the answer
 * is true when the library handled the code. "out" codes take a pointer to an int that the
 * library fills; call-back codes take a function pointer of the types below.
 *
 * disassemble(lo, hi, bytes, length, options): the instructions decoded from `length` raw bytes
 * (in address order) at the address lo:hi, as a list that belongs to the library and stays valid
 * until its next disassemble call; null when nothing was decoded.
 *
 * Call-backs the service installs take the address as a low and a high word. Texts they return
 * live in the service's rotating scratch buffers, valid for eight more such texts; null when the
 * debugger had none. The sub-CPU call-back's proc_start may be null.
 */
#ifndef CPUINFO_ABI_H
#define CPUINFO_ABI_H
#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  CPUINFO_VERSION = 7,
  CPUINFO_ENTRY_SIZE = 512,
  CPUINFO_OPTION_BYTES = 24,
};

/* Query codes. */
enum {
  cpuinfo_get_max_dis_length = 2,
  cpuinfo_set_label_callback = 3,
  cpuinfo_get_last_flag_b = 4,
  cpuinfo_get_last_flag_a = 5,
  cpuinfo_set_big_endian = 7,
  cpuinfo_set_subcpu_callback = 8,
  cpuinfo_set_talvo_cpu_id = 9,
  cpuinfo_set_relocation_callback = 10,
  cpuinfo_set_regsym_callback = 11,
  cpuinfo_get_fetch_max_len = 16,
  cpuinfo_get_address_bits = 17,
  cpuinfo_get_last_error = 21,
  cpuinfo_get_min_dis_length = 22,
  cpuinfo_set_elf_flags = 23,
  cpuinfo_set_talvo_coproc_id = 24,
};

/* Bytes of the disassemble options block; the service sets the first four to 1. */
enum {
  CPUINFO_OPT_WANT_OPCSTR = 0,
  CPUINFO_OPT_WANT_INSTSTR = 1,
  CPUINFO_OPT_WANT_FLAG_A = 2,
  CPUINFO_OPT_WANT_FLAG_B = 3,
  CPUINFO_OPT_ADJUSTS_STACK = 4,
  CPUINFO_OPT_ADJUSTS_RETURN_REGISTER = 5,
  CPUINFO_OPT_CONDITION_CODE_USED = 6,
};

/* One decoded instruction; texts are NUL-terminated and belong to the library. */
typedef struct cpuinfo_inst {
  struct cpuinfo_inst *next; /* null ends the list */
  uint64_t address;
  int32_t length; /* bytes */
  const char *opcstr;
  const char *inststr;
  uint8_t flag_a;
  uint8_t flag_b;
  uintptr_t extra; /* passed on by the text functions */
} cpuinfo_inst;

typedef bool (*cpuinfo_query_fn)(int code, ...);
/* The query of libraries below version 6: one argument. */
typedef bool (*cpuinfo_query1_fn)(int code, intptr_t value);
typedef cpuinfo_inst *(*cpuinfo_disassemble_fn)(uint32_t lo, uint32_t hi, const uint8_t *bytes,
                                                uint32_t length, const uint8_t options[CPUINFO_OPTION_BYTES]);
typedef const char *(*cpuinfo_relocation_str_fn)(uint64_t address);
typedef int (*cpuinfo_set_simulator_code_fn)(intptr_t code);

/* Call-backs of codes 3 (label) and 10 (relocation), 11 (register symbol) and 8 (sub-CPU). */
typedef const char *(*cpuinfo_address_text_cb)(uint32_t lo, uint32_t hi);
typedef const char *(*cpuinfo_reg_symbol_cb)(uint32_t pc_lo, uint32_t pc_hi, int reg);
typedef int (*cpuinfo_subcpu_cb)(uint32_t lo, uint32_t hi, uint64_t *proc_start);

typedef struct cpuinfo_entry {
  int64_t version;                                  /* 0: preset 7; the library states its own */
  int64_t size;                                     /* 1: 512 */
  const char *name;                                 /* 2: set when the load succeeded */
  const char *path;                                 /* 3: full path of the library file */
  void *handle;                                     /* 4 */
  cpuinfo_query_fn query;                           /* 5 */
  cpuinfo_disassemble_fn disassemble;               /* 6 */
  uintptr_t unused7[2];                             /* 7-8 */
  cpuinfo_relocation_str_fn get_relocation_str;     /* 9 */
  cpuinfo_set_simulator_code_fn set_simulator_code; /* 10 */
  uintptr_t unused11[5];                            /* 11-15 */
  uint64_t address_mask;                            /* 16: address bits the library sees */
  uintptr_t unused17;                               /* 17 */
  int64_t fetch_max_len;                            /* 18: bytes fetched for one disassembly */
  const char *progname;                             /* 19: the running program's name */
  uintptr_t reserved[44];                           /* 20-63 */
} cpuinfo_entry;

/* Exported by a library of the current interface: fills the entry; false refuses the load. */
typedef bool (*cpuinfo_initialize_fn)(cpuinfo_entry *entry);

#ifdef __cplusplus
}
#define CPUINFO_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
#define CPUINFO_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

CPUINFO_STATIC_ASSERT(sizeof(cpuinfo_entry) == CPUINFO_ENTRY_SIZE, "entry is 512 bytes");
CPUINFO_STATIC_ASSERT(offsetof(cpuinfo_entry, name) == 2 * 8, "slot 2");
CPUINFO_STATIC_ASSERT(offsetof(cpuinfo_entry, handle) == 4 * 8, "slot 4");
CPUINFO_STATIC_ASSERT(offsetof(cpuinfo_entry, query) == 5 * 8, "slot 5");
CPUINFO_STATIC_ASSERT(offsetof(cpuinfo_entry, disassemble) == 6 * 8, "slot 6");
CPUINFO_STATIC_ASSERT(offsetof(cpuinfo_entry, get_relocation_str) == 9 * 8, "slot 9");
CPUINFO_STATIC_ASSERT(offsetof(cpuinfo_entry, set_simulator_code) == 10 * 8, "slot 10");
CPUINFO_STATIC_ASSERT(offsetof(cpuinfo_entry, address_mask) == 16 * 8, "slot 16");
CPUINFO_STATIC_ASSERT(offsetof(cpuinfo_entry, fetch_max_len) == 18 * 8, "slot 18");
CPUINFO_STATIC_ASSERT(offsetof(cpuinfo_entry, progname) == 19 * 8, "slot 19");
CPUINFO_STATIC_ASSERT(sizeof(void *) == 8 && sizeof(intptr_t) == 8, "slots hold pointers");

#endif /* CPUINFO_ABI_H */
