// Procedure calls into the target: argument and result placement (CallProcedure,
// GetStructReturnRegs, the result registers) and the start of the call (SetCallProc).
#include "arm/arm_proc_call.h"

#include <memory>

#include "arm/arm_class.h"
#include "arm/arm_fetch.h"
#include "arm/arm_iset.h"
#include "arm/arm_regs.h"
#include "cpuservice/type_layout.h"
#include "general/gen_core.h"
#include "general/gen_string.h"

namespace {

constexpr int32_t kBtFloat = 10, kBtDouble = 11, kBtLongDouble = 30, kBtVector = 45;
constexpr int32_t kVvcFloat = 8;
constexpr uint32_t kSpaceStack = 64;
constexpr int kMaxHfaMembers = 4;
// 260 - 245 + 1 = 16 single registers, the most a result can occupy.
constexpr uint32_t kMaxVfpResultRegs = ARM_ARG_VFP_LAST - ARM_ARG_VFP_FIRST + 1;
constexpr uint32_t kCoreArgRegs = 4;
constexpr uint32_t kClassInterworking = 4, kClassItState = 7, kClassM = 9;
constexpr uint32_t kCpsrThumb = 1u << 5;
// Clears bits 26-25 and 15-10, where the status register keeps the IT state, and keeps the rest.
constexpr uint32_t kClearItBits = 0xf9ff03ffu;

// Lets a LayoutTree release the whole parsed tree on each early return.
struct LayoutDeleter {
  void operator()(TypeLayout *node) const { FreeTypeLayout(node); }
};
using LayoutTree = std::unique_ptr<TypeLayout, LayoutDeleter>;

// Rounds up to a multiple of 4: 5 becomes 8, and 0 stays 0. The addition is done in 64 bits,
// before the result is narrowed.
uint32_t round_to_word(uint64_t size) { return static_cast<uint32_t>((size + 3) & ~uint64_t{3}); }

// With no fputype given, the single and floatSingle flags keep their defaults and usesHardwareFP
// alone decides. The names are compared without regard to case.
ArmFpKind fp_kind_of(const CallProcInput &input) {
  ArmFpKind kind;
  kind.hardware = input.usesHardwareFP != 0;
  if (input.fputypeSet && input.fputype) {
    kind.single = gen_strcasecmp(input.fputype, "single") == 0;
    kind.floatSingle = gen_strcasecmp(input.fputype, "floatsingle") == 0;
  }
  return kind;
}

void place_in_register(ArgLocation &location, uint32_t regnum) {
  location.isReg = 1;
  location.address = gadr_from_u32(regnum);
}

void place_on_stack(ArgLocation &location, uint32_t address) {
  location.isReg = 0;
  location.address = gadr_from_u32(address);
}

// The argument-placement counters of one call.
struct ArgCursor {
  uint32_t nextCore = 0;
  // nextS is the next register for a single and nextD the next free pair. They are equal unless a
  // single has left the upper half of a pair open, in which case nextS points at that half.
  uint32_t nextS = ARM_ARG_VFP_FIRST, nextD = ARM_ARG_VFP_FIRST;
  uint32_t stk = 0;     // next stack slot
  uint32_t newSp = 0;   // the stack pointer of the call
  bool align8 = false;  // the stack keeps 8-byte alignment

  // Once a VFP candidate has gone to the stack no later one may take a VFP register.
  void closeVfp() { nextS = nextD = ARM_ARG_VFP_LAST + 1; }
  // kNoRoom and kNotVfp differ for the caller: the first closes the VFP registers for the rest of
  // the call, the second leaves them open and moves on to core registers.
  enum VfpResult { kTaken, kNoRoom, kNotVfp };
  // A VFP candidate of bt placed in a VFP register, back-filling singles. A double under the FPU
  // type "single" is not one.
  VfpResult takeVfp(const ArmFpKind &kind, int32_t bt, ArgLocation &location) {
    if (bt == kBtFloat || kind.floatSingle) {
      if (nextS > ARM_ARG_VFP_LAST)
        return kNoRoom;
      place_in_register(location, nextS);
      // A float, a double and a float show the back-fill. The first takes 245 and leaves nextS
      // 246, nextD 247. The double takes 247 and moves nextD to 249. The last float takes the hole
      // at 246, after which nextS rejoins nextD at 249.
      if (nextS == nextD) {
        nextD += 2;
        nextS += 1;
      } else {
        nextS = nextD;
      }
      return kTaken;
    }
    if (kind.single)
      return kNotVfp;
    if (nextD > ARM_ARG_VFP_LAST)
      return kNoRoom;
    place_in_register(location, nextD);
    // With no hole open, nextS must move past the pair as well, or the next single would overlap
    // this double.
    if (nextD == nextS)
      nextS += 2;
    nextD += 2;
    return kTaken;
  }
  void stackSlot(ArgLocation &location, uint32_t size, bool alignedArg) {
    // Slots are word-aligned, so one word of padding is enough: 0x1004 becomes 0x1008.
    if (alignedArg && stk % 8 != 0)
      stk += 4;
    place_on_stack(location, stk);
    stk += size;
  }
};

// The stack space of the arguments and the three words of the call frame.
uint32_t stack_size(const CallProcInput &input, bool align8) {
  uint32_t total = 0;
  for (uint32_t i = 0; i < input.numArgs; ++i) {
    total += round_to_word(input.args[i].info.byteSize64);
    if (align8 && input.args[i].alignment > 4)
      total += 4;
  }
  total += 12;
  if (align8 && ((input.acntx.sp.low - total) & 4))
    total += 4;
  return total;
}

}  // namespace

// Under hardware or floatSingle the three floating-point base types qualify. Under single alone, a
// double does not.
bool arm_fp_type_in_vfp_regs(const ArmFpKind &kind, int32_t bt) {
  if (kind.hardware || kind.floatSingle)
    return bt == kBtFloat || bt == kBtDouble || bt == kBtLongDouble;
  return kind.single && bt == kBtFloat;
}

ArmHfa arm_hfa_class(const ArmFpKind &kind, const char *extraTypeInfo, uint32_t alignment) {
  ArmHfa hfa;
  LayoutTree tree(ParseTypeLayout(extraTypeInfo));
  const TypeLayout *member = nullptr;
  // The layout tree supplies both the member count and a sample member. A null tree counts as no
  // members and gives the empty result.
  int n = tree ? HomogeneousAggregateCount(tree.get(), &member) : 0;
  if (n == 0 || n > kMaxHfaMembers || !member)
    return hfa;
  if (member->bt == kBtVector) {
    alignment = member->size;
    // A vector of size 0 is rejected before the division below. A 32-byte aggregate of 16-byte
    // vectors then counts 2.
    if (alignment == 0)
      return hfa;
    hfa.count = static_cast<int>(tree->size / alignment);
  } else if (member->bt == kBtFloat || member->bt == kBtDouble || member->bt == kBtLongDouble) {
    if (!arm_fp_type_in_vfp_regs(kind, member->bt))
      return hfa;
    hfa.count = n;
  } else {
    return hfa;
  }
  hfa.memberBt = member->bt;
  hfa.memberSize = member->size;
  return hfa;
}

ArmHfa arm_arg_hfa_class(const ArmFpKind &kind, const ArgTypeInfo &arg) {
  return arm_hfa_class(kind, arg.extraTypeInfo, arg.alignment);
}

// Decides where each argument goes and writes the frame words, but stores no argument values
// itself. The result is placed before the arguments because its address may use up a core
// register. Returns 0 with failureReport set for an argument it cannot place.
int ARMService_Server::CallProcedure(CallProcInput &input, CallProcOutput &output) {
  const ArmFpKind kind = fp_kind_of(input);
  fUsesHardwareFP = kind.hardware;
  fFpSingle = kind.single;
  fFpFloatSingle = kind.floatSingle;
  bool retLowered = ReturnPointerLoweredFAdr(input.procAdr, nullptr);
  // GetStructReturnRegs gets only the procedure address, so the result alignment and FPU kind of
  // this call are kept under it. A later call to the same procedure replaces the entry.
  if (fEabi)
    procRetAlignment[gadr_to_u64(&input.procAdr)] = ArmProcRet{input.reEntrant.alignment, kind};

  output.memCopyArgs = 0;
  output.numArgs = input.numArgs;
  // The previous array is released here, so locations must come in either null or allocated with
  // new[].
  delete[] output.locations;
  output.locations = input.numArgs && input.args ? new ArgLocation[input.numArgs] : nullptr;
  if (!output.locations)
    output.numArgs = 0;
  output.retCntx = input.acntx;
  output.fSpillArguments = 1;

  ArgCursor cur;
  cur.align8 = cpu.stackalign >= 8;
  uint32_t lr = 0;  // a return address that cannot be read is written as 0
  arm_get_reg_quiet(ARM_REG_LR, &lr);
  output.retCntx.sp = gadr_from_u32(input.acntx.sp.low - stack_size(input, cur.align8));
  // Both start at the new stack pointer. Later, stk != newSp is the test for whether an argument
  // has already used the stack.
  cur.stk = cur.newSp = output.retCntx.sp.low;
  output.spillReg = kCoreArgRegs;
  output.spillMax = ARM_ARG_VFP_FIRST;
  output.spillAdr = gadr_from_u32(cur.stk);

  if (input.reEntrant.info.vvc != 0) {
    if (retLowered) {
      place_in_register(output.reEntrant, 1);
    } else if (input.reEntrant.info.byteSize64 > 4 &&
               !(fEabi &&
                 arm_hfa_class(kind, input.reEntrant.extraTypeInfo, input.reEntrant.alignment).count > 0)) {
      // The address of a result in memory takes r0, and the arguments then start at r1. If the
      // result pointer is lowered, it goes to r1 instead and the argument loop steps around it.
      place_in_register(output.reEntrant, cur.nextCore++);
    } else {
      output.reEntrant.isReg = 0;
      gadr_set_invalid(&output.reEntrant.address);
    }
  }

  // Unnamed arguments switch off VFP placement for the whole call, named arguments included.
  bool noVarArgs = input.firstUnnamedArgument >= input.numArgs;
  for (uint32_t i = 0; i < output.numArgs; ++i) {
    const ArgTypeInfo &arg = input.args[i];
    ArgLocation &location = output.locations[i];
    if (fEabi && noVarArgs && arm_arg_hfa_class(kind, arg).count > 0) {
      output.failureReport = gen_strdup_free(output.failureReport,
                                             "Unable to complete procedure call with HFA/HVA parameters. ");
      return 0;
    }
    if (arg.bt == kBtVector) {
      output.failureReport =
          gen_strdup_free(output.failureReport, "Unable to complete procedure call with NEON parameters. ");
      return 0;
    }
    bool vfpCandidate =
        arg.info.vvc == kVvcFloat && (kind.hardware || kind.single || kind.floatSingle) && noVarArgs;
    if (vfpCandidate) {
      ArgCursor::VfpResult taken = cur.takeVfp(kind, arg.bt, location);
      if (taken == ArgCursor::kTaken)
        continue;
      if (taken == ArgCursor::kNoRoom)
        cur.closeVfp();
    }
    uint32_t size = round_to_word(arg.info.byteSize64);
    bool alignedArg = cur.align8 && arg.alignment > 4;
    // A double-word argument starts at an even core register, so r1 is skipped for r2. From r3 the
    // counter reaches 4, and the next test then aligns the stack. That test must therefore come
    // second.
    if (alignedArg && cur.nextCore < kCoreArgRegs && cur.nextCore % 2 != 0)
      cur.nextCore += 1;
    if (alignedArg && cur.nextCore >= kCoreArgRegs && cur.stk % 8 != 0)
      cur.stk += 4;
    // Core registers are left, but the stack is in use: the whole argument goes there, at a
    // double-word boundary when it needs one.
    if (fEabi && cur.nextCore + size / 4 > kCoreArgRegs && cur.stk != cur.newSp) {
      cur.stackSlot(location, size, alignedArg);
      // Closing the core registers stops a later, smaller argument from going back to a register
      // that this one skipped.
      cur.nextCore = kCoreArgRegs;
      continue;
    }
    if (cur.nextCore < kCoreArgRegs) {
      // Reached by a floating-point argument that found the VFP registers full. It goes to the
      // stack and nextCore stays put, so later integer arguments can still use core registers.
      if (fEabi && noVarArgs && arm_fp_type_in_vfp_regs(kind, arg.bt)) {
        cur.stackSlot(location, size, alignedArg);
        continue;
      }
      place_in_register(location, cur.nextCore);
      bool inR0 = cur.nextCore == 0;
      cur.nextCore += size / 4;
      if (retLowered && inR0)
        cur.nextCore = 2;  // r1 holds the result pointer
      // An argument may be split. Eight bytes starting at r3 make nextCore 5, so one word lies on
      // the stack and stk moves by 4. The location records just the first register.
      if (cur.nextCore > kCoreArgRegs)
        cur.stk += 4 * (cur.nextCore - kCoreArgRegs);
      continue;
    }
    cur.stackSlot(location, size, false);
  }

  // These three words go directly above the stacked arguments, in the 12 bytes that stack_size
  // added for them.
  PutUint32(gadr_from_u32(cur.stk), kSpaceStack, input.acntx.pc.low);
  PutUint32(gadr_from_u32(cur.stk + 4), kSpaceStack, lr);
  PutUint32(gadr_from_u32(cur.stk + 8), kSpaceStack, input.acntx.sp.low);
  return 1;
}

// Lists the registers that hold a returned structure. An empty list means the result pointer is
// lowered, and a single entry for r0 is the fallback when the type does not come back in VFP
// registers.
int ARMService_Server::GetStructReturnRegs(ProcInfoRecord &procInfo, const char *extraTypeInfo,
                                           RegisterList &registers, uint32_t &maxSize) {
  proto_release(registers.list);
  registers.count = 0;
  maxSize = 0;
  if (ReturnPointerLoweredFAdr(procInfo.procAdr, nullptr))
    return 1;
  if (fEabi) {
    auto known = procRetAlignment.find(gadr_to_u64(&procInfo.procAdr));
    ArmProcRet call;
    // Defaults for a procedure that CallProcedure has not recorded: alignment 8, and the FPU kind
    // taken from the executable.
    call.alignment = 8;
    call.kind.hardware = fHardFloatExec;
    if (known != procRetAlignment.end())
      call = known->second;
    ArmHfa hfa = call.alignment ? arm_hfa_class(call.kind, extraTypeInfo, call.alignment) : ArmHfa();
    // k is the number of single registers per member. Two doubles give k = 2 and total = 4, so
    // registers 245 to 248 are listed with 8 / 2 = 4 bytes each and maxSize is 16.
    uint32_t k = hfa.memberBt == kBtFloat                                     ? 1
                 : hfa.memberBt == kBtDouble || hfa.memberBt == kBtLongDouble ? 2
                                                                              : hfa.memberSize / 4;
    uint32_t total = static_cast<uint32_t>(hfa.count) * k;
    if (hfa.count > 0 && k > 0 && total <= kMaxVfpResultRegs) {
      uint32_t partSize = hfa.memberSize / k;
      registers.list = gen_new_array<RegisterListEntry>(total);
      registers.count = total;
      for (uint32_t r = 0; r < total; ++r)
        registers.list[r] = RegisterListEntry{ARM_ARG_VFP_FIRST + r, partSize};
      maxSize = total * partSize;
      return 1;
    }
  }
  registers.list = gen_new_array<RegisterListEntry>(1);
  registers.count = 1;
  registers.list[0] = RegisterListEntry{0, 4};
  maxSize = 4;
  return 1;
}

int ARMService_Server::GetRegularReturnReg(uint8_t /*isPointer*/, char *&name) {
  name = gen_strdup_free(name, "$result");
  return 1;
}

int ARMService_Server::GetFPReturnInfo(ProcInfoRecord & /*procInfo*/, const char * /*fputype*/,
                                       uint32_t /*bt*/, FPReturnInfoOutput &output) {
  output.hardwareReg = gen_strdup_free(output.hardwareReg, "s0");
  output.regularReg = gen_strdup_free(output.regularReg, "r0");
  output.doubleReg = gen_strdup_free(output.doubleReg, "d0");
  output.doSpecial = 1;
  return 1;
}

namespace {

// The procedure ends in a BX, so it can return to either instruction set.
bool ends_in_bx(ARMService_Server *server, const ProcInfoRecord &proc, uint32_t adr, bool thumb) {
  if (gadr_is_invalid(&proc.procEndAdr) || proc.procEndAdr.low == adr)
    return false;
  // The end address is exclusive, so the last instruction lies 2 bytes before it in Thumb code and
  // 4 in ARM code.
  ArmDecodedInst inst;
  return arm_decode_copy(server, proc.procEndAdr.low - (thumb ? 2 : 4), &inst) &&
         inst.instClass == ARM_CLASS_BX;
}

// Reads a status register, applies the change, writes it back; false when either step fails.
template <typename Change> bool update_status(CPUService_Server *server, uint16_t reg, Change change) {
  uint32_t value = 0;
  if (server->GetReg_Ind(reg, &value, 0) != 1)
    return false;
  return server->PutReg_Ind(reg, change(value)) != 0;
}

}  // namespace

// Settles the instruction sets first, then updates the status register, then writes PC, LR and SP.
// It stops with 0 at the first failure, and writes made before that stay in effect.
int ARMService_Server::SetCallProc(gadr adr, gadr sp, int16_t /*cArg*/) {
  CntxRecord current = GetVCntx();
  ProcInfoRecord proc;
  GetProcInfo(adr, proc, 0);
  SpecialAdrs specials;
  GetSpecialAdrs(specials);

  bool curThumb = arm_is_thumb_at(current.pc.low);
  bool tgtThumb = arm_is_thumb_at(adr.low);
  uint32_t archClass = cpuMinorSeries;
  bool interworking = archClass >= kClassInterworking;
  gadr ret = specials.adrBreak;
  // Thumb targets return to the second break address when there is one. Otherwise both instruction
  // sets share the first.
  if (tgtThumb && !gadr_is_invalid(&specials.adrBreak2))
    ret = specials.adrBreak2;
  bool retThumb = arm_is_thumb_at(ret.low);
  if (!interworking)
    interworking = ends_in_bx(this, proc, adr.low, tgtThumb);
  // Bit 0 of the return address makes an interworking return resume in Thumb state. Without
  // interworking, a return address in the other instruction set cannot be reached, so the call is
  // refused before a register has changed.
  if (interworking && retThumb)
    ret.low |= 1;
  else if (!interworking && tgtThumb != retThumb)
    return 0;

  // IT state left over from the interrupted Thumb code would make the first instructions of the
  // called procedure conditional.
  bool clearIT = curThumb && archClass >= kClassItState;
  bool mProfile = archClass == kClassM || archClass == kClassItState;
  // The Thumb bit is switched through the CPSR only outside the M profile. On the M profile just
  // the IT bits are cleared, through the EPSR.
  if (!mProfile && (curThumb != tgtThumb || clearIT)) {
    bool ok = update_status(this, ARM_REG_CPSR, [&](uint32_t cpsr) {
      cpsr = tgtThumb ? cpsr | kCpsrThumb : cpsr & ~kCpsrThumb;
      return clearIT ? cpsr & kClearItBits : cpsr;
    });
    if (!ok)
      return 0;
  } else if (mProfile && clearIT) {
    if (!update_status(this, ARM_REG_EPSR, [](uint32_t epsr) { return epsr & kClearItBits; }))
      return 0;
  }

  uint32_t answer = 0;
  const std::pair<uint16_t, uint32_t> writes[] = {
      {cpu.PcRegNo, adr.low}, {ARM_REG_LR, ret.low}, {cpu.SpRegNo, sp.low}};
  for (const auto &w : writes) {
    answer = PutReg_Ind(w.first, w.second);
    if (answer == 0)
      return 0;
  }
  return static_cast<int>(answer);
}
