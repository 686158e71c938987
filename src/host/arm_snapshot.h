// A recorded stop of a real ARM program (tools/arm-snapshots/capture.py): frame-0 registers, target
// memory, procedures with their frame layout, sections, and the frames the reference debugger
// found. The unwinder's tests and `armsvc backtrace` replay it.
//
// The text is line-oriented; each line is one record ("reg N 0xV", "mem 0xA HEX", "proc 0xS 0xE
// thumb T debug D framesize F rsm 0xM fsm 0xM rso R NAME", "offset PROCOFFSET REG" after its proc,
// "section 0xS 0xE NAME", "special adrStartHigh 0xA", "frame N pc 0x sp 0x r11 0x cfa 0x kind K",
// "os linux|bare", "archclass N", "snapshot NAME", "end"); '#' starts a comment line. The reader
// owns everything it returns; addresses are 32-bit target addresses. Memory is at most
// kArmSnapshotMaxBytes in all.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

constexpr size_t kArmSnapshotMaxBytes = 16u << 20;

struct ArmSnapshotProc {
  uint32_t start = 0, end = 0;
  bool thumb = false;
  bool debug = false;  // frame information came from debug information
  int32_t frameSize = -4;
  uint32_t rsm = 0, fsm = 0;
  int32_t rso = 4;
  std::string name;
  // Stack-offset entries: {offset from start, frame-base register}, in rising offset order.
  std::vector<std::pair<uint32_t, uint32_t>> offsets;
};

struct ArmSnapshotSection {
  uint32_t start = 0, end = 0;
  std::string name;
};

// One frame as the reference debugger unwound it.
struct ArmSnapshotFrame {
  uint32_t pc = 0, sp = 0, r11 = 0, cfa = 0;
  std::string kind;  // "normal", "sigtramp", ...
};

struct ArmSnapshot {
  std::string name;
  bool bareMetal = false;
  uint32_t archClass = 0;
  uint32_t adrStartHigh = 0;
  std::map<uint32_t, uint32_t> regs;  // debugger register number -> value
  std::vector<ArmSnapshotSection> sections;
  std::vector<ArmSnapshotProc> procs;  // sorted by start
  std::vector<ArmSnapshotFrame> frames;
  // Contiguous runs of memory, sorted and merged.
  std::map<uint32_t, std::vector<uint8_t>> memory;

  // Copies size bytes at address; false when any of them was not recorded.
  bool read(uint32_t address, uint32_t size, uint8_t *out) const;
  // Little-endian word or halfword at address.
  bool readU32(uint32_t address, uint32_t *value) const;
  bool readU16(uint32_t address, uint32_t *value) const;
  // The procedure containing address, or null.
  const ArmSnapshotProc *procAt(uint32_t address) const;
  // The section containing address, or null.
  const ArmSnapshotSection *sectionAt(uint32_t address) const;
};

// Parses a snapshot; on failure *error says "line N: reason" and *out is unspecified.
bool arm_snapshot_parse(const char *text, size_t length, ArmSnapshot *out, std::string *error);
// Reads and parses a file; the error names the file.
bool arm_snapshot_load(const char *path, ArmSnapshot *out, std::string *error);
