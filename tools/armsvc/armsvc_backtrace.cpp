/*
 * Replays a recorded stop through the service and prints the frames it finds. The snapshot becomes
 * a target model, the walk fills a list of frames, and each frame is both printed and converted
 * for the later comparison. A walk that fails still prints the frames it collected, and returns 1
 * before any comparison.
 */
#include "armsvc_backtrace.h"

#include <vector>

#include "host/arm_host_walk.h"
#include "host/arm_snapshot_model.h"

namespace armsvc {

namespace {

void print_frame(FILE *out, const ArmSnapshot &snap, size_t n, const debughost::HostFrame &c) {
  // The marker goes above the frame it belongs to; frame 0 has no frame before it, so it gets
  // none.
  if (n > 0 && c.discontinuity == 3)
    fprintf(out, "--- signal %u\n", c.extra);
  else if (n > 0 && c.discontinuity != 0)
    fputs("--- saved state\n", out);
  const ArmSnapshotProc *p = snap.procAt(c.pc);
  fprintf(out, "#%zu  pc 0x%08x  sp 0x%08x  fp 0x%08x  r11 0x%08x  %s\n", n, c.pc, c.sp, c.fp, c.csp,
          p ? p->name.c_str() : "??");
}

}  // namespace

int backtraceSnapshot(Session &session, const ArmSnapshot &snap, bool check, FILE *out) {
  ArmTargetModel model;
  arm_snapshot_to_model(snap, &model);
  std::vector<debughost::HostFrame> frames;
  bool reachedEnd = debughost::arm_host_walk(session.host(), snap, model, &frames);
  std::vector<ArmWalkedFrame> walk;
  for (size_t i = 0; i < frames.size(); i++) {
    print_frame(out, snap, i, frames[i]);
    walk.push_back(debughost::arm_walked_frame(frames[i]));
  }
  if (!reachedEnd) {
    fprintf(out, "NextFrame failed at frame %zu\n", frames.size());
    return 1;
  }
  fprintf(out, "end of stack after %zu frames\n", frames.size());
  if (check) {
    std::string diff = arm_snapshot_differences(snap, walk);
    if (!diff.empty()) {
      fputs("differences from the recording debugger's frames:\n", out);
      fputs(diff.c_str(), out);
      return 1;
    }
  }
  return 0;
}

}  // namespace armsvc
