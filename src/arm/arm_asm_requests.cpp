// The requests that turn instruction words into text: PrintInstruction (the debugger's
// disassembly window, the word read by the debugger) and DisassembleOpcode (bytes of the
// debugger's choosing, with an instruction set it may force).
#include <string.h>

#include "arm/arm_cpu_setup.h"
#include "arm/arm_fetch.h"
#include "arm/arm_iset.h"
#include "arm/arm_service.h"
#include "general/gen_string.h"

namespace {

constexpr size_t kTextSize = 1024;
constexpr int kNoInstruction = -100;

// Puts subCpuOverride back however the request ends.
class SubCpuOverrideScope {
public:
  explicit SubCpuOverrideScope(int32_t value) : saved_(subCpuOverride) { subCpuOverride = value; }
  ~SubCpuOverrideScope() { subCpuOverride = saved_; }
  SubCpuOverrideScope(const SubCpuOverrideScope &) = delete;
  SubCpuOverrideScope &operator=(const SubCpuOverrideScope &) = delete;

private:
  int32_t saved_;
};

}  // namespace

int ARMService_Server::PrintInstruction(gadr adr, uint32_t inst, uint32_t opcode, char *&message,
                                        uint32_t &length, uint8_t &skipCaching) {
  cpusvc_printOpcode = opcode;
  fSkipCaching = false;
  armDisassemblyMode = ARM_MODE_PRINT;
  char text[kTextSize];
  ArmOut out = arm_out_make(text, sizeof text);
  if (arm_disassemble_at(this, adr.low, inst, 1, &out) == kNoInstruction)
    return 0;
  length = armLastInstLength;
  message = gen_strdup(text);
  skipCaching = fSkipCaching;
  return 1;
}

void ARMService_Server::DisassembleOpcode(DisassembleInput &input, DisassembleOutput &output) {
  output.disassembly = nullptr;
  output.actualLength = static_cast<uint32_t>(kNoInstruction);
  SubCpuOverrideScope subCpu(static_cast<int32_t>(input.subCpu));
  if (input.length < 2 || !input.opcode)
    return;
  // A halfword alone is a 16-bit Thumb instruction; in A32 code it is too short.
  uint8_t bytes[4] = {};
  if (input.length < 4) {
    if (!arm_is_thumb_at(input.address.low))
      return;
    memcpy(bytes, input.opcode, 2);
  } else {
    memcpy(bytes, input.opcode, 4);
  }
  uint32_t word = arm_word_from_bytes(bytes, cpuEndian != 0);
  char text[kTextSize];
  ArmOut out = arm_out_make(text, sizeof text);
  armDisassemblyMode = ARM_MODE_DECODE_ONLY;
  cpusvc_printOpcode = 0;
  output.actualLength = static_cast<uint32_t>(arm_disassemble_at(this, input.address.low, word, 1, &out));
  output.disassembly = gen_strdup(text);
}
