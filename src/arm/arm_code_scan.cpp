// The prologue and epilogue scans: class tables over the A32 instructions of the procedure.
#include "arm/arm_code_scan.h"

#include <string.h>

#include <string>

#include "arm/arm_fetch.h"
#include "arm/arm_frame_insts.h"
#include "arm/arm_prologue.h"

namespace {

// "No register holds the return address": it is still in the save area.
constexpr uint32_t kOnStack = 0x44fc;
constexpr uint32_t kPendingMask = (1u << 11) | (1u << 14);

// Disassembly mode 2 and quiet access for one scan.
class ScanScope {
public:
  explicit ScanScope(ArmFrameTarget &target) : quiet_(target), mode_(armDisassemblyMode) {
    armDisassemblyMode = ARM_MODE_DECODE_ONLY;
  }
  ~ScanScope() { armDisassemblyMode = mode_; }

private:
  ArmQuietScope quiet_;
  uint32_t mode_;
};

struct ScanState {
  uint32_t target;   // frame size + 4
  uint32_t pending;  // r11 and LR still to be saved or restored
  uint32_t bytes = 0;
  uint32_t lrReg;
};

ScanState scan_state(const ArmProc &proc, uint32_t lrReg) {
  return ScanState{static_cast<uint32_t>(proc.frameSize + 4), proc.rsm & kPendingMask, 0, lrReg};
}

bool fetch_a32(ArmFrameTarget &target, uint32_t address, ArmDecodedInst *d) {
  uint32_t word;
  if (!target.fetchInst(address, false, &word))
    return false;
  arm_frame_decode_word(address, word, false, d);
  return d->length >= 1;
}

// SUB and ADD the scans accept: no shifted operand, not into PC; into SP only SP +/- immediate.
bool plain_add_sub(const ArmDecodedInst &d) {
  if (d.regShift || d.shiftAmount != 0 || d.rd == 15)
    return false;
  return d.rd != 13 || (!d.regOffset && d.rn == 13);
}

bool plain_mov(const ArmDecodedInst &d) { return d.regOffset && !d.regShift && d.shiftAmount == 0; }

// A load or store with an immediate offset that moves SP: writeback, or post-indexed by non-zero.
bool moves_base(const ArmDecodedInst &d) { return d.writeBack || (!d.preIndex && d.rm != 0); }

void leave_pending(ScanState &s, uint32_t rd) {
  if (rd > 3 && rd < 15)
    s.pending &= ~(1u << rd);
}

// One instruction of the prologue scan; false ends the scan. *next is where it continues.
bool prologue_step(ArmFrameTarget &target, const ArmDecodedInst &d, uint32_t pc, ScanState &s,
                   uint32_t *next) {
  switch (d.instClass) {
    case ARM_CLASS_B: {
      uint32_t dest = branch_dest(d);
      if (d.cond != 14 || dest <= d.address || dest > pc)
        return false;
      *next = dest;
      return true;
    }
    case ARM_CLASS_BL:
      return arm_is_profiling_stub_call(target, d);
    case ARM_CLASS_EOR:
      return d.rd == 6;
    case ARM_CLASS_SUB:
    case ARM_CLASS_ADD:
      if (!plain_add_sub(d))
        return false;
      if (d.rd == 13)
        s.bytes += d.instClass == ARM_CLASS_SUB ? d.rm : -d.rm;
      return true;
    case ARM_CLASS_MOV:
      if (d.rd != 6 && (!plain_mov(d) || (d.rd == 15 && d.cond == 14)))
        return false;
      if (d.regOffset && d.rd != 15 && d.rm == s.lrReg)
        s.lrReg = d.rd;
      return true;
    case ARM_CLASS_LDR:
      return d.rd != 15 && !(d.writeBack && d.rn == 13);
    case ARM_CLASS_STR:
      if (d.rn != 13)
        return true;
      if (d.regOffset)
        return false;
      if (moves_base(d))
        s.bytes += d.addOffset ? -d.rm : d.rm;
      leave_pending(s, d.rd);
      return true;
    case ARM_CLASS_STM:
      if (d.rd != 13 || !d.preIndex || !d.writeBack || d.addOffset)
        return false;
      s.bytes += arm_reglist_bytes(d);
      s.pending &= ~d.rn;
      return true;
    case ARM_CLASS_BX:
      return d.cond != 14;
    default:
      return false;
  }
}

bool epilogue_ldm(const ArmDecodedInst &d, const ArmProc &proc, ScanState &s) {
  uint32_t list = d.rn & 0xffff;
  if (!d.addOffset || d.preIndex || (d.rd != 13 && !(list & (1u << 13))))
    return false;
  if (d.rd == 13 && !d.writeBack && !(list & (1u << 13)))
    return false;
  if (d.rd == 13 && d.writeBack) {
    if ((list & (1u << 12)) && s.bytes == s.target)
      s.bytes = static_cast<uint32_t>(4 - proc.rso);
    else
      s.bytes += arm_reglist_bytes(d);
  } else if (d.rd == 13) {
    s.bytes = static_cast<uint32_t>(4 - proc.rso);
  } else {
    s.bytes = s.target;
  }
  if (s.lrReg < 15 && (list & (1u << s.lrReg)))
    s.lrReg = kOnStack;
  if (list & (1u << 15))
    s.pending &= ~(1u << 14);
  s.pending &= ~list;
  return true;
}

// One instruction of the epilogue scan, walking backwards; false ends the scan.
bool epilogue_step(ArmFrameTarget &target, const ArmDecodedInst &d, const ArmProc &proc, ScanState &s) {
  switch (d.instClass) {
    case ARM_CLASS_SUB:
    case ARM_CLASS_ADD:
      if (!plain_add_sub(d))
        return false;
      if (d.rd == 13)
        s.bytes += d.instClass == ARM_CLASS_ADD ? d.rm : -d.rm;
      return true;
    case ARM_CLASS_EOR:
      return d.rd == 6;
    case ARM_CLASS_BL:
      return arm_is_profiling_stub_call(target, d);
    case ARM_CLASS_LDR:
      if (d.rn != 13 && d.rn != 11)
        return true;
      if (d.regOffset)
        return false;
      if (d.rn == 13 && moves_base(d))
        s.bytes += d.addOffset ? d.rm : -d.rm;
      else if (d.rd == 13)
        s.bytes = s.target;
      leave_pending(s, d.rd);
      return true;
    case ARM_CLASS_MOV:
      if (d.rd != 6 && !plain_mov(d))
        return false;
      if (d.regOffset && (d.rd == 15 || d.rd == s.lrReg))
        s.lrReg = d.rm;
      if (d.regOffset && d.rd == 13 && d.rm == 12)
        s.bytes = s.target;
      return true;
    case ARM_CLASS_STR:
      return d.rn == 5;
    case ARM_CLASS_LDM:
      return epilogue_ldm(d, proc, s);
    case ARM_CLASS_BX:
      s.lrReg = d.rd;
      return true;
    default:
      return false;
  }
}

// The caller found by a scan: the return address must lie in a known procedure.
bool scan_result(ArmFrameTarget &target, const ArmFrame &cntx, uint32_t ret, uint32_t sp, ArmFrame *out) {
  if (!target.procInfo(ret, false).found)
    return false;
  out->pc = ret & ~1u;
  out->sp = sp;
  out->csp = cntx.csp;
  out->fp = out->ap = out->csp;
  return true;
}

bool starts_with(const std::string &s, size_t at, const char *prefix) {
  return s.size() >= at && s.compare(at, strlen(prefix), prefix) == 0;
}

bool ends_with(const std::string &s, size_t from, const char *suffix) {
  size_t n = strlen(suffix);
  return s.size() >= from + n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

bool arm_scan_prologue(ArmFrameTarget &target, const ArmFrame &cntx, ArmFrame *out, const ArmProc &proc) {
  ScanState s = scan_state(proc, 14);
  for (uint32_t adr = proc.procAdr; adr < cntx.pc;) {
    ArmDecodedInst d;
    if (!fetch_a32(target, adr, &d))
      return false;
    uint32_t next = adr + d.length;
    if (!prologue_step(target, d, cntx.pc, s, &next))
      return false;
    if (s.bytes == s.target && s.pending == 0)
      return false;
    adr = next;
  }
  uint32_t ret;
  if (!target.getReg(s.lrReg, target.savedStateLevelOf(cntx), &ret))
    return false;
  return scan_result(target, cntx, ret, cntx.sp + s.bytes, out);
}

bool arm_scan_epilogue(ArmFrameTarget &target, const ArmFrame &cntx, ArmFrame *out, const ArmProc &proc) {
  ScanState s = scan_state(proc, kOnStack);
  for (uint32_t adr = proc.procEndAdr - 4; cntx.pc <= adr;) {
    ArmDecodedInst d;
    if (!fetch_a32(target, adr, &d) || !epilogue_step(target, d, proc, s))
      return false;
    if (s.bytes >= s.target && s.pending == 0)
      return false;
    if (adr < d.length)
      break;
    adr -= d.length;
  }
  if (s.lrReg == kOnStack && !arm_reg_in_masks(14, proc.rsm, proc.fsm))
    s.lrReg = 14;
  uint32_t ret;
  if (s.lrReg == kOnStack) {
    if (!arm_read_save_slot(target, proc, cntx.sp + s.bytes - 4, 14, &ret))
      return false;
  } else if (!target.getReg(s.lrReg, target.savedStateLevelOf(cntx), &ret)) {
    return false;
  }
  return scan_result(target, cntx, ret, cntx.sp + s.bytes, out);
}

bool arm_frame_from_code_scan(ArmFrameTarget &target, const ArmFrame &cntx, ArmFrame *out,
                              const ArmProc &proc) {
  if (cntx.pc != proc.procAdr && target.isThumbAt(cntx.pc))
    return false;
  bool tryPrologue = true, tryEpilogue = true;
  if (cntx.pc == proc.procAdr) {
    tryEpilogue = false;
  } else {
    // Stopped right after a call the frame is complete, unless the call went to a profiling stub.
    auto afterCall = [&] {
      if (proc.procAdr + 4 > cntx.pc || target.fAtCall(cntx.pc - 4) == 0)
        return false;
      ArmDecodedInst d;
      return !(fetch_a32(target, cntx.pc - 4, &d) && d.instClass == ARM_CLASS_BL &&
               arm_is_profiling_stub_call(target, d));
    };
    if (proc.hasSourceDebugInfo) {
      if (cntx.pc >= proc.procEndOfPrologue) {
        if (afterCall())
          return false;
        tryPrologue = false;
      } else {
        tryEpilogue = false;
      }
    } else {
      if (afterCall())
        return false;
      if (proc.procAdr + 384 <= cntx.pc)
        tryPrologue = false;
    }
  }
  if (cntx.pc < proc.procEndAdr - 48 || cntx.pc < proc.procAdr + 4)
    tryEpilogue = false;
  if (!tryPrologue && !tryEpilogue)
    return false;
  ScanScope scope(target);
  return (tryPrologue && arm_scan_prologue(target, cntx, out, proc)) ||
         (tryEpilogue && arm_scan_epilogue(target, cntx, out, proc));
}

bool arm_read_popped_reg(ArmFrameTarget &target, const ArmDecodedInst &inst, uint32_t reg, uint32_t sp,
                         uint32_t *value) {
  uint32_t list = inst.rn & 0xffff;
  if (inst.instClass != ARM_CLASS_LDM || inst.rd != 13 || !(list & (1u << reg)))
    return false;
  uint32_t below = __builtin_popcount(list & ((1u << reg) - 1));
  return target.readU32(sp + 4 * below, kArmSpaceData, value);
}

bool arm_is_profiling_stub_call(ArmFrameTarget &target, const ArmDecodedInst &inst) {
  ArmProc stub = target.procInfo(branch_dest(inst), false);
  if (!stub.found)
    return false;
  std::string name = stub.name;
  if (starts_with(name, 0, "__wrap_"))
    name.erase(0, 7);
  if (!starts_with(name, 0, "__zeb"))
    return false;
  if (starts_with(name, 5, "_log_fee") || starts_with(name, 5, "_prologue") ||
      starts_with(name, 5, "_epilogue"))
    return true;
  if (starts_with(name, 5, "Afar__") || starts_with(name, 5, "Tfar__"))
    return ends_with(name, 12, "___zeb_log_fee_p") || ends_with(name, 12, "___zeb_log_fee_e");
  return false;
}
