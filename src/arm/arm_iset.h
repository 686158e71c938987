// The instruction-set decision of the ARM service: is the code at an address A32 or Thumb.
//
// The answer comes, in this order, from the debugger's assembler mode "thumb" (debugger flag 1480
// when the debugger has no assembler modes), the DisassembleOpcode override `subCpuOverride`, and
// the debugger's own SubCpuFAdr_Ind answer, which it may take from this service's SubCpuFAdr hook.
// Every call reaches the debugger through the server passed in, or through cpusvc_currentServer
// where no server is passed; without a current server the answer is A32. Addresses are 32-bit
// target addresses (the high word of the debugger's address is 0). Nothing here owns memory.
#pragma once
#include <stdint.h>

class ARMService_Server;

// The assembler mode "thumb" (mode 0) when the debugger announced SUPPORT_ASM_MODES, else the
// debugger flag 1480.
bool arm_thumb_mode(ARMService_Server *server);
// The assembler mode "reverse" (mode 1), else the debugger flag 1481: code bytes are reversed.
bool arm_reverse_endian_mode(ARMService_Server *server);
// The current server is an ARM service whose Thumb mode is on.
bool arm_thumb_mode_forced(void);
// True when the code at address is Thumb.
bool arm_is_thumb_at(uint32_t address);
