#include "arm/arm_inst.h"

#include <string.h>

ArmDecodedInst armDecodedInst;
uint32_t armDisassemblyMode;
uint32_t cpusvc_printOpcode;
uint32_t armLastInstLength;
uint32_t armDecodedInstDirty = 1;

void arm_inst_reset(ArmDecodedInst *record) {
  memset(record, 0, sizeof *record);
  record->instClass = ARM_CLASS_UNKNOWN;
  record->format = ARM_FMT_NONE;
  record->mnemonic = "";
}

void arm_inst_reset_if_dirty(void) {
  if (armDecodedInstDirty) {
    armDecodedInstDirty = 0;
    arm_inst_reset(&armDecodedInst);
  }
}
