// Processor files: the line grammar, reading over a temporary installation tree, lazy loading, and
// faulty files, which give error lines and never end the process.
#include <gtest/gtest.h>

#include <string>

#include "cpumapping_test_support.h"
#include "general/gen_core.h"

namespace {

// Fields left out stay 0 or null, which is enough for skipped lines. For a too-large line, proc
// holds the lowest value the parser may report, whichever field was at fault.
struct LineCase {
  const char *line;
  cpumapping_line_result result;
  int32_t proc = 0, core = 0, next_core = 0;
  const char *shortname = nullptr, *longname = nullptr;
};

// Numbers follow C notation: 0x10 is 16 and 010 is 8. Keywords and BASE are case-sensitive, text
// after the closing parenthesis is ignored, and 65535 is the highest number accepted for an id or
// a core. CPUENUM takes four fields and CPUCORE five, so a CPUCORE line without its fallback is
// skipped.
const LineCase kLines[] = {
    {"CPUENUM(200, mychip, \"My Chip\", 13)", CPUMAPPING_LINE_OK, 200, 0, 13, "mychip", "My Chip"},
    {"CPUCORE(2, arm7tm, \"ARM 7tm\", 1, 25)", CPUMAPPING_LINE_OK, 2, 1, 25, "arm7tm", "ARM 7tm"},
    {"  \tCPUENUM ( 0x10 , a_B1 , \"x, (y)\" , BASE ) and more", CPUMAPPING_LINE_OK, 16, 0, 0, "a_B1",
     "x, (y)"},
    {"CPUENUM(010,n,\"say \\\"q\\\"\",0x7)", CPUMAPPING_LINE_OK, 8, 0, 7, "n", "say \"q\""},
    {"", CPUMAPPING_LINE_SKIPPED},
    {"# CPUENUM(1, a, \"A\", 2)", CPUMAPPING_LINE_SKIPPED},
    {"cpuenum(1, a, \"A\", 2)", CPUMAPPING_LINE_SKIPPED},
    {"CPUENUM(-1, a, \"A\", 2)", CPUMAPPING_LINE_SKIPPED},
    {"CPUENUM(12x, a, \"A\", 2)", CPUMAPPING_LINE_SKIPPED},
    {"CPUENUM(1, a-b, \"A\", 2)", CPUMAPPING_LINE_SKIPPED},
    {"CPUENUM(1, a, A, 2)", CPUMAPPING_LINE_SKIPPED},
    {"CPUENUM(1, a, \"A\", -2)", CPUMAPPING_LINE_SKIPPED},
    {"CPUENUM(1, a, \"A\", base)", CPUMAPPING_LINE_SKIPPED},
    {"CPUENUM(1, a, \"A\", 2", CPUMAPPING_LINE_SKIPPED},
    {"CPUENUM(1, a, \"A\")", CPUMAPPING_LINE_SKIPPED},
    {"CPUENUM(1 a \"A\" 2)", CPUMAPPING_LINE_SKIPPED},
    {"CPUCORE(1, a, \"A\", 2)", CPUMAPPING_LINE_SKIPPED},
    {"CPUENUM(1, , \"A\", 2)", CPUMAPPING_LINE_SKIPPED},
    {"CPUENUM(1073741824, big, \"Big\", 13)", CPUMAPPING_LINE_TOO_LARGE, 1073741824},
    {"CPUCORE(300, c, \"C\", 70000, 13)", CPUMAPPING_LINE_TOO_LARGE, 70000},
    {"CPUENUM(300, c, \"C\", 65536)", CPUMAPPING_LINE_TOO_LARGE, 65536},
    {"CPUENUM(99999999999999999999999, c, \"C\", 1)", CPUMAPPING_LINE_TOO_LARGE, INT32_MAX},
    {"CPUENUM(65535, c, \"C\", 65535)", CPUMAPPING_LINE_OK, 65535, 0, 65535, "c", "C"},
};

TEST(CpuFileLine, Grammar) {
  for (const LineCase &c : kLines) {
    SCOPED_TRACE(c.line);
    cpumapping_proc record = {};
    int64_t too_large = 0;
    cpumapping_line_result result = cpumapping_parse_line(c.line, &record, &too_large);
    ASSERT_EQ(result, c.result);
    // Only a lower bound is checked, since the 23-digit id does not fit in int64_t and its
    // reported value cannot be exact.
    if (result == CPUMAPPING_LINE_TOO_LARGE) {
      EXPECT_GE(too_large, c.proc);
    }
    // The record's fields and names are compared, and the names freed, only for an accepted line.
    if (result != CPUMAPPING_LINE_OK)
      continue;
    EXPECT_EQ(record.proc_num, c.proc);
    EXPECT_EQ(record.core_num, c.core);
    EXPECT_EQ(record.next_core, c.next_core);
    EXPECT_EQ(record.is_core, c.core != 0);
    EXPECT_FALSE(record.is_builtin);
    EXPECT_STREQ(record.shortname, c.shortname);
    EXPECT_STREQ(record.longname, c.longname);
    // After an accepted line the names belong to the caller and must go back through gen_free_fn;
    // the cast is needed because the record holds them as const.
    gen_free_fn(const_cast<char *>(record.shortname));
    gen_free_fn(const_cast<char *>(record.longname));
  }
}

class CpuFiles : public CpuTablesTest {
protected:
  // Writes one "arm" processor file and reads the tables' files through a first miss; returns what
  // the reading wrote on standard error.
  std::string load_arm(const std::string &text, const std::string &name = "cpus_test.txt") {
    // Files are read once per architecture, so this must come before any other "arm" miss in the
    // test. Earlier lookups that hit a builtin row do no harm.
    path_ = write_processor_file("arm", name, text);
    // 60000 is a valid id that no row or test file defines, so the lookup has to miss and thereby
    // read the files.
    return stderr_of([] { cpumapping_proc_by_num(1, 60000); });
  }
  // The prefix of an error line, valid only after load_arm has set path_.
  std::string where(int line) const { return path_ + ":" + std::to_string(line) + ": "; }
  std::string path_;
};

TEST_F(CpuFiles, AddedProcessorMapsToBuiltinCore) {
  EXPECT_EQ(load_arm("# my board\n\nCPUENUM(200, mychip, \"My Chip\", 13)\r\n"), "");
  // Processor 200 is not builtin, so the walk follows its fallback core 13 to the builtin
  // processor that owns it, 54 (cortexm4).
  EXPECT_EQ(cpumapping_builtin_proc_num(1, 200), 54);
  EXPECT_EQ(cpumapping_builtin_core_num(1, 200), 13);
  EXPECT_EQ(cpumapping_fallback_proc_num(1, 200), 54);
  EXPECT_STREQ(cpumapping_builtin_core_shortname(1, "MYCHIP"), "cortexm4");
  // arm7 is unusable, so the list moves on to mychip. This call answers the file's own id 200,
  // while the builtin variant below goes on to 54.
  EXPECT_EQ(cpumapping_first_usable_num(1, "arm7,mychip"), 200);
  EXPECT_EQ(cpumapping_first_usable_builtin_num(1, "arm7,mychip"), 54);
  EXPECT_EQ(cpumapping_next_user_proc_num(1, -1), 200);
  EXPECT_STREQ(cpumapping_next_user_shortname(1, nullptr), "mychip");
  EXPECT_EQ(cpumapping_next_user_shortname(1, "mychip"), nullptr);
  const cpumapping_proc *r = cpumapping_proc_by_num(1, 200);
  EXPECT_EQ(r->file, path_);
  EXPECT_EQ(r->line, 3);
}

TEST_F(CpuFiles, ExactRepeatOfABuiltinRowChangesNothing) {
  const cpumapping_proc *before = cpumapping_proc_by_num(1, 2);
  // All the fields equal the builtin row's, so neither the first line nor its repetition counts as
  // a conflict.
  EXPECT_EQ(load_arm("CPUCORE(2, arm7tm, \"ARM 7tm\", 1, 25)\nCPUCORE(2, arm7tm, \"ARM 7tm\", 1, 25)\n"), "");
  // The same pointer must come back: the record was neither replaced nor moved by the reading.
  EXPECT_EQ(cpumapping_proc_by_num(1, 2), before);
  EXPECT_TRUE(before->is_builtin);
  EXPECT_EQ(cpumapping_next_user_proc_num(1, -1), -1);
}

TEST_F(CpuFiles, SkippedLinesAreSilent) {
  // Each line but the last breaks one rule of the grammar or is blank or commented out. The last
  // is merely indented and must still be accepted, which proves the file was read to its end.
  EXPECT_EQ(load_arm("CPUENUM(-1, a, \"A\", 13)\nCPUENUM(12x, b, \"B\", 13)\nCPUENUM(201, c-d, \"C\", 13)\n"
                     "CPUENUM(202, e, E, 13)\n#CPUENUM(203, f, \"F\", 13)\n\ncpuenum(204, g, \"G\", 13)\n"
                     "   CPUENUM(205, h, \"H\", 13)\n"),
            "");
  for (int32_t id : {201, 202, 203, 204})
    EXPECT_FALSE(cpumapping_proc_exists(1, id)) << id;
  EXPECT_TRUE(cpumapping_proc_exists(1, 205));
}

// A processor file's name starts with "cpus_" and ends with ".txt", both case-sensitive, and
// nothing is needed in between: cpus_.txt counts.
TEST_F(CpuFiles, OnlyProcessorFilesOfTheArchitectureAreRead) {
  write_processor_file("arm", "other.txt", "CPUENUM(201, a1, \"A\", 13)\n");
  write_processor_file("arm", "cpus_upper.TXT", "CPUENUM(202, a2, \"A\", 13)\n");
  write_processor_file("arm", "CPUS_x.txt", "CPUENUM(203, a3, \"A\", 13)\n");
  write_processor_file("arm", "cpus_.txt", "CPUENUM(204, a4, \"A\", 13)\n");
  // A directory whose name fits the pattern must not upset the reading of the files beside it.
  tree_.mkdir("target/arm/cpumapping/cpus_dir.txt");
  write_processor_file("arm64", "cpus_64.txt", "CPUENUM(205, a5, \"A\", 1)\n");
  EXPECT_FALSE(cpumapping_proc_exists(1, 201));
  EXPECT_FALSE(cpumapping_proc_exists(1, 202));
  EXPECT_FALSE(cpumapping_proc_exists(1, 203));
  EXPECT_TRUE(cpumapping_proc_exists(1, 204));
  // Id 205 comes from the arm64 directory, so it exists for architecture 2 and not for 1.
  EXPECT_FALSE(cpumapping_proc_exists(1, 205));
  EXPECT_TRUE(cpumapping_proc_exists(2, 205));
}

TEST_F(CpuFiles, FilesAreReadOnceAndOnlyOnAMiss) {
  write_processor_file("arm", "cpus_a.txt", "CPUENUM(200, first, \"First\", 13)\n");
  EXPECT_TRUE(cpumapping_proc_exists(1, 37));  // a builtin hit reads nothing
  EXPECT_EQ(ScopedTargetDir::reads(), 0);
  // The builtin rows miss, the files are read, and the same call already answers from them.
  EXPECT_TRUE(cpumapping_proc_exists(1, 200));
  EXPECT_EQ(ScopedTargetDir::reads(), 1);
  write_processor_file("arm", "cpus_b.txt", "CPUENUM(201, second, \"Second\", 13)\n");
  EXPECT_FALSE(cpumapping_proc_exists(1, 201));  // added after the first miss: never seen
  // A miss by short name shares the "already read" state with a miss by id, so it does not read
  // again.
  EXPECT_EQ(cpumapping_proc_by_shortname(1, "second"), nullptr);
  EXPECT_EQ(ScopedTargetDir::reads(), 1);
}

TEST_F(CpuFiles, IterationPastTheBuiltinRowsReadsTheFiles) {
  write_processor_file("arm", "cpus_a.txt", "CPUENUM(300, late, \"Late\", 13)\n");
  // The next id, 132, is still a builtin row, so there is no need to look at the files.
  const cpumapping_proc *r = cpumapping_next_proc(1, 131);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->proc_num, 132);
  EXPECT_EQ(ScopedTargetDir::reads(), 0);
  // 132 is the last builtin row. Before the iteration may report an end, the files must be read,
  // and they supply 300.
  r = cpumapping_next_proc(1, 132);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->proc_num, 300);
  EXPECT_EQ(ScopedTargetDir::reads(), 1);
}

// A failed attempt also counts as done; otherwise each unknown id would go back to the file
// system.
TEST_F(CpuFiles, MissingDirectoryIsLookedForOnce) {
  EXPECT_FALSE(cpumapping_proc_exists(1, 200));
  EXPECT_FALSE(cpumapping_proc_exists(1, 201));
  EXPECT_EQ(ScopedTargetDir::reads(), 1);
}

// Faulty files: the error line names file and line, the record is refused (or kept unusable when
// it fails the core check), the walks answer at once and reading goes on.
struct FaultCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char *name;
  const char *text;
  const char *error;  // after "<file>:<line>: "
  int line;
  int32_t proc;          // the record in question
  // Also true for builtin_id_redefined, where the id stays defined because the builtin record
  // keeps it.
  bool kept;             // stays in the table (failed the core check)
  int32_t builtin_proc;  // cpumapping_builtin_proc_num of it
  int32_t builtin_core;  // cpumapping_builtin_core_num of it
};

// There are two kinds of fault. Conflicts, numbers out of range and a core numbered 0 are refused
// when the record is added. Loops, missing cores and missing fallbacks show only once the whole
// table is there, so those records stay in it but answer -1 and 0. For example, ping (core 100)
// falls back to 101 and pong (core 101) back to 100, and neither is wrong by itself.
const FaultCase kFaults[] = {
    {"core_falls_back_to_itself", "CPUCORE(200, selfish, \"Selfish\", 100, 100)\n",
     "Processor \"selfish\" fallback chain loops", 1, 200, true, -1, 0},
    {"two_core_cycle", "CPUCORE(200, ping, \"Ping\", 100, 101)\nCPUCORE(201, pong, \"Pong\", 101, 100)\n",
     "Processor \"ping\" fallback chain loops", 1, 200, true, -1, 0},
    {"file_core_on_builtin_core_number", "CPUCORE(200, newm3, \"New M3\", 12, 13)\n",
     "CPU definition conflict for CPU cortexm3", 1, 200, false, -1, 0},
    {"builtin_short_name_under_new_id", "\nCPUENUM(200, CORTEXM3, \"Again\", 13)\n",
     "CPU definition conflict for CPU cortexm3", 2, 200, false, -1, 0},
    {"builtin_id_redefined", "CPUCORE(2, arm7tm, \"ARM seven\", 1, 25)\n",
     "CPU definition conflict for CPU arm7tm", 1, 2, true, 2, 1},
    {"huge_id", "CPUENUM(1073741824, big, \"Big\", 13)\n", "ID 1073741824 is too large (at most 65535)", 1,
     1073741824, false, -1, 0},
    {"new_processor_without_core", "CPUENUM(200, lonely, \"Lonely\", BASE)\n",
     "Processor \"lonely\" must map to a core", 1, 200, true, -1, 0},
    {"new_core_without_fallback", "CPUCORE(200, lonecore, \"Lone core\", 100, BASE)\n",
     "Processor \"lonecore\" must map to a core", 1, 200, true, -1, 0},
    {"maps_to_missing_core", "CPUENUM(200, dangling, \"Dangling\", 99)\n",
     "Processor \"dangling\" maps to core 99, but no such core exists", 1, 200, true, -1, 0},
    {"core_number_zero", "CPUCORE(200, nocore, \"No core\", 0, 13)\n", "Core must have a valid core ID", 1,
     200, false, -1, 0},
};

class CpuFaultyFiles : public CpuFiles, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CpuFaultyFiles, ErrorLineAndTheProcessLives) {
  const FaultCase &c = GetParam();
  // A good line after the faulty ones shows that reading went on.
  std::string errors = load_arm(std::string(c.text) + "CPUENUM(250, goodone, \"Good\", 13)\n");
  // Searches instead of comparing the whole text, because a case can print more than one line: in
  // two_core_cycle pong is reported as well.
  EXPECT_NE(errors.find(where(c.line) + c.error), std::string::npos) << errors;
  EXPECT_EQ(cpumapping_proc_exists(1, c.proc), c.kept);
  EXPECT_EQ(cpumapping_builtin_proc_num(1, c.proc), c.builtin_proc);
  EXPECT_EQ(cpumapping_builtin_core_num(1, c.proc), c.builtin_core);
  EXPECT_EQ(cpumapping_builtin_proc_num(1, 250), 54);
  // Builtin records keep their numbers and names.
  EXPECT_EQ(cpumapping_proc_by_core(1, 12)->proc_num, 37);
  EXPECT_EQ(cpumapping_proc_by_shortname(1, "cortexm3")->proc_num, 37);
  EXPECT_STREQ(cpumapping_longname(1, 2), "ARM 7tm");
  // Ids up to 250 need 256 slots. If the refused id 1073741824 had grown the array before being
  // rejected, the capacity would show it.
  EXPECT_LT(cpumapping_arch_data(1)->proc_capacity, 1024);
  const cpumapping_proc *r = cpumapping_proc_by_num(1, c.proc);
  // Leaves out refused records, whose lookup gives null, and the redefined builtin one, which
  // remains usable.
  if (r && !r->is_builtin) {
    EXPECT_EQ(cpumapping_first_usable_num(1, r->shortname), -1) << "a record that failed the check is usable";
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, CpuFaultyFiles, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase> &info) { return info.param.name; });

TEST_F(CpuFiles, TwoCoreCycleReportsBoth) {
  std::string errors =
      load_arm("CPUCORE(200, ping, \"Ping\", 100, 101)\nCPUCORE(201, pong, \"Pong\", 101, 100)\n"
               "CPUENUM(202, rider, \"Rider\", 100)\n");
  EXPECT_NE(errors.find(where(2) + "Processor \"pong\" fallback chain loops"), std::string::npos) << errors;
  // rider is not part of the loop, but its chain enters it through core 100, so it can never reach
  // a builtin core.
  EXPECT_NE(errors.find(where(3) + "Processor \"rider\" fallback chain loops"), std::string::npos) << errors;
  // rider and ping exist but failed the core check, so the list passes over both to cortexm3.
  EXPECT_EQ(cpumapping_first_usable_num(1, "rider,ping,cortexm3"), 37);
  EXPECT_EQ(cpumapping_builtin_core_shortname(1, "rider"), nullptr);
  // This takes a single step, from core 100 to its processor 200, so the loop does not affect it.
  EXPECT_EQ(cpumapping_fallback_proc_num(1, 202), 200);
}

}  // namespace
