// ARMService_Server's CPU hooks in slot order. Until their ARM answers are built, each gives the
// generic answer of NonOLANService_Server (slots 1-9) or CPUService_Server.
#include "arm/arm_service.h"

using Base = NonOLANService_Server;
using Generic = CPUService_Server;

int ARMService_Server::NextFrame(CntxRecord &regcntx) { return Base::NextFrame(regcntx); }

int ARMService_Server::DoRegChipSpecific(DoRegChipSpecificInput &input, DoRegChipSpecificOutput &output) {
  return Base::DoRegChipSpecific(input, output);
}

int ARMService_Server::RegSaveInfoFAdr(gadr adr, uint32_t &RSM, uint32_t &RSO, uint32_t &FRSM, uint32_t &FRAME_SIZE,
                                       RegSaveInfo &info) {
  return Generic::RegSaveInfoFAdr(adr, RSM, RSO, FRSM, FRAME_SIZE, info);
}
