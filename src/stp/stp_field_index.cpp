#include "stp/stp_field_index_internal.h"

#include <string.h>

#include <algorithm>

uint32_t stp_field_index_after = 4;

namespace {

// Slots that keep a hash table at most half full for `entries`.
size_t hash_slots(size_t entries) {
  size_t slots = 16;
  while (slots < 2 * entries)
    slots *= 2;
  return slots;
}

}  // namespace

void STPFieldIndex::begin(Codec codec_, size_t rangeEnd_, size_t expected) {
  codec = codec_;
  rangeEnd = rangeEnd_;
  // The slots of the walk before are given up by the new generation.
  generation += count;
  count = 0;
  if (generation > 0x80000000u) {
    if (tableRoom)
      memset(table.get(), 0, tableRoom * sizeof(uint32_t));
    generation = 1;
  }
  if (expected > room)
    grow(expected);
  directBound = 4 * expected + 64;
  if (codec == kBinary)
    makeTable(std::max(std::min<size_t>(directBound, 256), tableRoom), true, 0);
  else
    makeTable(hash_slots(expected), false, 0);
}

void STPFieldIndex::grow(size_t least) {
  size_t larger = least > 2 * room ? least : 2 * room;
  std::unique_ptr<STPIndexedField[]> moved(new STPIndexedField[larger]);
  if (count)
    memcpy(moved.get(), fields.get(), count * sizeof(STPIndexedField));
  fields = std::move(moved);
  room = larger;
}

void STPFieldIndex::makeTable(size_t slots, bool direct_, uint32_t keep) {
  direct = direct_;
  if (!direct) {
    slots = std::max(slots, hash_slots(0));
    slots = size_t{1} << (64 - __builtin_clzll(slots - 1));  // a power of two
    mask = static_cast<uint32_t>(slots - 1);
    shift = 64;
    for (size_t s = slots; s > 1; s /= 2)
      --shift;
  }
  if (slots > tableRoom || keep) {
    // Zeroed slots are stale for every generation.
    size_t allocated = std::max(slots, tableRoom);
    table.reset(new uint32_t[allocated]());
    tableRoom = allocated;
  }
  tableSize = slots;
  directSize = direct ? slots : 0;
  // Entering the kept entries again in walk order leaves each key's first entry in the table;
  // their chains stand.
  for (uint32_t i = 0; i < keep; ++i) {
    uint64_t key = fields[i].key;
    uint32_t s = direct ? static_cast<uint32_t>(key) : slotOf(key), j;
    while (!direct && (j = table[s] - generation) < i && fields[j].key != key)
      s = (s + 1) & mask;
    if (table[s] - generation >= i)
      table[s] = generation + i;
  }
}

void STPFieldIndex::linkOther(uint32_t i, uint64_t key) {
  if (direct) {
    if (key < directBound)
      makeTable(std::max<size_t>(std::min<size_t>(2 * tableSize, directBound), key + 1), true, i);
    else
      makeTable(hash_slots(std::max<size_t>(room, i + 1)), false, i);
    if (direct) {
      DirectTable d = directTable();
      link(fields.get(), d, this, i, key);
      return;
    }
  }
  linkHashed(i, key);
}

void STPFieldIndex::linkHashed(uint32_t i, uint64_t key) {
  if (2 * static_cast<size_t>(i + 1) > tableSize)
    makeTable(2 * tableSize, false, i);
  uint32_t s = slotOf(key), j;
  while ((j = table[s] - generation) < i && fields[j].key != key)
    s = (s + 1) & mask;
  if (j < i)
    chain(fields.get(), j, i);
  else
    table[s] = generation + i;
}

void STPFieldIndex::makeRoom(uint32_t n) {
  if (n > room)
    grow(n);
  if (2 * static_cast<size_t>(n) > tableSize)
    makeTable(2 * tableSize, false, n - 1);
}

void STPFieldIndex::finish(uint32_t n, uint32_t last_) {
  count = n;
  last = last_;
  expect(0);
}

uint32_t STPFieldIndex::firstHashed(uint64_t key) const { return firstFromHashed(key, 0); }

bool STPFieldIndex::searchEntry(size_t start) {
  if (start == last) {
    expect(size());
    return true;
  }
  const STPIndexedField *first = fields.get(), *after = first + count;
  const STPIndexedField *found =
      std::lower_bound(first, after, start, [](const STPIndexedField &f, size_t s) { return f.start < s; });
  if (found == after || found->start != start)
    return false;
  expect(static_cast<uint32_t>(found - first));
  return true;
}

STPFieldIndex *STPFieldIndexes::findOther(STPFieldIndex::Codec codec, size_t end, size_t start) {
  for (STPFieldIndex &index : slots) {
    if (&index != recent && index.serves(codec, end) && index.entryAt(start)) {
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
