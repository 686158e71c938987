// Instruction fetch, the decode and print doors, branch destinations and condition codes.
#include "arm/arm_fetch.h"

#include "arm/arm_disasm.h"
#include "arm/arm_iset.h"
#include "arm/arm_regs.h"
#include "arm/arm_service.h"
#include "arm/arm_thumb.h"
#include "general/gen_msg.h"

namespace {

constexpr uint32_t kSpaceCode = 32;
constexpr uint32_t kArchClassM = 9;

uint32_t swap_halfword_bytes(uint32_t w) { return ((w & 0x00ff00ffu) << 8) | ((w >> 8) & 0x00ff00ffu); }
uint32_t swap_word_bytes(uint32_t w) { return __builtin_bswap32(w); }

bool readable(uint32_t address) {
  return cpusvc_currentServer->HasReadAccess(gadr_from_u32(address), kSpaceCode, 1, 1) != 0;
}

bool read_halfword(uint32_t address, uint32_t *value) {
  uint16_t half = 0;
  if (cpusvc_currentServer->AsmGetUint16(gadr_from_u32(address), &half) != 1)
    return false;
  *value = half;
  return true;
}

// Code bytes are reversed when the debugger's reverse mode and the image's BE8 flag disagree.
bool code_swapped(ARMService_Server *server) { return arm_reverse_endian_mode(server) != server->fBe8Code; }

// Restores armDisassemblyMode to 0 however the decoder call ends.
struct ModeForOneCall {
  explicit ModeForOneCall(uint32_t mode) { armDisassemblyMode = mode; }
  ~ModeForOneCall() { armDisassemblyMode = ARM_MODE_FETCH; }
};

int run_decoder(bool isThumb, uint32_t address, int printFlag, ArmOut *out, uint32_t word) {
  return isThumb ? thumb_disassemble(address, printFlag, out, word)
                 : arm_disassemble(address, printFlag, out, word);
}

}  // namespace

bool arm_fetch_inst(ARMService_Server *server, uint32_t address, bool isThumb, uint32_t *word) {
  if (!cpusvc_currentServer || !readable(address))
    return false;
  bool swap = code_swapped(server);
  uint32_t value = 0;
  if (isThumb) {
    address &= ~1u;
    if (!read_halfword(address, &value))
      return false;
    uint32_t second = 0;
    if (readable(address + 2) && read_halfword(address + 2, &second))
      value |= second << 16;
    if (swap)
      value = swap_halfword_bytes(value);
  } else {
    if (address % 4 != 0)
      return false;
    if (cpusvc_currentServer->AsmGetUint32(gadr_from_u32(address), &value) != 1)
      return false;
    if (swap)
      value = swap_word_bytes(value);
  }
  *word = value;
  return true;
}

bool arm_fetch_inst_quiet(ARMService_Server *server, uint32_t address, bool isThumb, uint32_t *word) {
  if (!cpusvc_currentServer)
    return false;
  QuietAccessGuard quiet(cpusvc_currentServer, 1);
  return arm_fetch_inst(server, address, isThumb, word);
}

bool arm_decode_at(ARMService_Server *server, uint32_t address) {
  return arm_decode_as(server, address, arm_is_thumb_at(address));
}

bool arm_decode_as(ARMService_Server *server, uint32_t address, bool isThumb) {
  uint32_t word = 0;
  if (!arm_fetch_inst_quiet(server, address, isThumb, &word))
    return false;
  ModeForOneCall mode(ARM_MODE_DECODE_ONLY);
  return run_decoder(isThumb, address, 0, nullptr, word) != -100;
}

bool arm_decode_copy(ARMService_Server *server, uint32_t address, ArmDecodedInst *inst) {
  if (!arm_decode_at(server, address))
    return false;
  *inst = armDecodedInst;
  return true;
}

int arm_disassemble_at(ARMService_Server *server, uint32_t address, uint32_t word, int printFlag,
                       ArmOut *out) {
  bool isThumb = arm_is_thumb_at(address);
  uint32_t mode = armDisassemblyMode;
  if (mode == ARM_MODE_FETCH) {
    if (!arm_fetch_inst_quiet(server, address, isThumb, &word))
      return -100;
    mode = ARM_MODE_PRINT;
  } else {
    if (code_swapped(server))
      word = isThumb ? swap_halfword_bytes(word) : swap_word_bytes(word);
    if (isThumb && server->cpuEndian && word > 0xffff)
      word = (word << 16) | (word >> 16);
  }
  ModeForOneCall oneCall(mode);
  return run_decoder(isThumb, address, printFlag, out, word);
}

uint32_t branch_dest(const ArmDecodedInst &inst) {
  if (inst.instClass != ARM_CLASS_B && inst.instClass != ARM_CLASS_BL &&
      inst.instClass != ARM_CLASS_BLX_IMM) {
    gen_error("branch_dest: unexpected inst");
    return ARM_INVALID_ADR;
  }
  return inst.address + inst.rd + (inst.thumb ? 4 : 8);
}

bool arm_cond_passed(uint32_t cond, uint32_t psr) {
  bool n = (psr >> 31) & 1, z = (psr >> 30) & 1, c = (psr >> 29) & 1, v = (psr >> 28) & 1;
  switch (cond) {
    case 0:
      return z;
    case 1:
      return !z;
    case 2:
      return c;
    case 3:
      return !c;
    case 4:
      return n;
    case 5:
      return !n;
    case 6:
      return v;
    case 7:
      return !v;
    case 8:
      return c && !z;
    case 9:
      return !c || z;
    case 10:
      return n == v;
    case 11:
      return n != v;
    case 12:
      return !z && n == v;
    case 13:
      return z || n != v;
    case 14:
      return true;
    default:
      return false;
  }
}

bool arm_current_inst_executes(ARMService_Server *server, const ArmDecodedInst &inst, uint32_t address) {
  if (inst.cond == 14)
    return true;
  if (server->GetVCntx().pc.low != address)
    return true;
  uint32_t psr = 0;
  uint16_t reg = server->cpuMinorSeries == kArchClassM ? ARM_REG_APSR : ARM_REG_CPSR;
  if (!arm_get_reg_quiet(reg, &psr))
    return true;
  return arm_cond_passed(inst.cond, psr);
}
