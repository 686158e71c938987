// The instruction-set decision and the hooks that answer the debugger's own questions about it:
// SubCpuFAdr, InstSizeFAdr and InstLenFAdr.
#include "arm/arm_iset.h"

#include "arm/arm_fetch.h"
#include "arm/arm_regs.h"
#include "arm/arm_service.h"
#include "general/gen_string.h"

namespace {

constexpr uint32_t kFlagThumbMode = 1480;
constexpr uint32_t kFlagReverseMode = 1481;
constexpr int kAsmModeThumb = 0;
constexpr int kAsmModeReverse = 1;
constexpr uint32_t kCpsrThumbBit = 1u << 5;

bool asm_mode_or_flag(ARMService_Server *server, int mode, uint32_t flag) {
  if (server->supportAsmModes)
    return server->AsmModeValue(mode) != 0;
  return server->GetDebugFlag(flag);
}

ARMService_Server *current_arm_server() { return dynamic_cast<ARMService_Server *>(cpusvc_currentServer); }

}  // namespace

bool arm_thumb_mode(ARMService_Server *server) {
  return asm_mode_or_flag(server, kAsmModeThumb, kFlagThumbMode);
}

bool arm_reverse_endian_mode(ARMService_Server *server) {
  return asm_mode_or_flag(server, kAsmModeReverse, kFlagReverseMode);
}

bool arm_thumb_mode_forced(void) {
  ARMService_Server *server = current_arm_server();
  return server && arm_thumb_mode(server);
}

bool arm_is_thumb_at(uint32_t address) { return arm_is_thumb_given(arm_thumb_mode_forced(), address); }

bool arm_is_thumb_given(bool thumbModeForced, uint32_t address) {
  if (thumbModeForced)
    return true;
  if (subCpuOverride != -1)
    return subCpuOverride != 0;
  if (!cpusvc_currentServer)
    return false;
  uint32_t subCpu = 0;
  if (cpusvc_currentServer->SubCpuFAdr_Ind(gadr_from_u32(address), &subCpu) == 0)
    return false;
  return subCpu != 0;
}

int ARMService_Server::SubCpuFAdr(gadr /*adr*/, gadr ramAdr, uint32_t &subCpu) {
  uint32_t ram = ramAdr.low;
  if (fMProfile || ram % 4 != 0) {
    subCpu = 1;
    return 1;
  }
  ProcInfoRecord proc;
  GetProcInfoNoDebugInfo(ramAdr, proc);
  if (proc.procHandle == 0) {
    uint32_t cpsr = 0;
    if (arm_get_reg_quiet(ARM_REG_CPSR, &cpsr) && (cpsr & kCpsrThumbBit)) {
      subCpu = 1;
      fSkipCaching = true;  // taken from the live state, not from the program
      return 1;
    }
    subCpu = 0;
    return 0;
  }
  subCpu = proc.procSubCpu;
  // A Thumb-entered interworking stub continues in A32 code from its second word on.
  if (subCpu != 0 && gen_strprefix(proc.procMangledName, "__zebINTERT")) {
    uint32_t start = proc.procAdr.low;
    if (start + 4 <= ram && ram <= start + 8 && ram < proc.procEndAdr.low)
      subCpu = 0;
  }
  return 1;
}

int ARMService_Server::InstSizeFAdr(gadr adr) {
  if (!arm_is_thumb_at(adr.low))
    return 4;
  uint32_t word = 0;
  if (!arm_fetch_inst_quiet(this, adr.low, true, &word))
    return 2;
  // 0xe800, 0xf000 and 0xf800 start a 32-bit Thumb-2 instruction.
  return (word & 0xf800) > 0xe000 ? 4 : 2;
}

int ARMService_Server::InstLenFAdr(gadr adr) { return InstSizeFAdr(adr); }
