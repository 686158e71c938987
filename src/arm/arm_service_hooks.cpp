// ARMService_Server's CPU hooks in slot order. Until their ARM answers are built, each gives the
// generic answer of NonOLANService_Server (slots 1-9) or CPUService_Server.
#include "arm/arm_service.h"

using Base = NonOLANService_Server;
using Generic = CPUService_Server;

int ARMService_Server::FAtCall(gadr adr) { return Base::FAtCall(adr); }

int ARMService_Server::FSafeInst(gadr adr, gadr lowadr, gadr hiadr, uint32_t inst, gadr &dest_adr,
                                 uint32_t &fJumpIndirect) {
  return Base::FSafeInst(adr, lowadr, hiadr, inst, dest_adr, fJumpIndirect);
}

int ARMService_Server::NextFrame(CntxRecord &regcntx) { return Base::NextFrame(regcntx); }

int ARMService_Server::DoRegChipSpecific(DoRegChipSpecificInput &input, DoRegChipSpecificOutput &output) {
  return Base::DoRegChipSpecific(input, output);
}

int ARMService_Server::ConvertAssembly(ConvertAssemblyInput &input, ConvertAssemblyOutput &output) {
  return Base::ConvertAssembly(input, output);
}

int ARMService_Server::FAtReturn(gadr adr) { return Generic::FAtReturn(adr); }

int ARMService_Server::FAtTailCall(gadr adr) { return Generic::FAtTailCall(adr); }

gadr ARMService_Server::AdrFEpilogue(gadr adr, gadr endAdr) { return Generic::AdrFEpilogue(adr, endAdr); }

int ARMService_Server::FKeepStepping(gadr adr) { return Generic::FKeepStepping(adr); }

int ARMService_Server::FUnsafeInstToMakeProcCall(gadr adr, uint32_t inst, uint8_t isUnixserv) {
  return Generic::FUnsafeInstToMakeProcCall(adr, inst, isUnixserv);
}

gadr ARMService_Server::RetFSp(gadr adr) { return Generic::RetFSp(adr); }

gadr ARMService_Server::CallAdrFReturnPc(gadr adr) { return Generic::CallAdrFReturnPc(adr); }

int ARMService_Server::RegSaveInfoFAdr(gadr adr, uint32_t &RSM, uint32_t &RSO, uint32_t &FRSM, uint32_t &FRAME_SIZE,
                                       RegSaveInfo &info) {
  return Generic::RegSaveInfoFAdr(adr, RSM, RSO, FRSM, FRAME_SIZE, info);
}

int ARMService_Server::DisabledInstructions(gadr currentInstAdr, InstList &insts) {
  return Generic::DisabledInstructions(currentInstAdr, insts);
}
