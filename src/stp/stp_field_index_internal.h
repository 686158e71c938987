// Indexes of the fields of a received message, so that a lookup out of order costs the same
// whatever the number of fields and wherever its field stands.
//
// Both codecs look a field up by walking the fields of the current range from its start. A walk
// from any position it passes gives the rest of the same walk, so one walk, recorded, answers
// every later lookup that starts at one of its positions: the entry reached from that position
// (k) and the first entry at or after it with the wanted key. An index is made only after a
// lookup has passed stp_field_index_after fields without finding its own, so short ranges and
// reads in written order never make one.
//
// Positions are offsets into the message's block. An index belongs to its message
// (STPMessage::fieldIndexes), is told apart by codec and range end (an ascii text that grows
// has another end), and is dropped when the message receives a packet or is reset.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

// One field (binary) or item (ascii) in walk order. Binary: `tag` the tag word, `a` the payload
// offset, `b` the field's end. Ascii: `a` the offset of the colon after the name (the name runs
// from `start`), `b` the offset of the value.
struct STPIndexedField {
  uint64_t key;
  uint32_t start;  // the walk position the field is reached from
  uint32_t tag;
  uint32_t a;
  uint32_t b;
  uint32_t nextSame;  // the next entry with the same key; kNone at the last
};

class STPFieldIndex {
public:
  enum Codec : uint8_t { kUnused, kBinary, kAscii };
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // Starts recording a walk of `codec` over a range that ends at `rangeEnd`.
  void begin(Codec codec, size_t rangeEnd);
  void add(uint64_t key, uint32_t start, uint32_t tag, uint32_t a, uint32_t b) {
    // Member by member: a whole record built aside and copied in stalls on the copy.
    STPIndexedField &f = fields.emplace_back();
    f.key = key;
    f.start = start;
    f.tag = tag;
    f.a = a;
    f.b = b;
    f.nextSame = kNone;
  }
  // Ends the walk at position `last` (the entry number size() answers from there) and makes the
  // key table.
  void finish(uint32_t last);
  void drop() {
    codec = kUnused;
    tick = 0;
  }

  bool serves(Codec c, size_t end) const { return codec == c && rangeEnd == end; }
  // The entry number reached from `start` (size() for the position the walk ended at); false
  // when the walk never stood there. Lookups mostly start where the last one did, or one field
  // on when that one was consumed.
  bool entryAt(size_t start, uint32_t *k) {
    uint32_t n = size();
    if (hint < n && fields[hint].start == start) {
      *k = hint;
      return true;
    }
    if (hint + 1 < n && fields[hint + 1].start == start) {
      *k = ++hint;
      return true;
    }
    return searchEntry(start, k);
  }
  // The first entry at or after k with `key`; kNone when there is none.
  uint32_t firstFrom(uint64_t key, uint32_t k) const {
    uint32_t i;
    if (direct) {
      i = key < table.size() ? table[key] : kNone;
    } else {
      uint32_t s = slotOf(key);
      while (table[s] != kNone && fields[table[s]].key != key)
        s = (s + 1) & mask;
      i = table[s];
    }
    while (i != kNone && i < k)
      i = fields[i].nextSame;
    return i;
  }
  uint32_t size() const { return static_cast<uint32_t>(fields.size()); }
  const STPIndexedField &operator[](uint32_t i) const { return fields[i]; }
  // Noted by the reader: the entry the next lookup most likely starts from.
  void expect(uint32_t k) { hint = k; }

  uint32_t tick = 0;  // when it was last used, among the indexes of one message
  // Binary: where a lookup that finds nothing leaves the reader.
  size_t absentPos = 0;
  size_t absentEnd = 0;

private:
  bool searchEntry(size_t start, uint32_t *k);
  uint32_t slotOf(uint64_t key) const {
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  }

  Codec codec = kUnused;
  size_t rangeEnd = 0;
  uint32_t last = 0;
  uint32_t hint = 0;
  std::vector<STPIndexedField> fields;
  // The first entry of each key, kNone where there is none: at the key itself when the keys are
  // small numbers (field numbers mostly are), else at its hash, open addressing.
  std::vector<uint32_t> table;
  uint32_t mask = 0;
  bool direct = false;
};

// The few indexes one message keeps: one per range being read out of order (a body and the
// structures or groups inside it), the least recently used given up for a new one.
class STPFieldIndexes {
public:
  // The index of `codec` for the range ending at `end` that was at `start`, its entry number in
  // *k; null when there is none.
  STPFieldIndex *find(STPFieldIndex::Codec codec, size_t end, size_t start, uint32_t *k) {
    for (STPFieldIndex &index : slots) {
      if (index.serves(codec, end) && index.entryAt(start, k)) {
        index.tick = ++clock;
        return &index;
      }
    }
    return nullptr;
  }
  // An index to record a new walk into (begun for codec and end).
  STPFieldIndex *fresh(STPFieldIndex::Codec codec, size_t end);
  void dropAll();

private:
  static constexpr int kSlots = 4;
  STPFieldIndex slots[kSlots];
  uint32_t clock = 0;
};

// Fields a lookup passes before the range is indexed; tests set 0 to index every range.
extern uint32_t stp_field_index_after;

// The key of an ascii name of `length` bytes.
uint64_t stp_field_index_name_key(const char *name, size_t length);
