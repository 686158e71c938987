/*
 * Turns fuzz input into debugger call-backs through a table of rows, where a row's lambda draws
 * arguments, makes one or more service calls and reduces the answer to a CallOutcome. One group of
 * helpers draws arguments from the provider; another wraps answers, either keeping the number for
 * comparison with the reply or recording only whether the call failed. Rows that lend the service
 * an output block also check a guard area behind it once the call has returned. The rows keep no
 * state of their own between calls, so behaviour depends on the server and on how far the input
 * has been used.
 */
#include "callback_calls.h"

#include <string.h>

#include <string>
#include <vector>

#include "cpuservice/cpusvc_server.h"
#include "general/gen_core.h"
#include "general/gen_string.h"

namespace {

using In = FuzzedDataProvider;
using S = CPUService_Server;

// Takes 5 or 9 input bytes: four for the low word, one for the flag, and four more for the high
// word only if the flag is false. Everything drawn afterwards shifts with that choice.
gadr A(In &in) {
  gadr a;
  a.low = in.ConsumeIntegral<uint32_t>();
  // A set flag keeps the address within 32 bits, so random input reaches both small and full-width
  // addresses.
  a.high = in.ConsumeBool() ? 0 : in.ConsumeIntegral<uint32_t>();
  return a;
}
// Once the input is used up the provider returns the minimum of the range, here 0, so a row can
// still run to its end.
uint32_t U(In &in) { return in.ConsumeIntegral<uint32_t>(); }
uint16_t U2(In &in) { return in.ConsumeIntegral<uint16_t>(); }
uint8_t U1(In &in) { return in.ConsumeIntegral<uint8_t>(); }
// At most 40 characters, and a backslash followed by a different character ends the string sooner.
// The result may contain a NUL, in which case a callee given c_str() sees only what precedes it.
// In T(in).c_str() the temporary lives until the end of the full expression, which covers the call
// but no later use of the pointer.
std::string T(In &in) { return in.ConsumeRandomLengthString(40); }

// Zero counts as failure, yet a debugger may also answer 0, so the number is kept in both cases: 0
// gives failure with ret 0, and 7 gives success with ret 7.
CallOutcome ret(uint64_t value) {
  CallOutcome o;
  o.failure = value == 0;
  // The target compares the number with the debugger's reply only when this is set.
  o.hasRet = true;
  o.ret = value;
  return o;
}
// A result that is not the reply's ret as it stands.
CallOutcome result(bool failure) {
  // hasRet stays false, so no number is compared unless the row sets it afterwards, as
  // DirectCommand does for an answer other than -100.
  CallOutcome o;
  o.failure = failure;
  return o;
}
// Only validity is recorded; the two words of the address are not held against the reply.
CallOutcome address(gadr a) { return result(gadr_is_invalid(&a)); }
// An empty string counts as an answer. The pointer is only tested, never read or freed here.
CallOutcome text(const char *t) { return result(t == nullptr); }

// A caller's buffer of count * size bytes with a guard after it.
struct Room {
  // With four-byte elements this covers eight elements past the end.
  static constexpr size_t kGuard = 32;
  std::vector<uint8_t> bytes;
  // Offset at which the guard begins, in bytes rather than elements.
  size_t size;
  // The cast makes the product a size_t. A count of 24 with four-byte elements gives a size of 96
  // and a vector of 128 bytes; a count of 0 leaves only the guard, so data() still points at real
  // storage.
  Room(uint32_t count, uint8_t elementSize) : size(static_cast<size_t>(count) * elementSize) {
    bytes.assign(size + kGuard, 0xA5);
  }
  bool overran() const {
    // Starts at size, so whatever the call stored in its own room is ignored. For two elements of
    // two bytes it looks at indices 4 to 35.
    for (size_t i = size; i < bytes.size(); ++i)
      if (bytes[i] != 0xA5)
        return true;
    return false;
  }
};

// The room must be passed by reference. Rows make the service call inside this function's argument
// list, and arguments are evaluated in no fixed order, so a copy could be taken before the call
// writes and would show an untouched guard.
CallOutcome block(uint32_t value, const Room &room) {
  CallOutcome o = ret(value);
  o.overran = room.overran();
  return o;
}

// Separate statements fix the order of the draws. With enough input a context takes 20 to 32
// bytes, depending on how many of its three addresses have a drawn high word.
CntxRecord context(In &in) {
  CntxRecord c;
  c.pc = A(in);
  c.sp = A(in);
  c.fp = A(in);
  c.psr = U(in);
  // Both ends are included, so the level is 0, 1, 2 or 3.
  c.savedStateLevel = in.ConsumeIntegralInRange<uint32_t>(0, 3);
  return c;
}

// clang-format off
#define ROW(name, ...) {#name, [](S &s, [[maybe_unused]] In &in) -> CallOutcome { __VA_ARGS__ }}
// clang-format on

}  // namespace

// The target picks a row by index, so inserting or reordering rows changes what a saved input
// does. Rows with several arguments draw the earlier ones into locals and leave at most one draw
// inside the call, because C++ does not fix the order in which arguments are evaluated. The
// lambdas capture nothing, which lets them convert to the plain function pointer in CallRow.
// DirectCommand compares with -100 as an unsigned number, 4294967196.
const CallRow kCallRows[] = {
    ROW(AddReg,
        {
          RegInfo info;
          std::string n = T(in);
          info.regName = gen_strdup(n.c_str());
          info.regSize = U(in);
          return ret(s.AddReg(info));
        }),
    ROW(AdjBpAdr_Ind, return address(s.AdjBpAdr_Ind(A(in)));),
    ROW(AdrFGlobal, return address(s.AdrFGlobal(T(in).c_str()));),
    ROW(AdrFReg_Ind, return ret(s.AdrFReg_Ind(U2(in)));),
    ROW(AsmGetUint16, uint16_t w; return ret(s.AsmGetUint16(A(in), &w));),
    ROW(AsmGetUint32, uint32_t w; return ret(s.AsmGetUint32(A(in), &w));),
    ROW(AsmGetUint8, uint8_t w; return ret(s.AsmGetUint8(A(in), &w));),
    ROW(AsmGetUnrelocatedUint16, uint16_t w; return ret(s.AsmGetUnrelocatedUint16(A(in), &w));),
    ROW(AsmGetUnrelocatedUint32, uint32_t w; return ret(s.AsmGetUnrelocatedUint32(A(in), &w));),
    ROW(AsmGetUnrelocatedUint8, uint8_t w; return ret(s.AsmGetUnrelocatedUint8(A(in), &w));),
    ROW(AsmGetValueBlock,
        {
          gadr a = A(in);
          uint32_t count = in.ConsumeIntegralInRange<uint32_t>(0, 24);
          uint8_t size = static_cast<uint8_t>(1u << in.ConsumeIntegralInRange(0, 2));
          Room room(count, size);
          return block(s.AsmGetValueBlock(a, count, size, U1(in), room.bytes.data()), room);
        }),
    ROW(BeginOfEpilogueFromAdr, gadr b; return ret(s.BeginOfEpilogueFromAdr(A(in), &b));),
    ROW(DirectCommand,
        {
          uint32_t r = s.DirectCommand(T(in).c_str());
          CallOutcome o = result(r == static_cast<uint32_t>(-100));
          o.hasRet = !o.failure;
          o.ret = r;
          return o;
        }),
    ROW(DoReg, uint32_t v; CntxRecord c = context(in); return ret(s.DoReg(U(in), c, &v));),
    ROW(FTransferVectorCall_Ind, return ret(s.FTransferVectorCall_Ind(A(in)));),
    ROW(GetCpuInfo, return result(!s.GetCpuInfo());),
    ROW(GetDebugFlag, return result(!s.GetDebugFlag(U(in)));),
    ROW(GetDnmAttributeFromName,
        {
          char *value = nullptr;
          std::string n = T(in);
          uint32_t scope = U(in);
          CallOutcome o = ret(s.GetDnmAttributeFromName(n.c_str(), scope, A(in), &value));
          o.failure = o.failure && !value;
          gen_free_fn(value);
          return o;
        }),
    ROW(GetNumGenericSavedStates, return ret(s.GetNumGenericSavedStates());),
    ROW(GetProcInfo,
        {
          ProcInfoRecord r;
          gadr a = A(in);
          if (in.ConsumeBool())
            s.GetProcInfo(a, r, U1(in));
          else
            s.GetProcInfoNoDebugInfo(a, r);
          return result(r.procSubCpu == 0);
        }),
    ROW(GetProcInfoFromMangledName,
        {
          ProcInfoRecord r;
          s.GetProcInfoFromMangledName(T(in).c_str(), r);
          return result(r.numStackOffsets == 0 && !r.stackOffsets);
        }),
    ROW(GetReg64_Ind, gadr v; uint16_t r = U2(in); return ret(s.GetReg64_Ind(r, &v, U(in)));),
    ROW(GetReg_Ind, uint32_t v; uint16_t r = U2(in); return ret(s.GetReg_Ind(r, &v, U(in)));),
    ROW(GetRegbyAdr_Ind, uint32_t v; return ret(s.GetRegbyAdr_Ind(U2(in), &v));),
    ROW(GetSectionInfo, SectionInfoRecord r; return ret(s.GetSectionInfo(T(in).c_str(), r));),
    ROW(GetSectionInfoFAdr, SectionInfoRecord r; gadr a = A(in);
        return ret(s.GetSectionInfoFAdr(a, U1(in), r));),
    ROW(GetSectionInfoList, SectionInfoList l; return ret(s.GetSectionInfoList(l));),
    ROW(GetSlopToPrevInst, return ret(s.GetSlopToPrevInst(A(in)));),
    ROW(GetSpecialAdrs, SpecialAdrs sp; s.GetSpecialAdrs(sp); return result(true);),
    ROW(GetUint128, Uint128Record w; gadr a = A(in); return ret(s.GetUint128(a, U(in), w));),
    ROW(GetUint16, uint16_t w; gadr a = A(in); return ret(s.GetUint16(a, U(in), &w));),
    ROW(GetUint32, uint32_t w; gadr a = A(in); return ret(s.GetUint32(a, U(in), &w));),
    ROW(GetUint64, uint64_t w; gadr a = A(in); return ret(s.GetUint64(a, U(in), &w));),
    ROW(GetUint8, uint8_t w; gadr a = A(in); return ret(s.GetUint8(a, U(in), &w));),
    ROW(GetUserDataFromState,
        {
          ValueBlock b;
          proto_init(b);
          CallOutcome o = ret(s.GetUserDataFromState(U(in), b));
          proto_free(b);
          return o;
        }),
    ROW(GetVCntx, CntxRecord c = s.GetVCntx(); return address(c.pc);),
    ROW(GetValueBlock,
        {
          gadr a = A(in);
          uint32_t space = U(in);
          uint32_t count = in.ConsumeIntegralInRange<uint32_t>(0, 24);
          uint8_t size = static_cast<uint8_t>(1u << in.ConsumeIntegralInRange(0, 2));
          Room room(count, size);
          return block(s.GetValueBlock(a, space, count, size, room.bytes.data()), room);
        }),
    ROW(HasReadAccess, gadr a = A(in); uint32_t sp = U(in); uint32_t c = U(in);
        return ret(s.HasReadAccess(a, sp, c, U(in)));),
    ROW(HasReadAccessToStackOrFramePointer, return ret(s.HasReadAccessToStackOrFramePointer(A(in)));),
    ROW(IsFramePointerValid, return result(!s.IsFramePointerValid());),
    ROW(MultiSetCntx, return ret(s.MultiSetCntx());),
    ROW(ProcessWriteRegister, uint16_t r = U2(in); return ret(s.ProcessWriteRegister(r, U(in)));),
    ROW(PushGenericSavedState,
        {
          GenericRegList regs;
          std::vector<GenericRegValue> values(in.ConsumeIntegralInRange<size_t>(0, 3));
          std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(8);
          for (GenericRegValue &v : values) {
            v.regNum = U(in);
            // Taken from the vector because ConsumeBytes returns fewer than eight bytes when the
            // input runs short; with three left, this is 3.
            v.regValue.numBytes = static_cast<uint32_t>(bytes.size());
            // All values share one buffer that belongs to the row and outlives the call. The list
            // is declared before both vectors and so destroyed after them, which is why its
            // pointer is cleared before the row returns.
            v.regValue.block = bytes.data();
          }
          regs.numRegs = static_cast<uint32_t>(values.size());
          regs.regs = values.empty() ? nullptr : values.data();
          CallOutcome o = ret(s.PushGenericSavedState(regs));
          regs.regs = nullptr;
          return o;
        }),
    ROW(PushGenericSavedStateFromSavedState, return ret(s.PushGenericSavedStateFromSavedState(U(in)));),
    ROW(PutAdr, gadr a = A(in); uint32_t sp = U(in); return ret(s.PutAdr(a, sp, A(in)));),
    ROW(PutReg_Ind, uint16_t r = U2(in); return ret(s.PutReg_Ind(r, U(in)));),
    ROW(PutRegbyAdr_Ind, uint16_t r = U2(in); return ret(s.PutRegbyAdr_Ind(r, U(in)));),
    ROW(PutUint128, Uint128Record w; w.lo64 = U(in); gadr a = A(in); return ret(s.PutUint128(a, U(in), w));),
    ROW(PutUint16, gadr a = A(in); uint32_t sp = U(in); return ret(s.PutUint16(a, sp, U2(in)));),
    ROW(PutUint32, gadr a = A(in); uint32_t sp = U(in); return ret(s.PutUint32(a, sp, U(in)));),
    ROW(PutUint64, gadr a = A(in); uint32_t sp = U(in);
        return ret(s.PutUint64(a, sp, in.ConsumeIntegral<uint64_t>()));),
    ROW(PutUint8, gadr a = A(in); uint32_t sp = U(in); return ret(s.PutUint8(a, sp, U1(in)));),
    ROW(PutValueBlock,
        {
          gadr a = A(in);
          uint32_t space = U(in);
          uint32_t count = in.ConsumeIntegralInRange<uint32_t>(0, 24);
          std::vector<uint8_t> bytes(count * 4u, 0x5A);
          return ret(s.PutValueBlock(a, space, count, 4, bytes.data()));
        }),
    ROW(SbFAdr, return text(s.SbFAdr(A(in)));),
    ROW(SbFLAAdr, return text(s.SbFLAAdr(U(in)));),
    ROW(SbFLabelAdr, return text(s.SbFLabelAdr(A(in)));),
    ROW(SbFNearest, gadr a = A(in); uint32_t t = U(in); uint32_t d = U(in);
        return text(s.SbFNearest(a, t, d, U(in)));),
    ROW(SbFReg, gadr a = A(in); return text(s.SbFReg(a, U(in)));),
    ROW(SbFRegPlusOffset, gadr a = A(in); uint32_t r = U(in); return text(s.SbFRegPlusOffset(a, r, U(in)));),
    ROW(SbFRelocation, return text(s.SbFRelocation(A(in)));),
    ROW(SbFStackOffset, gadr a = A(in); uint8_t f = U1(in);
        return text(s.SbFStackOffset(a, f, static_cast<int16_t>(U2(in))));),
    ROW(SetQuietAccess, return result(!s.SetQuietAccess(U1(in)));),
    ROW(SetVCntx, return result(!s.SetVCntx(context(in)));),
    ROW(Set_vfUseCache, return ret(s.Set_vfUseCache(U(in)));),
    ROW(SubCpuFAdr_Ind, uint32_t c; return ret(s.SubCpuFAdr_Ind(A(in), &c));),
    ROW(SubCpuFTgAdr, gadr b = A(in); return result(s.SubCpuFTgAdr(A(in), &b) == 0);),
    ROW(TranslateAddress, uint8_t f = U1(in); gadr a = A(in);
        return address(s.TranslateAddress(f, a, U(in)));),
    ROW(UsesHardwareFloatingPoint_Ind, return ret(s.UsesHardwareFloatingPoint_Ind());),
    ROW(WritePc_Ind, gadr a = A(in); return ret(s.WritePc_Ind(a, U1(in)));),
    ROW(uSbFNearest,
        {
          gadr a = A(in);
          uint32_t t = U(in), d = U(in), p = U(in);
          return text(s.uSbFNearest(a, t, d, p, U(in)));
        }),
    // Operations that read what the calls answer further.
    ROW(PrevInstAdr, return address(s.PrevInstAdr(A(in)));),
    ROW(StackOffsetFAdr,
        {
          ProcInfoRecord r;
          s.GetProcInfo(A(in), r, 1);
          uint64_t offset = 0;
          uint32_t reg = 0;
          return result(!s.StackOffsetFAdr(&r, A(in), &offset, &reg));
        }),
    ROW(ReturnPointerLoweredFAdr,
        {
          bool known = false;
          s.ReturnPointerLoweredFAdr(A(in), &known);
          return result(!known);
        }),
    ROW(SymbolStartFAdr,
        {
          gadr a = A(in);
          uint32_t t = U(in), d = U(in);
          return address(s.SymbolStartFAdr(a, t, d, U(in)));
        }),
};
// Computed here because the header declares the array without a size. The target draws an index up
// to this count minus one, so the table must not be empty.
const size_t kCallRowCount = sizeof kCallRows / sizeof kCallRows[0];
