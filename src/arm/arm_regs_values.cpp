// Floating-point values that span several registers: ValFReg and StoreReg. The values buffer is
// read and written as 32-bit words in host order.
#include <string.h>

#include <utility>

#include "arm/arm_regs.h"
#include "arm/arm_service.h"

namespace {

constexpr int kNotHandled = -100;
constexpr uint32_t kDoubleBt = 11;

// Where the registers of a value starting at r lie: outside both VFP banks, inside one, or
// running past its end (S31 or the last half of D31).
enum class BankSpan { outside, inside, overrun };

BankSpan vfp_bank_span(uint32_t r, uint32_t count) {
  uint32_t last;
  if (r >= ARM_REG_S0 && r <= ARM_REG_S31)
    last = ARM_REG_S31;
  else if (r >= ARM_REG_D16_LOW && r <= ARM_REG_D31_HIGH)
    last = ARM_REG_D31_HIGH;
  else
    return BankSpan::outside;
  return r + count - 1 <= last ? BankSpan::inside : BankSpan::overrun;
}

// A double keeps its low word in the first register; a longer value (a vector) has its most
// significant word in the highest register and word 0 of the buffer.
uint32_t word_index(uint32_t k, uint32_t count, uint32_t cb) { return cb == 8 ? k : count - 1 - k; }

uint32_t get_word(const CharBuffer &values, uint32_t index) {
  uint32_t w;
  memcpy(&w, values.buffer + 4 * index, 4);
  return w;
}

void set_word(CharBuffer &values, uint32_t index, uint32_t w) { memcpy(values.buffer + 4 * index, &w, 4); }

bool is_register_value_size(uint32_t cb) { return cb >= 8 && cb % 4 == 0; }

}  // namespace

int ARMService_Server::ValFReg(uint16_t regNum, uint32_t /*bt*/, uint32_t cb, uint8_t /*isVector*/,
                               uint8_t /*isPointer*/, uint8_t /*fUser1*/, const char * /*extraTypeInfo*/,
                               CharBuffer &values, uint8_t & /*doConvert*/) {
  if (!is_register_value_size(cb))
    return 0;
  uint32_t r = arm_map_vfp_regnum(regNum);
  uint32_t count = cb / 4;
  BankSpan span = vfp_bank_span(r, count);
  if (span == BankSpan::outside)
    return 0;
  if (cb > sizeof values.buffer)
    return kNotHandled;
  // Registers past the bank's end are not part of the value; the debugger's generic handling
  // applies.
  if (span == BankSpan::overrun)
    return 0;
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t w;
    if (server()->GetReg_Ind(static_cast<uint16_t>(r + k), &w, 0) != 1)
      return kNotHandled;
    set_word(values, word_index(k, count, cb), w);
  }
  return 1;
}

int ARMService_Server::StoreReg(uint16_t regNum, uint32_t bt, uint32_t cb, uint8_t /*isSigned*/,
                                uint8_t /*isVector*/, uint8_t /*fUser1*/, CharBuffer &values) {
  if (!is_register_value_size(cb))
    return 0;
  uint32_t r = arm_map_vfp_regnum(regNum);
  uint32_t count = cb / 4;
  BankSpan span = vfp_bank_span(r, count);
  if (span != BankSpan::outside) {
    // The buffer holds at most 64 bytes; more registers would be written from beyond it.
    if (cb > sizeof values.buffer)
      return kNotHandled;
    if (span == BankSpan::overrun)
      return 0;
    for (uint32_t k = 0; k < count; ++k)
      if (PutReg(static_cast<uint16_t>(r + k), get_word(values, word_index(k, count, cb))) != 1)
        return kNotHandled;
    return 1;
  }
  // A double in a core register pair: r0-r1 up to r13-r14, never into the PC.
  if (r < ARM_REG_LR && cb == 8 && bt == kDoubleBt) {
    uint32_t first = get_word(values, 0), second = get_word(values, 1);
    if (cpuEndian)
      std::swap(first, second);
    if (PutReg(static_cast<uint16_t>(r), first) != 1 || PutReg(static_cast<uint16_t>(r + 1), second) != 1)
      return kNotHandled;
    return 1;
  }
  return 0;
}
