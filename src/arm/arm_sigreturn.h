// Recognition of the Linux signal-return trampolines (sigreturn and rt_sigreturn, A32 and Thumb)
// that a signal handler returns into.
#pragma once
#include <stdint.h>

class ARMService_Server;
struct ProcInfoRecord;

enum ArmSigreturnKind : uint32_t { ARM_SIGRETURN_NONE = 0, ARM_SIGRETURN = 1, ARM_RT_SIGRETURN = 2 };

// 1 when a trampoline stands at address (*kind its kind), 0 when none, -100 when the code cannot
// be read. proc is the procedure information of the address or null; with a known procedure its
// name must be one of the C library's restorers. firstOnly: address must hold the trampoline's
// first instruction. kind may be null; it is set to ARM_SIGRETURN_NONE first.
int arm_match_sigreturn(ARMService_Server *server, uint32_t address, const ProcInfoRecord *proc,
                        bool firstOnly, uint32_t *kind);
