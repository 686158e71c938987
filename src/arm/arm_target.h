// Process-wide description of the debugged target that the decoders read because they hold no
// service pointer: processor number, core number (numbering of the built-in processor table; 0 =
// no core known), architecture class and coprocessor type. The CPU set-up publishes them; all
// start at 0. Plain words, read and written from the one serving thread.
#pragma once
#include <stdint.h>

extern uint32_t armCpuId;
extern uint32_t armCoreNum;
extern uint32_t armArchClass;
extern uint32_t armCoprocId;
