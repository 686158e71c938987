#include "cpuservice/cpusvc_calls.h"

#include "cpuservice/cpusvc_server.h"

namespace {

// The method's answer through the current server, or the answer of a failed call without one.
template <typename R, typename F> R through_current(F call) {
  return cpusvc_currentServer ? call(*cpusvc_currentServer) : R();
}

}  // namespace

uint32_t cpusvc_HasReadAccess(gadr adr, uint32_t space, uint32_t count, uint32_t cbSize, uint8_t /*unused*/) {
  return through_current<uint32_t>(
      [&](CPUService_Server &s) { return s.HasReadAccess(adr, space, count, cbSize); });
}

uint32_t cpusvc_SubCpuFTgAdr(gadr adr, gadr *procBegin) {
  return through_current<uint32_t>([&](CPUService_Server &s) { return s.SubCpuFTgAdr(adr, procBegin); });
}

uint32_t cpusvc_AsmGetUint32(gadr adr, uint32_t *word) {
  return through_current<uint32_t>([&](CPUService_Server &s) { return s.AsmGetUint32(adr, word); });
}

uint32_t cpusvc_AsmGetUint16(gadr adr, uint16_t *word) {
  return through_current<uint32_t>([&](CPUService_Server &s) { return s.AsmGetUint16(adr, word); });
}

uint32_t cpusvc_AsmGetUint8(gadr adr, uint8_t *word) {
  return through_current<uint32_t>([&](CPUService_Server &s) { return s.AsmGetUint8(adr, word); });
}

uint32_t cpusvc_GetUint64(gadr adr, uint32_t space, uint64_t *word) {
  return through_current<uint32_t>([&](CPUService_Server &s) { return s.GetUint64(adr, space, word); });
}

uint32_t cpusvc_GetUint32(gadr adr, uint32_t space, uint32_t *word) {
  return through_current<uint32_t>([&](CPUService_Server &s) { return s.GetUint32(adr, space, word); });
}

uint32_t cpusvc_GetUint16(gadr adr, uint32_t space, uint16_t *word) {
  return through_current<uint32_t>([&](CPUService_Server &s) { return s.GetUint16(adr, space, word); });
}

uint32_t cpusvc_GetUint8(gadr adr, uint32_t space, uint8_t *word, uint8_t /*unused*/) {
  return through_current<uint32_t>([&](CPUService_Server &s) { return s.GetUint8(adr, space, word); });
}

uint32_t cpusvc_AsmGetUnrelocatedUint32(gadr adr, uint32_t *word) {
  return through_current<uint32_t>(
      [&](CPUService_Server &s) { return s.AsmGetUnrelocatedUint32(adr, word); });
}

uint32_t cpusvc_AsmGetUnrelocatedUint16(gadr adr, uint16_t *word) {
  return through_current<uint32_t>(
      [&](CPUService_Server &s) { return s.AsmGetUnrelocatedUint16(adr, word); });
}

uint32_t cpusvc_AsmGetUnrelocatedUint8(gadr adr, uint8_t *word) {
  return through_current<uint32_t>([&](CPUService_Server &s) { return s.AsmGetUnrelocatedUint8(adr, word); });
}

bool cpusvc_SetQuietAccess(uint8_t quiet) {
  return through_current<bool>([&](CPUService_Server &s) { return s.SetQuietAccess(quiet); });
}

uint32_t cpusvc_PutUint64(gadr adr, uint32_t space, uint64_t word) {
  return through_current<uint32_t>([&](CPUService_Server &s) { return s.PutUint64(adr, space, word); });
}

uint32_t cpusvc_PutUint32(gadr adr, uint32_t space, uint32_t word) {
  return through_current<uint32_t>([&](CPUService_Server &s) { return s.PutUint32(adr, space, word); });
}

uint32_t cpusvc_PutUint16(gadr adr, uint32_t space, uint16_t word) {
  return through_current<uint32_t>([&](CPUService_Server &s) { return s.PutUint16(adr, space, word); });
}

uint32_t cpusvc_PutUint8(gadr adr, uint32_t space, uint8_t word) {
  return through_current<uint32_t>([&](CPUService_Server &s) { return s.PutUint8(adr, space, word); });
}

uint32_t cpusvc_AsmGetValueBlock(gadr adr, uint32_t count, uint8_t size, uint8_t fQuiet, void *buffer) {
  return through_current<uint32_t>(
      [&](CPUService_Server &s) { return s.AsmGetValueBlock(adr, count, size, fQuiet, buffer); });
}

uint32_t cpusvc_GetValueBlock(gadr adr, uint32_t space, uint32_t count, uint8_t size, void *buffer) {
  return through_current<uint32_t>(
      [&](CPUService_Server &s) { return s.GetValueBlock(adr, space, count, size, buffer); });
}

uint32_t cpusvc_PutValueBlock(gadr adr, uint32_t space, uint32_t count, uint8_t size, const void *buffer) {
  return through_current<uint32_t>(
      [&](CPUService_Server &s) { return s.PutValueBlock(adr, space, count, size, buffer); });
}

const char *cpusvc_SbFRegPlusOffset(gadr pc, uint32_t reg, uint32_t offset) {
  return through_current<const char *>(
      [&](CPUService_Server &s) { return s.SbFRegPlusOffset(pc, reg, offset); });
}

const char *cpusvc_SbFReg(gadr pc, uint32_t reg) {
  return through_current<const char *>([&](CPUService_Server &s) { return s.SbFReg(pc, reg); });
}

const char *cpusvc_uSbFNearest(gadr adr, uint32_t fText, uint32_t fData, uint32_t fProcOnly,
                               uint32_t fNoAddr) {
  return through_current<const char *>(
      [&](CPUService_Server &s) { return s.uSbFNearest(adr, fText, fData, fProcOnly, fNoAddr); });
}

const char *cpusvc_SbFNearest(gadr adr, uint32_t fText, uint32_t fData, uint32_t fProcOnly) {
  return through_current<const char *>(
      [&](CPUService_Server &s) { return s.SbFNearest(adr, fText, fData, fProcOnly); });
}

const char *cpusvc_SbFRelocation(gadr pc) {
  return through_current<const char *>([&](CPUService_Server &s) { return s.SbFRelocation(pc); });
}

const char *cpusvc_SbFStackOffset(gadr pc, uint8_t fFp, int16_t offset) {
  return through_current<const char *>(
      [&](CPUService_Server &s) { return s.SbFStackOffset(pc, fFp, offset); });
}

const char *cpusvc_SbFAdr(gadr adr, uint8_t /*unused*/) {
  return through_current<const char *>([&](CPUService_Server &s) { return s.SbFAdr(adr); });
}

const char *cpusvc_SbFLabelAdr(gadr adr) {
  return through_current<const char *>([&](CPUService_Server &s) { return s.SbFLabelAdr(adr); });
}

const char *cpusvc_SbFLAAdr(uint32_t x) {
  return through_current<const char *>([&](CPUService_Server &s) { return s.SbFLAAdr(x); });
}
