// The next PC of real execution: at each stop that qemu-arm and gdb-multiarch recorded for the
// sequences of tools/arm_image/next_pc.s, the service sees the recorded registers and stack, and
// its safe-step destination, call decision and IT-block answer must agree with where the
// processor went and what it changed.
#include <stdint.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arm/arm_fetch.h"
#include "arm_script_inproc.h"
#include "general/gen_core.h"
#include "host/arm_image.h"

namespace {

// One recorded step: regs is the state before the instruction at regs[15] executes, next the state
// after it, so next[15] is where the processor went. A memory entry pairs a start address with the
// consecutive words found there.
struct Stop {
  std::string name;
  uint32_t regs[17] = {};  // r0-r15, cpsr
  uint32_t next[17] = {};
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> memory;
};

// Takes what is left of the line, so the caller reads the key first. A token that is not a hex
// number makes std::stoul throw.
std::vector<uint32_t> hexWords(std::istringstream &in) {
  std::vector<uint32_t> words;
  std::string w;
  while (in >> w)
    words.push_back(static_cast<uint32_t>(std::stoul(w, nullptr, 16)));
  return words;
}

// The regs, next and mem lines belong to the latest stop line, which must come before them. A line
// "mem 20000 1 2" stores 1 at 0x20000 and 2 at 0x20004. A file that can't be opened gives an empty
// list.
std::vector<Stop> recordedStops() {
  std::ifstream file(STEP_IMAGE_DIR "/next_pc.txt");
  std::vector<Stop> stops;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "stop") {
      stops.emplace_back();
      in >> stops.back().name;
    } else if (key == "regs" || key == "next") {
      std::vector<uint32_t> w = hexWords(in);
      EXPECT_EQ(w.size(), 17u) << line;
      for (size_t i = 0; i < 17 && i < w.size(); ++i)
        (key == "regs" ? stops.back().regs : stops.back().next)[i] = w[i];
    } else if (key == "mem") {
      std::vector<uint32_t> w = hexWords(in);
      stops.back().memory.push_back({w[0], std::vector<uint32_t>(w.begin() + 1, w.end())});
    }
  }
  return stops;
}

// The target at a stop: the program's code and procedures, the recorded words and registers.
void setUpStop(ArmScriptPair &p, const ArmImage &image, const Stop &s) {
  arm_image_load(image, &p.script);
  for (const auto &block : s.memory)
    for (size_t i = 0; i < block.second.size(); ++i)
      p.script.put32(block.first + 4 * static_cast<uint32_t>(i), block.second[i]);
  // CPSR goes in as register 40; pc and sp are also fields of the script, apart from registers 15
  // and 13.
  for (uint16_t r = 0; r < 16; ++r)
    p.script.reg(r, s.regs[r]);
  p.script.reg(40, s.regs[16]);
  p.script.pc = s.regs[15];
  p.script.sp = s.regs[13];
}

// With a start position of 0, rfind can match only at the beginning.
bool startsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

TEST(ArmNextPc, SafeStepsCallsAndItBlocksAgreeWithTheRecordedExecution) {
  ArmImage image;
  std::string error;
  ASSERT_TRUE(arm_image_read(STEP_IMAGE_DIR "/next_pc_image.txt", &image, &error)) << error;
  std::vector<Stop> stops = recordedStops();
  // Guards against a missing or truncated recording, with which the loop below would pass without
  // checking much.
  ASSERT_GE(stops.size(), 20u);
  for (const Stop &s : stops) {
    ArmScriptPair p;
    setUpStop(p, image, s);
    uint32_t pc = s.regs[15], next = s.next[15];
    gadr dest;
    uint32_t indirect = 0;
    int safe = p.server->FSafeInst(gadr_from_u32(pc), gadr_from_u32(0), gadr_from_u32(0xfffffff0u), 0, dest,
                                   indirect);
    int size = p.server->InstSizeFAdr(gadr_from_u32(pc));
    ArmDecodedInst inst;
    ASSERT_TRUE(arm_decode_copy(p.server, pc, &inst)) << s.name;
    // Condition 14 is "always". With another condition, or with CBZ, the branch may not be taken,
    // so the recorded next PC may be the following instruction although a destination is reported.
    bool mayFallThrough = inst.cond != 14 || inst.instClass == ARM_CLASS_CBZ;
    if (s.name == "stop_bx_lr" || s.name == "stop_tbb") {
      EXPECT_EQ(indirect, 1u) << s.name;  // only the live registers tell where these go
      EXPECT_EQ(safe, 0) << s.name;
    } else if (gadr_is_valid(&dest)) {
      EXPECT_EQ(indirect, 0u) << s.name;
      EXPECT_TRUE(dest.low == next || (mayFallThrough && next == pc + static_cast<uint32_t>(size)))
          << s.name << std::hex << ": destination " << dest.low << ", went to " << next;
    } else {
      // No destination and no indirect jump means straight-line code: a 2-byte instruction at
      // 0x8000 must have gone to 0x8002.
      EXPECT_EQ(safe, 1) << s.name;
      EXPECT_EQ(next, pc + static_cast<uint32_t>(size)) << s.name;
    }
    if (startsWith(s.name, "stop_bl") || startsWith(s.name, "stop_call") || startsWith(s.name, "stop_blx")) {
      // The decoded instruction is shared global state; the reset keeps one stop's decode from
      // answering for the next.
      arm_inst_reset(&armDecodedInst);
      // A conditional call that was not taken goes on to pc + 4, and FAtCall must then answer 0
      // for the same instruction.
      bool called = next != pc + 4;
      EXPECT_EQ(p.server->FAtCall(gadr_from_u32(pc)), called ? 1 : 0) << s.name;
    }
    if (startsWith(s.name, "stop_it_")) {
      // The instruction ran when its destination register changed.
      bool ran = s.next[inst.rd] != s.regs[inst.rd];
      InstList list;
      // The list holds the instruction and its successor. An answer of 0 means that neither is
      // disabled, so it must go with an instruction that ran.
      list.count = 2;
      list.list = static_cast<InstListEntry *>(gen_calloc_fn(2, sizeof(InstListEntry)));
      list.list[0].adr = gadr_from_u32(pc);
      list.list[1].adr = gadr_from_u32(pc + static_cast<uint32_t>(size));
      int answer = p.server->DisabledInstructions(gadr_from_u32(pc), list);
      EXPECT_EQ(answer == 0, ran) << s.name << " answered " << answer;
    }
  }
}
