#include "stp/stp_field_index_internal.h"

#include <string.h>

#include <algorithm>

uint32_t stp_field_index_after = 8;

uint64_t stp_field_index_name_key(const char *name, size_t length) {
  // Eight bytes at a time: names are mostly that short, so one multiplication each.
  uint64_t h = length * 0x9E3779B97F4A7C15ull;
  for (; length >= 8; name += 8, length -= 8) {
    uint64_t word;
    memcpy(&word, name, 8);
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  if (length) {
    uint64_t word = 0;
    for (size_t i = 0; i < length; ++i)
      word |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    h = (h ^ word) * 0x94D049BB133111EBull;
    h ^= h >> 29;
  }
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
  uint32_t n = size();
  uint64_t largest = 0;
  for (const STPIndexedField &f : fields)
    largest = f.key > largest ? f.key : largest;
  // Each table is filled from the last entry back, so that each key's chain runs in walk order
  // from its first entry.
  direct = largest < 4 * static_cast<uint64_t>(n) + 64;
  if (direct) {
    table.assign(static_cast<size_t>(largest) + 1, kNone);
    for (uint32_t i = n; i-- > 0;) {
      uint32_t &head = table[fields[i].key];
      fields[i].nextSame = head;
      head = i;
    }
    return;
  }
  uint32_t slots = 16;
  while (slots < 2 * n)
    slots *= 2;
  table.assign(slots, kNone);
  mask = slots - 1;
  for (uint32_t i = n; i-- > 0;) {
    uint32_t s = slotOf(fields[i].key);
    while (table[s] != kNone && fields[table[s]].key != fields[i].key)
      s = (s + 1) & mask;
    fields[i].nextSame = table[s];
    table[s] = i;
  }
}

bool STPFieldIndex::searchEntry(size_t start, uint32_t *k) {
  if (start == last) {
    *k = size();
    return true;
  }
  auto found = std::lower_bound(fields.begin(), fields.end(), start,
                                [](const STPIndexedField &f, size_t s) { return f.start < s; });
  if (found == fields.end() || found->start != start)
    return false;
  *k = hint = static_cast<uint32_t>(found - fields.begin());
  return true;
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
