/*
 * Walks a stack by passing one frame context back and forth with the service, each answer becoming
 * the next request. arm_host_walk first sets up the model to answer the service's own calls, then
 * optionally announces, then loops over arm_host_step, which packs a frame with put_frame and
 * unpacks the reply with get_frame. Accepted frames are shared with the register callback, so each
 * is recorded before its caller is asked for.
 */
#include "host/arm_host_walk.h"

#include "host/arm_snapshot_model.h"
#include "host/arm_target_host.h"

namespace debughost {

namespace {

// discontinuity and extra are not sent; they only come back in replies. The two flags go out as
// one byte each, so 1 stays 1 but 256 would be sent as 0.
void put_frame(HostConnection &host, CpuBodyWriter &b, const HostFrame &c) {
  const std::pair<const char *, uint32_t> adrs[] = {{CPU_FIELD(pc), c.pc},
                                                    {CPU_FIELD(sp), c.sp},
                                                    {CPU_FIELD(fp), c.fp},
                                                    {CPU_FIELD(ap), c.ap},
                                                    {CPU_FIELD(csp), c.csp}};
  for (const auto &a : adrs)
    b.putAddress(host.hostField(a.first), a.second);
  const std::pair<const char *, uint32_t> words[] = {
      {CPU_FIELD(psr), c.psr},
      {CPU_FIELD(savedStateLevel), c.savedStateLevel},
      {CPU_FIELD(genericSavedStateLevel), c.genericSavedStateLevel},
      {CPU_FIELD(fEndOfStack), c.fEndOfStack}};
  for (const auto &w : words)
    b.putU4(host.hostField(w.first), w.second);
  b.putU1(host.hostField(CPU_FIELD(fVirtualFp)), static_cast<uint8_t>(c.fVirtualFp));
  b.putU1(host.hostField(CPU_FIELD(fSavesState)), static_cast<uint8_t>(c.fSavesState));
}

// Replies are read by serviceField numbers while requests are written by hostField numbers; the
// two lookups must not be swapped.
HostFrame get_frame(HostConnection &host, const CpuBodyReader &r) {
  HostFrame c;
  uint32_t high;
  const std::pair<const char *, uint32_t *> adrs[] = {{CPU_FIELD(pc), &c.pc},
                                                      {CPU_FIELD(sp), &c.sp},
                                                      {CPU_FIELD(fp), &c.fp},
                                                      {CPU_FIELD(ap), &c.ap},
                                                      {CPU_FIELD(csp), &c.csp}};
  // high is overwritten by each address and then dropped, since HostFrame holds 32-bit addresses.
  for (const auto &a : adrs)
    r.getAddress(host.serviceField(a.first), a.second, &high);
  const std::pair<const char *, uint32_t *> words[] = {
      {CPU_FIELD(psr), &c.psr},
      {CPU_FIELD(savedStateLevel), &c.savedStateLevel},
      {CPU_FIELD(genericSavedStateLevel), &c.genericSavedStateLevel},
      {CPU_FIELD(fEndOfStack), &c.fEndOfStack},
      {CPU_FIELD(fVirtualFp), &c.fVirtualFp},
      {CPU_FIELD(fSavesState), &c.fSavesState},
      {CPU_FIELD(stackDiscontinuityType), &c.discontinuity},
      {CPU_FIELD(stackDiscontinuityExtra), &c.extra}};
  for (const auto &w : words)
    *w.second = r.getU(host.serviceField(w.first));
  return c;
}

}  // namespace

bool arm_host_announce(HostConnection &host) {
  bool initialized = false, exchanged = false;
  askService(host, "Initialize", CpuBodyWriter(), &initialized);
  CpuBodyWriter attrs;
  attrs.beginStruct(host.hostField(CPU_FIELD(input)));
  attrs.beginStruct(host.hostField(CPU_FIELD(debuggerAttrs)));
  attrs.putU4(host.hostField(CPU_FIELD(numItems)), 2);
  attrs.putU4(22, 2);  // the wire's element count, then the elements
  for (const char *key : {"SUPPORT_GENERIC_SAVED_STATES", "SUPPORT_STACK_DISCONTINUITY_REASONS"}) {
    attrs.beginStruct(23);
    attrs.putString(host.hostField(CPU_FIELD(key)), key);
    attrs.putString(host.hostField(CPU_FIELD(value)), "1");
    attrs.endStruct();
  }
  attrs.endStruct();
  attrs.endStruct();
  askService(host, "ExchangeAttrs", attrs, &exchanged);
  // ExchangeAttrs is sent even when Initialize got no answer, but success needs both.
  return initialized && exchanged;
}

HostFrame arm_host_step(HostConnection &host, const char *request, const HostFrame &c, uint32_t *ret,
                        bool *answered) {
  CpuBodyWriter body;
  body.beginStruct(host.hostField(CPU_FIELD(cntx)));
  put_frame(host, body, c);
  body.endStruct();
  CpuBodyReader reply = askService(host, request, body, answered);
  // The connection keeps every packet it receives; a walk has no use for the ones it answered.
  host.clearReceived();
  *ret = reply.getU(host.serviceField(CPU_FIELD(ret)));
  // The reply is unpacked whether or not one came, so callers must check *answered before using
  // *ret or the frame.
  return get_frame(host, reply.getStruct(host.serviceField(CPU_FIELD(regcntx))));
}

bool arm_host_walk(HostConnection &host, const ArmSnapshot &snap, ArmTargetModel &model,
                   std::vector<HostFrame> *frames, size_t maxFrames, bool announce) {
  frames->clear();
  std::vector<ArmWalkedFrame> walk;
  // Holds the local walk by reference, so it must not outlive this call. The callee is built from
  // the context the service passes in, not taken from the end of walk.
  model.doReg = [&](uint32_t reg, ModelIn &cntx, uint32_t *value) {
    ArmWalkedFrame callee{cntx.address(CPU_FIELD(pc)), cntx.address(CPU_FIELD(sp)),
                          cntx.address(CPU_FIELD(fp)), cntx.u4(CPU_FIELD(genericSavedStateLevel))};
    auto regAt = [&model](uint32_t level, uint32_t r, uint32_t *v) {
      auto l = model.registers.find(level);
      if (l == model.registers.end() || !l->second.count(static_cast<uint16_t>(r)))
        return false;
      *v = l->second.at(static_cast<uint16_t>(r));
      return true;
    };
    return arm_walked_frame_reg(snap, walk, callee, reg, regAt, value);
  };
  static const HostGroup group = cpuServiceHostGroup();  // the same for every walk
  arm_target_serve(host, group, model);
  bool reachedEnd = false;
  if (!announce || arm_host_announce(host)) {
    // Only pc is seeded, with 0 when the snapshot lacks register 15; the other fields start at
    // zero and are replaced by the SetCntx answer.
    HostFrame c;
    c.pc = snap.regs.count(15) ? snap.regs.at(15) : 0;
    uint32_t ret = 0;
    bool answered = false;
    c = arm_host_step(host, "SetCntx", c, &ret, &answered);
    // SetCntx must answer exactly 1 for the walk to start. With maxFrames 0 the request is still
    // sent, but no frame is kept and the result is false.
    while (answered && ret == 1 && frames->size() < maxFrames) {
      frames->push_back(c);
      walk.push_back(arm_walked_frame(c));
      if (c.fEndOfStack) {
        reachedEnd = true;
        break;
      }
      // Here a ret of 0 is accepted too; only a negative one stops the walk, such as 0xFFFFFFFF,
      // read as -1.
      HostFrame next = arm_host_step(host, "NextFrame", c, &ret, &answered);
      if (!answered || static_cast<int32_t>(ret) < 0)
        break;
      // The end of the stack leaves the frame asked about as it was.
      if (next.fEndOfStack && next.pc == c.pc && next.sp == c.sp) {
        reachedEnd = true;
        break;
      }
      // An end-of-stack answer with a different pc or sp is a frame of its own: the next turn
      // records it and ends there, if maxFrames leaves room.
      c = next;
      // Satisfies the loop's test for 1 after any non-negative answer.
      ret = 1;
    }
  }
  host.onRequest = nullptr;
  // Drops the callback before walk, which it refers to, goes out of scope.
  model.doReg = nullptr;
  return reachedEnd;
}

}  // namespace debughost
