// The A32 decoder and printer on every word: the decoded record and the line stay inside their
// storage and the line is terminated, in print and decode-only modes, for any core number,
// address and buffer size.
//   bytes 0-3: the word; 4-7: the address; then the mode, core, opcode column and buffer size.
#include <string.h>

#include <memory>

#include "arm/arm_decode.h"
#include "arm/arm_disasm.h"
#include "arm/arm_inst.h"
#include "cpuservice/cpusvc_server.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  uint32_t word = in.ConsumeIntegral<uint32_t>();
  uint32_t address = in.ConsumeIntegral<uint32_t>() & ~3u;
  bool print = in.ConsumeBool();
  armDisassemblyMode = print ? ARM_MODE_PRINT : ARM_MODE_DECODE_ONLY;
  armCoreNum = in.ConsumeIntegralInRange<uint32_t>(0, 16);
  cpusvc_printOpcode = in.ConsumeBool();
  size_t room = in.ConsumeIntegralInRange<size_t>(1, 256);

  ArmInstRow row = arm_decode(word);
  FUZZ_CHECK(row.mnemonic && strlen(row.mnemonic) < 20, "mnemonic of %08x", word);

  // An exact-size heap buffer, so that a write or read past it is a finding.
  std::unique_ptr<char[]> buffer(new char[room]);
  ArmOut out = arm_out_make(buffer.get(), room);
  int length = arm_disassemble(address, print, print ? &out : nullptr, word);
  FUZZ_CHECK(length == 4, "length %d of %08x", length, word);
  FUZZ_CHECK(memchr(buffer.get(), 0, room) != nullptr, "line of %08x not terminated", word);
  FUZZ_CHECK(armDecodedInst.mnemonic != nullptr, "no mnemonic for %08x", word);
  FUZZ_CHECK(strlen(armDecodedInst.mnemonic) < 64, "mnemonic of %08x", word);
  return 0;
}
