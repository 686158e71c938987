// A stack walk as a debugger makes one with the hosted ARM service: the debugger's capabilities
// announced (Initialize, ExchangeAttrs with generic saved states and discontinuity reasons), then
// SetCntx for the stopped frame and NextFrame for each caller until the end of the stack. The
// debugger's side of every call the service makes is the target model, served on the connection
// for the walk. The connection and the model are borrowed.
#pragma once
#include <stdint.h>

#include <vector>

#include "host/arm_snapshot.h"
#include "host/arm_snapshot_model.h"
#include "host/arm_target_model.h"
#include "host/cpuservice_host.h"

namespace debughost {

// The context fields the walk hands back and forth.
struct HostFrame {
  uint32_t pc = 0, sp = 0, fp = 0, ap = 0, csp = 0, psr = 0;
  uint32_t savedStateLevel = 0, genericSavedStateLevel = 0;
  uint32_t fEndOfStack = 0, fVirtualFp = 0, fSavesState = 0;
  uint32_t discontinuity = 0, extra = 0;  // stackDiscontinuityType, low word of the extra
};

// The fields of a walked frame that the recorded debugger's frames are compared with.
inline ArmWalkedFrame arm_walked_frame(const HostFrame &f) {
  return {f.pc, f.sp, f.fp, f.genericSavedStateLevel, f.csp, f.fVirtualFp != 0};
}

// Sends Initialize and ExchangeAttrs; false when the service does not answer.
bool arm_host_announce(HostConnection &host);
// SetCntx or NextFrame of c: the answered context, *ret the answer; *answered false when no reply.
// The connection's received packets are dropped afterwards.
HostFrame arm_host_step(HostConnection &host, const char *request, const HostFrame &c, uint32_t *ret,
                        bool *answered);

// Walks the stop recorded in snap, whose model (arm_snapshot_to_model) answers the service; the
// walk's frames, innermost first, go to *frames, which DoReg answers from. True when it reached
// the end of the stack; false when SetCntx or a NextFrame failed, or after maxFrames frames.
// announce: the capabilities are announced first (once per connection is enough).
bool arm_host_walk(HostConnection &host, const ArmSnapshot &snap, ArmTargetModel &model,
                   std::vector<HostFrame> *frames, size_t maxFrames = 500, bool announce = true);

}  // namespace debughost
