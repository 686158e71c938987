// The Thumb decoder and printer on every halfword pair: the decoded record stays in range and the
// line stays inside an exact-size heap buffer and is terminated, in fetch, print and decode-only
// modes, for any core number, address, opcode column, text source and buffer size.
//   bytes 0-3: the pair (first halfword low); 4-7: the address; then the mode, print flag, core,
//   opcode column, library switch, which fetches the debugger refuses, the buffer size, and the
//   rest as the library's text (none when empty).
// In fetch mode the pair is target memory, read through a fake debugger that may refuse the first
// or the second read; its symbol and register names are long so annotations reach their limits.
#include <string.h>

#include <memory>
#include <string>

#include "arm/arm_debugger.h"
#include "arm/arm_disasm.h"
#include "arm/arm_inst.h"
#include "arm/arm_target.h"
#include "arm/arm_thumb.h"
#include "fuzz_support.h"
#include "general/gen_switch.h"

namespace {

// Target memory of two halfwords at `base` (even), zero elsewhere; read n (1, 2) fails when bit n-1 of refuse
// is set.
struct PairDebugger : ArmDebugger {
  uint32_t base = 0, pair = 0, refuse = 0, reads = 0;
  std::string name = std::string(300, 'n');

  uint32_t AsmGetUint32(uint32_t address, uint32_t *word) override {
    ++reads;
    if (reads <= 2 && (refuse & (1u << (reads - 1))))
      return 0;
    uint32_t value = 0;
    for (uint32_t half = 0; half < 2; ++half)
      value |= halfword_at(address + 2 * half) << (16 * half);
    *word = value;
    return 1;
  }
  const char *SbFNearest(uint32_t, uint32_t, uint32_t, uint32_t) override { return name.c_str(); }
  const char *SbFReg(uint32_t, uint32_t) override { return name.c_str(); }

private:
  uint32_t halfword_at(uint32_t address) const {
    if (address == base)
      return pair & 0xffff;
    if (address == base + 2)
      return pair >> 16;
    return 0;
  }
};

// The switch table is read once per process, as a program start does.
ZSwitch *library_switch() {
  static ZSwitch *record = [] {
    char name[] = "arm_thumb_fuzz";
    char *argv[] = {name, nullptr};
    int argc = 1;
    ZSwitch_ProcessArgs(&argc, argv);
    return arm_use_instruction_table_switch();
  }();
  return record;
}

void set_library_switch(bool on) {
  ZSwitch *record = library_switch();
  record->real_switch_ptr->used = 0;  // a deliberate change of a switch already read
  ZSwitch_Set(record, on ? 1 : 0);
}

// The library's text for any instruction: the rest of the input, or none.
std::string libraryText;
bool libraryHasText = false;
const char *fake_library_text(uint32_t, const uint8_t *, uint32_t) {
  return libraryHasText ? libraryText.c_str() : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  static PairDebugger debugger;
  arm_set_debugger(&debugger);

  uint32_t pair = in.ConsumeIntegral<uint32_t>();
  uint32_t address = in.ConsumeIntegral<uint32_t>();
  uint32_t mode = in.ConsumeIntegralInRange<uint32_t>(ARM_MODE_FETCH, ARM_MODE_DECODE_ONLY);
  bool print = in.ConsumeBool();
  armDisassemblyMode = mode;
  armCoreNum = in.ConsumeIntegralInRange<uint32_t>(0, 64);
  cpusvc_printOpcode = in.ConsumeBool();
  set_library_switch(in.ConsumeBool());
  debugger.base = address & ~1u;  // a halfword read ignores bit 0
  debugger.pair = pair;
  debugger.refuse = in.ConsumeIntegralInRange<uint32_t>(0, 3);
  debugger.reads = 0;
  size_t room = in.ConsumeIntegralInRange<size_t>(1, 256);
  libraryText = in.ConsumeRemainingBytesAsString();
  libraryText = libraryText.substr(0, libraryText.find('\0'));
  libraryHasText = !libraryText.empty();
  armCpuInfoTextFn = fake_library_text;

  // An exact-size heap buffer, so that a write or read past it is a finding.
  std::unique_ptr<char[]> buffer(new char[room]);
  ArmOut out = arm_out_make(buffer.get(), room);
  int length = thumb_disassemble(address, print, print ? &out : nullptr, mode == ARM_MODE_FETCH ? 0 : pair);

  // What the decoder saw: in fetch mode a refused first read gives 0xdfff.
  uint32_t hw1 = pair & 0xffff;
  bool secondRead = true;
  if (mode == ARM_MODE_FETCH) {
    if (debugger.refuse & 1)
      hw1 = 0xdfff;
    secondRead = !thumb_is_32bit(hw1) || !(debugger.refuse & 2);
  }
  int expected = thumb_is_32bit(hw1) && secondRead ? 4 : 2;
  FUZZ_CHECK(length == expected, "length %d of %08x, expected %d (mode %u, refused %u)", length, pair,
             expected, mode, debugger.refuse);

  const ArmDecodedInst &r = armDecodedInst;
  FUZZ_CHECK(memchr(buffer.get(), 0, room) != nullptr, "line of %08x not terminated", pair);
  FUZZ_CHECK(print || buffer[0] == 0, "text of %08x written without the print flag", pair);
  FUZZ_CHECK(r.mnemonic != nullptr && strlen(r.mnemonic) < 64, "mnemonic of %08x", pair);
  FUZZ_CHECK(r.length == (uint32_t)length && armLastInstLength == (uint32_t)length, "record length of %08x",
             pair);
  FUZZ_CHECK(r.address == address && r.thumb == 1, "address or thumb bit of %08x", pair);
  FUZZ_CHECK(r.instClass <= ARM_CLASS_UNKNOWN && r.format <= ARM_FMT_NONE, "class %u format %u of %08x",
             r.instClass, r.format, pair);
  FUZZ_CHECK(r.cond <= 15, "cond %u of %08x", r.cond, pair);
  return 0;
}
