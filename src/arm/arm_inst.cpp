#include "arm/arm_inst.h"

ArmDecodedInst armDecodedInst;
uint32_t armDisassemblyMode;
uint32_t cpusvc_printOpcode;
uint32_t armLastInstLength;
uint32_t armDecodedInstDirty = 1;
