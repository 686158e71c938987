// A recorded stop as the frame analyses' target: memory, frame-0 registers and procedures from
// the snapshot, and stand-ins for what the service's other hooks and the debugger answer (calls
// are BL and BLX, every frame pointer valid, DoReg answered from the frames walked so far as a
// debugger does). Counts reads made while access is not quiet, and keeps the generic saved states
// pushed to it.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "arm/arm_frame_target.h"
#include "host/arm_snapshot.h"

class SnapshotTarget : public ArmFrameTarget {
public:
  explicit SnapshotTarget(const ArmSnapshot &snap);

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
  int isFramePointerValid(uint32_t) override { return 1; }
  bool sectionName(uint32_t address, std::string *name) override;
  uint32_t adrFGlobal(const char *) override { return 0; }
  bool isCurrentCntx(const ArmFrame &frame) override;
  uint32_t savedStateLevelOf(const ArmFrame &frame) override { return frame.genericSavedStateLevel; }
  // The live value, replaced by each save slot of the walked frames below the callee.
  int doReg(uint32_t reg, const ArmFrame &callee, uint32_t *value) override;
  uint32_t numGenericSavedStates() override { return static_cast<uint32_t>(pushed_.size()); }
  int pushGenericSavedStateFromSavedState(uint32_t) override { return 0; }
  int pushGenericSavedState(const uint32_t regs[16]) override;
  bool setQuiet(bool on) override;

  // The frame SetCntx gives for the stop: pc, sp, r11 and the status register.
  ArmFrame firstFrame() const;

  ArmFrameConfig config_;
  unsigned loudReads = 0;  // reads made while access was not quiet
  unsigned doRegCalls = 0;
  // The frames of the walk so far, innermost first (borrowed; null: DoReg fails).
  const std::vector<ArmFrame> *walked = nullptr;
  const std::vector<std::vector<uint32_t>> &pushed() const { return pushed_; }

private:
  bool reg0(uint32_t reg, uint32_t *value) const;
  const ArmSnapshot &snap_;
  std::vector<std::vector<uint32_t>> pushed_;
  bool quiet_ = false;
};

// A hand-made stop: A32 words at address as one procedure (debug information, frame size,
// masks and rso as given), little-endian.
ArmSnapshot code_snapshot(uint32_t address, const std::vector<uint32_t> &words, const char *name = "f");
// Stores words at address (little-endian).
void put_words(ArmSnapshot *snap, uint32_t address, const std::vector<uint32_t> &words);

// Every committed snapshot file, sorted.
std::vector<std::string> snapshot_files();
