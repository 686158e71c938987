/* Test stand-in of a CpuInfo library, built as several variants of one source:
 *   FAKE_VERSION        the interface version that initialize_cpuinfo states (default 7)
 *   FAKE_OLD_INTERFACE  no initialize_cpuinfo; query, disassemble and get_relocation_str exported
 *   FAKE_INIT_FAILS     initialize_cpuinfo answers false
 * Versions below 6 have the one-argument query. The control block (fake_cpuinfo.h) sets answers
 * and records what the service passed. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "fake_cpuinfo.h"

#ifndef FAKE_VERSION
#define FAKE_VERSION 7
#endif

#define FAKE_EXPORT __attribute__((visibility("default")))

static fake_cpuinfo_control control;

FAKE_EXPORT void fake_cpuinfo_reset(void) {
  memset(&control, 0, sizeof control);
  control.answers[cpuinfo_get_max_dis_length] = 4;
  control.answers[cpuinfo_get_fetch_max_len] = 4;
  control.init_mask = ~0ull;
  control.init_fetch = 4;
}

FAKE_EXPORT fake_cpuinfo_control *fake_cpuinfo_control_block(void) { return &control; }

static void __attribute__((constructor)) fake_init(void) { fake_cpuinfo_reset(); }

static int handle_query(int code, intptr_t value, intptr_t value2) {
  if (code < 0 || code >= FAKE_CODES)
    return 0;
  control.installs[code]++;
  control.last_value[code] = value;
  control.last_value2[code] = value2;
  if (control.refuse & (1u << code))
    return 0;
  switch (code) {
    case cpuinfo_set_label_callback:
      control.label_cb = (cpuinfo_address_text_cb)value;
      break;
    case cpuinfo_set_relocation_callback:
      control.relocation_cb = (cpuinfo_address_text_cb)value;
      break;
    case cpuinfo_set_regsym_callback:
      control.regsym_cb = (cpuinfo_reg_symbol_cb)value;
      break;
    case cpuinfo_set_subcpu_callback:
      control.subcpu_cb = (cpuinfo_subcpu_cb)value;
      break;
    case cpuinfo_get_max_dis_length:
    case cpuinfo_get_last_flag_a:
    case cpuinfo_get_last_flag_b:
    case cpuinfo_get_fetch_max_len:
    case cpuinfo_get_address_bits:
    case cpuinfo_get_last_error:
    case cpuinfo_get_min_dis_length:
      if (value)
        *(int *)value = control.answers[code];
      break;
    default:
      break;
  }
  return 1;
}

#if FAKE_VERSION < 6
static __attribute__((unused)) bool fake_query(int code, intptr_t value) {
  return handle_query(code, value, 0);
}
#else
static __attribute__((unused)) bool fake_query(int code, ...) {
  va_list args;
  va_start(args, code);
  intptr_t value = va_arg(args, intptr_t);
  /* Only the ELF-flags query passes a second argument. */
  intptr_t value2 = code == cpuinfo_set_elf_flags ? va_arg(args, intptr_t) : 0;
  va_end(args);
  return handle_query(code, value, value2);
}
#endif

static void own_instruction(uint32_t lo, uint32_t hi, const uint8_t *bytes, uint32_t length) {
  uint32_t n = length < 4 ? length : 4;
  char *t = control.own_text;
  size_t room = sizeof control.own_text;
  int used = snprintf(t, room, "word 0x");
  for (uint32_t i = 0; i < n; ++i)
    used += snprintf(t + used, room - (size_t)used, "%02x", bytes[i]);
  if (control.label_cb) {
    const char *label = control.label_cb(lo, hi);
    used += snprintf(t + used, room - (size_t)used, " <%s>", label ? label : "");
  }
  if (control.subcpu_cb) {
    uint64_t start = 0;
    int sub = control.subcpu_cb(lo, hi, &start);
    control.last_proc_start = start;
    snprintf(t + used, room - (size_t)used, " sub=%d", sub);
  }
  snprintf(control.own_opc, sizeof control.own_opc, "%02x", n ? bytes[0] : 0);
  memset(&control.own, 0, sizeof control.own);
  control.own.address = (uint64_t)hi << 32 | lo;
  control.own.length = (int32_t)n;
  control.own.opcstr = control.own_opc;
  control.own.inststr = control.own_text;
}

static __attribute__((unused)) cpuinfo_inst *fake_disassemble(uint32_t lo, uint32_t hi, const uint8_t *bytes,
                                                              uint32_t length,
                                                              const uint8_t options[CPUINFO_OPTION_BYTES]) {
  control.disassemble_calls++;
  control.last_lo = lo;
  control.last_hi = hi;
  control.last_length = length;
  memset(control.last_bytes, 0, sizeof control.last_bytes);
  if (bytes)
    memcpy(control.last_bytes, bytes,
           length < sizeof control.last_bytes ? length : sizeof control.last_bytes);
  memcpy(control.last_options, options, CPUINFO_OPTION_BYTES);
  if (control.count == 0) {
    own_instruction(lo, hi, bytes, length);
    return &control.own;
  }
  int count = control.count < FAKE_INSTS ? control.count : FAKE_INSTS;
  for (int i = 0; i < count; ++i)
    control.insts[i].next = i + 1 < count ? &control.insts[i + 1] : NULL;
  return &control.insts[0];
}

static __attribute__((unused)) const char *fake_relocation_str(uint64_t address) {
  static char text[32];
  snprintf(text, sizeof text, "reloc_%llx", (unsigned long long)address);
  return text;
}

#ifdef FAKE_OLD_INTERFACE
FAKE_EXPORT bool query(int code, ...) {
  va_list args;
  va_start(args, code);
  intptr_t value = va_arg(args, intptr_t);
  va_end(args);
  return handle_query(code, value, 0);
}
FAKE_EXPORT cpuinfo_inst *disassemble(uint32_t lo, uint32_t hi, const uint8_t *bytes, uint32_t length,
                                      const uint8_t options[CPUINFO_OPTION_BYTES]) {
  return fake_disassemble(lo, hi, bytes, length, options);
}
FAKE_EXPORT const char *get_relocation_str(uint64_t address) { return fake_relocation_str(address); }
#else
FAKE_EXPORT bool initialize_cpuinfo(cpuinfo_entry *entry) {
#ifdef FAKE_INIT_FAILS
  (void)entry;
  return false;
#else
  entry->version = FAKE_VERSION;
  /* Below version 6 the slot holds the one-argument query. */
  entry->query = (cpuinfo_query_fn)(void (*)(void))fake_query;
  entry->disassemble = fake_disassemble;
  entry->get_relocation_str = fake_relocation_str;
  if (FAKE_VERSION >= 5) {
    entry->address_mask = control.init_mask;
    entry->fetch_max_len = control.init_fetch;
  }
  return true;
#endif
}
#endif
