// Veneer, stub and thunk names, the interworking sections and the hooks built on them, and the
// signal-return trampolines.
#include <stdint.h>

#include <gtest/gtest.h>

#include "arm/arm_fetch.h"
#include "arm/arm_sigreturn.h"
#include "arm/arm_veneer.h"
#include "arm_script_inproc.h"
#include "general/gen_core.h"
#include "general/gen_string.h"

namespace {

// The script puts the procedure under test at kStub and one named "foo" at kFoo, so a target of
// kFoo means the tail of the veneer's name was looked up as a symbol.
constexpr uint32_t kStub = 0x9000, kFoo = 0xa000;
// Preloaded into the outputs and equal to no expected address, flag or register number, so finding
// it afterwards means the matcher left that output alone.
constexpr uint32_t kUnset = 0x5555;

gadr adr(uint32_t a) { return gadr_from_u32(a); }

}  // namespace

TEST(ArmVeneer, NamesDecideTheRuleAndItsOutputs) {
  // A target of ARM_INVALID_ADR means a rule matched but gave no destination, as for
  // "__zebINTERAbar", since no "bar" exists. The BLR names leave the target unset and give a
  // register instead: 12 without a digit, 5 for "__zebThumbBLR5", while 8 and 55 are refused.
  struct Case {
    std::optional<std::string> name;
    // The thunk text is matched here even when the name itself is null or plain.
    std::optional<std::string> useName;
    bool match;
    uint32_t isBlr, target, blrReg;  // isBlr is cleared once the BLR rules do not match
  } cases[] = {
      {"__zebArmBLR", {}, true, 1, kUnset, 12},
      {"__zebThumbBLR", {}, true, 1, kUnset, 12},
      {"__zebThumbBLR5", {}, true, 1, kUnset, 5},
      {"__zebThumbBLR8", {}, false, 0, kUnset, kUnset},
      {"__zebThumbBLR55", {}, false, 0, kUnset, kUnset},
      {"__zebArmBLRx", {}, false, 0, kUnset, kUnset},
      {"__zebINTERAfoo", {}, true, 0, kFoo, kUnset},
      {"__zebINTERTfoo", {}, true, 0, kFoo, kUnset},
      {"__zebINTERxfoo", {}, true, 0, kFoo, kUnset},
      {"__zebINTERYfoo", {}, false, 0, kUnset, kUnset},
      {"__zebINTERAbar", {}, true, 0, ARM_INVALID_ADR, kUnset},
      {"$Ven$AT$L$$foo", {}, true, 0, kFoo, kUnset},
      {"$Ven$TA$S$$foo", {}, true, 0, kFoo, kUnset},
      {"$Ven$AT$L$PI$$foo", {}, true, 0, kFoo, kUnset},
      {"$Ven$AX$L$$foo", {}, false, 0, kUnset, kUnset},
      {"$Ven$AT$L$", {}, true, 0, ARM_INVALID_ADR, kUnset},  // the target would lie past the name
      {"$Ven$AT$L", {}, true, 0, ARM_INVALID_ADR, kUnset},
      {"__zeb_thunk__x", {}, true, 0, ARM_INVALID_ADR, kUnset},
      {"__zebv7Aerrata1", {}, true, 0, ARM_INVALID_ADR, kUnset},
      {"plain", std::string("virtual function thunk to A::f"), true, 0, ARM_INVALID_ADR, kUnset},
      {std::nullopt, std::string("virtual function thunk to A::f"), true, 0, ARM_INVALID_ADR, kUnset},
      {"__zebAfarfoo", {}, true, 0, kFoo, kUnset},
      {"__zebTfarfoo", {}, true, 0, kFoo, kUnset},
      {"foo", {}, false, 0, kUnset, kUnset},
      {std::nullopt, {}, false, 0, kUnset, kUnset},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    p.script.proc(kStub, kStub + 0x10, c.name);
    // back() is still the stub's record at this point; once "foo" is added it would be the wrong
    // procedure.
    p.script.procs.back().useName = c.useName;
    p.script.proc(kFoo, kFoo + 0x10, std::string("foo"));
    uint32_t isBlr = kUnset, target = kUnset, blrReg = kUnset;
    std::string what = c.name ? *c.name : "(null)";
    // The address lies 4 bytes into the stub, so the name must come from the procedure containing
    // it, not from one starting there.
    EXPECT_EQ(arm_match_veneer(kStub + 4, &isBlr, &target, &blrReg), c.match) << what;
    EXPECT_EQ(isBlr, c.isBlr) << what;
    EXPECT_EQ(target, c.target) << what;
    EXPECT_EQ(blrReg, c.blrReg) << what;
    EXPECT_EQ(p.server->FKeepStepping(adr(kStub + 4)), c.match ? 1 : 0) << what;
  }
  ArmScriptPair p;  // no procedure, no veneer
  // With no procedure at the address the answer is a plain no, and null is passed for the three
  // outputs.
  EXPECT_FALSE(arm_match_veneer(kStub, nullptr, nullptr, nullptr));
}

// The end address is exclusive: with .intercall at 0x1000 to 0x1100, 0x1004 is inside and 0x1100
// is not.
TEST(ArmIntercallSections, InterfuncCountsOnlyBesideIntercall) {
  struct Case {
    const char *what;
    bool intercall, interfunc;
    uint32_t address;
    bool inside;
  } cases[] = {
      {"inside .intercall", true, false, 0x1004, true},
      {"at the end of .intercall", true, false, 0x1100, false},
      {"inside .interfunc beside .intercall", true, true, 0x2004, true},
      {"inside .interfunc alone", false, true, 0x2004, false},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    if (c.intercall)
      p.script.sections[".intercall"] = {0x1000, 0x1100};
    if (c.interfunc)
      p.script.sections[".interfunc"] = {0x2000, 0x2100};
    EXPECT_EQ(arm_in_intercall_section(c.address), c.inside) << c.what;
  }
}

// Bit 0 is dropped from whichever address is used, so LR 0x8005 gives 0x8004. If LR points into
// .intercall and the stack symbol is nonzero, LR is only the stub's own address and the real
// return address is read through that symbol; with a zero symbol LR is used after all.
TEST(ArmRetFSp, TheReturnAddressComesFromLrOrTheInterworkingStack) {
  struct Case {
    const char *what;
    std::optional<uint32_t> lr;
    bool inIntercall;
    uint32_t stackSymbol;
    bool stackReadable;
    uint32_t answer;
  } cases[] = {
      {"LR unreadable", std::nullopt, false, 0, false, ARM_INVALID_ADR},
      {"LR outside the sections", 0x8005, false, 0, false, 0x8004},
      {"inside .intercall, zero stack symbol", 0x1005, true, 0, false, 0x1004},
      {"inside .intercall, the stub's stack", 0x1005, true, 0x3000, true, 0x8124},
      {"inside .intercall, stack unreadable", 0x1005, true, 0x3000, false, ARM_INVALID_ADR},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    // An unset register 14 makes the read of LR fail, which must give the invalid address.
    if (c.lr)
      p.script.reg(14, *c.lr);
    if (c.inIntercall)
      p.script.sections[".intercall"] = {0x1000, 0x1100};
    p.script.globals["__zebintercall_stack"] = c.stackSymbol;
    if (c.stackReadable) {
      // The word at 0x3000 gives the stack position 0x3010. The return address is one word below
      // it, at 0x300c, where 0x8125 becomes 0x8124.
      p.script.put32(0x3000, 0x3010);
      p.script.put32(0x300c, 0x8125);
    }
    gadr r = p.server->RetFSp(adr(0));
    EXPECT_EQ(gadr_is_invalid(&r) ? ARM_INVALID_ADR : r.low, c.answer) << c.what;
  }
}

TEST(ArmAdrFEpilogue, BacksOffBySignedTextPointerSize) {
  ArmScriptPair p;
  p.server->cpu.cbTextPointer = 4;
  EXPECT_EQ(p.server->AdrFEpilogue(adr(0), adr(0x8100)).low, 0x80fcu);
  p.server->cpu.cbTextPointer = -2;
  EXPECT_EQ(p.server->AdrFEpilogue(adr(0), adr(0x8100)).low, 0x8102u);
  // Zero is passed through unadjusted; with the size still -2, subtracting it would have given 2.
  EXPECT_EQ(p.server->AdrFEpilogue(adr(0), adr(0)).low, 0u);
  gadr invalid;
  gadr_set_invalid(&invalid);
  gadr r = p.server->AdrFEpilogue(adr(0), invalid);
  EXPECT_TRUE(gadr_is_invalid(&r));
}

// The kind follows the number loaded into r7: 0x77 gives 1 and 0xad gives 2. A procedure name can
// only veto: "handler" is refused despite matching code, and "__default_rt_sa_restorer_v2" still
// gets kind 1 because its code loads 0x77.
TEST(ArmSigreturn, TrampolinesByCodeNameAndSystem) {
  struct Case {
    const char *what;
    bool thumb;
    // Words for A32, halfwords for Thumb. The Thumb move takes two halfwords, so the SVC is at
    // 0x7004 in both forms.
    std::vector<uint32_t> code;  // at 0x7000
    uint32_t at;
    // When set, the address must be that of the move; when clear, the SVC after it is accepted
    // too.
    bool firstOnly;
    std::optional<std::string> procName;
    int result;
    uint32_t kind;
  } cases[] = {
      {"A32 sigreturn", false, {0xe3a07077, 0xef000000}, 0x7000, true, {}, 1, 1},
      {"A32 rt_sigreturn", false, {0xe3a070ad, 0xef000000}, 0x7000, true, {}, 1, 2},
      {"at the SVC, any position", false, {0xe3a07077, 0xef000000}, 0x7004, false, {}, 1, 1},
      {"at the SVC, first only", false, {0xe3a07077, 0xef000000}, 0x7004, true, {}, 0, 0},
      {"Thumb rt_sigreturn", true, {0xf04f, 0x07ad, 0xdf00}, 0x7000, true, {}, 1, 2},
      {"Thumb at the SVC", true, {0xf04f, 0x0777, 0xdf00}, 0x7004, false, {}, 1, 1},
      {"other code", false, {0xe3a07078, 0xef000000}, 0x7000, true, {}, 0, 0},
      {"the restorer by name",
       false,
       {0xe3a07077, 0xef000000},
       0x7000,
       true,
       std::string("__default_rt_sa_restorer_v2"),
       1,
       1},
      {"another name", false, {0xe3a07077, 0xef000000}, 0x7000, true, std::string("handler"), 0, 0},
      {"unreadable", false, {}, 0x7000, true, {}, -100, 0},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    p.server->rmtOsMinorType = 1;
    p.script.code(0x7000, c.code, c.thumb);
    // Thumb is marked at the address asked about, which is 0x7004 in the SVC case.
    if (c.thumb)
      p.script.subCpuAtAddress[c.at] = 1;
    ProcInfoRecord proc;
    if (c.procName) {
      proc.procHandle = 3;
      proc.procMangledName = gen_strdup(c.procName->c_str());
    }
    // 9 is no valid kind, so the expected 0 shows that the output is also written on a mismatch or
    // a failed read.
    uint32_t kind = 9;
    EXPECT_EQ(arm_match_sigreturn(p.server, c.at, c.procName ? &proc : nullptr, c.firstOnly, &kind), c.result)
        << c.what;
    EXPECT_EQ(kind, c.kind) << c.what;
  }
  // Nothing is a trampoline off Linux or with Linux stack walking disabled.
  ArmScriptPair p;
  p.script.code(0x7000, {0xe3a07077, 0xef000000}, false);
  // The operating system type has not been set yet, so the same code that matches in the table is
  // refused.
  EXPECT_EQ(arm_match_sigreturn(p.server, 0x7000, nullptr, true, nullptr), 0);
  p.server->rmtOsMinorType = 1;
  armDisableLinuxStackWalking = true;
  EXPECT_EQ(arm_match_sigreturn(p.server, 0x7000, nullptr, true, nullptr), 0);
  // The switch is global and would affect later tests if left on. The match that follows shows
  // that the switch alone caused the refusal before it.
  armDisableLinuxStackWalking = false;
  EXPECT_EQ(arm_match_sigreturn(p.server, 0x7000, nullptr, true, nullptr), 1);
}

// The answer is the index of the first entry that runs. For ITE EQ the state 0x0c puts 3 in bits
// 10-11 of the CPSR. With Z clear, EQ fails for entry 0, the state advances to 0x18, whose
// condition is NE, and entry 1 runs.
TEST(ArmDisabledInstructions, TheItStateDecidesWhichEntryRunsFirst) {
  // it = ITSTATE<7:0> after an IT instruction, in CPSR bits 25-26 (it<1:0>) and 10-15 (it<7:2>).
  auto cpsrOf = [](uint32_t it, uint32_t flags) { return flags | ((it & 3) << 25) | ((it >> 2) << 10); };
  struct Case {
    const char *what;
    uint32_t it;
    uint32_t flags;
    int answer;
  } cases[] = {
      {"ITE EQ, Z clear: the then-instruction is skipped", 0x0c, 0x00000000, 1},
      {"ITE EQ, Z set: the then-instruction runs", 0x0c, 0x40000000, 0},
      {"IT EQ, Z clear: the next is a plain instruction", 0x08, 0x00000000, 1},
      {"no IT block: the current instruction runs", 0x00, 0x00000000, 0},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    p.script.proc(0x8000, 0x8100, std::string("t"), 1);
    p.script.code(0x8000, {0x2001, 0x2002, 0x2003}, true);  // movs r0, #1; movs r0, #2; ...
    p.script.reg(40, cpsrOf(c.it, c.flags));
    InstList list;
    list.count = 3;
    list.list = static_cast<InstListEntry *>(gen_calloc_fn(3, sizeof(InstListEntry)));
    for (uint32_t i = 0; i < 3; ++i)
      list.list[i].adr = adr(0x8000 + 2 * i);
    EXPECT_EQ(p.server->DisabledInstructions(adr(0x8000), list), c.answer) << c.what;
  }
}

// If no entry runs, the answer is the list's length, as with two moveq and Z clear, which give 2.
// A failed read gives -100, but the flags are needed only once a conditional instruction is met.
TEST(ArmDisabledInstructions, ConditionsOfFetchedInstructionsAndFailures) {
  struct Case {
    const char *what;
    std::vector<uint32_t> code;  // A32 at 0x8000
    std::optional<uint32_t> cpsr;
    int answer;
  } cases[] = {
      {"moveq, movne with Z set", {0x03a00001, 0x13a00002}, 0x40000000, 0},
      {"moveq, movne with Z clear", {0x03a00001, 0x13a00002}, 0x0, 1},
      {"moveq, moveq with Z clear", {0x03a00001, 0x03a00002}, 0x0, 2},
      {"an unconditional instruction needs no flags", {0xe3a00001}, std::nullopt, 0},
      {"flags unreadable", {0x03a00001}, std::nullopt, -100},
      {"code unreadable", {}, 0x0, -100},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    p.script.code(0x8000, c.code, false);
    if (c.cpsr)
      p.script.reg(40, *c.cpsr);
    InstList list;
    // The unreadable case still lists one address, so that a fetch is attempted and fails.
    uint32_t n = c.code.empty() ? 1 : static_cast<uint32_t>(c.code.size());
    list.count = n;
    list.list = static_cast<InstListEntry *>(gen_calloc_fn(n, sizeof(InstListEntry)));
    for (uint32_t i = 0; i < n; ++i)
      list.list[i].adr = adr(0x8000 + 4 * i);
    EXPECT_EQ(p.server->DisabledInstructions(adr(0x8000), list), c.answer) << c.what;
    // The global disassembly mode must be back at 0 on the failing paths as well.
    EXPECT_EQ(armDisassemblyMode, 0u) << c.what;
  }
}
