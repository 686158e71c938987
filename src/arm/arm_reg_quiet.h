// Quiet register reads for the instruction-set, fetch and stepping code: GetReg_Ind at saved-state
// level 0 through the current server with quiet memory access, the previous setting restored.
#pragma once
#include <stdint.h>

#include "cpuservice/cpusvc_server.h"

enum : uint16_t {
  ARM_REG_SP = 13,
  ARM_REG_LR = 14,
  ARM_REG_PC = 15,
  ARM_REG_CPSR = 40,
  ARM_REG_EPSR = 529,
  ARM_REG_APSR = 530,
};

inline bool arm_get_reg_quiet(uint16_t number, uint32_t *value) {
  if (!cpusvc_currentServer)
    return false;
  QuietAccessGuard quiet(cpusvc_currentServer, 1);
  return cpusvc_currentServer->GetReg_Ind(number, value, 0) == 1;
}
