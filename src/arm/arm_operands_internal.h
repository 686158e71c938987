// Internal to the A32 operand printer: the printer that appends text pieces only while printing,
// and the two halves of the format table (core and VFP formats), each instantiated for printing
// and for decoding only. Not for use outside src/arm.
#pragma once
#include <stdint.h>

#include <initializer_list>

#include "arm/arm_bits.h"
#include "arm/arm_inst.h"
#include "arm/arm_names.h"
#include "arm/arm_operands.h"
#include "arm/arm_regtext.h"

namespace arm_internal {

// Appends pieces only while printing (On); the record is filled either way. The decode-only
// instance compiles the text pieces away.
template <bool On> struct Printer {
  static constexpr bool on = On;
  ArmDecodedInst &r;
  ArmOut *out;

  void s(const char *text) const {
    if (on)
      arm_out_str(out, text);
  }
  void reg(uint32_t n) const {
    if (on)
      arm_out_str(out, arm_core_reg_text(n));
  }
  void sreg(uint32_t n) const {
    if (on)
      arm_out_str(out, arm_sreg_text(n));
  }
  void dreg(uint32_t n) const {
    if (on)
      arm_out_str(out, arm_dreg_text(n));
  }
  void qreg(uint32_t n) const {
    if (on)
      arm_out_str(out, arm_qreg_text(n));
  }
  void creg(uint32_t n) const { s(arm_coproc_reg_name(n)); }
  void imm(uint32_t v) const { s(on ? arm_imm_text(v) : nullptr); }
  void dec(int32_t v) const {
    if (on)
      arm_out_dec(out, v);
  }
  void symbol(uint32_t target) const {
    if (on)
      arm_print_symbol(out, target);
  }
  // Register list pieces separated by sep: reg(a) sep reg(b) ...
  void regs(std::initializer_list<uint32_t> list, const char *sep, const char *last) const {
    size_t i = 0;
    for (uint32_t n : list) {
      reg(n);
      s(++i < list.size() ? sep : last);
    }
  }
};

// "Bad opcode": the record is reset to an unrecognised instruction at the address.
template <bool On> void bad_opcode(const Printer<On> &p, uint32_t address) {
  p.s("Bad opcode");
  arm_inst_reset(&p.r);
  p.r.address = address;
  p.r.length = 4;
}

// Formats 0-46 and 77-100 other than VFP; false for a format it does not know.
template <bool On> bool print_core_format(const Printer<On> &p, uint32_t fmt, uint32_t address, uint32_t w);
// The coprocessor and system formats among them.
template <bool On> bool print_system_format(const Printer<On> &p, uint32_t fmt, uint32_t address, uint32_t w);
// VFP and NEON-register formats 47-74, 93-95; false for a format it does not know.
template <bool On> bool print_vfp_format(const Printer<On> &p, uint32_t fmt, uint32_t w);

}  // namespace arm_internal
