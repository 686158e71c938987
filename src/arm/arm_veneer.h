// Veneers, interworking stubs and thunks, recognised by the names the debugger gives their
// procedures, and the interworking sections ".intercall" and ".interfunc".
//
// Names come from the debugger's procedure information; a null procMangledName or procUseName
// matches no rule. Addresses are 32-bit target addresses; ARM_INVALID_ADR (arm_fetch.h) is "no
// address". The debugger is reached through cpusvc_currentServer; nothing here owns memory.
#pragma once
#include <stdint.h>

// Whether the procedure containing address is a veneer or stub. On a match, *isBlr says the real
// destination is in register *blrReg (a BLR stub), otherwise *target is the destination
// (ARM_INVALID_ADR when the name gives none). Outputs may be null; those a rule does not set
// keep what the caller put there.
bool arm_match_veneer(uint32_t address, uint32_t *isBlr, uint32_t *target, uint32_t *blrReg);
// Whether address lies in ".intercall" or, when that section exists, in ".interfunc".
bool arm_in_intercall_section(uint32_t address);
