// NextFrame, DoRegChipSpecific, RegSaveInfoFAdr and SetCntx's frame base over the debugger.
#include "arm/arm_service_frames.h"

#include <string.h>

#include "arm/arm_fetch.h"
#include "arm/arm_iset.h"
#include "arm/arm_prologue.h"
#include "arm/arm_regs.h"
#include "arm/arm_sigreturn.h"
#include "arm/arm_unwind.h"

namespace {

gadr adr(uint32_t v) { return gadr_from_u32(v); }

}  // namespace

// Keeps just the low word of each address and turns the flag bytes into bools, since the unwinder
// works on 32-bit addresses.
ArmFrame arm_frame_of(const CntxRecord &c) {
  ArmFrame f;
  f.pc = c.pc.low;
  f.sp = c.sp.low;
  f.fp = c.fp.low;
  f.ap = c.ap.low;
  f.csp = c.csp.low;
  f.psr = c.psr;
  f.savedStateLevel = c.savedStateLevel;
  f.genericSavedStateLevel = c.genericSavedStateLevel;
  f.fEndOfStack = c.fEndOfStack != 0;
  f.fVirtualFp = c.fVirtualFp != 0;
  f.fSavesState = c.fSavesState != 0;
  f.stackDiscontinuityType = c.stackDiscontinuityType;
  f.stackDiscontinuityExtra = c.stackDiscontinuityExtra;
  return f;
}

// Replaces the five addresses whole, not just their low words. Fields without a counterpart in
// ArmFrame keep what the context already held, so callers pass a context that is already filled
// in.
void arm_frame_store(const ArmFrame &f, CntxRecord *c) {
  c->pc = adr(f.pc);
  c->sp = adr(f.sp);
  c->fp = adr(f.fp);
  c->ap = adr(f.ap);
  c->csp = adr(f.csp);
  c->psr = f.psr;
  c->savedStateLevel = f.savedStateLevel;
  c->genericSavedStateLevel = f.genericSavedStateLevel;
  c->fEndOfStack = f.fEndOfStack;
  c->fVirtualFp = f.fVirtualFp;
  c->fSavesState = f.fSavesState;
  c->stackDiscontinuityType = f.stackDiscontinuityType;
  c->stackDiscontinuityExtra = f.stackDiscontinuityExtra;
}

// Copies the processor, byte order, capability and option settings once, so one request sees a
// single consistent configuration. The request is kept by reference and must outlive this object.
ArmServiceFrameTarget::ArmServiceFrameTarget(ARMService_Server *service, const CntxRecord &request)
    : service_(service), server_(service->server()), request_(request) {
  config_.archClass = server_->cpuMinorSeries;
  config_.osMinorType = server_->rmtOsMinorType;
  config_.bigEndian = server_->cpuEndian != 0;
  config_.genericSavedStates = server_->supportGenericSavedStates != 0;
  config_.discontinuityReasons = server_->supportStackDiscontinuityReasons != 0;
  config_.disableLinuxStackWalking = armDisableLinuxStackWalking;
  config_.disableLrNextFrameInUnknownFuncs = armDisableLrNextFrameInUnknownFuncs;
  config_.handleArbitraryFrameBaseRegs = armHandleArbitraryFrameBaseRegs;
}

ArmServiceFrameTarget::~ArmServiceFrameTarget() = default;

// Starts from the request, so the fields ArmFrame does not carry still reach the debugger, then
// overlays the frame's own values.
CntxRecord ArmServiceFrameTarget::context(const ArmFrame &frame) const {
  CntxRecord c = request_;
  arm_frame_store(frame, &c);
  return c;
}

ArmSpecials ArmServiceFrameTarget::specials() {
  SpecialAdrs s;
  server_->GetSpecialAdrs(s);
  ArmSpecials out;
  out.adrBreak = s.adrBreak.low;
  out.adrBreak2 = s.adrBreak2.low;
  out.adrStartHigh = s.adrStartHigh.low;
  return out;
}

ArmProc ArmServiceFrameTarget::procInfo(uint32_t address, bool) {
  // A failed lookup is remembered too: an address outside any known procedure is asked about once
  // per request and then answered with found false.
  auto known = procs_.find(address);
  if (known != procs_.end())
    return known->second;
  // Always with the stack offsets: a caller's procedure is asked first without them, then again
  // with them for its frame base, and the fuller answer serves both.
  auto record = std::make_unique<ProcInfoRecord>();
  server_->GetProcInfo(adr(address), *record, 1);
  ArmProc p;
  p.found = record->procHandle != 0;
  p.procAdr = record->procAdr.low;
  p.procEndAdr = record->procEndAdr.low;
  p.procEndOfPrologue = record->procEndOfPrologue.low;
  p.procRomDelta = record->procRomDelta.low;
  p.hasFrameSize = record->hasFrameSize != 0;
  p.hasDebugInfo = record->hasDebugInfo != 0;
  p.hasSourceDebugInfo = record->procHasSourceDebugInfo != 0;
  p.rsm = record->RSM;
  p.fsm = record->FSM;
  p.rso = RSO64(*record);
  p.frameSize = frameSize64Signed(*record);
  if (record->procMangledName)
    p.name = record->procMangledName;
  // Keyed by the procedure's start, while procs_ is keyed by the queried address. Queries for
  // 0x8010 and 0x8020 in a procedure starting at 0x8000 leave two procs_ entries but one record,
  // because emplace keeps the first.
  if (p.found)
    records_.emplace(p.procAdr, std::move(record));
  procs_[address] = p;
  return p;
}

bool ArmServiceFrameTarget::stackOffsetReg(const ArmProc &proc, uint32_t pc, uint32_t *reg) {
  auto record = records_.find(proc.procAdr);
  // A procedure that did not come through procInfo has no record yet, so it is looked up by its
  // start address. If the debugger does not find it, the record stays absent and the answer is
  // false.
  if (record == records_.end()) {
    procInfo(proc.procAdr, true);
    record = records_.find(proc.procAdr);
  }
  uint64_t offset;
  return record != records_.end() && server_->StackOffsetFAdr(record->second.get(), adr(pc), &offset, reg);
}

int ArmServiceFrameTarget::hasReadAccess(uint32_t address) {
  return static_cast<int>(server_->HasReadAccess(adr(address), kArmSpaceCode, 1, 1));
}

bool ArmServiceFrameTarget::readU32(uint32_t address, uint32_t space, uint32_t *value) {
  return server_->GetUint32(adr(address), space, value) == 1;
}

// The debugger call fills a 16-bit variable, so the halfword is read into a local and widened,
// leaving the upper half of *value zero. On failure *value is untouched.
bool ArmServiceFrameTarget::readU16(uint32_t address, uint32_t space, uint32_t *value) {
  uint16_t v;
  if (server_->GetUint16(adr(address), space, &v) != 1)
    return false;
  *value = v;
  return true;
}

bool ArmServiceFrameTarget::getReg(uint32_t reg, uint32_t level, uint32_t *value) {
  return server_->GetReg_Ind(static_cast<uint16_t>(reg), value, level) == 1;
}

bool ArmServiceFrameTarget::isThumbAt(uint32_t address) {
  auto known = thumb_.find(address);
  if (known == thumb_.end()) {
    // The forced-Thumb mode is the same for the whole request, so it is asked once; the
    // per-address answer is then derived from it and memoised.
    if (thumbMode_ < 0)
      thumbMode_ = arm_thumb_mode_forced() ? 1 : 0;
    known = thumb_.emplace(address, arm_is_thumb_given(thumbMode_ != 0, address)).first;
  }
  return known->second;
}

// The key includes the instruction set, because the same address yields a different word when read
// as ARM or as Thumb. Failed fetches are memoised as well, and *word is written even when the
// result is false, so callers must test the result first.
bool ArmServiceFrameTarget::fetchInst(uint32_t address, bool thumb, uint32_t *word) {
  auto known = words_.find({address, thumb});
  if (known == words_.end()) {
    uint32_t w = 0;
    if (swapped_ < 0)
      swapped_ = arm_code_swapped(service_) ? 1 : 0;
    bool ok = arm_fetch_inst_swapped(address, thumb, swapped_ != 0, &w);
    known = words_.emplace(std::make_pair(address, thumb), std::make_pair(ok, w)).first;
  }
  *word = known->second.second;
  return known->second.first;
}

int ArmServiceFrameTarget::fAtCall(uint32_t address) {
  auto known = calls_.find(address);
  if (known == calls_.end()) {
    // Decoded from the request's memo first: the hook then reuses the record of the address it
    // was just given instead of asking the debugger for the mode, the word and quiet access again.
    bool thumb = isThumbAt(address);
    uint32_t word;
    // An address whose word cannot be fetched or decoded gives -100 without reaching the FAtCall
    // hook, and that answer is kept for the rest of the request.
    int r = fetchInst(address, thumb, &word) && arm_decode_word(address, thumb, word)
                ? service_->FAtCall(adr(address))
                : -100;
    known = calls_.emplace(address, r).first;
  }
  return known->second;
}

uint32_t ArmServiceFrameTarget::callAdrFReturnPc(uint32_t address) {
  return service_->CallAdrFReturnPc(adr(address)).low;
}

// Passes on the procedure's full record when one is held. With a null record arm_match_sigreturn
// skips its name test and decides from the instruction words alone.
int ArmServiceFrameTarget::matchSigreturn(uint32_t address, const ArmProc *proc, bool firstOnly, int *kind) {
  const ProcInfoRecord *record = nullptr;
  if (proc && proc->found) {
    auto known = records_.find(proc->procAdr);
    if (known != records_.end())
      record = known->second.get();
  }
  // Starting from 0 means *kind is written on each path, including those where nothing matches.
  uint32_t k = 0;
  int r = arm_match_sigreturn(service_, address, record, firstOnly, &k);
  *kind = static_cast<int>(k);
  return r;
}

// The frame pointer argument is ignored: the server call takes no address, so the answer does not
// depend on the value passed in.
int ArmServiceFrameTarget::isFramePointerValid(uint32_t) { return server_->IsFramePointerValid() ? 1 : 0; }

bool ArmServiceFrameTarget::sectionName(uint32_t address, std::string *name) {
  SectionInfoRecord s;
  // A section without a name counts as a failure, which keeps a null pointer out of the string
  // assignment below.
  if (server_->GetSectionInfoFAdr(adr(address), 1, s) != 1 || !s.sectionName)
    return false;
  *name = s.sectionName;
  return true;
}

uint32_t ArmServiceFrameTarget::adrFGlobal(const char *name) { return server_->AdrFGlobal(name).low; }

// Compares pc, sp, fp and both saved-state levels with the debugger's own context. ap, csp and psr
// are left out, so frames that differ only there still count as the same.
bool ArmServiceFrameTarget::isCurrentCntx(const ArmFrame &frame) {
  CntxRecord v = server_->GetVCntx();
  return v.pc.low == frame.pc && v.pc.high == 0 && v.sp.low == frame.sp && v.fp.low == frame.fp &&
         v.savedStateLevel == frame.savedStateLevel &&
         v.genericSavedStateLevel == frame.genericSavedStateLevel;
}

uint32_t ArmServiceFrameTarget::savedStateLevelOf(const ArmFrame &frame) {
  return server_->SavedStateLevelOfCntx(context(frame));
}

int ArmServiceFrameTarget::doReg(uint32_t reg, const ArmFrame &callee, uint32_t *value) {
  return static_cast<int>(server_->DoReg(reg, context(callee), value));
}

uint32_t ArmServiceFrameTarget::numGenericSavedStates() { return server_->GetNumGenericSavedStates(); }

int ArmServiceFrameTarget::pushGenericSavedStateFromSavedState(uint32_t level) {
  return static_cast<int>(server_->PushGenericSavedStateFromSavedState(level));
}

int ArmServiceFrameTarget::pushGenericSavedState(const uint32_t regs[16]) {
  // The list borrows its value blocks from these arrays, freed with them after the call.
  uint8_t bytes[16][4];
  GenericRegValue values[16];
  for (uint32_t n = 0; n < 16; n++) {
    // The bytes are copied in the host's memory order, with no conversion to the target's byte
    // order here.
    memcpy(bytes[n], &regs[n], 4);
    values[n].regNum = n;
    values[n].regValue.numBytes = 4;
    values[n].regValue.block = bytes[n];
  }
  GenericRegList list;
  list.numRegs = 16;
  list.regs = values;
  return static_cast<int>(server_->PushGenericSavedState(list));
}

bool ArmServiceFrameTarget::setQuiet(bool on) { return server_->SetQuietAccess(on ? 1 : 0); }

int ARMService_Server::NextFrame(CntxRecord &regcntx) {
  ArmServiceFrameTarget target(this, regcntx);
  ArmFrame frame = arm_frame_of(regcntx);
  int r = arm_next_frame(target, frameBase, &frame);
  // The frame is stored back whatever the result, so a failing unwind also returns the fields it
  // had changed. Storing only now matters: the target borrows regcntx as its request, and
  // context() needs the original fields during the unwind.
  arm_frame_store(frame, &regcntx);
  return r;
}

int ARMService_Server::DoRegChipSpecific(DoRegChipSpecificInput &input, DoRegChipSpecificOutput &output) {
  if (!input.hasInfo)
    return 0;
  uint32_t r = arm_map_vfp_regnum(input.regNum);
  int32_t off;
  // The register must both be named in the save masks and have a computable slot; otherwise the
  // result is 0 and output is left unwritten.
  if (!arm_reg_in_masks(r, input.RSM, input.FRSM) ||
      !arm_reg_slot_offset(r, input.RSM, input.FRSM, RSO64(input), input.bt, server()->cpuEndian != 0, &off))
    return 0;
  output.adrRet = input.current.fp;
  // The offset may be negative and the addition wraps in 32 bits: fp 0x1000 with off -8 adds
  // 0xfffffff8 and gives 0xff8.
  output.adrRet.low += static_cast<uint32_t>(off);
  return 1;
}

int ARMService_Server::RegSaveInfoFAdr(gadr adr, uint32_t &RSM, uint32_t &RSO, uint32_t &FRSM,
                                       uint32_t &FRAME_SIZE, RegSaveInfo &info) {
  // This request carries an address and no frame, so a blank context stands in. It is declared
  // before the target, which holds a reference to it.
  CntxRecord none;
  ArmServiceFrameTarget target(this, none);
  ArmRegSave save;
  save.RSM = RSM;
  save.RSO = RSO;
  save.FRSM = FRSM;
  save.FRAME_SIZE = FRAME_SIZE;
  save.infoIsSet = info.infoIsSet != 0;
  // The 64-bit fields are unsigned in the protocol but signed in the analysis; the casts here and
  // on the way back keep negative offsets intact.
  save.infoRSO = static_cast<int64_t>(info.RSO);
  save.infoFrameSize = static_cast<int64_t>(info.FRAME_SIZE);
  // The caller's values go in as a starting point and all come back out, whatever the result, so
  // save must be filled completely before this call.
  int r = arm_reg_save_info(target, adr.low, &save);
  RSM = save.RSM;
  RSO = save.RSO;
  FRSM = save.FRSM;
  FRAME_SIZE = save.FRAME_SIZE;
  info.infoIsSet = save.infoIsSet;
  info.RSO = static_cast<uint64_t>(save.infoRSO);
  info.FRAME_SIZE = static_cast<uint64_t>(save.infoFrameSize);
  return r;
}

void arm_set_cntx_frame_base(ARMService_Server *service, CntxRecord &regcntx) {
  ArmServiceFrameTarget target(service, regcntx);
  ArmFrame frame = arm_frame_of(regcntx);
  // Uses the same nesting guard as NextFrame, so nested frame-base requests are tracked across
  // both entry points. The frame is updated in place and stored below.
  arm_compute_frame_base(target, service->frameBase, &frame, target.specials(), nullptr);
  arm_frame_store(frame, &regcntx);
}
