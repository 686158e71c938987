// The builtin rows: the "arm" rows against the reference table, and every architecture's invariants.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpumapping_arm_rows.h"
#include "cpumapping_test_support.h"
#include "general/gen_msg.h"
#include "target/cpumapping_builtin.h"

namespace {

// One parsed line of kArmReferenceRows. 0 in core means "no core number" and 0 in next_core "no
// fallback", the same convention as cpumapping_proc, so the fields compare directly.
struct ReferenceRow {
  int proc;
  std::string shortname, longname;
  bool is_core;
  int core, next_core;
};

// Strips spaces only, not tabs. A cell of nothing but spaces gives npos for a, and is answered
// with "" before b is used.
std::string trim(const std::string &s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Splits the table text into lines, then each line at '|' into cells. A number cell that does not
// parse makes std::stoi throw, which fails the test rather than yielding a wrong row.
std::vector<ReferenceRow> reference_rows() {
  std::vector<ReferenceRow> rows;
  std::istringstream lines(kArmReferenceRows);
  for (std::string line; std::getline(lines, line);) {
    // substr(1) below throws on an empty line, so blank lines have to be passed over first.
    if (line.empty())
      continue;
    std::vector<std::string> cells;
    // Dropping the first character makes cell 0 the id. With a leading '|' left in place, cell 0
    // would be empty and std::stoi would throw.
    std::istringstream fields(line.substr(1));
    for (std::string cell; std::getline(fields, cell, '|');)
      cells.push_back(trim(cell));
    ReferenceRow r;
    r.proc = std::stoi(cells[0]);
    r.shortname = cells[1];
    r.longname = cells[2];
    r.is_core = cells[3] == "yes";
    r.core = cells[4] == "-" ? 0 : std::stoi(cells[4]);
    r.next_core = cells[5] == "BASE" ? 0 : std::stoi(cells[5]);
    rows.push_back(r);
  }
  return rows;
}

class CpuBuiltin : public CpuTablesTest {};

// Walks the table and the reference in step: -1 asks for the first record, and each proc_num asks
// for the next one up, so the reference must be sorted by id.
TEST_F(CpuBuiltin, ArmRowsMatchTheReferenceFieldByField) {
  std::vector<ReferenceRow> expected = reference_rows();
  ASSERT_EQ(expected.size(), 122u);
  size_t n = 0;
  for (const cpumapping_proc *r = cpumapping_next_proc(1, -1); r;
       r = cpumapping_next_proc(1, r->proc_num), n++) {
    // Guards the index below; a table longer than the reference ends the test here instead of
    // reading past the vector.
    ASSERT_LT(n, expected.size());
    const ReferenceRow &e = expected[n];
    SCOPED_TRACE(e.shortname);
    EXPECT_EQ(r->proc_num, e.proc);
    EXPECT_STREQ(r->shortname, e.shortname.c_str());
    EXPECT_STREQ(r->longname, e.longname.c_str());
    EXPECT_EQ(r->is_core != 0, e.is_core);
    EXPECT_EQ(r->core_num, e.core);
    EXPECT_EQ(r->next_core, e.next_core);
    EXPECT_TRUE(r->is_builtin);
  }
  // Catches the opposite case, a table that ends before the reference does.
  EXPECT_EQ(n, expected.size());
}

struct ArchFacts {
  uint32_t arch;
  const char *name;
  int rows, cores;
};
// Listed in the order the table groups its rows, which puts mips (4) before coldfire (3). The row
// counts add up to the 654 checked below.
const ArchFacts kArchs[] = {{0, "ppc", 282, 43}, {1, "arm", 122, 86},     {2, "arm64", 43, 43},
                            {4, "mips", 75, 39}, {3, "coldfire", 96, 10}, {5, "86", 20, 6},
                            {6, "v800", 14, 7},  {7, "riscv", 2, 2}};

TEST_F(CpuBuiltin, TableIsGroupedInArchitectureOrder) {
  ASSERT_EQ(cpumapping_builtin_count, 654);
  // Records an architecture only when it differs from the previous row's. One whose rows were
  // split into two groups would show up twice and fail the comparison.
  std::vector<uint32_t> order;
  for (int i = 0; i < cpumapping_builtin_count; i++)
    if (order.empty() || order.back() != cpumapping_builtin_rows[i].arch)
      order.push_back(cpumapping_builtin_rows[i].arch);
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 4, 3, 5, 6, 7}));
  for (const ArchFacts &a : kArchs)
    EXPECT_STREQ(cpumapping_arch_data(a.arch)->name, a.name);
  const char *rows_order[] = {"ppc", "arm", "arm64", "coldfire", "86", "mips", "v800", "riscv"};
  // This indexes the array of per-architecture data by position, not by id: position 4 is "86" (id
  // 5) and position 5 is mips (id 4).
  for (int i = 0; i < 8; i++)  // the rows are kept in this order: ids 5 before 4
    EXPECT_STREQ((cpumapping_arch_data(0) + i)->name, rows_order[i]);
}

// Counts, cores, names, fallbacks that name cores, no loops, and the unusable ids; then the core
// check over the loaded table, which stops the process on any fault of the builtin rows.
TEST_F(CpuBuiltin, EveryArchitectureKeepsItsInvariants) {
  for (const ArchFacts &a : kArchs) {
    SCOPED_TRACE(a.name);
    int rows = 0, cores = 0;
    // The walk ascends, so the last id stored here is the highest.
    int32_t top = -1;
    std::set<std::string> names;
    std::set<int32_t> core_numbers;
    std::vector<const cpumapping_proc *> all;
    for (const cpumapping_proc *r = cpumapping_next_proc(a.arch, -1); r;
         r = cpumapping_next_proc(a.arch, r->proc_num)) {
      rows++;
      top = r->proc_num;
      all.push_back(r);
      // Short names are looked up without regard to case, so two names differing only in case
      // would collide.
      std::string lower;
      for (const char *p = r->shortname; *p; p++)
        lower += static_cast<char>(tolower(*p));
      EXPECT_TRUE(names.insert(lower).second) << "short name twice: " << r->shortname;
      EXPECT_NE(std::string(r->longname), "");
      if (r->is_core) {
        cores++;
        EXPECT_GT(r->core_num, 0);
        EXPECT_TRUE(core_numbers.insert(r->core_num).second) << r->shortname;
        // Compares pointers: the core index must lead to this very record, not to an equal copy.
        EXPECT_EQ(cpumapping_proc_by_core(a.arch, r->core_num), r);
      } else {
        EXPECT_EQ(r->core_num, 0) << r->shortname;
      }
      // An implication: a short name starting with "core_" must belong to a core, while other
      // names may or may not.
      EXPECT_TRUE(std::string(r->shortname).rfind("core_", 0) != 0 || r->is_core) << r->shortname;
    }
    EXPECT_EQ(rows, a.rows);
    EXPECT_EQ(cores, a.cores);
    for (const cpumapping_proc *r : all) {
      if (r->next_core) {
        const cpumapping_proc *core = cpumapping_proc_by_core(a.arch, r->next_core);
        ASSERT_TRUE(core) << r->shortname << " falls back to no core";
        EXPECT_TRUE(core->is_core);
      }
      // Every builtin record answers itself; the builtin core of a processor with a chain exists.
      EXPECT_EQ(cpumapping_builtin_proc_num(a.arch, r->proc_num), r->proc_num);
      EXPECT_EQ(cpumapping_builtin_core_num(a.arch, r->proc_num) != 0, r->is_core || r->next_core != 0);
      // The unusable ids are exactly the processors without a core (only listed for ppc, arm and mips).
      bool coreless = !r->is_core && !r->next_core;
      bool unusable = is_invalid_cpu_builtin(a.arch, r->proc_num);
      EXPECT_TRUE(!unusable || coreless) << r->shortname;
      // For "arm" the match must hold both ways: arm7 (id 0) has neither core nor fallback and
      // must be unusable, while arm7tm (id 2) is a core and must not be.
      EXPECT_TRUE(a.arch != 1 || unusable == coreless) << r->shortname;
    }
    // Runs one past the highest id, so gaps and the first id beyond the table are covered too.
    for (int32_t id = 0; id <= top + 1; id++) {
      bool defined = cpumapping_proc_by_num(a.arch, id) != nullptr;
      EXPECT_TRUE(defined || !is_invalid_cpu_builtin(a.arch, id))
          << "unusable id " << id << " is not defined";
    }
    unsigned errors = gen_error_total;
    cpumapping_check_cores(cpumapping_arch_data(a.arch));
    EXPECT_EQ(gen_error_total, errors);
  }
}

// Arrays grow from 0 to 1 and then by doubling: after loading, each capacity is the smallest power
// of two above the largest index.
TEST_F(CpuBuiltin, ArraysGrowFromOneByDoubling) {
  for (const ArchFacts &a : kArchs) {
    // The lookup loads the rows; the capacities read next mean nothing before that.
    cpumapping_proc_by_num(a.arch, 0);
    const cpumapping_data *data = cpumapping_arch_data(a.arch);
    int32_t top_proc = 0, top_core = 0;
    for (int32_t id = 0; id < data->proc_capacity; id++)
      if (data->procs[id]) {
        top_proc = id;
        if (data->procs[id]->core_num > top_core)
          top_core = data->procs[id]->core_num;
      }
    // Strictly above n, because index n needs n + 1 slots: 0 gives 1, 1 gives 2, and 132, the last
    // arm id, gives 256.
    auto power_above = [](int32_t n) {
      int32_t p = 1;
      while (p <= n)
        p *= 2;
      return p;
    };
    EXPECT_EQ(data->proc_capacity, power_above(top_proc)) << a.name;
    EXPECT_EQ(data->core_capacity, power_above(top_core)) << a.name;
  }
}

}  // namespace
