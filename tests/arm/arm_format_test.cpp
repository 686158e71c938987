// Reference texts of the A32 operand formats with the table printer (library switch off), grouped
// by format, plus the opcode column, the core-dependent column and rows, and the annotations that
// come through the debugger seam.
#include <gtest/gtest.h>

#include <string>

#include "arm/arm_class.h"
#include "arm/arm_decode.h"
#include "arm/arm_operands.h"
#include "arm_fixture.h"

namespace {

// Decodes fixed A32 instruction words and compares each whole printed line, spaces included, with
// its reference text. Tables of word and text go through expect_texts, which installs a fake
// debugger with three symbols and the requested core number, then prints every word with arm_text
// at its default address 0x8000. Tests that need register names, the opcode column or the decoded
// record build their own FakeDebugger and ScopedDecoder instead. The record is the global
// armDecodedInst, so checks on it must come directly after the decode they refer to.
struct TextCase {
  uint32_t word;
  const char *text;  // the whole line, mnemonic column of 15 (core 0)
};

// Runs n cases on one core and under one debugger set-up. The core picks both the instruction rows
// and the mnemonic column width, so the spacing in a table is valid only for the core it is run
// with.
void expect_texts(const TextCase *cases, size_t n, uint32_t core = 0) {
  FakeDebugger dbg;
  // With the fallback on, an address without a symbol would print as "sym_801a". Turning it off
  // makes SbFNearest return null, which is how the table can expect the plain address in "BLX
  // 0x12(0x801a)".
  dbg.symbolFallback = false;
  // An A32 instruction sees PC as its own address plus 8, so these keys are targets relative to
  // 0x8008: offset 0x10 reaches 0x8018 "lit", offset -0x10 reaches 0x7ff8 "back" and offset 0
  // reaches 0x8008 "here".
  dbg.symbols[0x8000 + 8 + 0x10] = "lit";
  dbg.symbols[0x8000 + 8 - 0x10] = "back";
  dbg.symbols[0x8000 + 8] = "here";
  // Declared after dbg on purpose of lifetime: locals are destroyed in reverse order, so the
  // previous debugger is back in place before dbg disappears.
  ScopedDecoder scope(&dbg, core);
  // EXPECT lets the loop go on after a mismatch, and the streamed hex word tells which row failed.
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(arm_text(cases[i].word), cases[i].text) << std::hex << cases[i].word;
}

// The shift amount is bits 11 to 7: 0xe0910102 holds 2 there, hence LSL 2. An immediate is an
// 8-bit value rotated right by twice the 4-bit field above it. In 0xe3a00164 that is 0x64 rotated
// by 2, and since the two low bits of 100 are clear the result prints as 25. In 0xe3a00f01 the
// rotation by 30 would push the set bit 0 round the word, so value and rotation print separately.
// Plain values up to 100 print in decimal and 0x65 prints in hex.
TEST(A32Format, DataProcessingOperands) {
  static const TextCase cases[] = {
      {0xe0810002, "ADD            R0, R1, R2"},
      {0xe0910102, "ADDS           R0, R1, R2, LSL 2"},
      {0xe0810022, "ADD            R0, R1, R2, LSR 32"},  // LSR 0 reads as LSR 32
      {0xe0810042, "ADD            R0, R1, R2, ASR 32"},
      {0xe0810062, "ADD            R0, R1, R2, RRX 1"},  // ROR 0 reads as RRX 1
      {0xe0810312, "ADD            R0, R1, R2, LSL R3"},
      {0x10432e74, "SUBNE          R2, R3, R4, ROR LR"},
      {0xe28104ff, "ADD            R0, R1, 0xff, ror 8"},  // imm8 low bits set: unrotated form
      {0xe3a00104, "MOV            R0, 1"},                // imm8 4 ror 2 reads as the value
      {0xe3a00f01, "MOV            R0, 1, ror 30"},
      {0xe3a00164, "MOV            R0, 25"},
      {0xe3a00065, "MOV            R0, 0x65"},
      {0xe3a00064, "MOV            R0, 100"},
      {0xe1a01002, "MOV            R1, R2"},
      {0xe1e0c00d, "MVN            IP, SP"},
      {0xe3500000, "CMP            R0, 0"},
      {0xe15f000e, "CMP            PC, LR"},
      {0xe33ff001, "TEQp           PC, 1"},
      {0x033ff001, "TEQEQp         PC, 1"},
      {0xe3303001, ".word          0xe3303001"},  // Rd neither 0 nor 15
      {0xe1a00000, "NOP            "},
      {0x00000000, "NOP            "},
  };
  // A mnemonic without operands is still padded to the column, so the two NOP texts end in twelve
  // spaces and must keep them.
  expect_texts(cases, sizeof cases / sizeof cases[0]);
}

// The number printed is the byte offset from PC, and the target's symbol follows in parentheses.
// For 0xebfffffc the 24-bit field is -4, times 4 gives -16, and 0x8008 - 16 is 0x7ff8, "back". For
// 0xfb000004 the offset is 0x10 + 2, so the target is 0x801a. Branches through a register have no
// known target and show no symbol.
TEST(A32Format, BranchesAndSymbols) {
  static const TextCase cases[] = {
      {0xea000004, "B              0x10(lit)"},
      {0xebfffffc, "BL             0xfffffff0(back)"},
      {0x0a000000, "BEQ            0x0(here)"},
      {0xfb000004, "BLX            0x12(0x801a)"},  // H bit adds 2; no symbol: the address
      {0xe12fff1e, "BX             LR"},
      {0xe12fff33, "BLX            R3"},
      {0xe12fff2e, "BXJ            LR"},
  };
  expect_texts(cases, sizeof cases / sizeof cases[0]);
}

// A symbol is expected only for a PC base with an immediate offset: 0xe59f0010 addresses 0x8008 +
// 16 = 0x8018, "lit". The halfword forms split their immediate into two nibbles: 0xe15f01d0 has 1
// and 0, so 16, and its clear add bit makes it -16, "back". "!" marks pre-indexed write-back,
// while an offset after the bracket is post-indexed. Doubleword exclusives name both registers of
// the pair, whereas LDRD names just the first.
TEST(A32Format, LoadStoreAndMemoryOperands) {
  static const TextCase cases[] = {
      {0xe5910004, "LDR            R0,[R1,4]"},
      {0xe5110004, "LDR            R0,[R1,-4]"},
      {0xe5b10004, "LDR            R0,[R1,4]!"},
      {0xe4910100, "LDR            R0,[R1],0x100"},
      {0xe7910102, "LDR            R0,[R1,R2,LSL 2]"},
      {0xe7310102, "LDR            R0,[R1,-R2,LSL 2]!"},
      {0xe5d10000, "LDRB           R0,[R1]"},
      {0xe4e10001, "STRBT          R0,[R1],1"},
      {0xe59f0010, "LDR            R0,[PC,16](lit)"},
      {0xe51f0010, "LDR            R0,[PC,-16](back)"},
      {0xe79f0002, "LDR            R0,[PC,R2]"},  // register offset: no symbol
      {0xe1c100d0, "LDRD           R0,[R1]"},
      {0xe1d100b2, "LDRH           R0,[R1,2]"},
      {0xe19100b2, "LDRH           R0,[R1,R2]"},
      {0xe15f01d0, "LDRSB          R0,[PC,-16](back)"},
      {0xe19f00f2, "LDRSH          R0,[PC,R2]"},  // register offset: no symbol
      {0xe0f100b2, "LDRHT          R0,[R1],2"},
      {0xf5d1f004, "PLD            [R1,4]"},
      {0xf5dff010, "PLD            [PC,16](lit)"},
      {0xf7dff002, "PLD            [PC,R2]"},  // register offset: no symbol
      {0xf591f000, "PLDW           [R1]"},
      {0xf4d1f000, "PLI            [R1]"},
      {0xe92d4010, "STMDB          SP!, {R4,LR}"},
      {0xe8bd8010, "LDMIA          SP!, {R4,PC}"},
      {0xe8f00003, "LDMIA          R0!, {R0,R1}^"},
      {0xe1010092, "SWP            R0,R2,[R1]"},
      {0xe1410092, "SWPB           R0,R2,[R1]"},
      {0xe1910f9f, "LDREX          R0, [R1]"},
      {0xe1b12f9f, "LDREXD         R2, R3, [R1]"},
      {0xe1810f92, "STREX          R0, R2, [R1]"},
      {0xe1a10f92, "STREXD         R0, R2, R3, [R1]"},
      {0xe1910c9f, "LDA            R0, [R1]"},
      {0xe181fc90, "STL            R0, [R1]"},
      {0xe1d10c9f, "LDAB           R0, [R1]"},
      {0xe1b10e9f, "LDAEXD         R0, R1, [R1]"},
  };
  expect_texts(cases, sizeof cases / sizeof cases[0]);
}

// Operands are printed in assembler order, not in field order. MUL keeps its destination in bits
// 19 to 16, and UMULL prints the low result register, bits 15 to 12, before the high one. An
// accumulate field of 15 drops the last operand, as in 0xe700f231, which reads SMUADX. UDF joins
// bits 19 to 8 with bits 3 to 0: 0x100 and 2 make 0x1002, or 4098. Several formats end in a space,
// which belongs to the expected text.
TEST(A32Format, MultipliesAndDsp) {
  static const TextCase cases[] = {
      {0xe0000291, "MUL            R0, R1, R2"},
      {0xe0303291, "MLAS           R0, R1, R2, R3"},
      {0xe0603291, "MLS            R0, R1, R2, R3"},
      {0xe0810392, "UMULL          R0, R1, R2, R3 "},
      {0xe0e10392, "SMLAL          R0, R1, R2, R3 "},
      {0xe1410382, "SMLALBB        R0, R1, R2, R3 "},
      {0xe0410392, "UMAAL          R0, R1, R2, R3"},
      {0xe1030281, "SMLABB         R3, R1, R2, R0 "},
      {0xe12302c1, "SMLAWT         R3, R1, R2, R0 "},
      {0xe16300a1, "SMULTB         R3, R1, R0 "},
      {0xe12300a1, "SMULWB         R3, R1, R0 "},
      {0xe1020051, "QADD           R0, R1, R2 "},
      {0xe1620051, "QDSUB          R0, R1, R2 "},
      {0xe16f0f11, "CLZ            R0, R1 "},
      {0xe6ff0f31, "RBIT           R0, R1 "},
      {0xe7000211, "SMLAD          R0, R1, R2, R0"},
      {0xe700f231, "SMUADX         R0, R1, R2"},
      {0xe7510231, "SMMLAR         R1, R1, R2, R0"},
      {0xe7410332, "SMLALDX        R0, R1, R2, R3"},
      {0xe7810312, "USADA8         R1, R2, R3, R0"},
      {0xe78100f2, "UDF            4098"},
      {0xe711f211, "SDIV           R1, R1, R2 "},
  };
  expect_texts(cases, sizeof cases / sizeof cases[0]);
}

// Many fields are stored in another form than they are printed. SSAT holds its width less one, so
// a field of 1 prints 2, while USAT prints the field as it is. UBFX also holds width less one. BFI
// holds the top bit: 0xe7c70291 has top 7 and low 5, so the width is 7 - 5 + 1 = 3. SXTB's
// rotation field counts bytes, so 1 prints ROR 8. MOVW joins nibble 1 and 0x234 into 0x1234.
TEST(A32Format, MediaInstructions) {
  static const TextCase cases[] = {
      {0xe6112f12, "SADD16         R2, R1, R2"},
      {0xe6612f92, "UQADD8         R2, R1, R2"},
      {0xe6812fb2, "SEL            R2, R1, R2"},
      {0xe6af0471, "SXTB           R0, R1, ROR 8"},
      {0xe6ef0071, "UXTB           R0, R1"},
      {0xe6b10c72, "SXTAH          R0, R1, R2, ROR 24"},
      {0xe6a10012, "SSAT           R0, 2, R2"},
      {0xe6e100d2, "USAT           R0, 1, R2, ASR 1"},
      {0xe6e10052, "USAT           R0, 1, R2, ASR 32"},
      {0xe6a10f32, "SSAT16         R0, 2, R2"},
      {0xe6810112, "PKHBT          R0, R1, R2, LSL 2"},
      {0xe6810052, "PKHTB          R0, R1, R2, ASR 32"},
      {0xe6bf0fb1, "REV16          R0, R1"},
      {0xe7e10052, "UBFX           R0, R2, 0, 2"},
      {0xe7c70291, "BFI            R0, R1, 5, 3"},
      {0xe7c7029f, "BFC            R0, 5, 3"},
      {0xe3010234, "MOVW           R0, 0x1234"},
      {0xe34f0fff, "MOVT           R0, 0xffff"},
      {0xe7f000f0, "UDF            0"},
  };
  expect_texts(cases, sizeof cases / sizeof cases[0]);
}

// The MSR immediate is rotated like a data-processing one: 0xe328f20f turns 0x0f right by 4 into
// 0xf0000000. BKPT joins 0xfff and 0xf into 65535. LDC scales its offset by 4, so a field of 4
// prints 16, and it gets no symbol even though 0x8008 + 16 is where "lit" lies. Mode numbers
// without a name, such as 5 in 0xf9ed0505, print as illegal.
TEST(A32Format, SystemInstructions) {
  static const TextCase cases[] = {
      {0xef000011, "SWI            17"},
      {0xff123456, "SWINV          0x123456"},
      {0xe1200070, "BKPT           0"},
      {0xe12fff7f, "BKPT           65535"},
      {0xe1000070, "HLT            0"},
      {0xe1600071, "SMI            1"},
      {0xe14fff7f, "HVC            0xffff"},
      {0xe10f0000, "MRS            R0, CPSR"},
      {0xe14f0000, "MRS            R0, SPSR"},
      {0xe129f001, "MSR            CPSR_cf,R1"},
      {0xe328f20f, "MSR            CPSR_f,0xf0000000"},
      {0xe129f101, "MSR            Bad opcode"},
      {0xe1280201, "MSR            r8_fiq, R1"},
      {0xe10e0300, "MRS            R0, elr_hyp"},
      {0xe14e0200, "MRS            R0, spsr_fiq"},
      {0xe320f003, "WFI            "},
      {0xe320f014, "CSDB           "},
      {0xe320f006, "NOP            "},
      {0xe320f0f5, "DBG            5"},
      {0xe160006e, "ERET           "},
      {0xf57ff01f, "CLREX          "},
      {0xf57ff04f, "DSB            SY"},
      {0xf57ff05b, "DMB            ISH"},
      {0xf57ff063, "ISB            OSH"},
      {0xf1010200, "SETEND         BE"},
      {0xf1010000, "SETEND         LE"},
      {0xf10c00c0, "CPSID          if"},
      {0xf1080100, "CPSIE          a"},
      {0xf10a0100, "CPSIE          a, illegal"},
      {0xf10e0153, "CPSID          af, Supervisor"},
      {0xf1020013, "CPS            Supervisor"},
      {0xf84d0513, "SRSDA          Supervisor"},
      {0xf9ed0505, "SRSIB          illegal!"},
      {0xf8bd0a00, "RFEIA          SP!"},
      {0xee070f15, "MCR            15,0,R0,C7,C5,0"},
      {0xee3010b7, "MRC            0,1,R1,C0,C7,5"},
      {0xee123e45, "CDP            14,1,C3,C2,C5,2"},
      {0xec410f12, "MCRR           15,1,R0,R1,C2"},
      {0xed9f5e04, "LDC            R5,[PC,16]"},
      {0xecf15e01, "LDCL           R5,[R1],4"},
  };
  // Core 12 is needed for the coprocessor 0 word 0xee3010b7 to read as MRC, because cores 0 and 7
  // have accumulator rows for cp0. Its column is 15 wide, as on core 0.
  expect_texts(cases, sizeof cases / sizeof cases[0], 12);
}

// A single register number is the 4-bit field times 2 plus the extra bit; a double is the extra
// bit times 16 plus the field, so 0xee710ba2 gives D16, D17 and D18. Fixed-point conversions store
// the size minus the fraction bits: 0xeeba0a64 holds 9, and 16 - 9 prints 7. Load and store
// multiple count words, so a count of 4 lists two doubles. FCONSTS prints the encoded byte, 0x70
// as 112, not the floating-point value it stands for.
TEST(A32Format, VfpOperands) {
  static const TextCase cases[] = {
      {0xee300a01, "FADDS          S0, S0, S2"},
      {0xee710ba2, "FADDD          D16, D17, D18"},
      {0xeeb00b41, "FCPYD          D0, D1"},
      {0xeeb70ac0, "FCVTDS         D0, S0"},
      {0xeeb70bc0, "FCVTSD         S0, D0"},
      {0xeebd0bc0, "FTOSIZD        S0, D0"},
      {0xeeb80a40, "FUITOS         S0, S0"},
      {0xeeb50a40, "FCMPZS         S0"},
      {0xeeb50b40, "FCMPZD         D0"},
      {0x1eb20a40, "VCVTBNE.F32.F16S0, S0"},  // a full column runs into the operands,
      {0xeeba0a64, "FSHTOS         S0, 7"},
      {0xeebe0be7, "FTOSLD         D0, 17"},
      {0xeeb70a00, "FCONSTS        S0, 112"},
      {0xeef71b00, "FCONSTD        D17, 112"},
      {0xee000a10, "FMSR           S0, R0"},
      {0xee100a90, "FMRS           R0, S1"},
      {0xee000b10, "FMDLR          D0, R0"},
      {0xee300b10, "FMRDH          R0, D0"},
      {0xeee10a10, "FMXR           FPSCR, R0"},
      {0xeef03a10, "FMRX           R3, FPSID"},
      {0xeef33a10, "FMRX           R3, UNKNOWN"},
      {0xeef1fa10, "FMSTAT         "},
      {0xec410b10, "FMDRR          D0, R0, R1"},
      {0xec510b30, "FMRRD          R0, R1, D16"},
      {0xec410a10, "FMSRR          S0, R0, R1"},
      {0xed9f0b02, "FLDD           D0, [PC,8]"},
      {0xed100a01, "FLDS           S0, [R0,-4]"},
      {0xecbd8b04, "FLDMIAD        SP!, {D8,D9}"},
      {0xed2d8b02, "FSTMDBD        SP!, {D8}"},
      {0xec80fa03, "FSTMIAS        R0, {S30,S31,S0}"},  // wraps from 31 to 0
      {0xec800a00, "FSTMIAS        R0, {S0}"},          // a count of 0 prints the first
      {0xeea00b90, "VDUP.32        Q8, R0"},
      {0xee800b10, "VDUP.32        D0, R0"},
      {0xee100b70, "VMOV.S16       R0, D0[1]"},
      {0xee400bb0, "VMOV.8         D16[1], R0"},
      {0xfe800a00, "VMAXNM.F32     S0, S0, S0"},
      {0xfe000b01, "VSELEQ.F64     D0, D0, D1"},
      {0xfeb80a40, "VRINTA.F32     S0, S0"},
      {0xfebc0bc0, "VCVTA.S32.F64  S0, D0"},
      {0xeea00a01, "VFMA.F32       S0, S0, S2"},
  };
  expect_texts(cases, sizeof cases / sizeof cases[0]);
}

TEST(A32Format, CoreDependentRowsAndColumn) {
  // cp0 words: XScale accumulator instructions on cores 0 and 7, coprocessor ones on core 12.
  static const TextCase xscale[] = {
      {0xee201010, "MIA       acc0, R0, R1"},
      {0xee281010, "MIAPH     acc0, R0, R1"},
      {0xee2c1010, "MIABB     acc0, R0, R1"},
      {0xee201030, "MIA       Bad opcode"},
      {0xec410000, "MAR       acc0, R0, R1"},
      {0xec510000, "MRA       R0, R1, acc0"},
      {0xec510001, "MRA       Bad opcode"},
      {0xee30a605, "CDP       6,3,C10,C0,C5,0"},  // cp6 extension rows are not on xscale
  };
  // Core 7 has a mnemonic column of 10, which is why these texts are spaced more tightly than the
  // other tables.
  expect_texts(xscale, sizeof xscale / sizeof xscale[0], 7);
  static const TextCase cortex[] = {
      {0xee201010, "MCR            0,1,R1,C0,C0,0"},
      {0xec410000, "MCRR           0,0,R0,R1,C0"},
      {0xec510000, "MRRC           0,0,R0,R1,C0"},
      {0xed910000, "LDC            R0,[R1]"},
  };
  // 0xee201010, 0xec410000 and 0xec510000 are repeated from the table above: the same bits must
  // now read as MCR, MCRR and MRRC. Each expect_texts call has its own scope, so core 7 is undone
  // before core 12 is set.
  expect_texts(cortex, sizeof cortex / sizeof cortex[0], 12);
  static const TextCase cp6[] = {
      {0xee212604, "UDIV           R2, R1, R4 "},
      {0xee012604, "CMP4X4         R2, R1, R4 "},
      {0xee412644, "AND3           R2, R1, R4, R4+1, 2 "},
      {0xeea126c4, "QADDSUB        R2, R1, R4, R6 "},
  };
  // Core 20 is the one with the cp6 extension rows, and it prints them in the 15-wide column.
  expect_texts(cp6, sizeof cp6 / sizeof cp6[0], 20);
}

TEST(A32Format, NeonWordsAndUnrecognised) {
  static const TextCase cases[] = {
      {0xf2200100, "NEON dataop    0xf2200100"},
      {0xf4a0080d, "NEON ld/st     0xf4a0080d"},
  };
  // No symbols are involved, so the default debugger on core 0 will do. NEON words are only
  // recognised as a group and shown with the raw word, without operands.
  FakeDebugger dbg;
  ScopedDecoder scope(&dbg);
  EXPECT_EQ(arm_text(cases[0].word), cases[0].text);
  EXPECT_EQ(arm_text(cases[1].word), cases[1].text);
  EXPECT_EQ(arm_text(0xee303910), ".word          0xee303910");  // cp9 other than half transfer
  // These read what the 0xee303910 call just before left in the global record. Another arm_text
  // call in between would overwrite it.
  EXPECT_EQ(armDecodedInst.instClass, (uint32_t)ARM_CLASS_UNKNOWN);
  EXPECT_EQ(armDecodedInst.format, (uint32_t)ARM_FMT_NONE);
}

// 0xf3a00000 is a no-operation for the operand printer (the Thumb-2 decoder hands it words too),
// but the disassembler's NEON recognition sees it first.
TEST(A32Format, UnconditionalNopWord) {
  FakeDebugger dbg;
  ScopedDecoder scope(&dbg);
  EXPECT_EQ(arm_text(0xf3a00000), "NEON dataop    0xf3a00000");
  char buf[64];
  ArmOut out = arm_out_make(buf, sizeof buf);
  // Calling arm_decode and arm_print_operands directly goes round the NEON recognition that
  // claimed the word above, so the row's own text can be seen.
  ArmInstRow row = arm_decode(0xf3a00000);
  // The result 4 is the instruction length in bytes. The last argument, 15, is the column width
  // that "NOP" is padded to.
  EXPECT_EQ(arm_print_operands(row, 0x100, 0xf3a00000, 1, &out, 15), 4);
  EXPECT_STREQ(buf, "NOP            ");
  // The record must be filled in even though the text shows nothing but the mnemonic.
  EXPECT_EQ(armDecodedInst.instClass, (uint32_t)ARM_CLASS_MISC);
  EXPECT_EQ(armDecodedInst.regOffset, 1u);
}

TEST(A32Format, OpcodeColumnAndRegisterAnnotations) {
  FakeDebugger dbg;
  dbg.regNames[4] = "count";
  // Names may take 16 characters. A longer one keeps its last 13 behind three dots, so this prints
  // as "...ely_long_name", again 16 in all.
  dbg.regNames[1] = "an_extremely_long_name";  // 22 characters: shortened
  // The debugger numbers single registers from 245, so S2 is asked for as 247. A name of exactly
  // 16 characters is the longest that stays whole.
  dbg.regNames[245 + 2] = "exactly16chars__";  // S2: kept whole
  // The final 1 turns on the opcode column: eight hex digits and three spaces before the mnemonic.
  ScopedDecoder scope(&dbg, 0, false, 1);
  EXPECT_EQ(arm_text(0xe0840001), "e0840001   ADD            R0, R4 <count>, R1 <...ely_long_name>");
  EXPECT_EQ(arm_text(0xee300a01), "ee300a01   FADDS          S0, S0, S2 <exactly16chars__>");
  // Set directly in mid-test; the ScopedDecoder destructor puts the earlier mode back.
  armDisassemblyMode = ARM_MODE_DECODE_ONLY;  // no opcode column in decode-only mode
  EXPECT_EQ(arm_text(0xe1a00000), "NOP            ");
}

}  // namespace
