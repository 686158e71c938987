// The coprocessor and system operand formats of the A32 printer: coprocessor transfers, the XScale
// accumulator and coprocessor 6 extension, status registers, exception-generating and hint forms,
// and processor state.
#include "arm/arm_operands_internal.h"

namespace arm_internal {
namespace {

template <bool On> void print_cps(const Printer<On> &p, uint32_t w) {
  ArmDecodedInst &r = p.r;
  r.cond = 14;
  r.rd = arm_field(w, 4, 0);
  r.rn = arm_field(w, 8, 6);
  r.rm = arm_field(w, 19, 17);
  if (arm_bit(w, 19)) {
    if (arm_bit(w, 8))
      p.s("a");
    if (arm_bit(w, 7))
      p.s("i");
    if (arm_bit(w, 6))
      p.s("f");
    if (arm_bit(w, 17))
      p.s(", ");
  }
  if (arm_bit(w, 17))
    p.s(arm_mode_name(r.rd));
}

// Coprocessor operations, register transfers and loads/stores.
template <bool On> void print_coprocessor(const Printer<On> &p, uint32_t fmt, uint32_t w) {
  ArmDecodedInst &r = p.r;
  uint32_t b1512 = arm_field(w, 15, 12), b1916 = arm_field(w, 19, 16), b30 = arm_field(w, 3, 0);
  uint32_t b118 = arm_field(w, 11, 8);
  if (fmt == ARM_FMT_LDC) {
    r.preIndex = arm_bit(w, 24);
    r.addOffset = arm_bit(w, 23);
    r.byteSize = arm_bit(w, 22);
    r.writeBack = arm_bit(w, 21);
    r.op4 = b118;
    r.rd = b1512;
    r.rn = b1916;
    r.rm = 4 * arm_field(w, 7, 0);
    p.reg(r.rd);
    p.s(",");
    if (p.on)
      arm_print_mem_operand(1, p.out, &r);
    return;
  }
  if (fmt == ARM_FMT_MCRR) {
    r.rd = b118;
    r.rn = arm_field(w, 7, 4);
    r.rm = b1512;
    r.op4 = b1916;
    r.op5 = b30;
    p.dec(r.rd);
    p.s(",");
    p.dec(r.rn);
    p.s(",");
    p.reg(r.rm);
    p.s(",");
    p.reg(r.op4);
    p.s(",");
    p.creg(r.op5);
    return;
  }
  // MCR, MRC, CDP: coprocessor, opcode 1, Rd or CRd, CRn, CRm, opcode 2
  r.rd = b118;
  r.rn = fmt == ARM_FMT_MCR ? arm_field(w, 23, 21) : arm_field(w, 23, 20);
  r.rm = b1512;
  r.op4 = b1916;
  r.op5 = b30 + 16 * arm_field(w, 7, 5);
  p.dec(r.rd);
  p.s(",");
  p.dec(r.rn);
  p.s(",");
  if (fmt == ARM_FMT_MCR)
    p.reg(r.rm);
  else
    p.creg(r.rm);
  p.s(",");
  p.creg(r.op4);
  p.s(",");
  p.creg(b30);
  p.s(",");
  p.dec(arm_field(w, 7, 5));
}

// The XScale accumulator (MIA, MAR, MRA) and the coprocessor 6 extension.
template <bool On>
void print_coprocessor_extension(const Printer<On> &p, uint32_t fmt, uint32_t address, uint32_t w) {
  ArmDecodedInst &r = p.r;
  uint32_t b1512 = arm_field(w, 15, 12), b1916 = arm_field(w, 19, 16), b30 = arm_field(w, 3, 0);
  if (fmt == ARM_FMT_MIA || (fmt == ARM_FMT_MAR && !arm_bit(w, 20))) {  // MIA, MAR: into acc0
    r.rd = fmt == ARM_FMT_MIA ? arm_field(w, 7, 5) : arm_field(w, 2, 0);
    r.rn = fmt == ARM_FMT_MIA ? b30 : b1512;
    r.rm = fmt == ARM_FMT_MIA ? b1512 : b1916;
    if (r.rd != 0)
      return bad_opcode(p, address);
    p.s("acc0, ");
    p.reg(r.rn);
    p.s(", ");
    p.reg(r.rm);
    return;
  }
  if (fmt == ARM_FMT_MAR) {  // MRA: out of acc0
    r.rd = b1512;
    r.rn = b1916;
    r.rm = arm_field(w, 2, 0);
    if (r.rm != 0)
      return bad_opcode(p, address);
    p.reg(r.rd);
    p.s(", ");
    p.reg(r.rn);
    p.s(", acc0");
    return;
  }
  r.rd = b1512;
  r.rn = b1916;
  if (fmt == ARM_FMT_CP6_CNT32)
    return p.regs({r.rd, r.rn}, ", ", " ");
  r.rm = b30;
  if (fmt == ARM_FMT_CP6)
    return p.regs({r.rd, r.rn, r.rm}, ", ", " ");
  r.op4 = arm_field(w, 7, 5);
  p.regs({r.rd, r.rn, r.rm}, ", ", ", ");
  if (fmt == ARM_FMT_CP6_AND3) {
    p.reg(r.rm);
    p.s("+1, ");
    p.dec(r.op4);
    p.s(" ");
  } else {
    p.reg(r.op4);
    p.s(" ");
  }
}

// Status registers: MRS, MSR and their banked forms.
template <bool On>
void print_status_register(const Printer<On> &p, uint32_t fmt, uint32_t address, uint32_t w) {
  ArmDecodedInst &r = p.r;
  uint32_t b1512 = arm_field(w, 15, 12), b1916 = arm_field(w, 19, 16), b30 = arm_field(w, 3, 0);
  switch (fmt) {
    case ARM_FMT_MRS:
      r.rd = b1512;
      r.rn = 2 * arm_bit(w, 22) + arm_bit(w, 16);
      p.reg(r.rd);
      p.s(", ");
      p.s(arm_status_reg_name(r.rn));
      return;
    case ARM_FMT_MSR:
      r.rd = b1916 + (arm_bit(w, 22) ? 20 : 4);
      r.regOffset = !arm_bit(w, 25);
      if (r.regOffset && arm_field(w, 11, 4) != 0)
        return bad_opcode(p, address);
      r.rn = r.regOffset ? b30 : arm_ror32(arm_field(w, 7, 0), 2 * arm_field(w, 11, 8));
      p.s(arm_msr_field_name(r.rd));
      p.s(",");
      if (r.regOffset)
        p.reg(r.rn);
      else
        p.imm(r.rn);
      return;
    case ARM_FMT_MSR_BANKED:
      r.rd = b1916 + 16 * arm_bit(w, 8) + 32 * arm_bit(w, 22);
      r.rn = b30;
      p.s(arm_banked_reg_name(r.rd));
      p.s(", ");
      p.reg(r.rn);
      return;
    default:  // MRS_BANKED
      r.rd = b1512;
      r.rn = b1916 + 16 * arm_bit(w, 8) + 32 * arm_bit(w, 22);
      p.reg(r.rd);
      p.s(", ");
      p.s(arm_banked_reg_name(r.rn));
      return;
  }
}

// The exception-generating and hint forms with an immediate: SWI, BKPT, SMI, DBG.
template <bool On> void print_immediate(const Printer<On> &p, uint32_t fmt, uint32_t w) {
  ArmDecodedInst &r = p.r;
  if (fmt == ARM_FMT_SWI) {
    r.rd = arm_field(w, 23, 0);
    p.imm(r.rd);
  } else if (fmt == ARM_FMT_DBG) {
    r.rd = arm_field(w, 3, 0);
    p.dec(r.rd);
  } else {  // BKPT (decimal), SMI (immediate)
    r.rd = arm_field(w, 3, 0) + 16 * arm_field(w, 19, 8);
    if (fmt == ARM_FMT_BKPT)
      p.dec(r.rd);
    else
      p.imm(r.rd);
  }
}

// Processor state: SETEND, SRS, RFE, barriers and the forms without operands; CPS has its own.
template <bool On> void print_processor_state(const Printer<On> &p, uint32_t fmt, uint32_t w) {
  ArmDecodedInst &r = p.r;
  switch (fmt) {
    case ARM_FMT_NONE_OPS:
      if (r.instClass == ARM_CLASS_CLREX)
        r.cond = 14;
      return;
    case ARM_FMT_SETEND:
      r.cond = 14;
      r.rd = arm_bit(w, 9);
      p.s(r.rd ? "BE" : "LE");
      return;
    case ARM_FMT_BARRIER:
      r.cond = 14;
      r.rd = arm_field(w, 3, 0);
      p.s(arm_barrier_name(r.rd));
      return;
    default:  // SRS, RFE
      r.cond = 14;
      r.writeBack = arm_bit(w, 21);
      r.preIndex = arm_bit(w, 24);
      r.addOffset = arm_bit(w, 23);
      if (fmt == ARM_FMT_SRS) {
        r.rd = arm_field(w, 4, 0);
        p.s(arm_mode_name(r.rd));
      } else {
        r.rd = arm_field(w, 19, 16);
        p.reg(r.rd);
      }
      if (r.writeBack)
        p.s("!");
      return;
  }
}

}  // namespace

template <bool On>
bool print_system_format(const Printer<On> &p, uint32_t fmt, uint32_t address, uint32_t w) {
  switch (fmt) {
    case ARM_FMT_MCR:
    case ARM_FMT_CDP:
    case ARM_FMT_LDC:
    case ARM_FMT_MCRR:
      print_coprocessor(p, fmt, w);
      return true;
    case ARM_FMT_MIA:
    case ARM_FMT_MAR:
    case ARM_FMT_CP6:
    case ARM_FMT_CP6_AND3:
    case ARM_FMT_CP6_QADDSUB:
    case ARM_FMT_CP6_CNT32:
      print_coprocessor_extension(p, fmt, address, w);
      return true;
    case ARM_FMT_MRS:
    case ARM_FMT_MSR:
    case ARM_FMT_MSR_BANKED:
    case ARM_FMT_MRS_BANKED:
      print_status_register(p, fmt, address, w);
      return true;
    case ARM_FMT_SWI:
    case ARM_FMT_BKPT:
    case ARM_FMT_SMI:
    case ARM_FMT_DBG:
      print_immediate(p, fmt, w);
      return true;
    case ARM_FMT_NONE_OPS:
    case ARM_FMT_SETEND:
    case ARM_FMT_BARRIER:
    case ARM_FMT_SRS:
    case ARM_FMT_RFE:
      print_processor_state(p, fmt, w);
      return true;
    case ARM_FMT_CPS:
      print_cps(p, w);
      return true;
    case ARM_FMT_NONE:
      bad_opcode(p, address);
      return true;
    default:
      return false;
  }
}

template bool print_system_format(const Printer<true> &, uint32_t, uint32_t, uint32_t);
template bool print_system_format(const Printer<false> &, uint32_t, uint32_t, uint32_t);

}  // namespace arm_internal
