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
#include <string.h>

#include <memory>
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

  // Starts recording a walk of `codec` over a range that ends at `rangeEnd`, with room made for
  // `expected` entries.
  void begin(Codec codec, size_t rangeEnd, size_t expected);
  void add(uint64_t key, uint32_t start, uint32_t tag, uint32_t a, uint32_t b) {
    if (count == room)
      grow(room + 1);
    // Member by member: a whole record built aside and copied in stalls on the copy.
    STPIndexedField &f = fields[count++];
    f.key = key;
    f.start = start;
    f.tag = tag;
    f.a = a;
    f.b = b;
    largest = key > largest ? key : largest;
  }
  // The room made by begin, for a walk that knows its bound to fill without add's checks;
  // filled() then tells how many entries it wrote and their largest key.
  STPIndexedField *storage() { return fields.get(); }
  void filled(uint32_t n, uint64_t largestKey) {
    count = n;
    largest = largestKey;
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
  uint32_t size() const { return count; }
  const STPIndexedField &operator[](uint32_t i) const { return fields[i]; }
  // Noted by the reader: the entry the next lookup most likely starts from.
  void expect(uint32_t k) { hint = k; }

  uint32_t tick = 0;  // when it was last used, among the indexes of one message
  // Binary: where a lookup that finds nothing leaves the reader.
  size_t absentPos = 0;
  size_t absentEnd = 0;

private:
  bool searchEntry(size_t start, uint32_t *k);
  void grow(size_t least);
  uint32_t slotOf(uint64_t key) const {
    // The top bits of the product, which every bit of the key reaches (short names differ in
    // their high bytes).
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
  }

  Codec codec = kUnused;
  size_t rangeEnd = 0;
  uint32_t last = 0;
  uint32_t hint = 0;
  // Room for `room` entries, kept across walks.
  std::unique_ptr<STPIndexedField[]> fields;
  size_t room = 0;
  uint32_t count = 0;
  uint64_t largest = 0;
  // The first entry of each key, kNone where there is none: at the key itself when the keys are
  // small numbers (field numbers mostly are), else at its hash, open addressing.
  std::vector<uint32_t> table;
  uint32_t mask = 0;
  uint32_t shift = 64;
  bool direct = false;
};

// The few indexes one message keeps: one per range being read out of order (a body and the
// structures or groups inside it), the least recently used given up for a new one.
class STPFieldIndexes {
public:
  STPFieldIndexes() = default;
  STPFieldIndexes(const STPFieldIndexes &) = delete;  // `recent` points into its own slots
  STPFieldIndexes &operator=(const STPFieldIndexes &) = delete;
  // The index of `codec` for the range ending at `end` that was at `start`, its entry number in
  // *k; null when there is none.
  STPFieldIndex *find(STPFieldIndex::Codec codec, size_t end, size_t start, uint32_t *k) {
    // Lookups mostly stay in one range: the index used last is tried first, and needs no new
    // tick, as it holds the latest.
    if (recent->serves(codec, end) && recent->entryAt(start, k))
      return recent;
    return findOther(codec, end, start, k);
  }
  // An index to record a new walk into (begun for codec, end and expected).
  STPFieldIndex *fresh(STPFieldIndex::Codec codec, size_t end, size_t expected);
  void dropAll();

private:
  static constexpr int kSlots = 4;
  STPFieldIndex *findOther(STPFieldIndex::Codec codec, size_t end, size_t start, uint32_t *k);

  STPFieldIndex slots[kSlots];
  STPFieldIndex *recent = &slots[0];
  uint32_t clock = 0;
};

// Fields a lookup passes before the range is indexed; tests set 0 to index every range.
extern uint32_t stp_field_index_after;

// Names of up to this many bytes are their own key.
constexpr size_t kSTPFieldIndexExactName = 8;

// The key of an ascii name of `length` bytes: a short name's bytes, zero-filled, so that equal
// keys of equal short lengths (lookups compare the lengths) are equal names; a hash of a longer
// one.
inline uint64_t stp_field_index_name_key(const char *name, size_t length) {
  if (length <= kSTPFieldIndexExactName) {
    // Overlapping loads that stay within the name: the bytes they share are the same.
    if (length >= 4) {
      uint32_t low, high;
      memcpy(&low, name, 4);
      memcpy(&high, name + length - 4, 4);
      return low | static_cast<uint64_t>(high) << (8 * (length - 4));
    }
    if (length == 0)
      return 0;
    auto byte = [name](size_t i) {
      return static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    };
    return byte(0) | byte(length / 2) | byte(length - 1);
  }
  // Eight bytes at a time, one multiplication each.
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
