// ARMService_Server's CPU hooks in slot order. Until their ARM answers are built, each gives the
// generic answer of NonOLANService_Server (slots 1-9) or CPUService_Server.
#include "arm/arm_service.h"

using Base = NonOLANService_Server;
using Generic = CPUService_Server;

void ARMService_Server::DisassembleOpcode(DisassembleInput &input, DisassembleOutput &output) {
  Base::DisassembleOpcode(input, output);
}

int ARMService_Server::PrintInstruction(gadr adr, uint32_t inst, uint32_t opcode, char *&message, uint32_t &length,
                                        uint8_t &skipCaching) {
  return Base::PrintInstruction(adr, inst, opcode, message, length, skipCaching);
}

int ARMService_Server::GetChipName(uint32_t id, char *&chipName, uint8_t &clearRgOffsets) {
  return Base::GetChipName(id, chipName, clearRgOffsets);
}

void ARMService_Server::InitCpu(CpuRecord &cpu, uint32_t &clearRgOffsets) { Base::InitCpu(cpu, clearRgOffsets); }

int ARMService_Server::ConvertAssembly(ConvertAssemblyInput &input, ConvertAssemblyOutput &output) {
  return Base::ConvertAssembly(input, output);
}

int ARMService_Server::UsesHardwareFP() { return Generic::UsesHardwareFP(); }

int ARMService_Server::GetStructReturnRegs(ProcInfoRecord &procInfo, const char *extraTypeInfo,
                                           RegisterList &registers, uint32_t &maxSize) {
  return Generic::GetStructReturnRegs(procInfo, extraTypeInfo, registers, maxSize);
}

int ARMService_Server::GetRegularReturnReg(uint8_t isPointer, char *&name) {
  return Generic::GetRegularReturnReg(isPointer, name);
}

int ARMService_Server::GetFPReturnInfo(ProcInfoRecord &procInfo, const char *fputype, uint32_t bt,
                                       FPReturnInfoOutput &output) {
  return Generic::GetFPReturnInfo(procInfo, fputype, bt, output);
}

int ARMService_Server::SetCallProc(gadr adr, gadr sp, int16_t cArg) { return Generic::SetCallProc(adr, sp, cArg); }

int ARMService_Server::CallProcedure(CallProcInput &input, CallProcOutput &output) {
  return Generic::CallProcedure(input, output);
}


int ARMService_Server::SetCpuInfo(uint32_t cpu_type, uint32_t id, uint8_t rmtExists, uint8_t isVxWorks,
                                  uint32_t &cpuType, uint32_t &cpuMinorType, uint32_t &cpuMinorSeriesType,
                                  uint32_t &cpuCoProcType) {
  return Generic::SetCpuInfo(cpu_type, id, rmtExists, isVxWorks, cpuType, cpuMinorType, cpuMinorSeriesType,
                             cpuCoProcType);
}


void ARMService_Server::DeclareAsmModes() { Generic::DeclareAsmModes(); }

bool ARMService_Server::GetBoolOptions(const char **&names, uint8_t *&flags, int &count) {
  return Generic::GetBoolOptions(names, flags, count);
}

void ARMService_Server::SetBoolOptionDefaults() { Generic::SetBoolOptionDefaults(); }

void ARMService_Server::AddCpuServiceAttrs(AttrList &reply) { Generic::AddCpuServiceAttrs(reply); }
