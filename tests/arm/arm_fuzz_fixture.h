// Shared by the decoder fuzz tests: a debugger whose every symbol and register name is long (so
// annotations reach their limits), a small deterministic generator, the record's fields as one
// comparable vector, and the first-failure note.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "arm/arm_debugger.h"
#include "arm/arm_inst.h"

struct VerboseDebugger : ArmDebugger {
  std::string name = std::string(300, 'n');
  uint32_t AsmGetUint32(uint32_t, uint32_t *) override { return 0; }
  const char *SbFNearest(uint32_t, uint32_t, uint32_t, uint32_t) override { return name.c_str(); }
  const char *SbFReg(uint32_t, uint32_t) override { return name.c_str(); }
};

struct Xorshift {
  uint64_t s = 0x9e3779b97f4a7c15ull;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return (uint32_t)(s >> 16);
  }
};

inline std::vector<uint32_t> record_fields(const ArmDecodedInst &r) {
  return {r.instClass,   r.address,  r.format,    r.rd,        r.rn,        r.rm,
          r.cond,        r.op4,      r.op5,       r.regOffset, r.shiftType, r.regShift,
          r.shiftAmount, r.preIndex, r.writeBack, r.addOffset, r.byteSize,  r.setsFlags,
          r.variant,     r.fpSize,   r.thumb,     r.length};
}

// The first failure of a run as "xxxxxxxx: what"; "" while none. Later failures are dropped.
inline void note_first_failure(std::string *failure, uint32_t word, const char *what) {
  if (!failure->empty())
    return;
  char head[16];
  snprintf(head, sizeof head, "%08x: ", word);
  *failure = head + std::string(what);
}
