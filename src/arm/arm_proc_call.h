// Procedure calls into the target after the ARM procedure-call standard (AAPCS) and its VFP
// variant: which values travel in VFP registers, and the homogeneous floating-point and vector
// aggregates among the types the debugger describes in extraTypeInfo.
//
// Register numbers are the debugger's: core registers 0-3, VFP single registers 245-260 (D n is
// 245 + 2n and the next number). Layout trees parsed here are freed before the function returns.
#pragma once
#include <stdint.h>

#include "arm/arm_service.h"

constexpr uint16_t ARM_ARG_VFP_FIRST = 245, ARM_ARG_VFP_LAST = 260;

// A homogeneous aggregate: count members of base type memberBt, memberSize bytes each.
struct ArmHfa {
  int count = 0;  // 0: not one that travels in VFP registers
  int32_t memberBt = -1;
  uint32_t memberSize = 0;
};

// Base type bt (10 float, 11 double, 30 a further double) travels in VFP registers under kind.
bool arm_fp_type_in_vfp_regs(const ArmFpKind &kind, int32_t bt);
// The aggregate that extraTypeInfo describes, when it is one of one to four floating-point members
// that kind passes in VFP registers or of vectors (bt 45; their size replaces alignment, and the
// count is the aggregate's size divided by it).
ArmHfa arm_hfa_class(const ArmFpKind &kind, const char *extraTypeInfo, uint32_t alignment);
// arm_hfa_class with the argument's extraTypeInfo and alignment.
ArmHfa arm_arg_hfa_class(const ArmFpKind &kind, const ArgTypeInfo &arg);
