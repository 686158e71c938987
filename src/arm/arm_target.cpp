#include "arm/arm_target.h"

uint32_t armCpuId;
uint32_t armCoreNum;
uint32_t armArchClass;
uint32_t armCoprocId;
