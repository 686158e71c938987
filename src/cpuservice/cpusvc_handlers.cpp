// The request handlers: each makes this server the current one and forwards to its CPU hook;
// the handlers that do more than that are at the end.
#include <string.h>

#include "cpuservice/cpusvc_server.h"
#include "general/gen_string.h"

void CPUService_Server::msg_FAtCall(gadr adr, uint32_t &result) {
  cpusvc_currentServer = this;
  result = static_cast<uint32_t>(FAtCall(adr));
}

void CPUService_Server::msg_FAtReturn(gadr adr, uint32_t &result) {
  cpusvc_currentServer = this;
  result = static_cast<uint32_t>(FAtReturn(adr));
}

void CPUService_Server::msg_FAtTailCall(gadr adr, uint32_t &result) {
  cpusvc_currentServer = this;
  result = static_cast<uint32_t>(FAtTailCall(adr));
}

void CPUService_Server::msg_RetFSp(gadr adr, gadr &result) {
  cpusvc_currentServer = this;
  result = RetFSp(adr);
}

void CPUService_Server::msg_FSafeInst(gadr adr, gadr lowadr, gadr hiadr, uint32_t inst, gadr &dest_adr,
                                      uint32_t &fJumpIndirect, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(FSafeInst(adr, lowadr, hiadr, inst, dest_adr, fJumpIndirect));
}

void CPUService_Server::msg_AdjBpAdr(gadr adr, uint32_t slopToBegin, uint32_t slopToEnd, char *&errMsg,
                                     gadr &ret) {
  cpusvc_currentServer = this;
  ret = AdjBpAdr(adr, slopToBegin, slopToEnd, errMsg);
}

void CPUService_Server::msg_AdrFStackFix(gadr adr, gadr &ret) {
  cpusvc_currentServer = this;
  ret = AdrFStackFix(adr);
}

void CPUService_Server::msg_AdrFStackLie(gadr adr, gadr &ret) {
  cpusvc_currentServer = this;
  ret = AdrFStackLie(adr);
}

void CPUService_Server::msg_AdrFEpilogue(gadr adr, gadr endAdr, gadr &ret) {
  cpusvc_currentServer = this;
  ret = AdrFEpilogue(adr, endAdr);
}

void CPUService_Server::msg_AdrFPrologue(gadr adr, gadr &result) {
  cpusvc_currentServer = this;
  result = AdrFPrologue(adr);
}

void CPUService_Server::msg_SavePcFp(uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(SavePcFp());
}

void CPUService_Server::msg_SetCallProc(gadr adr, gadr sp, uint16_t cArg, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(SetCallProc(adr, sp, static_cast<int16_t>(cArg)));
}

void CPUService_Server::msg_FEpilogueCall(gadr adr, uint8_t &ret) {
  cpusvc_currentServer = this;
  ret = FEpilogueCall(adr) ? 1 : 0;
}

void CPUService_Server::msg_FPrologueCall(gadr adr, uint8_t &ret) {
  cpusvc_currentServer = this;
  ret = FPrologueCall(adr) ? 1 : 0;
}

void CPUService_Server::msg_CallAdrFReturnPc(gadr adr, gadr &ret) {
  cpusvc_currentServer = this;
  ret = CallAdrFReturnPc(adr);
}

void CPUService_Server::msg_InstLenFAdr(gadr adr, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(InstLenFAdr(adr));
}

void CPUService_Server::msg_RegSaveInfoFAdr(gadr adr, uint32_t &RSM, uint32_t &RSO, uint32_t &FRSM,
                                            uint32_t &FRAME_SIZE, uint32_t &ret, RegSaveInfo &info) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(RegSaveInfoFAdr(adr, RSM, RSO, FRSM, FRAME_SIZE, info));
}

void CPUService_Server::msg_GetStaticLinkRegister(uint32_t cpuCoProcType, char *&regName, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(GetStaticLinkRegister(cpuCoProcType, regName));
}

void CPUService_Server::msg_RegisterPreserved(uint16_t regnum, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(RegisterPreserved(regnum));
}

void CPUService_Server::msg_ReadOnlyReg(uint16_t regnum, uint32_t os_type, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(ReadOnlyReg(regnum, os_type));
}

void CPUService_Server::msg_RegNotSavedAcrossCLPC(uint16_t regnum, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(RegNotSavedAcrossCLPC(regnum));
}

void CPUService_Server::msg_GetStructReturnRegs(ProcInfoRecord &procInfo, const char *extraTypeInfo,
                                                RegisterList &registers, uint32_t &maxSize, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(GetStructReturnRegs(procInfo, extraTypeInfo, registers, maxSize));
}

void CPUService_Server::msg_GetRegularReturnReg(uint8_t isPointer, char *&name, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(GetRegularReturnReg(isPointer, name));
}

void CPUService_Server::msg_DoRegPre(uint32_t reg, CntxRecord &cntxIn, CntxRecord &cntxV, gadr &adrRet,
                                     uint32_t &foundIt) {
  cpusvc_currentServer = this;
  foundIt = static_cast<uint32_t>(DoRegPre(reg, cntxIn, cntxV, adrRet));
}

void CPUService_Server::msg_DoRegPost(uint32_t reg, CntxRecord &cntxIn, CntxRecord &cntxV, uint8_t fDead,
                                      gadr &adrRet, uint32_t &foundIt) {
  cpusvc_currentServer = this;
  foundIt = static_cast<uint32_t>(DoRegPost(reg, cntxIn, cntxV, fDead, adrRet));
}

void CPUService_Server::msg_ValFReg(uint16_t regNum, uint32_t bt, uint32_t cb, uint8_t isVector,
                                    uint8_t isPointer, uint8_t fUser1, const char *extraTypeInfo,
                                    CharBuffer &values, uint8_t &doConvert, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(
      ValFReg(regNum, bt, cb, isVector, isPointer, fUser1, extraTypeInfo, values, doConvert));
}

void CPUService_Server::msg_ConvertBeforeStore(uint32_t bt, uint32_t cb, uint8_t isPointer,
                                               uint32_t &convert) {
  cpusvc_currentServer = this;
  convert = static_cast<uint32_t>(ConvertBeforeStore(bt, cb, isPointer));
}

void CPUService_Server::msg_StoreReg(uint16_t regNum, uint32_t bt, uint32_t cb, uint8_t isSigned,
                                     uint8_t isVector, uint8_t fUser1, CharBuffer &values, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(StoreReg(regNum, bt, cb, isSigned, isVector, fUser1, values));
}

void CPUService_Server::msg_OffsetRegisterNumber(uint16_t regNum, uint32_t delta, uint32_t regSize,
                                                 uint8_t isVec, uint8_t isAggregate, const char *useName,
                                                 uint16_t &newReg, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(
      OffsetRegisterNumber(regNum, delta, regSize, isVec, isAggregate, useName, newReg));
}

void CPUService_Server::msg_InitAdditionalRegs(uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(InitAdditionalRegs());
}

void CPUService_Server::msg_InitCpu(CpuRecord &cpu, uint32_t &clearRgOffsets) {
  cpusvc_currentServer = this;
  InitCpu(cpu, clearRgOffsets);
}

void CPUService_Server::msg_DispUnknownParams(CntxRecord &cntx, uint32_t numArgs, char *&message,
                                              uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(DispUnknownParams(cntx, numArgs, message));
}

void CPUService_Server::msg_UsesHardwareFP(uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(UsesHardwareFP());
}

void CPUService_Server::msg_CpuName(const char *name, uint32_t caseMod, uint8_t &ret) {
  cpusvc_currentServer = this;
  ret = CpuName(name, caseMod) ? 1 : 0;
}

void CPUService_Server::msg_ConvertReal96(uint32_t ch, uint8_t &result) {
  cpusvc_currentServer = this;
  result = ConvertReal96(ch) ? 1 : 0;
}

void CPUService_Server::msg_SubCpuFAdr(gadr adr, gadr ramAdr, uint32_t &subCpu, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(SubCpuFAdr(adr, ramAdr, subCpu));
}

void CPUService_Server::msg_PutReg(uint16_t reg, uint32_t val, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(PutReg(reg, val));
}

void CPUService_Server::msg_GetReg(uint16_t reg, uint32_t &val, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(GetReg(reg, val));
}

void CPUService_Server::msg_FKeepStepping(gadr adr, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(FKeepStepping(adr));
}

void CPUService_Server::msg_DelaySlotSize(gadr adr, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(DelaySlotSize(adr));
}

void CPUService_Server::msg_FUnsafeInstToMakeProcCall(gadr adr, uint32_t inst, uint8_t isUnixserv,
                                                      uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(FUnsafeInstToMakeProcCall(adr, inst, isUnixserv));
}

void CPUService_Server::msg_SaveState(gadr adrCall, ValueBlock &userStuff, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(SaveState(adrCall, userStuff));
}

void CPUService_Server::msg_RestoreState(gadr adrCall, ValueBlock &userStuff, CntxRecord &acntx,
                                         uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(RestoreState(adrCall, userStuff, acntx));
}

void CPUService_Server::msg_AlignmentFSe(uint32_t bt, uint32_t size, uint8_t isUnqualified,
                                         uint8_t &fNeedsInd, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(AlignmentFSe(bt, size, isUnqualified, fNeedsInd));
}

void CPUService_Server::msg_InitializeInstInfo() {
  cpusvc_currentServer = this;
  InitializeInstInfo();
}

void CPUService_Server::msg_ProcessInstInfo(const char *inst, gadr adr, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(ProcessInstInfo(inst, adr));
}

void CPUService_Server::msg_CheckInstBreakable(uint32_t instInfo, uint8_t &ret) {
  cpusvc_currentServer = this;
  ret = CheckInstBreakable(instInfo) ? 1 : 0;
}

void CPUService_Server::msg_FormatRegister(uint16_t regNum, uint32_t bt, uint32_t fmt, char *&buf,
                                           uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(FormatRegister(regNum, bt, fmt, buf));
}

void CPUService_Server::msg_ConvertAssembly(ConvertAssemblyInput &input, ConvertAssemblyOutput &output,
                                            uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(ConvertAssembly(input, output));
}

void CPUService_Server::msg_GetRegisterGroup(RegisterList &registers, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(GetRegisterGroup(registers));
}

void CPUService_Server::msg_ReEntrantFBt(uint32_t bt, uint32_t cb, ProcInfoRecord &procInfo,
                                         uint8_t &output) {
  cpusvc_currentServer = this;
  output = ReEntrantFBt(bt, cb, procInfo) ? 1 : 0;
}

void CPUService_Server::msg_LinkageTableStubCallFromLinuxKernelModule(gadr src, gadr dest,
                                                                      gadr &pEventualDest, uint8_t &result) {
  cpusvc_currentServer = this;
  result = LinkageTableStubCallFromLinuxKernelModule(src, dest, pEventualDest) ? 1 : 0;
}

void CPUService_Server::msg_GeneralStubCallRedirect(gadr src, gadr dest, gadr &pEventualDest,
                                                    uint8_t &result) {
  cpusvc_currentServer = this;
  result = GeneralStubCallRedirect(src, dest, pEventualDest) ? 1 : 0;
}

void CPUService_Server::msg_DisabledInstructions(gadr currentInstAdr, InstList &insts, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(DisabledInstructions(currentInstAdr, insts));
}

void CPUService_Server::msg_GetCpuMode(uint32_t &mode, uint8_t &is_user, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(GetCpuMode(mode, is_user));
}

void CPUService_Server::msg_DisassembleOpcode(DisassembleInput &input, DisassembleOutput &output) {
  cpusvc_currentServer = this;
  DisassembleOpcode(input, output);
}

void CPUService_Server::msg_GetMemorySpaceInfo(MemSpaceInfoList &memspaces, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(GetMemorySpaceInfo(memspaces));
}

void CPUService_Server::msg_EncodeCurrentMemorySpaceIntoAddr(gadr addr, uint8_t fText, gadr &ret) {
  cpusvc_currentServer = this;
  ret = EncodeCurrentMemorySpaceIntoAddr(addr, fText);
}

void CPUService_Server::msg_StructReturnValFReg(StructReturnInput &in, StructReturnOutput &out,
                                                uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(StructReturnValFReg(in, out));
}

void CPUService_Server::msg_FormatMemory(FormatMemoryInput &input, FormatMemoryOutput &output,
                                         uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(FormatMemory(input, output));
}

void CPUService_Server::msg_GetMemoryFormats(MemoryFormatsInput &input, MemoryFormatsOutput &output,
                                             uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(GetMemoryFormats(input, output));
}

void CPUService_Server::msg_ReadBlock(ReadBlockInput &input, ReadBlockOutput &output, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(ReadBlock(input, output));
}

void CPUService_Server::msg_ReadMemory(ReadMemoryInput &input, ReadMemoryOutput &output, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(ReadMemory(input, output));
}

void CPUService_Server::msg_ConvertFloat(ConvertFloatInput &input, ConvertFloatOutput &output,
                                         uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(ConvertFloat(input, output));
}

void CPUService_Server::msg_IsMMUEnabled(uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(IsMMUEnabled());
}

// ---- handlers with rules of their own ----

namespace {

bool fputype_is(const char *fputype, const char *a, const char *b) {
  return gen_strcasecmp(fputype, a) == 0 || gen_strcasecmp(fputype, b) == 0;
}

// A hook answer that says hardware floating point: neither "not handled" nor 0.
bool says_hardware(int answer) { return answer != -100 && answer != 0; }

constexpr uint32_t BT_DOUBLE = 11;       // the 8-byte floating type
constexpr uint32_t BT_LONG_DOUBLE = 30;  // the long floating type

}  // namespace

void CPUService_Server::msg_GetFunctionTable(FunctionTable &result) {
  memcpy(result.implemented, m_implemented, sizeof result.implemented);
}

void CPUService_Server::msg_Initialize(CpuRecord &request, uint8_t &success) {
  bool gotInfo = GetCpuInfo();
  cpu = request;
  success = gotInfo && Initialize(cpu) ? 1 : 0;
}

void CPUService_Server::msg_NextFrame(CntxRecord &cntx, CntxRecord &regcntx, uint32_t &ret) {
  cpusvc_currentServer = this;
  regcntx = cntx;
  regcntx.stackDiscontinuityType = 0;
  regcntx.stackDiscontinuityExtra = 0;
  ret = static_cast<uint32_t>(NextFrame(regcntx));
}

void CPUService_Server::msg_SetCntx(CntxRecord &cntx, CntxRecord &regcntx, uint32_t &ret) {
  cpusvc_currentServer = this;
  regcntx = cntx;
  ret = static_cast<uint32_t>(SetCntx(regcntx));
}

void CPUService_Server::msg_ReadPc(CntxRecord &current, CntxRecord &retcntx, uint32_t &ret) {
  cpusvc_currentServer = this;
  retcntx = current;
  ret = static_cast<uint32_t>(ReadPc(retcntx));
}

void CPUService_Server::msg_WritePc(gadr adr, uint8_t fDoItNow, CntxRecord &cntxIn, CntxRecord &cntxOut,
                                    uint32_t &ret) {
  cpusvc_currentServer = this;
  cntxOut = cntxIn;
  ret = static_cast<uint32_t>(WritePc(adr, fDoItNow, cntxOut));
}

void CPUService_Server::msg_PrintInstruction(gadr adr, uint32_t inst, uint32_t opcode, char *&message,
                                             uint32_t &length, uint8_t &fSkipCaching, uint32_t &result) {
  cpusvc_currentServer = this;
  cpusvc_printOpcode = opcode;
  result = static_cast<uint32_t>(PrintInstruction(adr, inst, opcode, message, length, fSkipCaching));
}

void CPUService_Server::msg_SetCpuInfo(uint32_t cpu_type, uint32_t /*id*/, uint8_t rmtExists,
                                       uint8_t isVxWorks, uint32_t &cpuType, uint32_t &cpuMinorType,
                                       uint32_t &cpuMinorSeriesType, uint32_t &cpuCoProcType, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(SetCpuInfo(cpu_type, 0, rmtExists, isVxWorks, cpuType, cpuMinorType,
                                         cpuMinorSeriesType, cpuCoProcType));
}

void CPUService_Server::msg_GetChipName(uint32_t /*id*/, char *&chipName, uint8_t &clearRgOffsets,
                                        uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = static_cast<uint32_t>(GetChipName(0, chipName, clearRgOffsets));
}

void CPUService_Server::msg_DoRegChipSpecific(DoRegChipSpecificInput &input, DoRegChipSpecificOutput &output,
                                              uint32_t &foundReg) {
  cpusvc_currentServer = this;
  output.dadrRegBase = input.dadrRegBase;
  output.maskReg = input.maskReg;
  foundReg = static_cast<uint32_t>(DoRegChipSpecific(input, output));
}

void CPUService_Server::msg_GetFPReturnInfo(ProcInfoRecord &procInfo, const char *fputype, uint32_t bt,
                                            FPReturnInfoOutput &output, uint32_t &ret) {
  cpusvc_currentServer = this;
  int answer = GetFPReturnInfo(procInfo, fputype, bt, output);
  ret = static_cast<uint32_t>(answer);
  if (answer != 1 || bt == 0 || output.usedReg)
    return;
  bool hard, single = false;
  if (fputype) {
    hard = fputype_is(fputype, "hard", "hard2");
    single = fputype_is(fputype, "single", "floatsingle");
  } else {
    hard = says_hardware(UsesHardwareFP());
  }
  output.isSpecialDouble = 0;
  const char *used;
  if (hard || (single && bt != BT_DOUBLE)) {
    if (bt == BT_DOUBLE && output.doubleReg)
      used = output.doubleReg;
    else if (bt == BT_LONG_DOUBLE && output.ldoubleReg)
      used = output.ldoubleReg;
    else
      used = output.hardwareReg;
  } else {
    used = output.regularReg;
    output.isSpecialDouble = bt == BT_DOUBLE ? 1 : 0;
  }
  output.usedReg = gen_strdup(used);
}

void CPUService_Server::msg_CallProcedure(CallProcInput &input, CallProcOutput &output, uint32_t &ret) {
  cpusvc_currentServer = this;
  if (input.fputypeSet)
    input.usesHardwareFP =
        input.fputype ? fputype_is(input.fputype, "hard", "hard2") : says_hardware(UsesHardwareFP());
  ret = static_cast<uint32_t>(CallProcedure(input, output));
}

void CPUService_Server::msg_DoubleFReal96(Real96Record &real, double &dbl) {
  cpusvc_currentServer = this;
  dbl = static_cast<double>(DoubleFReal96(real));
}

void CPUService_Server::msg_Real96FDouble(double dbl, Real96Record &real) {
  cpusvc_currentServer = this;
  real = Real96FDouble(dbl);
}
