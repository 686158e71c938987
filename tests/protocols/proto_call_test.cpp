#include "protocols/proto_group.h"

#include <gtest/gtest.h>

#include "stp/stp_specclass.h"
#include "support/count_allocations.h"

namespace {

class UnconnectedGroup : public STPSpecClass {
public:
  int defaultLocalRN() override { return 1; }
  int defaultRemoteRN() override { return 2; }
};

// A call back is made on every request; the call itself must not add to the heap.
TEST(ProtoCall, MakingAndEndingACallAllocatesNothing) {
  UnconnectedGroup *group = new UnconnectedGroup();
  STPMessageDesc row{};
  STPError error{};
  {
    CountAllocations counter;
    { ProtoCall call(group, &row, nullptr, &error, 0); }
    EXPECT_EQ(counter.count(), 0);
  }
  EXPECT_EQ(group->getRefCount(), 1);
  group->release();
}

}  // namespace
