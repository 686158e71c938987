#include "arm/arm_thumb.h"

#include "arm/arm_debugger.h"
#include "arm/arm_disasm.h"
#include "arm/arm_operands.h"
#include "arm/arm_target.h"
#include "arm/arm_thumb_internal.h"

uint32_t thumbWord;
int thumbPrint;
ArmOut *thumbOut;

const char *const thumbBranchNames[16] = {"BEQ", "BNE", "BCS", "BCC", "BMI", "BPL", "BVS", "BVC",
                                          "BHI", "BLS", "BGE", "BLT", "BGT", "BLE", "B",   "XX"};
const char *const thumbItCondNames[16] = {"EQ", "NE", "CS", "CC", "MI", "PL", "VS", "VC",
                                          "HI", "LS", "GE", "LT", "GT", "LE", "AL", "XX"};

namespace {

const char *const itNames[16] = {"???", "ITTTT", "ITTT", "ITTTE", "ITT", "ITTET", "ITTE", "ITTEE",
                                 "IT",  "ITETT", "ITET", "ITETE", "ITE", "ITEET", "ITEE", "ITEEE"};

// Indexed by SYSm directly so that every number names its own register.
const char *const specialRegNames[21] = {
    "APSR",    "IAPSR",   "EAPSR",   "XPSR",    "unknown",     "IPSR",      "EPSR",
    "IEPSR",   "MSP",     "PSP",     "MSPLIM",  "PSPLIM",      "unknown",   "unknown",
    "unknown", "unknown", "PRIMASK", "BASEPRI", "BASEPRI_MAX", "FAULTMASK", "CONTROL"};

void print_fallback(ArmOut *out, const char *mnemonic, uint32_t value) {
  arm_out_padded(out, mnemonic, thumb_mnemonic_width());
  arm_out_hex(out, value);
}

// Opcode column: "%08x   " (first halfword high) or "    %04x   ".
void print_opcode_column(ArmOut *out, uint32_t hw1, uint32_t hw2, bool wide) {
  if (wide) {
    arm_out_hex8(out, (hw1 << 16) | hw2);
  } else {
    static const char digits[] = "0123456789abcdef";
    arm_out_str(out, "    ");
    for (int shift = 12; shift >= 0; shift -= 4)
      arm_out_char(out, digits[(hw1 >> shift) & 15]);
  }
  arm_out_str(out, "   ");
}

// The Thumb preset of a reset record: class 424, format 100, "xxx", cond 14, Thumb, pre-indexed
// and adding; copied whole per decode.
ArmDecodedInst thumb_preset() {
  ArmDecodedInst r;
  arm_inst_reset(&r);
  r.mnemonic = "xxx";
  r.cond = 14;
  r.thumb = 1;
  r.preIndex = 1;
  r.addOffset = 1;
  return r;
}
void preset_record(uint32_t address) {
  static const ArmDecodedInst preset = thumb_preset();
  armDecodedInst = preset;
  armDecodedInst.address = address;
}

}  // namespace

const char *thumb_it_mnemonic(uint32_t v) {
  uint32_t mask = v & 15;
  if (v & 16) {
    if (mask & 1)
      mask ^= 14;
    else if (mask & 2)
      mask ^= 12;
    else if (mask & 4)
      mask ^= 8;
  }
  return itNames[mask];
}

bool thumb_is_m_profile_core(uint32_t core) {
  switch (core) {
    case 10:
    case 11:
    case 12:
    case 13:
    case 22:
    case 31:
    case 32:
    case 40:
    case 49:
    case 50:
    case THUMB_KIND_ALU:
      return true;
    default:
      return false;
  }
}

bool thumb_is_v8m_core(uint32_t core) { return core == 49 || core == 50 || core == 54; }

const char *thumb_special_reg_name(uint32_t sysm) {
  if (sysm >= sizeof specialRegNames / sizeof specialRegNames[0])
    return "unknown";
  if ((sysm == 10 || sysm == 11) && !thumb_is_v8m_core(armCoreNum))
    return "unknown";
  return specialRegNames[sysm];
}

uint32_t thumb_expand_imm(uint32_t imm12) {
  uint32_t imm8 = imm12 & 0xff;
  if ((imm12 >> 10) == 0) {
    switch ((imm12 >> 8) & 3) {
      case 0:
        return imm8;
      case 1:
        return imm8 * 0x00010001u;
      case 2:
        return imm8 * 0x01000100u;
      default:
        return imm8 * 0x01010101u;
    }
  }
  return arm_ror32(imm8 | 0x80, (imm12 >> 7) & 31);
}

bool thumb_read_halfword(uint32_t address, uint32_t *halfword) {
  uint32_t word;
  if (arm_dbg_get_uint32(address & ~3u, &word) != 1)
    return false;
  *halfword = (address & 2) ? word >> 16 : word & 0xffff;
  return true;
}

uint32_t thumb_fetch_halfword(uint32_t address) {
  uint32_t hw = 0xdfff;
  thumb_read_halfword(address, &hw);
  return hw;
}

bool thumb_output_wanted(void) {
  return cpusvc_printOpcode || armDisassemblyMode == ARM_MODE_PRINT ||
         armDisassemblyMode == ARM_MODE_DECODE_ONLY;
}

bool thumb_cpuinfo_text(uint32_t value, uint32_t address, ArmOut *out, int width) {
  return arm_cpuinfo_text((value >> 16) | (value << 16), address, out, width);
}

void thumb_pcrel_annotation(const ArmDecodedInst *r, int kind) {
  uint32_t base;
  if (kind == THUMB_KIND_LDR_LITERAL && r->instClass == ARM_CLASS_LDR && r->rn == 15)
    base = (r->address & ~3u) + 4;
  else if ((kind == THUMB_KIND_LDST_W || kind == THUMB_KIND_PRELOAD) && r->rn == 15)
    base = (r->address + 4) & ~3u;
  else
    return;
  arm_out_char(thumbOut, ' ');
  arm_print_symbol(thumbOut, r->addOffset ? base + r->rm : base - r->rm);
}

void thumb_print_branch_target(uint32_t offset) {
  if (!thumbPrint)
    return;
  if (thumb_output_wanted()) {
    arm_out_hex(thumbOut, offset);
    arm_print_symbol(thumbOut, armDecodedInst.address + 4 + offset);
  } else {
    arm_out_str(thumbOut, ". + ");
    arm_out_hex(thumbOut, offset + 4);
  }
}

void thumb_print_shifted_reg(ArmDecodedInst *r) {
  arm_normalise_shift(r);
  thumb_reg(r->rm);
  if (r->shiftType == 0 && !r->regShift && r->shiftAmount == 0)
    return;
  thumb_s(", ");
  thumb_s(arm_shift_name(r->shiftType));
  thumb_s(" ");
  if (r->regShift)
    thumb_reg(r->shiftAmount);
  else
    thumb_dec(r->shiftAmount);
}

void thumb_print_reg_list(uint32_t mask) {
  if (!thumbPrint)
    return;
  thumb_s("{");
  bool first = true;
  for (uint32_t n = 0; n < 16; ++n) {
    if (!(mask & (1u << n)))
      continue;
    if (!first)
      thumb_s(",");
    first = false;
    thumb_reg(n);
  }
  thumb_s("}");
}

namespace {

// Fetch mode: the first halfword and, for a 32-bit encoding, the second in bits 31-16; false when
// that second halfword cannot be read.
bool fetch_instruction(uint32_t address, uint32_t *word) {
  *word = thumb_fetch_halfword(address);
  if (!thumb_is_32bit(*word))
    return true;
  uint32_t hw2 = 0;
  bool readable = thumb_read_halfword(address + 2, &hw2);
  *word |= hw2 << 16;
  return readable;
}

// Library mode: the library's line for the instruction (first halfword high), or the mnemonic and
// that value.
void print_library_text(uint32_t address, uint32_t word, int kind) {
  uint32_t value = thumb_is_32bit(word & 0xffff) ? (word >> 16) | (word << 16) : word << 16;
  if (!thumb_cpuinfo_text(value, address, thumbOut, thumb_mnemonic_width()))
    print_fallback(thumbOut, armDecodedInst.mnemonic, value);
  else if (thumb_output_wanted())
    thumb_pcrel_annotation(&armDecodedInst, kind);
}

}  // namespace

int thumb_disassemble(uint32_t address, int printFlag, ArmOut *out, uint32_t word) {
  arm_inst_reset_if_dirty();
  if (!out)
    printFlag = 0;
  thumbPrint = printFlag;
  thumbOut = out;
  bool secondReadable = armDisassemblyMode != ARM_MODE_FETCH || fetch_instruction(address, &word);
  thumbWord = word;
  uint32_t hw1 = word & 0xffff;
  if (armDisassemblyMode != ARM_MODE_DECODE_ONLY && cpusvc_printOpcode && printFlag)
    print_opcode_column(out, hw1, word >> 16, thumb_is_32bit(hw1) && secondReadable);
  preset_record(address);
  if (!secondReadable) {
    // Only the first halfword exists: no instruction to decode.
    thumbWord = hw1;
    if (printFlag)
      print_fallback(out, ".data.h", hw1);
    armLastInstLength = armDecodedInst.length = 2;
    return 2;
  }
  // The switch only changes the text: decoding without printing leaves it unread.
  bool useLibrary = printFlag && ZSwitch_IsOn(arm_use_instruction_table_switch());
  thumbPrint = printFlag && !useLibrary;
  int kind = -1;
  armLastInstLength = (uint32_t)thumb_decode16(thumbPrint, out, &kind);
  thumbPrint = printFlag;
  if (useLibrary)
    print_library_text(address, word, kind);
  else if (armDecodedInst.instClass == ARM_CLASS_UNKNOWN && printFlag)
    print_fallback(out, ".data.h", thumbWord);
  armDecodedInst.length = armLastInstLength;
  return (int)armLastInstLength;
}
