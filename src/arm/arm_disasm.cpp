#include "arm/arm_disasm.h"

#include <ctype.h>

#include "arm/arm_bits.h"
#include "arm/arm_debugger.h"
#include "arm/arm_decode.h"
#include "arm/arm_inst.h"
#include "arm/arm_operands.h"
#include "arm/arm_regtext.h"
#include "arm/arm_thumb.h"

ZSWITCH_DEFINE(ArmUseInstructionTable, 1);

ArmCpuInfoTextFn armCpuInfoTextFn = arm_library_inst_text;
ArmThumbRoute armThumbRoute = {nullptr, thumb_disassemble};

ZSwitch *arm_use_instruction_table_switch(void) { return &ArmUseInstructionTable; }

namespace {

// Post-increment of a NEON element load/store (register field 13): the bytes transferred.
uint32_t neon_transfer_size(uint32_t w) {
  if ((w >> 23) & 1) {
    uint32_t size = arm_field(w, 11, 10) == 3 ? arm_field(w, 7, 6) : arm_field(w, 11, 10);
    return (arm_field(w, 9, 8) + 1) << size;
  }
  static const uint8_t whole[16] = {32, 32, 32, 32, 24, 24, 24, 8, 16, 16, 16, 0, 0, 0, 0, 0};
  return whole[arm_field(w, 11, 8)];
}

void print_word_fallback(ArmOut *out, const char *mnemonic, uint32_t word) {
  arm_out_padded(out, mnemonic, arm_mnemonic_width());
  arm_out_hex(out, word);
}

// Longest library mnemonic and operand text kept; longer texts are cut.
enum { LIB_PART = 256 };

}  // namespace

bool arm_bracket_depth(char c, char open, char close, int *depth) {
  if (c == open) {
    ++*depth;
    return false;
  }
  if (c == close && *depth > 0) {
    --*depth;
    return false;
  }
  return *depth == 0;
}

bool arm_cpuinfo_text(uint32_t word, uint32_t address, ArmOut *out, int width) {
  if (!armCpuInfoTextFn)
    return false;
  const uint8_t bytes[4] = {(uint8_t)word, (uint8_t)(word >> 8), (uint8_t)(word >> 16),
                            (uint8_t)(word >> 24)};
  const char *text = armCpuInfoTextFn(address, bytes, 4);
  if (!text)
    return false;
  char mnemonic[LIB_PART], operands[LIB_PART];
  ArmOut m = arm_out_make(mnemonic, sizeof mnemonic);
  while (*text && *text != ' ')
    arm_out_char(&m, (char)toupper((unsigned char)*text++));
  while (*text == ' ')
    ++text;
  ArmOut o = arm_out_make(operands, sizeof operands);
  int paren = 0, angle = 0;
  for (; *text; ++text) {
    char c = *text;
    if (c == '0' && text[1] == 'x') {
      arm_out_str(&o, "0x");
      ++text;
      continue;
    }
    bool outside = arm_bracket_depth(c, '(', ')', &paren);
    // Angle brackets count only outside parentheses.
    if (outside && paren == 0)
      outside = arm_bracket_depth(c, '<', '>', &angle);
    if (outside && c >= 'a' && c <= 'z')
      c = (char)(c - 'a' + 'A');
    arm_out_char(&o, c);
  }
  arm_out_padded(out, mnemonic, width);
  arm_out_char(out, ' ');
  arm_out_str(out, operands);
  return true;
}

void arm_pcrel_annotation(int printFlag, uint32_t address, ArmOut *out) {
  const ArmDecodedInst &r = armDecodedInst;
  bool memory = r.format == ARM_FMT_LDST || r.format == ARM_FMT_LDST_EXTRA || r.format == ARM_FMT_PLD;
  // A register offset is a register number, not an offset: no address to name.
  if (!memory || r.rn != 15 || r.regOffset || !printFlag)
    return;
  arm_print_symbol(out, address + 8 + (r.addOffset ? r.rm : 0u - r.rm));
}

bool arm_neon_classify(uint32_t word, uint32_t address, int printFlag, ArmOut *out) {
  if (word >> 28 != 15)
    return false;
  ArmDecodedInst &r = armDecodedInst;
  uint32_t top = arm_field(word, 27, 24);
  if (top == 2 || top == 3) {
    r.mnemonic = "NEON dataop";
    r.format = ARM_FMT_CDP;
  } else if (top == 4 && !(arm_field(word, 22, 20) == 5 && arm_field(word, 15, 12) == 15)) {
    r.mnemonic = "NEON ld/st";
    r.format = ARM_FMT_LDC;
    r.rn = arm_field(word, 19, 16);
    r.rm = arm_field(word, 3, 0);
    r.preIndex = 1;
    r.writeBack = 1;
    if (r.rm == 15) {
      r.rm = 0;
      r.writeBack = 0;
    } else if (r.rm == 13) {
      r.rm = neon_transfer_size(word);
    } else {
      r.regOffset = 1;
    }
  } else {
    return false;
  }
  r.instClass = ARM_CLASS_MISC;
  r.cond = 14;
  r.thumb = 0;
  r.length = 4;
  r.address = address;  // callers reuse a record whose address matches
  armLastInstLength = 4;
  if (printFlag && out && !arm_cpuinfo_text(word, address, out, arm_mnemonic_width()))
    print_word_fallback(out, r.mnemonic, word);
  return true;
}

int arm_disassemble(uint32_t address, int printFlag, ArmOut *out, uint32_t word) {
  arm_inst_reset_if_dirty();
  if (!out)
    printFlag = 0;
  if (armDisassemblyMode == ARM_MODE_FETCH) {
    if (armThumbRoute.isThumbAt && armThumbRoute.thumbDisassemble && armThumbRoute.isThumbAt(address))
      return armThumbRoute.thumbDisassemble(address, printFlag, out, word);
    if (arm_dbg_get_uint32(address, &word) != 1)
      return -100;
  }
  if (armDisassemblyMode != ARM_MODE_DECODE_ONLY && cpusvc_printOpcode && printFlag) {
    arm_out_hex8(out, word);
    arm_out_str(out, "   ");
  }
  if (arm_neon_classify(word, address, printFlag, out))
    return (int)armDecodedInst.length;
  bool useLibrary = printFlag && ZSwitch_IsOn(&ArmUseInstructionTable);
  int width = printFlag ? arm_mnemonic_width() : 0;
  ArmInstRow row = arm_decode(word);
  if (row.instClass == ARM_CLASS_UNKNOWN) {
    // Fields of an earlier decode must not survive into an unrecognised word's record.
    arm_inst_reset(&armDecodedInst);
    armDecodedInst.mnemonic = row.mnemonic;
    armDecodedInst.address = address;
    armDecodedInst.length = 4;
    armLastInstLength = 4;
    if (printFlag)
      print_word_fallback(out, ".word", word);
    return 4;
  }
  armLastInstLength = arm_print_operands(row, address, word, useLibrary ? 0 : printFlag, out, width);
  armDecodedInst.length = armLastInstLength;
  if (useLibrary) {
    if (!arm_cpuinfo_text(word, address, out, width))
      print_word_fallback(out, armDecodedInst.mnemonic, word);
    arm_pcrel_annotation(1, address, out);
  }
  return (int)armLastInstLength;
}
