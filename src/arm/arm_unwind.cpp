// UnwindFrame's steps, in order; each strategy is a function that answers whether it applied.
#include "arm/arm_unwind.h"

#include "arm/arm_code_scan.h"
#include "arm/arm_frame_insts.h"
#include "arm/arm_prologue.h"
#include "arm/arm_sigframe.h"
#include "general/gen_string.h"

// Steps from one ARM stack frame to its caller. arm_unwind_frame gathers what is known about the
// procedure in a Step, chooses which register numbers to read, and tries the signal frame first,
// then the same-stack strategies in order. A strategy that applies leaves the new frame in
// st.caller; that replaces the caller's frame, and finish then crosses into a saved state if
// needed and computes the frame base. The order matters, since a later strategy relies on the
// earlier ones having declined. The result is -100 on failure, 1 after crossing a call break and 0
// otherwise.
uint32_t arm_banked_regnum(uint32_t reg, uint32_t mode) {
  // Callers pass a whole status register, so everything but the low four mode bits is dropped.
  mode &= 15;
  // R0-R7 and PC have a single copy and keep their plain numbers.
  if (reg < 8 || reg > 14)
    return reg;
  if (mode == 1)
    return reg + 41;
  // Only fast-interrupt mode, handled above, has its own R8-R12; the other modes share one set,
  // numbered 168-172.
  if (reg <= 12)
    return reg + 160;
  // Only SP and LR get here. SP becomes 60, 56, 58 or 62 for the listed modes, and 173 for the
  // user and system modes, which share a copy.
  switch (mode) {
    case 2:
      return reg + 47;
    case 3:
      return reg + 43;
    case 7:
      return reg + 45;
    case 11:
      return reg + 49;
    default:
      return reg + 160;
  }
}

// Gives the banked number only when the two modes really hold different copies; otherwise the
// plain number reads the live register. With frame mode 3 and current mode 2, R13 becomes 56,
// while R11 stays 11 because both map to 171.
uint32_t arm_banked_regnum_between(uint32_t reg, uint32_t modeOfFrame, uint32_t modeNow) {
  uint32_t banked = arm_banked_regnum(reg, modeOfFrame);
  return banked != arm_banked_regnum(reg, modeNow) ? banked : reg;
}

namespace {

constexpr int kFailed = -100;

bool get_spsr(ArmFrameTarget &target, uint32_t mode, uint32_t *value) {
  static const uint32_t spsrOfMode[16] = {0, 42, 45, 43, 0, 0, 0, 44, 0, 0, 0, 46, 0, 0, 0, 0};
  uint32_t reg = spsrOfMode[mode & 15];
  // A zero entry marks a mode without a saved status register number: the answer is false and
  // nothing is read.
  return reg != 0 && target.getReg(reg, 0, value);
}

// What the strategies share within one step.
struct Step {
  ArmFrameTarget &target;
  ArmFrameBaseGuard &guard;
  // Refers to the caller's own frame, so writes are visible outside at once; after a successful
  // strategy it holds the new frame and callee keeps the old one.
  ArmFrame &cntx;
  ArmFrame callee, caller;
  ArmProc p;
  ArmSpecials s;
  uint32_t level = 0;
  uint32_t regSP = 13, regFP = 11, regLR = 14;
  bool banked = false, exceptionReturn = false;
  uint32_t spsr = 0, cpsr = 0;
  int result = 0;
};

// EXIT_WRAP: the end of the stack with nothing of the frame changed but fEndOfStack.
enum Applied { NO, YES, END_OF_STACK, EXIT_WRAP, FAILED };

// Recognises the two ways of returning that also restore the status register: a flag-setting ADD,
// SUB or MOV into PC, such as SUBS PC, LR, #4, and a marked LDM whose register mask includes bit
// 15.
bool is_exception_return(const ArmDecodedInst &d) {
  bool dp = d.instClass == ARM_CLASS_SUB || d.instClass == ARM_CLASS_ADD || d.instClass == ARM_CLASS_MOV;
  return (dp && d.rd == 15 && d.setsFlags) || (d.instClass == ARM_CLASS_LDM && d.variant && (d.rn & 0x8000));
}

void processor_mode(Step &st) {
  if (st.target.config().archClass == 9 || st.cntx.psr == 0 || !st.target.getReg(40, 0, &st.cpsr))
    return;
  uint32_t frameMode = st.cntx.psr & 15, cpuMode = st.cpsr & 15;
  // The plain register numbers belong to the processor's current mode, so a frame from another
  // mode needs the banked ones.
  if (frameMode != cpuMode) {
    st.regSP = arm_banked_regnum_between(13, st.cntx.psr, st.cpsr);
    st.regLR = arm_banked_regnum_between(14, st.cntx.psr, st.cpsr);
    st.regFP = arm_banked_regnum_between(11, st.cntx.psr, st.cpsr);
    st.banked = true;
    return;
  }
  // With equal modes, a change can still happen at the procedure's return. It is looked for only
  // in ARM code, where the last instruction lies exactly 4 bytes before the end address.
  if (frameMode == 0 || !st.p.found || st.target.isThumbAt(st.cntx.pc) ||
      !get_spsr(st.target, frameMode, &st.spsr) || (st.spsr & 15) == cpuMode)
    return;
  ArmDecodedInst d;
  st.exceptionReturn = arm_frame_decode_at(st.target, st.p.procEndAdr - 4, &d) && is_exception_return(d);
}

void return_address_in_r12(Step &st) {
  uint32_t pc = st.cntx.pc;
  // Must run after processor_mode: a regLR other than 14 means a banked register was already
  // chosen. The call must also lie inside the same procedure as pc.
  if (!st.p.found || st.p.procAdr > pc - 4 || st.regLR != 14 || st.target.fAtCall(pc - 4) != 1)
    return;
  ArmDecodedInst d;
  if (arm_frame_decode_at(st.target, pc - 4, &d) &&
      (d.instClass == ARM_CLASS_BL || d.instClass == ARM_CLASS_BLX_IMM) &&
      arm_is_profiling_stub_call(st.target, d))
    st.regLR = 12;
}

bool pc_in_plt(Step &st) {
  uint32_t pc;
  std::string name;
  // Only the innermost frame at this level qualifies, which is why the live PC has to match the
  // frame's.
  if (st.p.found || !st.target.getReg(15, st.level, &pc) || pc != st.cntx.pc ||
      !st.target.sectionName(st.cntx.pc, &name))
    return false;
  return gen_strcasecmp(name.c_str(), ".plt") == 0;
}

Applied link_register(Step &st) {
  const ArmProc &p = st.p;
  bool keepsLr = (p.hasFrameSize || p.hasDebugInfo) && p.frameSize == -4;
  // LR is still the return address at the first instruction, in procedures whose recorded frame
  // size is -4, and in PLT stubs.
  if (!((p.found && (st.cntx.pc == p.procAdr || keepsLr)) || pc_in_plt(st)))
    return NO;
  if (p.found && p.name == "__zeb_ExitWrap") {
    st.cntx.fEndOfStack = true;
    return EXIT_WRAP;
  }
  uint32_t lr, sp = st.cntx.sp;
  if (!st.target.getReg(st.regLR, st.level, &lr) ||
      (st.regLR != 12 && !st.target.getReg(st.regSP, st.level, &sp)))
    return FAILED;
  // Bit 0 of a return address is the Thumb flag, not part of the address: 0x8001 means 0x8000.
  st.caller.pc = lr & ~1u;
  st.caller.sp = sp;
  st.caller.fp = st.caller.ap = 0;
  st.caller.csp = st.cntx.csp;
  return YES;
}

Applied apcs_chain(Step &st) {
  ArmFrameTarget &t = st.target;
  const ArmFrame &c = st.cntx;
  if ((st.p.found && st.p.hasDebugInfo) || arm_is_apcs_frame(t, c.sp, c.fp) != 1)
    return NO;
  uint32_t w;
  if (st.p.found) {
    if (!t.readU32(c.fp, kArmSpaceData, &w))
      return FAILED;
    // The word at fp should point back into the current procedure; if it does not, fp belongs to
    // something else and the chain ends.
    uint32_t a = (w & ~1u) - apcsSavedPcOffset;
    if (a < st.p.procAdr || a >= st.p.procEndAdr)
      return END_OF_STACK;
  }
  uint32_t sp, fp = 0;
  // Saved values sit below fp: return address at -4, sp at -8, fp at -12. The last is not read
  // when the return address has its Thumb bit set, and fp then stays 0.
  if (!t.readU32(c.fp - 8, kArmSpaceData, &sp) || !t.readU32(c.fp - 4, kArmSpaceData, &w) ||
      (!(w & 1) && !t.readU32(c.fp - 12, kArmSpaceData, &fp)))
    return FAILED;
  st.caller.sp = sp;
  st.caller.pc = w & ~1u;
  st.caller.fp = st.caller.ap = st.caller.csp = fp;
  ArmProc q = t.procInfo(st.caller.pc, false);
  // This return point is an interworking stub, so the real return address comes from the word just
  // below the top of its separate stack.
  if (q.found && q.name == "__zebAreturn") {
    uint32_t top, ret;
    uint32_t a = t.adrFGlobal("__zebintercall_stack");
    if (!t.readU32(a, kArmSpaceInterwork, &top) || !t.readU32(top - 4, kArmSpaceInterwork, &ret))
      return FAILED;
    st.caller.pc = ret & ~1u;
  }
  return YES;
}

Applied unknown_code(Step &st) {
  ArmFrameTarget &t = st.target;
  if (st.p.found && st.p.hasDebugInfo)
    return NO;
  // LR can be believed only in the innermost frame or one that saves state; further out, later
  // calls have overwritten it.
  if (t.config().disableLrNextFrameInUnknownFuncs || st.p.found ||
      (!t.isCurrentCntx(st.cntx) && !st.cntx.fSavesState))
    return END_OF_STACK;
  uint32_t lr, sp;
  if (!t.getReg(st.regLR, st.level, &lr))
    return FAILED;
  st.caller.pc = lr & ~1u;
  if (!t.procInfo(st.caller.pc, false).found)
    return END_OF_STACK;
  if (!t.getReg(st.regSP, st.level, &sp))
    return FAILED;
  st.caller.sp = sp;
  st.caller.fp = st.caller.ap = 0;
  st.caller.csp = st.cntx.csp;
  return YES;
}

Applied save_information(Step &st) {
  ArmFrameTarget &t = st.target;
  const ArmFrame &c = st.cntx;
  ArmDecodedInst d;
  bool decoded = arm_frame_decode_at(t, c.pc, &d);
  bool atReturn = decoded && d.cond == 14 &&
                  (arm_frame_is_mov_reg(d, 15, 14) || (d.instClass == ARM_CLASS_BX && d.rd == 14));
  bool popped = false;
  uint32_t ret;
  // The return address has three possible homes: LR if it was never saved or the return is next,
  // the stack slot the current instruction pops, or the save slot.
  if (!arm_reg_in_masks(14, st.p.rsm, st.p.fsm) || atReturn) {
    if (!t.getReg(st.regLR, st.level, &ret))
      return FAILED;
  } else if (decoded && arm_read_popped_reg(t, d, 15, c.sp, &ret)) {
    popped = true;
  } else if (!arm_read_save_slot(t, st.p, c.fp, 14, &ret)) {
    return FAILED;
  }
  st.caller.pc = ret & ~1u;
  // A pop that writes back R13 moves sp by the size of its list. Otherwise sp is already restored
  // at a return, and elsewhere it is fp + 4.
  if (popped && d.rd == 13 && d.writeBack)
    st.caller.sp = d.addOffset ? c.sp + arm_reglist_bytes(d) : c.sp - arm_reglist_bytes(d);
  else
    st.caller.sp = atReturn ? c.sp : c.fp + 4;
  st.caller.fp = st.caller.ap = 0;
  if (!arm_reg_in_masks(11, st.p.rsm, st.p.fsm)) {
    st.caller.csp = c.csp;
    return YES;
  }
  uint32_t r11;
  if (atReturn) {
    if (!t.getReg(st.regFP, st.level, &r11))
      return FAILED;
  } else if (!(popped && arm_read_popped_reg(t, d, 11, c.sp, &r11)) &&
             !arm_read_save_slot(t, st.p, c.fp, 11, &r11)) {
    return FAILED;
  }
  st.caller.csp = r11;
  return YES;
}

// Steps 5 to 9, in order.
Applied same_stack_caller(Step &st) {
  // Each strategy runs only while the answer is still NO; the code scan is also skipped for banked
  // frames. save_information comes last because it never declines.
  Applied a = link_register(st);
  if (a == NO)
    a = apcs_chain(st);
  if (a == NO)
    a = unknown_code(st);
  if (a == NO && !st.banked && arm_frame_from_code_scan(st.target, st.cntx, &st.caller, st.p))
    a = YES;
  if (a == NO)
    a = save_information(st);
  // A caller on the same stack lies above its callee: anything else is a corrupt stack, which
  // must not make the debugger walk for ever.
  if (a == YES && !st.banked &&
      (st.caller.sp < st.cntx.sp || (st.caller.sp == st.cntx.sp && st.caller.pc == st.cntx.pc)))
    a = END_OF_STACK;
  return a;
}

int call_break_return(Step &st) {
  ArmFrameTarget &t = st.target;
  ArmFrame &c = st.cntx;
  if (t.config().genericSavedStates) {
    c.savedStateLevel++;
    c.genericSavedStateLevel++;
    st.level = c.genericSavedStateLevel;
    // A generic state is pushed only when the target does not yet hold one for this level.
    if (t.numGenericSavedStates() < st.level && t.pushGenericSavedStateFromSavedState(c.savedStateLevel) != 1)
      return kFailed;
  } else {
    c.savedStateLevel++;
    st.level = c.savedStateLevel;
  }
  if (!t.getReg(15, st.level, &c.pc) || !t.getReg(st.regSP, st.level, &c.sp))
    return kFailed;
  st.result = 1;
  if (t.config().discontinuityReasons)
    c.stackDiscontinuityType = 1;
  return 0;
}

// M-profile exception return: the stacked PC, and sp past the basic (8 words) or FP (26 words)
// frame and its alignment word.
int m_profile_exception_return(Step &st) {
  ArmFrame &c = st.cntx;
  // Kept aside because c.pc is overwritten below while its bits still decide the frame size.
  uint32_t excReturn = c.pc;
  if ((excReturn & 4) && !st.target.getReg(527, st.level, &c.sp))
    return kFailed;
  uint32_t xpsr, pc;
  if (!st.target.readU32(c.sp + 24, kArmSpaceData, &pc) ||
      !st.target.readU32(c.sp + 28, kArmSpaceData, &xpsr))
    return kFailed;
  c.pc = pc;
  // Bit 9 of the stacked xPSR records an alignment word: a basic frame with it set takes 32 + 4 =
  // 36 bytes.
  c.sp += ((excReturn & 0x10) ? 32 : 104) + ((xpsr >> 9) & 1) * 4;
  return 0;
}

int cross_state(Step &st) {
  ArmFrame &c = st.cntx;
  // A zero special address is one the debugger does not have: a return address of 0 (the
  // bottom of many stacks) crosses into no saved state.
  if ((st.s.adrBreak != 0 && c.pc == st.s.adrBreak) || (st.s.adrBreak2 != 0 && c.pc == st.s.adrBreak2))
    return call_break_return(st);
  if (st.exceptionReturn) {
    uint32_t v;
    c.psr = st.spsr;
    if (!st.target.getReg(arm_banked_regnum_between(13, st.spsr, st.cpsr), st.level, &c.sp) ||
        !st.target.getReg(arm_banked_regnum_between(11, st.spsr, st.cpsr), st.level, &v))
      return kFailed;
    c.ap = c.fp = c.csp = v;
    return 0;
  }
  // The mask ignores the low five bits, so 0xFFFFFFF9 still matches after its Thumb bit was
  // cleared.
  if (st.target.config().archClass == 9 && (c.pc & 0xffffffe0u) == 0xffffffe0u)
    return m_profile_exception_return(st);
  return 0;
}

int end_of_stack(Step &st) {
  st.cntx.fp = st.cntx.ap = 0;
  st.cntx.fEndOfStack = true;
  return st.result;
}

int finish(Step &st) {
  ArmFrameTarget &t = st.target;
  ArmFrame &c = st.cntx;
  // Has to come first, as it may replace the pc that the lookups below use.
  if (cross_state(st) != 0)
    return kFailed;
  uint32_t saved = c.pc;
  bool adjusted = false;
  ArmProc r = t.procInfo(c.pc, false);
  // A call that ends its procedure returns to the address just past it, which belongs to the next
  // procedure or none. If the end is 0x8100 and the call is at 0x80FC, pc is set to 0x80FC while
  // the frame base is computed and then put back.
  if ((!r.found || r.procAdr == c.pc) && c.pc != 0) {
    uint32_t call = t.callAdrFReturnPc(c.pc);
    ArmProc q = t.procInfo(call, false);
    if (q.found && c.pc == q.procEndAdr && t.fAtCall(call) != 0) {
      c.pc = call;
      adjusted = true;
    }
  }
  if (r.found && st.p.found && st.p.procAdr == r.procAdr && r.name.compare(0, 9, "..zeb.cf.") == 0)
    return kFailed;
  arm_compute_frame_base(t, st.guard, &c, st.s, &st.callee);
  if (adjusted)
    c.pc = saved;
  return st.result;
}

}  // namespace

int arm_unwind_frame(ArmFrameTarget &target, ArmFrameBaseGuard &guard, ArmFrame *cntx) {
  Step st{target, guard, *cntx, *cntx, *cntx, target.procInfo(cntx->pc, true), target.specials()};
  st.level = target.savedStateLevelOf(*cntx);
  processor_mode(st);
  return_address_in_r12(st);
  if (arm_unwind_signal_frame(target, *cntx, &st.caller, st.p.found ? &st.p : nullptr) == 1) {
    // The signal frame may sit at another saved-state level, so later register reads need the
    // caller's level.
    st.level = target.savedStateLevelOf(st.caller);
  } else {
    switch (same_stack_caller(st)) {
      case FAILED:
        return kFailed;
      // Returns without finish or end_of_stack, so pc, sp and fp keep their values.
      case EXIT_WRAP:
        return st.result;
      case END_OF_STACK:
        return end_of_stack(st);
      case NO:
      case YES:
        break;
    }
  }
  *cntx = st.caller;
  return finish(st);
}

int arm_next_frame(ArmFrameTarget &target, ArmFrameBaseGuard &guard, ArmFrame *cntx) {
  // Lives until the function returns, so it covers the whole unwind step.
  ArmQuietScope quiet(target);
  return arm_unwind_frame(target, guard, cntx);
}
