/* The control block of the test stand-in of a CpuInfo library (fake_cpu_arm.c). A test opens the
 * same file that the service loads and calls its export fake_cpuinfo_control_block to reach it;
 * fake_cpuinfo_reset returns it to its defaults. One block per loaded copy of the library.
 *
 * Defaults: every query code answers true; "out" codes write answers[code] (2 and 16 give 4);
 * disassemble returns one instruction at the address it was given, of the given length (at most 4),
 * whose text is "word 0x" and the bytes in address order, then " <label>" with what the label
 * call-back answered and " sub=N" with the sub-CPU call-back's answer, when those are installed.
 * With `count` set it returns insts[0..count-1] instead, linked in that order. */
#ifndef FAKE_CPUINFO_H
#define FAKE_CPUINFO_H
#include <stdint.h>

#include "cpuservice/cpuinfo_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { FAKE_CODES = 32, FAKE_INSTS = 8, FAKE_TEXT = 160 };

typedef struct fake_cpuinfo_control {
  int answers[FAKE_CODES];
  uint32_t refuse;    /* bit n: query code n answers false */
  uint64_t init_mask; /* address mask written by initialize_cpuinfo (version 5 and above) */
  int64_t init_fetch; /* fetch_max_len written by initialize_cpuinfo (version 5 and above) */

  /* Call-backs received through codes 3, 10, 11 and 8 (last one wins). */
  cpuinfo_address_text_cb label_cb;
  cpuinfo_address_text_cb relocation_cb;
  cpuinfo_reg_symbol_cb regsym_cb;
  cpuinfo_subcpu_cb subcpu_cb;
  int installs[FAKE_CODES];         /* queries per code */
  intptr_t last_value[FAKE_CODES];  /* the first argument of the last query per code */
  intptr_t last_value2[FAKE_CODES]; /* the second one (variadic query only) */

  /* What disassemble saw. */
  int disassemble_calls;
  uint32_t last_lo, last_hi, last_length;
  uint8_t last_bytes[64];
  uint8_t last_options[CPUINFO_OPTION_BYTES];
  uint64_t last_proc_start; /* what the sub-CPU call-back wrote */

  /* Instructions to return instead of the default one. */
  int count;
  cpuinfo_inst insts[FAKE_INSTS];
  char opc[FAKE_INSTS][FAKE_TEXT];
  char text[FAKE_INSTS][FAKE_TEXT];

  /* The default instruction and its texts. */
  cpuinfo_inst own;
  char own_opc[FAKE_TEXT];
  char own_text[FAKE_TEXT];
} fake_cpuinfo_control;

typedef fake_cpuinfo_control *(*fake_cpuinfo_control_fn)(void);
typedef void (*fake_cpuinfo_reset_fn)(void);

#ifdef __cplusplus
}
#endif
#endif
