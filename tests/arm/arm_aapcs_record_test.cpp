// CallProcedure and GetStructReturnRegs against where clang's code puts each argument and result,
// recorded under qemu-arm for the VFP variant and the base standard
// (tools/aapcs_record/make_aapcs_record.py).
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arm_proc_call_fixture.h"

namespace {

// One recorded call, all as text: args is a space-separated list of kind names in which "..."
// starts the unnamed arguments, and resultPlace is "mem" or a list of registers.
struct Recorded {
  const char *variant, *args, *result, *places, *resultPlace;
} const kRecord[] = {
#include "aapcs_record.inc"
};

// Maps a recorded kind name to the fixture's argument description; null for a name not in the
// list.
const Arg *kindOf(const std::string &name) {
  static const std::pair<const char *, const Arg *> kinds[] = {
      {"int", &I}, {"ll", &LL},   {"float", &F},   {"double", &D},  {"s4", &S4},
      {"s8", &S8}, {"s12", &S12}, {"hfa2f", &HF2}, {"hfa2d", &HD2}, {"hfa4f", &HF4},
  };
  for (const auto &k : kinds)
    if (name == k.first)
      return k.second;
  return nullptr;
}

bool isAggregate(const std::string &name) { return name[0] == 's' || name.compare(0, 3, "hfa") == 0; }

// The registers GetStructReturnRegs names for a result recorded in "s<n> ..." registers.
std::string vfpList(const std::string &place) {
  // Each register becomes its number, counted from 245 for s0, with a size of 4 bytes, followed by
  // the total. "s0 s1" gives "245/4 246/4 max 8".
  std::istringstream in(place);
  std::string reg, list;
  int count = 0;
  while (in >> reg) {
    list += std::to_string(245 + std::stoi(reg.substr(1))) + "/4 ";
    ++count;
  }
  return list + "max " + std::to_string(4 * count);
}

}  // namespace

TEST(ArmAapcsRecord, ArgumentsAndResultsWhereTheCompiledCodeHasThem) {
  // Keeps an empty or cut-off record from passing unnoticed.
  ASSERT_GT(sizeof kRecord / sizeof kRecord[0], 20u);
  for (const Recorded &r : kRecord) {
    std::string what = std::string(r.variant) + " (" + r.args + ") -> " + r.result;
    Call call;
    call.hardFp = std::string(r.variant) == "hard";
    std::istringstream in(r.args);
    std::string kind;
    while (in >> kind) {
      if (kind == "...") {
        // The index of the first unnamed argument is the number of arguments seen so far: "int ...
        // double" gives 1.
        call.firstUnnamed = static_cast<uint32_t>(call.args.size());
        continue;
      }
      ASSERT_NE(kindOf(kind), nullptr) << kind;
      call.args.push_back(*kindOf(kind));
    }
    bool aggregateResult = isAggregate(r.result);
    if (aggregateResult)
      call.result = *kindOf(r.result);

    // A new pair for each record, so nothing carries over from the previous call.
    ProcCallPair p;
    p.server->fHardFloatExec = call.hardFp;
    Placed placed = p.place(call);
    ASSERT_EQ(placed.ret, 1) << what;
    EXPECT_EQ(placed.args, r.places) << what;
    if (!aggregateResult)
      continue;
    std::string place = r.resultPlace;
    EXPECT_EQ(placed.result, place == "mem" ? "r0" : "-") << what;  // the hidden result address
    // Aggregates not returned in s registers share one expectation, whether they come back in
    // memory or in a core register.
    EXPECT_EQ(p.resultRegs(call.result.layout), place[0] == 's' ? vfpList(place) : "0/4 max 4") << what;
  }
}
