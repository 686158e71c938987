// The VFP and NEON-register operand formats of the A32 printer.
#include "arm/arm_operands_internal.h"

namespace arm_internal {
namespace {
// D n for a double-precision operand, else S n.
template <bool On> void fpreg(const Printer<On> &p, bool dbl, uint32_t n) {
  if (dbl)
    p.dreg(n);
  else
    p.sreg(n);
}

// The Vd field of a double- or single-precision operand.
uint32_t vfp_vd(uint32_t w, bool dbl) { return dbl ? arm_vfp_dd(w) : arm_vfp_sd(w); }

// Prints count registers from first as ", {a,b,...}". The caller has already printed the base
// register, hence the leading comma.
template <bool On> void print_vfp_list(const Printer<On> &p, uint32_t first, uint32_t count, bool dbl) {
  p.s(", {");
  // An encoded count of 0 still prints one register, and a count above 32 is cut to 32, so a
  // malformed word gives a bounded list.
  uint32_t n = count > 32 ? 32 : count == 0 ? 1 : count;
  for (uint32_t i = 0; i < n; ++i) {
    if (i)
      p.s(",");
    // Register numbers wrap at 32: first 30 with count 4 prints 30, 31, 0, 1.
    fpreg(p, dbl, (first + i) & 31);
  }
  p.s("}");
}

// The lane number of a scalar move. With bit 22 set it has three bits: bits 6-5 = 2 and bit 21 = 1
// give 2 + 4 = 6. Otherwise it has two, bit 6 below bit 21, for 0 to 3.
uint32_t scalar_index(uint32_t w) {
  return arm_bit(w, 22) ? arm_field(w, 6, 5) + 4 * arm_bit(w, 21) : arm_bit(w, 6) + 2 * arm_bit(w, 21);
}

// Formats 0-46 and 77-100 other than VFP.

}  // namespace

// Fills the fields of p.r and prints them in one pass, so the printing and the silent
// instantiation decode alike. A format not handled here returns false with p.r untouched and
// nothing printed, which leaves the caller free to try elsewhere.
template <bool On> bool print_vfp_format(const Printer<On> &p, uint32_t fmt, uint32_t w) {
  ArmDecodedInst &r = p.r;
  uint32_t b1512 = arm_field(w, 15, 12), b1916 = arm_field(w, 19, 16);
  switch (fmt) {
    case ARM_FMT_VFP3_D:
      // Set to 1 for double precision. The plain single-precision cases do not write fpSize, so
      // they rely on the value p.r came in with.
      r.fpSize = 1;
      r.rd = arm_vfp_dd(w);
      r.rn = arm_vfp_dn(w);
      r.rm = arm_vfp_dm(w);
      p.dreg(r.rd);
      p.s(", ");
      p.dreg(r.rn);
      p.s(", ");
      p.dreg(r.rm);
      return true;
    case ARM_FMT_VFP3_S:
      r.rd = arm_vfp_sd(w);
      r.rn = arm_vfp_sn(w);
      r.rm = arm_vfp_sm(w);
      p.sreg(r.rd);
      p.s(", ");
      p.sreg(r.rn);
      p.s(", ");
      p.sreg(r.rm);
      return true;
    case ARM_FMT_VCMPZ_S:
      r.rd = arm_vfp_sd(w);
      p.sreg(r.rd);
      return true;
    case ARM_FMT_VCMPZ_D:
      r.fpSize = 1;
      r.rd = arm_vfp_dd(w);
      p.dreg(r.rd);
      return true;
    case ARM_FMT_VFP2_DD:
      r.fpSize = 1;
      r.rd = arm_vfp_dd(w);
      // The source comes from the Vm field but is stored in rn, because the two-operand forms fill
      // rd and rn in printing order.
      r.rn = arm_vfp_dm(w);
      p.dreg(r.rd);
      p.s(", ");
      p.dreg(r.rn);
      return true;
    case ARM_FMT_VFP2_DS:
      // Here the destination is double and the source single. fpSize follows the destination,
      // which is why the opposite conversion below leaves it alone.
      r.fpSize = 1;
      r.rd = arm_vfp_dd(w);
      r.rn = arm_vfp_sm(w);
      p.dreg(r.rd);
      p.s(", ");
      p.sreg(r.rn);
      return true;
    case ARM_FMT_VFP2_SD:
      r.rd = arm_vfp_sd(w);
      r.rn = arm_vfp_dm(w);
      p.sreg(r.rd);
      p.s(", ");
      p.dreg(r.rn);
      return true;
    case ARM_FMT_VFP2_SS:
      r.rd = arm_vfp_sd(w);
      r.rn = arm_vfp_sm(w);
      p.sreg(r.rd);
      p.s(", ");
      p.sreg(r.rn);
      return true;
    case ARM_FMT_FMSR:
    case ARM_FMT_FMHR:
      // The single register sits in the Vn field, not Vd, since bits 15-12 hold the core register
      // of these transfers.
      r.rd = arm_vfp_sn(w);
      r.rn = b1512;
      p.sreg(r.rd);
      p.s(", ");
      p.reg(r.rn);
      return true;
    case ARM_FMT_FMRS:
    case ARM_FMT_FMRH:
      r.rd = b1512;
      r.rn = arm_vfp_sn(w);
      p.reg(r.rd);
      p.s(", ");
      p.sreg(r.rn);
      return true;
    case ARM_FMT_FMDXR:
      r.fpSize = 1;
      r.rd = arm_vfp_dn(w);
      r.rn = b1512;
      p.dreg(r.rd);
      p.s(", ");
      p.reg(r.rn);
      return true;
    case ARM_FMT_FMRDX:
      r.fpSize = 1;
      r.rd = b1512;
      r.rn = arm_vfp_dn(w);
      p.reg(r.rd);
      p.s(", ");
      p.dreg(r.rn);
      return true;
    case ARM_FMT_FMXR:
      r.rd = b1916;
      r.rn = b1512;
      // rd holds a system register number here, so it is looked up by name and not printed as a
      // core register.
      p.s(arm_vfp_sysreg_name(r.rd));
      p.s(", ");
      p.reg(r.rn);
      return true;
    case ARM_FMT_FMRX:
      r.rd = b1512;
      r.rn = b1916;
      p.reg(r.rd);
      p.s(", ");
      p.s(arm_vfp_sysreg_name(r.rn));
      return true;
    case ARM_FMT_FLDS:
    case ARM_FMT_FLDD:
      r.fpSize = fmt == ARM_FMT_FLDD;
      r.addOffset = arm_bit(w, 23);
      r.preIndex = 1;
      r.rd = vfp_vd(w, r.fpSize);
      r.rn = b1916;
      // The immediate counts words: an encoded 3 becomes a byte offset of 12. Its sign is kept
      // apart in addOffset.
      r.rm = 4 * arm_field(w, 7, 0);
      fpreg(p, r.fpSize, r.rd);
      p.s(", ");
      // The memory printer takes the cursor directly instead of going through p, so the print flag
      // has to be tested here.
      if (p.on)
        arm_print_mem_operand(1, p.out, &r);
      return true;
    case ARM_FMT_FLDMS:
    case ARM_FMT_FLDMD:
      r.fpSize = fmt == ARM_FMT_FLDMD;
      r.preIndex = arm_bit(w, 24);
      r.addOffset = arm_bit(w, 23);
      r.writeBack = arm_bit(w, 21);
      // For block transfers rd is the base, rn the first VFP register and rm the register count.
      // The prologue scan reads the same layout when it looks for stores to SP.
      r.rd = b1916;
      r.rn = vfp_vd(w, r.fpSize);
      // The immediate counts words, and a double takes two. Dropping bit 0 turns both 8 and 9 into
      // four registers.
      r.rm = r.fpSize ? arm_field(w, 7, 1) : arm_field(w, 7, 0);
      p.reg(r.rd);
      if (r.writeBack)
        p.s("!");
      print_vfp_list(p, r.rn, r.rm, r.fpSize);
      return true;
    case ARM_FMT_FMDRR:
      r.fpSize = 1;
      r.rd = arm_vfp_dm(w);
      r.rn = b1512;
      r.rm = b1916;
      p.dreg(r.rd);
      p.s(", ");
      p.reg(r.rn);
      p.s(", ");
      p.reg(r.rm);
      return true;
    case ARM_FMT_FMRRD:
      r.fpSize = 1;
      r.rd = b1512;
      r.rn = b1916;
      r.rm = arm_vfp_dm(w);
      p.reg(r.rd);
      p.s(", ");
      p.reg(r.rn);
      p.s(", ");
      p.dreg(r.rm);
      return true;
    case ARM_FMT_FMSRR:
      r.rd = arm_vfp_sm(w);
      r.rn = b1512;
      r.rm = b1916;
      p.sreg(r.rd);
      p.s(", ");
      p.reg(r.rn);
      p.s(", ");
      p.reg(r.rm);
      return true;
    case ARM_FMT_FMRRS:
      r.rd = b1512;
      r.rn = b1916;
      r.rm = arm_vfp_sm(w);
      p.reg(r.rd);
      p.s(", ");
      p.reg(r.rn);
      p.s(", ");
      p.sreg(r.rm);
      return true;
    case ARM_FMT_FCONSTD:
    case ARM_FMT_FCONSTS:
      r.fpSize = fmt == ARM_FMT_FCONSTD;
      r.rd = vfp_vd(w, r.fpSize);
      // The eight-bit constant is printed as encoded, not expanded to its floating-point value:
      // high part 7 and low part 0 print as 112.
      r.rn = 16 * b1916 + arm_field(w, 3, 0);
      fpreg(p, r.fpSize, r.rd);
      p.s(", ");
      p.dec(r.rn);
      return true;
    case ARM_FMT_VCVT_FIX_D:
    case ARM_FMT_VCVT_FIX_S:
      r.fpSize = fmt == ARM_FMT_VCVT_FIX_D;
      r.rd = vfp_vd(w, r.fpSize);
      r.rn = 2 * arm_field(w, 3, 0) + arm_bit(w, 5);
      fpreg(p, r.fpSize, r.rd);
      p.s(", ");
      // The instruction encodes the operand size less the fraction bits, and the text shows the
      // fraction bits. With bit 7 set and rn = 24 it prints 32 - 24 = 8. The cast keeps the
      // subtraction signed, and rn keeps the encoded value.
      p.dec((arm_bit(w, 7) ? 32 : 16) - (int32_t)r.rn);
      return true;
    case ARM_FMT_VMOV_TO_CORE:
      r.rd = b1512;
      r.rn = arm_vfp_dn(w);
      r.rm = scalar_index(w);
      p.reg(r.rd);
      p.s(", ");
      p.dreg(r.rn);
      p.s("[");
      p.dec(r.rm);
      p.s("]");
      return true;
    case ARM_FMT_VMOV_TO_SCALAR:
      r.rd = arm_vfp_dn(w);
      r.rn = b1512;
      r.rm = scalar_index(w);
      p.dreg(r.rd);
      p.s("[");
      p.dec(r.rm);
      p.s("], ");
      p.reg(r.rn);
      return true;
    case ARM_FMT_VDUP:
      r.rd = arm_vfp_dn(w);
      r.rn = b1512;
      // Bit 21 selects a quad register, which overlays two doubles, so D6 prints as Q3. rd keeps
      // the D number in both cases.
      if (arm_bit(w, 21))
        p.qreg(r.rd / 2);
      else
        p.dreg(r.rd);
      p.s(", ");
      p.reg(r.rn);
      return true;
    default:
      return false;
  }
}

// The template body is visible only in this translation unit, so both variants are instantiated
// here for callers elsewhere to link against.
template bool print_vfp_format(const Printer<true> &, uint32_t, uint32_t);
template bool print_vfp_format(const Printer<false> &, uint32_t, uint32_t);

}  // namespace arm_internal
