// Lookups, walks, usable lists and iteration over the builtin rows, and the fatal stops of misuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpumapping_test_support.h"
#include "general/gen_core.h"

namespace {

class CpuLookup : public CpuTablesTest {};

// The builtin walk stops at the record itself when it is builtin, and its core number is its own
// if it has one. The fallback is a single step through the core index: arm7tm names core 25, which
// processor 60 owns.
TEST_F(CpuLookup, WalksOverBuiltinRows) {
  struct {
    // "None" is -1 for the processor numbers and 0 for the core number, since 0 is a valid
    // processor id (arm7) but never a core.
    int32_t proc, builtin_proc, builtin_core, fallback_proc;
  } rows[] = {
      {37, 37, 12, -1},  // cortexm3: a builtin core without fallback
      {73, 73, 37, 72},  // cortexa53 is itself a builtin core; it falls back to cortexav8
      {0, 0, 0, -1},     // arm7 maps to no core
      {2, 2, 1, 60},     // arm7tm falls back to armv4t (core 25)
      {68, 68, 32, 54},  // cortexm4f falls back to cortexm4
      {62, -1, 0, -1},   // defined nowhere
      {9999, -1, 0, -1},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.proc);
    EXPECT_EQ(cpumapping_builtin_proc_num(1, r.proc), r.builtin_proc);
    EXPECT_EQ(cpumapping_builtin_core_num(1, r.proc), r.builtin_core);
    EXPECT_EQ(cpumapping_fallback_proc_num(1, r.proc), r.fallback_proc);
  }
  // The misses looked for the processor files once, not once per miss.
  EXPECT_EQ(ScopedTargetDir::reads(), 1);
  EXPECT_STREQ(cpumapping_builtin_core_shortname(1, "CortexA53"), "cortexa53");
  // arm7 exists but has no core, and "nosuch" does not exist; both give the same null, so callers
  // cannot tell them apart by it.
  EXPECT_EQ(cpumapping_builtin_core_shortname(1, "arm7"), nullptr);
  EXPECT_EQ(cpumapping_builtin_core_shortname(1, "nosuch"), nullptr);
}

TEST_F(CpuLookup, KeysNamesAndExistence) {
  EXPECT_EQ(cpumapping_proc_by_shortname(1, "CORTEXM3")->proc_num, 37);
  EXPECT_EQ(cpumapping_proc_by_core(1, 12)->proc_num, 37);
  // Core number 0 is stored in records that are not cores, so it must not work as a key.
  EXPECT_EQ(cpumapping_proc_by_core(1, 0), nullptr);
  EXPECT_EQ(cpumapping_proc_by_core(1, 88), nullptr);
  EXPECT_STREQ(cpumapping_longname(1, 13), "ARM920T/922T");
  EXPECT_STREQ(cpumapping_shortname(1, 132), "cortexa35");
  EXPECT_EQ(cpumapping_shortname(1, 62), nullptr);
  EXPECT_TRUE(cpumapping_proc_exists(7, 1));
  EXPECT_FALSE(cpumapping_proc_exists(7, 2));
  // No key, an id below -1, a negative core: nothing, and no file reading for them.
  EXPECT_EQ(ScopedTargetDir::reads(), 2);  // the misses of "arm" and "riscv" above
  // Forgets that the files were read. Without it a wrong read below would go unnoticed, since
  // files already read are not read again. The counter is not reset, so it must stay at 2.
  cpumapping_reset();
  EXPECT_EQ(cpumapping_lookup(1, -1, 0, nullptr), nullptr);
  EXPECT_EQ(cpumapping_lookup(1, -7, 0, nullptr), nullptr);
  EXPECT_EQ(cpumapping_lookup(1, -1, -3, nullptr), nullptr);
  EXPECT_EQ(ScopedTargetDir::reads(), 2);
}

// The first two calls want a processor that can be used, directly or through its fallback; the
// third wants one that is a core itself. Hence "ppc602,ppc750" gives 10, 10 and -1. Unknown and
// empty names are passed over.
TEST_F(CpuLookup, UsableProcessorsOfAList) {
  struct {
    uint32_t arch;
    const char *list;
    int32_t usable, usable_builtin, first_core;
  } rows[] = {
      {1, "arm7,cortexm3", 37, 37, 37},
      {1, "arm920,armmac7101,arm7tm", 2, 2, 2},  // unusable ids pass on to the next name
      {1, "nosuch,,cortexa53", 73, 73, 73},
      {1, "arm7", -1, -1, -1},
      {1, "", -1, -1, -1},
      {0, "ppc602,ppc750", 10, 10, -1},  // ppc602 is unusable; ppc750 is no core itself
      {7, "rv64,rv32", 1, 1, 1},         // "riscv" has no unusable ids
      {4, "r4650,r3000", 0, 0, 0},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.list);
    EXPECT_EQ(cpumapping_first_usable_num(r.arch, r.list), r.usable);
    EXPECT_EQ(cpumapping_first_usable_builtin_num(r.arch, r.list), r.usable_builtin);
    EXPECT_EQ(cpumapping_first_core_in_list(r.arch, r.list), r.first_core);
  }
  EXPECT_STREQ(cpumapping_first_usable_shortname(1, "arm7,cortexm3", true), "cortexm3");
  EXPECT_EQ(cpumapping_first_usable_shortname(1, "arm7", false), nullptr);
  EXPECT_EQ(cpumapping_first_core_in_list(1, nullptr), -1);
}

TEST_F(CpuLookup, IterationSkipsEmptySlots) {
  EXPECT_EQ(cpumapping_next_proc(1, -1)->proc_num, 0);
  // Id 62 is an empty slot, so the step from 61 lands on 63.
  EXPECT_EQ(cpumapping_next_proc(1, 61)->proc_num, 63);
  EXPECT_EQ(cpumapping_next_proc(1, 132), nullptr);
  EXPECT_EQ(cpumapping_next_proc(1, -2), nullptr);
  // No id can follow INT32_MAX, and adding one to it would overflow.
  EXPECT_EQ(cpumapping_next_proc(1, INT32_MAX), nullptr);
  EXPECT_EQ(cpumapping_next_user_proc_num(1, -1), -1);
  EXPECT_EQ(cpumapping_next_user_shortname(1, nullptr), nullptr);
  // An unknown name ends the iteration; only null starts it from the beginning.
  EXPECT_EQ(cpumapping_next_user_shortname(1, "nosuch"), nullptr);
  EXPECT_EQ(ScopedTargetDir::reads(), 1);
}

TEST_F(CpuLookup, UnusableIds) {
  const int32_t arm[] = {0, 1, 5, 8, 12, 20, 30, 32, 36, 38, 40, 42, 43, 46, 47, 53};
  for (int32_t id : arm)
    EXPECT_TRUE(is_invalid_cpu_builtin(1, id)) << id;
  // Ids lying between or next to the unusable ones, to catch a range where single ids are meant.
  for (int32_t id : {2, 11, 31, 37, 41, 44, 52, 54})
    EXPECT_FALSE(is_invalid_cpu_builtin(1, id)) << id;
  for (int32_t id : {6, 23, 45})
    EXPECT_TRUE(is_invalid_cpu_builtin(0, id));
  for (int32_t id : {2, 4, 50, 51, 61, 62, 71, 79})
    EXPECT_TRUE(is_invalid_cpu_builtin(4, id));
  for (uint32_t arch : {2u, 3u, 5u, 6u, 7u})
    EXPECT_FALSE(is_invalid_cpu_builtin(arch, 0));
}

// A replaced exit hook that returns: the stops give none and leave the tables sound.
class RecordingExitHook {
public:
  RecordingExitHook() : saved_(gen_exit_fn) {
    codes().clear();
    // gen_exit_fn is a plain function pointer, so the lambda cannot capture this hook object; the
    // codes go through a static list instead.
    gen_exit_fn = [](int code) { codes().push_back(code); };
  }
  // Restores the earlier hook even when the scope is left early, so later tests stop the process
  // normally.
  ~RecordingExitHook() { gen_exit_fn = saved_; }
  static std::vector<int> &codes() {
    static std::vector<int> list;
    return list;
  }

private:
  gen_exit_fn_t saved_;
};

TEST_F(CpuLookup, StopsThatReturnAnswerNone) {
  std::string printed = stderr_of([] {
    // Lives only inside the lambda, so the two checks after it run with the normal hook again.
    RecordingExitHook hook;
    // The architectures are numbered 0 to 7, which makes 8 the first invalid one.
    EXPECT_EQ(cpumapping_proc_by_num(8, 0), nullptr);
    EXPECT_EQ(cpumapping_next_proc(8, -1), nullptr);
    EXPECT_EQ(cpumapping_builtin_core_num(8, 0), 0);
    EXPECT_FALSE(is_invalid_cpu_builtin(9, 0));
    cpumapping_proc huge = {INT32_MAX, "huge", "Huge", 0, 0, 0, 1, nullptr, 0, 0};
    EXPECT_FALSE(cpumapping_add_proc(cpumapping_arch_data(1), &huge, nullptr));
    // One code for each of the five calls: none of them stops twice or slips through without
    // stopping.
    EXPECT_EQ(RecordingExitHook::codes(), (std::vector<int>{1, 1, 1, 1, 1}));
  });
  EXPECT_NE(printed.find("Processor ID too large"), std::string::npos);
  EXPECT_EQ(cpumapping_proc_by_num(1, 37)->core_num, 12);
}

using CpuLookupDeath = CpuLookup;

// EXPECT_EXIT runs its statement in a child process, so a stop there leaves this process and its
// tables untouched.
TEST_F(CpuLookupDeath, MisuseStops) {
  // A lookup takes exactly one key: an id, a core number or a short name. Giving two is a fault of
  // the caller.
  EXPECT_EXIT(cpumapping_lookup(1, 3, 2, nullptr), testing::ExitedWithCode(1), "Assertion \\(!got_key\\)");
  EXPECT_EXIT(cpumapping_lookup(1, -1, 2, "arm7"), testing::ExitedWithCode(1), "!got_key");
  EXPECT_EXIT(cpumapping_proc_by_num(8, 0), testing::ExitedWithCode(1),
              "Could not find CPUs for the requested architecture\\.");
  EXPECT_EXIT(is_invalid_cpu_builtin(9, 0), testing::ExitedWithCode(1),
              "Invalid argument to is_invalid_cpu_builtin\\.");
  // cpumapping_lookup answers null when no key is given, but the inner search treats the same
  // input as a program error.
  EXPECT_EXIT(cpumapping_find(cpumapping_arch_data(1), -1, 0, nullptr), testing::ExitedWithCode(1),
              "Internal processor lookup error");
}

// Records that the builtin table could never hold stop the process: these are faults of the program.
TEST_F(CpuLookupDeath, BadBuiltinRecordsStop) {
  // The records are marked builtin, which makes the fault fatal; the same conflict in a processor
  // file only prints an error line.
  struct {
    cpumapping_proc record;
    const char *message;
  } rows[] = {
      {{-1, "a", "A", 0, 0, 0, 1, nullptr, 0, 0}, "Negative processor ID number is not allowed"},
      {{300, "a", "A", -2, 0, 0, 1, nullptr, 0, 0}, "Negative core ID number is not allowed"},
      {{300, "a", "A", 0, 0, 1, 1, nullptr, 0, 0}, "Core must have a valid core ID"},
      {{300, "a", "A", 0, -4, 0, 1, nullptr, 0, 0}, "Negative core fallback ID is not allowed"},
      {{INT32_MAX, "a", "A", 0, 0, 0, 1, nullptr, 0, 0}, "Processor ID too large"},
      {{300, "a", "A", INT32_MAX, 0, 1, 1, nullptr, 0, 0}, "Core ID too large"},
      {{37, "other", "Other", 12, 0, 1, 1, nullptr, 0, 0}, "CPU definition conflict for CPU cortexm3"},
      {{300, "CortexM3", "Again", 0, 13, 0, 1, nullptr, 0, 0}, "CPU definition conflict for CPU cortexm3"},
  };
  // Loads the builtin rows first, since the last two records conflict only with a cortexm3 that is
  // already in the table.
  cpumapping_proc_by_num(1, 0);
  for (const auto &r : rows)
    EXPECT_EXIT(cpumapping_add_proc(cpumapping_arch_data(1), &r.record, nullptr), testing::ExitedWithCode(1),
                r.message);
  // Adding it succeeds, because a record alone is not checked for loops; only
  // cpumapping_check_cores follows core 100 back to itself. This add runs in the test process, and
  // the reset in TearDown removes the record.
  cpumapping_proc loop = {300, "loopy", "Loopy", 100, 100, 1, 1, nullptr, 0, 0};
  EXPECT_TRUE(cpumapping_add_proc(cpumapping_arch_data(1), &loop, nullptr));
  EXPECT_EXIT(cpumapping_check_cores(cpumapping_arch_data(1)), testing::ExitedWithCode(1),
              "Processor \"loopy\" fallback chain loops");
}

}  // namespace
