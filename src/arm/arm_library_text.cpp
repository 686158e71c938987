// The decoders' road to the "arm" CpuInfo library: the library's instruction text for the bytes
// of one instruction, through the front end (an instruction of the last list at the same address
// is reused without asking the library again).
#include "arm/arm_disasm.h"
#include "arm/dis_cpuinfo.h"

const char *arm_library_inst_text(uint32_t address, const uint8_t *bytes, uint32_t length) {
  if (!dis_open_cpuinfo("arm"))
    return nullptr;
  const uint8_t *slot = bytes;
  const cpuinfo_inst *inst = dis_get_inst(nullptr, gadr_from_u32(address), &slot, length, true);
  return inst ? inst->inststr : nullptr;
}
