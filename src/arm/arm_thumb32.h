// Internal to the 32-bit Thumb decoder: the selection result, the group selectors and the operand
// step by print kind. Not for use outside src/arm.
#pragma once
#include <stdint.h>

#include "arm/arm_inst.h"

namespace thumb_internal {

// One selected encoding; kind -1 when unrecognised. mn is a constant text.
struct Sel32 {
  uint16_t cls;
  uint8_t fmt;
  int16_t kind;
  const char *mn;
};

constexpr Sel32 none = {0, 0, -1, nullptr};
inline Sel32 sel(uint32_t cls, uint32_t fmt, int kind, const char *mn) {
  return Sel32{(uint16_t)cls, (uint8_t)fmt, (int16_t)kind, mn};
}

Sel32 thumb_select32(uint32_t hw1, uint32_t hw2);
Sel32 thumb_select_group13(uint32_t hw1, uint32_t hw2);
// Unprivileged single load/store: not literal, not the 12-bit immediate form, hw2 bits 11-8 = 14.
bool thumb_is_unprivileged_ldst(uint32_t hw1, uint32_t hw2);
// Fills the record fields of kinds 100-158 and prints the operands (kind 73: nothing).
void thumb_operands32(ArmDecodedInst *record, int kind, uint32_t hw1, uint32_t hw2);

}  // namespace thumb_internal
