// The framework's process-wide words, apart from the server so that the decoders, which read
// them, link without the rest of the service.
#include "cpuservice/cpusvc_server.h"

CPUService_Server *cpusvc_currentServer = nullptr;
uint32_t cpusvc_printOpcode = 0;
uint32_t armCpuId = 0, armCoreNum = 0, armArchClass = 0, armCoprocId = 0;
