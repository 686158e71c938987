// PrintInstruction and DisassembleOpcode of the ARM service against a scripted debugger.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arm/arm_inst.h"
#include "arm_fixture.h"
#include "arm_script_inproc.h"
#include "general/gen_core.h"

namespace {

// The outputs of one PrintInstruction call, with the message copied so that it outlives the buffer
// it came in.
struct Printed {
  int result;
  std::string message;  // "(null)" for none
  uint32_t length;
  uint8_t skipCaching;
};

// The length and the caching flag start at 99 and 9, values the tests do not expect, so an output
// the call leaves unwritten shows up. The message is copied before it is freed.
Printed print(ArmScriptPair &p, uint32_t adr, uint32_t inst, uint32_t opcode = 0) {
  char *message = nullptr;
  Printed out{};
  out.length = 99;
  out.skipCaching = 9;
  out.result =
      p.server->PrintInstruction(gadr_from_u32(adr), inst, opcode, message, out.length, out.skipCaching);
  out.message = message ? message : "(null)";
  gen_free_fn(message);
  return out;
}

struct Disassembled {
  std::string text;  // "(null)" for none
  int32_t length;
};

// Passes a heap copy of the bytes, or a null opcode when there are none. The length is returned as
// signed so that a failure reads as -100 rather than a large unsigned number.
Disassembled disassemble(ArmScriptPair &p, uint32_t adr, const std::vector<uint8_t> &bytes, uint32_t subCpu) {
  DisassembleInput in;
  in.address = gadr_from_u32(adr);
  in.length = static_cast<uint32_t>(bytes.size());
  in.opcode = bytes.empty() ? nullptr : static_cast<uint8_t *>(gen_memdup(bytes.data(), bytes.size()));
  in.subCpu = subCpu;
  DisassembleOutput out;
  p.server->DisassembleOpcode(in, out);
  return {out.disassembly ? out.disassembly : "(null)", static_cast<int32_t>(out.actualLength)};
}

}  // namespace

// The two scripted procedures differ in their last argument, 0 for A32 and 1 for Thumb, and
// print() passes no instruction set, so the address alone must select the decoder.
TEST(ArmPrintInstruction, PrintsTheDebuggersWordInTheInstructionSetOfTheAddress) {
  ArmScriptPair p;
  ScopedDecoder operands(arm_debugger());  // operand text rather than the table form
  p.script.proc(0x8000, 0x8100, std::string("a32"), 0);
  p.script.proc(0x9000, 0x9100, std::string("t32"), 1);
  // Set beforehand so that the 0 expected in skipCaching cannot be a leftover of an earlier state.
  fSkipCaching = true;
  armDisassemblyMode = 0;
  Printed a = print(p, 0x8000, 0xe3a00001);
  EXPECT_EQ(a.result, 1);
  EXPECT_EQ(a.message, "MOV            R0, 1");
  EXPECT_EQ(a.length, 4u);
  EXPECT_EQ(a.skipCaching, 0);
  Printed t = print(p, 0x9000, 0x2001);
  EXPECT_EQ(t.result, 1);
  EXPECT_EQ(t.message, "MOVS           R0, 1");
  EXPECT_EQ(t.length, 2u);
  Printed wide = print(p, 0x9000, 0x0001f04f);  // mov.w r0, #1: first halfword in the low bits
  EXPECT_EQ(wide.length, 4u);
  EXPECT_EQ(armDisassemblyMode, 0u);
  EXPECT_EQ(p.script.count("AsmGetUint32") + p.script.count("AsmGetUint16"), 0u);  // the word is given
}

TEST(ArmDisassembleOpcode, TakesTwoOrFourBytesAndForcesTheInstructionSetForOneRequest) {
  // Requests too short for their instruction set expect no text and a length of -100. Otherwise
  // the length is what was decoded, not what was supplied: three Thumb bytes give 2.
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    uint32_t subCpu;
    uint8_t bigEndian;
    const char *text;
    int32_t length;
  } cases[] = {
      {"no bytes", {}, 0, 0, "(null)", -100},
      {"one byte", {0x01}, 1, 0, "(null)", -100},
      {"two bytes of A32 code", {0x01, 0x20}, 0, 0, "(null)", -100},
      {"two bytes of Thumb code", {0x01, 0x20}, 1, 0, "MOVS           R0, 1", 2},
      {"three bytes of Thumb code", {0x01, 0x20, 0xff}, 1, 0, "MOVS           R0, 1", 2},
      {"four bytes of A32 code", {0x01, 0x00, 0xa0, 0xe3}, 0, 0, "MOV            R0, 1", 4},
      {"more bytes: the first four", {0x01, 0x00, 0xa0, 0xe3, 0xff}, 0, 0, "MOV            R0, 1", 4},
      {"big-endian A32", {0xe3, 0xa0, 0x00, 0x01}, 0, 1, "MOV            R0, 1", 4},
      {"big-endian Thumb halfword", {0x20, 0x01}, 1, 1, "MOVS           R0, 1", 2},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    ScopedDecoder operands(arm_debugger());
    p.server->cpuEndian = c.bigEndian;
    // The address is scripted as A32 for every case, so the Thumb results can only come from the
    // subCpu of the request.
    p.script.proc(0x8000, 0x8100, std::string("a32"), 0);
    // Each request runs with all three prior values of the override. Resetting it to a fixed value
    // would pass for one of them only; the checks below require the previous value back, even
    // after a rejected request.
    for (int32_t before : {-1, 0, 1}) {
      subCpuOverride = before;
      armDisassemblyMode = 0;
      Disassembled d = disassemble(p, 0x8000, c.bytes, c.subCpu);
      EXPECT_EQ(d.text, c.text) << c.what;
      EXPECT_EQ(d.length, c.length) << c.what;
      EXPECT_EQ(subCpuOverride, before) << c.what;
      EXPECT_EQ(armDisassemblyMode, 0u) << c.what;
      EXPECT_EQ(cpusvc_printOpcode, 0u) << c.what;
    }
  }
}
