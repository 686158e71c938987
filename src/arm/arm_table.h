// The A32 instruction table: constant rows of (class, mnemonic template, operand format). In a
// template every "x" stands for the condition. The decision tree addresses rows as a run plus an
// index taken from instruction bits; "???" rows are unrecognised (class 424, format 100).
#pragma once
#include <stdint.h>

#include "arm/arm_class.h"

struct ArmInstRow {
  uint32_t instClass;
  const char *mnemonic;  // template, or the expanded mnemonic in a decoded row
  uint32_t format;
};

// Run starts; a one-row run (ARM_RUN_S_<name>) is a single instruction.
constexpr uint32_t ARM_RUN_MUL = 0;
constexpr uint32_t ARM_RUN_LDST = 4;
constexpr uint32_t ARM_RUN_LDST_USER = 8;
constexpr uint32_t ARM_RUN_COPROC_LDST = 12;
constexpr uint32_t ARM_RUN_COPROC_OP = 16;
constexpr uint32_t ARM_RUN_MCRR = 20;
constexpr uint32_t ARM_RUN_ACC = 22;
constexpr uint32_t ARM_RUN_SELECT = 24;
constexpr uint32_t ARM_RUN_SAT = 26;
constexpr uint32_t ARM_RUN_SAT16 = 28;
constexpr uint32_t ARM_RUN_PKH = 30;
constexpr uint32_t ARM_RUN_SMUAD = 32;
constexpr uint32_t ARM_RUN_SMMLA = 36;
constexpr uint32_t ARM_RUN_SMMUL = 40;
constexpr uint32_t ARM_RUN_REV = 42;
constexpr uint32_t ARM_RUN_SRS = 44;
constexpr uint32_t ARM_RUN_RFE = 48;
constexpr uint32_t ARM_RUN_CPS = 52;
constexpr uint32_t ARM_RUN_VMAXNM = 56;
constexpr uint32_t ARM_RUN_VFP_SINGLE_XFER = 60;
constexpr uint32_t ARM_RUN_VFP_HALF_XFER = 62;
constexpr uint32_t ARM_RUN_VFP_SYSREG_XFER = 64;
constexpr uint32_t ARM_RUN_VFP_DHALF_XFER = 66;
constexpr uint32_t ARM_RUN_VDUP = 70;
constexpr uint32_t ARM_RUN_BARRIER = 74;
constexpr uint32_t ARM_RUN_UNKNOWN = 78;
constexpr uint32_t ARM_RUN_S_CLZ = 79;
constexpr uint32_t ARM_RUN_S_QADD = 80;
constexpr uint32_t ARM_RUN_S_QDADD = 81;
constexpr uint32_t ARM_RUN_S_QSUB = 82;
constexpr uint32_t ARM_RUN_S_QDSUB = 83;
constexpr uint32_t ARM_RUN_S_SMULBB = 84;
constexpr uint32_t ARM_RUN_S_SMULTB = 85;
constexpr uint32_t ARM_RUN_S_SMULBT = 86;
constexpr uint32_t ARM_RUN_S_SMULTT = 87;
constexpr uint32_t ARM_RUN_S_SMULWB = 88;
constexpr uint32_t ARM_RUN_S_SMULWT = 89;
constexpr uint32_t ARM_RUN_S_SMLABB = 90;
constexpr uint32_t ARM_RUN_S_SMLATB = 91;
constexpr uint32_t ARM_RUN_S_SMLABT = 92;
constexpr uint32_t ARM_RUN_S_SMLATT = 93;
constexpr uint32_t ARM_RUN_S_SMLAWB = 94;
constexpr uint32_t ARM_RUN_S_SMLAWT = 95;
constexpr uint32_t ARM_RUN_S_SMLALBB = 96;
constexpr uint32_t ARM_RUN_S_SMLALTB = 97;
constexpr uint32_t ARM_RUN_S_SMLALBT = 98;
constexpr uint32_t ARM_RUN_S_SMLALTT = 99;
constexpr uint32_t ARM_RUN_S_SWP = 100;
constexpr uint32_t ARM_RUN_S_SWPB = 101;
constexpr uint32_t ARM_RUN_S_HLT = 102;
constexpr uint32_t ARM_RUN_S_B = 103;
constexpr uint32_t ARM_RUN_S_BL = 104;
constexpr uint32_t ARM_RUN_S_BX = 105;
constexpr uint32_t ARM_RUN_S_BLX_REG = 106;
constexpr uint32_t ARM_RUN_S_BLX_IMM = 107;
constexpr uint32_t ARM_RUN_S_SWI = 108;
constexpr uint32_t ARM_RUN_S_UMAAL = 109;
constexpr uint32_t ARM_RUN_S_USAD8 = 110;
constexpr uint32_t ARM_RUN_S_USADA8 = 111;
constexpr uint32_t ARM_RUN_S_REVSH = 112;
constexpr uint32_t ARM_RUN_S_NOP = 113;
constexpr uint32_t ARM_RUN_S_CLREX = 114;
constexpr uint32_t ARM_RUN_S_BXJ = 115;
constexpr uint32_t ARM_RUN_S_SETEND = 116;
constexpr uint32_t ARM_RUN_S_BKPT = 117;
constexpr uint32_t ARM_RUN_S_FMSTAT = 118;
constexpr uint32_t ARM_RUN_S_SBFX = 119;
constexpr uint32_t ARM_RUN_S_UBFX = 120;
constexpr uint32_t ARM_RUN_S_BFI = 121;
constexpr uint32_t ARM_RUN_S_BFC = 122;
constexpr uint32_t ARM_RUN_S_RBIT = 123;
constexpr uint32_t ARM_RUN_S_MLS = 124;
constexpr uint32_t ARM_RUN_S_MOVW = 125;
constexpr uint32_t ARM_RUN_S_MOVT = 126;
constexpr uint32_t ARM_RUN_S_FCONSTD = 127;
constexpr uint32_t ARM_RUN_S_FCONSTS = 128;
constexpr uint32_t ARM_RUN_S_SMI = 129;
constexpr uint32_t ARM_RUN_S_PLD = 130;
constexpr uint32_t ARM_RUN_S_PLDW = 131;
constexpr uint32_t ARM_RUN_S_PLI = 132;
constexpr uint32_t ARM_RUN_S_DBG = 133;
constexpr uint32_t ARM_RUN_S_UDF = 134;
constexpr uint32_t ARM_RUN_S_YIELD = 135;
constexpr uint32_t ARM_RUN_S_WFE = 136;
constexpr uint32_t ARM_RUN_S_WFI = 137;
constexpr uint32_t ARM_RUN_S_SEV = 138;
constexpr uint32_t ARM_RUN_S_SEVL = 139;
constexpr uint32_t ARM_RUN_S_CSDB = 140;
constexpr uint32_t ARM_RUN_S_SDIV = 141;
constexpr uint32_t ARM_RUN_S_UDIV = 142;
constexpr uint32_t ARM_RUN_S_HVC = 143;
constexpr uint32_t ARM_RUN_S_ERET = 144;
constexpr uint32_t ARM_RUN_S_MSR_BANKED = 145;
constexpr uint32_t ARM_RUN_S_MRS_BANKED = 146;
constexpr uint32_t ARM_RUN_DP = 147;
constexpr uint32_t ARM_RUN_BLOCK = 179;
constexpr uint32_t ARM_RUN_LONG_MUL = 187;
constexpr uint32_t ARM_RUN_EXTRA_LDST = 195;
constexpr uint32_t ARM_RUN_EXTRA_LDST_USER = 203;
constexpr uint32_t ARM_RUN_MIA = 211;
constexpr uint32_t ARM_RUN_PARALLEL = 227;
constexpr uint32_t ARM_RUN_EXTEND = 263;
constexpr uint32_t ARM_RUN_EXTEND_ADD = 271;
constexpr uint32_t ARM_RUN_SMLAD = 279;
constexpr uint32_t ARM_RUN_EXCL = 287;
constexpr uint32_t ARM_RUN_LDA_STL = 295;
constexpr uint32_t ARM_RUN_VFP3 = 311;
constexpr uint32_t ARM_RUN_VSEL = 337;
constexpr uint32_t ARM_RUN_VFP2 = 345;
constexpr uint32_t ARM_RUN_VFP_HALF_INT = 409;
constexpr uint32_t ARM_RUN_VFP_RINT = 413;
constexpr uint32_t ARM_RUN_VFP_LDST = 445;
constexpr uint32_t ARM_RUN_SCALAR_MOVE = 509;
constexpr uint32_t ARM_RUN_CP6 = 517;
constexpr uint32_t ARM_RUN_CRC = 531;
constexpr uint32_t ARM_INST_TABLE_ROWS = 537;

extern const ArmInstRow ArmInstTable[ARM_INST_TABLE_ROWS];
// The compare templates with "p" appended (destination PC), by data-processing index / 2 - 8:
// TST, TEQ, CMP, CMN.
extern const char *const armCompareTemplatesP[4];
