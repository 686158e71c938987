// arm_snapshot_parse on any text: a parse either fails with "line N: " or gives a snapshot whose
// procedures are sorted, whose memory runs are disjoint, within the bound and all readable.
#include <stdlib.h>
#include <string.h>

#include "fuzz_support.h"
#include "host/arm_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ArmSnapshot snap;
  std::string error;
  if (!arm_snapshot_parse(reinterpret_cast<const char *>(data), size, &snap, &error)) {
    if (error.compare(0, 5, "line ") != 0)
      abort();
    return 0;
  }
  for (size_t i = 1; i < snap.procs.size(); i++)
    if (snap.procs[i - 1].start > snap.procs[i].start)
      abort();
  uint64_t previousEnd = 0, total = 0;
  for (const auto &run : snap.memory) {
    if (run.second.empty() || (total && run.first <= previousEnd))
      abort();
    uint8_t b;
    if (!snap.read(run.first, 1, &b) || b != run.second[0])
      abort();
    previousEnd = uint64_t(run.first) + run.second.size();
    total += run.second.size();
  }
  if (total > kArmSnapshotMaxBytes)
    abort();
  for (const auto &p : snap.procs)
    if (snap.procAt(p.start) == nullptr && p.end > p.start)
      abort();
  return 0;
}
