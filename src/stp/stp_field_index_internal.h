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

#include <algorithm>
#include <memory>

// One field (binary) or item (ascii) in walk order. Binary: `tag` the tag word, `a` the payload
// offset, `b` the field's end. Ascii: `a` the offset of the colon after the name (the name runs
// from `start`), `b` the offset of the value.
struct STPIndexedField {
  uint32_t start;  // the walk position the field is reached from
  uint32_t a;
  uint64_t key;  // between the offsets: four offsets side by side are packed into one vector store
  uint32_t tag;
  uint32_t b;
  uint32_t nextSame;  // the next entry with the same key; kNone at the last
  uint32_t lastSame;  // at a key's first entry with a nextSame: the key's last entry so far
};

class STPFieldIndex {
public:
  enum Codec : uint8_t { kUnused, kBinary, kAscii };
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // Starts recording a walk of `codec` over a range that ends at `rangeEnd`, with room made for
  // `expected` entries. Binary keys (field numbers, mostly small) index the key table directly
  // while they stay below a bound made from `expected`; other keys are hashed.
  void begin(Codec codec, size_t rangeEnd, size_t expected);
  // The room made by begin, for a walk that knows its bound to fill without add's checks.
  STPIndexedField *storage() { return fields.get(); }
  // The direct key table as a walk keeps it in registers: slots below `size` (none when the keys
  // are hashed), each generation + the first entry of its key.
  struct DirectTable {
    uint32_t *slots;
    size_t size;
    uint32_t generation;
  };
  DirectTable directTable() const { return {table.get(), directSize, generation}; }
  // Entry i, written at fields[i] (storage()) but for its chain, goes into the key table
  // described by d; entries are linked in walk order, each as soon as it is written. d is
  // renewed when the table changes.
  static void link(STPIndexedField *fields, DirectTable &d, STPFieldIndex *index, uint32_t i, uint64_t key) {
    fields[i].nextSame = kNone;
    if (key < d.size) {
      uint32_t &slot = d.slots[key];
      uint32_t first = slot - d.generation;
      if (__builtin_expect(first < i, 0))
        chain(fields, first, i);
      else
        slot = d.generation + i;
      return;
    }
    index->linkOther(i, key);
    d = index->directTable();
  }
  // A walk that records entries under hashed keys (ascii names; tag unused), each linked as it
  // is added, with the index's state in registers.
  class HashedWalk {
  public:
    explicit HashedWalk(STPFieldIndex *index_) : index(index_) { load(); }
    void add(uint64_t key, uint32_t start, uint32_t a, uint32_t b) {
      if (n == limit) {
        index->count = n;
        index->makeRoom(n + 1);
        load();
      }
      // Member by member: a whole record built aside and copied in stalls on the copy.
      STPIndexedField &f = fields[n];
      f.key = key;
      f.start = start;
      f.a = a;
      f.b = b;
      f.nextSame = kNone;
      uint32_t s = slotOf(key, shift), j;
      while ((j = slots[s] - generation) < n && fields[j].key != key)
        s = (s + 1) & mask;
      if (j < n)
        chain(fields, j, n);
      else
        slots[s] = generation + n;
      ++n;
    }
    uint32_t size() const { return n; }

  private:
    void load() {
      fields = index->fields.get();
      slots = index->table.get();
      generation = index->generation;
      mask = index->mask;
      shift = index->shift;
      limit = static_cast<uint32_t>(std::min(index->room, index->tableSize / 2));
    }
    STPFieldIndex *index;
    STPIndexedField *fields;
    uint32_t *slots;
    uint32_t generation, mask, shift, limit;
    uint32_t n = 0;
  };
  // Ends the walk after `n` entries (size() after add), at position `last` (the entry number
  // size() answers from there).
  void finish(uint32_t n, uint32_t last);
  void drop() {
    codec = kUnused;
    tick = 0;
  }

  bool serves(Codec c, size_t end) const { return codec == c && rangeEnd == end; }
  // Whether the walk stood at `start`; entry() is then the entry number reached from there
  // (size() for the position the walk ended at). Lookups mostly start where the last one did,
  // or one field on when that one was consumed.
  bool entryAt(size_t start) {
    uint32_t n = size();
    if (atHint(start))
      return true;
    if (hint + 1 < n && fields[hint + 1].start == start) {
      expect(hint + 1);
      return true;
    }
    return searchEntry(start);
  }
  uint32_t entry() const { return hint; }
  // entryAt for the one case that needs no call: the walk stood at `start` at entry().
  bool atHint(size_t start) const { return hintStart == start; }
  // The first entry of `key`; kNone when there is none.
  uint32_t firstOf(uint64_t key) const {
    if (key < directSize) {
      uint32_t i = table[key] - generation;
      return i < count ? i : kNone;
    }
    return direct ? kNone : firstHashed(key);
  }
  // The first entry at or after k with `key`; kNone when there is none.
  uint32_t firstFrom(uint64_t key, uint32_t k) const { return after(firstOf(key), k); }
  // firstFrom for a key known to index the table directly (directKey), and for a key known to
  // be hashed (every ascii key): the paths without the other's code.
  bool directKey(uint64_t key) const { return key < directSize; }
  uint32_t firstFromDirect(uint64_t key, uint32_t k) const {
    uint32_t i = table[key] - generation;
    return after(i < count ? i : kNone, k);
  }
  uint32_t firstFromHashed(uint64_t key, uint32_t k) const {
    uint32_t s = slotOf(key), i;
    while ((i = table[s] - generation) < count && fields[i].key != key)
      s = (s + 1) & mask;
    return after(i < count ? i : kNone, k);
  }
  uint32_t size() const { return count; }
  const STPIndexedField &operator[](uint32_t i) const { return fields[i]; }
  // Noted by the reader: the entry the next lookup most likely starts from.
  void expect(uint32_t k) {
    hint = k;
    hintStart = k < count ? fields[k].start : last;
  }

  uint32_t tick = 0;  // when it was last used, among the indexes of one message
  // Binary: where a lookup that finds nothing leaves the reader.
  size_t absentPos = 0;
  size_t absentEnd = 0;

private:
  bool searchEntry(size_t start);
  // The first entry at or after k on the chain from entry i.
  uint32_t after(uint32_t i, uint32_t k) const {
    while (i < k)  // kNone is never below k
      i = fields[i].nextSame;
    return i;
  }
  uint32_t firstHashed(uint64_t key) const;
  void grow(size_t least);
  static void chain(STPIndexedField *fields, uint32_t first, uint32_t i) {
    STPIndexedField &f = fields[first];
    uint32_t last = f.nextSame == kNone ? first : f.lastSame;
    fields[last].nextSame = i;
    f.lastSame = i;
  }
  void linkOther(uint32_t i, uint64_t key);
  void linkHashed(uint32_t i, uint64_t key);
  // Room for n entries, the hashed table at most half full with them.
  void makeRoom(uint32_t n);
  // A key table of at least `slots` slots, the entries before `keep` entered again.
  void makeTable(size_t slots, bool direct, uint32_t keep);
  uint32_t slotOf(uint64_t key) const { return slotOf(key, shift); }
  static uint32_t slotOf(uint64_t key, uint32_t shift) {
    // The top bits of the product, which every bit of the key reaches (short names differ in
    // their high bytes).
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
  }

  Codec codec = kUnused;
  size_t rangeEnd = 0;
  uint32_t last = 0;
  uint32_t hint = 0;
  size_t hintStart = ~size_t{0};  // where the walk stood at entry `hint`
  // Room for `room` entries, kept across walks.
  std::unique_ptr<STPIndexedField[]> fields;
  size_t room = 0;
  uint32_t count = 0;
  // The first entry of each key: at the key itself when the keys are small numbers (field
  // numbers mostly are), else at its hash, open addressing. A slot holds generation + entry and
  // counts only when below generation + count: each walk takes a new generation, so the table,
  // kept across walks, is never cleared (but when the generations run out).
  std::unique_ptr<uint32_t[]> table;
  size_t tableRoom = 0;
  size_t tableSize = 0;
  size_t directSize = 0;   // tableSize when the keys index it, else 0
  size_t directBound = 0;  // direct keys grow the table up to this
  uint32_t generation = 1;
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
  // The index of `codec` for the range ending at `end` whose walk stood at `start` (its
  // entry() the entry reached from there); null when there is none.
  STPFieldIndex *find(STPFieldIndex::Codec codec, size_t end, size_t start) {
    // Lookups mostly stay in one range: the index used last is tried first, and needs no new
    // tick, as it holds the latest.
    if (recent->serves(codec, end) && recent->entryAt(start))
      return recent;
    return findOther(codec, end, start);
  }
  // find for the one case that needs no call: the index used last, from the entry used last.
  STPFieldIndex *findQuick(STPFieldIndex::Codec codec, size_t end, size_t start) const {
    return recent->serves(codec, end) && recent->atHint(start) ? recent : nullptr;
  }
  // An index to record a new walk into (begun for codec, end and expected).
  STPFieldIndex *fresh(STPFieldIndex::Codec codec, size_t end, size_t expected);
  void dropAll();

private:
  static constexpr int kSlots = 4;
  STPFieldIndex *findOther(STPFieldIndex::Codec codec, size_t end, size_t start);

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
