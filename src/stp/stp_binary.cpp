// Binary field codec of STPMessage bodies, on the typed put and get primitives of UTByteBuffer
// (host order, which is the wire's little-endian order). Tags and length words are written with
// their alignment filler zeroed and read only when whole.
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_string.h"
#include "stp/stp_message.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "STP values are stored in host order, which must be the wire's little-endian order");

namespace {

inline size_t align4(size_t offset) { return (offset + 3) & ~static_cast<size_t>(3); }

// The word at the next aligned offset before `end`; false (pos at end) when no whole word is left.
inline bool next_word(const uint8_t *p, size_t &pos, size_t end, uint32_t *value) {
  size_t at = align4(pos);
  if (at > end || end - at < 4) {
    pos = end;
    *value = 0;
    return false;
  }
  *value = stp_load_le32(p + at);
  pos = at + 4;
  return true;
}

}  // namespace

// ---- primitives ----

// The next word at an aligned read position; false (the cursor at the readable end) when the
// readable data cannot supply a whole word.
bool STPMessage::takeWord(uint32_t *value) {
  size_t at = align4(buffer.readPos());
  size_t end = buffer.writePos();
  if (!buffer.data() || at > end || end - at < 4) {
    buffer.setCursor(end);
    *value = 0;
    return false;
  }
  *value = stp_load_le32(buffer.data() + at);
  buffer.setCursor(at + 4);
  return true;
}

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

void STPMessage::putCountedArray(int32_t fieldId, const void *elements, uint32_t count, uint32_t elementSize) {
  uint32_t start = beginArray(fieldId);
  putWord(count);
  buffer.putArray(elements, count, elementSize);
  endArray(start);
}

// ---- lookup ----

// Works on local offsets and sets the buffer's cursor and readable end once, at the end.
uint32_t STPMessage::findField(int32_t fieldId) {
  // A message being built has no search range; its body is left alone.
  const uint8_t *p = buffer.data();
  if (!p || readEnd == 0)
    return 0;
  size_t pos = buffer.readPos();
  bool inOrder = pos == readStart;
  size_t end = readEnd < buffer.capacity() ? readEnd : buffer.capacity();
  if (!inOrder)
    pos = readStart;
  if (pos > end)
    pos = end;
  uint32_t tag = 0;
  size_t fieldEnd = pos;
  while (fieldId != -1) {
    if (!next_word(p, pos, end, &tag) || tag == 0) {
      tag = 0;
      fieldEnd = pos;
      break;
    }
    uint64_t size = tag & 0xF;
    if (size == 0) {
      uint32_t word;
      if (!next_word(p, pos, end, &word)) {
        tag = 0;
        fieldEnd = pos;
        break;
      }
      size = word;
    }
    if (stp_tag_field(tag) != fieldId) {
      inOrder = false;
      pos = pos + size < end ? static_cast<size_t>(pos + size) : end;
      continue;
    }
    if ((tag & 0xF0) == (STP_TYPE_STRING & 0xF0)) {
      // The counted-string reader starts at the length word.
      pos -= 4;
      size += 4;
    }
    fieldEnd = pos + size < end ? static_cast<size_t>(pos + size) : end;
    if (inOrder)
      readStart = static_cast<uint32_t>(fieldEnd);
    break;
  }
  buffer.setReadableEnd(fieldEnd);
  buffer.setCursor(pos);
  return tag;
}

uint32_t STPMessage::seekField(int32_t fieldId) {
  findField(fieldId);
  return 0;
}

void STPMessage::enterStruct(STPReadRange *saved, int32_t fieldId) {
  bool found = findField(fieldId) != 0;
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
  if (!findField(fieldId))
    return nullptr;
  uint32_t length;
  if (!takeWord(&length) || length == 0)
    return nullptr;
  if (length > buffer.readable()) {
    buffer.setCursor(buffer.writePos());
    return nullptr;
  }
  const char *text = reinterpret_cast<const char *>(buffer.readPtr());
  buffer.setCursor(buffer.readPos() + length);
  // A well-formed string ends in its NUL, which spares the scan.
  return text[length - 1] == '\0' || memchr(text, 0, length) ? text : nullptr;
}

char *STPMessage::getStringCopy(int32_t fieldId) { return gen_strdup(getStringRef(fieldId)); }

uint8_t STPMessage::getU1(int32_t fieldId) { return findField(fieldId) ? buffer.getU8() : 0; }

uint16_t STPMessage::getU2(int32_t fieldId) { return findField(fieldId) ? buffer.getU16() : 0; }

uint32_t STPMessage::getU4(int32_t fieldId) { return findField(fieldId) ? buffer.getU32() : 0; }

uint64_t STPMessage::getU8(int32_t fieldId) { return findField(fieldId) ? buffer.getU64() : 0; }

float STPMessage::getF4(int32_t fieldId) { return findField(fieldId) ? buffer.getFloat() : 0.0f; }

double STPMessage::getF8(int32_t fieldId) { return findField(fieldId) ? buffer.getDouble() : 0.0; }

// The array readers leave the read position at the end of the array's payload.
void STPMessage::endArrayRead() { buffer.setCursor(buffer.writePos()); }

void STPMessage::getArray(int32_t fieldId, void *destination, uint32_t count, uint32_t elementSize) {
  if (!findField(fieldId)) {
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
  if (findField(fieldId)) {
    array = buffer.getCountedArray(&n, elementSize);
    endArrayRead();
  }
  if (count)
    *count = n;
  return array;
}
