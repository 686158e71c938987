// Every recorded stop walked to the end of its stack: each frame must agree with the reference
// debugger's (pc, sp, r11, and the frame base CFA - 4 unless it is only the stack pointer).
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>
#include <string>

#include "arm/arm_unwind.h"
#include "snapshot_target.h"

namespace {

struct Walk {
  std::vector<ArmFrame> frames;
  int last = 0;  // the answer that ended the walk
};

Walk walk(SnapshotTarget &target) {
  Walk w;
  w.frames.reserve(201);
  target.walked = &w.frames;
  ArmFrameBaseGuard guard;
  ArmFrame f = target.firstFrame();
  arm_compute_frame_base(target, guard, &f, target.specials(), nullptr);
  target.loudReads = 0;  // SetCntx computes the innermost frame base with the debugger's setting
  w.frames.push_back(f);
  while (!f.fEndOfStack && w.frames.size() < 200) {
    ArmFrame next = f;
    w.last = arm_next_frame(target, guard, &next);
    // The end of the stack leaves the frame asked about as it was.
    if (w.last < 0 || (next.fEndOfStack && next.pc == f.pc && next.sp == f.sp))
      break;
    w.frames.push_back(next);
    f = next;
  }
  target.walked = nullptr;
  return w;
}

// gdb shows an M-profile exception frame (pc = EXC_RETURN) of its own, which the walk crosses in
// one step, and may end with a frame of pc 0 past the entry procedure, where the walk ends.
std::vector<ArmSnapshotFrame> reference_frames(const ArmSnapshot &snap) {
  std::vector<ArmSnapshotFrame> out;
  for (const auto &f : snap.frames)
    if (!(snap.bareMetal && f.pc >= 0xffffffe0u))
      out.push_back(f);
  while (!out.empty() && out.back().pc == 0)
    out.pop_back();
  return out;
}

std::string differences(const ArmSnapshot &snap, const Walk &w) {
  std::vector<ArmSnapshotFrame> ref = reference_frames(snap);
  std::string table;
  char line[200];
  size_t n = std::max(ref.size(), w.frames.size());
  for (size_t i = 0; i < n; i++) {
    const ArmFrame *f = i < w.frames.size() ? &w.frames[i] : nullptr;
    const ArmSnapshotFrame *g = i < ref.size() ? &ref[i] : nullptr;
    bool same = f && g && f->pc == g->pc && f->sp == g->sp && f->csp == g->r11 &&
                (f->fVirtualFp || f->fp == g->cfa - 4);
    if (same)
      continue;
    snprintf(line, sizeof line,
             "  #%-3zu ours pc %08x sp %08x r11 %08x fp %08x%s | gdb pc %08x sp %08x r11 %08x cfa %08x\n", i,
             f ? f->pc : 0, f ? f->sp : 0, f ? f->csp : 0, f ? f->fp : 0, f && f->fVirtualFp ? "v" : " ",
             g ? g->pc : 0, g ? g->sp : 0, g ? g->r11 : 0, g ? g->cfa : 0);
    table += line;
  }
  return table;
}

// Stops whose walk still differs from the reference debugger's, and why; each is printed, and one
// that starts to agree must leave the list.
const std::map<std::string, const char *> kStillDiffering = {
    {"apcs-inner-body",
     "frame size counted from r11: the prologue scan's target (frame size + 4) never matches"},
    {"baremetal-m4-svc-psp", "qemu 7.2 shows gdb no process stack pointer: gdb's walk ends at the exception "
                             "(ProcessStackWalk checks the walk past it)"},
    {"recurse-arm-O2-fp-walk-prologue", "compare and branch before the push: the scans know no CMP"},
    {"recurse-arm-O2-nofp-walk-prologue", "compare and branch before the push: the scans know no CMP"},
    {"recurse-thumb-O2-fp-walk-prologue",
     "Thumb, stopped before the push: no scan after the first instruction"},
    {"recurse-thumb-O2-nofp-walk-prologue",
     "Thumb, stopped before the push: no scan after the first instruction"},
    {"recurse-thumb-O0-nofp-walk-prologue",
     "Thumb, stopped between the push and SUB SP: the frame size is the body's"},
    {"recurse-thumb-O0-nofp-walk-epilogue",
     "gdb reads the Thumb epilogue's caller as pc 0 (no epilogue rows)"},
};

TEST(UnwindSnapshots, EveryStopWalksLikeTheReferenceDebugger) {
  std::vector<std::string> files = snapshot_files();
  ASSERT_FALSE(files.empty());
  std::string report;
  for (const auto &path : files) {
    ArmSnapshot snap;
    std::string error;
    ASSERT_TRUE(arm_snapshot_load(path.c_str(), &snap, &error)) << error;
    SnapshotTarget target(snap);
    Walk w = walk(target);
    std::string diff = differences(snap, w);
    bool known = kStillDiffering.count(snap.name) != 0;
    if (known && diff.empty())
      report += snap.name + " now agrees: remove it from kStillDiffering\n";
    if (known && !diff.empty())
      printf("%s still differs (%s):\n%s", snap.name.c_str(), kStillDiffering.at(snap.name), diff.c_str());
    if (!known && !diff.empty())
      report += snap.name + " (" + std::to_string(w.frames.size()) + " frames, last answer " +
                std::to_string(w.last) + "):\n" + diff;
    EXPECT_EQ(target.loudReads, 0u) << snap.name;
  }
  EXPECT_TRUE(report.empty()) << report;
}

// The exception taken on the process stack: gdb cannot follow it, so the frames past it are
// checked by procedure, and the stacked frame (FP context: 26 words) by the process stack pointer.
TEST(UnwindSnapshots, ProcessStackWalk) {
  ArmSnapshot snap;
  std::string error;
  ASSERT_TRUE(arm_snapshot_load(ARM_SNAPSHOT_DIR "/baremetal-m4-svc-psp.snap", &snap, &error)) << error;
  SnapshotTarget target(snap);
  Walk w = walk(target);
  const char *names[] = {"svc_stop", "svc_handler", "take_svc", "on_process_stack", "_start_T"};
  ASSERT_EQ(w.frames.size(), 5u);
  for (size_t i = 0; i < 5; i++) {
    const ArmSnapshotProc *p = snap.procAt(w.frames[i].pc);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_EQ(p->name, names[i]);
  }
  uint32_t psp = snap.regs.at(527), xpsr;
  ASSERT_TRUE(snap.readU32(psp + 28, &xpsr));
  EXPECT_EQ(w.frames[2].sp, psp + 104 + ((xpsr >> 9) & 1) * 4);
  EXPECT_TRUE(w.frames[4].fEndOfStack);
}

}  // namespace
