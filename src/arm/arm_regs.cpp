// Register numbering and the quiet register read shared by the ARM service.
#include "arm/arm_regs.h"

#include "arm/arm_service.h"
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

namespace {

// The xPSR part that a number names (0 for any other number).
uint32_t xpsr_part_mask(uint16_t number) {
  switch (number) {
    case ARM_REG_EPSR:
      return ARM_EPSR_MASK;
    case ARM_REG_APSR:
      return ARM_APSR_MASK;
    case ARM_REG_IPSR:
      return ARM_IPSR_MASK;
    default:
      return 0;
  }
}

// A first try whose failure has a fallback: the debugger must not report it.
bool try_get_quietly(CPUService_Server *server, uint16_t number, uint32_t *value) {
  QuietAccessGuard quiet(server, 1);
  return server->GetReg_Ind(number, value, 0) == 1;
}

bool try_put_quietly(CPUService_Server *server, uint16_t number, uint32_t value) {
  QuietAccessGuard quiet(server, 1);
  return server->PutReg_Ind(number, value) == 1;
}

bool get(CPUService_Server *server, uint16_t number, uint32_t *value) {
  return server->GetReg_Ind(number, value, 0) == 1;
}

bool put(CPUService_Server *server, uint16_t number, uint32_t value) {
  return server->PutReg_Ind(number, value) == 1;
}

}  // namespace

bool arm_get_reg_quiet(uint16_t number, uint32_t *value) {
  CPUService_Server *server = cpusvc_currentServer;
  uint32_t read = 0;
  if (!server || !try_get_quietly(server, number, &read))
    return false;
  *value = read;
  return true;
}

int ARMService_Server::GetReg(uint16_t reg, uint32_t &val) {
  CPUService_Server *s = server();
  if (reg == ARM_REG_XPSR) {
    if (try_get_quietly(s, ARM_REG_XPSR, &val))
      return true;
    // A debugger that knows only the three parts: join them.
    uint32_t ipsr, apsr, epsr;
    if (!get(s, ARM_REG_IPSR, &ipsr) || !get(s, ARM_REG_APSR, &apsr) || !get(s, ARM_REG_EPSR, &epsr))
      return false;
    val = (epsr & ARM_EPSR_MASK) | (apsr & ARM_APSR_MASK) | (ipsr & ARM_IPSR_MASK);
    return true;
  }
  if (uint32_t mask = xpsr_part_mask(reg)) {
    if (try_get_quietly(s, reg, &val))
      return true;
    // A debugger that knows only the whole xPSR: cut the part out.
    uint32_t xpsr;
    if (!get(s, ARM_REG_XPSR, &xpsr))
      return false;
    val = xpsr & mask;
    return true;
  }
  return get(s, arm_map_vfp_regnum(reg), &val);
}

int ARMService_Server::PutReg(uint16_t reg, uint32_t val) {
  CPUService_Server *s = server();
  uint16_t number = arm_map_vfp_regnum(reg);
  if (number == ARM_REG_XPSR) {
    if (!try_put_quietly(s, ARM_REG_XPSR, val) &&
        (!put(s, ARM_REG_APSR, val & ARM_APSR_MASK) || !put(s, ARM_REG_EPSR, val & ARM_EPSR_MASK) ||
         !put(s, ARM_REG_IPSR, val & ARM_IPSR_MASK)))
      return false;
  } else if (uint32_t mask = xpsr_part_mask(number)) {
    uint32_t xpsr;
    if (!try_put_quietly(s, number, val) &&
        (!get(s, ARM_REG_XPSR, &xpsr) || !put(s, ARM_REG_XPSR, (xpsr & ~mask) | (val & mask))))
      return false;
  } else if (!put(s, number, val)) {
    return false;
  }
  // The debugger's frame contexts hang on the frame pointer.
  if (number == cpu.FpRegNo)
    s->MultiSetCntx();
  return true;
}
