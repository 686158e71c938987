// The frame analyses' target over the ARM service's debugger calls: what the unwinder, the
// prologue scan and the frame base ask, asked of the debugger that sent the request. One object
// serves one request and keeps the answers that do not change within it; it borrows the server
// and the request's context, whose other fields go with every context handed back to the
// debugger (DoReg, the saved-state level).
#pragma once
#include <map>
#include <memory>

#include "arm/arm_frame_target.h"
#include "arm/arm_service.h"

class ArmServiceFrameTarget : public ArmFrameTarget {
public:
  ArmServiceFrameTarget(ARMService_Server *service, const CntxRecord &request);
  ~ArmServiceFrameTarget() override;

  const ArmFrameConfig &config() override { return config_; }
  ArmSpecials specials() override;
  ArmProc procInfo(uint32_t address, bool wantOffsets) override;
  bool stackOffsetReg(const ArmProc &proc, uint32_t pc, uint32_t *reg) override;
  int hasReadAccess(uint32_t address) override;
  bool readU32(uint32_t address, uint32_t space, uint32_t *value) override;
  bool readU16(uint32_t address, uint32_t space, uint32_t *value) override;
  bool getReg(uint32_t reg, uint32_t level, uint32_t *value) override;
  bool isThumbAt(uint32_t address) override;
  bool fetchInst(uint32_t address, bool thumb, uint32_t *word) override;
  int fAtCall(uint32_t address) override;
  uint32_t callAdrFReturnPc(uint32_t address) override;
  int matchSigreturn(uint32_t address, const ArmProc *proc, bool firstOnly, int *kind) override;
  int isFramePointerValid(uint32_t fp) override;
  bool sectionName(uint32_t address, std::string *name) override;
  uint32_t adrFGlobal(const char *name) override;
  bool isCurrentCntx(const ArmFrame &frame) override;
  uint32_t savedStateLevelOf(const ArmFrame &frame) override;
  int doReg(uint32_t reg, const ArmFrame &callee, uint32_t *value) override;
  uint32_t numGenericSavedStates() override;
  int pushGenericSavedStateFromSavedState(uint32_t level) override;
  int pushGenericSavedState(const uint32_t regs[16]) override;
  bool setQuiet(bool on) override;

  // The request's context with the frame's fields.
  CntxRecord context(const ArmFrame &frame) const;

private:
  ARMService_Server *service_;
  CPUService_Server *server_;
  const CntxRecord &request_;
  ArmFrameConfig config_;
  // The request's memo of the debugger's procedure and instruction-set answers and of the
  // service's own call answers and instruction words: one frame asks each several times.
  std::map<uint32_t, ArmProc> procs_;
  // The records asked for with their stack offsets, by procedure start: the stack-offset table
  // and the restorer names are read from them.
  std::map<uint32_t, std::unique_ptr<ProcInfoRecord>> records_;
  std::map<uint32_t, bool> thumb_;
  // The debugger's assembler modes "thumb" and "reverse", asked at first need (-1 until then).
  int thumbMode_ = -1;
  int swapped_ = -1;
  std::map<uint32_t, int> calls_;
  std::map<std::pair<uint32_t, bool>, std::pair<bool, uint32_t>> words_;
};

// The frame fields of a protocol context, and back (other fields of *cntx kept).
ArmFrame arm_frame_of(const CntxRecord &cntx);
void arm_frame_store(const ArmFrame &frame, CntxRecord *cntx);
// SetCntx's frame base of the innermost frame (fp, ap, fVirtualFp, fEndOfStack of regcntx), with
// the debugger's special addresses.
void arm_set_cntx_frame_base(ARMService_Server *service, CntxRecord &regcntx);
