// Every recorded stop walked to the end of its stack: each frame must agree with the reference
// debugger's (pc, sp, r11, and the frame base CFA - 4 unless it is only the stack pointer).
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>
#include <string>

#include "arm/arm_unwind.h"
#include "host/arm_snapshot_model.h"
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

std::string differences(const ArmSnapshot &snap, const Walk &w) {
  std::vector<ArmWalkedFrame> frames;
  for (const ArmFrame &f : w.frames)
    frames.push_back({f.pc, f.sp, f.fp, f.genericSavedStateLevel, f.csp, f.fVirtualFp});
  return arm_snapshot_differences(snap, frames);
}

// Stops whose walk still differs from the reference debugger's, and why (still-differing.txt).
std::map<std::string, std::string> still_differing() {
  std::map<std::string, std::string> out;
  FILE *f = fopen(ARM_SNAPSHOT_DIR "/still-differing.txt", "r");
  char line[512];
  while (f && fgets(line, sizeof line, f)) {
    std::string l(line);
    l.erase(l.find_last_not_of("\r\n") + 1);
    size_t blank = l.find(' ');
    if (!l.empty() && l[0] != '#' && blank != std::string::npos)
      out[l.substr(0, blank)] = l.substr(blank + 1);
  }
  if (f)
    fclose(f);
  return out;
}

TEST(UnwindSnapshots, EveryStopWalksLikeTheReferenceDebugger) {
  std::vector<std::string> files = snapshot_files();
  ASSERT_FALSE(files.empty());
  std::map<std::string, std::string> stillDiffering = still_differing();
  ASSERT_FALSE(stillDiffering.empty());
  std::string report;
  for (const auto &path : files) {
    ArmSnapshot snap;
    std::string error;
    ASSERT_TRUE(arm_snapshot_load(path.c_str(), &snap, &error)) << error;
    SnapshotTarget target(snap);
    Walk w = walk(target);
    std::string diff = differences(snap, w);
    bool known = stillDiffering.count(snap.name) != 0;
    if (known && diff.empty())
      report += snap.name + " now agrees: remove it from stillDiffering\n";
    if (known && !diff.empty())
      printf("%s still differs (%s):\n%s", snap.name.c_str(), stillDiffering.at(snap.name).c_str(),
             diff.c_str());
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
