#include "stp/stp_field_index_internal.h"

#include <string.h>

#include <algorithm>

uint32_t stp_field_index_after = 8;

void STPFieldIndex::begin(Codec codec_, size_t rangeEnd_, size_t expected) {
  codec = codec_;
  rangeEnd = rangeEnd_;
  hint = 0;
  count = 0;
  largest = 0;
  if (expected > room)
    grow(expected);
}

void STPFieldIndex::grow(size_t least) {
  size_t larger = least > 2 * room ? least : 2 * room;
  std::unique_ptr<STPIndexedField[]> moved(new STPIndexedField[larger]);
  if (count)
    memcpy(moved.get(), fields.get(), count * sizeof(STPIndexedField));
  fields = std::move(moved);
  room = larger;
}

void STPFieldIndex::finish(uint32_t last_) {
  last = last_;
  uint32_t n = size();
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
  shift = 60;
  while (slots < 2 * n) {
    slots *= 2;
    --shift;
  }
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
  const STPIndexedField *first = fields.get(), *after = first + count;
  const STPIndexedField *found =
      std::lower_bound(first, after, start, [](const STPIndexedField &f, size_t s) { return f.start < s; });
  if (found == after || found->start != start)
    return false;
  *k = hint = static_cast<uint32_t>(found - first);
  return true;
}

STPFieldIndex *STPFieldIndexes::findOther(STPFieldIndex::Codec codec, size_t end, size_t start, uint32_t *k) {
  for (STPFieldIndex &index : slots) {
    if (&index != recent && index.serves(codec, end) && index.entryAt(start, k)) {
      index.tick = ++clock;
      recent = &index;
      return &index;
    }
  }
  return nullptr;
}

STPFieldIndex *STPFieldIndexes::fresh(STPFieldIndex::Codec codec, size_t end, size_t expected) {
  STPFieldIndex *oldest = &slots[0];
  for (STPFieldIndex &index : slots)
    if (index.tick < oldest->tick)
      oldest = &index;
  oldest->tick = ++clock;
  oldest->begin(codec, end, expected);
  recent = oldest;
  return oldest;
}

void STPFieldIndexes::dropAll() {
  for (STPFieldIndex &index : slots)
    index.drop();
}
