// The Thumb disassembler's texts by print kind (library switch off), its records, IT blocks, the
// M-profile special registers, the modes, the opcode column, the library switch and the fetch
// failures.
#include <gtest/gtest.h>

#include <string>

#include "arm/arm_class.h"
#include "arm/arm_thumb.h"
#include "arm_fixture.h"

namespace {

// Mnemonic and operand text of one line, split at the mnemonic column.
struct Split {
  std::string mnemonic, operands;
};
Split thumb_split(uint32_t word, uint32_t address = 0x8000) {
  std::string line = thumb_text(word, address);
  size_t width = (size_t)thumb_mnemonic_width();
  std::string m = line.substr(0, std::min(width, line.size()));
  while (!m.empty() && m.back() == ' ')
    m.pop_back();
  return {m, line.size() > width ? line.substr(width) : std::string()};
}

struct TextCase {
  uint32_t word;  // first halfword low
  const char *mnemonic, *operands;
  uint32_t address;
};

void expect_texts(const TextCase *cases, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const TextCase &c = cases[k];
    Split s = thumb_split(c.word, c.address ? c.address : 0x8000);
    EXPECT_EQ(s.mnemonic, c.mnemonic) << std::hex << c.word;
    EXPECT_EQ(s.operands, c.operands) << std::hex << c.word;
  }
}

TEST(ThumbText, SixteenBitKinds) {
  FakeDebugger dbg;
  ScopedDecoder scope(&dbg);
  const TextCase cases[] = {
      {0x0008, "MOVS", "R0, R1", 0},         // 51: LSLS by 0 is a move
      {0x0088, "LSLS", "R0, R1, 2", 0},      // 51
      {0x0808, "LSRS", "R0, R1, 32", 0},     // 51: LSR by 0 means 32
      {0x1888, "ADDS", "R0, R1, R2", 0},     // 52
      {0x1a88, "SUBS", "R0, R1, R2", 0},     // 52
      {0x2a07, "CMP", "R2, 7", 0},           // 53
      {0x1c08, "MOVS", "R0, R1", 0},         // 70: ADDS of 0
      {0x1e08, "SUBS", "R0, R1, 0", 0},      // 70: SUBS of 0 keeps it
      {0x1cc8, "ADDS", "R0, R1, 3", 0},      // 70
      {0x4088, "LSLS", "R0, R1", 0},         // 54: shift by register
      {0x4348, "MULS", "R0, R1", 0},         // 54
      {0x4248, "NEGS", "R0, R1", 0},         // 54
      {0x44c8, "ADD", "R8, R9", 0},          // 55
      {0x45d1, "CMP", "R9, R10", 0},         // 55
      {0x4608, "CPY", "R0, R1", 0},          // 77: MOV between low registers
      {0x46c0, "NOP", "", 0},                // 73: MOV R8, R8
      {0x4648, "MOV", "R0, R9", 0},          // 55
      {0x4770, "BX", "LR", 0},               // 55
      {0x4798, "BLX", "R3", 0},              // 55
      {0x5888, "LDR", "R0,[R1,R2]", 0},      // 57
      {0x5688, "LDRSB", "R0,[R1,R2]", 0},    // 58
      {0x6848, "LDR", "R0,[R1,4]", 0},       // 59: words scaled by 4
      {0x7848, "LDRB", "R0,[R1,1]", 0},      // 59: bytes not scaled
      {0x8848, "LDRH", "R0,[R1,2]", 0},      // 60
      {0x9d01, "LDR", "R5,[SP,4]", 0},       // 61
      {0xa801, "ADD", "R0, SP, 4", 0},       // 62
      {0xa001, "ADD", "R0, PC, 2", 0x8002},  // 62: PC aligned down at an odd halfword
      {0xb07f, "ADD", "SP, SP, 508", 0},     // 63
      {0xb083, "SUB", "SP, SP, 12", 0},      // 63
      {0xb510, "PUSH", "{R4,LR}", 0},        // 64: LR last
      {0xbd10, "POP", "{R4,PC}", 0},         // 64: PC last
      {0xc803, "LDMIA", "R0, {R0,R1}", 0},   // 65: base in the list, no "!"
      {0xc90c, "LDMIA", "R1!, {R2,R3}", 0},  // 65
      {0xc001, "STMIA", "R0!, {R0}", 0},     // 65: STMIA always "!"
      {0xbe0b, "BKPT", "11", 0},             // 67
      {0xde01, "UDF", "1", 0},               // 67: condition field 14
      {0xdfff, "SWI", "255", 0},             // 67: condition field 15
      {0xbabf, "HLT", "63", 0},              // 82
      {0xba48, "REV16", "R0, R1", 0},        // 77
      {0xb2c8, "UEXT8", "R0, R1", 0},        // 77
      {0xb672, "CPSID", "i", 0},             // 78
      {0xb667, "CPSIE", "aif", 0},           // 78
      {0xb658, "SETEND", "BE", 0},           // 79
      {0xbf10, "YIELD", "", 0},              // 73
      {0xbf50, "SEVL", "", 0},               // 73
      {0xbf70, "NOP", "", 0},                // 73: hints above 5
  };
  expect_texts(cases, sizeof cases / sizeof cases[0]);
}

TEST(ThumbText, BranchesAndLiteralsNameTheirTargets) {
  FakeDebugger dbg;
  ScopedDecoder scope(&dbg);
  const TextCase cases[] = {
      {0xd0fe, "BEQ", "0xfffffffc(sym_8000)", 0},           // 66: a branch to itself
      {0xdc02, "BGT", "0x4(sym_8008)", 0},                  // 66
      {0xe7fe, "B", "0xfffffffc(sym_8000)", 0},             // 68
      {0xb108, "CBZ", "R0, 0x2(sym_8006)", 0},              // 80
      {0xbb18, "CBNZ", "R0, 0x46(sym_804a)", 0},            // 80: bit 9 adds 64
      {0xf800f000, "BL", "0x0(sym_8004)", 0},               // 69
      {0xfffff7ff, "BL", "0xfffffffe(sym_8002)", 0},        // 69: backwards
      {0xe800f000, "BLX", "0xfffffffe(sym_8004)", 0x8002},  // 69: aligned target
      {0x4801, "LDR", "R0,[PC,4](sym_8008)", 0x8002},       // 56: base Align(PC, 4)
      {0x8000f000, "BEQ", "0x0(sym_8004)", 0},              // 125
      {0xaffef4ff, "BCC", "0xfffffffc(sym_8000)", 0},       // 125: cond 3, backwards
      {0xb800f000, "B", "0x0(sym_8004)", 0},                // 143
  };
  expect_texts(cases, sizeof cases / sizeof cases[0]);
  thumb_disassemble(0x8000, 0, nullptr, 0xaffef4ff);
  EXPECT_EQ(armDecodedInst.cond, 3);
  EXPECT_EQ(armDecodedInst.rd, (uint32_t)-4);
}

TEST(ThumbText, FetchModeWithoutOpcodeColumnPrintsRelativeBranches) {
  FakeDebugger dbg;
  dbg.memory[0x1000] = 0xf000d0fe;  // BEQ to itself, then the first half of a BL
  dbg.memory[0x1004] = 0x0000f800;
  ScopedDecoder scope(&dbg, 0, false, 0, ARM_MODE_FETCH);
  EXPECT_EQ(thumb_text(0, 0x1000), "BEQ            . + 0x0");
  EXPECT_EQ(armDecodedInst.length, 2u);
  EXPECT_EQ(thumb_text(0, 0x1002), "BL             . + 0x4");
  EXPECT_EQ(armDecodedInst.length, 4u);
  ScopedDecoder column(&dbg, 0, false, 1, ARM_MODE_FETCH);
  EXPECT_EQ(thumb_text(0, 0x1000), "    d0fe   BEQ            0xfffffffc(sym_1000)");
  EXPECT_EQ(thumb_text(0, 0x1002), "f000f800   BL             0x0(sym_1006)");
}

// Routes every fetch-mode address to the Thumb decoder while it lives.
struct ScopedThumbEverywhere {
  ArmThumbRoute saved = armThumbRoute;
  ScopedThumbEverywhere() {
    armThumbRoute.isThumbAt = [](uint32_t) { return true; };
  }
  ~ScopedThumbEverywhere() { armThumbRoute = saved; }
};

TEST(ThumbText, A32FetchModeHandsThumbAddressesToTheThumbDecoder) {
  FakeDebugger dbg;
  dbg.memory[0x1000] = 0x47704608;
  ScopedDecoder scope(&dbg, 0, false, 0, ARM_MODE_FETCH);
  ScopedThumbEverywhere route;
  char buf[64];
  ArmOut out = arm_out_make(buf, sizeof buf);
  EXPECT_EQ(arm_disassemble(0x1002, 1, &out, 0), 2);
  EXPECT_STREQ(buf, "BX             LR");
  EXPECT_TRUE(armDecodedInst.thumb);
}

TEST(ThumbText, UnreadableHalfwords) {
  FakeDebugger dbg;
  dbg.memory[0x1000] = 0xf0000000;  // a 32-bit first halfword at 0x1002, nothing after it
  ScopedDecoder scope(&dbg, 0, false, 0, ARM_MODE_FETCH);
  EXPECT_EQ(thumb_text(0, 0x1002), ".data.h        0xf000");
  EXPECT_EQ(armDecodedInst.length, 2u);
  EXPECT_EQ(armDecodedInst.instClass, (uint32_t)ARM_CLASS_UNKNOWN);
  EXPECT_EQ(thumb_text(0, 0x3000), "SWI            255");  // an unreadable first halfword
  EXPECT_EQ(thumb_fetch_halfword(0x3000), 0xdfffu);
  ScopedDecoder column(&dbg, 0, false, 1, ARM_MODE_FETCH);
  EXPECT_EQ(thumb_text(0, 0x1002), "    f000   .data.h        0xf000");
}

TEST(ThumbText, ItBlocks) {
  FakeDebugger dbg;
  ScopedDecoder scope(&dbg);
  const TextCase cases[] = {
      {0xbf08, "IT", "EQ", 0},   // mask 8
      {0xbf0c, "ITE", "EQ", 0},  // first condition EQ, mask 12
      {0xbf1c, "ITT", "NE", 0},  // first condition NE: the mask reads inverted
      {0xbf14, "ITE", "NE", 0},   {0xbfc6, "ITTE", "GT", 0},
      {0xbfd7, "ITETT", "LE", 0}, {0xbf00, "NOP", "", 0},  // mask 0: a hint
  };
  expect_texts(cases, sizeof cases / sizeof cases[0]);
  thumb_disassemble(0x8000, 0, nullptr, 0xbfd7);
  EXPECT_EQ(armDecodedInst.instClass, (uint32_t)ARM_CLASS_IT);
  EXPECT_EQ(armDecodedInst.rd, 7u);
  EXPECT_EQ(armDecodedInst.rn, 13u);
  // A governed instruction decodes on its own, unconditional and without a suffix.
  EXPECT_EQ(thumb_split(0x4608).mnemonic, "CPY");
  EXPECT_EQ(armDecodedInst.cond, 14);
}

TEST(ThumbText, ThirtyTwoBitKinds) {
  FakeDebugger dbg;
  ScopedDecoder scope(&dbg);
  const TextCase cases[] = {
      {0x0102f101, "ADD", "R1, R1, 2", 0},                             // 100
      {0x4f7ff1b0, "CMP", "R0, 0xff000000", 0},                        // 102 (ThumbExpandImm)
      {0x0001f04f, "MOV", "R0, 1", 0},                                 // 101: ORR with Rn 15
      {0x0001f06f, "MVN", "R0, 1", 0},                                 // 101: ORN with Rn 15
      {0x0008f20f, "ADDW", "R0, PC, 6", 0x8002},                       // 103: 2 smaller at an odd halfword
      {0x0008f2af, "SUBW", "R0, PC, 10", 0x8002},                      // 103: 2 larger
      {0x60eff64b, "MOVW", "R0, 0xbeef", 0},                           // 104
      {0x2249f341, "SBFX", "R2, R1, 9, 10", 0},                        // 105
      {0x1008f301, "SSAT", "R0, 9, R1, LSL 4", 0},                     // 106
      {0x0248f3a4, "USAT", "R2, 8, R4, ASR 1", 0},                     // 106
      {0x0407f325, "SSAT16", "R4, 8, R5", 0},                          // 107
      {0x240bf365, "BFI", "R4, R5, 8, 4", 0},                          // 108
      {0x0fc2ea11, "TST", "R1, R2, LSL 3", 0},                         // 112: AND with Rd 15
      {0x0003ea41, "ORR", "R0, R1, R3", 0},                            // 110
      {0x0030ea4f, "MOV", "R0, R0, RRX 1", 0},                         // 111: ROR 0 is RRX
      {0x0002fa01, "LSL", "R0, R1, R2", 0},                            // 114
      {0x00b2fa01, "SXTAH", "R0, R1, R2, ROR 24", 0},                  // 115
      {0xf081fa5f, "UXTB", "R0, R1", 0},                               // 116
      {0xf002fa81, "SADD8", "R0, R1, R2", 0},                          // 117
      {0xf081fa82, "QADD", "R0, R1, R2", 0},                           // 118: operands Rd, Rm, Rn
      {0xf081fab1, "CLZ", "R0, R1", 0},                                // 119
      {0x3102fb00, "MLA", "R1, R0, R2, R3", 0},                        // 120
      {0xf002fb01, "MUL", "R0, R1, R2", 0},                            // 121
      {0x0102fb83, "SMULL", "R0, R1, R3, R2", 0},                      // 122
      {0xf013e8d2, "TBH", "[R2, R3, LSL 1]", 0},                       // 124
      {0xf001e8d0, "TBB", "[R0, R1]", 0},                              // 124
      {0x8010f3ef, "MRS", "R0, CPSR", 0},                              // 126 on an A-profile core
      {0x8800f380, "MSR", "CPSR_f, R0", 0},                            // 127
      {0x8773f3af, "CPSID", "if, Supervisor", 0},                      // 128: flags, comma, mode
      {0x8110f3af, "CPS", "User", 0},                                  // 128
      {0x8f00f3c0, "BXJ", "R0", 0},                                    // 129
      {0x8f04f3de, "SUBS", "PC, LR, 4", 0},                            // 130
      {0x1c04f851, "LDR", "R1, [R1,-4]", 0},                           // 135: 8-bit offset
      {0x4b04f855, "LDR", "R4, [R5],4", 0},                            // 135: post-indexed
      {0x0e04f851, "LDRT", "R0, [R1,4]", 0},                           // 135: unprivileged
      {0x0022f851, "LDR", "R0, [R1,R2,LSL 2]", 0},                     // 135: register offset
      {0x0008f85f, "LDR", "R0, [PC,-8](sym_7ffc)", 0},                 // 135: literal, U clear
      {0xf004f890, "PLD", "[R0,4]", 0},                                // 136
      {0xc000e890, "LDMIA", "R0, {LR,PC}", 0},                         // 139
      {0x4ff0e92d, "STMDB", "SP!, {R4,R5,R6,R7,R8,R9,R10,FP,LR}", 0},  // 139
      {0xe81ee990, "RFEIA", "R0", 0},                                  // 137
      {0xc013e82d, "SRSDB", "Supervisor!", 0},                         // 138
      {0x0102e972, "LDRD", "R0, R1, [R2,-8]!", 0},                     // 140
      {0x0f01e851, "LDREX", "R0, [R1,4]", 0},                          // 141
      {0x3200e844, "STREX", "R2, R3, [R4]", 0},                        // 142
      {0x8000f7f1, "SMI", "0x1", 0},                                   // 144
      {0x0f4fe8d1, "LDREXB", "R0, [R1]", 0},                           // 145
      {0x017fe8d2, "LDREXD", "R0, R1, [R2]", 0},                       // 146
      {0x3f52e8c4, "STREXH", "R2, R3, [R4]", 0},                       // 147
      {0x3475e8c6, "STREXD", "R5, R3, R4, [R6]", 0},                   // 148
      {0x8f5bf3bf, "DMB", "ISH", 0},                                   // 152
      {0x80f5f3af, "DBG", "0x5", 0},                                   // 153
      {0x8234f7e1, "HVC", "0x1234", 0},                                // 155
      {0x8330f381, "MSR", "sp_svc, R1", 0},                            // 157
      {0x8020f3e0, "MRS", "R0, r8_usr", 0},                            // 156
      {0xf0c0e841, "TTAT", "R0, R1", 0},                               // 158
      {0xf08ae841, "TTA", "R0, R1", 0},                                // 158
      {0x8014f3af, "CSDB", "", 0},                                     // 73
      {0x8001f78f, "DCPS1", "", 0},                                    // 73
  };
  expect_texts(cases, sizeof cases / sizeof cases[0]);
}

TEST(ThumbExpandImm, PatternsAndRotations) {
  struct Case {
    uint32_t imm12, value;
  } cases[] = {{0x0ab, 0xab},       {0x1ab, 0x00ab00ab}, {0x2ab, 0xab00ab00},
               {0x3ab, 0xabababab}, {0x400, 0x80000000}, {0x47f, 0xff000000},
               {0x4ff, 0x7f800000}, {0xfff, 0x000001fe}, {0x800, 0x00800000}};
  for (const Case &c : cases)
    EXPECT_EQ(thumb_expand_imm(c.imm12), c.value) << std::hex << c.imm12;
}

TEST(ThumbText, UnrecognisedThirtyTwoBitEncodings) {
  FakeDebugger dbg;
  ScopedDecoder scope(&dbg);
  for (uint32_t word : {0x8200f3afu, 0x8000f78fu, 0x8070f3bfu, 0x0000eaa1u}) {
    EXPECT_EQ(thumb_split(word).mnemonic, ".data.h") << std::hex << word;
    EXPECT_EQ(armDecodedInst.length, 4u);
    EXPECT_EQ(armDecodedInst.instClass, (uint32_t)ARM_CLASS_UNKNOWN);
  }
  EXPECT_EQ(thumb_text(0x8200f3af), ".data.h        0x8200f3af");
}

TEST(ThumbText, SpecialRegistersOfMProfileCores) {
  FakeDebugger dbg;
  struct Case {
    uint32_t core, sysm;
    const char *name;
  } cases[] = {
      {12, 0, "APSR"},         {12, 3, "XPSR"},       {12, 8, "MSP"},      {12, 9, "PSP"},
      {12, 10, "unknown"},     {12, 11, "unknown"},   {12, 16, "PRIMASK"}, {12, 17, "BASEPRI"},
      {13, 18, "BASEPRI_MAX"}, {13, 19, "FAULTMASK"}, {13, 20, "CONTROL"}, {13, 21, "unknown"},
      {50, 10, "MSPLIM"},      {50, 11, "PSPLIM"},    {49, 16, "PRIMASK"}, {54, 20, "CONTROL"},
      {50, 12, "unknown"},     {50, 0x40, "unknown"},
  };
  for (const Case &c : cases) {
    ScopedDecoder scope(&dbg, c.core);
    EXPECT_EQ(thumb_split(0x8000f3ef | c.sysm << 16).operands, std::string("R0, ") + c.name)
        << c.core << " " << c.sysm;
    EXPECT_EQ(armDecodedInst.instClass, (uint32_t)ARM_CLASS_MRS_M);
    EXPECT_EQ(thumb_split(0x8800f380 | c.sysm << 16).operands, std::string(c.name) + ", R0");
    EXPECT_EQ(armDecodedInst.instClass, (uint32_t)ARM_CLASS_MSR_M);
  }
  ScopedDecoder aProfile(&dbg, 17);
  EXPECT_EQ(thumb_split(0x8010f3ef).operands, "R0, CPSR");
  EXPECT_EQ(thumb_split(0x8010f3ff).operands, "R0, SPSR");
  EXPECT_EQ(armDecodedInst.instClass, (uint32_t)ARM_CLASS_MRS);
}

TEST(ThumbText, CoprocessorWordsGoThroughTheA32Printer) {
  FakeDebugger dbg;
  ScopedDecoder scope(&dbg);
  Split vadd = thumb_split(0x0a81ee30);  // vadd.f32 s0, s1, s2
  EXPECT_EQ(vadd.operands, "S0, S1, S2");
  EXPECT_EQ(armDecodedInst.instClass, (uint32_t)ARM_CLASS_FADDS);
  EXPECT_TRUE(armDecodedInst.thumb);
  EXPECT_EQ(armDecodedInst.length, 4u);
  EXPECT_EQ(armDecodedInst.address, 0x8000u);
  {
    ScopedDecoder shortColumn(&dbg, 7);  // A32 column 10, Thumb column 8
    EXPECT_EQ(thumb_text(0x0a81ee30), "FADDS   S0, S1, S2");
  }
  // MCR2 to coprocessor 15: an MCR whose condition reads NV.
  thumb_split(0x0fbafe07);
  EXPECT_EQ(armDecodedInst.instClass, (uint32_t)ARM_CLASS_MCR);
  EXPECT_EQ(armDecodedInst.cond, 15);
  EXPECT_NE(std::string(armDecodedInst.mnemonic).find("NV"), std::string::npos) << armDecodedInst.mnemonic;
  EXPECT_EQ(thumb_text(0x0d40ef22), "NEON dataop    0xef220d40");  // vadd.f32 q0, q1, q2: classified only
  EXPECT_EQ(armDecodedInst.format, (uint32_t)ARM_FMT_CDP);
  EXPECT_EQ(thumb_text(0x0a8df960), "NEON ld/st     0xf9600a8d");
  EXPECT_EQ(armDecodedInst.rn, 0u);
  EXPECT_TRUE(armDecodedInst.writeBack);
}

TEST(ThumbRecord, FieldsTheUnwinderReads) {
  FakeDebugger dbg;
  ScopedDecoder scope(&dbg, 0, false, 0, ARM_MODE_DECODE_ONLY);
  const ArmDecodedInst &r = armDecodedInst;
  thumb_disassemble(0x8000, 0, nullptr, 0xb5f0);  // push {r4-r7, lr}
  EXPECT_EQ(r.instClass, (uint32_t)ARM_CLASS_STM);
  EXPECT_EQ(r.rd, 13u);
  EXPECT_EQ(r.rn, 0x40f0u);
  EXPECT_TRUE(r.writeBack && r.preIndex && !r.addOffset && r.thumb);
  EXPECT_EQ(r.cond, 14);
  thumb_disassemble(0x8000, 0, nullptr, 0xbdf0);  // pop {r4-r7, pc}
  EXPECT_EQ(r.rn, 0x80f0u);
  EXPECT_TRUE(r.writeBack && r.addOffset);
  thumb_disassemble(0x8000, 0, nullptr, 0xb082);  // sub sp, #8
  EXPECT_EQ(r.instClass, (uint32_t)ARM_CLASS_SUB);
  EXPECT_EQ(r.rd, 13u);
  EXPECT_EQ(r.rm, 8u);
  EXPECT_FALSE(r.regOffset);
  thumb_disassemble(0x8000, 0, nullptr, 0x4ff0e92d);  // push.w {r4-r11, lr}
  EXPECT_EQ(r.instClass, (uint32_t)ARM_CLASS_STM);
  EXPECT_EQ(r.rd, 13u);
  EXPECT_EQ(r.rn, 0x4ff0u);
  EXPECT_TRUE(r.writeBack && r.preIndex && !r.addOffset);
  thumb_disassemble(0x8000, 0, nullptr, 0xbd04f84d);  // str r11, [sp, #-4]!
  EXPECT_EQ(r.instClass, (uint32_t)ARM_CLASS_STR);
  EXPECT_EQ(r.rd, 11u);
  EXPECT_EQ(r.rn, 13u);
  EXPECT_EQ(r.rm, 4u);
  EXPECT_TRUE(r.preIndex && r.writeBack && !r.addOffset);
  thumb_disassemble(0x8000, 0, nullptr, 0x4770);  // bx lr
  EXPECT_EQ(r.instClass, (uint32_t)ARM_CLASS_BX);
  EXPECT_EQ(r.rd, 14u);
  EXPECT_EQ(r.rm, 14u);
  thumb_disassemble(0x8000, 0, nullptr, 0xfffef7ff);  // bl to itself
  EXPECT_EQ(r.instClass, (uint32_t)ARM_CLASS_BL);
  EXPECT_EQ(r.rd, (uint32_t)-4);
  EXPECT_EQ(r.length, 4u);
  EXPECT_EQ(r.address, 0x8000u);
}

std::string libraryText;
const char *fake_library(uint32_t, const uint8_t *bytes, uint32_t) {
  static char buf[64];
  snprintf(buf, sizeof buf, libraryText.c_str(), bytes[0], bytes[1], bytes[2], bytes[3]);
  return buf;
}

TEST(ThumbLibrary, SwitchOnTakesTheLibraryText) {
  FakeDebugger dbg;
  dbg.symbolFallback = false;
  dbg.symbols[0x8008] = "lit";
  ScopedDecoder scope(&dbg, 0, true);
  // No library: the mnemonic and the instruction with its first halfword high.
  EXPECT_EQ(thumb_text(0x1c48), "ADDS           0x1c480000");
  EXPECT_EQ(thumb_text(0xf800f000), "BL             0xf000f800");
  EXPECT_EQ(armDecodedInst.rd, 0u);  // the record is filled all the same
  EXPECT_EQ(thumb_text(0x8200f3af), "xxx            0xf3af8200");
  // The library receives the halfwords in memory order; literal loads name their symbol.
  armCpuInfoTextFn = fake_library;
  libraryText = "op %02x%02x %02x%02x";
  EXPECT_EQ(thumb_text(0x1c48), "OP              481C 0000");
  EXPECT_EQ(thumb_text(0x1004f851), "OP              51F8 0410");
  libraryText = "ldr r0, [pc, #4]";
  EXPECT_EQ(thumb_text(0x4801, 0x8002), "LDR             R0, [PC, #4] (lit)");
  EXPECT_EQ(thumb_text(0x0004f8df, 0x8002), "LDR             R0, [PC, #4] (lit)");  // Align(PC, 4) + 4
}

}  // namespace
