// RegSaveInfoFAdr's prologue scan and the save-slot walk behind DoRegChipSpecific.
#include "arm/arm_prologue.h"

#include "arm/arm_fetch.h"
#include "arm/arm_frame_insts.h"

// Two register numbers share one mask bit, since each double has two halves. Number 248 gives (248
// - 245) / 2 = bit 1, and 483 gives 16 + 1 = bit 17.
bool arm_vfp_reg_in_mask(uint32_t regNum, uint32_t vfpMask) {
  if (regNum >= 245 && regNum <= 276)
    return (vfpMask >> ((regNum - 245) / 2)) & 1;
  if (regNum >= 481 && regNum <= 512)
    return (vfpMask >> (16 + (regNum - 481) / 2)) & 1;
  return false;
}

bool arm_reg_in_masks(uint32_t regNum, uint32_t coreMask, uint32_t vfpMask) {
  return regNum <= 15 ? (coreMask >> regNum) & 1 : arm_vfp_reg_in_mask(regNum, vfpMask);
}

namespace {

// One run of the walk: false when it left the save area before reaching regNum.
bool walk_run(uint32_t first, uint32_t last, uint32_t regNum, uint32_t coreMask, uint32_t vfpMask,
              int64_t *off, bool *found) {
  for (uint32_t n = first; n <= last; n++) {
    // Save slots end at offset 0. Going past it means the masks describe more registers than the
    // area below can hold.
    if (*off > 0)
      return false;
    if (n == regNum) {
      *found = true;
      return true;
    }
    // Each number stands for one word, so a saved double advances the offset twice, by 8 bytes in
    // all.
    if (arm_reg_in_masks(n, coreMask, vfpMask))
      *off += 4;
  }
  // The run ended without meeting regNum, which is not an error: found stays false and the caller
  // tries the next run.
  return true;
}

}  // namespace

// Finds a slot by counting the saved registers stored below it. With r4-r7 and lr in coreMask, no
// VFP registers and rso = -16, r4 is at -16, r5 at -12 and lr at 0. VFP registers are walked first
// because they lie below the core registers.
bool arm_reg_save_offset(uint32_t regNum, uint32_t coreMask, uint32_t vfpMask, int64_t rso, int32_t *offset) {
  if (rso > 0 || rso < -1023 || !arm_reg_in_masks(regNum, coreMask, vfpMask))
    return false;
  int64_t off = rso;
  bool found = false;
  if (vfpMask != 0) {
    if (!walk_run(245, 276, regNum, coreMask, vfpMask, &off, &found))
      return false;
    if (!found && !walk_run(481, 512, regNum, coreMask, vfpMask, &off, &found))
      return false;
  }
  if (!found && !walk_run(0, 15, regNum, coreMask, vfpMask, &off, &found))
    return false;
  if (!found)
    return false;
  *offset = static_cast<int32_t>(off);
  return true;
}

bool arm_read_save_slot(ArmFrameTarget &target, const ArmProc &proc, uint32_t base, uint32_t regNum,
                        uint32_t *value) {
  int32_t off;
  // The offset is zero or negative, and adding it to the unsigned base wraps to the intended lower
  // address.
  return arm_reg_save_offset(regNum, proc.rsm, proc.fsm, proc.rso, &off) &&
         target.readU32(base + off, kArmSpaceData, value);
}

namespace {

// The scan's working state.
struct Scan {
  ArmFrameTarget &target;
  ArmRegSave &save;
  uint32_t cur = 0;
  uint32_t i = 0, limit = 0;
  bool onlyArgRegs = false, pushSeen = false, ipFromLr = false, afterRoutineCall = false,
       storeR6ViaR5 = false;

  // -4 is the starting frame size. It makes the size equal the distance from the lowest pushed
  // word to the highest, so one pushed register gives 0.
  bool nothingRecorded() const { return save.infoFrameSize == -4; }
  void setRso(int64_t rso) {
    save.infoRSO = rso;
    save.RSO = static_cast<uint32_t>(rso);
  }
};

// NEXT goes on, STOP ends the scan and keeps its findings, and FAIL makes the whole request return
// 0. FOLLOWED means cur already points at a branch target.
enum Outcome { NEXT, STOP, FAIL, FOLLOWED };

bool is_branch(const ArmDecodedInst &d) {
  return d.instClass == ARM_CLASS_B || d.instClass == ARM_CLASS_BL || d.instClass == ARM_CLASS_BLX_IMM ||
         d.instClass == ARM_CLASS_BLX_REG || d.instClass == ARM_CLASS_CBZ;
}

// VFP block stores to SP with writeback: bytes the stack pointer moves.
bool vfp_push_bytes(const ArmDecodedInst &d, int64_t *bytes) {
  if (d.rd != 13)
    return false;
  switch (d.instClass) {
    case ARM_CLASS_FSTMDBD:
      *bytes = 8 * int64_t(d.rm);
      return true;
    // The X form stores one word more than its doubles: three registers move SP by 28 bytes.
    case ARM_CLASS_FSTMDBX:
      *bytes = 8 * int64_t(d.rm) + 4;
      return true;
    case ARM_CLASS_FSTMDBS:
      *bytes = 4 * int64_t(d.rm);
      return true;
    default:
      return false;
  }
}

Outcome sub_sp(Scan &s, const ArmDecodedInst &d) {
  // A later push can no longer be merged with an earlier push of argument registers, because the
  // stack has moved in between.
  s.onlyArgRegs = false;
  uint32_t amount = d.rm;
  if (d.regOffset) {
    // rm is a register number here, and its current value is used. That is accepted only after a
    // save has been recorded.
    if (s.nothingRecorded() || d.rm > 14 || !s.target.getReg(d.rm, 0, &amount))
      return FAIL;
  }
  if (static_cast<int32_t>(amount) < 0 || amount % 4 != 0)
    return FAIL;
  s.save.infoFrameSize += amount;
  return NEXT;
}

// The rules are tried in order and the first match decides, so the general store and branch tests
// near the end see just what the specific ones let through.
Outcome apply_rule(Scan &s, const ArmDecodedInst &d) {
  ArmRegSave &v = s.save;
  uint32_t pushed;
  if (arm_frame_is_push(d, &pushed) &&
      (s.nothingRecorded() || s.onlyArgRegs ||
       (s.afterRoutineCall && s.pushSeen && v.infoFrameSize == -v.infoRSO))) {
    // A first push of r0-r3 gives frame size 12. A following push of r4 and lr drops the argument
    // registers from RSM and gives 20, so RSO = -20 puts r4 at -20 and lr at -16, below the
    // argument words.
    if (!s.pushSeen || s.onlyArgRegs)
      v.RSM = 0;
    v.RSM |= pushed;
    v.infoFrameSize += 4 * __builtin_popcount(pushed);
    s.setRso(-v.infoFrameSize);
    s.onlyArgRegs = (v.RSM & ~0xfu) == 0;
    s.pushSeen = true;
    return NEXT;
  }
  if (d.instClass == ARM_CLASS_SUB && d.rd == 13 && d.rn == 13)
    return sub_sp(s, d);
  bool strLrSp = d.instClass == ARM_CLASS_STR && d.rd == 14 && d.rn == 13 && !d.regOffset;
  if (strLrSp && !d.writeBack && !s.pushSeen && !s.nothingRecorded()) {
    v.RSM = 1u << 14;
    // After SP drops by 16 the frame size is 12, so storing lr at SP + 12 gives RSO = 12 - 12 = 0,
    // the top slot.
    s.setRso((d.addOffset ? int64_t(d.rm) : -int64_t(d.rm)) - v.infoFrameSize);
    return NEXT;
  }
  if (strLrSp && d.preIndex && d.writeBack && !d.addOffset && d.rm >= 8 && s.nothingRecorded()) {
    v.RSM = 1u << 14;
    v.infoFrameSize += d.rm;
    s.setRso(-v.infoFrameSize);
    return NEXT;
  }
  int64_t vfpBytes;
  if (vfp_push_bytes(d, &vfpBytes)) {
    // Just the frame size grows. RSO is measured from the top of the save area, so the core slots
    // keep their offsets.
    if (d.writeBack)
      v.infoFrameSize += vfpBytes;
    return NEXT;
  }
  if (d.instClass == ARM_CLASS_STR && d.rd == 6 && d.rn == 5 && !(v.RSM & (1u << 5))) {
    s.limit += 3;
    s.storeR6ViaR5 = true;
    return NEXT;
  }
  // A store that moves its base register before any save is recorded is not a prologue this scan
  // can describe. A post-indexed store moves it even without the writeback flag.
  if (s.nothingRecorded() && ((d.instClass == ARM_CLASS_STR && (!d.preIndex || d.writeBack)) ||
                              (d.instClass == ARM_CLASS_STM && d.writeBack)))
    return FAIL;
  if ((d.instClass == ARM_CLASS_LDM && d.rd == 13 && d.writeBack) ||
      (d.instClass == ARM_CLASS_LDR && d.rn == 13 && d.writeBack))
    return STOP;
  if (d.instClass == ARM_CLASS_LDM && (d.rn & 0x8000))
    return STOP;
  if (d.cond == 14 && (d.instClass == ARM_CLASS_BX || (d.instClass == ARM_CLASS_MOV && d.rd == 15) ||
                       (d.instClass == ARM_CLASS_LDR && d.rd == 15 && d.rn == 13)))
    return STOP;
  if (!is_branch(d)) {
    if (s.i < 2 && arm_frame_is_mov_reg(d, 12, 14))
      s.ipFromLr = true;
    else if (d.instClass == ARM_CLASS_MISC && s.limit < 100)
      s.limit += 1;
    return NEXT;
  }
  if (!s.nothingRecorded())
    return STOP;
  if (d.instClass == ARM_CLASS_B && (s.i == 0 || (d.cond == 14 && s.i < (s.storeR6ViaR5 ? 8u : 4u)))) {
    uint32_t dest = branch_dest(d);
    // The branch must lead 1 to 24 bytes forward. Rejecting backward targets also keeps the scan
    // from looping.
    if (dest <= d.address || dest - d.address > 24)
      return FAIL;
    s.cur = dest;
    return FOLLOWED;
  }
  if ((d.instClass == ARM_CLASS_BL || d.instClass == ARM_CLASS_BLX_IMM) && s.i < 3 && s.ipFromLr) {
    // A call just after lr was copied to register 12 is treated as part of the prologue. It
    // doubles the window and lets a second push add to the first while the stack is otherwise
    // unmoved.
    s.afterRoutineCall = true;
    s.ipFromLr = false;
    s.limit *= 2;
    return NEXT;
  }
  return FAIL;
}

}  // namespace

int arm_reg_save_info(ArmFrameTarget &target, uint32_t address, ArmRegSave *save) {
  if (target.hasReadAccess(address) != 1)
    return 0;
  int kind = 0;
  if (target.matchSigreturn(address, nullptr, true, &kind) == 1) {
    // A signal-return address has no prologue to scan, so it succeeds with an empty description.
    save->RSM = save->RSO = save->FRSM = save->FRAME_SIZE = 0;
    return 1;
  }
  Scan s{target, *save};
  s.limit = target.isThumbAt(address) ? 10 : 16;
  save->infoIsSet = true;
  save->infoRSO = 4;  // the reply's RSO changes only with the rules below
  save->infoFrameSize = -4;
  s.cur = address;
  while (s.i < s.limit) {
    ArmDecodedInst d;
    // An instruction that cannot be decoded ends the scan, but what was found up to there is still
    // reported.
    if (!arm_frame_decode_at(target, s.cur, &d))
      break;
    s.cur += d.length;
    Outcome o = apply_rule(s, d);
    if (o == FAIL)
      return 0;
    if (o == STOP)
      break;
    // A followed branch counts as well, so the limit bounds each path through the loop.
    s.i += 1;
  }
  save->FRAME_SIZE = static_cast<uint32_t>(save->infoFrameSize);
  return 1;
}

bool arm_reg_slot_offset(uint32_t r, uint32_t coreMask, uint32_t vfpMask, int64_t rso, uint32_t bt,
                         bool bigEndian, int32_t *offset) {
  if (!arm_reg_save_offset(r, coreMask, vfpMask, rso, offset))
    return false;
  // A big-endian double has its high word at the lower address, so its two halves trade slots. If
  // 245 and 246 were found at -16 and -12, they become -12 and -16. Odd numbers are the low
  // halves.
  if (bt == 10 && bigEndian && arm_vfp_reg_in_mask(r, vfpMask)) {
    if ((r & 1) && arm_vfp_reg_in_mask(r + 1, vfpMask))
      *offset += 4;
    else if (!(r & 1) && arm_vfp_reg_in_mask(r - 1, vfpMask))
      *offset -= 4;
  }
  return true;
}
