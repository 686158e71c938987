// CPUService_Server: the generic CPU service. It answers every request of the "CPUService"
// group: each msg_ handler makes this server the current one (cpusvc_currentServer) and calls
// the CPU hook of the same name, whose default answers "not handled" (-100), 0 or false, true,
// the invalid address or the address unchanged. A CPU service derives from it (as a virtual
// base) and overrides the hooks it knows; it marks them with SetImplemented.
//
// The call-back methods (one per call to the debugger) send the call through the generated
// send function with the server's retry handler and error record and report a transport
// failure through CheckTransportError; they return 0, false, null or the invalid address
// when the call failed. Texts returned by the symbol calls live in scratch buffers (not freed
// by the caller); every other text or block handed out is the caller's, freed with gen_free_fn.
//
// Ownership: the server owns its retry handler, error record, cached texts, the stored cpu
// record and the debugger attributes. It is reference counted as a message group: the last
// release deletes it.
#pragma once
#include <stdint.h>

#include <utility>

#include "cpuservice/cpusvc_records.h"
#include "protocols/cpuservice_group.h"

class CPUService_Server;

// Reads a hexadecimal address ("0x" and digits, `separator` or '_' allowed between them; more
// than eight digits fill the high word too; other texts as strtoul with base 0). Returns the
// position after the number; a null text gives the invalid address and null.
const char *parseHexAdr64(gadr *address, const char *text, char separator);

// Sets the debugger's quiet memory access for its lifetime and restores the previous setting.
class QuietAccessGuard {
public:
  QuietAccessGuard(CPUService_Server *server, uint8_t quiet);
  ~QuietAccessGuard();
  QuietAccessGuard(const QuietAccessGuard &) = delete;
  QuietAccessGuard &operator=(const QuietAccessGuard &) = delete;

private:
  CPUService_Server *m_server;
  bool m_previous = false;
};

// Cuts the debugger's CPU_SERVICE_ARGS into words (a double-quoted word loses its quotes);
// argv gets a null entry after the words when there are any. 1 when the attribute is there, 0
// when it is absent or an out-parameter is missing. Free with gen_strarray_free.
int splitServiceArgs(CPUService_Server *server, int *argc, char ***argv);

// The server whose request is being handled; the cpusvc_ functions call the debugger through it.
extern CPUService_Server *cpusvc_currentServer;
// The opcode field of the PrintInstruction request being handled.
extern uint32_t cpusvc_printOpcode;
// Copies of the debugger's CPU description for code that holds no server (the disassemblers).
extern uint32_t armCpuId, armCoreNum, armArchClass, armCoprocId;

// The CPU functions whose support a service announces, by their protocol positions.
enum CPUServiceFunction : int {
  FUNC_NextFrame = 0,
  FUNC_FAtCall = 1,
  FUNC_SetCntx = 2,
  FUNC_RetFSp = 3,
  FUNC_PrintInstruction = 4,
  FUNC_FSafeInst = 5,
  FUNC_AdjBpAdr = 6,
  FUNC_AdrFStackFix = 7,
  FUNC_AdrFStackLie = 8,
  FUNC_AdrFEpilogue = 9,
  FUNC_AdrFPrologue = 10,
  FUNC_SavePcFp = 11,
  FUNC_SetCallProc = 12,
  FUNC_FEpilogueCall = 13,
  FUNC_FPrologueCall = 14,
  FUNC_CallAdrFReturnPc = 15,
  FUNC_InstLenFAdr = 16,
  FUNC_RegSaveInfoFAdr = 17,
  FUNC_GetStaticLinkRegister = 18,
  FUNC_RegisterPreserved = 19,
  FUNC_ReadOnlyReg = 20,
  FUNC_RegNotSavedAcrossCLPC = 21,
  FUNC_GetStructReturnRegs = 23,
  FUNC_GetRegularReturnReg = 24,
  FUNC_GetFPReturnInfo = 26,
  FUNC_DoRegChipSpecific = 27,
  FUNC_ValFReg = 28,
  FUNC_ConvertBeforeStore = 29,
  FUNC_StoreReg = 30,
  FUNC_OffsetRegisterNumber = 31,
  FUNC_SetCpuInfo = 32,
  FUNC_GetChipName = 33,
  FUNC_InitCpu = 34,
  FUNC_DispUnknownParams = 35,
  FUNC_UsesHardwareFP = 36,
  FUNC_CpuName = 37,
  FUNC_DoubleFReal96 = 38,
  FUNC_Real96FDouble = 39,
  FUNC_ConvertReal96 = 40,
  FUNC_SubCpuFAdr = 41,
  FUNC_PutReg = 42,
  FUNC_FKeepStepping = 43,
  FUNC_ReadPc = 44,
  FUNC_DelaySlotSize = 45,
  FUNC_DoRegPre = 46,
  FUNC_DoRegPost = 47,
  FUNC_FUnsafeInstToMakeProcCall = 48,
  FUNC_WritePc = 49,
  FUNC_SaveState = 50,
  FUNC_RestoreState = 51,
  FUNC_CallProcedure = 52,
  FUNC_AlignmentFSe = 53,
  FUNC_InitializeInstInfo = 54,
  FUNC_ProcessInstInfo = 55,
  FUNC_CheckInstBreakable = 56,
  FUNC_FormatRegister = 57,
  FUNC_ConvertAssembly = 58,
  FUNC_ReEntrantFBt = 59,
  FUNC_LinkageTableStubCallFromLinuxKernelModule = 60,
  FUNC_DisabledInstructions = 61,
  FUNC_GetCpuMode = 62,
  FUNC_InitAdditionalRegs = 63,
  FUNC_DisassembleOpcode = 64,
  FUNC_GetMemorySpaceInfo = 65,
  FUNC_EncodeCurrentMemorySpaceIntoAddr = 67,
  FUNC_StructReturnValFReg = 68,
  FUNC_ReadMemory = 69,
  FUNC_ReadBlock = 70,
  FUNC_FormatMemory = 71,
  FUNC_GetMemoryFormats = 72,
  FUNC_GetReg = 73,
  FUNC_FAtReturn = 74,
  FUNC_GeneralStubCallRedirect = 75,
  FUNC_FAtTailCall = 80,
  FUNC_IsMMUEnabled = 81,
};

// The time limit and poll step of every wait for the debugger.
constexpr int CPUSVC_RETRY_LIMIT_MS = 10000;
constexpr int CPUSVC_RETRY_POLL_MS = 500;

class CPUService_Server : public CPUService_server_Impl {
public:
  // Attaches to the transport under the RNs, creates the retry handler and the error record and
  // becomes the current server.
  CPUService_Server(STPTransport *transport, int localRN, int remoteRN);
  ~CPUService_Server() override;
  void onConnectionDown() override;

  // Marks a FUNC_ id as implemented; ids outside 0..81 are ignored.
  void SetImplemented(int id);
  const uint8_t *implementedTable() const { return m_implemented; }
  STPError *transportError() { return m_error; }
  RetryHandler *serverRetryHandler() { return m_retry; }

  // ---- request handlers ----
  void msg_GetFunctionTable(FunctionTable &result) override;
  void msg_Initialize(CpuRecord &cpu, uint8_t &success) override;
  void msg_NextFrame(CntxRecord &cntx, CntxRecord &regcntx, uint32_t &ret) override;
  void msg_SetCntx(CntxRecord &cntx, CntxRecord &regcntx, uint32_t &ret) override;
  void msg_FAtCall(gadr adr, uint32_t &result) override;
  void msg_FAtReturn(gadr adr, uint32_t &result) override;
  void msg_FAtTailCall(gadr adr, uint32_t &result) override;
  void msg_RetFSp(gadr adr, gadr &result) override;
  void msg_PrintInstruction(gadr adr, uint32_t inst, uint32_t opcode, char *&message, uint32_t &length,
                            uint8_t &fSkipCaching, uint32_t &result) override;
  void msg_FSafeInst(gadr adr, gadr lowadr, gadr hiadr, uint32_t inst, gadr &dest_adr,
                     uint32_t &fJumpIndirect, uint32_t &ret) override;
  void msg_AdjBpAdr(gadr adr, uint32_t slopToBegin, uint32_t slopToEnd, char *&errMsg, gadr &ret) override;
  void msg_AdrFStackFix(gadr adr, gadr &ret) override;
  void msg_AdrFStackLie(gadr adr, gadr &ret) override;
  void msg_AdrFEpilogue(gadr adr, gadr endAdr, gadr &ret) override;
  void msg_AdrFPrologue(gadr adr, gadr &result) override;
  void msg_SavePcFp(uint32_t &ret) override;
  void msg_SetCallProc(gadr adr, gadr sp, uint16_t cArg, uint32_t &ret) override;
  void msg_FEpilogueCall(gadr adr, uint8_t &ret) override;
  void msg_FPrologueCall(gadr adr, uint8_t &ret) override;
  void msg_CallAdrFReturnPc(gadr adr, gadr &ret) override;
  void msg_InstLenFAdr(gadr adr, uint32_t &ret) override;
  void msg_RegSaveInfoFAdr(gadr adr, uint32_t &RSM, uint32_t &RSO, uint32_t &FRSM, uint32_t &FRAME_SIZE,
                           uint32_t &ret, RegSaveInfo &info) override;
  void msg_GetStaticLinkRegister(uint32_t cpuCoProcType, char *&regName, uint32_t &ret) override;
  void msg_RegisterPreserved(uint16_t regnum, uint32_t &ret) override;
  void msg_ReadOnlyReg(uint16_t regnum, uint32_t os_type, uint32_t &ret) override;
  void msg_RegNotSavedAcrossCLPC(uint16_t regnum, uint32_t &ret) override;
  void msg_GetStructReturnRegs(ProcInfoRecord &procInfo, const char *extraTypeInfo, RegisterList &registers,
                               uint32_t &maxSize, uint32_t &ret) override;
  void msg_GetRegularReturnReg(uint8_t isPointer, char *&name, uint32_t &ret) override;
  void msg_GetFPReturnInfo(ProcInfoRecord &procInfo, const char *fputype, uint32_t bt,
                           FPReturnInfoOutput &output, uint32_t &ret) override;
  void msg_DoRegChipSpecific(DoRegChipSpecificInput &input, DoRegChipSpecificOutput &output,
                             uint32_t &foundReg) override;
  void msg_DoRegPre(uint32_t reg, CntxRecord &cntxIn, CntxRecord &cntxV, gadr &adrRet,
                    uint32_t &foundIt) override;
  void msg_DoRegPost(uint32_t reg, CntxRecord &cntxIn, CntxRecord &cntxV, uint8_t fDead, gadr &adrRet,
                     uint32_t &foundIt) override;
  void msg_ValFReg(uint16_t regNum, uint32_t bt, uint32_t cb, uint8_t isVector, uint8_t isPointer,
                   uint8_t fUser1, const char *extraTypeInfo, CharBuffer &values, uint8_t &doConvert,
                   uint32_t &ret) override;
  void msg_ConvertBeforeStore(uint32_t bt, uint32_t cb, uint8_t isPointer, uint32_t &convert) override;
  void msg_StoreReg(uint16_t regNum, uint32_t bt, uint32_t cb, uint8_t isSigned, uint8_t isVector,
                    uint8_t fUser1, CharBuffer &values, uint32_t &ret) override;
  void msg_OffsetRegisterNumber(uint16_t regNum, uint32_t delta, uint32_t regSize, uint8_t isVec,
                                uint8_t isAggregate, const char *useName, uint16_t &newReg,
                                uint32_t &ret) override;
  void msg_SetCpuInfo(uint32_t cpu_type, uint32_t id, uint8_t rmtExists, uint8_t isVxWorks, uint32_t &cpuType,
                      uint32_t &cpuMinorType, uint32_t &cpuMinorSeriesType, uint32_t &cpuCoProcType,
                      uint32_t &ret) override;
  void msg_GetChipName(uint32_t id, char *&chipName, uint8_t &clearRgOffsets, uint32_t &ret) override;
  void msg_InitAdditionalRegs(uint32_t &ret) override;
  void msg_InitCpu(CpuRecord &cpu, uint32_t &clearRgOffsets) override;
  void msg_DispUnknownParams(CntxRecord &cntx, uint32_t numArgs, char *&message, uint32_t &ret) override;
  void msg_UsesHardwareFP(uint32_t &ret) override;
  void msg_CpuName(const char *name, uint32_t caseMod, uint8_t &ret) override;
  void msg_DoubleFReal96(Real96Record &real, double &dbl) override;
  void msg_Real96FDouble(double dbl, Real96Record &real) override;
  void msg_ConvertReal96(uint32_t ch, uint8_t &result) override;
  void msg_SubCpuFAdr(gadr adr, gadr ramAdr, uint32_t &subCpu, uint32_t &ret) override;
  void msg_PutReg(uint16_t reg, uint32_t val, uint32_t &ret) override;
  void msg_GetReg(uint16_t reg, uint32_t &val, uint32_t &ret) override;
  void msg_FKeepStepping(gadr adr, uint32_t &ret) override;
  void msg_DelaySlotSize(gadr adr, uint32_t &ret) override;
  void msg_ReadPc(CntxRecord &current, CntxRecord &retcntx, uint32_t &ret) override;
  void msg_FUnsafeInstToMakeProcCall(gadr adr, uint32_t inst, uint8_t isUnixserv, uint32_t &ret) override;
  void msg_WritePc(gadr adr, uint8_t fDoItNow, CntxRecord &cntxIn, CntxRecord &cntxOut,
                   uint32_t &ret) override;
  void msg_SaveState(gadr adrCall, ValueBlock &userStuff, uint32_t &ret) override;
  void msg_RestoreState(gadr adrCall, ValueBlock &userStuff, CntxRecord &acntx, uint32_t &ret) override;
  void msg_CallProcedure(CallProcInput &input, CallProcOutput &output, uint32_t &ret) override;
  void msg_AlignmentFSe(uint32_t bt, uint32_t size, uint8_t isUnqualified, uint8_t &fNeedsInd,
                        uint32_t &ret) override;
  void msg_InitializeInstInfo() override;
  void msg_ProcessInstInfo(const char *inst, gadr adr, uint32_t &ret) override;
  void msg_CheckInstBreakable(uint32_t instInfo, uint8_t &ret) override;
  void msg_FormatRegister(uint16_t regNum, uint32_t bt, uint32_t fmt, char *&buf, uint32_t &ret) override;
  void msg_ConvertAssembly(ConvertAssemblyInput &input, ConvertAssemblyOutput &output,
                           uint32_t &ret) override;
  void msg_GetRegisterGroup(RegisterList &registers, uint32_t &ret) override;
  void msg_ReEntrantFBt(uint32_t bt, uint32_t cb, ProcInfoRecord &procInfo, uint8_t &output) override;
  void msg_LinkageTableStubCallFromLinuxKernelModule(gadr src, gadr dest, gadr &pEventualDest,
                                                     uint8_t &result) override;
  void msg_GeneralStubCallRedirect(gadr src, gadr dest, gadr &pEventualDest, uint8_t &result) override;
  void msg_DisabledInstructions(gadr currentInstAdr, InstList &insts, uint32_t &ret) override;
  void msg_GetCpuMode(uint32_t &mode, uint8_t &is_user, uint32_t &ret) override;
  void msg_DisassembleOpcode(DisassembleInput &input, DisassembleOutput &output) override;
  void msg_GetMemorySpaceInfo(MemSpaceInfoList &memspaces, uint32_t &ret) override;
  void msg_EncodeCurrentMemorySpaceIntoAddr(gadr addr, uint8_t fText, gadr &ret) override;
  void msg_StructReturnValFReg(StructReturnInput &in, StructReturnOutput &out, uint32_t &ret) override;
  void msg_FormatMemory(FormatMemoryInput &input, FormatMemoryOutput &output, uint32_t &ret) override;
  void msg_GetMemoryFormats(MemoryFormatsInput &input, MemoryFormatsOutput &output, uint32_t &ret) override;
  void msg_ReadBlock(ReadBlockInput &input, ReadBlockOutput &output, uint32_t &ret) override;
  void msg_ReadMemory(ReadMemoryInput &input, ReadMemoryOutput &output, uint32_t &ret) override;
  void msg_ExchangeAttrs(ExchangeAttrsInput &input, ExchangeAttrsOutput &output) override;
  void msg_ConvertFloat(ConvertFloatInput &input, ConvertFloatOutput &output, uint32_t &ret) override;
  void msg_ResetAsmMode(uint32_t &ret) override;
  void msg_QueryAsmMode(AsmModeList &modes, uint32_t &ret) override;
  void msg_SetAsmMode(const char *c_name, uint32_t value, uint32_t &ret) override;
  void msg_IsMMUEnabled(uint32_t &ret) override;

  // ---- CPU hooks ----
  virtual bool Initialize(CpuRecord &cpu);
  virtual void InitCpu(CpuRecord &cpu, uint32_t &clearRgOffsets);
  virtual int SetCpuInfo(uint32_t cpu_type, uint32_t id, uint8_t rmtExists, uint8_t isVxWorks,
                         uint32_t &cpuType, uint32_t &cpuMinorType, uint32_t &cpuMinorSeriesType,
                         uint32_t &cpuCoProcType);
  virtual int GetChipName(uint32_t id, char *&chipName, uint8_t &clearRgOffsets);
  virtual int InitAdditionalRegs();
  virtual void AddCpuServiceAttrs(AttrList &reply);
  virtual void ProcessServiceArgs(int argc, char **argv);
  virtual bool GetBoolOptions(const char **&names, uint8_t *&flags, int &count);
  virtual void SetBoolOptionDefaults();
  virtual void DeclareAsmModes();
  virtual void AsmModeChanged();
  // Called by GetCpuInfo after each delivered answer has been cached and before the arm* copies
  // are published, so that a service can keep its own reading of the processor in the cache.
  virtual void CpuInfoReceived();
  virtual int SetCntx(CntxRecord &regcntx);
  virtual int NextFrame(CntxRecord &regcntx);
  virtual int DispUnknownParams(CntxRecord &cntx, uint32_t numArgs, char *&message);
  virtual int RegSaveInfoFAdr(gadr adr, uint32_t &RSM, uint32_t &RSO, uint32_t &FRSM, uint32_t &FRAME_SIZE,
                              RegSaveInfo &info);
  virtual bool CpuName(const char *name, uint32_t caseMod);
  virtual int UsesHardwareFP();
  virtual bool FEpilogueCall(gadr adr);
  virtual bool FPrologueCall(gadr adr);
  virtual int SubCpuFAdr(gadr adr, gadr ramAdr, uint32_t &subCpu);
  virtual int AlignmentFSe(uint32_t bt, uint32_t size, uint8_t isUnqualified, uint8_t &fNeedsInd);
  virtual int DelaySlotSize(gadr adr);
  virtual int GetMemorySpaceInfo(MemSpaceInfoList &memspaces);
  virtual gadr EncodeCurrentMemorySpaceIntoAddr(gadr addr, uint8_t fText);
  virtual int IsMMUEnabled();
  virtual int FAtCall(gadr adr);
  virtual int FSafeInst(gadr adr, gadr lowadr, gadr hiadr, uint32_t inst, gadr &dest_adr,
                        uint32_t &fJumpIndirect);
  virtual int FKeepStepping(gadr adr);
  virtual void InitializeInstInfo();
  virtual int ProcessInstInfo(const char *inst, gadr adr);
  virtual bool CheckInstBreakable(uint32_t instInfo);
  virtual int FAtReturn(gadr adr);
  virtual int FAtTailCall(gadr adr);
  virtual gadr CallAdrFReturnPc(gadr adr);
  virtual gadr RetFSp(gadr adr);
  virtual gadr AdjBpAdr(gadr adr, uint32_t slopToBegin, uint32_t slopToEnd, char *&errMsg);
  virtual gadr AdrFStackFix(gadr adr);
  virtual gadr AdrFStackLie(gadr adr);
  virtual gadr AdrFEpilogue(gadr adr, gadr endAdr);
  virtual gadr AdrFPrologue(gadr adr);
  virtual int PrintInstruction(gadr adr, uint32_t inst, uint32_t opcode, char *&message, uint32_t &length,
                               uint8_t &fSkipCaching);
  virtual int InstLenFAdr(gadr adr);
  virtual int ConvertAssembly(ConvertAssemblyInput &input, ConvertAssemblyOutput &output);
  virtual bool LinkageTableStubCallFromLinuxKernelModule(gadr src, gadr dest, gadr &pEventualDest);
  virtual bool GeneralStubCallRedirect(gadr src, gadr dest, gadr &pEventualDest);
  virtual int DisabledInstructions(gadr currentInstAdr, InstList &insts);
  virtual void DisassembleOpcode(DisassembleInput &input, DisassembleOutput &output);
  virtual int RegisterPreserved(uint16_t regnum);
  virtual int ReadOnlyReg(uint16_t regnum, uint32_t os_type);
  virtual int GetStaticLinkRegister(uint32_t cpuCoProcType, char *&regName);
  virtual int DoRegChipSpecific(DoRegChipSpecificInput &input, DoRegChipSpecificOutput &output);
  virtual int DoRegPre(uint32_t reg, CntxRecord &cntxIn, CntxRecord &cntxV, gadr &adrRet);
  virtual int DoRegPost(uint32_t reg, CntxRecord &cntxIn, CntxRecord &cntxV, uint8_t fDead, gadr &adrRet);
  virtual int ValFReg(uint16_t regNum, uint32_t bt, uint32_t cb, uint8_t isVector, uint8_t isPointer,
                      uint8_t fUser1, const char *extraTypeInfo, CharBuffer &values, uint8_t &doConvert);
  virtual int ConvertBeforeStore(uint32_t bt, uint32_t cb, uint8_t isPointer);
  virtual int StoreReg(uint16_t regNum, uint32_t bt, uint32_t cb, uint8_t isSigned, uint8_t isVector,
                       uint8_t fUser1, CharBuffer &values);
  virtual int PutReg(uint16_t reg, uint32_t val);
  virtual int GetReg(uint16_t reg, uint32_t &val);
  virtual int ReadPc(CntxRecord &retcntx);
  virtual int WritePc(gadr adr, uint8_t fDoItNow, CntxRecord &cntxOut);
  virtual int OffsetRegisterNumber(uint16_t regNum, uint32_t delta, uint32_t regSize, uint8_t isVec,
                                   uint8_t isAggregate, const char *useName, uint16_t &newReg);
  virtual int FormatRegister(uint16_t regNum, uint32_t bt, uint32_t fmt, char *&buf);
  virtual int GetCpuMode(uint32_t &mode, uint8_t &is_user);
  virtual long double DoubleFReal96(Real96Record &real);
  virtual Real96Record Real96FDouble(double dbl);
  virtual bool ConvertReal96(uint32_t ch);
  virtual int GetStructReturnRegs(ProcInfoRecord &procInfo, const char *extraTypeInfo,
                                  RegisterList &registers, uint32_t &maxSize);
  virtual int GetRegularReturnReg(uint8_t isPointer, char *&name);
  virtual int StructReturnValFReg(StructReturnInput &in, StructReturnOutput &out);
  virtual int GetRegisterGroup(RegisterList &registers);
  virtual int GetFPReturnInfo(ProcInfoRecord &procInfo, const char *fputype, uint32_t bt,
                              FPReturnInfoOutput &output);
  virtual int ConvertFloat(ConvertFloatInput &input, ConvertFloatOutput &output);
  virtual int CallProcedure(CallProcInput &input, CallProcOutput &output);
  virtual int SaveState(gadr adrCall, ValueBlock &userStuff);
  virtual int RestoreState(gadr adrCall, ValueBlock &userStuff, CntxRecord &acntx);
  virtual int SavePcFp();
  virtual int SetCallProc(gadr adr, gadr sp, int16_t cArg);
  virtual int FUnsafeInstToMakeProcCall(gadr adr, uint32_t inst, uint8_t isUnixserv);
  virtual int RegNotSavedAcrossCLPC(uint16_t regnum);
  virtual bool ReEntrantFBt(uint32_t bt, uint32_t cb, ProcInfoRecord &procInfo);
  virtual int ReadBlock(ReadBlockInput &input, ReadBlockOutput &output);
  virtual int ReadMemory(ReadMemoryInput &input, ReadMemoryOutput &output);
  virtual int FormatMemory(FormatMemoryInput &input, FormatMemoryOutput &output);
  virtual int GetMemoryFormats(MemoryFormatsInput &input, MemoryFormatsOutput &output);
  virtual int InstSizeFAdr(gadr adr);

  // ---- debugger call-backs (cpusvc_callbacks.cpp) ----
  // True for no error or a call the debugger lacks (code 8); otherwise prints
  // "CPUService: Error during transport -- %s\n" on standard output. Resets the record.
  bool CheckTransportError();
  uint32_t AddReg(const RegInfo &regInfo);
  gadr AdjBpAdr_Ind(gadr adr);
  gadr AdrFGlobal(const char *name);
  uint16_t AdrFReg_Ind(uint16_t reg);
  uint32_t AsmGetUint16(gadr adr, uint16_t *word);
  uint32_t AsmGetUint32(gadr adr, uint32_t *word);
  uint32_t AsmGetUint8(gadr adr, uint8_t *word);
  uint32_t AsmGetUnrelocatedUint16(gadr adr, uint16_t *word);
  uint32_t AsmGetUnrelocatedUint32(gadr adr, uint32_t *word);
  uint32_t AsmGetUnrelocatedUint8(gadr adr, uint8_t *word);
  uint32_t BeginOfEpilogueFromAdr(gadr adr, gadr *begin);
  uint32_t DoReg(uint32_t regnum, const CntxRecord &cntx, uint32_t *val);
  uint32_t FTransferVectorCall_Ind(gadr adr);
  uint32_t GetRegbyAdr_Ind(uint16_t adr, uint32_t *val);
  uint32_t GetSectionInfo(const char *sectionName, SectionInfoRecord &record);
  uint32_t GetSectionInfoFAdr(gadr adr, uint8_t fPreferText, SectionInfoRecord &record);
  uint32_t GetSectionInfoList(SectionInfoList &sections);
  uint32_t GetSlopToPrevInst(gadr adr);
  uint32_t GetUint128(gadr adr, uint32_t space, Uint128Record &word);
  uint32_t GetUint16(gadr adr, uint32_t space, uint16_t *word);
  uint32_t GetUint32(gadr adr, uint32_t space, uint32_t *word);
  uint32_t GetUint64(gadr adr, uint32_t space, uint64_t *word);
  uint32_t GetUint8(gadr adr, uint32_t space, uint8_t *word);
  uint32_t HasReadAccess(gadr adr, uint32_t space, uint32_t count, uint32_t cbSize);
  uint32_t HasReadAccessToStackOrFramePointer(gadr adr);
  bool IsFramePointerValid();
  uint32_t MultiSetCntx();
  uint32_t ProcessWriteRegister(uint16_t reg, uint32_t val);
  uint32_t PutAdr(gadr adr, uint32_t space, gadr val);
  uint32_t PutReg_Ind(uint16_t reg, uint32_t val);
  uint32_t PutRegbyAdr_Ind(uint16_t adr, uint32_t val);
  uint32_t PutUint128(gadr adr, uint32_t space, const Uint128Record &word);
  uint32_t PutUint16(gadr adr, uint32_t space, uint16_t word);
  uint32_t PutUint32(gadr adr, uint32_t space, uint32_t word);
  uint32_t PutUint64(gadr adr, uint32_t space, uint64_t word);
  uint32_t PutUint8(gadr adr, uint32_t space, uint8_t word);
  const char *SbFAdr(gadr adr);
  const char *SbFLAAdr(uint32_t x);
  const char *SbFLabelAdr(gadr adr);
  const char *SbFNearest(gadr adr, uint32_t fText, uint32_t fData, uint32_t fProcOnly);
  const char *SbFReg(gadr pc, uint32_t reg);
  const char *SbFRegPlusOffset(gadr pc, uint32_t reg, uint32_t offset);
  const char *SbFRelocation(gadr pc);
  bool SetQuietAccess(uint8_t quiet);
  uint32_t Set_vfUseCache(uint32_t newValue);
  uint32_t SubCpuFAdr_Ind(gadr adr, uint32_t *pSubCpu);
  gadr TranslateAddress(uint8_t fToTarget, gadr adr, uint32_t sc);
  uint32_t UsesHardwareFloatingPoint_Ind();
  uint32_t WritePc_Ind(gadr adr, uint8_t fDoItNow);
  const char *uSbFNearest(gadr adr, uint32_t fText, uint32_t fData, uint32_t fProcOnly, uint32_t fNoAddr);
  // The call GetProcInfo with debug information; procSubCpu keeps its low 8 bits.
  void GetProcInfo(gadr adr, ProcInfoRecord &record, uint8_t fWantStackOffsets);
  void GetProcInfoNoDebugInfo(gadr adr, ProcInfoRecord &record);
  void GetProcInfoFromMangledName(const char *name, ProcInfoRecord &record);
  void GetSpecialAdrs(SpecialAdrs &specials);
  uint32_t GetReg64_Ind(uint16_t reg, gadr *val, uint32_t savedStateLevel);
  uint32_t GetReg_Ind(uint16_t reg, uint32_t *val, uint32_t savedStateLevel);
  // Sends *procBegin (the invalid address when null) and writes the answer back; the low 8
  // bits of ret.
  uint32_t SubCpuFTgAdr(gadr adr, gadr *procBegin);
  // Copy at most count * size answered bytes to the start of buffer when the call went through
  // with a nonzero ret.
  uint32_t AsmGetValueBlock(gadr adr, uint32_t count, uint8_t size, uint8_t fQuiet, void *buffer);
  uint32_t GetValueBlock(gadr adr, uint32_t space, uint32_t count, uint8_t size, void *buffer);
  // Sends the count * size bytes of buffer.
  uint32_t PutValueBlock(gadr adr, uint32_t space, uint32_t count, uint8_t size, const void *buffer);
  const char *SbFStackOffset(gadr pc, uint8_t fFp, int16_t offset);
  // Refreshes the CPU-information cache and the arm* words; false when the call failed, and
  // then the cache keeps its last good answer.
  bool GetCpuInfo();
  uint32_t DirectCommand(const char *command);  // -100 when the call failed
  bool GetDebugFlag(uint32_t flag);
  // The next three wait with the group's own retry handler and record failures nowhere.
  uint32_t GetNumGenericSavedStates();
  uint32_t PushGenericSavedStateFromSavedState(uint32_t savedStateLevel);
  uint32_t PushGenericSavedState(const GenericRegList &regs);
  // The debugger's context; on failure seven invalid addresses and zeros.
  CntxRecord GetVCntx();
  bool SetVCntx(const CntxRecord &acntx);
  // *value: a heap text the caller frees, null when absent.
  uint32_t GetDnmAttributeFromName(const char *name, uint32_t scope, gadr adr, char **value);
  uint32_t GetUserDataFromState(uint32_t savedStateLevel, ValueBlock &userData);

  // ---- operations built on the call-backs (cpusvc_callback_ops.cpp) ----
  // The address of the instruction before adr: the invalid address outside a procedure or when
  // the instruction sizes do not end at adr; address 0 when the debugger gives no slop.
  gadr PrevInstAdr(gadr adr);
  // The stack offset and register of the last stack-offset entry at or before adr in the
  // procedure; false when there is none or adr is outside [procAdr, procEndAdr).
  bool StackOffsetFAdr(const ProcInfoRecord *procInfo, gadr adr, uint64_t *stackOffset, uint32_t *regNum);
  // The generic saved-state level when both sides use generic saved states, else the level.
  uint32_t SavedStateLevelOfCntx(const CntxRecord &cntx);
  // True when the procedure at adr is a class method whose return pointer is lowered; *known
  // (may be null) tells whether the debugger could say.
  bool ReturnPointerLoweredFAdr(gadr adr, bool *known);
  // The start of the symbol nearest adr, from its "+0x" offset; the invalid address without a
  // symbol.
  gadr SymbolStartFAdr(gadr adr, uint32_t fText, uint32_t fData, uint32_t fProcOnly);

  // ---- state ----
  // The debugger's CPU information from the last good GetCpuInfo call.
  uint32_t cpuType = 0, cpuMinorType = 0, cpuCore = 0, cpuMinorSeries = 0, cpuCoProcType = 0;
  uint8_t cpuEndian = 0, hostEndian = 0;
  uint32_t rmtOsType = 0, rmtOsMinorType = 0;
  char *rmtServerName = nullptr;
  uint8_t fIsTraceCoreFile = 0;
  CoreInfo coreInfo;
  uint32_t fileAddrMode = 0;
  char *analyzeExecFileOutput = nullptr;
  CpuRecord cpu;           // from the last Initialize request
  AttrList debuggerAttrs;  // from ExchangeAttrs

  // Capability flags: SUPPORT_ ones come from the debugger, the others are the service's.
  uint8_t supportAsmModes = 0, usesAsmModes = 0, usesStackOffsetsInProcInfo = 0;
  uint8_t supportGenericSavedStates = 0, usesGenericSavedStates = 0;
  uint8_t supportStackDiscontinuityReasons = 0, usesStackDiscontinuityReasons = 0;
  uint8_t supportWordReversalForRegImage = 0, serviceWordReversalForRegImage = 0;
  uint8_t ignoresFSafeInstInst = 1, supportBitsInProcInfoRecord = 0, hasTailcallFixes = 1;
  uint8_t supportAddressSizeInCoreInfoOutput = 0, supportExtraExtraTypeInfo = 0;
  uint8_t wantsExtraTypeInfoInValFReg = 0;

  // ---- assembler modes (cpusvc_asm_modes.cpp) ----
  enum { ASM_MODE_COUNT = 16 };
  // Sets USES_ASM_MODES and marks the three assembler-mode functions (ids 77 to 79).
  void UseAsmModeFunctions();
  // Entry index gets value 0 and copies of the names (null stays null); false for an index
  // outside 0..15.
  bool SetAsmModeEntry(int index, const char *c_name, const char *display_name);
  uint32_t AsmModeValue(int index) const;
  void ClearAsmModes();

private:
  struct AsmModeEntry {
    uint32_t value = 0;
    char *c_name = nullptr;  // null: the entry is not in use
    char *display_name = nullptr;
  };
  // One debugger call-back: sends the call through its generated stub with the server's retry
  // handler and error record, reports a transport failure and returns the answer, which stays
  // `failed` when none came.
  template <typename Ret, typename Send, typename... Args>
  Ret askDebugger(Ret failed, Send send, Args &&...args) {
    Ret ret = failed;
    (this->*send)(std::forward<Args>(args)..., ret, m_retry, m_error);
    CheckTransportError();
    return ret;
  }
  // The same for a call whose last answer field goes to `out`, which the caller may leave null;
  // the field starts as `start`.
  template <typename Out, typename Send, typename... Args>
  uint32_t askDebuggerInto(Out *out, Out start, Send send, Args &&...args) {
    Out answered = start;
    uint32_t ret = askDebugger<uint32_t>(0, send, std::forward<Args>(args)..., answered);
    if (out)
      *out = answered;
    return ret;
  }

  AsmModeEntry m_asmModes[ASM_MODE_COUNT];
  uint8_t m_implemented[FUNC_MaxFunctionsForCPU] = {};
  RetryHandler *m_retry = nullptr;
  STPError *m_error = nullptr;
};
