/*
 * Steps through the code ranges of an image and prints what the service says of the instruction at
 * each address. The image is loaded into a model that is served to the host connection, and an
 * Asker then puts the questions. Its ok flag stops the walk at the first unanswered request and
 * decides the exit status.
 */
#include "armsvc_classify.h"

#include "host/arm_target_host.h"

namespace armsvc {

namespace {

class Asker {
public:
  explicit Asker(debughost::HostConnection &host) : host_(host) {}
  // Once cleared it stays cleared, so a caller can ask several questions and test it once.
  bool ok = true;

  uint32_t ask(const char *request, const char *field, uint32_t adr) {
    debughost::CpuBodyWriter body;
    body.putAddress(host_.hostField("adr"), adr);
    return answer(request, body).getU(host_.serviceField(field));
  }
  // FSafeInst's destination; false when it gives none.
  bool safeDestination(uint32_t adr, uint32_t *dest) {
    debughost::CpuBodyWriter body;
    body.putAddress(host_.hostField("adr"), adr);
    body.putAddress(host_.hostField("lowadr"), 0);
    body.putAddress(host_.hostField("hiadr"), 0);
    uint32_t low = 0, high = 0;
    answer("FSafeInst", body).getAddress(host_.serviceField("dest_adr"), &low, &high);
    *dest = low;
    // All ones in both halves of the address means that there is no destination.
    return !(low == 0xffffffffu && high == 0xffffffffu);
  }

private:
  debughost::CpuBodyReader answer(const char *request, const debughost::CpuBodyWriter &body) {
    bool answered = false;
    debughost::CpuBodyReader reply = debughost::askService(host_, request, body, &answered);
    ok = ok && answered;
    return reply;
  }
  debughost::HostConnection &host_;
};

const char *kind_of(Asker &a, uint32_t adr) {
  if (a.ask("FAtTailCall", "result", adr) == 1)
    return " tail-call";
  if (a.ask("FAtCall", "result", adr) == 1)
    return " call";
  if (a.ask("FAtReturn", "result", adr) == 1)
    return " return";
  return "";
}

}  // namespace

int classifyImage(Session &session, const ArmImage &image, FILE *out, FILE *err) {
  ArmTargetModel model;
  arm_image_load(image, &model);
  debughost::arm_target_serve(session.host(), debughost::cpuServiceHostGroup(), model);
  Asker a(session.host());
  for (const ArmImageRange &range : image.code) {
    uint32_t adr = range.start;
    while (a.ok && adr < range.end) {
      uint32_t size = a.ask("InstLenFAdr", "ret", adr);
      const char *kind = kind_of(a, adr);
      uint32_t dest = 0;
      fprintf(out, "%08x %d%s", adr, static_cast<int>(size), kind);
      if (a.safeDestination(adr, &dest))
        fprintf(out, " -> 0x%08x", dest);
      fputc('\n', out);
      if (size != 2 && size != 4)
        size = range.thumb ? 2 : 4;  // keep walking past an instruction the service cannot size
      // Stops before the address would wrap: at 0xfffffffe a size of 2 would give 0, and the walk
      // would start again from the bottom of memory.
      if (adr > UINT32_MAX - size)
        break;
      adr += size;
    }
  }
  // The model is local to this function, so the connection's request handler is cleared before
  // returning.
  session.host().onRequest = nullptr;
  if (!a.ok) {
    fputs("armsvc: the service stopped answering\n", err);
    return 1;
  }
  return 0;
}

}  // namespace armsvc
