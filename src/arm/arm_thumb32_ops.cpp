// The 32-bit Thumb decoder, operand step: fills the record fields of each print kind and prints
// the operand text.
#include "arm/arm_names.h"
#include "arm/arm_operands.h"
#include "arm/arm_target.h"
#include "arm/arm_thumb.h"
#include "arm/arm_thumb32.h"
#include "arm/arm_thumb_internal.h"

namespace thumb_internal {

namespace {

// Turns the two halfwords of a 32-bit Thumb instruction into record fields and, in the same pass,
// into operand text. thumb_operands32 wraps the halfwords for bit extraction and sends the print
// kind to one of three switches: data processing, loads and stores, or the rest. Fields are stored
// before the text that reads them, because helpers such as print_mem take their operands from the
// record. The print helpers stay silent while thumbPrint is clear, so one path serves both
// decoding and printing. What rd, rn and rm hold depends on the kind: a register number, an
// immediate, a register mask, a mode or a branch offset.
struct Fields {
  uint32_t hw1, hw2;
  uint32_t h1_30() const { return arm_field(hw1, 3, 0); }
  uint32_t h2_30() const { return arm_field(hw2, 3, 0); }
  uint32_t h2_118() const { return arm_field(hw2, 11, 8); }
  uint32_t h2_1512() const { return arm_field(hw2, 15, 12); }
  // Joins three scattered pieces into one 12-bit value: hw1 bit 10 becomes bit 11, hw2 bits 14-12
  // become bits 10-8, and the low byte stays. With these at 1, 1 and 0xFF the result is 0x9FF.
  uint32_t imm12() const {
    return arm_bit(hw1, 10) << 11 | arm_field(hw2, 14, 12) << 8 | arm_field(hw2, 7, 0);
  }
  // The shift amount is split 3+2 in hw2, so pieces 3 and 2 give 4 * 3 + 2 = 14; the range is 0 to
  // 31.
  uint32_t imm5() const { return 4 * arm_field(hw2, 14, 12) + arm_field(hw2, 7, 6); }
};

void print_mem(const ArmDecodedInst *r) { arm_print_mem_operand(thumbPrint, thumbOut, r); }

// Kinds 135 and 136: the single load/store addressing tail.
void ldst_tail(ArmDecodedInst &r, const Fields &f) {
  // Adding, pre-indexed addressing is the default; just the 8-bit form and the PC-relative form
  // below overwrite parts of it.
  r.addOffset = 1;
  r.preIndex = 1;
  r.rn = f.h1_30();
  if (r.rn != 15) {
    // The three forms with a base register are told apart in this order: hw1 bit 7 marks a plain
    // 12-bit offset, then a clear hw2 bit 11 marks an index register shifted left by 0 to 3. What
    // remains is an 8-bit offset with its own index, sign and write-back bits.
    if (arm_bit(f.hw1, 7)) {
      r.rm = arm_field(f.hw2, 11, 0);
    } else if (!arm_bit(f.hw2, 11)) {
      r.rm = f.h2_30();
      r.regOffset = 1;
      r.shiftType = ARM_LSL;
      r.shiftAmount = arm_field(f.hw2, 5, 4);
    } else {
      r.rm = arm_field(f.hw2, 7, 0);
      r.preIndex = arm_bit(f.hw2, 10);
      r.addOffset = arm_bit(f.hw2, 9);
      r.writeBack = arm_bit(f.hw2, 8);
    }
  } else {
    // With PC as the base, hw1 bit 7 is the sign of the offset and not a form selector, so this
    // case has to be split off before that bit is tested.
    r.rm = arm_field(f.hw2, 11, 0);
    r.addOffset = arm_bit(f.hw1, 7);
  }
  print_mem(&r);
  if (thumbPrint && r.rn == 15 && thumb_output_wanted()) {
    // PC reads as the instruction's address + 4 and is rounded down to a word before the offset
    // applies. At 0x1002 the base is 0x1004, so an added offset of 8 names the symbol at 0x100C.
    uint32_t base = (r.address + 4) & ~3u;
    arm_print_symbol(thumbOut, r.addOffset ? base + r.rm : base - r.rm);
  }
}

// Kinds 137-139: the block-transfer flags.
void block_flags(ArmDecodedInst &r, const Fields &f) {
  // One bit decides both flags, since these encodings have just two modes: increment after (add,
  // not pre-indexed) and decrement before (subtract, pre-indexed).
  r.addOffset = arm_bit(f.hw1, 7);
  r.preIndex = !r.addOffset;
  r.writeBack = arm_bit(f.hw1, 5);
}

void print_mode(uint32_t mode) { thumb_s(arm_mode_name(mode)); }

void sat_operands(ArmDecodedInst &r, const Fields &f, int kind) {
  r.rd = f.h2_118();
  // Signed saturation encodes its bit position minus one, unsigned encodes it directly. A field of
  // 7 therefore prints 8 when hw1 bit 7 is clear and 7 when it is set.
  r.rn = arm_field(f.hw2, 4, 0) + (arm_bit(f.hw1, 7) ? 0 : 1);
  r.rm = f.h1_30();
  r.regOffset = 1;
  thumb_reg(r.rd);
  thumb_s(", ");
  thumb_dec((int32_t)r.rn);
  thumb_s(", ");
  thumb_reg(r.rm);
  // The 16-bit pair form has no shift, so it leaves before the amount bits are read as one.
  if (kind == THUMB_KIND_SAT16)
    return;
  uint32_t amount = f.imm5();
  // A zero amount prints no shift and leaves the record's shift fields as they were.
  if (!amount)
    return;
  r.shiftAmount = amount;
  r.shiftType = arm_bit(f.hw1, 5) ? ARM_ASR : ARM_LSL;
  thumb_s(r.shiftType == ARM_ASR ? ", ASR " : ", LSL ");
  thumb_dec((int32_t)amount);
}

void cps_operands(ArmDecodedInst &r, const Fields &f) {
  r.rd = arm_field(f.hw2, 4, 0);
  r.rn = arm_field(f.hw2, 7, 5);
  r.rm = arm_field(f.hw2, 10, 8);
  // Bit 2 of rm says that the interrupt flags change and bit 0 that a mode follows. The comma
  // needs both: rm = 5 with rn = 3 prints "if, " and then the mode, while rm = 1 prints the mode
  // alone.
  if (r.rm & 4) {
    if (r.rn & 4)
      thumb_s("a");
    if (r.rn & 2)
      thumb_s("i");
    if (r.rn & 1)
      thumb_s("f");
    if (r.rm & 1)
      thumb_s(", ");
  }
  if (r.rm & 1)
    print_mode(r.rd);
}

// Kinds 100-119: data processing, saturation, bit fields, shifts, extends, parallel and misc.
bool dp_operands(ArmDecodedInst &r, int kind, const Fields &f) {
  switch (kind) {
    case THUMB_KIND_DP_IMM:
    case THUMB_KIND_MOV_IMM:
    case THUMB_KIND_CMP_IMM:
      // Moves have no first operand, compares no destination.
      r.rd = kind == THUMB_KIND_CMP_IMM ? 0 : f.h2_118();
      r.rn = kind == THUMB_KIND_MOV_IMM ? 0 : f.h1_30();
      // rm receives the expanded constant and not the 12-bit code, so the text and later readers
      // of the record see the operand's real value.
      r.rm = thumb_expand_imm(f.imm12());
      // Compares exist only for their flags, so the record says so whatever the S bit holds; the
      // others follow hw1 bit 4.
      r.setsFlags = kind == THUMB_KIND_CMP_IMM ? 1 : arm_bit(f.hw1, 4);
      if (kind == THUMB_KIND_DP_IMM) {
        thumb_regs2(r.rd, r.rn);
        thumb_s(", ");
      } else {
        thumb_reg(kind == THUMB_KIND_MOV_IMM ? r.rd : r.rn);
        thumb_s(", ");
      }
      thumb_imm(r.rm);
      return true;
    case THUMB_KIND_ADDW:
      r.rd = f.h2_118();
      r.rn = f.h1_30();
      r.rm = f.imm12();
      // The processor adds to a word-aligned PC, so at an address with bit 1 set the offset is
      // restated against the unaligned one. At 0x1002 PC reads 0x1006 and aligns to 0x1004: adding
      // 8 reaches 0x100C, shown as PC + 6, and subtracting 8 reaches 0xFFC, shown as PC - 10.
      if (r.rn == 15 && (r.address & 2))
        r.rm += r.instClass == ARM_CLASS_ADD ? (uint32_t)-2 : 2u;
      thumb_regs2(r.rd, r.rn);
      thumb_s(", ");
      thumb_imm(r.rm);
      return true;
    case THUMB_KIND_MOVW:
      r.rd = f.h2_118();
      // The 16-bit constant has its top four bits in hw1: 1 there and 0x234 in the 12-bit field
      // make 0x1234.
      r.rm = 4096 * f.h1_30() + f.imm12();
      thumb_reg(r.rd);
      thumb_s(", ");
      thumb_imm(r.rm);
      return true;
    case THUMB_KIND_BFX:
    case THUMB_KIND_BFI:
    case THUMB_KIND_BFC: {
      uint32_t lsb = f.imm5(), top = arm_field(f.hw2, 4, 0);
      r.rd = f.h2_118();
      r.rm = lsb;
      // The low field of hw2 is width - 1 for an extract but the top bit's position for an insert
      // or clear. With lsb 4 and a field of 7 an extract is 8 bits wide and an insert 4. The sum
      // is signed, so a top bit below lsb shows as zero or a negative width.
      int32_t width = kind == THUMB_KIND_BFX ? (int32_t)top + 1 : (int32_t)top - (int32_t)lsb + 1;
      r.op4 = (uint8_t)width;
      thumb_reg(r.rd);
      if (kind != THUMB_KIND_BFC) {
        r.rn = f.h1_30();
        thumb_s(", ");
        thumb_reg(r.rn);
      }
      thumb_s(", ");
      thumb_dec((int32_t)lsb);
      thumb_s(", ");
      thumb_dec(width);
      return true;
    }
    case THUMB_KIND_SAT:
    case THUMB_KIND_SAT16:
      sat_operands(r, f, kind);
      return true;
    case THUMB_KIND_DP_REG:
    case THUMB_KIND_MOV_REG:
    case THUMB_KIND_CMP_REG:
    case THUMB_KIND_PKH:
      r.rd = kind == THUMB_KIND_CMP_REG ? 0 : f.h2_118();
      r.rn = kind == THUMB_KIND_MOV_REG ? 0 : f.h1_30();
      r.rm = f.h2_30();
      r.setsFlags = kind == THUMB_KIND_CMP_REG ? 1 : arm_bit(f.hw1, 4);
      r.regOffset = 1;
      // Type and amount go in as encoded; thumb_print_shifted_reg normalises them in the record
      // before it prints, so both must be set ahead of that call.
      r.shiftType = arm_field(f.hw2, 5, 4);
      r.shiftAmount = f.imm5();
      if (kind == THUMB_KIND_DP_REG || kind == THUMB_KIND_PKH)
        thumb_regs2(r.rd, r.rn);
      else
        thumb_reg(kind == THUMB_KIND_MOV_REG ? r.rd : r.rn);
      thumb_s(", ");
      thumb_print_shifted_reg(&r);
      return true;
    case THUMB_KIND_SHIFT_REG:
      r.rd = f.h2_118();
      r.rm = f.h1_30();
      // With regShift set, shiftAmount carries the number of the register that holds the amount,
      // not an amount. The value being shifted comes from hw1 here, unlike the other register
      // forms.
      r.shiftAmount = f.h2_30();
      r.shiftType = arm_field(f.hw1, 6, 5);
      r.regShift = 1;
      r.regOffset = 1;
      r.setsFlags = arm_bit(f.hw1, 4);
      thumb_regs3(r.rd, r.rm, r.shiftAmount);
      return true;
    case THUMB_KIND_EXTEND_ADD:
    case THUMB_KIND_EXTEND: {
      r.rd = f.h2_118();
      r.rm = f.h2_30();
      r.regOffset = 1;
      // Rotation is encoded in whole bytes, so a field of 2 means ROR 16. Zero prints nothing and
      // leaves the shift fields alone.
      uint32_t rot = 8 * arm_field(f.hw2, 5, 4);
      if (kind == THUMB_KIND_EXTEND_ADD) {
        r.rn = f.h1_30();
        thumb_regs3(r.rd, r.rn, r.rm);
      } else
        thumb_regs2(r.rd, r.rm);
      if (rot) {
        r.shiftType = ARM_ROR;
        r.shiftAmount = rot;
        thumb_s(", ROR ");
        thumb_dec((int32_t)rot);
      }
      return true;
    }
    case THUMB_KIND_THREE_REGS:
      r.rd = f.h2_118();
      r.rn = f.h1_30();
      r.rm = f.h2_30();
      thumb_regs3(r.rd, r.rn, r.rm);
      return true;
    case THUMB_KIND_QADD:
      r.rd = f.h2_118();
      // The sources are swapped compared with the plain three-register kind, because the assembler
      // order of the saturating adds puts the hw2 register first.
      r.rn = f.h2_30();
      r.rm = f.h1_30();
      thumb_regs3(r.rd, r.rn, r.rm);
      return true;
    case THUMB_KIND_REV_CLZ:
      r.rd = f.h2_118();
      r.rn = f.h2_30();
      thumb_regs2(r.rd, r.rn);
      return true;
    default:
      return false;
  }
}

// Kinds 120-158 other than the loads and stores.
bool mul_branch_operands(ArmDecodedInst &r, int kind, const Fields &f) {
  switch (kind) {
    case THUMB_KIND_MLA:
    case THUMB_KIND_DUAL_MLA:
    case THUMB_KIND_MUL:
    case THUMB_KIND_DUAL_MUL:
      r.rd = f.h2_118();
      r.rn = f.h1_30();
      r.rm = f.h2_30();
      if (kind == THUMB_KIND_DUAL_MUL || kind == THUMB_KIND_DUAL_MLA)
        r.variant = arm_bit(f.hw2, 4);
      thumb_regs3(r.rd, r.rn, r.rm);
      if (kind == THUMB_KIND_MLA || kind == THUMB_KIND_DUAL_MLA) {
        // Accumulating forms carry a fourth register in op4, printed last; the plain multiplies
        // leave op4 untouched.
        r.op4 = (uint8_t)f.h2_1512();
        thumb_s(", ");
        thumb_reg(r.op4);
      }
      return true;
    case THUMB_KIND_MULL:
    case THUMB_KIND_MLAL:
    case THUMB_KIND_DUAL_MLAL:
      // A long multiply has two destinations: rd takes the low half of the result and rn the high
      // half. The factors therefore move to rm and op4, so rn is not a source in these kinds.
      r.rd = f.h2_1512();
      r.rn = f.h2_118();
      r.rm = f.h1_30();
      r.op4 = (uint8_t)f.h2_30();
      if (kind == THUMB_KIND_DUAL_MLAL)
        r.variant = arm_bit(f.hw2, 4);
      thumb_regs3(r.rd, r.rn, r.rm);
      thumb_s(", ");
      thumb_reg(r.op4);
      return true;
    case THUMB_KIND_TABLE_BRANCH:
      r.rn = f.h1_30();
      r.rm = f.h2_30();
      r.addOffset = 1;
      r.preIndex = 1;
      r.regOffset = 1;
      if (arm_bit(f.hw2, 4))
        r.shiftAmount = 1;
      thumb_s("[");
      thumb_regs2(r.rn, r.rm);
      // The text depends on shiftAmount, which is written here only for the halfword table, so it
      // must enter as zero for a byte table.
      if (r.shiftAmount)
        thumb_s(", LSL 1");
      thumb_s("]");
      return true;
    case THUMB_KIND_BRANCH_COND_W:
    case THUMB_KIND_BRANCH_W: {
      uint32_t s = arm_bit(f.hw1, 10), j1 = arm_bit(f.hw2, 13), j2 = arm_bit(f.hw2, 11);
      uint32_t imm11 = arm_field(f.hw2, 10, 0);
      if (kind == THUMB_KIND_BRANCH_COND_W) {
        r.rd =
            thumb_sign_extend(s << 20 | j2 << 19 | j1 << 18 | arm_field(f.hw1, 5, 0) << 12 | imm11 << 1, 21);
        r.cond = (uint8_t)arm_field(f.hw1, 9, 6);
      } else {
        // The long form stores these bits relative to the sign: i1 is 1 when j1 equals s. With s,
        // j1 and j2 all 1, a 10-bit field of 0x3FF and imm11 of 0x7FE, the 25-bit value is
        // 0x1FFFFFC, or -4, and the branch targets its own address.
        uint32_t i1 = !(j1 ^ s), i2 = !(j2 ^ s);
        r.rd =
            thumb_sign_extend(s << 24 | i1 << 23 | i2 << 22 | arm_field(f.hw1, 9, 0) << 12 | imm11 << 1, 25);
      }
      thumb_print_branch_target(r.rd);
      return true;
    }
    case THUMB_KIND_MRS:
      r.rd = f.h2_118();
      thumb_reg(r.rd);
      thumb_s(", ");
      // M-profile cores number special registers with the low byte of hw2, while other cores
      // select a status register in hw1, so the core number must be known before rn can be read.
      if (thumb_is_m_profile_core(armCoreNum)) {
        r.rn = arm_field(f.hw2, 7, 0);
        thumb_s(thumb_special_reg_name(r.rn));
      } else {
        r.rn = arm_field(f.hw1, 4, 3);
        thumb_s(arm_status_reg_name(r.rn));
      }
      return true;
    case THUMB_KIND_MSR:
      r.regOffset = 1;
      r.rn = f.h1_30();
      if (thumb_is_m_profile_core(armCoreNum)) {
        r.rd = arm_field(f.hw2, 7, 0);
        thumb_s(thumb_special_reg_name(r.rd));
      } else {
        // The base 4 or 20 keeps the two status registers' four-bit masks in separate index
        // ranges, 4-19 and 20-35: mask 9 becomes 13 or 29.
        r.rd = f.h2_118() + (arm_bit(f.hw1, 4) ? 20 : 4);
        thumb_s(arm_msr_field_name(r.rd));
      }
      thumb_s(", ");
      thumb_reg(r.rn);
      return true;
    case THUMB_KIND_CPS_W:
      cps_operands(r, f);
      return true;
    case THUMB_KIND_BXJ:
      r.rd = f.h1_30();
      thumb_reg(r.rd);
      return true;
    case THUMB_KIND_SUBS_PC_LR:
      r.rd = 15;
      r.rn = 14;
      r.rm = arm_field(f.hw2, 7, 0);
      r.regOffset = 0;
      r.setsFlags = 1;
      thumb_regs2(15, 14);
      thumb_s(", ");
      thumb_dec((int32_t)r.rm);
      return true;
    case THUMB_KIND_RFE:
    case THUMB_KIND_SRS:
      block_flags(r, f);
      if (kind == THUMB_KIND_RFE) {
        r.rd = f.h1_30();
        thumb_reg(r.rd);
      } else {
        r.rd = arm_field(f.hw2, 4, 0);
        print_mode(r.rd);
      }
      if (r.writeBack)
        thumb_s("!");
      return true;
    case THUMB_KIND_LDM_STM_W:
      block_flags(r, f);
      r.rd = f.h1_30();
      // rn holds the whole second halfword as a register mask, one bit per register, while the
      // base register sits in rd.
      r.rn = f.hw2;
      thumb_reg(r.rd);
      if (r.writeBack)
        thumb_s("!");
      thumb_s(", ");
      thumb_print_reg_list(r.rn);
      return true;
    case THUMB_KIND_SMI:
      r.rd = 4096 * f.h2_30() + 16 * arm_field(f.hw2, 11, 4) + f.h1_30();
      thumb_hex(r.rd);
      return true;
    case THUMB_KIND_IMM16:
      r.rd = 4096 * f.h1_30() + arm_field(f.hw2, 11, 0);
      thumb_hex(r.rd);
      return true;
    case THUMB_KIND_BARRIER:
      r.rd = f.h2_30();
      thumb_s(arm_barrier_name(r.rd));
      return true;
    case THUMB_KIND_DBG:
      r.rd = f.h2_30();
      thumb_hex(r.rd);
      return true;
    case THUMB_KIND_MRS_BANKED:
      r.rd = f.h2_118();
      // The index is built from a four-bit field, a fifth bit in hw2 and a sixth in hw1: 2 with
      // both extra bits set gives 2 + 16 + 32 = 50. The write form below builds the same index
      // from hw2 bits 11-8.
      r.rn = f.h1_30() + 16 * arm_bit(f.hw2, 4) + 32 * arm_bit(f.hw1, 4);
      thumb_reg(r.rd);
      thumb_s(", ");
      thumb_s(arm_banked_reg_name(r.rn));
      return true;
    case THUMB_KIND_MSR_BANKED:
      r.rd = f.h2_118() + 16 * arm_bit(f.hw2, 4) + 32 * arm_bit(f.hw1, 4);
      r.rn = f.h1_30();
      thumb_s(arm_banked_reg_name(r.rd));
      thumb_s(", ");
      thumb_reg(r.rn);
      return true;
    case THUMB_KIND_TT:
      r.rd = f.h2_118();
      r.rn = f.h1_30();
      thumb_regs2(r.rd, r.rn);
      return true;
    default:
      return false;
  }
}

// Kinds 135-148 and 154: loads and stores.
void ldst_operands(ArmDecodedInst &r, int kind, const Fields &f) {
  switch (kind) {
    case THUMB_KIND_LDST_W:
    case THUMB_KIND_PRELOAD:
      if (kind == THUMB_KIND_LDST_W) {
        // Only the unsigned byte size counts: hw1 bit 8 marks the sign-extending loads, which are
        // excluded even when their size bits are zero.
        r.byteSize = !arm_bit(f.hw1, 8) && arm_field(f.hw1, 6, 5) == 0;
        r.rd = f.h2_1512();
        thumb_reg(r.rd);
        thumb_s(", ");
      }
      ldst_tail(r, f);
      return;
    case THUMB_KIND_LDRD_STRD:
      r.preIndex = arm_bit(f.hw1, 8);
      r.addOffset = arm_bit(f.hw1, 7);
      r.writeBack = arm_bit(f.hw1, 5);
      r.rd = f.h2_1512();
      r.rn = f.h1_30();
      // The offset is encoded in words, so a field of 5 means 20 bytes.
      r.rm = 4 * arm_field(f.hw2, 7, 0);
      r.op4 = (uint8_t)f.h2_118();
      thumb_regs2(r.rd, r.op4);
      thumb_s(", ");
      print_mem(&r);
      return;
    case THUMB_KIND_LDREX:
    case THUMB_KIND_STREX:
      r.rd = f.h2_1512();
      r.rn = f.h1_30();
      r.rm = 4 * arm_field(f.hw2, 7, 0);
      // A store-exclusive writes its success status to a register of its own, kept in op4 and
      // printed ahead of the data register.
      if (kind == THUMB_KIND_STREX) {
        r.op4 = (uint8_t)f.h2_118();
        thumb_reg(r.op4);
        thumb_s(", ");
      }
      thumb_reg(r.rd);
      thumb_s(", ");
      print_mem(&r);
      return;
    case THUMB_KIND_EXCL_LOAD:
    case THUMB_KIND_EXCL_LOAD_D:
    case THUMB_KIND_EXCL_STORE:
    case THUMB_KIND_EXCL_STORE_D:
      r.rd = f.h2_1512();
      r.rn = f.h1_30();
      // These forms have no offset, so the address is the base register alone.
      r.rm = 0;
      if (kind == THUMB_KIND_EXCL_LOAD || kind == THUMB_KIND_EXCL_STORE)
        r.byteSize = arm_field(f.hw2, 5, 4) == 0;
      if (kind == THUMB_KIND_EXCL_LOAD_D || kind == THUMB_KIND_EXCL_STORE_D)
        r.op5 = (uint8_t)f.h2_118();
      if (kind == THUMB_KIND_EXCL_STORE || kind == THUMB_KIND_EXCL_STORE_D) {
        r.op4 = (uint8_t)f.h2_30();
        thumb_reg(r.op4);
        thumb_s(", ");
      }
      thumb_reg(r.rd);
      thumb_s(", ");
      if (kind == THUMB_KIND_EXCL_LOAD_D || kind == THUMB_KIND_EXCL_STORE_D) {
        thumb_reg(r.op5);
        thumb_s(", ");
      }
      print_mem(&r);
      return;
    case THUMB_KIND_NEON_LDST: {
      r.rn = f.h1_30();
      r.rm = f.h2_30();
      r.writeBack = 1;
      // The index field has two special values: 15 means no write-back, and 13 means write-back
      // with no index register. Any other value names the register added to the base afterwards.
      if (r.rm == 15) {
        r.rm = 0;
        r.writeBack = 0;
      } else if (r.rm == 13)
        r.rm = 0;
      else
        r.regOffset = 1;
      // The first halfword is taken from thumbWord rather than an argument, so that global must
      // still describe this instruction.
      uint32_t value = thumb_with_high_half(f.hw2);
      // When the library gives no text, the mnemonic and the raw word are printed instead. With
      // printing off neither is attempted, but the fields above are still filled.
      if (thumbPrint && !thumb_cpuinfo_text(value, r.address, thumbOut, thumb_mnemonic_width())) {
        thumb_mnemonic(r.mnemonic);
        thumb_hex(value);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace

void thumb_operands32(ArmDecodedInst *record, int kind, uint32_t hw1, uint32_t hw2) {
  Fields f{hw1, hw2};
  // One table dispatch per decode: pick the part by range first.
  if (kind == THUMB_KIND_NONE)
    return;
  // The load and store range also contains block transfers, a branch and the SMI kind, which are
  // excluded by name below and handled by the last switch. A kind that its switch does not know
  // prints nothing, as the results are not looked at.
  if (kind < 120)
    dp_operands(*record, kind, f);
  else if ((kind >= 135 && kind <= 148 && kind != THUMB_KIND_RFE && kind != THUMB_KIND_SRS &&
            kind != THUMB_KIND_LDM_STM_W && kind != THUMB_KIND_BRANCH_W && kind != THUMB_KIND_SMI) ||
           kind == THUMB_KIND_NEON_LDST)
    ldst_operands(*record, kind, f);
  else
    mul_branch_operands(*record, kind, f);
}

}  // namespace thumb_internal
