// ARMService_Server: the ARM CPU service, created by the factory "ARMService_so". It is a
// CPUService_Server (virtual base) through NonOLANService_Server and overrides 44 CPU hooks, in
// the slot order below (slots 1-9 are those NonOLANService_Server declares). Calls between hooks
// are virtual.
//
// Ownership: the object owns its procRetAlignment map; nothing else it holds is owned memory.
// It is reference counted as a message group (the hosted-service table drops the last
// reference). The process-wide state below is shared by every object of the library and is not
// reset between objects.
#pragma once
#include <stdint.h>

#include <map>

#include "arm/arm_frame_base.h"
#include "cpuservice/nonolan_server.h"

// -1: none; otherwise forces the instruction set (0 ARM, non-zero Thumb) for one
// DisassembleOpcode request.
extern int32_t subCpuOverride;
// An instruction set was taken from the live CPSR for lack of procedure information.
extern bool fSkipCaching;
// The boolean CPU service options of the ARM service (0 off, 1 on), in the order GetBoolOptions
// names them, and each by its name; they steer the unwinder.
extern uint8_t armBoolOptions[3];
extern uint8_t &armDisableLinuxStackWalking;
extern uint8_t &armDisableLrNextFrameInUnknownFuncs;
extern uint8_t &armHandleArbitraryFrameBaseRegs;

// The floating-point kind of a procedure call: which values travel in VFP registers.
struct ArmFpKind {
  bool hardware = false;     // the debugger's usesHardwareFP
  bool single = false;       // FPU type "single": single precision only
  bool floatSingle = false;  // FPU type "floatsingle": doubles are single precision
};

// What a call to a procedure left for reading its result afterwards.
struct ArmProcRet {
  uint32_t alignment = 0;  // of the return-value description
  ArmFpKind kind;
};

class ARMService_Server : public NonOLANService_Server, public virtual CPUService_Server {
public:
  // Constructs both bases with the three arguments, marks the implemented FUNC_ ids, the
  // assembler-mode functions and the service's USES_ capabilities, and routes the decoders'
  // debugger seam through the current server.
  ARMService_Server(STPTransport *transport, int localRN, int remoteRN);
  // 0
  ~ARMService_Server() override;

  // 1-9: the slots that NonOLANService_Server declares.
  int FAtCall(gadr adr) override;
  int FSafeInst(gadr adr, gadr lowadr, gadr hiadr, uint32_t inst, gadr &dest_adr,
                uint32_t &fJumpIndirect) override;
  int NextFrame(CntxRecord &regcntx) override;
  int DoRegChipSpecific(DoRegChipSpecificInput &input, DoRegChipSpecificOutput &output) override;
  void DisassembleOpcode(DisassembleInput &input, DisassembleOutput &output) override;
  int PrintInstruction(gadr adr, uint32_t inst, uint32_t opcode, char *&message, uint32_t &length,
                       uint8_t &fSkipCaching) override;
  int GetChipName(uint32_t id, char *&chipName, uint8_t &clearRgOffsets) override;
  void InitCpu(CpuRecord &cpu, uint32_t &clearRgOffsets) override;
  int ConvertAssembly(ConvertAssemblyInput &input, ConvertAssemblyOutput &output) override;
  // 10-22
  int FAtReturn(gadr adr) override;
  int FAtTailCall(gadr adr) override;
  int SubCpuFAdr(gadr adr, gadr ramAdr, uint32_t &subCpu) override;
  int RegisterPreserved(uint16_t regnum) override;
  gadr AdrFEpilogue(gadr adr, gadr endAdr) override;
  int RegNotSavedAcrossCLPC(uint16_t regnum) override;
  int UsesHardwareFP() override;
  int FKeepStepping(gadr adr) override;
  int FUnsafeInstToMakeProcCall(gadr adr, uint32_t inst, uint8_t isUnixserv) override;
  gadr RetFSp(gadr adr) override;
  int ValFReg(uint16_t regNum, uint32_t bt, uint32_t cb, uint8_t isVector, uint8_t isPointer, uint8_t fUser1,
              const char *extraTypeInfo, CharBuffer &values, uint8_t &doConvert) override;
  gadr CallAdrFReturnPc(gadr adr) override;
  int RegSaveInfoFAdr(gadr adr, uint32_t &RSM, uint32_t &RSO, uint32_t &FRSM, uint32_t &FRAME_SIZE,
                      RegSaveInfo &info) override;
  // 23-33
  int SetCntx(CntxRecord &regcntx) override;
  int GetStructReturnRegs(ProcInfoRecord &procInfo, const char *extraTypeInfo, RegisterList &registers,
                          uint32_t &maxSize) override;
  int GetRegularReturnReg(uint8_t isPointer, char *&name) override;
  int PutReg(uint16_t reg, uint32_t val) override;
  int GetReg(uint16_t reg, uint32_t &val) override;
  int GetFPReturnInfo(ProcInfoRecord &procInfo, const char *fputype, uint32_t bt,
                      FPReturnInfoOutput &output) override;
  int ReadPc(CntxRecord &retcntx) override;
  int ConvertBeforeStore(uint32_t bt, uint32_t cb, uint8_t isPointer) override;
  int StoreReg(uint16_t regNum, uint32_t bt, uint32_t cb, uint8_t isSigned, uint8_t isVector, uint8_t fUser1,
               CharBuffer &values) override;
  int SavePcFp() override;
  int SetCallProc(gadr adr, gadr sp, int16_t cArg) override;
  // 34-44
  int CallProcedure(CallProcInput &input, CallProcOutput &output) override;
  int DisabledInstructions(gadr currentInstAdr, InstList &insts) override;
  int GetCpuMode(uint32_t &mode, uint8_t &is_user) override;
  int SetCpuInfo(uint32_t cpu_type, uint32_t id, uint8_t rmtExists, uint8_t isVxWorks, uint32_t &cpuType,
                 uint32_t &cpuMinorType, uint32_t &cpuMinorSeriesType, uint32_t &cpuCoProcType) override;
  int ConvertFloat(ConvertFloatInput &input, ConvertFloatOutput &output) override;
  int InstSizeFAdr(gadr adr) override;
  int InstLenFAdr(gadr adr) override;
  void DeclareAsmModes() override;
  bool GetBoolOptions(const char **&names, uint8_t *&flags, int &count) override;
  void SetBoolOptionDefaults() override;
  void AddCpuServiceAttrs(AttrList &reply) override;
  // Code is assembled big-endian on a big-endian target unless the image keeps code little-endian
  // (BE8).
  uint8_t codeIsBigEndian() override;
  // Keeps the processor mapping, core and class of SetCpuInfo in the cache across refreshes.
  void CpuInfoReceived() override;

  // The executable announces EABI version 4 or 5: the AAPCS rules of procedure calls.
  bool fEabi = false;
  // Per procedure address, the return-value alignment and floating-point kind of the last
  // CallProcedure to it made while fEabi was set.
  std::map<uint64_t, ArmProcRet> procRetAlignment;
  bool fHardFloatExec = false;        // the executable's e_flags announce the VFP variant
  bool fUsesHardwareFP = false;       // of the last CallProcedure input
  bool fFpSingle = false;             // the last CallProcedure input named the FPU type "single"
  bool fFpFloatSingle = false;        // ... "floatsingle"
  bool fBe8Code = false;              // instructions are stored in the opposite byte order to data
  bool fMProfile = false;             // architecture class 9 or 7
  bool fDtraceEnabled = false;        // the program defines __dtrace_enabled
  bool fCpuInfoSet = false;           // a SetCpuInfo request has mapped the processor
  uint32_t debuggerCpuMinorType = 0;  // cpuMinorType as the debugger last sent it
  // The frame unwinder's guard of nested frame-base requests: depth and the innermost callee
  // (borrowed, null when none).
  ArmFrameBaseGuard frameBase;
};
