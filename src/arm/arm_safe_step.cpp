// Stepping decisions: FSafeInst, FUnsafeInstToMakeProcCall and DisabledInstructions (IT blocks).
#include "arm/arm_fetch.h"
#include "arm/arm_iset.h"
#include "arm/arm_regs.h"
#include "arm/arm_service.h"
#include "arm/arm_step.h"
#include "arm/arm_veneer.h"

namespace {

constexpr uint32_t kPc = 15, kSp = 13;
constexpr uint32_t kSpaceData = 64;
constexpr uint32_t kArchClassM = 9;

// Live registers describe the state just before the instruction at the PC, so callers may work out
// a destination from them only when this returns true. *cntx is filled in either case.
bool at_current_pc(ARMService_Server *server, uint32_t address, CntxRecord *cntx) {
  *cntx = server->GetVCntx();
  return cntx->pc.low == address && !gadr_is_invalid(&cntx->pc);
}

// Both bounds are exclusive: with low 0x1000 and high 0x1010, a jump back to 0x1000 itself counts
// as leaving the range.
bool inside(uint32_t low, uint32_t dest, uint32_t high) {
  return dest != ARM_INVALID_ADR && low < dest && dest < high;
}

// The outcome of one FSafeInst decision.
struct SafeStep {
  // The defaults describe an instruction that simply runs on to the next one: allowed, with no
  // destination.
  int result = 1;
  uint32_t dest = ARM_INVALID_ADR;
  bool indirect = false;
};

// The answer when the destination cannot be worked out: result 0, dest left invalid and the
// indirect flag set.
SafeStep indirect_jump() {
  SafeStep s;
  s.result = 0;
  s.indirect = true;
  return s;
}

// B, BL, BLX(immediate): the branch destination, seen through a veneer when there is one.
SafeStep step_branch(ARMService_Server *server, const ArmDecodedInst &inst, uint32_t low, uint32_t high) {
  SafeStep s;
  s.dest = branch_dest(inst);
  uint32_t isBlr = 0, target = s.dest, blrReg = 12;
  if (s.dest != ARM_INVALID_ADR && arm_match_veneer(s.dest, &isBlr, &target, &blrReg)) {
    s.dest = target;
    // This veneer jumps through a register, so the destination is that register's present value,
    // usable only while the branch is the instruction at the PC.
    if (isBlr) {
      CntxRecord cntx;
      uint32_t value = 0;
      if (!at_current_pc(server, inst.address, &cntx) ||
          !arm_get_reg_quiet(static_cast<uint16_t>(blrReg), &value))
        return indirect_jump();
      // Bit 0 selects Thumb state and is not part of the address, so it is cleared before the
      // range test.
      s.dest = value & ~1u;
    }
  }
  s.result = inside(low, s.dest, high);
  return s;
}

SafeStep step_blx_register(ARMService_Server *server, const ArmDecodedInst &inst, uint32_t low,
                           uint32_t high) {
  CntxRecord cntx;
  uint32_t value = 0;
  if (!at_current_pc(server, inst.address, &cntx) ||
      !arm_get_reg_quiet(static_cast<uint16_t>(inst.rd), &value))
    return indirect_jump();
  SafeStep s;
  s.dest = value & ~1u;
  s.result = inside(low, s.dest, high);
  return s;
}

// The address an LDM loads the PC from: the highest of the listed registers' words, by the
// addressing mode of its base.
uint32_t ldm_pc_slot(const ArmDecodedInst &inst, uint32_t base) {
  // For an LDM, rn holds the register list and rd the base register. Bit 15 is masked off, so n
  // counts the words loaded below the PC's. With base 0x1000 and {r4, r5, pc}, n is 2 and the slot
  // is 0x1008 for IA and 0x100c for IB.
  uint32_t n = static_cast<uint32_t>(__builtin_popcount(inst.rn & 0x7fff));
  if (inst.addOffset)
    return base + 4 * n + (inst.preIndex ? 4 : 0);  // IA, IB
  // Going downwards the PC's word is on top whatever the count: 0xffc for DB and 0x1000 for DA
  // with base 0x1000.
  return inst.preIndex ? base - 4 : base;           // DB, DA
}

SafeStep step_ldm_pc(ARMService_Server *server, const ArmDecodedInst &inst, uint32_t low, uint32_t high) {
  CntxRecord cntx;
  if (!at_current_pc(server, inst.address, &cntx))
    return indirect_jump();
  uint32_t base = 0;
  // The stack pointer comes from the context just fetched; any other base needs a register read.
  if (inst.rd == kSp) {
    if (gadr_is_invalid(&cntx.sp))
      return indirect_jump();
    base = cntx.sp.low;
  } else if (!arm_get_reg_quiet(static_cast<uint16_t>(inst.rd), &base)) {
    return indirect_jump();
  }
  uint32_t word = 0;
  if (server->GetUint32(gadr_from_u32(ldm_pc_slot(inst, base)), kSpaceData, &word) != 1)
    return indirect_jump();
  SafeStep s;
  s.dest = word & ~1u;
  // Unlike inside(), this test accepts low itself as a destination.
  s.result = low <= s.dest && s.dest < high;
  return s;
}

// The test of rd is limited to these classes because rd means other things elsewhere: the base of
// an LDM, the branch offset of a BL.
bool writes_register_15(const ArmDecodedInst &inst) {
  switch (inst.instClass) {
    case ARM_CLASS_AND:
    case ARM_CLASS_EOR:
    case ARM_CLASS_SUB:
    case ARM_CLASS_RSB:
    case ARM_CLASS_ADD:
    case ARM_CLASS_ADC:
    case ARM_CLASS_SBC:
    case ARM_CLASS_RSC:
    case ARM_CLASS_ORR:
    case ARM_CLASS_MOV:
    case ARM_CLASS_BIC:
    case ARM_CLASS_MVN:
    case ARM_CLASS_ORN:
    case ARM_CLASS_CPY:
    case ARM_CLASS_LDR:
      return inst.rd == kPc;
    default:
      return false;
  }
}

}  // namespace

// The listed classes count whatever their operands are; the rest must name r15 as destination.
// Direct branches, BLX by register and an LDM that loads the PC give false here, and FSafeInst
// handles them in cases of their own.
bool arm_writes_pc_indirectly(const ArmDecodedInst &inst) {
  switch (inst.instClass) {
    case ARM_CLASS_BX:
    case ARM_CLASS_BXJ:
    case ARM_CLASS_RFE:
    case ARM_CLASS_MSR:
    case ARM_CLASS_TBB:
    case ARM_CLASS_TBH:
      return true;
    default:
      return writes_register_15(inst);
  }
}

// Returns 1 when the step stays in the range, 0 when it leaves it or its destination is unknown,
// and -100 when the instruction cannot be decoded. Conditions are not evaluated: a conditional
// branch is judged by its destination as if taken.
int ARMService_Server::FSafeInst(gadr adr, gadr lowadr, gadr hiadr, uint32_t /*inst*/, gadr &dest_adr,
                                 uint32_t &fJumpIndirect) {
  gadr_set_invalid(&dest_adr);
  fJumpIndirect = 0;
  ArmDecodedInst inst;
  if (!arm_decode_copy(this, adr.low, &inst))
    return -100;
  uint32_t low = lowadr.low, high = hiadr.low;
  SafeStep s;
  switch (inst.instClass) {
    case ARM_CLASS_B:
    case ARM_CLASS_BL:
    case ARM_CLASS_BLX_IMM:
      s = step_branch(this, inst, low, high);
      break;
    case ARM_CLASS_BLX_REG:
      s = step_blx_register(this, inst, low, high);
      break;
    case ARM_CLASS_CBZ:
      // rn carries the branch offset here, counted from the PC as the instruction reads it: at
      // 0x1000 with offset 0x10, Thumb gives 0x1014.
      s.dest = inst.address + inst.rn + (inst.thumb ? 4 : 8);
      s.result = inside(low, s.dest, high);
      break;
    case ARM_CLASS_LDM:
      if ((inst.rn >> kPc) & 1) {
        s = step_ldm_pc(this, inst, low, high);
        break;
      }
      return 1;
    default:
      if (arm_writes_pc_indirectly(inst))
        s = indirect_jump();
      break;
  }
  if (s.dest != ARM_INVALID_ADR)
    dest_adr = gadr_from_u32(s.dest);
  fJumpIndirect = s.indirect ? 1 : 0;
  return s.result;
}

// Judges adr by the instruction before it: 1 when that is a system call, or a direct call whose
// callee ends in one; 0 when it is not; -100 when this cannot be decided.
int ARMService_Server::FUnsafeInstToMakeProcCall(gadr adr, uint32_t /*inst*/, uint8_t /*isUnixserv*/) {
  gadr prevAdr = PrevInstAdr(adr);
  if (gadr_is_zero_or_invalid(&prevAdr))
    return 0;
  uint32_t prev = prevAdr.low;
  ArmDecodedInst call;
  if (!arm_decode_copy(this, prev, &call))
    return -100;
  // The previous address is accepted only if its instruction ends exactly at adr; a 2-byte
  // instruction at 0x1000 does not fit an adr of 0x1004.
  if (prev + call.length != adr.low)
    return -100;
  if (call.instClass == ARM_CLASS_SWI)
    return 1;
  if (call.instClass != ARM_CLASS_BL && call.instClass != ARM_CLASS_BLX_IMM)
    return 0;
  bool thumbHere = arm_is_thumb_at(adr.low);
  ProcInfoRecord callee;
  GetProcInfo(gadr_from_u32(prev + call.rd + (thumbHere ? 4 : 8)), callee, 0);
  if (callee.procHandle == 0)
    return -100;
  // A callee that ends in a system call: the debugger must not call procedures meanwhile.
  bool calleeThumb = call.instClass == ARM_CLASS_BL ? thumbHere : !thumbHere;
  // BLX with an immediate switches the instruction set, hence the callee's own mode. The step back
  // is two 2-byte or two 4-byte instructions: from an end of 0x2010 to 0x200c in Thumb or 0x2008
  // in A32. A callee too short for that gives 0.
  uint32_t last = callee.procEndAdr.low - (calleeThumb ? 4 : 8);
  if (last < callee.procAdr.low)
    return 0;
  if (!arm_decode_as(this, last, calleeThumb))
    return -100;
  const ArmDecodedInst &end = armDecodedInst;  // read at once, before any other call
  return end.instClass == ARM_CLASS_SWI && (!calleeThumb || end.length == 2) ? 1 : 0;
}

namespace {

// The IT state of a CPSR (or EPSR) value: bits 25-26 as bits 0-1, bits 10-15 as bits 2-7.
uint32_t it_state(uint32_t psr) { return ((psr >> 25) & 3) | (((psr >> 10) & 0x3f) << 2); }

// The IT state after one instruction of the block.
uint32_t it_advance(uint32_t it) { return (it & 0xe0) | ((it << 1) & 0x1f); }

}  // namespace

// Finds the first listed instruction whose condition lets it execute: 0 when it is the current
// one, 1 when it is a later one, 2 when none executes or the list is empty, -100 on failure.
int ARMService_Server::DisabledInstructions(gadr currentInstAdr, InstList &insts) {
  bool classM = cpuMinorSeries == kArchClassM;
  uint32_t it = 0, flags = 0;
  bool flagsKnown = false;
  uint32_t current = currentInstAdr.low;
  // The live IT state belongs to the instruction at the PC, so it is used only when the list
  // starts there. If it cannot be read, it stays 0 and the decoded conditions decide.
  if (insts.count > 0 && insts.list[0].adr.low == current && arm_is_thumb_at(current)) {
    uint32_t psr = 0;
    if (arm_get_reg_quiet(classM ? ARM_REG_EPSR : ARM_REG_CPSR, &psr)) {
      it = it_state(psr);
      flags = psr;
      flagsKnown = !classM;  // the EPSR holds no flags
    }
  }
  for (uint32_t i = 0; i < insts.count; ++i) {
    uint32_t address = insts.list[i].adr.low;
    uint32_t cond = 14;
    // Nonzero low bits mean the instruction is inside an IT block, and the top four bits are its
    // condition. For ITE EQ the state runs 0x0c (EQ), 0x18 (NE), 0x10 (block over). One state is
    // used up per entry, so the entries must be consecutive instructions.
    if (it & 0xf) {
      cond = (it >> 4) & 0xf;
      it = it_advance(it);
    } else {
      if (arm_disassemble_at(this, address, 0, 0, nullptr) == -100)
        return -100;
      cond = armDecodedInst.cond;
    }
    bool executes = cond >= 14;
    if (!executes) {
      // The flags are read only once a condition needs them, then kept. They remain valid down the
      // list because the loop goes on only past instructions that do not execute and so cannot
      // change them.
      if (!flagsKnown && !arm_get_reg_quiet(classM ? ARM_REG_APSR : ARM_REG_CPSR, &flags))
        return -100;
      flagsKnown = true;
      executes = arm_cond_passed(cond, flags);
    }
    if (executes)
      return address == current ? 0 : 1;
  }
  return 2;
}
