// The one road by which the prologue analysis, the code scans, the frame-base computation, the
// signal-frame reader and the unwinder reach the stopped program. The ARM service implements it
// over its debugger calls; tests implement it over a recorded stop (host/arm_snapshot.h). The
// analyses keep no other link to the debugger, so a test can feed them a captured stop.
//
// Frames are plain 32-bit records (ArmFrame); the service converts them to and from the protocol's
// context record. Procedure names are owned by the ArmProc that holds them; an empty name matches
// no rule. Reads answer false when the value cannot be had.
#pragma once
#include <stdint.h>

#include <string>

#include "arm/arm_inst.h"

constexpr uint32_t kArmInvalidAdr = 0xffffffffu;
// Memory spaces of the debugger's reads: code, data, the interworking stack's space.
constexpr uint32_t kArmSpaceCode = 32, kArmSpaceData = 64, kArmSpaceInterwork = 2;

// The frame fields the unwinder reads and writes.
struct ArmFrame {
  uint32_t pc = 0, sp = 0, fp = 0, ap = 0, csp = 0, psr = 0;
  uint32_t savedStateLevel = 0, genericSavedStateLevel = 0;
  bool fEndOfStack = false, fVirtualFp = false, fSavesState = false;
  uint32_t stackDiscontinuityType = 0;
  uint64_t stackDiscontinuityExtra = 0;
};

// Procedure information of an address; found is false when the debugger knows none there.
struct ArmProc {
  bool found = false;
  uint32_t procAdr = 0, procEndAdr = 0, procEndOfPrologue = 0, procRomDelta = 0;
  bool hasFrameSize = false, hasDebugInfo = false, hasSourceDebugInfo = false;
  uint32_t rsm = 0, fsm = 0;
  int64_t rso = 4, frameSize = -4;  // the 64-bit forms
  std::string name;
};

// What the debugger announced and the service's settings that steer the unwinder.
struct ArmFrameConfig {
  uint32_t archClass = 0;
  uint32_t osMinorType = 0;  // 1: Linux
  bool bigEndian = false;
  bool genericSavedStates = false, discontinuityReasons = false;
  bool disableLinuxStackWalking = false, disableLrNextFrameInUnknownFuncs = false;
  bool handleArbitraryFrameBaseRegs = true;
};

// The debugger's special addresses used here.
struct ArmSpecials {
  uint32_t adrBreak = 0, adrBreak2 = 0, adrStartHigh = 0;
};

class ArmFrameTarget {
public:
  virtual ~ArmFrameTarget() = default;
  virtual const ArmFrameConfig &config() = 0;
  virtual ArmSpecials specials() = 0;
  // wantOffsets: the stack-offset table is wanted (stackOffsetReg may be asked).
  virtual ArmProc procInfo(uint32_t address, bool wantOffsets) = 0;
  // The frame-base register of the stack-offset entry in force at pc; false when none.
  virtual bool stackOffsetReg(const ArmProc &proc, uint32_t pc, uint32_t *reg) = 0;
  // 1 readable, 0 not, -100 the question failed.
  virtual int hasReadAccess(uint32_t address) = 0;
  virtual bool readU32(uint32_t address, uint32_t space, uint32_t *value) = 0;
  virtual bool readU16(uint32_t address, uint32_t space, uint32_t *value) = 0;
  virtual bool getReg(uint32_t reg, uint32_t level, uint32_t *value) = 0;
  virtual bool isThumbAt(uint32_t address) = 0;
  // The instruction word as the decoders take it (Thumb: the following halfword in bits 31-16).
  virtual bool fetchInst(uint32_t address, bool thumb, uint32_t *word) = 0;
  // The service's own call and return-address answers (FAtCall, CallAdrFReturnPc).
  virtual int fAtCall(uint32_t address) = 0;
  virtual uint32_t callAdrFReturnPc(uint32_t address) = 0;
  // A Linux signal-return trampoline at address: 1 with *kind (1 sigreturn, 2 rt_sigreturn), 0
  // none, -100 the code cannot be read. proc may be null; firstOnly: only its first instruction.
  virtual int matchSigreturn(uint32_t address, const ArmProc *proc, bool firstOnly, int *kind) = 0;
  virtual int isFramePointerValid(uint32_t fp) = 0;
  // The name of the section holding address (text preferred); false when none.
  virtual bool sectionName(uint32_t address, std::string *name) = 0;
  virtual uint32_t adrFGlobal(const char *name) = 0;
  virtual bool isCurrentCntx(const ArmFrame &frame) = 0;
  // The level at which the frame's registers are read.
  virtual uint32_t savedStateLevelOf(const ArmFrame &frame) = 0;
  // The value of reg in the callee's frame as the debugger unwinds it: 1 with *value, else failure.
  virtual int doReg(uint32_t reg, const ArmFrame &callee, uint32_t *value) = 0;
  virtual uint32_t numGenericSavedStates() = 0;
  virtual int pushGenericSavedStateFromSavedState(uint32_t level) = 0;
  // Sixteen registers r0-r15 as a new generic saved state; the debugger's answer.
  virtual int pushGenericSavedState(const uint32_t regs[16]) = 0;
  // Quiet access: on or off, answering the previous setting.
  virtual bool setQuiet(bool on) = 0;
};

// Quiet access for a scope, the previous setting restored on every exit.
class ArmQuietScope {
public:
  explicit ArmQuietScope(ArmFrameTarget &target) : target_(target), previous_(target.setQuiet(true)) {}
  ~ArmQuietScope() { target_.setQuiet(previous_); }
  ArmQuietScope(const ArmQuietScope &) = delete;
  ArmQuietScope &operator=(const ArmQuietScope &) = delete;

private:
  ArmFrameTarget &target_;
  bool previous_;
};

// Decodes the instruction at address (the instruction set from the target) into *inst, a copy the
// caller owns: nested requests may overwrite the shared record. False when it cannot be fetched.
bool arm_frame_decode_at(ArmFrameTarget &target, uint32_t address, ArmDecodedInst *inst);
// Decodes a given word as A32 or Thumb without printing, into *inst.
void arm_frame_decode_word(uint32_t address, uint32_t word, bool thumb, ArmDecodedInst *inst);
