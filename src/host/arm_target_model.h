// What a debugger knows of a stopped ARM target, and its answers to the ARM service's calls from
// that knowledge: the target's memory (bytes, little-endian by default), registers per
// saved-state level, procedures, sections, globals, special addresses, debugger flags, the
// current context and the CPU information; and a log of every call the service made, with the
// quiet-access state in force at that moment. The tests script it; `armsvc classify` fills it
// from a code image.
//
// The model knows nothing of the wire: it reads a call's fields through ModelIn and writes its
// reply through ModelOut, so the same model answers over the host's own wire code
// (arm_target_host.h) and over any other transport an adapter gives it. Field names are the
// catalogue's; a call the model does not know gets an empty reply (every field reads as 0). Texts
// that are null stay absent from the reply, so the service decodes them as null. The model owns
// copies of everything put into it.
#pragma once
#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The fields of one call, by catalogue name.
class ModelIn {
public:
  virtual ~ModelIn() = default;
  virtual uint32_t u1(const char *name) = 0;
  virtual uint32_t u2(const char *name) = 0;
  virtual uint32_t u4(const char *name) = 0;
  virtual uint32_t address(const char *name) = 0;  // the low word
  virtual std::optional<std::string> text(const char *name) = 0;
  // A structure's fields (an empty reader when absent), its list elements, an array's bytes.
  virtual std::unique_ptr<ModelIn> child(const char *name) = 0;
  virtual std::vector<std::unique_ptr<ModelIn>> elements() = 0;
  virtual std::vector<uint8_t> bytes(const char *name) = 0;
};

// A call with no fields: every read gives 0, null or nothing.
class EmptyModelIn : public ModelIn {
public:
  uint32_t u1(const char *) override { return 0; }
  uint32_t u2(const char *) override { return 0; }
  uint32_t u4(const char *) override { return 0; }
  uint32_t address(const char *) override { return 0; }
  std::optional<std::string> text(const char *) override { return std::nullopt; }
  std::unique_ptr<ModelIn> child(const char *) override { return std::make_unique<EmptyModelIn>(); }
  std::vector<std::unique_ptr<ModelIn>> elements() override { return {}; }
  std::vector<uint8_t> bytes(const char *) override { return {}; }
};

// The reply's fields, by catalogue name; structures nest.
class ModelOut {
public:
  virtual ~ModelOut() = default;
  virtual void u1(const char *name, uint8_t v) = 0;
  virtual void u2(const char *name, uint16_t v) = 0;
  virtual void u4(const char *name, uint32_t v) = 0;
  virtual void address(const char *name, uint32_t low, uint32_t high = 0) = 0;
  virtual void text(const char *name, const char *v) = 0;  // not called for null
  virtual void beginStruct(const char *name) = 0;
  virtual void endStruct() = 0;
  // A list in the open structure: its element count, then each element (closed by endStruct).
  virtual void elementCount(uint32_t n) = 0;
  virtual void beginElement() = 0;
};

struct ModelProc {
  uint32_t handle = 0;              // 0: the model numbers it
  uint32_t adr = 0, end = 0;        // [adr, end)
  std::optional<std::string> name;  // procMangledName; absent: null
  std::optional<std::string> useName;
  uint32_t subCpu = 0;
  // Frame information, as debug information gives it: save masks, save-area offset, frame size
  // and the stack-offset table {offset from adr, frame-base register}.
  bool hasDebugInfo = false;
  uint32_t rsm = 0, fsm = 0;
  int32_t rso = 4, frameSize = -4;
  std::vector<std::pair<uint32_t, uint32_t>> stackOffsets;
};

struct ModelCall {
  std::string name;
  uint32_t adr = 0;    // the call's address field, when it has one
  uint32_t reg = 0;    // the register of a register call
  bool quiet = false;  // quiet memory access was on when the call came
};

class ArmTargetModel {
public:
  // ---- the target ----
  // Memory: bytes put one by one, then recorded runs {start, bytes} (a loaded stop's: sorted,
  // apart, none past the end of the address space) where `memory` lacks a byte.
  std::map<uint32_t, uint8_t> memory;
  std::map<uint32_t, std::vector<uint8_t>> memoryRuns;
  bool bigEndian = false;                                      // byte order of the multi-byte reads
  std::map<uint32_t, std::map<uint16_t, uint32_t>> registers;  // level -> number -> value
  std::vector<ModelProc> procs;
  std::map<std::string, std::pair<uint32_t, uint32_t>> sections;  // name -> [begin, end)
  std::map<std::string, uint32_t> globals;                        // AdrFGlobal
  std::map<uint32_t, uint32_t> epilogues;   // BeginOfEpilogueFromAdr: address -> epilogue start
  std::map<uint32_t, bool> flags;           // GetDebugFlag
  std::map<uint32_t, uint32_t> slopToPrev;  // GetSlopToPrevInst
  // SubCpuFAdr_Ind: these addresses first, then the ranges of code known to be A32 or Thumb (a
  // program's mapping symbols), then the containing procedure's procSubCpu; nothing known
  // answers ret 0.
  std::map<uint32_t, uint32_t> subCpuAtAddress;
  struct SubCpuRange {
    uint32_t start, end, subCpu;  // [start, end)
  };
  std::vector<SubCpuRange> subCpuRanges;
  // The current context (GetVCntx); unset fields are invalid.
  std::optional<uint32_t> pc, sp;
  // The special addresses (GetSpecialAdrs) in catalogue order, 0 when unset.
  uint32_t specials[6] = {};
  // Generic saved states pushed by the service (PushGenericSavedState): their registers go to
  // the levels from 1 on.
  uint32_t genericSavedStates = 0;
  // DoReg: the value of a register in the frame of a context; empty: the call fails.
  std::function<bool(uint32_t reg, ModelIn &cntx, uint32_t *value)> doReg;
  // GetCpuInfo.
  uint32_t cpuMinorSeries = 0, rmtOsMinorType = 0, cpuCoProcType = 0;
  uint8_t cpuEndian = 0;

  // ---- what the service did ----
  std::vector<ModelCall> log;
  bool quiet = false;
  // Runs before each call is answered (a nested request, a count); may be empty.
  std::function<void(const ModelCall &)> onCall;

  // Puts bytes, or a word / halfword in the model's byte order.
  void put8(uint32_t adr, uint8_t v) { memory[adr] = v; }
  void put16(uint32_t adr, uint16_t v);
  void put32(uint32_t adr, uint32_t v);
  // Code words in order from adr: 4 bytes each when thumb is false, else halfwords.
  void code(uint32_t adr, const std::vector<uint32_t> &words, bool thumb);
  // Adds a procedure (numbered when handle is 0) and returns its handle.
  uint32_t proc(uint32_t adr, uint32_t end, std::optional<std::string> name, uint32_t subCpu = 0);
  void reg(uint16_t number, uint32_t value, uint32_t level = 0) { registers[level][number] = value; }

  bool readable(uint32_t adr, uint32_t bytes) const;
  // The byte at adr; false when the model has none.
  bool byteAt(uint32_t adr, uint8_t *value) const;
  bool read(uint32_t adr, uint32_t bytes, uint32_t *value) const;
  const ModelProc *procAt(uint32_t adr) const;
  // The SubCpuFAdr_Ind answer for adr; false when nothing is known of it.
  bool subCpuAt(uint32_t adr, uint32_t *subCpu) const;
  const ModelProc *procNamed(const std::string &name) const;
  // The number of logged calls of that name.
  size_t count(const std::string &name) const;

  // Answers one call; false when the model does not know it (the reply stays empty).
  bool answer(const std::string &name, ModelIn &in, ModelOut *out);
  // The same, with the call's kind found once (callKind) by whoever answers it often.
  struct CallKind;
  static const CallKind *callKind(const std::string &name);  // null: a call the model does not know
  bool answer(const CallKind *kind, const std::string &name, ModelIn &in, ModelOut *out);
  // A ProcInfoRecord of p (an empty record for null) in the structure `field`.
  void putProcInfo(ModelOut &out, const char *field, const ModelProc *p);

private:
  uint32_t nextHandle = 1;
};
