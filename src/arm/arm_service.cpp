// ARMService_Server: the process-wide state, construction and destruction.
#include "arm/arm_service.h"

#include "arm/arm_debugger.h"
#include "arm/arm_service_debugger.h"

int32_t subCpuOverride = -1;
bool fSkipCaching = false;
// The frame-base option starts on, its default, until the first ExchangeAttrs sets the defaults.
uint8_t armBoolOptions[3] = {0, 0, 1};
uint8_t &armDisableLinuxStackWalking = armBoolOptions[0];
uint8_t &armDisableLrNextFrameInUnknownFuncs = armBoolOptions[1];
uint8_t &armHandleArbitraryFrameBaseRegs = armBoolOptions[2];

namespace {

// What the service answers, in the order the debugger is told; 76 has no name.
constexpr int kImplementedFunctions[] = {
    FUNC_SubCpuFAdr,
    FUNC_FAtCall,
    FUNC_FAtReturn,
    FUNC_NextFrame,
    FUNC_DoRegChipSpecific,
    FUNC_RegisterPreserved,
    FUNC_InitCpu,
    FUNC_AdrFEpilogue,
    FUNC_RetFSp,
    FUNC_GetChipName,
    FUNC_PutReg,
    FUNC_GetReg,
    FUNC_ConvertBeforeStore,
    FUNC_StoreReg,
    FUNC_PrintInstruction,
    FUNC_SavePcFp,
    FUNC_SetCallProc,
    FUNC_CallProcedure,
    FUNC_GetStructReturnRegs,
    FUNC_GetRegularReturnReg,
    FUNC_GetFPReturnInfo,
    FUNC_FSafeInst,
    FUNC_FUnsafeInstToMakeProcCall,
    FUNC_RegNotSavedAcrossCLPC,
    FUNC_CallAdrFReturnPc,
    FUNC_ReadPc,
    FUNC_SetCntx,
    FUNC_RegSaveInfoFAdr,
    FUNC_ValFReg,
    FUNC_FKeepStepping,
    FUNC_UsesHardwareFP,
    FUNC_ConvertAssembly,
    FUNC_DisabledInstructions,
    FUNC_GetCpuMode,
    FUNC_DisassembleOpcode,
    FUNC_SetCpuInfo,
    76,
    FUNC_FAtTailCall,
    FUNC_InstLenFAdr,
};

}  // namespace

ARMService_Server::ARMService_Server(STPTransport *transport, int localRN, int remoteRN)
    : CPUService_Server(transport, localRN, remoteRN), NonOLANService_Server(transport, localRN, remoteRN) {
  for (int id : kImplementedFunctions)
    SetImplemented(id);
  UseAsmModeFunctions();
  usesStackOffsetsInProcInfo = 1;
  usesGenericSavedStates = 1;
  usesStackDiscontinuityReasons = 1;
  // The decoders reach the debugger through whichever server is current.
  arm_set_debugger(arm_service_debugger());
}

ARMService_Server::~ARMService_Server() {}
