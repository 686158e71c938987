// Calls, returns and tail calls: FAtCall, FAtReturn, FAtTailCall and CallAdrFReturnPc.
#include "arm/arm_step.h"

#include "arm/arm_fetch.h"
#include "arm/arm_iset.h"
#include "arm/arm_regs.h"
#include "arm/arm_service.h"
#include "arm/arm_sigreturn.h"

namespace {

constexpr uint32_t kPc = 15, kLr = 14, kR3 = 3;
constexpr uint8_t kAlways = 14;

bool lists(const ArmDecodedInst &inst, uint32_t reg) { return (inst.rn >> reg) & 1; }

// A move into PC from a register other than LR.
bool moves_into_pc_not_from_lr(const ArmDecodedInst &inst) {
  return inst.rd == kPc && !(inst.regOffset && inst.rm == kLr);
}

uint32_t proc_handle_at(ARMService_Server *server, uint32_t address, ProcInfoRecord *proc) {
  server->GetProcInfo(gadr_from_u32(address), *proc, 0);
  return proc->procHandle;
}

enum class Epilogue {
  None,         // no epilogue start from the debugger, or the address does not qualify
  Unreadable,   // the instruction before cannot be decoded
  Unreadable4,  // the instruction two before an ADD cannot be decoded
  PopsR3,       // the examined instruction is an LDM that loads r3
  Other,
};

// The Thumb epilogue idiom POP {..., r3} [ADD SP, #n] BX r3: what stands before the BX.
Epilogue thumb_bx_r3_epilogue(ARMService_Server *server, const ArmDecodedInst &bx) {
  if (!bx.thumb || bx.rd != kR3 || bx.cond != kAlways)
    return Epilogue::None;
  uint32_t address = bx.address;
  gadr begin;
  gadr_set_invalid(&begin);
  if (server->BeginOfEpilogueFromAdr(gadr_from_u32(address), &begin) != 1 || gadr_is_invalid(&begin))
    return Epilogue::None;
  uint32_t e = begin.low;
  if (!(e < address && e <= address - 2))
    return Epilogue::None;
  ArmDecodedInst examined;
  if (!arm_decode_copy(server, address - 2, &examined))
    return Epilogue::Unreadable;
  if (examined.instClass == ARM_CLASS_ADD && examined.rd != kR3 && e <= address - 4 &&
      !arm_decode_copy(server, address - 4, &examined))
    return Epilogue::Unreadable4;
  return examined.instClass == ARM_CLASS_LDM && lists(examined, kR3) ? Epilogue::PopsR3 : Epilogue::Other;
}

int bx_is_call(ARMService_Server *server, const ArmDecodedInst &bx) {
  uint32_t address = bx.address;
  if (bx.rd == kLr)
    return 0;  // a return
  if (thumb_bx_r3_epilogue(server, bx) == Epilogue::PopsR3)
    return 0;
  if (server->GetVCntx().pc.low == address) {
    if (!arm_current_inst_executes(server, bx, address))
      return 0;
    uint32_t target = 0;
    if (arm_get_reg_quiet(static_cast<uint16_t>(bx.rd), &target))
      return address < target && target <= address + 5 ? 0 : 1;  // a switch into the code that follows
  }
  // Away from the PC: a call when the link register was just set from the PC.
  ProcInfoRecord proc;
  if (proc_handle_at(server, address, &proc) == 0)
    return -100;
  if (address - 4 < proc.procAdr.low)
    return 0;
  ArmDecodedInst prev;
  if (!arm_decode_copy(server, address - 4, &prev))
    return -100;
  bool setsLr = prev.instClass == ARM_CLASS_MOV && prev.rd == kLr && prev.regOffset;
  bool fromPc = bx.thumb ? prev.length == 2 : prev.rm == kPc;
  return setsLr && fromPc ? 1 : 0;
}

int bl_is_call(ARMService_Server *server, const ArmDecodedInst &bl) {
  uint32_t address = bl.address;
  if (!arm_current_inst_executes(server, bl, address))
    return 0;
  if (bl.thumb) {
    // A Thumb BL inside its own procedure, past its first instruction, is a long branch.
    ProcInfoRecord here, there;
    uint32_t dest = branch_dest(bl);
    uint32_t handle = proc_handle_at(server, address, &here);
    if (handle != 0 && handle == proc_handle_at(server, dest, &there) && dest >= here.procAdr.low + 2)
      return 0;
  }
  return 1;
}

}  // namespace

bool arm_decode_reusing(ARMService_Server *server, uint32_t address, ArmDecodedInst *inst) {
  if (armDecodedInst.address == address) {
    *inst = armDecodedInst;
    return true;
  }
  return arm_decode_copy(server, address, inst);
}

int ARMService_Server::FAtCall(gadr adr) {
  ArmDecodedInst inst;
  if (!arm_decode_reusing(this, adr.low, &inst))
    return -100;
  switch (inst.instClass) {
    case ARM_CLASS_BL:
      return bl_is_call(this, inst);
    case ARM_CLASS_BLX_IMM:
    case ARM_CLASS_BLX_REG:
      return arm_current_inst_executes(this, inst, adr.low) ? 1 : 0;
    case ARM_CLASS_B: {
      ProcInfoRecord here, there;
      return proc_handle_at(this, adr.low, &here) != proc_handle_at(this, branch_dest(inst), &there) ? 1 : 0;
    }
    case ARM_CLASS_MOV:
      return moves_into_pc_not_from_lr(inst) ? 1 : 0;
    case ARM_CLASS_BX:
      return bx_is_call(this, inst);
    default:
      return 0;
  }
}

int ARMService_Server::FAtReturn(gadr adr) {
  ArmDecodedInst inst;
  if (!arm_decode_reusing(this, adr.low, &inst))
    return -100;
  switch (inst.instClass) {
    case ARM_CLASS_LDR:
      return inst.rd == kPc && inst.rn == 13 && !inst.preIndex ? 1 : 0;
    case ARM_CLASS_LDM:
      return lists(inst, kPc) ? 1 : 0;
    case ARM_CLASS_MOV:
      return inst.rd == kPc && inst.regOffset && inst.rm == kLr ? 1 : 0;
    case ARM_CLASS_SUB:
      return inst.rd == kPc && inst.setsFlags ? 1 : 0;  // exception return
    case ARM_CLASS_BX:
      if (inst.rd == kLr)
        return 1;
      switch (thumb_bx_r3_epilogue(this, inst)) {
        case Epilogue::PopsR3:
          return 1;
        case Epilogue::Other:
        case Epilogue::Unreadable4:
          return 0;
        default:
          return -100;
      }
    default:
      return -100;
  }
}

int ARMService_Server::FAtTailCall(gadr adr) {
  int call = FAtCall(adr);
  if (call != 1)
    return call;
  ArmDecodedInst inst;
  if (!arm_decode_reusing(this, adr.low, &inst))
    return -100;
  if (inst.instClass == ARM_CLASS_B)
    return 1;
  return inst.instClass == ARM_CLASS_MOV && moves_into_pc_not_from_lr(inst) ? 1 : 0;
}

gadr ARMService_Server::CallAdrFReturnPc(gadr adr) {
  if (gadr_is_invalid(&adr))
    return adr;
  uint32_t pc = adr.low & ~1u;  // the Thumb bit is no part of the address
  if (arm_match_sigreturn(this, pc, nullptr, true, nullptr) == 1)
    return gadr_from_u32(pc);
  if (arm_is_thumb_at(pc) && FAtCall(gadr_from_u32(pc - 2)) == 1) {
    ArmDecodedInst before;
    if (arm_decode_reusing(this, pc - 2, &before) && before.instClass != ARM_CLASS_B)
      return gadr_from_u32(pc - 2);
  }
  return gadr_from_u32(pc - 4);
}
