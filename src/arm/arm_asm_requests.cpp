// The requests that turn instruction words into text and text into instructions: PrintInstruction
// (the debugger's disassembly window, the word read by the debugger), DisassembleOpcode (bytes of
// the debugger's choosing, with an instruction set it may force) and ConvertAssembly (the external
// assembler in A32 or Thumb state).
#include <string.h>

#include <string>

#include "arm/arm_cpu_setup.h"
#include "arm/arm_fetch.h"
#include "arm/arm_iset.h"
#include "arm/arm_service.h"
#include "general/gen_core.h"
#include "general/gen_format.h"
#include "general/gen_string.h"

namespace {

constexpr size_t kTextSize = 1024;
constexpr int kNoInstruction = -100;

// Puts subCpuOverride back however the request ends.
class SubCpuOverrideScope {
public:
  explicit SubCpuOverrideScope(int32_t value) : saved_(subCpuOverride) { subCpuOverride = value; }
  ~SubCpuOverrideScope() { subCpuOverride = saved_; }
  SubCpuOverrideScope(const SubCpuOverrideScope &) = delete;
  SubCpuOverrideScope &operator=(const SubCpuOverrideScope &) = delete;

private:
  int32_t saved_;
};

constexpr char kThumbOption[] = "-thumb";
constexpr char kThumbDirective[] = ".thumb\n";

// The options text without any "-thumb"; null stays null.
char *without_thumb_option(const char *options) {
  if (!options)
    return nullptr;
  std::string text = options;
  for (size_t at; (at = text.find(kThumbOption)) != std::string::npos;)
    text.erase(at, sizeof kThumbOption - 1);
  return gen_strdup(text.c_str());
}

// The text of one assembler attempt, in place of the request's while it lives.
class AttemptText {
public:
  AttemptText(ConvertAssemblyInput &input, bool thumb, bool dropThumbOption)
      : input_(input), assem_(input.assem), options_(input.options) {
    if (thumb)
      input.assem = gen_asprintf("%s%s", kThumbDirective, assem_ ? assem_ : "");
    if (dropThumbOption)
      input.options = without_thumb_option(options_);
  }
  ~AttemptText() {
    if (input_.assem != assem_)
      gen_free_fn(input_.assem);
    if (input_.options != options_)
      gen_free_fn(input_.options);
    input_.assem = assem_;
    input_.options = options_;
  }
  AttemptText(const AttemptText &) = delete;
  AttemptText &operator=(const AttemptText &) = delete;

private:
  ConvertAssemblyInput &input_;
  char *assem_, *options_;
};

// The report and bytes of one attempt, taken out of the output record.
struct AttemptResult {
  char *report = nullptr;
  uint8_t length = 0;
  uint8_t *bytes = nullptr;
  void takeFrom(ConvertAssemblyOutput &output) {
    report = output.report;
    length = output.length;
    bytes = output.bytes;
    output.report = nullptr;
    output.length = 0;
    output.bytes = nullptr;
  }
  void putBack(ConvertAssemblyOutput &output) {
    gen_free_fn(output.report);
    gen_free_fn(output.bytes);
    output.report = report;
    output.length = length;
    output.bytes = bytes;
    report = nullptr;
    bytes = nullptr;
  }
  ~AttemptResult() {
    gen_free_fn(report);
    gen_free_fn(bytes);
  }
};

// Removes the first ".thumb\n" from the report, which the Thumb attempt's own text put there.
void drop_thumb_directive(char *report) {
  char *at = report ? strstr(report, kThumbDirective) : nullptr;
  if (at)
    memmove(at, at + sizeof kThumbDirective - 1, strlen(at + sizeof kThumbDirective - 1) + 1);
}

}  // namespace

uint8_t ARMService_Server::codeIsBigEndian() { return cpuEndian && !fBe8Code; }

int ARMService_Server::ConvertAssembly(ConvertAssemblyInput &input, ConvertAssemblyOutput &output) {
  if (input.options && strstr(input.options, kThumbOption)) {
    AttemptText thumb(input, true, true);
    return NonOLANService_Server::ConvertAssembly(input, output);
  }
  // At an address the code there decides; neither set's bytes may overwrite the other's code.
  if (!gadr_is_invalid(&input.adr)) {
    AttemptText text(input, arm_is_thumb_at(input.adr.low), false);
    return NonOLANService_Server::ConvertAssembly(input, output);
  }
  int answer = NonOLANService_Server::ConvertAssembly(input, output);
  if (answer != 0)
    return answer;
  AttemptResult first;
  first.takeFrom(output);
  AttemptText thumb(input, true, false);
  answer = NonOLANService_Server::ConvertAssembly(input, output);
  if (answer == 0 && first.report)
    first.putBack(output);
  else if (answer == 0)
    drop_thumb_directive(output.report);
  return answer;
}

int ARMService_Server::PrintInstruction(gadr adr, uint32_t inst, uint32_t opcode, char *&message,
                                        uint32_t &length, uint8_t &skipCaching) {
  cpusvc_printOpcode = opcode;
  fSkipCaching = false;
  armDisassemblyMode = ARM_MODE_PRINT;
  char text[kTextSize];
  ArmOut out = arm_out_make(text, sizeof text);
  if (arm_disassemble_at(this, adr.low, inst, 1, &out) == kNoInstruction)
    return 0;
  length = armLastInstLength;
  message = gen_strdup(text);
  skipCaching = fSkipCaching;
  return 1;
}

void ARMService_Server::DisassembleOpcode(DisassembleInput &input, DisassembleOutput &output) {
  output.disassembly = nullptr;
  output.actualLength = static_cast<uint32_t>(kNoInstruction);
  SubCpuOverrideScope subCpu(static_cast<int32_t>(input.subCpu));
  if (input.length < 2 || !input.opcode)
    return;
  // A halfword alone is a 16-bit Thumb instruction; in A32 code it is too short.
  uint8_t bytes[4] = {};
  if (input.length < 4) {
    if (!arm_is_thumb_at(input.address.low))
      return;
    memcpy(bytes, input.opcode, 2);
  } else {
    memcpy(bytes, input.opcode, 4);
  }
  uint32_t word = arm_word_from_bytes(bytes, cpuEndian != 0);
  char text[kTextSize];
  ArmOut out = arm_out_make(text, sizeof text);
  armDisassemblyMode = ARM_MODE_DECODE_ONLY;
  cpusvc_printOpcode = 0;
  output.actualLength = static_cast<uint32_t>(arm_disassemble_at(this, input.address.low, word, 1, &out));
  output.disassembly = gen_strdup(text);
}
