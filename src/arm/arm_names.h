// Constant name tables of the A32 operand printer. Every lookup takes an index already cut to the
// table's size by the caller's field extraction; the functions mask again so that no value can
// leave a table.
#pragma once
#include <stdint.h>

const char *arm_status_reg_name(uint32_t index);  // MRS: 2 * bit 22 + bit 16
// MSR: the status-register table followed by the field table; 4 + 16 * bit 22 + mask.
const char *arm_msr_field_name(uint32_t index);
const char *arm_mode_name(uint32_t mode);         // 16-31; anything below 16 "illegal"
const char *arm_coproc_reg_name(uint32_t n);      // C0-C15
const char *arm_barrier_name(uint32_t option);    // by bits 3-0
const char *arm_banked_reg_name(uint32_t index);  // 0-63
const char *arm_vfp_sysreg_name(uint32_t n);      // "UNKNOWN" for unassigned numbers

// VFP register numbers encoded in a word.
inline uint32_t arm_vfp_dd(uint32_t w) { return 16 * ((w >> 22) & 1) + ((w >> 12) & 15); }
inline uint32_t arm_vfp_dn(uint32_t w) { return 16 * ((w >> 7) & 1) + ((w >> 16) & 15); }
inline uint32_t arm_vfp_dm(uint32_t w) { return 16 * ((w >> 5) & 1) + (w & 15); }
inline uint32_t arm_vfp_sd(uint32_t w) { return 2 * ((w >> 12) & 15) + ((w >> 22) & 1); }
inline uint32_t arm_vfp_sn(uint32_t w) { return 2 * ((w >> 16) & 15) + ((w >> 7) & 1); }
inline uint32_t arm_vfp_sm(uint32_t w) { return 2 * (w & 15) + ((w >> 5) & 1); }
