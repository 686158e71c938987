// Calls, returns, tail calls and safe steps: how the hooks FAtCall, FAtReturn, FAtTailCall,
// FSafeInst, FUnsafeInstToMakeProcCall, CallAdrFReturnPc and DisabledInstructions read an
// instruction. They are members of ARMService_Server (arm_service.h); this header holds what they
// share with other ARM code.
//
// Every hook works on its own copy of the decoded record, taken right after its decode, because a
// nested request that runs while the hook waits for the debugger may decode elsewhere and
// overwrite the process-wide record. Addresses are 32-bit target addresses.
#pragma once
#include <stdint.h>

#include "arm/arm_inst.h"

class ARMService_Server;

// A copy of the decoded instruction at address: the process-wide record when it already describes
// that address, else a fresh decode. False when the instruction cannot be decoded.
bool arm_decode_reusing(ARMService_Server *server, uint32_t address, ArmDecodedInst *inst);
// Whether the instruction writes the PC in a way that only the live registers can follow (moves
// and other data processing into PC, loads of PC, BX, BXJ, RFE, MSR, table branches).
bool arm_writes_pc_indirectly(const ArmDecodedInst &inst);
