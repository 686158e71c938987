// The debugger call-backs: each sends its call with the server's retry handler and error
// record, reports a transport failure and returns the answer's result (0, false, null or the
// invalid address after a failure).
#include <stdio.h>
#include <string.h>

#include "cpuservice/cpusvc_server.h"
#include "general/gen_core.h"
#include "general/gen_string.h"

namespace {

gadr invalid_address() {
  gadr a;
  gadr_set_invalid(&a);
  return a;
}

}  // namespace

bool CPUService_Server::CheckTransportError() {
  bool ok = m_error->code == STP_ERROR_NONE || m_error->code == STP_ERROR_UNSUPPORTED;
  if (!ok) {
    printf("CPUService: Error during transport -- %s\n", m_error->text ? m_error->text : "");
    fflush(stdout);
  }
  stp_error_clear(m_error);
  return ok;
}

uint32_t CPUService_Server::AddReg(const RegInfo &regInfo) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_AddReg, regInfo);
}

gadr CPUService_Server::AdjBpAdr_Ind(gadr adr) {
  return askDebugger<gadr>(invalid_address(), &CPUService_Server::send_AdjBpAdr_Ind, adr);
}

gadr CPUService_Server::AdrFGlobal(const char *name) {
  return askDebugger<gadr>(invalid_address(), &CPUService_Server::send_AdrFGlobal, name);
}

uint16_t CPUService_Server::AdrFReg_Ind(uint16_t reg) {
  return askDebugger<uint16_t>(0, &CPUService_Server::send_AdrFReg_Ind, reg);
}

uint32_t CPUService_Server::AsmGetUint16(gadr adr, uint16_t *word) {
  return askDebuggerInto<uint16_t>(word, 0, &CPUService_Server::send_AsmGetUint16, adr);
}

uint32_t CPUService_Server::AsmGetUint32(gadr adr, uint32_t *word) {
  return askDebuggerInto<uint32_t>(word, 0, &CPUService_Server::send_AsmGetUint32, adr);
}

uint32_t CPUService_Server::AsmGetUint8(gadr adr, uint8_t *word) {
  return askDebuggerInto<uint8_t>(word, 0, &CPUService_Server::send_AsmGetUint8, adr);
}

uint32_t CPUService_Server::AsmGetUnrelocatedUint16(gadr adr, uint16_t *word) {
  return askDebuggerInto<uint16_t>(word, 0, &CPUService_Server::send_AsmGetUnrelocatedUint16, adr);
}

uint32_t CPUService_Server::AsmGetUnrelocatedUint32(gadr adr, uint32_t *word) {
  return askDebuggerInto<uint32_t>(word, 0, &CPUService_Server::send_AsmGetUnrelocatedUint32, adr);
}

uint32_t CPUService_Server::AsmGetUnrelocatedUint8(gadr adr, uint8_t *word) {
  return askDebuggerInto<uint8_t>(word, 0, &CPUService_Server::send_AsmGetUnrelocatedUint8, adr);
}

uint32_t CPUService_Server::BeginOfEpilogueFromAdr(gadr adr, gadr *begin) {
  return askDebuggerInto<gadr>(begin, invalid_address(), &CPUService_Server::send_BeginOfEpilogueFromAdr,
                               adr);
}

uint32_t CPUService_Server::DoReg(uint32_t regnum, const CntxRecord &cntx, uint32_t *val) {
  return askDebuggerInto<uint32_t>(val, 0, &CPUService_Server::send_DoReg, regnum, cntx);
}

uint32_t CPUService_Server::FTransferVectorCall_Ind(gadr adr) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_FTransferVectorCall_Ind, adr);
}

uint32_t CPUService_Server::GetRegbyAdr_Ind(uint16_t adr, uint32_t *val) {
  return askDebuggerInto<uint32_t>(val, 0, &CPUService_Server::send_GetRegbyAdr_Ind, adr);
}

uint32_t CPUService_Server::GetSectionInfo(const char *sectionName, SectionInfoRecord &record) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_GetSectionInfo, sectionName, record);
}

uint32_t CPUService_Server::GetSectionInfoFAdr(gadr adr, uint8_t fPreferText, SectionInfoRecord &record) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_GetSectionInfoFAdr, adr, fPreferText, record);
}

uint32_t CPUService_Server::GetSectionInfoList(SectionInfoList &sections) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_GetSectionInfoList, sections);
}

uint32_t CPUService_Server::GetSlopToPrevInst(gadr adr) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_GetSlopToPrevInst, adr);
}

uint32_t CPUService_Server::GetUint128(gadr adr, uint32_t space, Uint128Record &word) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_GetUint128, adr, space, word);
}

uint32_t CPUService_Server::GetUint16(gadr adr, uint32_t space, uint16_t *word) {
  return askDebuggerInto<uint16_t>(word, 0, &CPUService_Server::send_GetUint16, adr, space);
}

uint32_t CPUService_Server::GetUint32(gadr adr, uint32_t space, uint32_t *word) {
  return askDebuggerInto<uint32_t>(word, 0, &CPUService_Server::send_GetUint32, adr, space);
}

uint32_t CPUService_Server::GetUint64(gadr adr, uint32_t space, uint64_t *word) {
  return askDebuggerInto<uint64_t>(word, 0, &CPUService_Server::send_GetUint64, adr, space);
}

uint32_t CPUService_Server::GetUint8(gadr adr, uint32_t space, uint8_t *word) {
  return askDebuggerInto<uint8_t>(word, 0, &CPUService_Server::send_GetUint8, adr, space);
}

uint32_t CPUService_Server::HasReadAccess(gadr adr, uint32_t space, uint32_t count, uint32_t cbSize) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_HasReadAccess, adr, space, count, cbSize);
}

uint32_t CPUService_Server::HasReadAccessToStackOrFramePointer(gadr adr) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_HasReadAccessToStackOrFramePointer, adr);
}

bool CPUService_Server::IsFramePointerValid() {
  uint8_t ret = askDebugger<uint8_t>(0, &CPUService_Server::send_IsFramePointerValid);
  return ret != 0;
}

uint32_t CPUService_Server::MultiSetCntx() {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_MultiSetCntx);
}

uint32_t CPUService_Server::ProcessWriteRegister(uint16_t reg, uint32_t val) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_ProcessWriteRegister, reg, val);
}

uint32_t CPUService_Server::PutAdr(gadr adr, uint32_t space, gadr val) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_PutAdr, adr, space, val);
}

uint32_t CPUService_Server::PutReg_Ind(uint16_t reg, uint32_t val) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_PutReg_Ind, reg, val);
}

uint32_t CPUService_Server::PutRegbyAdr_Ind(uint16_t adr, uint32_t val) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_PutRegbyAdr_Ind, adr, val);
}

uint32_t CPUService_Server::PutUint128(gadr adr, uint32_t space, const Uint128Record &word) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_PutUint128, adr, space, word);
}

uint32_t CPUService_Server::PutUint16(gadr adr, uint32_t space, uint16_t word) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_PutUint16, adr, space, word);
}

uint32_t CPUService_Server::PutUint32(gadr adr, uint32_t space, uint32_t word) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_PutUint32, adr, space, word);
}

uint32_t CPUService_Server::PutUint64(gadr adr, uint32_t space, uint64_t word) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_PutUint64, adr, space, word);
}

uint32_t CPUService_Server::PutUint8(gadr adr, uint32_t space, uint8_t word) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_PutUint8, adr, space, word);
}

const char *CPUService_Server::SbFAdr(gadr adr) {
  return askDebugger<const char *>(nullptr, &CPUService_Server::send_SbFAdr, adr);
}

const char *CPUService_Server::SbFLAAdr(uint32_t x) {
  return askDebugger<const char *>(nullptr, &CPUService_Server::send_SbFLAAdr, x);
}

const char *CPUService_Server::SbFLabelAdr(gadr adr) {
  return askDebugger<const char *>(nullptr, &CPUService_Server::send_SbFLabelAdr, adr);
}

const char *CPUService_Server::SbFNearest(gadr adr, uint32_t fText, uint32_t fData, uint32_t fProcOnly) {
  return askDebugger<const char *>(nullptr, &CPUService_Server::send_SbFNearest, adr, fText, fData,
                                   fProcOnly);
}

const char *CPUService_Server::SbFReg(gadr pc, uint32_t reg) {
  return askDebugger<const char *>(nullptr, &CPUService_Server::send_SbFReg, pc, reg);
}

const char *CPUService_Server::SbFRegPlusOffset(gadr pc, uint32_t reg, uint32_t offset) {
  return askDebugger<const char *>(nullptr, &CPUService_Server::send_SbFRegPlusOffset, pc, reg, offset);
}

const char *CPUService_Server::SbFRelocation(gadr pc) {
  return askDebugger<const char *>(nullptr, &CPUService_Server::send_SbFRelocation, pc);
}

bool CPUService_Server::SetQuietAccess(uint8_t quiet) {
  uint8_t ret = askDebugger<uint8_t>(0, &CPUService_Server::send_SetQuietAccess, quiet);
  return ret != 0;
}

uint32_t CPUService_Server::Set_vfUseCache(uint32_t newValue) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_Set_vfUseCache, newValue);
}

uint32_t CPUService_Server::SubCpuFAdr_Ind(gadr adr, uint32_t *pSubCpu) {
  return askDebuggerInto<uint32_t>(pSubCpu, 0, &CPUService_Server::send_SubCpuFAdr_Ind, adr);
}

gadr CPUService_Server::TranslateAddress(uint8_t fToTarget, gadr adr, uint32_t sc) {
  return askDebugger<gadr>(invalid_address(), &CPUService_Server::send_TranslateAddress, fToTarget, adr, sc);
}

uint32_t CPUService_Server::UsesHardwareFloatingPoint_Ind() {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_UsesHardwareFloatingPoint_Ind);
}

uint32_t CPUService_Server::WritePc_Ind(gadr adr, uint8_t fDoItNow) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_WritePc_Ind, adr, fDoItNow);
}

const char *CPUService_Server::uSbFNearest(gadr adr, uint32_t fText, uint32_t fData, uint32_t fProcOnly,
                                           uint32_t fNoAddr) {
  return askDebugger<const char *>(nullptr, &CPUService_Server::send_uSbFNearest, adr, fText, fData,
                                   fProcOnly, fNoAddr);
}

// ---- call-backs with rules of their own ----

void CPUService_Server::GetProcInfo(gadr adr, ProcInfoRecord &record, uint8_t fWantStackOffsets) {
  send_GetProcInfo(adr, 1, fWantStackOffsets, record, m_retry, m_error);
  CheckTransportError();
  record.procSubCpu &= 0xFF;
}

void CPUService_Server::GetProcInfoNoDebugInfo(gadr adr, ProcInfoRecord &record) {
  send_GetProcInfo(adr, 0, 0, record, m_retry, m_error);
  CheckTransportError();
  record.procSubCpu &= 0xFF;
}

void CPUService_Server::GetProcInfoFromMangledName(const char *name, ProcInfoRecord &record) {
  send_GetProcInfoFromMangledName(name, record, m_retry, m_error);
  CheckTransportError();
}

void CPUService_Server::GetSpecialAdrs(SpecialAdrs &specials) {
  send_GetSpecialAdrs(specials, m_retry, m_error);
  CheckTransportError();
}

uint32_t CPUService_Server::GetReg64_Ind(uint16_t reg, gadr *val, uint32_t savedStateLevel) {
  gadr answered = invalid_address();
  uint32_t ret =
      askDebugger<uint32_t>(0, &CPUService_Server::send_GetReg64_Ind, reg, savedStateLevel, answered);
  if (val)
    *val = answered;
  return ret;
}

uint32_t CPUService_Server::GetReg_Ind(uint16_t reg, uint32_t *val, uint32_t savedStateLevel) {
  uint32_t answered = 0, ret = 0;
  send_GetReg_Ind(reg, savedStateLevel, answered, ret, m_retry, m_error);
  CheckTransportError();
  if (val)
    *val = answered;
  return ret;
}

uint32_t CPUService_Server::SubCpuFTgAdr(gadr adr, gadr *procBegin) {
  gadr begin = procBegin ? *procBegin : invalid_address();
  gadr answered = begin;
  uint32_t ret = 0;
  send_SubCpuFTgAdr(adr, begin, answered, ret, m_retry, m_error);
  if (CheckTransportError() && procBegin)
    *procBegin = answered;
  return ret & 0xFF;
}

namespace {

// The answered bytes, at most count * size of them, into buffer.
void copy_block(uint32_t ret, bool ok, const ValueBlock &block, uint32_t count, uint8_t size, void *buffer) {
  if (!ok || ret == 0 || !block.block || block.numBytes == 0 || !buffer)
    return;
  uint64_t room = static_cast<uint64_t>(count) * size;
  memcpy(buffer, block.block, static_cast<size_t>(block.numBytes < room ? block.numBytes : room));
}

}  // namespace

uint32_t CPUService_Server::AsmGetValueBlock(gadr adr, uint32_t count, uint8_t size, uint8_t fQuiet,
                                             void *buffer) {
  ValueBlock vals;
  uint32_t ret = 0;
  send_AsmGetValueBlock(adr, count, size, fQuiet, vals, ret, m_retry, m_error);
  copy_block(ret, CheckTransportError(), vals, count, size, buffer);
  proto_free(vals);
  return ret;
}

uint32_t CPUService_Server::GetValueBlock(gadr adr, uint32_t space, uint32_t count, uint8_t size,
                                          void *buffer) {
  ValueBlock result;
  uint32_t ret = 0;
  send_GetValueBlock(adr, space, count, size, result, ret, m_retry, m_error);
  copy_block(ret, CheckTransportError(), result, count, size, buffer);
  proto_free(result);
  return ret;
}

uint32_t CPUService_Server::PutValueBlock(gadr adr, uint32_t space, uint32_t count, uint8_t size,
                                          const void *buffer) {
  // The block is only read while the request is written; it stays the caller's.
  ValueBlock values;
  uint64_t bytes = static_cast<uint64_t>(count) * size;
  values.numBytes = buffer && bytes <= UINT32_MAX ? static_cast<uint32_t>(bytes) : 0;
  values.block = static_cast<uint8_t *>(const_cast<void *>(buffer));
  uint32_t ret = 0;
  send_PutValueBlock(adr, space, count, size, values, ret, m_retry, m_error);
  values.block = nullptr;
  CheckTransportError();
  return ret;
}

const char *CPUService_Server::SbFStackOffset(gadr pc, uint8_t fFp, int16_t offset) {
  return askDebugger<const char *>(nullptr, &CPUService_Server::send_SbFStackOffset, pc, fFp,
                                   static_cast<uint16_t>(offset));
}

// The cache changes only when the call went through: a failed call keeps the last good answer
// and the arm* words.
bool CPUService_Server::GetCpuInfo() {
  CpuInfoOutput output;
  send_GetCpuInfo(output, m_retry, m_error);
  bool delivered = m_error->code == STP_ERROR_NONE;
  bool ok = CheckTransportError();
  if (delivered) {
    cpuType = output.cpuType;
    cpuMinorType = output.cpuMinorType;
    cpuMinorSeries = output.cpuMinorSeries;
    cpuCoProcType = output.cpuCoProcType;
    cpuEndian = output.cpuEndian;
    hostEndian = output.hostEndian;
    rmtOsType = output.rmtOsType;
    rmtOsMinorType = output.rmtOsMinorType;
    gen_free_fn(rmtServerName);
    rmtServerName = output.rmtServerName;
    output.rmtServerName = nullptr;
    fIsTraceCoreFile = output.fIsTraceCoreFile;
    coreInfo.cpuIndex = output.coreInfo.cpuIndex;
    coreInfo.supportedAddressSize = output.coreInfo.supportedAddressSize;
    gen_free_fn(coreInfo.name);
    coreInfo.name = output.coreInfo.name ? gen_strdup(output.coreInfo.name) : nullptr;
    fileAddrMode = output.fileAddrMode;
    gen_free_fn(analyzeExecFileOutput);
    analyzeExecFileOutput = output.analyzeExecFileOutput;
    output.analyzeExecFileOutput = nullptr;
    CpuInfoReceived();
    armCpuId = cpuMinorType;
    armCoreNum = cpuCore;
    armArchClass = cpuMinorSeries;
    armCoprocId = cpuCoProcType;
  }
  proto_free(output);
  return ok;
}

uint32_t CPUService_Server::DirectCommand(const char *command) {
  uint32_t ret = 0;
  send_DirectCommand(command, ret, m_retry, m_error);
  return CheckTransportError() ? ret : static_cast<uint32_t>(-100);
}

bool CPUService_Server::GetDebugFlag(uint32_t flag) {
  uint8_t ret = 0;
  send_GetDebugFlag(flag, ret, m_retry, m_error);
  return CheckTransportError() && ret != 0;
}

uint32_t CPUService_Server::GetNumGenericSavedStates() {
  uint32_t ret = 0;
  send_GetNumGenericSavedStates(ret, nullptr, nullptr);
  return ret;
}

uint32_t CPUService_Server::PushGenericSavedStateFromSavedState(uint32_t savedStateLevel) {
  uint32_t ret = 0;
  send_PushGenericSavedStateFromSavedState(savedStateLevel, ret, nullptr, nullptr);
  return ret;
}

uint32_t CPUService_Server::PushGenericSavedState(const GenericRegList &regs) {
  uint32_t ret = 0;
  send_PushGenericSavedState(regs, ret, nullptr, nullptr);
  return ret;
}

CntxRecord CPUService_Server::GetVCntx() {
  CntxRecord acntx;
  send_GetVCntx(acntx, m_retry, m_error);
  if (!CheckTransportError())
    acntx = CntxRecord();
  return acntx;
}

bool CPUService_Server::SetVCntx(const CntxRecord &acntx) {
  send_SetVCntx(acntx, m_retry, m_error);
  return CheckTransportError();
}

uint32_t CPUService_Server::GetDnmAttributeFromName(const char *name, uint32_t scope, gadr adr,
                                                    char **value) {
  char *answered = nullptr;
  uint32_t ret =
      askDebugger<uint32_t>(0, &CPUService_Server::send_GetDnmAttributeFromName, name, scope, adr, answered);
  if (value)
    *value = answered;
  else
    gen_free_fn(answered);
  return ret;
}

uint32_t CPUService_Server::GetUserDataFromState(uint32_t savedStateLevel, ValueBlock &userData) {
  return askDebugger<uint32_t>(0, &CPUService_Server::send_GetUserDataFromState, savedStateLevel, userData);
}
