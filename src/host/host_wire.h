// The debugger side's own STP wire code: packets, binary bodies and the negotiation text, written
// from the wire rules alone and sharing nothing with the library, so that a fault common to both
// sides cannot hide. Little-endian host words throughout; every size is in bytes.
#pragma once
#include <stdint.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace debughost {

enum : int32_t { KIND_CONTROL = 12, KIND_BINARY = 15, KIND_REPLY = -1 };
enum : uint32_t { FLAG_REPLY_WANTED = 0x1, FLAG_ONE_WAY = 0x2, FLAG_HOLD_OTHERS = 0x40 };
enum : int32_t { CONTROL_NEGOTIATE = 1 };

// The eleven header words, in wire order.
struct Header {
  uint32_t headerLength = 44;
  uint32_t bodyLength = 0;
  uint32_t sourceRN = 0;
  uint32_t destinationRN = 0;
  uint32_t sequence = 0;
  int32_t inReplyTo = 0;
  int32_t kind = 0;
  int32_t id = 0;
  uint32_t flags = 0;
  uint32_t causality = 0;
  uint32_t depth = 0;
};

struct Packet {
  Header header;
  std::vector<uint8_t> body;  // headerLength .. end of the packet, the trailing zero word included
};

// A packet's bytes: the header (bodyLength filled in), the body, zero filler to a 4-byte
// boundary and the trailing zero word.
std::vector<uint8_t> encodePacket(Header header, const std::vector<uint8_t> &body);
// The same bytes written at out, which has room for packetSize(bodyBytes) of them.
size_t packetSize(size_t bodyBytes);
void writePacket(Header header, const uint8_t *body, size_t bodyBytes, uint8_t *out);

// Cuts the first whole packet from the front of `stream`; false when none is complete yet.
// Sets *bad (and cuts nothing) when the header cannot be valid.
bool cutPacket(std::vector<uint8_t> *stream, Packet *out, bool *bad);

// A little-endian word at p (4 readable bytes).
uint32_t readWord(const uint8_t *p);

// One field of a binary field list: its number, type byte, and where its payload lies.
struct BodyField {
  int field;
  uint32_t type;
  size_t payload;  // offset in the list's bytes
  uint32_t size;
};

// A field list in bytes that someone else owns (a body, or the payload of a structure), which must
// outlive it. `base` is the packet offset of bytes[0] minus 44, modulo 4 (0 for a whole body).
// The list ends at the zero end word or at the first field that does not fit; every bound is
// checked here, in next().
struct FieldList {
  const uint8_t *bytes = nullptr;
  size_t size = 0;
  size_t base = 0;

  // The offset of the first field.
  size_t start() const { return (4 - base % 4) % 4; }
  // The field at *at, and *at moved past it; false at the end of the list.
  bool next(size_t *at, BodyField *out) const;
  // The first field of that number; false when there is none.
  bool find(int field, BodyField *out) const;
  // The word at offset, 0 when it does not fit.
  uint32_t wordAt(size_t offset) const { return offset + 4 <= size ? readWord(bytes + offset) : 0; }
  // The payload of a field, aligned as it lies in the packet.
  FieldList payload(const BodyField &f) const { return {bytes + f.payload, f.size, (base + f.payload) % 4}; }
};

// The fields of a field list in order (see FieldList).
std::vector<BodyField> bodyFields(const std::vector<uint8_t> &bytes, size_t base = 0);

// A binary body under construction; the offsets it aligns to count from the first packet byte.
class BodyWriter {
public:
  BodyWriter() = default;
  // Writes into `storage`, emptied first, so that its room is used again.
  explicit BodyWriter(std::vector<uint8_t> storage) : m_bytes(std::move(storage)) { m_bytes.clear(); }
  void putU4(int field, uint32_t value);
  void putString(int field, const char *text);
  const std::vector<uint8_t> &bytes() const { return m_bytes; }
  // The bytes, moved out; the writer is empty afterwards.
  std::vector<uint8_t> release() { return std::move(m_bytes); }

protected:
  static constexpr size_t kMaxWords = 4, kMaxTail = 2;
  // Bytes at the end, in one block; the buffer starts at 128 bytes.
  void append(const uint8_t *bytes, size_t count);
  // Zero bytes that the next word needs first.
  size_t padding() const;
  // Up to kMaxWords words at the next word boundary, then up to kMaxTail bytes, in one block.
  void words(std::initializer_list<uint32_t> values, const uint8_t *tail = nullptr, size_t tailBytes = 0);
  // Overwrites the word written at body offset `at`.
  void patchWord(size_t at, uint32_t value);
  std::vector<uint8_t> m_bytes;
};

// Looks fields up in a received binary body (top level only).
class BodyReader {
public:
  explicit BodyReader(const std::vector<uint8_t> &body) : m_body(body) {}
  uint32_t getU4(int field) const;         // 0 when absent
  std::string getString(int field) const;  // "" when absent or null
  bool empty() const;                      // no field at all

private:
  FieldList list() const { return {m_body.data(), m_body.size(), 0}; }
  const std::vector<uint8_t> &m_body;
};

// Field numbers by tag: a tag's number is its position in the list, the first of equal tags
// winning; -1 for a tag the list lacks (or null). Every call and answer looks up each of its
// fields, so nothing is allocated per lookup: a name that is one of `known` (texts that do not
// change, such as the catalogue's table, whose entries callers pass) is found by its address, with
// its number computed once here; any other name by its text, hashed once and compared with one tag.
class TagIndex {
public:
  TagIndex() = default;
  explicit TagIndex(std::vector<std::string> tags, const std::vector<const char *> &known = {});
  int find(const char *name) const;

private:
  struct Slot {
    int32_t number = -1;  // -1: empty
    uint32_t hash = 0;
  };
  struct KnownSlot {
    const char *name = nullptr;  // null: empty
    int32_t number = -1;
  };
  static uint32_t hash(const char *name);
  static size_t addressSlot(const char *name, size_t mask);
  int findText(const char *name) const;
  std::vector<std::string> m_tags;
  std::vector<Slot> m_slots;       // open addressing, a power of two at most half full
  std::vector<KnownSlot> m_known;  // the same, by address
};

// One row of a negotiated receive table.
struct PeerMessage {
  uint32_t id;
  std::string name;
  uint32_t flags;
};

struct Negotiation {
  std::string role;
  std::string vstamp;
  uint32_t flags = 0;
  std::vector<std::string> tags;
  std::vector<PeerMessage> msgs;
};

// The NEGOTIATE body text (NUL-terminated by the packet's trailing word).
std::vector<uint8_t> encodeNegotiate(const Negotiation &n);
// False when the text does not have the expected items.
bool parseNegotiate(const std::vector<uint8_t> &body, Negotiation *out);

}  // namespace debughost
