// Binary field codec of STPMessage bodies, on the typed put and get primitives of UTByteBuffer
// (host order, which is the wire's little-endian order). Tags and length words are written with
// their alignment filler zeroed and read only when whole.
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_string.h"
#include "stp/stp_field_index_internal.h"
#include "stp/stp_message.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "STP values are stored in host order, which must be the wire's little-endian order");

namespace {

inline size_t align4(size_t offset) { return (offset + 3) & ~static_cast<size_t>(3); }

}  // namespace

// ---- primitives ----

void STPMessage::setReadableEnd(uint64_t offset) {
  uint64_t limit = buffer.capacity();
  buffer.setReadableEnd(static_cast<size_t>(offset < limit ? offset : limit));
}

// ---- writers ----

void STPMessage::putString(int32_t fieldId, const char *text) {
  size_t length = text ? strlen(text) + 1 : 0;
  if (length > 0xFFFFFFFFu) {
    gen_out_of_memory(length);
    return;  // a replaced exit hook returned: the field is left out whole
  }
  putWord(stp_tag(fieldId, STP_TYPE_STRING));
  if (!text) {
    putWord(0);
    return;
  }
  putWord(static_cast<uint32_t>(length));
  buffer.putBytes(text, length);  // the NUL included
}

void STPMessage::putU1(int32_t fieldId, uint8_t value) {
  putWord(stp_tag(fieldId, STP_TYPE_U1));
  buffer.putU8(value);
}

// The values follow their tag word directly, so they need no filler.
void STPMessage::putU2(int32_t fieldId, uint16_t value) {
  putWord(stp_tag(fieldId, STP_TYPE_U2));
  buffer.putU16(value);
}

void STPMessage::putU4(int32_t fieldId, uint32_t value) {
  putWord(stp_tag(fieldId, STP_TYPE_U4));
  buffer.putU32(value);
}

void STPMessage::putU8(int32_t fieldId, uint32_t low, uint32_t high) {
  putWord(stp_tag(fieldId, STP_TYPE_U8));
  buffer.putU64(low, high);
}

void STPMessage::putF4(int32_t fieldId, float value) {
  putWord(stp_tag(fieldId, STP_TYPE_F4));
  buffer.putFloat(value);
}

void STPMessage::putF8(int32_t fieldId, double value) {
  putWord(stp_tag(fieldId, STP_TYPE_F8));
  buffer.putDouble(value);
}

uint32_t STPMessage::beginStruct(int32_t fieldId) {
  putWord(stp_tag(fieldId, STP_TYPE_STRUCT));
  putWord(0);
  return buffer.writePos();
}

uint32_t STPMessage::beginArray(int32_t fieldId) {
  putWord(stp_tag(fieldId, STP_TYPE_ARRAY));
  putWord(0);
  return buffer.writePos();
}

void STPMessage::endStruct(uint32_t payloadStart) {
  uint32_t end = buffer.writePos();
  if (payloadStart < 4 || payloadStart > end)
    return;
  stp_store_le32(buffer.data() + payloadStart - 4, end - payloadStart);
}

void STPMessage::putArray(int32_t fieldId, const void *elements, uint32_t count, uint32_t elementSize) {
  uint32_t start = beginArray(fieldId);
  buffer.putArray(elements, count, elementSize);
  endArray(start);
}

void STPMessage::putCountedArray(int32_t fieldId, const void *elements, uint32_t count,
                                 uint32_t elementSize) {
  uint32_t start = beginArray(fieldId);
  putWord(count);
  buffer.putArray(elements, count, elementSize);
  endArray(start);
}

// ---- lookup ----

namespace {

// Where a lookup leaves the reader, as offsets into the packet: the tag found (0 when absent),
// the read position and the readable end (pos <= end <= the block's size).
struct FieldSpot {
  uint32_t tag;
  size_t pos;
  size_t end;
};

// One field of a list, read from `pos` (the end of the field before, or the start of the range):
// false at the end of the list, *absent then where a lookup that finds nothing leaves the reader.
// A string's payload starts at its length word, which the counted-string reader reads. Offsets
// stay below 2^32 + 4, so the sums cannot wrap.
struct ListField {
  uint32_t tag;
  size_t at;  // the tag word
  size_t payload;
  size_t end;  // also where the next field is looked for
};

inline bool next_field(const uint8_t *p, size_t pos, size_t end, ListField *f, FieldSpot *absent) {
  size_t at = align4(pos);
  if (at + 4 > end) {
    *absent = {0, end, end};
    return false;
  }
  uint32_t tag = stp_load_le32(p + at);
  pos = at + 4;
  if (tag == 0) {
    *absent = {0, pos, pos};
    return false;
  }
  size_t size = tag & 0xF;
  size_t payload = pos;
  if (size == 0) {
    if (pos + 4 > end) {
      *absent = {0, end, end};
      return false;
    }
    size = stp_load_le32(p + pos);
    pos += 4;
    if ((tag & 0xF0) != (STP_TYPE_STRING & 0xF0))
      payload = pos;
  }
  *f = {tag, at, payload, pos + size < end ? pos + size : end};
  return true;
}

// The field as a lookup leaves it; a field found first in its range is consumed.
inline void found_field(STPMessage &m, const FieldSpot &field, bool first, FieldSpot *spot) {
  if (first)
    m.readStart = static_cast<uint32_t>(field.end);
  *spot = field;
}

// A new index of the fields of the range from pos on, each field recorded and linked as the
// walk reads it.
__attribute__((noinline)) STPFieldIndex *index_fields(STPMessage &m, size_t pos, size_t end) {
  if (!m.fieldIndexes)
    m.fieldIndexes = new STPFieldIndexes();
  // Every field but the last takes 8 bytes at least, which bounds the entries.
  STPFieldIndex *index = m.fieldIndexes->fresh(STPFieldIndex::kBinary, end, (end - pos) / 8 + 1);
  STPIndexedField *fields = index->storage();
  STPFieldIndex::DirectTable d = index->directTable();
  const uint8_t *p = m.buffer.data();
  uint32_t n = 0;
  ListField f;
  FieldSpot absent;
  for (; next_field(p, pos, end, &f, &absent); pos = f.end, ++n) {
    uint32_t key = static_cast<uint32_t>(stp_tag_field(f.tag));
    STPIndexedField &e = fields[n];
    e.key = key;
    e.start = static_cast<uint32_t>(f.at);
    e.tag = f.tag;
    e.a = static_cast<uint32_t>(f.payload);
    e.b = static_cast<uint32_t>(f.end);
    STPFieldIndex::link(fields, d, index, n, key);
  }
  index->absentPos = absent.pos;
  index->absentEnd = absent.end;
  index->finish(n, static_cast<uint32_t>(align4(pos)));
  return index;
}

// The lookup through the index, from its entry k; j the entry found.
inline void locate_entry(STPMessage &m, bool inOrder, STPFieldIndex *index, uint32_t k, uint32_t j,
                         FieldSpot *spot) {
  if (j == STPFieldIndex::kNone) {
    *spot = {0, index->absentPos, index->absentEnd};
    return;
  }
  const STPIndexedField &f = (*index)[j];
  bool first = inOrder && j == k;
  if (first)
    index->expect(j + 1);
  found_field(m, {f.tag, f.a, f.b}, first, spot);
}

inline void locate_indexed(STPMessage &m, int32_t fieldId, bool inOrder, STPFieldIndex *index, uint32_t k,
                           FieldSpot *spot) {
  locate_entry(m, inOrder, index, k, index->firstFrom(static_cast<uint32_t>(fieldId), k), spot);
}

// A spot as the searches below return it: in two registers, not through memory. Offsets stay
// within the block, whose size is a 32-bit number.
struct PackedSpot {
  uint32_t tag, pos, end;
};

inline PackedSpot packed(const FieldSpot &spot) {
  return {spot.tag, static_cast<uint32_t>(spot.pos), static_cast<uint32_t>(spot.end)};
}

// The search field by field, through a new index once the walk grows long.
__attribute__((noinline)) PackedSpot locate_walking(STPMessage &m, int32_t fieldId, size_t pos, size_t end,
                                                    bool inOrder) {
  const uint8_t *p = m.buffer.data();
  const size_t start = pos;
  const bool startInOrder = inOrder;
  ListField f;
  FieldSpot absent, spot;
  for (uint32_t passed = 0; next_field(p, pos, end, &f, &absent); pos = f.end, inOrder = false) {
    if (stp_tag_field(f.tag) == fieldId) {
      found_field(m, {f.tag, f.payload, f.end}, inOrder, &spot);
      return packed(spot);
    }
    if (++passed >= stp_field_index_after) {
      locate_indexed(m, fieldId, startInOrder, index_fields(m, start, end), 0, &spot);
      return packed(spot);
    }
  }
  return packed(absent);
}

// The search past the first field of the range through an index of any of the message's
// ranges, else field by field.
__attribute__((noinline)) PackedSpot locate_other(STPMessage &m, int32_t fieldId, size_t pos, size_t end,
                                                  bool inOrder) {
  STPFieldIndex *index;
  if (m.fieldIndexes && (index = m.fieldIndexes->find(STPFieldIndex::kBinary, end, align4(pos)))) {
    FieldSpot spot;
    locate_indexed(m, fieldId, inOrder, index, index->entry(), &spot);
    return packed(spot);
  }
  return locate_walking(m, fieldId, pos, end, inOrder);
}

// The search past the first field of the range: through the index used last when the range is
// its own and the search starts where the last one did. This path makes no call, so that it
// saves no registers: keys that are hashed take the other.
__attribute__((noinline)) PackedSpot locate_further(STPMessage &m, int32_t fieldId, size_t pos, size_t end,
                                                    bool inOrder) {
  STPFieldIndex *index;
  uint32_t key = static_cast<uint32_t>(fieldId);
  if (m.fieldIndexes && (index = m.fieldIndexes->findQuick(STPFieldIndex::kBinary, end, align4(pos))) &&
      index->directKey(key)) {
    uint32_t k = index->entry();
    FieldSpot spot;
    locate_entry(m, inOrder, index, k, index->firstFromDirect(key, k), &spot);
    return packed(spot);
  }
  return locate_other(m, fieldId, pos, end, inOrder);
}

// The search on local offsets, inlined into each reader so that the position stays in registers
// and the buffer is set once. Moves readStart past a field found at the start of the range.
// False, the spot unset, when the message has no search range (a message being built).
//
// `type` is the type the reader expects (0: any). When the first field of the range has it,
// the field's extent follows from the type without waiting for the tag word to be loaded: the
// tag only has to compare equal, which the processor predicts, so in-order reads of expected
// types do not queue behind each other's loads.
__attribute__((always_inline)) inline bool locate(STPMessage &m, int32_t fieldId, uint8_t type,
                                                  FieldSpot *spot) {
  const uint8_t *p = m.buffer.data();
  if (!p || m.readEnd == 0)
    return false;
  size_t capacity = m.buffer.capacity();
  size_t end = m.readEnd < capacity ? m.readEnd : capacity;
  // The search starts at the start of the range wherever the cursor is; a cursor still there
  // means the lookups go in order.
  size_t pos = m.readStart;
  bool inOrder = m.buffer.readPos() == pos;
  if (pos > end)
    pos = end;
  if (type && fieldId != -1) {
    size_t at = align4(pos);
    size_t fixed = type & 0xF;
    if (at + 8 <= end && stp_load_le32(p + at) == stp_tag(fieldId, type)) {
      size_t payload = at + 4, fieldEnd = at + 4 + fixed;
      if (fixed == 0) {
        fieldEnd = at + 8 + stp_load_le32(p + at + 4);
        if (fieldEnd > end)
          fieldEnd = end;
        // The payload follows the length word; the counted-string reader starts at it.
        if ((type & 0xF0) != (STP_TYPE_STRING & 0xF0))
          payload = at + 8;
      }
      if (fieldEnd <= end) {
        if (inOrder)
          m.readStart = static_cast<uint32_t>(fieldEnd);
        *spot = {stp_tag(fieldId, type), payload, fieldEnd};
        return true;
      }
    }
  }
  if (fieldId == -1) {
    *spot = {0, pos, pos};
    return true;
  }
  PackedSpot found = locate_further(m, fieldId, pos, end, inOrder);
  *spot = {found.tag, found.pos, found.end};
  return true;
}

// The buffer's cursor and readable end at the spot.
inline void place(UTByteBuffer &buffer, size_t end, size_t pos) {
  buffer.setReadableEnd(end);
  buffer.setCursor(pos);
}

// findField with the reader's expected type.
__attribute__((always_inline)) inline uint32_t find_typed(STPMessage &m, int32_t fieldId, uint8_t type) {
  FieldSpot spot;
  if (!locate(m, fieldId, type, &spot))
    return 0;
  place(m.buffer, spot.end, spot.pos);
  return spot.tag;
}

// Looks the field up and returns the bytes of its value when the field holds them whole at
// their alignment, the cursor after them. Otherwise null, the reader left where findField
// leaves it and *tag what findField returns, for the buffer's own reader to finish.
template <size_t Size, size_t Alignment, uint8_t Type> __attribute__((always_inline)) inline const uint8_t *
whole_value(STPMessage &m, int32_t fieldId, uint32_t *tag) {
  FieldSpot spot;
  if (!locate(m, fieldId, Type, &spot)) {
    *tag = 0;
    return nullptr;
  }
  *tag = spot.tag;
  size_t at = (spot.pos + Alignment - 1) & ~(Alignment - 1);
  if (spot.tag && at + Size <= spot.end) {
    place(m.buffer, spot.end, at + Size);
    return m.buffer.data() + at;
  }
  place(m.buffer, spot.end, spot.pos);
  return nullptr;
}

// A 32-bit or 64-bit value as the buffer's getU32 and getU64 read it after findField.
template <uint8_t Type> inline uint32_t word_value(STPMessage &m, int32_t fieldId) {
  uint32_t tag;
  if (const uint8_t *v = whole_value<4, 4, Type>(m, fieldId, &tag))
    return stp_load_le32(v);
  return tag ? m.buffer.getU32() : 0;
}

template <uint8_t Type> inline uint64_t double_word_value(STPMessage &m, int32_t fieldId) {
  uint32_t tag;
  if (const uint8_t *v = whole_value<8, 4, Type>(m, fieldId, &tag)) {
    uint64_t first = stp_load_le32(v), second = stp_load_le32(v + 4);
    return m.buffer.lowWordFirst ? second << 32 | first : first << 32 | second;
  }
  return tag ? m.buffer.getU64() : 0;
}

}  // namespace

uint32_t STPMessage::findField(int32_t fieldId) { return find_typed(*this, fieldId, 0); }

uint32_t STPMessage::seekField(int32_t fieldId) {
  findField(fieldId);
  return 0;
}

void STPMessage::enterStruct(STPReadRange *saved, int32_t fieldId) {
  FieldSpot spot;
  bool found = false;
  if (locate(*this, fieldId, STP_TYPE_STRUCT, &spot)) {
    place(buffer, spot.end, spot.pos);
    found = spot.tag != 0;
  }
  saved->readStart = readStart;
  saved->readEnd = readEnd;
  // Found: the payload; absent: the empty range at the read position.
  readStart = buffer.readPos();
  readEnd = found ? buffer.writePos() : readStart;
}

void STPMessage::leaveStruct(const STPReadRange *saved) {
  if (buffer.data()) {
    setReadableEnd(readEnd);
    buffer.setCursor(buffer.writePos());
  }
  readStart = saved->readStart;
  readEnd = saved->readEnd;
}

// ---- getters ----

const char *STPMessage::getStringRef(int32_t fieldId) {
  FieldSpot spot;
  if (!locate(*this, fieldId, STP_TYPE_STRING, &spot))
    return nullptr;
  const char *text = nullptr;
  size_t cursor = spot.end;  // a length word or counted bytes cut short
  size_t at = align4(spot.pos);
  if (spot.tag == 0) {
    cursor = spot.pos;
  } else if (at + 4 <= spot.end) {
    uint32_t length = stp_load_le32(buffer.data() + at);
    at += 4;
    if (length == 0) {
      cursor = at;
    } else if (length <= spot.end - at) {
      text = reinterpret_cast<const char *>(buffer.data() + at);
      cursor = at + length;
      // A well-formed string ends in its NUL, which spares the scan.
      if (text[length - 1] != '\0' && !memchr(text, 0, length))
        text = nullptr;
    }
  }
  place(buffer, spot.end, cursor);
  return text;
}

char *STPMessage::getStringCopy(int32_t fieldId) { return gen_strdup(getStringRef(fieldId)); }

uint8_t STPMessage::getU1(int32_t fieldId) {
  uint32_t tag;
  const uint8_t *v = whole_value<1, 1, STP_TYPE_U1>(*this, fieldId, &tag);
  return v ? *v : 0;  // a byte not there is not there
}

uint16_t STPMessage::getU2(int32_t fieldId) {
  uint32_t tag;
  if (const uint8_t *v = whole_value<2, 2, STP_TYPE_U2>(*this, fieldId, &tag))
    return static_cast<uint16_t>(v[0] | v[1] << 8);
  return tag ? buffer.getU16() : 0;
}

uint32_t STPMessage::getU4(int32_t fieldId) { return word_value<STP_TYPE_U4>(*this, fieldId); }

uint64_t STPMessage::getU8(int32_t fieldId) { return double_word_value<STP_TYPE_U8>(*this, fieldId); }

float STPMessage::getF4(int32_t fieldId) {
  uint32_t bits = word_value<STP_TYPE_F4>(*this, fieldId);
  float value;
  memcpy(&value, &bits, 4);
  return value;
}

double STPMessage::getF8(int32_t fieldId) {
  uint64_t bits = double_word_value<STP_TYPE_F8>(*this, fieldId);
  double value;
  memcpy(&value, &bits, 8);
  return value;
}

// The array readers leave the read position at the end of the array's payload.
void STPMessage::endArrayRead() { buffer.setCursor(buffer.writePos()); }

void STPMessage::getArray(int32_t fieldId, void *destination, uint32_t count, uint32_t elementSize) {
  if (!find_typed(*this, fieldId, STP_TYPE_ARRAY)) {
    if (destination)
      memset(destination, 0, gen_checked_product(count, elementSize));
    return;
  }
  buffer.getArray(destination, count, elementSize);
  endArrayRead();
}

void *STPMessage::getCountedArray(int32_t fieldId, uint32_t elementSize, uint32_t *count) {
  uint32_t n = 0;
  void *array = nullptr;
  FieldSpot spot;
  bool located = locate(*this, fieldId, STP_TYPE_ARRAY, &spot);
  if (located && spot.tag) {
    // The buffer reader's common case, on the spot's offsets rather than through the cursor:
    // elements of 1, 2 or 4 bytes at their own size, all present after the count word.
    const uint8_t *p = buffer.data();
    size_t at = align4(spot.pos);
    uint32_t wanted = at + 4 <= spot.end ? stp_load_le32(p + at) : 0;
    uint64_t total = static_cast<uint64_t>(wanted) * elementSize;
    if (wanted && !buffer.lowWordFirst && (elementSize == 1 || elementSize == 2 || elementSize == 4) &&
        total <= spot.end - (at + 4)) {
      array = gen_calloc_fn(wanted, elementSize);
      if (array)
        memcpy(array, p + at + 4, static_cast<size_t>(total));
      n = wanted;
      place(buffer, spot.end, spot.end);
    } else {
      place(buffer, spot.end, spot.pos);
      array = buffer.getCountedArray(&n, elementSize);
      endArrayRead();
    }
  } else if (located) {
    place(buffer, spot.end, spot.pos);  // absent
  }
  if (count)
    *count = n;
  return array;
}
