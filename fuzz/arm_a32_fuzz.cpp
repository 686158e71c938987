// The A32 decoder and printer on every word: the decoded record and the line stay inside their
// storage and the line is terminated, in print and decode-only modes, for any core number,
// address and buffer size; decoding alone gives the record that decoding and printing give.
//   bytes 0-3: the word; 4-7: the address; then the mode, core, opcode column and buffer size.
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "arm/arm_decode.h"
#include "arm/arm_disasm.h"
#include "arm/arm_inst.h"
#include "cpuservice/cpusvc_server.h"
#include "fuzz_support.h"

namespace {

// The record's fields and mnemonic, comparable as one value.
std::vector<uint32_t> record_fields(const ArmDecodedInst &r) {
  return {r.instClass,   r.address,  r.format,    r.rd,        r.rn,        r.rm,
          r.cond,        r.op4,      r.op5,       r.regOffset, r.shiftType, r.regShift,
          r.shiftAmount, r.preIndex, r.writeBack, r.addOffset, r.byteSize,  r.setsFlags,
          r.variant,     r.fpSize,   r.thumb,     r.length};
}

}  // namespace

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

  // The other mode on the same word and address, with room for any line.
  std::vector<uint32_t> fields = record_fields(armDecodedInst);
  std::string mnemonic = armDecodedInst.mnemonic;
  char line[512];
  ArmOut other = arm_out_make(line, sizeof line);
  armDisassemblyMode = print ? ARM_MODE_DECODE_ONLY : ARM_MODE_PRINT;
  arm_disassemble(address, !print, print ? nullptr : &other, word);
  FUZZ_CHECK(record_fields(armDecodedInst) == fields && mnemonic == armDecodedInst.mnemonic,
             "the record of %08x differs between decoding alone and decoding with printing", word);
  return 0;
}
