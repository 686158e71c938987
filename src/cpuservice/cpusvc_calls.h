// The cpusvc_ functions: the debugger call-backs of CPUService_Server reached through
// cpusvc_currentServer, for code that holds no server pointer. Each takes the arguments of the
// method of the same name and returns its result; texts are those of the method (scratch
// buffers for the symbol calls). Without a current server a call answers as a failed call would
// (0, false or null) and sends nothing. Three take a trailing byte they ignore.
#pragma once
#include <stdint.h>

#include "target/gadr.h"

uint32_t cpusvc_HasReadAccess(gadr adr, uint32_t space, uint32_t count, uint32_t cbSize, uint8_t unused);
uint32_t cpusvc_SubCpuFTgAdr(gadr adr, gadr *procBegin);
uint32_t cpusvc_AsmGetUint32(gadr adr, uint32_t *word);
uint32_t cpusvc_AsmGetUint16(gadr adr, uint16_t *word);
uint32_t cpusvc_AsmGetUint8(gadr adr, uint8_t *word);
uint32_t cpusvc_GetUint64(gadr adr, uint32_t space, uint64_t *word);
uint32_t cpusvc_GetUint32(gadr adr, uint32_t space, uint32_t *word);
uint32_t cpusvc_GetUint16(gadr adr, uint32_t space, uint16_t *word);
uint32_t cpusvc_GetUint8(gadr adr, uint32_t space, uint8_t *word, uint8_t unused);
uint32_t cpusvc_AsmGetUnrelocatedUint32(gadr adr, uint32_t *word);
uint32_t cpusvc_AsmGetUnrelocatedUint16(gadr adr, uint16_t *word);
uint32_t cpusvc_AsmGetUnrelocatedUint8(gadr adr, uint8_t *word);
bool cpusvc_SetQuietAccess(uint8_t quiet);
uint32_t cpusvc_PutUint64(gadr adr, uint32_t space, uint64_t word);
uint32_t cpusvc_PutUint32(gadr adr, uint32_t space, uint32_t word);
uint32_t cpusvc_PutUint16(gadr adr, uint32_t space, uint16_t word);
uint32_t cpusvc_PutUint8(gadr adr, uint32_t space, uint8_t word);
uint32_t cpusvc_AsmGetValueBlock(gadr adr, uint32_t count, uint8_t size, uint8_t fQuiet, void *buffer);
uint32_t cpusvc_GetValueBlock(gadr adr, uint32_t space, uint32_t count, uint8_t size, void *buffer);
uint32_t cpusvc_PutValueBlock(gadr adr, uint32_t space, uint32_t count, uint8_t size, const void *buffer);
const char *cpusvc_SbFRegPlusOffset(gadr pc, uint32_t reg, uint32_t offset);
const char *cpusvc_SbFReg(gadr pc, uint32_t reg);
const char *cpusvc_uSbFNearest(gadr adr, uint32_t fText, uint32_t fData, uint32_t fProcOnly,
                               uint32_t fNoAddr);
const char *cpusvc_SbFNearest(gadr adr, uint32_t fText, uint32_t fData, uint32_t fProcOnly);
const char *cpusvc_SbFRelocation(gadr pc);
const char *cpusvc_SbFStackOffset(gadr pc, uint8_t fFp, int16_t offset);
const char *cpusvc_SbFAdr(gadr adr, uint8_t unused);
const char *cpusvc_SbFLabelAdr(gadr adr);
const char *cpusvc_SbFLAAdr(uint32_t x);
