// ParseTypeLayout with HomogeneousAggregateCount on any text: valid JSON always gives a layout,
// and an aggregate's count is 0 to 8 elements of a base that fits the aggregate that many times.
#include "cpuservice/type_layout.h"
#include "fuzz_support.h"
#include "target/json_parse.h"

namespace {

void visit(const TypeLayout *node, int depth) {
  FUZZ_CHECK(depth <= json_max_depth, "layout deeper than its JSON text can be");
  (void)TypeLayoutSize(node);
  const TypeLayout *base = nullptr;
  int n = HomogeneousAggregateCount(node, &base);
  FUZZ_CHECK(n >= 0 && n <= 8, "count %d", n);
  if (n) {
    FUZZ_CHECK(base && base->elementSize > 0, "no base for count %d", n);
    FUZZ_CHECK(static_cast<uint64_t>(n) * static_cast<uint64_t>(base->elementSize) <= node->size,
               "%d elements of %d bytes in %u", n, base->elementSize, node->size);
    FUZZ_CHECK(HomogeneousAggregateCount(node, nullptr) == n, "count without a base differs");
  } else {
    FUZZ_CHECK(!base, "a base for count 0");
  }
  for (const TypeLayoutMember *m = node->members; m; m = m->next)
    visit(m->node, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text = fuzz_text(data, size);
  TypeLayout *layout = ParseTypeLayout(text.c_str());
  UTString error;
  json_value *json = json_parse_text(text.c_str(), error);
  FUZZ_CHECK((layout != nullptr) == (json != nullptr), "layout and JSON parse disagree");
  json_free(json);
  if (layout)
    visit(layout, 0);
  FreeTypeLayout(layout);
  return 0;
}
