// Starting values of the records that have constructors; every member not set here starts at
// zero (see the generated structures).
#include <initializer_list>

#include "cpuservice/cpusvc_records.h"

namespace {

void set_invalid(std::initializer_list<gadr *> addresses) {
  for (gadr *a : addresses)
    gadr_set_invalid(a);
}

// The context a procedure call starts from: pc address 0, the other addresses invalid.
void make_default_context(CntxRecord &cntx) { gadr_clear(&cntx.pc); }

}  // namespace

CntxRecord::CntxRecord() { set_invalid({&pc, &sp, &fp, &ap, &npc, &csp, &csa}); }

ProcInfoRecord::ProcInfoRecord() { set_invalid({&procAdr, &procEndAdr, &procRomDelta, &procEndOfPrologue}); }

StackOffsetEntry::StackOffsetEntry() { gadr_set_invalid(&procOffset); }

SpecialAdrs::SpecialAdrs() {
  set_invalid({&adrStartLow, &adrStartHigh, &adrBreak, &adrBreak2, &adrCall, &adrCall2});
}

SectionInfoRecord::SectionInfoRecord() { set_invalid({&begin, &end, &offset}); }

CallProcInput::CallProcInput() {
  set_invalid({&procAdr, &adrCall});
  lang = 0xFFFFFFFFu;
  make_default_context(acntx);
}

ArgLocation::ArgLocation() { set_invalid({&address, &copyAddress}); }

CallProcOutput::CallProcOutput() {
  gadr_set_invalid(&spillAdr);
  make_default_context(retCntx);
}

FPReturnInfoOutput::FPReturnInfoOutput() { doNotCache = 1; }

InstListEntry::InstListEntry() { gadr_set_invalid(&adr); }

DisassembleInput::DisassembleInput() { gadr_set_invalid(&address); }

MemSpaceInfo::MemSpaceInfo() { bytesPerAddressUnit = 1; }

ConvertAssemblyInput::ConvertAssemblyInput() { gadr_set_invalid(&adr); }

ConvertAssemblyOutput::ConvertAssemblyOutput() { fDefaultOutputIsBigEndian = 1; }

RegInfo::RegInfo() {
  gadr_set_invalid(&regAdr);
  readPerms = 3;
  writePerms = 3;
}

ReadBlockInput::ReadBlockInput() { space = 64; }

FormatMemoryInput::FormatMemoryInput() { space = 64; }

ConvertFloatInput::ConvertFloatInput() { cb = 0xFFFFFFFFu; }
