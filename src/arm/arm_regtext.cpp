/*
 * Builds the operand texts of the disassemblers from register numbers, shift types and immediates.
 * A register number is cut to its name table and turned into the debugger's number, and annotate
 * then looks up a symbolic name at armDecodedInst.address. Without a symbol the constant table
 * name comes back; with one, the text is written into a ring of static buffers, one ring for A32
 * and one for Thumb. The shared record must therefore already hold the instruction being printed.
 */
#include "arm/arm_regtext.h"

#include <string.h>

#include "arm/arm_debugger.h"
#include "arm/arm_inst.h"
#include "arm/arm_out.h"
#include "arm/arm_target.h"

const char *const armCoreRegNames[16] = {"R0", "R1", "R2",  "R3", "R4", "R5", "R6", "R7",
                                         "R8", "R9", "R10", "FP", "IP", "SP", "LR", "PC"};
const char *const armShiftNames[5] = {"LSL", "LSR", "ASR", "ROR", "RRX"};

// Adjacent literals join, so ARM_N4("S", 1) yields the ten entries "S10" to "S19".
#define ARM_N4(p, a)                                                                                         \
  p #a "0", p #a "1", p #a "2", p #a "3", p #a "4", p #a "5", p #a "6", p #a "7", p #a "8", p #a "9"
static const char *const sregNames[32] = {"S0", "S1", "S2", "S3",           "S4",           "S5",  "S6",
                                          "S7", "S8", "S9", ARM_N4("S", 1), ARM_N4("S", 2), "S30", "S31"};
static const char *const dregNames[32] = {"D0", "D1", "D2", "D3",           "D4",           "D5",  "D6",
                                          "D7", "D8", "D9", ARM_N4("D", 1), ARM_N4("D", 2), "D30", "D31"};
#undef ARM_N4
static const char *const qregNames[16] = {"Q0", "Q1", "Q2",  "Q3",  "Q4",  "Q5",  "Q6",  "Q7",
                                          "Q8", "Q9", "Q10", "Q11", "Q12", "Q13", "Q14", "Q15"};

const char *arm_shift_name(uint32_t type) { return armShiftNames[type < 5 ? type : 0]; }

const char *arm_core_reg_name(uint32_t n) { return armCoreRegNames[n & 15]; }
const char *arm_sreg_name(uint32_t n) { return sregNames[n & 31]; }
const char *arm_dreg_name(uint32_t n) { return dregNames[n & 31]; }
const char *arm_qreg_name(uint32_t n) { return qregNames[n & 15]; }

namespace {

// Both rings are static and start at index 0, so the first text goes to buf[1]; the order is 1, 2,
// 3, 4, 0, and the sixth text overwrites the first.
struct AnnotRing {
  char buf[ARM_ANNOT_BUFFERS][ARM_ANNOT_SIZE];
  int index;
  char *next() {
    index = (index + 1) % ARM_ANNOT_BUFFERS;
    return buf[index];
  }
};

AnnotRing armRing, thumbRing;

// "%s <%s>", or "%s <...%s>" with the last 13 characters of a long symbolic name.
const char *annotate(AnnotRing &ring, uint32_t address, uint32_t regNo, const char *name, size_t longFrom) {
  const char *sym = arm_dbg_reg_name(address, regNo);
  // Leaving before next() means that a register without a symbol uses up no buffer.
  if (!sym || !*sym)
    return name;
  char *buf = ring.next();
  ArmOut out = arm_out_make(buf, ARM_ANNOT_SIZE);
  arm_out_str(&out, name);
  arm_out_str(&out, " <");
  size_t len = strlen(sym);
  // longFrom must be at least 13, or len - 13 would wrap. With 17, a 16-character symbol stays
  // whole and a 17-character one becomes "..." plus 13 characters, so at most 16 characters stand
  // between the brackets. With a three-letter name that makes 22 characters and the terminator,
  // well within ARM_ANNOT_SIZE.
  if (len >= longFrom) {
    arm_out_str(&out, "...");
    sym += len - 13;
  }
  arm_out_str(&out, sym);
  arm_out_char(&out, '>');
  return buf;
}

}  // namespace

char *arm_next_annot_buffer(void) { return armRing.next(); }
char *thumb_next_annot_buffer(void) { return thumbRing.next(); }

const char *arm_reg_annotate(uint32_t address, uint32_t debuggerRegNo, const char *name) {
  return annotate(armRing, address, debuggerRegNo, name, 17);
}

const char *thumb_reg_annotate(uint32_t address, uint32_t debuggerRegNo, const char *name) {
  return annotate(thumbRing, address, debuggerRegNo, name, 16);
}

uint32_t arm_sreg_debugger_no(uint32_t n) { return 245 + (n & 31); }

// The second bank starts at 481 = 449 + 2 * 16: D15 gives 275, D16 gives 481 and D31 gives 511.
uint32_t arm_dreg_debugger_no(uint32_t n) {
  n &= 31;
  return n < 16 ? 245 + 2 * n : 449 + 2 * n;
}

const char *arm_core_reg_text(uint32_t n) {
  return arm_reg_annotate(armDecodedInst.address, n & 15, arm_core_reg_name(n));
}
const char *arm_sreg_text(uint32_t n) {
  return arm_reg_annotate(armDecodedInst.address, arm_sreg_debugger_no(n), arm_sreg_name(n));
}
const char *arm_dreg_text(uint32_t n) {
  return arm_reg_annotate(armDecodedInst.address, arm_dreg_debugger_no(n), arm_dreg_name(n));
}
// Named through the D register of its lower half.
const char *arm_qreg_text(uint32_t n) {
  // Q8 is looked up as D16, number 481.
  return arm_reg_annotate(armDecodedInst.address, arm_dreg_debugger_no(2 * (n & 15)), arm_qreg_name(n));
}
const char *thumb_reg_text(uint32_t n) {
  return thumb_reg_annotate(armDecodedInst.address, n & 15, arm_core_reg_name(n));
}

const char *arm_imm_text(uint32_t value) {
  static char buf[40];
  ArmOut out = arm_out_make(buf, sizeof buf);
  // The comparison is unsigned, so a negative value passed in prints as its hex pattern: 100 gives
  // "100", -1 gives 0xffffffff.
  if (value <= 100)
    arm_out_dec(&out, (int32_t)value);
  else
    arm_out_hex(&out, value);
  return buf;
}

// Cores with the short mnemonic column: arm8 .. xscale, cortexm0/m1, feroceon, armv4/4t/5,
// cortexm0plus, cortexm23.
static bool short_column_core(uint32_t core) {
  switch (core) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 10:
    case 11:
    case 19:
    case 24:
    case 25:
    case 26:
    case 31:
    case 49:
      return true;
    default:
      return false;
  }
}

int arm_mnemonic_width(void) { return short_column_core(armCoreNum) ? 10 : 15; }
int thumb_mnemonic_width(void) { return short_column_core(armCoreNum) ? 8 : 15; }
