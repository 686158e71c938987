// Membership in address ranges [start, end) that may wrap past the top of the space.
#include "general/gen_msg.h"
#include "target/gadr.h"

namespace {

// -1 below, 0 inside, 1 above. A wrapped range (end < start) covers start up to the top and
// then 0 up to end; when it is not valid the address counts as outside.
int range_kernel(uint64_t adr, uint64_t start, uint64_t end, bool wrap_valid) {
  if (start <= end)
    return adr < start ? -1 : adr < end ? 0 : 1;
  if (end <= adr && adr < start)
    return -1;
  if (wrap_valid)
    return 0;
  gadr_report_invalid_range();
  return adr >= start ? 1 : -1;
}

// A wrapped range of a 2^bits space is valid when it is shorter than half the space.
int narrow_kernel(uint32_t adr, uint32_t start, uint32_t end, int bits) {
  uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  uint32_t half = 1u << (bits - 1);
  adr &= mask;
  start &= mask;
  end &= mask;
  return range_kernel(adr, start, end, ((end - start) & mask) < half);
}

}  // namespace

int gadr_range_cmp(const gadr *adr, const gadr *start, const gadr *end) {
  switch (gadr_rule_mode()) {
    case GADR_MODE_16BIT:
      return narrow_kernel(adr->low, start->low, end->low, 16);
    case GADR_MODE_64BIT:
      return range_kernel(gadr_to_u64(adr), gadr_to_u64(start), gadr_to_u64(end),
                          start->high == 0xFFFFFFFFu && end->high == 0);
    default:
      return narrow_kernel(adr->low, start->low, end->low, 32);
  }
}

int gadr_range_cmp_u32(const gadr *adr, uint32_t start, uint32_t end) {
  if (gadr_rule_mode() == GADR_MODE_64BIT && adr->high != 0)
    return 1;
  gadr s = gadr_from_u32(start), e = gadr_from_u32(end);
  return gadr_range_cmp(adr, &s, &e);
}

int gadr_range_cmp_len_u32(const gadr *adr, const gadr *start, uint32_t length) {
  gadr end;
  gadr_sum_i32(&end, start, (int32_t)length);
  return gadr_range_cmp(adr, start, &end);
}

int gadr_range_cmp_len_u64(const gadr *adr, const gadr *start, uint64_t length) {
  gadr end;
  gadr_sum_u64(&end, start, length);
  return gadr_range_cmp(adr, start, &end);
}

int gadr_range_cmp_u32_len(const gadr *adr, uint32_t start, uint32_t length) {
  if (gadr_rule_mode() == GADR_MODE_64BIT && adr->high != 0) {
    gadr s = gadr_from_u32(start), e;
    gadr_sum_i32(&e, &s, (int32_t)length);
    return gadr_range_cmp(adr, &s, &e);
  }
  return gadr_range_cmp_u32(adr, start, start + length);
}

bool gadr_in_range(const gadr *adr, const gadr *start, const gadr *end) {
  return gadr_range_cmp(adr, start, end) == 0;
}

bool gadr_below_range(const gadr *adr, const gadr *start, const gadr *end) {
  return gadr_range_cmp(adr, start, end) < 0;
}

bool gadr_above_range(const gadr *adr, const gadr *start, const gadr *end) {
  return gadr_range_cmp(adr, start, end) > 0;
}

void gadr_report_invalid_range(void) { gen_warning("gadr: invalid range"); }
