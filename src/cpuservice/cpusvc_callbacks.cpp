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
  uint32_t ret = 0;
  send_AddReg(regInfo, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

gadr CPUService_Server::AdjBpAdr_Ind(gadr adr) {
  gadr ret = invalid_address();
  send_AdjBpAdr_Ind(adr, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

gadr CPUService_Server::AdrFGlobal(const char *name) {
  gadr ret = invalid_address();
  send_AdrFGlobal(name, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint16_t CPUService_Server::AdrFReg_Ind(uint16_t reg) {
  uint16_t ret = 0;
  send_AdrFReg_Ind(reg, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::AsmGetUint16(gadr adr, uint16_t *word) {
  uint16_t word_ = 0;
  uint32_t ret = 0;
  send_AsmGetUint16(adr, word_, ret, m_retry, m_error);
  CheckTransportError();
  if (word)
    *word = word_;
  return ret;
}

uint32_t CPUService_Server::AsmGetUint32(gadr adr, uint32_t *word) {
  uint32_t word_ = 0;
  uint32_t ret = 0;
  send_AsmGetUint32(adr, word_, ret, m_retry, m_error);
  CheckTransportError();
  if (word)
    *word = word_;
  return ret;
}

uint32_t CPUService_Server::AsmGetUint8(gadr adr, uint8_t *word) {
  uint8_t word_ = 0;
  uint32_t ret = 0;
  send_AsmGetUint8(adr, word_, ret, m_retry, m_error);
  CheckTransportError();
  if (word)
    *word = word_;
  return ret;
}

uint32_t CPUService_Server::AsmGetUnrelocatedUint16(gadr adr, uint16_t *word) {
  uint16_t word_ = 0;
  uint32_t ret = 0;
  send_AsmGetUnrelocatedUint16(adr, word_, ret, m_retry, m_error);
  CheckTransportError();
  if (word)
    *word = word_;
  return ret;
}

uint32_t CPUService_Server::AsmGetUnrelocatedUint32(gadr adr, uint32_t *word) {
  uint32_t word_ = 0;
  uint32_t ret = 0;
  send_AsmGetUnrelocatedUint32(adr, word_, ret, m_retry, m_error);
  CheckTransportError();
  if (word)
    *word = word_;
  return ret;
}

uint32_t CPUService_Server::AsmGetUnrelocatedUint8(gadr adr, uint8_t *word) {
  uint8_t word_ = 0;
  uint32_t ret = 0;
  send_AsmGetUnrelocatedUint8(adr, word_, ret, m_retry, m_error);
  CheckTransportError();
  if (word)
    *word = word_;
  return ret;
}

uint32_t CPUService_Server::BeginOfEpilogueFromAdr(gadr adr, gadr *begin) {
  gadr begin_ = invalid_address();
  uint32_t ret = 0;
  send_BeginOfEpilogueFromAdr(adr, begin_, ret, m_retry, m_error);
  CheckTransportError();
  if (begin)
    *begin = begin_;
  return ret;
}

uint32_t CPUService_Server::DoReg(uint32_t regnum, const CntxRecord &cntx, uint32_t *val) {
  uint32_t val_ = 0;
  uint32_t ret = 0;
  send_DoReg(regnum, cntx, val_, ret, m_retry, m_error);
  CheckTransportError();
  if (val)
    *val = val_;
  return ret;
}

uint32_t CPUService_Server::FTransferVectorCall_Ind(gadr adr) {
  uint32_t ret = 0;
  send_FTransferVectorCall_Ind(adr, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::GetRegbyAdr_Ind(uint16_t adr, uint32_t *val) {
  uint32_t val_ = 0;
  uint32_t ret = 0;
  send_GetRegbyAdr_Ind(adr, val_, ret, m_retry, m_error);
  CheckTransportError();
  if (val)
    *val = val_;
  return ret;
}

uint32_t CPUService_Server::GetSectionInfo(const char *sectionName, SectionInfoRecord &record) {
  uint32_t ret = 0;
  send_GetSectionInfo(sectionName, record, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::GetSectionInfoFAdr(gadr adr, uint8_t fPreferText, SectionInfoRecord &record) {
  uint32_t ret = 0;
  send_GetSectionInfoFAdr(adr, fPreferText, record, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::GetSectionInfoList(SectionInfoList &sections) {
  uint32_t ret = 0;
  send_GetSectionInfoList(sections, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::GetSlopToPrevInst(gadr adr) {
  uint32_t ret = 0;
  send_GetSlopToPrevInst(adr, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::GetUint128(gadr adr, uint32_t space, Uint128Record &word) {
  uint32_t ret = 0;
  send_GetUint128(adr, space, word, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::GetUint16(gadr adr, uint32_t space, uint16_t *word) {
  uint16_t word_ = 0;
  uint32_t ret = 0;
  send_GetUint16(adr, space, word_, ret, m_retry, m_error);
  CheckTransportError();
  if (word)
    *word = word_;
  return ret;
}

uint32_t CPUService_Server::GetUint32(gadr adr, uint32_t space, uint32_t *word) {
  uint32_t word_ = 0;
  uint32_t ret = 0;
  send_GetUint32(adr, space, word_, ret, m_retry, m_error);
  CheckTransportError();
  if (word)
    *word = word_;
  return ret;
}

uint32_t CPUService_Server::GetUint64(gadr adr, uint32_t space, uint64_t *word) {
  uint64_t word_ = 0;
  uint32_t ret = 0;
  send_GetUint64(adr, space, word_, ret, m_retry, m_error);
  CheckTransportError();
  if (word)
    *word = word_;
  return ret;
}

uint32_t CPUService_Server::GetUint8(gadr adr, uint32_t space, uint8_t *word) {
  uint8_t word_ = 0;
  uint32_t ret = 0;
  send_GetUint8(adr, space, word_, ret, m_retry, m_error);
  CheckTransportError();
  if (word)
    *word = word_;
  return ret;
}

uint32_t CPUService_Server::HasReadAccess(gadr adr, uint32_t space, uint32_t count, uint32_t cbSize) {
  uint32_t ret = 0;
  send_HasReadAccess(adr, space, count, cbSize, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::HasReadAccessToStackOrFramePointer(gadr adr) {
  uint32_t ret = 0;
  send_HasReadAccessToStackOrFramePointer(adr, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

bool CPUService_Server::IsFramePointerValid() {
  uint8_t ret = 0;
  send_IsFramePointerValid(ret, m_retry, m_error);
  CheckTransportError();
  return ret != 0;
}

uint32_t CPUService_Server::MultiSetCntx() {
  uint32_t ret = 0;
  send_MultiSetCntx(ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::ProcessWriteRegister(uint16_t reg, uint32_t val) {
  uint32_t ret = 0;
  send_ProcessWriteRegister(reg, val, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::PutAdr(gadr adr, uint32_t space, gadr val) {
  uint32_t ret = 0;
  send_PutAdr(adr, space, val, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::PutReg_Ind(uint16_t reg, uint32_t val) {
  uint32_t ret = 0;
  send_PutReg_Ind(reg, val, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::PutRegbyAdr_Ind(uint16_t adr, uint32_t val) {
  uint32_t ret = 0;
  send_PutRegbyAdr_Ind(adr, val, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::PutUint128(gadr adr, uint32_t space, const Uint128Record &word) {
  uint32_t ret = 0;
  send_PutUint128(adr, space, word, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::PutUint16(gadr adr, uint32_t space, uint16_t word) {
  uint32_t ret = 0;
  send_PutUint16(adr, space, word, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::PutUint32(gadr adr, uint32_t space, uint32_t word) {
  uint32_t ret = 0;
  send_PutUint32(adr, space, word, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::PutUint64(gadr adr, uint32_t space, uint64_t word) {
  uint32_t ret = 0;
  send_PutUint64(adr, space, word, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::PutUint8(gadr adr, uint32_t space, uint8_t word) {
  uint32_t ret = 0;
  send_PutUint8(adr, space, word, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

const char *CPUService_Server::SbFAdr(gadr adr) {
  const char *ret = nullptr;
  send_SbFAdr(adr, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

const char *CPUService_Server::SbFLAAdr(uint32_t x) {
  const char *ret = nullptr;
  send_SbFLAAdr(x, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

const char *CPUService_Server::SbFLabelAdr(gadr adr) {
  const char *ret = nullptr;
  send_SbFLabelAdr(adr, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

const char *CPUService_Server::SbFNearest(gadr adr, uint32_t fText, uint32_t fData, uint32_t fProcOnly) {
  const char *ret = nullptr;
  send_SbFNearest(adr, fText, fData, fProcOnly, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

const char *CPUService_Server::SbFReg(gadr pc, uint32_t reg) {
  const char *ret = nullptr;
  send_SbFReg(pc, reg, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

const char *CPUService_Server::SbFRegPlusOffset(gadr pc, uint32_t reg, uint32_t offset) {
  const char *ret = nullptr;
  send_SbFRegPlusOffset(pc, reg, offset, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

const char *CPUService_Server::SbFRelocation(gadr pc) {
  const char *ret = nullptr;
  send_SbFRelocation(pc, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

bool CPUService_Server::SetQuietAccess(uint8_t quiet) {
  uint8_t ret = 0;
  send_SetQuietAccess(quiet, ret, m_retry, m_error);
  CheckTransportError();
  return ret != 0;
}

uint32_t CPUService_Server::Set_vfUseCache(uint32_t newValue) {
  uint32_t oldValue = 0;
  send_Set_vfUseCache(newValue, oldValue, m_retry, m_error);
  CheckTransportError();
  return oldValue;
}

uint32_t CPUService_Server::SubCpuFAdr_Ind(gadr adr, uint32_t *pSubCpu) {
  uint32_t pSubCpu_ = 0;
  uint32_t ret = 0;
  send_SubCpuFAdr_Ind(adr, pSubCpu_, ret, m_retry, m_error);
  CheckTransportError();
  if (pSubCpu)
    *pSubCpu = pSubCpu_;
  return ret;
}

gadr CPUService_Server::TranslateAddress(uint8_t fToTarget, gadr adr, uint32_t sc) {
  gadr ret = invalid_address();
  send_TranslateAddress(fToTarget, adr, sc, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::UsesHardwareFloatingPoint_Ind() {
  uint32_t ret = 0;
  send_UsesHardwareFloatingPoint_Ind(ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

uint32_t CPUService_Server::WritePc_Ind(gadr adr, uint8_t fDoItNow) {
  uint32_t ret = 0;
  send_WritePc_Ind(adr, fDoItNow, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}

const char *CPUService_Server::uSbFNearest(gadr adr, uint32_t fText, uint32_t fData, uint32_t fProcOnly,
                                           uint32_t fNoAddr) {
  const char *ret = nullptr;
  send_uSbFNearest(adr, fText, fData, fProcOnly, fNoAddr, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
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
  uint32_t ret = 0;
  send_GetReg64_Ind(reg, savedStateLevel, answered, ret, m_retry, m_error);
  CheckTransportError();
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

uint32_t CPUService_Server::AsmGetValueBlock(gadr adr, uint32_t count, uint8_t size, uint8_t fQuiet, void *buffer) {
  ValueBlock vals;
  uint32_t ret = 0;
  send_AsmGetValueBlock(adr, count, size, fQuiet, vals, ret, m_retry, m_error);
  copy_block(ret, CheckTransportError(), vals, count, size, buffer);
  proto_free(vals);
  return ret;
}

uint32_t CPUService_Server::GetValueBlock(gadr adr, uint32_t space, uint32_t count, uint8_t size, void *buffer) {
  ValueBlock result;
  uint32_t ret = 0;
  send_GetValueBlock(adr, space, count, size, result, ret, m_retry, m_error);
  copy_block(ret, CheckTransportError(), result, count, size, buffer);
  proto_free(result);
  return ret;
}

uint32_t CPUService_Server::PutValueBlock(gadr adr, uint32_t space, uint32_t count, uint8_t size, const void *buffer) {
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
  const char *ret = nullptr;
  send_SbFStackOffset(pc, fFp, static_cast<uint16_t>(offset), ret, m_retry, m_error);
  CheckTransportError();
  return ret;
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

uint32_t CPUService_Server::GetDnmAttributeFromName(const char *name, uint32_t scope, gadr adr, char **value) {
  char *answered = nullptr;
  uint32_t ret = 0;
  send_GetDnmAttributeFromName(name, scope, adr, answered, ret, m_retry, m_error);
  CheckTransportError();
  if (value)
    *value = answered;
  else
    gen_free_fn(answered);
  return ret;
}

uint32_t CPUService_Server::GetUserDataFromState(uint32_t savedStateLevel, ValueBlock &userData) {
  uint32_t ret = 0;
  send_GetUserDataFromState(savedStateLevel, userData, ret, m_retry, m_error);
  CheckTransportError();
  return ret;
}
