#include "arm/arm_operands.h"

#include "arm/arm_debugger.h"
#include "arm/arm_operands_internal.h"
#include "general/gen_core.h"

using namespace arm_internal;

namespace {

template <bool On>
int print_row(const Printer<On> &p, const ArmInstRow &row, uint32_t address, uint32_t word, int width) {
  ArmDecodedInst &r = p.r;
  ArmOut *out = p.out;
  if (word == 0xe1a00000 || word == 0xf3a00000 || word == 0) {
    if (p.on)
      arm_out_padded(out, "NOP", width);
    r.instClass = ARM_CLASS_MISC;
    r.rd = 0;
    r.regOffset = 1;
    r.rm = 0;
    r.setsFlags = 0;
    r.variant = 0;
    return 4;
  }
  if (p.on)
    arm_out_padded(out, row.mnemonic, width);
  if (!print_core_format(p, row.format, address, word) && !print_vfp_format(p, row.format, word))
    gen_assert_fail(0, "0", __FILE__, __LINE__, 0);  // a row with a format the printer lacks
  return 4;
}

}  // namespace

void arm_print_symbol(ArmOut *out, uint32_t target) {
  const char *sym = arm_dbg_nearest(target);
  arm_out_char(out, '(');
  if (sym)
    arm_out_str(out, sym);
  else
    arm_out_hex(out, target);
  arm_out_char(out, ')');
}

void arm_print_mem_operand(int printFlag, ArmOut *out, const ArmDecodedInst *r) {
  if (!printFlag)
    return;
  arm_out_char(out, '[');
  arm_out_str(out, arm_core_reg_text(r->rn));
  if (!r->preIndex)
    arm_out_char(out, ']');
  if (r->regOffset) {
    arm_out_str(out, r->addOffset ? "," : ",-");
    arm_out_str(out, arm_core_reg_text(r->rm));
    if (r->shiftType != 0 || r->shiftAmount != 0) {
      arm_out_char(out, ',');
      arm_out_str(out, arm_shift_name(r->shiftType));
      arm_out_char(out, ' ');
      arm_out_dec(out, r->shiftAmount);
    }
  } else if (r->rm != 0) {
    arm_out_str(out, r->addOffset ? "," : ",-");
    arm_out_str(out, arm_imm_text(r->rm));
  }
  if (r->preIndex)
    arm_out_str(out, r->writeBack ? "]!" : "]");
}

int arm_print_operands(const ArmInstRow &row, uint32_t address, uint32_t word, int printFlag, ArmOut *out,
                       int width) {
  ArmDecodedInst &r = armDecodedInst;
  arm_inst_reset(&r);
  r.instClass = row.instClass;
  r.mnemonic = row.mnemonic;
  r.format = row.format;
  r.address = address;
  r.cond = row.instClass == ARM_CLASS_OTHER ? 14 : word >> 28;
  r.length = 4;
  if (printFlag && out)
    return print_row(Printer<true>{r, out}, row, address, word, width);
  return print_row(Printer<false>{r, out}, row, address, word, width);
}
