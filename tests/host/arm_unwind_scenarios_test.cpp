// A debugger walking recorded stops with the shipped library: the frames agree with gdb's, and
// while a NextFrame request is answered every memory and register read comes with quiet access.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/arm_host_walk.h"
#include "host/arm_snapshot_model.h"
#include "host/arm_target_host.h"
#include "host/cpuservice_host.h"
#include "test_library.h"

using namespace debughost;

namespace {

ServiceLibrary &library() {
  static ServiceLibrary *lib = loadTestLibrary(ARM_SERVICE_LIBRARY);
  return *lib;
}

bool is_read(const std::string &call) {
  return call == "GetUint32" || call == "GetUint16" || call == "GetReg_Ind" || call == "HasReadAccess" ||
         call == "AsmGetUint32" || call == "AsmGetUint16";
}

// A recorded stop, served from the debugger's model of it and walked once through the library.
struct WalkedStop {
  ArmSnapshot snap;
  ArmTargetModel model;
  std::vector<HostFrame> frames;
  HostConnection host{&library(), cpuServiceHostGroup()};

  // Loads tests/arm/snapshots/<name>.snap, opens the service and walks the stop; false (with the
  // failure reported) when a step fails.
  bool open(const std::string &name) {
    std::string error;
    if (!arm_snapshot_load((std::string(ARM_SNAPSHOT_DIR "/") + name + ".snap").c_str(), &snap, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    if (host.create("ARMService_so") != 1) {
      ADD_FAILURE() << "no service";
      return false;
    }
    host.announce();
    if (!host.negotiate()) {
      ADD_FAILURE() << "negotiation failed";
      return false;
    }
    arm_snapshot_to_model(snap, &model);
    if (!arm_host_walk(host, snap, model, &frames)) {
      ADD_FAILURE() << name << ": walk failed";
      return false;
    }
    return true;
  }
};

TEST(ArmUnwindHost, WalksAgreeAndReadQuietly) {
  ASSERT_TRUE(library().initializeService) << library().error;
  for (const char *name :
       {"recurse-thumb-O0-fp-leaf-entry", "signals-arm-O0-handler-rt", "baremetal-m4-svc-msp"}) {
    WalkedStop stop;
    ASSERT_TRUE(stop.open(name));
    ArmSnapshot &snap = stop.snap;
    ArmTargetModel &model = stop.model;
    std::vector<HostFrame> &frames = stop.frames;
    HostConnection &host = stop.host;
    std::vector<ArmWalkedFrame> walk;
    for (const HostFrame &f : frames)
      walk.push_back(arm_walked_frame(f));
    EXPECT_EQ(arm_snapshot_differences(snap, walk), "") << name;
    // Once more, one NextFrame at a time, watching for reads with quiet access off.
    bool inNextFrame = false;
    std::vector<std::string> loud;
    arm_target_serve(host, cpuServiceHostGroup(), model);
    model.onCall = [&](const ModelCall &c) {
      if (inNextFrame && is_read(c.name) && !c.quiet)
        loud.push_back(c.name);
    };
    for (size_t i = 0; i + 1 < frames.size(); i++) {
      HostFrame f = frames[i];
      uint32_t ret = 0;
      bool answered = false;
      inNextFrame = true;
      arm_host_step(host, "NextFrame", f, &ret, &answered);
      inNextFrame = false;
      ASSERT_TRUE(answered) << name;
    }
    host.onRequest = nullptr;
    EXPECT_EQ(loud, std::vector<std::string>()) << name;
    host.drive();
    host.shutdown();
  }
}

// A debugger that answers DoReg by asking NextFrame again for the same frame: the nested request
// asks for no further DoReg (same level, not deeper), so the nesting ends at once and the walk
// still agrees with gdb's.
TEST(ArmUnwindHost, DoRegAnsweredByAskingNextFrameAgainDoesNotRecurse) {
  ASSERT_TRUE(library().initializeService) << library().error;
  WalkedStop stop;
  ASSERT_TRUE(stop.open("recurse-thumb-O0-fp-leaf-body"));
  ArmSnapshot &snap = stop.snap;
  ArmTargetModel &model = stop.model;
  std::vector<HostFrame> &frames = stop.frames;
  HostConnection &host = stop.host;
  ASSERT_GE(frames.size(), 3u);
  // The second frame's base needs DoReg for the first: ask for that caller again, re-entering.
  int depth = 0, deepest = 0, asked = 0;
  bool nestedAnswered = false;
  HostFrame nested;
  arm_target_serve(host, cpuServiceHostGroup(), model);
  model.doReg = [&](uint32_t, ModelIn &cntx, uint32_t *value) {
    asked++;
    depth++;
    deepest = std::max(deepest, depth);
    HostFrame callee = frames[0];
    callee.pc = cntx.address("pc");
    callee.sp = cntx.address("sp");
    uint32_t ret = 0;
    if (depth < 60)
      nested = arm_host_step(host, "NextFrame", callee, &ret, &nestedAnswered);
    depth--;
    *value = snap.regs.at(7);
    return true;
  };
  uint32_t ret = 0;
  bool answered = false;
  HostFrame caller = arm_host_step(host, "NextFrame", frames[0], &ret, &answered);
  host.onRequest = nullptr;
  ASSERT_TRUE(answered);
  EXPECT_EQ(ret, 0u);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(asked, 1);
  // The nested request was answered, its frame base fell back to the stack pointer.
  EXPECT_TRUE(nestedAnswered);
  EXPECT_EQ(nested.pc, frames[1].pc);
  EXPECT_EQ(nested.fVirtualFp, 1u);
  EXPECT_EQ(nested.fp, nested.sp);
  EXPECT_EQ(caller.pc, frames[1].pc);
  EXPECT_EQ(caller.fp, frames[1].fp);
  host.drive();
  host.shutdown();
}

// The answers kept while one NextFrame is answered go with it: the target may change between
// requests, so every request asks the debugger again for its modes and for the instruction set
// and procedure at the frame's pc.
TEST(ArmUnwindHost, EachNextFrameAsksAfresh) {
  ASSERT_TRUE(library().initializeService) << library().error;
  WalkedStop stop;
  ASSERT_TRUE(stop.open("recurse-arm-O0-fp-leaf-body"));
  ArmTargetModel &model = stop.model;
  std::vector<HostFrame> &frames = stop.frames;
  HostConnection &host = stop.host;
  ASSERT_GT(frames.size(), 3u);
  arm_target_serve(host, cpuServiceHostGroup(), model);
  for (int pass = 0; pass < 2; pass++)  // the same frames again ask as often as the first time
    for (size_t i = 0; i < 3; i++) {
      model.log.clear();
      uint32_t ret = 0;
      bool answered = false;
      arm_host_step(host, "NextFrame", frames[i], &ret, &answered);
      ASSERT_TRUE(answered);
      auto asked = [&](const char *call, uint32_t adr, bool anyAdr) {
        return std::count_if(model.log.begin(), model.log.end(),
                             [&](const ModelCall &c) { return c.name == call && (anyAdr || c.adr == adr); });
      };
      EXPECT_GE(asked("GetDebugFlag", 0, true), 1) << "frame " << i << ", pass " << pass;
      EXPECT_EQ(asked("SubCpuFAdr_Ind", frames[i].pc, false), 1) << "frame " << i << ", pass " << pass;
      EXPECT_EQ(asked("GetProcInfo", frames[i].pc, false), 1) << "frame " << i << ", pass " << pass;
    }
  host.onRequest = nullptr;
  host.drive();
  host.shutdown();
}

}  // namespace
