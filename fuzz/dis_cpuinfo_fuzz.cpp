// The CpuInfo front end and the library text of the decoders on whatever a library answers: an
// entry made in the process returns fuzzed instruction lists (addresses, lengths, texts, missing
// texts) to dis_get_inst and arm_cpuinfo_text. Every text lives in an exact-size heap block, so a
// read past its NUL is a finding; the line stays inside an exact-size buffer and is terminated.
// Layout (FuzzedDataProvider): the address mask, fetch and maximum lengths, then up to four calls,
// each with its address, word, reuse flag, kind, width and buffer size, and the list the library
// answers to it (count, then per instruction an address choice, a length, two texts).
#include <stdarg.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "arm/arm_disasm.h"
#include "arm/dis_cpuinfo.h"
#include "fuzz_support.h"

namespace {

// One list as the library hands it out: instructions and the texts they point into.
struct List {
  std::vector<cpuinfo_inst> insts;
  std::vector<std::unique_ptr<char[]>> texts;

  const char *keep(const std::string &text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    memcpy(copy.get(), text.c_str(), text.size() + 1);
    texts.push_back(std::move(copy));
    return texts.back().get();
  }
};

// The list of the next disassemble call, and the one handed out by the last (valid until the next).
List pending, current;
int disassembleCalls;

// The maximum length the library answers; every other query succeeds.
int maxLength;

cpuinfo_inst *disassemble(uint32_t, uint32_t, const uint8_t *, uint32_t, const uint8_t *) {
  ++disassembleCalls;
  current = std::move(pending);
  pending = List();
  for (size_t i = 0; i + 1 < current.insts.size(); ++i)
    current.insts[i].next = &current.insts[i + 1];
  return current.insts.empty() ? nullptr : &current.insts[0];
}

bool answer_lengths(int code, ...) {
  va_list args;
  va_start(args, code);
  intptr_t value = va_arg(args, intptr_t);
  va_end(args);
  if (code == cpuinfo_get_max_dis_length)
    *reinterpret_cast<int *>(value) = maxLength;
  return true;
}

void fill_list(FuzzedDataProvider &in, uint64_t masked) {
  int count = in.ConsumeIntegralInRange<int>(0, 6);
  for (int i = 0; i < count; ++i) {
    cpuinfo_inst inst{};
    inst.address = in.ConsumeBool() ? masked : masked + in.ConsumeIntegralInRange<int>(-8, 8);
    inst.length = in.ConsumeIntegralInRange<int32_t>(-2, 70);
    inst.inststr = in.ConsumeBool() ? pending.keep(in.ConsumeRandomLengthString(300)) : nullptr;
    inst.opcstr = in.ConsumeBool() ? pending.keep(in.ConsumeRandomLengthString(40)) : nullptr;
    inst.extra = i;
    pending.insts.push_back(inst);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  dis_reset_for_tests();
  pending = List();
  current = List();
  static cpuinfo_entry entry;
  entry = cpuinfo_entry{};
  entry.name = "arm";
  entry.query = answer_lengths;
  entry.disassemble = disassemble;
  entry.address_mask = in.ConsumeBool() ? ~0ull : in.ConsumeIntegral<uint64_t>();
  entry.fetch_max_len = in.ConsumeIntegralInRange<int64_t>(1, 64);
  maxLength = in.ConsumeIntegralInRange<int>(-1, 70);
  if (!dis_open_entry_for_tests(&entry)) {
    FUZZ_CHECK(maxLength < 1 || maxLength > 64, "maximum length %d refused", maxLength);
    return 0;
  }
  armCpuInfoTextFn = arm_library_inst_text;
  for (int call = 0; call < 4 && in.remaining_bytes() > 0; ++call) {
    uint32_t address = in.ConsumeIntegral<uint32_t>();
    uint32_t word = in.ConsumeIntegral<uint32_t>();
    bool useLast = in.ConsumeBool();
    bool text = in.ConsumeBool();
    int width = in.ConsumeIntegralInRange<int>(0, 40);
    size_t room = in.ConsumeIntegralInRange<size_t>(1, 600);
    fill_list(in, address & disAddressMask);
    if (text) {
      std::unique_ptr<char[]> buffer(new char[room]);
      ArmOut out = arm_out_make(buffer.get(), room);
      if (arm_cpuinfo_text(word, address, &out, width))
        FUZZ_CHECK(memchr(buffer.get(), 0, room) != nullptr, "library line not terminated");
    } else {
      const uint8_t bytes[4] = {(uint8_t)word, (uint8_t)(word >> 8), (uint8_t)(word >> 16),
                                (uint8_t)(word >> 24)};
      const uint8_t *slot = bytes;
      const cpuinfo_inst *inst = dis_get_inst_default(gadr_from_u32(address), &slot, 4, useLast);
      if (inst) {
        FUZZ_CHECK(inst->inststr && inst->length >= 1 && inst->length <= 64, "unusable instruction answered");
        FUZZ_CHECK(inst->address == (address & disAddressMask), "instruction of another address");
        (void)strlen(inst->inststr);
      }
    }
  }
  return 0;
}
