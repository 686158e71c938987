#include "cpuservice/nonolan_server.h"

NonOLANService_Server::NonOLANService_Server(STPTransport *transport, int localRN, int remoteRN)
    : CPUService_Server(transport, localRN, remoteRN) {}

NonOLANService_Server::~NonOLANService_Server() {}

void NonOLANService_Server::onConnectionDown() {}

int NonOLANService_Server::FAtCall(gadr /*adr*/) { return -100; }

int NonOLANService_Server::FSafeInst(gadr /*adr*/, gadr /*lowadr*/, gadr /*hiadr*/, uint32_t /*inst*/,
                                     gadr & /*dest_adr*/, uint32_t & /*fJumpIndirect*/) {
  return -100;
}

int NonOLANService_Server::NextFrame(CntxRecord & /*regcntx*/) { return -100; }

int NonOLANService_Server::DoRegChipSpecific(DoRegChipSpecificInput & /*input*/,
                                             DoRegChipSpecificOutput & /*output*/) {
  return -100;
}

void NonOLANService_Server::DisassembleOpcode(DisassembleInput & /*input*/, DisassembleOutput &output) {
  output.actualLength = static_cast<uint32_t>(-100);
}

int NonOLANService_Server::PrintInstruction(gadr /*adr*/, uint32_t /*inst*/, uint32_t /*opcode*/,
                                            char *& /*message*/, uint32_t & /*length*/,
                                            uint8_t & /*fSkipCaching*/) {
  return 0;
}

int NonOLANService_Server::GetChipName(uint32_t /*id*/, char *& /*chipName*/, uint8_t & /*clearRgOffsets*/) {
  return 0;
}

void NonOLANService_Server::InitCpu(CpuRecord & /*cpu*/, uint32_t & /*clearRgOffsets*/) {}
