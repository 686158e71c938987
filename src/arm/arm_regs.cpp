// Register numbering and the quiet register read shared by the ARM service.
#include "arm/arm_regs.h"

#include "cpuservice/cpusvc_server.h"

uint16_t arm_map_vfp_regnum(uint16_t number) {
  // D16 and Q8 on live in the second bank, which starts 481 - (245 + 32) = 204 numbers later.
  constexpr int kHighBankShift = ARM_REG_D16_LOW - (ARM_REG_S0 + 32);
  if (number >= ARM_REG_ALT_D0 && number < ARM_REG_ALT_Q0) {
    int n = number - ARM_REG_ALT_D0;
    return static_cast<uint16_t>(ARM_REG_S0 + 2 * n + (n < 16 ? 0 : kHighBankShift));
  }
  if (number >= ARM_REG_ALT_Q0 && number <= ARM_REG_ALT_LAST) {
    int n = number - ARM_REG_ALT_Q0;
    return static_cast<uint16_t>(ARM_REG_S0 + 4 * n + (n < 8 ? 0 : kHighBankShift));
  }
  return number;
}

bool arm_get_reg_quiet(uint16_t number, uint32_t *value) {
  CPUService_Server *server = cpusvc_currentServer;
  if (!server)
    return false;
  uint32_t read = 0;
  uint32_t answered;
  {
    QuietAccessGuard quiet(server, 1);
    answered = server->GetReg_Ind(number, &read, 0);
  }
  if (answered != 1)
    return false;
  *value = read;
  return true;
}
