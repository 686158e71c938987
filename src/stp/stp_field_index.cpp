#include "stp/stp_field_index_internal.h"

#include <algorithm>

uint32_t stp_field_index_after = 8;

namespace {

inline uint32_t slot_of(uint64_t key, uint32_t mask) {
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

uint64_t stp_field_index_name_key(const char *name, size_t length) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (size_t i = 0; i < length; ++i)
    h = (h ^ static_cast<unsigned char>(name[i])) * 1099511628211ull;
  return h;
}

void STPFieldIndex::begin(Codec codec_, size_t rangeEnd_) {
  codec = codec_;
  rangeEnd = rangeEnd_;
  hint = 0;
  fields.clear();
}

void STPFieldIndex::finish(uint32_t last_) {
  last = last_;
  uint32_t size = 16;
  while (size < 2 * fields.size())
    size *= 2;
  table.assign(size, kNone);
  mask = size - 1;
  // From the last entry back, so that each key's chain runs in walk order from its first entry.
  for (uint32_t i = this->size(); i-- > 0;) {
    uint32_t s = slot_of(fields[i].key, mask);
    while (table[s] != kNone && fields[table[s]].key != fields[i].key)
      s = (s + 1) & mask;
    fields[i].nextSame = table[s];
    table[s] = i;
  }
}

bool STPFieldIndex::entryAt(size_t start, uint32_t *k) {
  uint32_t n = size();
  // Lookups start where the last one did, or one field on when that one was consumed.
  for (uint32_t guess : {hint, hint + 1}) {
    if (guess < n && fields[guess].start == start) {
      *k = hint = guess;
      return true;
    }
  }
  if (start == last) {
    *k = n;
    return true;
  }
  auto found = std::lower_bound(fields.begin(), fields.end(), start,
                                [](const STPIndexedField &f, size_t s) { return f.start < s; });
  if (found == fields.end() || found->start != start)
    return false;
  *k = hint = static_cast<uint32_t>(found - fields.begin());
  return true;
}

uint32_t STPFieldIndex::firstFrom(uint64_t key, uint32_t k) const {
  uint32_t s = slot_of(key, mask);
  while (table[s] != kNone && fields[table[s]].key != key)
    s = (s + 1) & mask;
  uint32_t i = table[s];
  while (i != kNone && i < k)
    i = fields[i].nextSame;
  return i;
}

STPFieldIndex *STPFieldIndexes::find(STPFieldIndex::Codec codec, size_t end, size_t start, uint32_t *k) {
  for (STPFieldIndex &index : slots) {
    if (index.serves(codec, end) && index.entryAt(start, k)) {
      index.tick = ++clock;
      return &index;
    }
  }
  return nullptr;
}

STPFieldIndex *STPFieldIndexes::fresh(STPFieldIndex::Codec codec, size_t end) {
  STPFieldIndex *oldest = &slots[0];
  for (STPFieldIndex &index : slots)
    if (index.tick < oldest->tick)
      oldest = &index;
  oldest->tick = ++clock;
  oldest->begin(codec, end);
  return oldest;
}

void STPFieldIndexes::dropAll() {
  for (STPFieldIndex &index : slots)
    index.drop();
}
