#include "arm/arm_table.h"

const ArmInstRow ArmInstTable[ARM_INST_TABLE_ROWS] = {
#define ARM_RUN(name)
#define ARM_ROW(instClass, mnemonic, format) {instClass, mnemonic, format},
#include "arm/arm_table_rows.inc"
#undef ARM_RUN
#undef ARM_ROW
};

namespace {
using namespace arm_table_layout;

// The lengths of the runs that the decision tree indexes with instruction bits; every other run is
// one instruction. A row added to or dropped from a run changes what the tree's bits select.
struct RunRows {
  uint32_t run;
  uint32_t rows;
};
// clang-format off
constexpr RunRows kIndexedRuns[] = {
    {MUL, 4}, {LDST, 4}, {LDST_USER, 4}, {COPROC_LDST, 4}, {COPROC_OP, 4}, {MCRR, 2}, {ACC, 2},
    {SELECT, 2}, {SAT, 2}, {SAT16, 2}, {PKH, 2}, {SMUAD, 4}, {SMMLA, 4}, {SMMUL, 2}, {REV, 2}, {SRS, 4},
    {RFE, 4}, {CPS, 4}, {VMAXNM, 4}, {VFP_SINGLE_XFER, 2}, {VFP_HALF_XFER, 2}, {VFP_SYSREG_XFER, 2},
    {VFP_DHALF_XFER, 4}, {VDUP, 4}, {BARRIER, 4}, {DP, 32}, {BLOCK, 8}, {LONG_MUL, 8}, {EXTRA_LDST, 8},
    {EXTRA_LDST_USER, 8}, {MIA, 16}, {PARALLEL, 36}, {EXTEND, 8}, {EXTEND_ADD, 8}, {SMLAD, 8}, {EXCL, 8},
    {LDA_STL, 16}, {VFP3, 26}, {VSEL, 8}, {VFP2, 64}, {VFP_HALF_INT, 4}, {VFP_RINT, 32}, {VFP_LDST, 64},
    {SCALAR_MOVE, 8}, {CP6, 14}, {CRC, 6}};
// clang-format on

// The first run whose length differs from the above (RUN_COUNT when none does).
constexpr uint32_t first_run_of_another_length() {
  for (uint32_t run = 0; run < RUN_COUNT; ++run) {
    uint32_t rows = 1;
    for (const RunRows &indexed : kIndexedRuns)
      if (indexed.run == run)
        rows = indexed.rows;
    if (rows_of(run) != rows)
      return run;
  }
  return RUN_COUNT;
}
static_assert(first_run_of_another_length() == RUN_COUNT,
              "a run of the A32 table has another length than the tree indexes");
}  // namespace

const char *const armCompareTemplatesP[4] = {"TSTxp", "TEQxp", "CMPxp", "CMNxp"};
