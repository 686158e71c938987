// Veneer and stub recognition, and the hooks built on it: FKeepStepping, RetFSp and AdrFEpilogue.
#include "arm/arm_veneer.h"

#include <string.h>

#include "arm/arm_fetch.h"
#include "arm/arm_regs.h"
#include "arm/arm_service.h"
#include "general/gen_string.h"

namespace {

constexpr uint32_t kSpaceData = 64;

// The start of the procedure whose mangled name is name, or ARM_INVALID_ADR.
uint32_t proc_start_named(const char *name) {
  ProcInfoRecord proc;
  cpusvc_currentServer->GetProcInfoFromMangledName(name, proc);
  return proc.procHandle ? proc.procAdr.low : ARM_INVALID_ADR;
}

void set(uint32_t *out, uint32_t value) {
  if (out)
    *out = value;
}

bool is_thumb_blr(const char *name, uint32_t *reg) {
  static const char kStub[] = "__zebThumbBLR";
  if (!gen_strprefix(name, kStub))
    return false;
  const char *rest = name + sizeof kStub - 1;
  if (rest[0] == '\0') {
    *reg = 12;
    return true;
  }
  if (rest[0] >= '0' && rest[0] <= '7' && rest[1] == '\0') {
    *reg = static_cast<uint32_t>(rest[0] - '0');
    return true;
  }
  return false;
}

bool is_at(char c) { return c == 'A' || c == 'T'; }

// "$Ven$", two of A/T, "$", one of I/L/S/$: an armlink veneer whose target's name follows.
bool is_linker_veneer(const char *name) {
  return gen_strprefix(name, "$Ven$") && is_at(name[5]) && is_at(name[6]) && name[7] == '$' &&
         strchr("ILS$", name[8]) && name[8] != '\0';
}

// The target name of a linker veneer: after "$PI$$" at character 9, else from character 11;
// null when the name ends before it.
const char *linker_veneer_target(const char *name) {
  if (gen_strprefix(name + 9, "$PI$$"))
    return name + 14;
  return strlen(name) >= 11 ? name + 11 : nullptr;
}

bool in_section(const char *sectionName, uint32_t t, bool *exists) {
  SectionInfoRecord section;
  bool found = cpusvc_currentServer->GetSectionInfo(sectionName, section) == 1;
  if (exists)
    *exists = found;
  return found && section.begin.low <= t && t < section.end.low;
}

}  // namespace

bool arm_match_veneer(uint32_t address, uint32_t *isBlr, uint32_t *target, uint32_t *blrReg) {
  if (!cpusvc_currentServer)
    return false;
  ProcInfoRecord proc;
  cpusvc_currentServer->GetProcInfo(gadr_from_u32(address), proc, 0);
  if (proc.procHandle == 0)
    return false;
  const char *name = proc.procMangledName;
  if (name) {
    uint32_t reg = 12;
    if (strcmp(name, "__zebArmBLR") == 0 || is_thumb_blr(name, &reg)) {
      set(isBlr, 1);
      set(blrReg, reg);
      return true;
    }
  }
  set(isBlr, 0);
  if (name) {
    static const char kInterworking[] = "__zebINTER";
    const size_t n = sizeof kInterworking - 1;
    if (gen_strprefix(name, kInterworking) && name[n] != '\0' && strchr("ATx", name[n])) {
      set(target, proc_start_named(name + n + 1));
      return true;
    }
    if (is_linker_veneer(name)) {
      const char *targetName = linker_veneer_target(name);
      set(target, targetName ? proc_start_named(targetName) : ARM_INVALID_ADR);
      return true;
    }
  }
  bool thunk = name && (gen_strprefix(name, "__zeb_thunk__") || gen_strprefix(name, "__zebv7Aerrata"));
  if (thunk || (proc.procUseName && gen_strprefix(proc.procUseName, "virtual function thunk"))) {
    set(target, ARM_INVALID_ADR);
    return true;
  }
  if (name && (gen_strprefix(name, "__zebAfar") || gen_strprefix(name, "__zebTfar"))) {
    set(target, proc_start_named(name + 9));
    return true;
  }
  return false;
}

bool arm_in_intercall_section(uint32_t address) {
  if (!cpusvc_currentServer)
    return false;
  uint32_t t = cpusvc_currentServer->TranslateAddress(0, gadr_from_u32(address), 1).low;
  bool intercall = false;
  if (in_section(".intercall", t, &intercall))
    return true;
  return intercall && in_section(".interfunc", t, nullptr);
}

int ARMService_Server::FKeepStepping(gadr adr) {
  return arm_match_veneer(adr.low, nullptr, nullptr, nullptr) ? 1 : 0;
}

gadr ARMService_Server::RetFSp(gadr /*adr*/) {
  gadr invalid;
  gadr_set_invalid(&invalid);
  uint32_t lr = 0;
  if (GetReg_Ind(ARM_REG_LR, &lr, 0) != 1)
    return invalid;
  if (!arm_in_intercall_section(lr))
    return gadr_from_u32(lr & ~1u);
  // The interworking stub keeps the real return address on a stack of its own.
  gadr stack = AdrFGlobal("__zebintercall_stack");
  if (gadr_is_zero(&stack))
    return gadr_from_u32(lr & ~1u);
  uint32_t top = 0, word = 0;
  if (GetUint32(stack, kSpaceData, &top) != 1 || GetUint32(gadr_from_u32(top - 4), kSpaceData, &word) != 1)
    return invalid;
  return gadr_from_u32(word & ~1u);
}

gadr ARMService_Server::AdrFEpilogue(gadr /*adr*/, gadr endAdr) {
  if (gadr_is_zero_or_invalid(&endAdr))
    return endAdr;
  gadr_sub_i32(&endAdr, static_cast<int8_t>(cpu.cbTextPointer));
  return endAdr;
}
