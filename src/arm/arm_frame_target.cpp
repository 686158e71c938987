// Decoding for the frame analyses: each analysis works on its own copy of the record.
#include "arm/arm_frame_target.h"

#include "arm/arm_disasm.h"
#include "arm/arm_thumb.h"

void arm_frame_decode_word(uint32_t address, uint32_t word, bool thumb, ArmDecodedInst *inst) {
  uint32_t previous = armDisassemblyMode;
  armDisassemblyMode = ARM_MODE_DECODE_ONLY;
  if (thumb)
    thumb_disassemble(address, 0, nullptr, word);
  else
    arm_disassemble(address, 0, nullptr, word);
  armDisassemblyMode = previous;
  *inst = armDecodedInst;
  inst->address = address;
}

bool arm_frame_decode_at(ArmFrameTarget &target, uint32_t address, ArmDecodedInst *inst) {
  bool thumb = target.isThumbAt(address);
  uint32_t word;
  if (!target.fetchInst(address, thumb, &word))
    return false;
  arm_frame_decode_word(address, word, thumb, inst);
  return true;
}
