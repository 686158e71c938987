// Frame bases: code scan, frame size from a base register, APCS frame pointer, else sp.
#include "arm/arm_frame_base.h"

#include "arm/arm_code_scan.h"
#include "arm/arm_prologue.h"

uint32_t apcsSavedPcOffset = 8;

namespace {

const int32_t apcsSavedPcOffsets[] = {8, 12, -1};

bool is_apcs_store(const ArmDecodedInst &d) {
  return (d.instClass == ARM_CLASS_STM && d.rd == 13 && d.preIndex && d.writeBack && !d.addOffset) ||
         (d.instClass == ARM_CLASS_STR && d.rd == 15 && d.rn == 13);
}

bool stored_by(ArmFrameTarget &target, uint32_t savedPc, uint32_t offset) {
  ArmDecodedInst d;
  uint32_t a = (savedPc & ~1u) - offset;
  return arm_frame_decode_at(target, a, &d) && is_apcs_store(d);
}

// The caller's value of reg as the callee left it: from the callee's save slot when its procedure
// saved reg, else from the debugger under the recursion guard.
bool callee_reg(ArmFrameTarget &target, ArmFrameBaseGuard &guard, uint32_t reg, const ArmFrame &callee,
                uint32_t *value) {
  ArmProc q = target.procInfo(callee.pc, false);
  // At its first instruction the callee has saved nothing yet: reg still holds the caller's value.
  if (q.found && callee.pc == q.procAdr)
    return target.getReg(reg, target.savedStateLevelOf(callee), value);
  if (q.found && q.hasDebugInfo && arm_reg_in_masks(reg, q.rsm, q.fsm))
    return arm_read_save_slot(target, q, callee.fp, reg, value);
  if (guard.depth >= kArmFrameBaseMaxDepth)
    return false;
  if (guard.callee) {
    uint32_t level = target.savedStateLevelOf(callee), guarded = target.savedStateLevelOf(*guard.callee);
    if (!(level < guarded || (level == guarded && callee.sp < guard.callee->sp)))
      return false;
  }
  const ArmFrame *previous = guard.callee;
  guard.depth++;
  guard.callee = &callee;
  int r = target.doReg(reg, callee, value);
  guard.callee = previous;
  guard.depth--;
  return r == 1;
}

// Step 4 of the computation: base register + frame size; false when the base is unknown.
bool base_plus_frame_size(ArmFrameTarget &target, ArmFrameBaseGuard &guard, const ArmFrame &cntx,
                          const ArmProc &p, const ArmFrame *callee, uint32_t *fp) {
  uint32_t base = cntx.sp, reg;
  if (target.config().handleArbitraryFrameBaseRegs && target.stackOffsetReg(p, cntx.pc, &reg) && reg != 13) {
    if (reg == 11) {
      base = cntx.csp;
    } else if (!callee) {
      uint32_t v;
      if (target.getReg(reg, 0, &v))
        base = v;
    } else if (!callee_reg(target, guard, reg, *callee, &base)) {
      return false;
    }
  }
  *fp = static_cast<uint32_t>(int64_t(base) + p.frameSize);
  return true;
}

}  // namespace

int arm_is_apcs_frame(ArmFrameTarget &target, uint32_t sp, uint32_t fp) {
  if (fp % 4 || sp % 4 || int64_t(fp) - 12 < int64_t(sp) || int64_t(fp) - int64_t(sp) > 4096)
    return 0;
  if (target.isFramePointerValid(fp) == 0)
    return 0;
  int r = target.hasReadAccess(fp);
  if (r == 1)
    r = target.hasReadAccess(fp - 12);
  if (r == -100)
    return -100;
  if (r != 1)
    return 0;
  uint32_t savedPc, savedSp;
  if (!target.readU32(fp, kArmSpaceData, &savedPc) || !target.readU32(fp - 8, kArmSpaceData, &savedSp))
    return -100;
  if (savedSp <= fp || savedSp - fp > 256 || savedSp % 4)
    return 0;
  if (stored_by(target, savedPc, apcsSavedPcOffset))
    return 1;
  for (const int32_t *o = apcsSavedPcOffsets; *o != -1; o++) {
    apcsSavedPcOffset = static_cast<uint32_t>(*o);
    if (stored_by(target, savedPc, apcsSavedPcOffset))
      return 1;
  }
  apcsSavedPcOffset = 8;
  return 0;
}

void arm_compute_frame_base(ArmFrameTarget &target, ArmFrameBaseGuard &guard, ArmFrame *cntx,
                            const ArmSpecials &specials, const ArmFrame *callee) {
  ArmProc p = target.procInfo(cntx->pc, true);
  // The flag describes this frame's base; a caller starts as a copy of its callee.
  cntx->fVirtualFp = false;
  ArmFrame scan;
  scan.pc = 0;
  scan.sp = scan.fp = scan.ap = scan.csp = kArmInvalidAdr;
  if (cntx->fEndOfStack && cntx->sp == 0) {
    cntx->fVirtualFp = true;
    cntx->fp = cntx->ap = 0;
  } else if (p.found && arm_frame_from_code_scan(target, *cntx, &scan, p)) {
    cntx->fp = cntx->ap = scan.sp - 4;
  } else if (p.found && cntx->sp != 0 && cntx->sp % 4 == 0 && (p.hasFrameSize || p.hasDebugInfo)) {
    uint32_t fp;
    if (base_plus_frame_size(target, guard, *cntx, p, callee, &fp)) {
      cntx->fp = cntx->ap = fp;
    } else {
      cntx->fVirtualFp = true;
      cntx->fp = cntx->ap = cntx->sp;
    }
  } else {
    cntx->fp = cntx->ap = cntx->csp;
    if (arm_is_apcs_frame(target, cntx->sp, cntx->fp) != 1) {
      cntx->fVirtualFp = true;
      cntx->fp = cntx->ap = cntx->sp;
    }
  }
  if (p.found && p.name == "_start_T" &&
      (p.procAdr == specials.adrStartHigh || p.procAdr - p.procRomDelta == specials.adrStartHigh))
    cntx->fEndOfStack = true;
}
