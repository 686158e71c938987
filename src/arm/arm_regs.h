// The debugger's register numbers as the ARM service uses them (16 bits on the wire, values of
// 32 bits), the program-status fields of the M-profile xPSR, and the two register helpers that
// every part of the service shares. Banked copies of r8-r14 have numbers of their own, given by
// the unwinder.
#pragma once
#include <stdint.h>

enum ArmRegNum : uint16_t {
  ARM_REG_R0 = 0,
  ARM_REG_R4 = 4,
  ARM_REG_R5 = 5,
  ARM_REG_R6 = 6,
  ARM_REG_FP = 11,  // r11
  ARM_REG_IP = 12,
  ARM_REG_SP = 13,
  ARM_REG_LR = 14,
  ARM_REG_PC = 15,
  // A block of numbers that a called procedure preserves.
  ARM_REG_PRESERVED_FIRST = 28,
  ARM_REG_PRESERVED_LAST = 39,
  ARM_REG_CPSR = 40,
  // S0-S31; D n (n < 16) is the pair 245 + 2n, 246 + 2n.
  ARM_REG_S0 = 245,
  ARM_REG_S16 = 261,
  ARM_REG_S31 = 276,
  // Further VFP numbers after S31.
  ARM_REG_VFP_EXTRA_LAST = 279,
  // The 32-bit halves of D16-D31: D n is 481 + 2(n - 16) and the next number.
  ARM_REG_D16_LOW = 481,
  ARM_REG_D31_HIGH = 512,
  // M profile.
  ARM_REG_XPSR = 528,
  ARM_REG_EPSR = 529,
  ARM_REG_APSR = 530,
  ARM_REG_IPSR = 531,
  ARM_REG_CONTROL = 690,
  // Alternative numbers: D0-D31, then Q0-Q15.
  ARM_REG_ALT_D0 = 17077,
  ARM_REG_ALT_D8 = 17085,
  ARM_REG_ALT_D15 = 17092,
  ARM_REG_ALT_Q0 = 17109,
  ARM_REG_ALT_Q4 = 17113,
  ARM_REG_ALT_Q7 = 17116,
  ARM_REG_ALT_LAST = 17124,  // Q15
};

// The parts of the xPSR: APSR bits 27-31, EPSR bits 10-15 and 24-26, IPSR bits 0-8.
constexpr uint32_t ARM_APSR_MASK = 0xf8000000u;
constexpr uint32_t ARM_EPSR_MASK = 0x0700fc00u;
constexpr uint32_t ARM_IPSR_MASK = 0x1ffu;

// The S register number of an alternative D or Q number (the first of its 32-bit parts);
// every other number unchanged.
uint16_t arm_map_vfp_regnum(uint16_t number);

// Reads a register of the innermost frame (saved-state level 0) through the current server with
// the debugger's quiet memory access, so that a missing register raises no diagnostic; the
// previous setting is restored. False (and *value untouched) when the debugger does not answer
// 1 or there is no current server.
bool arm_get_reg_quiet(uint16_t number, uint32_t *value);
