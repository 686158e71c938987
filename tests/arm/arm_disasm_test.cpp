// The A32 disassembler's doors: fetch, print and decode-only modes, the opcode column, the library
// switch with and without a CpuInfo text source, NEON recognition, and the record it leaves.
#include <gtest/gtest.h>

#include <string>

#include "arm/arm_class.h"
#include "arm/arm_regtext.h"
#include "arm_fixture.h"

namespace {

// Global because the library hook is a plain function pointer that cannot carry state. The pointer
// fake_library returns is good until this string is next changed.
std::string libraryText;
const char *fake_library(uint32_t, const uint8_t *, uint32_t) { return libraryText.c_str(); }

// The word argument is 0 in these calls, yet the text shows e0810002: in fetch mode the
// instruction comes from the debugger's memory at the address.
TEST(A32Disassemble, FetchModeReadsThroughTheDebugger) {
  FakeDebugger dbg;
  dbg.memory[0x1000] = 0xe0810002;
  ScopedDecoder scope(&dbg, 0, false, 1, ARM_MODE_FETCH);
  char buf[128];
  ArmOut out = arm_out_make(buf, sizeof buf);
  EXPECT_EQ(arm_disassemble(0x1000, 1, &out, 0), 4);
  EXPECT_STREQ(buf, "e0810002   ADD            R0, R1, R2");
  EXPECT_EQ(armDecodedInst.address, 0x1000u);

  // An unreadable word: -100, nothing printed, the record as it was.
  out = arm_out_make(buf, sizeof buf);
  EXPECT_EQ(arm_disassemble(0x2000, 1, &out, 0), -100);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(armDecodedInst.address, 0x1000u);
  EXPECT_EQ(armDecodedInst.instClass, (uint32_t)ARM_CLASS_ADD);
}

int thumbCalls;
// Bit 1 of the address decides, so of the two addresses below 0x1002 is Thumb and 0x1000 is A32.
bool thumb_at(uint32_t address) { return address & 2; }
// The comma expression counts the call and returns 2, the length of a short Thumb instruction.
int fake_thumb(uint32_t, int, ArmOut *, uint32_t) { return ++thumbCalls, 2; }

TEST(A32Disassemble, FetchModeHandsThumbAddressesOn) {
  FakeDebugger dbg;
  dbg.memory[0x1000] = 0xe1a00000;
  ScopedDecoder scope(&dbg, 0, false, 0, ARM_MODE_FETCH);
  // The route is a global shared with other tests, so it is saved here and put back at the end.
  ArmThumbRoute saved = armThumbRoute;
  armThumbRoute = {thumb_at, fake_thumb};
  thumbCalls = 0;
  // No memory is scripted at 0x1002, so a result of 2 also shows that the A32 path did not try to
  // read a word there.
  EXPECT_EQ(arm_disassemble(0x1002, 0, nullptr, 0), 2);
  EXPECT_EQ(arm_disassemble(0x1000, 0, nullptr, 0), 4);
  EXPECT_EQ(thumbCalls, 1);
  armThumbRoute = saved;
}

TEST(A32Disassemble, OpcodeColumnOnlyWhenPrintingOutsideDecodeOnly) {
  FakeDebugger dbg;
  struct Case {
    uint32_t mode, printOpcode;
    const char *text;
  } cases[] = {{ARM_MODE_PRINT, 1, "e12fff1e   BX             LR"},
               {ARM_MODE_PRINT, 0, "BX             LR"},
               {ARM_MODE_DECODE_ONLY, 1, "BX             LR"}};
  for (const Case &c : cases) {
    ScopedDecoder scope(&dbg, 0, false, c.printOpcode, c.mode);
    EXPECT_EQ(arm_text(0xe12fff1e), c.text);
  }
  ScopedDecoder scope(&dbg, 0, false, 1, ARM_MODE_PRINT);
  EXPECT_EQ(arm_disassemble(0, 0, nullptr, 0xe12fff1e), 4);  // no text wanted, no buffer needed
  // BX has its target register in rd, here 14 for LR.
  EXPECT_EQ(armDecodedInst.rd, 14u);
}

TEST(A32Disassemble, LibrarySwitchWithoutLibraryPrintsMnemonicAndWord) {
  FakeDebugger dbg;
  dbg.symbolFallback = false;
  // The literal's address for an instruction at 0x8000: PC reads as 0x8000 + 8, and the offset
  // 0x10 brings it to 0x8018.
  dbg.symbols[0x8018] = "lit";
  ScopedDecoder scope(&dbg, 0, true);
  EXPECT_EQ(arm_text(0xe59f0010), "LDR            0xe59f0010(lit)");
  EXPECT_EQ(armDecodedInst.rn, 15u);  // the record is filled all the same
  // For an immediate offset rm holds the offset itself, 0x10, and not a register number.
  EXPECT_EQ(armDecodedInst.rm, 16u);
  EXPECT_EQ(arm_text(0xe79f0002), "LDR            0xe79f0002");  // register offset: no symbol
  EXPECT_EQ(arm_text(0xe3303001), ".word          0xe3303001");
  EXPECT_EQ(arm_text(0xf2200100), "NEON dataop    0xf2200100");
}

// The mnemonic is put in capitals and padded to 11 characters, and register names are capitalised
// only outside brackets. So in "(<x>lr) <(sp)> pc" just the last name changes, and symbol names
// within <> or () keep their spelling. A literal load also gets the symbol of its address
// appended.
TEST(A32Disassemble, LibraryTextIsReformatted) {
  FakeDebugger dbg;
  dbg.symbolFallback = false;
  dbg.symbols[0x8018] = "lit";
  ScopedDecoder scope(&dbg, 7, true);  // short column
  armCpuInfoTextFn = fake_library;
  struct Case {
    uint32_t word;
    const char *library, *text;
  } cases[] = {
      {0xe59f0010, "ldr r0, [pc, #0x10]", "LDR        R0, [PC, #0x10](lit)"},
      {0xeb000000, "bl 0x8008 <func_name> (aux_sym)", "BL         0x8008 <func_name> (aux_sym)"},
      {0xe0810002, "add r0,r1,r2", "ADD        R0,R1,R2"},
      {0xe0810002, "add   r0, (<x>lr) <(sp)> pc", "ADD        R0, (<x>lr) <(sp)> PC"},
      {0xf4a0080d, "vld1.32 {d0[0]}, [r0]!", "VLD1.32    {D0[0]}, [R0]!"},
  };
  for (const Case &c : cases) {
    libraryText = c.library;
    EXPECT_EQ(arm_text(c.word), c.text) << c.library;
  }
}

TEST(A32Disassemble, BracketDepth) {
  // The depth is carried from call to call. True means that the character is ordinary text outside
  // brackets; the brackets themselves and what they enclose give false. Here the depth goes from 0
  // to 1 at the opening bracket and back to 0 at the closing one.
  int depth = 0;
  EXPECT_TRUE(arm_bracket_depth('a', '(', ')', &depth));
  EXPECT_FALSE(arm_bracket_depth('(', '(', ')', &depth));
  EXPECT_FALSE(arm_bracket_depth('a', '(', ')', &depth));
  EXPECT_FALSE(arm_bracket_depth(')', '(', ')', &depth));
  EXPECT_EQ(depth, 0);
  EXPECT_TRUE(arm_bracket_depth(')', '(', ')', &depth));  // an unmatched close is ordinary text
  EXPECT_EQ(depth, 0);
}

TEST(A32Disassemble, TextsAreBounded) {
  FakeDebugger dbg;
  dbg.symbolFallback = false;
  dbg.symbols[0x8008] = std::string(3000, 'y');
  ScopedDecoder scope(&dbg, 0, false);
  char buf[1024];
  ArmOut out = arm_out_make(buf, sizeof buf);
  arm_disassemble(0x8000, 1, &out, 0xeb000000);
  // The 3000-character symbol fills the buffer: 1023 characters and the terminating null.
  EXPECT_EQ(strlen(buf), 1023u);
  char small[8];
  out = arm_out_make(small, sizeof small);
  arm_disassemble(0x8000, 1, &out, 0xe0810002);
  // Seven characters and the null fill the 8 bytes; the cut falls inside the padding after the
  // mnemonic.
  EXPECT_STREQ(small, "ADD    ");

  libraryText = std::string(600, 'm') + " " + std::string(600, 'o');
  // Built while the first scope is still alive, so it is also the first to be destroyed.
  ScopedDecoder lib(&dbg, 0, true);
  armCpuInfoTextFn = fake_library;
  out = arm_out_make(buf, sizeof buf);
  arm_disassemble(0x8000, 1, &out, 0xe0810002);
  EXPECT_EQ(strlen(buf), 255u + 1 + 255u);  // each library part cut to its buffer
}

// With 13 in the low four bits, rm is the number of bytes transferred: 0xf420020d moves four
// 8-byte registers, so rm is 32. With 15 there is no writeback and rm is 0. Any other value is a
// register number, as the 3 in 0xf4200703, and sets regOffset.
TEST(A32Disassemble, NeonLoadStoreRecord) {
  FakeDebugger dbg;
  ScopedDecoder scope(&dbg, 0, false, 0, ARM_MODE_DECODE_ONLY);
  struct Case {
    uint32_t word, rn, rm, writeBack, regOffset;
  } cases[] = {
      {0xf4a0080d, 0, 4, 1, 0},   // one lane, 32-bit elements, post-increment
      {0xf4a1000d, 1, 1, 1, 0},   // one lane, bytes
      {0xf4a00c8d, 0, 4, 1, 0},   // all lanes: size from bits 7-6
      {0xf420020d, 0, 32, 1, 0},  // four registers
      {0xf420070d, 0, 8, 1, 0},   // one register
      {0xf420060d, 0, 24, 1, 0},  // three registers
      {0xf420080d, 0, 16, 1, 0},  // two registers
      {0xf420070f, 0, 0, 0, 0},   // no writeback
      {0xf4200703, 0, 3, 1, 1},   // register post-increment
  };
  for (const Case &c : cases) {
    // Clears the record so that a field left by the previous word cannot satisfy this case.
    arm_inst_reset(&armDecodedInst);
    EXPECT_EQ(arm_disassemble(0x40, 0, nullptr, c.word), 4);
    const ArmDecodedInst &r = armDecodedInst;
    EXPECT_EQ(r.instClass, (uint32_t)ARM_CLASS_MISC) << std::hex << c.word;
    EXPECT_EQ(r.format, (uint32_t)ARM_FMT_LDC);
    EXPECT_EQ(r.rn, c.rn) << std::hex << c.word;
    EXPECT_EQ(r.rm, c.rm) << std::hex << c.word;
    EXPECT_EQ(r.writeBack, c.writeBack) << std::hex << c.word;
    EXPECT_EQ(r.regOffset, c.regOffset) << std::hex << c.word;
    // The top four bits of these words are 15, but the record reports 14, the code for an
    // unconditional instruction.
    EXPECT_EQ(r.cond, 14);
    EXPECT_EQ(r.address, 0x40u);
  }
  // The PLI immediate form is not a NEON store.
  arm_disassemble(0x40, 0, nullptr, 0xf4d1f000);
  EXPECT_EQ(armDecodedInst.instClass, (uint32_t)ARM_CLASS_PLI);
}

TEST(A32Disassemble, UnrecognisedWordLeavesNoStaleFields) {
  FakeDebugger dbg;
  ScopedDecoder scope(&dbg, 0, false, 0, ARM_MODE_DECODE_ONLY);
  arm_disassemble(0x10, 0, nullptr, 0xe8bd8010);  // LDM with writeback
  // Pretends that a 2-byte Thumb instruction came last; even an unrecognised A32 word must set the
  // length back to 4.
  armLastInstLength = 2;
  arm_disassemble(0x20, 0, nullptr, 0xe3303001);
  const ArmDecodedInst &r = armDecodedInst;
  EXPECT_EQ(r.instClass, (uint32_t)ARM_CLASS_UNKNOWN);
  EXPECT_EQ(r.format, (uint32_t)ARM_FMT_NONE);
  EXPECT_STREQ(r.mnemonic, "???");
  EXPECT_EQ(r.address, 0x20u);
  EXPECT_EQ(r.length, 4u);
  // The OR is 0 only if all three fields are, so nothing of the LDM before it may remain.
  EXPECT_EQ(r.rd | r.rn | r.writeBack, 0u);
  EXPECT_EQ(armLastInstLength, 4u);
}

// Record fields by format: a table of words with the fields that matter for the callers.
TEST(A32Disassemble, RecordFieldsByFormat) {
  FakeDebugger dbg;
  ScopedDecoder scope(&dbg, 0, false, 0, ARM_MODE_DECODE_ONLY);
  // The meaning of rd, rn and rm depends on the format. A branch keeps its byte offset in rd:
  // ebfffffe encodes -2 words, giving fffffff8. LDM and STM keep the base in rd and the register
  // list in rn, so e92d4010 has 13 and 0x4010. An immediate is stored after rotation: 4ff is ff
  // rotated right by 8, giving ff000000.
  struct Case {
    uint32_t word, cls, rd, rn, rm, op4, cond;
    uint32_t flags;  // P U W B S V R (bits 6..0) = preIndex addOffset writeBack byteSize setsFlags variant
                     // regOffset
  } cases[] = {
      {0xebfffffe, ARM_CLASS_BL, 0xfffffff8, 0, 0, 0, 14, 0},
      {0xfb000000, ARM_CLASS_BLX_IMM, 2, 0, 0, 0, 14, 0},
      {0xe0910102, ARM_CLASS_ADD, 0, 1, 2, 0, 14, 0b0000101},
      {0xe3500001, ARM_CLASS_CMP, 0, 0, 1, 0, 14, 0b0000100},
      {0xe15f000e, ARM_CLASS_CMP, 0, 15, 14, 0, 14, 0b0000101},
      {0xe35ff001, ARM_CLASS_CMP, 0, 15, 1, 0, 14, 0b0000110},
      {0x13a004ff, ARM_CLASS_MOV, 0, 0, 0xff000000, 0, 1, 0},
      {0xe0213092, ARM_CLASS_MLA, 1, 2, 0, 3, 14, 0},
      {0xe0c10392, ARM_CLASS_SMULL, 0, 1, 2, 3, 14, 0},
      {0xe5b10004, ARM_CLASS_LDR, 0, 1, 4, 0, 14, 0b1110000},
      {0xe4410001, ARM_CLASS_STR, 0, 1, 1, 0, 14, 0b0001000},
      {0xe7110102, ARM_CLASS_LDR, 0, 1, 2, 0, 14, 0b1000001},
      {0xe8f00003, ARM_CLASS_LDM, 0, 3, 0, 0, 14, 0b0110010},
      {0xe92d4010, ARM_CLASS_STM, 13, 0x4010, 0, 0, 14, 0b1010000},
      {0xe1c100d8, ARM_CLASS_LDRD, 0, 1, 8, 0, 14, 0b1100000},
      {0xe18100f2, ARM_CLASS_STRD, 0, 1, 2, 0, 14, 0b1100001},
      {0xe1a10f92, ARM_CLASS_STREXD, 2, 1, 0, 0, 14, 0b1100000},
      {0xe1d10f9f, ARM_CLASS_LDREXB, 0, 1, 0, 0, 14, 0b1101000},
      {0xf57ff01f, ARM_CLASS_CLREX, 0, 0, 0, 0, 14, 0},
      {0xfe000b01, ARM_CLASS_OTHER, 0, 0, 1, 0, 14, 0},
      {0x07c70291, ARM_CLASS_BFI, 0, 1, 5, 3, 0, 0},
      {0xe6af0471, ARM_CLASS_SXTB, 0, 0, 1, 0, 14, 0b0000001},
      {0xe1a00000, ARM_CLASS_MISC, 0, 0, 0, 0, 14, 0b0000001},
      {0x00000000, ARM_CLASS_MISC, 0, 0, 0, 0, 0, 0b0000001},
  };
  for (const Case &c : cases) {
    // The record is not reset between words, so each decode has to clear the fields its format
    // does not use.
    arm_disassemble(0x8000, 0, nullptr, c.word);
    const ArmDecodedInst &r = armDecodedInst;
    // Packs the one-bit fields in the order given at Case.flags: e5b10004 is pre-indexed, adds its
    // offset and writes back, which makes 1110000.
    uint32_t flags = r.preIndex << 6 | r.addOffset << 5 | r.writeBack << 4 | r.byteSize << 3 |
                     r.setsFlags << 2 | r.variant << 1 | r.regOffset;
    EXPECT_EQ(r.instClass, c.cls) << std::hex << c.word;
    EXPECT_EQ(r.rd, c.rd) << std::hex << c.word;
    EXPECT_EQ(r.rn, c.rn) << std::hex << c.word;
    EXPECT_EQ(r.rm, c.rm) << std::hex << c.word;
    EXPECT_EQ(r.op4, c.op4) << std::hex << c.word;
    EXPECT_EQ(r.cond, c.cond) << std::hex << c.word;
    EXPECT_EQ(flags, c.flags) << std::hex << c.word;
    EXPECT_EQ(r.length, 4u);
    EXPECT_EQ(r.thumb, 0u);
  }
}

// The condition goes inside the mnemonic, before a type, size or addressing suffix: LDRLTH,
// LDMNEIA, VCVTBNE.F32.F16. Condition 14 adds nothing, as in LDMIA.
TEST(A32Disassemble, MnemonicExpansion) {
  FakeDebugger dbg;
  ScopedDecoder scope(&dbg, 0, false, 0, ARM_MODE_DECODE_ONLY);
  struct Case {
    uint32_t word;
    const char *mnemonic;
  } cases[] = {{0x1eb20a40, "VCVTBNE.F32.F16"}, {0x033ff001, "TEQEQp"},  {0xff000000, "SWINV"},
               {0xe8bd8010, "LDMIA"},           {0x18bd8010, "LDMNEIA"}, {0xe1d000b2, "LDRH"},
               {0xb1d000b2, "LDRLTH"},          {0xfa000000, "BLX"},     {0xee000a10, "FMSR"},
               {0x5e000a10, "FMSRPL"}};
  for (const Case &c : cases) {
    arm_disassemble(0, 0, nullptr, c.word);
    EXPECT_STREQ(armDecodedInst.mnemonic, c.mnemonic) << std::hex << c.word;
  }
}

}  // namespace
