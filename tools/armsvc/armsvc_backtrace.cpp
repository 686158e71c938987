#include "armsvc_backtrace.h"

#include <vector>

#include "host/arm_snapshot_model.h"
#include "host/arm_target_host.h"

namespace armsvc {

namespace {

constexpr int kMaxFrames = 500;

// The context fields the walk hands back and forth.
struct Context {
  uint32_t pc = 0, sp = 0, fp = 0, ap = 0, csp = 0, psr = 0;
  uint32_t savedStateLevel = 0, genericSavedStateLevel = 0;
  uint32_t fEndOfStack = 0, fVirtualFp = 0, fSavesState = 0, discontinuity = 0, extra = 0;
};

class Walker {
public:
  explicit Walker(debughost::HostConnection &host) : host_(host) {}
  bool ok = true;

  void announce() {
    debughost::CpuBodyWriter cpu;
    ask("Initialize", cpu);
    debughost::CpuBodyWriter attrs;
    attrs.beginStruct(host_.hostField("input"));
    attrs.beginStruct(host_.hostField("debuggerAttrs"));
    attrs.putU4(host_.hostField("numItems"), 2);
    attrs.putU4(22, 2);  // the wire's element count, then the elements
    for (const char *key : {"SUPPORT_GENERIC_SAVED_STATES", "SUPPORT_STACK_DISCONTINUITY_REASONS"}) {
      attrs.beginStruct(23);
      attrs.putString(host_.hostField("key"), key);
      attrs.putString(host_.hostField("value"), "1");
      attrs.endStruct();
    }
    attrs.endStruct();
    attrs.endStruct();
    ask("ExchangeAttrs", attrs);
  }

  // SetCntx or NextFrame of c; its answer in *ret.
  Context step(const char *request, const Context &c, uint32_t *ret) {
    debughost::CpuBodyWriter body;
    body.beginStruct(host_.hostField("cntx"));
    put(body, c);
    body.endStruct();
    debughost::CpuBodyReader reply = ask(request, body);
    *ret = reply.getU(host_.serviceField("ret"));
    return get(reply.getStruct(host_.serviceField("regcntx")));
  }

private:
  void put(debughost::CpuBodyWriter &b, const Context &c) {
    const std::pair<const char *, uint32_t> adrs[] = {
        {"pc", c.pc}, {"sp", c.sp}, {"fp", c.fp}, {"ap", c.ap}, {"csp", c.csp}};
    for (const auto &a : adrs)
      b.putAddress(host_.hostField(a.first), a.second);
    const std::pair<const char *, uint32_t> words[] = {{"psr", c.psr},
                                                       {"savedStateLevel", c.savedStateLevel},
                                                       {"genericSavedStateLevel", c.genericSavedStateLevel},
                                                       {"fEndOfStack", c.fEndOfStack}};
    for (const auto &w : words)
      b.putU4(host_.hostField(w.first), w.second);
    b.putU1(host_.hostField("fVirtualFp"), static_cast<uint8_t>(c.fVirtualFp));
    b.putU1(host_.hostField("fSavesState"), static_cast<uint8_t>(c.fSavesState));
  }
  Context get(const debughost::CpuBodyReader &r) {
    Context c;
    uint32_t high;
    r.getAddress(host_.serviceField("pc"), &c.pc, &high);
    r.getAddress(host_.serviceField("sp"), &c.sp, &high);
    r.getAddress(host_.serviceField("fp"), &c.fp, &high);
    r.getAddress(host_.serviceField("ap"), &c.ap, &high);
    r.getAddress(host_.serviceField("csp"), &c.csp, &high);
    c.psr = r.getU(host_.serviceField("psr"));
    c.savedStateLevel = r.getU(host_.serviceField("savedStateLevel"));
    c.genericSavedStateLevel = r.getU(host_.serviceField("genericSavedStateLevel"));
    c.fEndOfStack = r.getU(host_.serviceField("fEndOfStack"));
    c.fVirtualFp = r.getU(host_.serviceField("fVirtualFp"));
    c.fSavesState = r.getU(host_.serviceField("fSavesState"));
    c.discontinuity = r.getU(host_.serviceField("stackDiscontinuityType"));
    c.extra = r.getU(host_.serviceField("stackDiscontinuityExtra"));
    return c;
  }
  debughost::CpuBodyReader ask(const char *request, const debughost::CpuBodyWriter &body) {
    bool answered = false;
    debughost::CpuBodyReader reply = debughost::askService(host_, request, body, &answered);
    ok = ok && answered;
    return reply;
  }
  debughost::HostConnection &host_;
};

ArmWalkedFrame walked(const Context &c) {
  return ArmWalkedFrame{c.pc, c.sp, c.fp, c.genericSavedStateLevel, c.csp, c.fVirtualFp != 0};
}

void print_frame(FILE *out, const ArmSnapshot &snap, size_t n, const Context &c) {
  if (n > 0 && c.discontinuity == 3)
    fprintf(out, "--- signal %u\n", c.extra);
  else if (n > 0 && c.discontinuity != 0)
    fputs("--- saved state\n", out);
  const ArmSnapshotProc *p = snap.procAt(c.pc);
  fprintf(out, "#%zu  pc 0x%08x  sp 0x%08x  fp 0x%08x  r11 0x%08x  %s\n", n, c.pc, c.sp, c.fp, c.csp,
          p ? p->name.c_str() : "??");
}

}  // namespace

int backtraceSnapshot(Session &session, const ArmSnapshot &snap, bool check, FILE *out, FILE *err) {
  ArmTargetModel model;
  arm_snapshot_to_model(snap, &model);
  std::vector<ArmWalkedFrame> walk;
  model.doReg = [&](uint32_t reg, ModelIn &cntx, uint32_t *value) {
    ArmWalkedFrame callee{cntx.address("pc"), cntx.address("sp"), cntx.address("fp"),
                          cntx.u4("genericSavedStateLevel")};
    auto regAt = [&model](uint32_t level, uint32_t r, uint32_t *v) {
      auto l = model.registers.find(level);
      auto found = l == model.registers.end() ? nullptr : &l->second;
      if (!found || !found->count(static_cast<uint16_t>(r)))
        return false;
      *v = found->at(static_cast<uint16_t>(r));
      return true;
    };
    return arm_walked_frame_reg(snap, walk, callee, reg, regAt, value);
  };
  debughost::arm_target_serve(session.host(), debughost::cpuServiceHostGroup(), model);
  Walker w(session.host());
  w.announce();
  uint32_t ret = 0;
  Context c = w.step("SetCntx", Context{snap.regs.count(15) ? snap.regs.at(15) : 0}, &ret);
  int status = 0;
  if (!w.ok || ret != 1) {
    fputs("NextFrame failed at frame 0\n", out);
    status = 1;
  }
  while (status == 0) {
    print_frame(out, snap, walk.size(), c);
    walk.push_back(walked(c));
    if (c.fEndOfStack) {
      fprintf(out, "end of stack after %zu frames\n", walk.size());
      break;
    }
    Context next = w.step("NextFrame", c, &ret);
    if (!w.ok || static_cast<int32_t>(ret) < 0 || walk.size() >= kMaxFrames) {
      fprintf(out, "NextFrame failed at frame %zu\n", walk.size());
      status = 1;
    } else if (next.fEndOfStack && next.pc == c.pc && next.sp == c.sp) {
      fprintf(out, "end of stack after %zu frames\n", walk.size());
      break;
    }
    c = next;
  }
  session.host().onRequest = nullptr;
  if (!w.ok)
    fputs("armsvc: the service stopped answering\n", err);
  if (check && status == 0) {
    std::string diff = arm_snapshot_differences(snap, walk);
    if (!diff.empty()) {
      fputs("differences from the recording debugger's frames:\n", out);
      fputs(diff.c_str(), out);
      status = 1;
    }
  }
  return status;
}

}  // namespace armsvc
