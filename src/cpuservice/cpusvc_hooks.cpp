// The CPU hooks: what a CPU that does not handle a request answers.
#include "cpuservice/cpusvc_server.h"

namespace {

gadr invalid_address() {
  gadr a;
  gadr_set_invalid(&a);
  return a;
}

Real96Record real96_all_ones() {
  Real96Record r;
  for (uint32_t &v : r.vals)
    v = 0xFFFFFFFFu;
  return r;
}

}  // namespace

bool CPUService_Server::Initialize(CpuRecord & /*cpu*/) { return true; }

void CPUService_Server::InitCpu(CpuRecord & /*cpu*/, uint32_t & /*clearRgOffsets*/) {}

int CPUService_Server::SetCpuInfo(uint32_t /*cpu_type*/, uint32_t /*id*/, uint8_t /*rmtExists*/,
                                  uint8_t /*isVxWorks*/, uint32_t & /*cpuType*/, uint32_t & /*cpuMinorType*/,
                                  uint32_t & /*cpuMinorSeriesType*/, uint32_t & /*cpuCoProcType*/) {
  return 0;
}

int CPUService_Server::GetChipName(uint32_t /*id*/, char *& /*chipName*/, uint8_t & /*clearRgOffsets*/) {
  return 0;
}

int CPUService_Server::InitAdditionalRegs() { return 0; }

void CPUService_Server::AddCpuServiceAttrs(AttrList & /*reply*/) {}

void CPUService_Server::ProcessServiceArgs(int /*argc*/, char ** /*argv*/) {}

bool CPUService_Server::GetBoolOptions(const char **& /*names*/, uint8_t *& /*flags*/, int & /*count*/) {
  return false;
}

void CPUService_Server::SetBoolOptionDefaults() {}

void CPUService_Server::DeclareAsmModes() {}

void CPUService_Server::AsmModeChanged() {}

void CPUService_Server::CpuInfoReceived() {}

int CPUService_Server::SetCntx(CntxRecord & /*regcntx*/) { return 0; }

int CPUService_Server::NextFrame(CntxRecord & /*regcntx*/) { return 0; }

int CPUService_Server::DispUnknownParams(CntxRecord & /*cntx*/, uint32_t /*numArgs*/, char *& /*message*/) {
  return 0;
}

int CPUService_Server::RegSaveInfoFAdr(gadr /*adr*/, uint32_t & /*RSM*/, uint32_t & /*RSO*/,
                                       uint32_t & /*FRSM*/, uint32_t & /*FRAME_SIZE*/,
                                       RegSaveInfo & /*info*/) {
  return -100;
}

bool CPUService_Server::CpuName(const char * /*name*/, uint32_t /*caseMod*/) { return false; }

int CPUService_Server::UsesHardwareFP() { return -100; }

bool CPUService_Server::FEpilogueCall(gadr /*adr*/) { return false; }

bool CPUService_Server::FPrologueCall(gadr /*adr*/) { return false; }

int CPUService_Server::SubCpuFAdr(gadr /*adr*/, gadr /*ramAdr*/, uint32_t & /*subCpu*/) { return 0; }

int CPUService_Server::AlignmentFSe(uint32_t /*bt*/, uint32_t /*size*/, uint8_t /*isUnqualified*/,
                                    uint8_t & /*fNeedsInd*/) {
  return -100;
}

int CPUService_Server::DelaySlotSize(gadr /*adr*/) { return 0; }

int CPUService_Server::GetMemorySpaceInfo(MemSpaceInfoList & /*memspaces*/) { return -100; }

gadr CPUService_Server::EncodeCurrentMemorySpaceIntoAddr(gadr addr, uint8_t /*fText*/) { return addr; }

int CPUService_Server::IsMMUEnabled() { return -100; }

int CPUService_Server::FAtCall(gadr /*adr*/) { return -100; }

int CPUService_Server::FSafeInst(gadr /*adr*/, gadr /*lowadr*/, gadr /*hiadr*/, uint32_t /*inst*/,
                                 gadr & /*dest_adr*/, uint32_t & /*fJumpIndirect*/) {
  return -100;
}

int CPUService_Server::FKeepStepping(gadr /*adr*/) { return -100; }

void CPUService_Server::InitializeInstInfo() {}

int CPUService_Server::ProcessInstInfo(const char * /*inst*/, gadr /*adr*/) { return 0; }

bool CPUService_Server::CheckInstBreakable(uint32_t /*instInfo*/) { return true; }

int CPUService_Server::FAtReturn(gadr /*adr*/) { return -100; }

int CPUService_Server::FAtTailCall(gadr /*adr*/) { return -100; }

gadr CPUService_Server::CallAdrFReturnPc(gadr /*adr*/) { return invalid_address(); }

gadr CPUService_Server::RetFSp(gadr /*adr*/) { return invalid_address(); }

gadr CPUService_Server::AdjBpAdr(gadr /*adr*/, uint32_t /*slopToBegin*/, uint32_t /*slopToEnd*/,
                                 char *& /*errMsg*/) {
  return invalid_address();
}

gadr CPUService_Server::AdrFStackFix(gadr /*adr*/) { return invalid_address(); }

gadr CPUService_Server::AdrFStackLie(gadr /*adr*/) { return invalid_address(); }

gadr CPUService_Server::AdrFEpilogue(gadr /*adr*/, gadr /*endAdr*/) { return invalid_address(); }

gadr CPUService_Server::AdrFPrologue(gadr /*adr*/) { return invalid_address(); }

int CPUService_Server::PrintInstruction(gadr /*adr*/, uint32_t /*inst*/, uint32_t /*opcode*/,
                                        char *& /*message*/, uint32_t & /*length*/,
                                        uint8_t & /*fSkipCaching*/) {
  return 0;
}

int CPUService_Server::InstLenFAdr(gadr /*adr*/) { return -100; }

int CPUService_Server::ConvertAssembly(ConvertAssemblyInput & /*input*/, ConvertAssemblyOutput & /*output*/) {
  return 0;
}

bool CPUService_Server::LinkageTableStubCallFromLinuxKernelModule(gadr /*src*/, gadr /*dest*/,
                                                                  gadr & /*pEventualDest*/) {
  return false;
}

bool CPUService_Server::GeneralStubCallRedirect(gadr /*src*/, gadr /*dest*/, gadr & /*pEventualDest*/) {
  return false;
}

int CPUService_Server::DisabledInstructions(gadr /*currentInstAdr*/, InstList & /*insts*/) { return -100; }

void CPUService_Server::DisassembleOpcode(DisassembleInput & /*input*/, DisassembleOutput &output) {
  output.actualLength = static_cast<uint32_t>(-100);
}

int CPUService_Server::RegisterPreserved(uint16_t /*regnum*/) { return -100; }

int CPUService_Server::ReadOnlyReg(uint16_t /*regnum*/, uint32_t /*os_type*/) { return -100; }

int CPUService_Server::GetStaticLinkRegister(uint32_t /*cpuCoProcType*/, char *& /*regName*/) { return 0; }

int CPUService_Server::DoRegChipSpecific(DoRegChipSpecificInput & /*input*/,
                                         DoRegChipSpecificOutput & /*output*/) {
  return -100;
}

int CPUService_Server::DoRegPre(uint32_t /*reg*/, CntxRecord & /*cntxIn*/, CntxRecord & /*cntxV*/,
                                gadr & /*adrRet*/) {
  return -100;
}

int CPUService_Server::DoRegPost(uint32_t /*reg*/, CntxRecord & /*cntxIn*/, CntxRecord & /*cntxV*/,
                                 uint8_t /*fDead*/, gadr & /*adrRet*/) {
  return -100;
}

int CPUService_Server::ValFReg(uint16_t /*regNum*/, uint32_t /*bt*/, uint32_t /*cb*/, uint8_t /*isVector*/,
                               uint8_t /*isPointer*/, uint8_t /*fUser1*/, const char * /*extraTypeInfo*/,
                               CharBuffer & /*values*/, uint8_t & /*doConvert*/) {
  return -100;
}

int CPUService_Server::ConvertBeforeStore(uint32_t /*bt*/, uint32_t /*cb*/, uint8_t /*isPointer*/) {
  return -100;
}

int CPUService_Server::StoreReg(uint16_t /*regNum*/, uint32_t /*bt*/, uint32_t /*cb*/, uint8_t /*isSigned*/,
                                uint8_t /*isVector*/, uint8_t /*fUser1*/, CharBuffer & /*values*/) {
  return -100;
}

int CPUService_Server::PutReg(uint16_t /*reg*/, uint32_t /*val*/) { return 0; }

int CPUService_Server::GetReg(uint16_t /*reg*/, uint32_t & /*val*/) { return 0; }

int CPUService_Server::ReadPc(CntxRecord & /*retcntx*/) { return 0; }

int CPUService_Server::WritePc(gadr /*adr*/, uint8_t /*fDoItNow*/, CntxRecord & /*cntxOut*/) { return 0; }

int CPUService_Server::OffsetRegisterNumber(uint16_t /*regNum*/, uint32_t /*delta*/, uint32_t /*regSize*/,
                                            uint8_t /*isVec*/, uint8_t /*isAggregate*/,
                                            const char * /*useName*/, uint16_t & /*newReg*/) {
  return 0;
}

int CPUService_Server::FormatRegister(uint16_t /*regNum*/, uint32_t /*bt*/, uint32_t /*fmt*/,
                                      char *& /*buf*/) {
  return 0;
}

int CPUService_Server::GetCpuMode(uint32_t & /*mode*/, uint8_t & /*is_user*/) { return 0; }

long double CPUService_Server::DoubleFReal96(Real96Record & /*real*/) { return -1.0; }

Real96Record CPUService_Server::Real96FDouble(double /*dbl*/) { return real96_all_ones(); }

bool CPUService_Server::ConvertReal96(uint32_t /*ch*/) { return false; }

int CPUService_Server::GetStructReturnRegs(ProcInfoRecord & /*procInfo*/, const char * /*extraTypeInfo*/,
                                           RegisterList & /*registers*/, uint32_t & /*maxSize*/) {
  return -100;
}

int CPUService_Server::GetRegularReturnReg(uint8_t /*isPointer*/, char *& /*name*/) { return 0; }

int CPUService_Server::StructReturnValFReg(StructReturnInput & /*in*/, StructReturnOutput & /*out*/) {
  return -100;
}

int CPUService_Server::GetRegisterGroup(RegisterList & /*registers*/) { return 0; }

int CPUService_Server::GetFPReturnInfo(ProcInfoRecord & /*procInfo*/, const char * /*fputype*/,
                                       uint32_t /*bt*/, FPReturnInfoOutput & /*output*/) {
  return 0;
}

int CPUService_Server::ConvertFloat(ConvertFloatInput & /*input*/, ConvertFloatOutput & /*output*/) {
  return 0;
}

int CPUService_Server::CallProcedure(CallProcInput & /*input*/, CallProcOutput & /*output*/) { return 0; }

int CPUService_Server::SaveState(gadr /*adrCall*/, ValueBlock & /*userStuff*/) { return 0; }

int CPUService_Server::RestoreState(gadr /*adrCall*/, ValueBlock & /*userStuff*/, CntxRecord & /*acntx*/) {
  return 0;
}

int CPUService_Server::SavePcFp() { return 0; }

int CPUService_Server::SetCallProc(gadr /*adr*/, gadr /*sp*/, int16_t /*cArg*/) { return 0; }

int CPUService_Server::FUnsafeInstToMakeProcCall(gadr /*adr*/, uint32_t /*inst*/, uint8_t /*isUnixserv*/) {
  return -100;
}

int CPUService_Server::RegNotSavedAcrossCLPC(uint16_t /*regnum*/) { return -100; }

bool CPUService_Server::ReEntrantFBt(uint32_t /*bt*/, uint32_t /*cb*/, ProcInfoRecord & /*procInfo*/) {
  return false;
}

int CPUService_Server::ReadBlock(ReadBlockInput & /*input*/, ReadBlockOutput & /*output*/) { return 0; }

int CPUService_Server::ReadMemory(ReadMemoryInput & /*input*/, ReadMemoryOutput & /*output*/) { return 0; }

int CPUService_Server::FormatMemory(FormatMemoryInput & /*input*/, FormatMemoryOutput & /*output*/) {
  return 0;
}

int CPUService_Server::GetMemoryFormats(MemoryFormatsInput & /*input*/, MemoryFormatsOutput & /*output*/) {
  return 0;
}

int CPUService_Server::InstSizeFAdr(gadr /*adr*/) { return 0; }
