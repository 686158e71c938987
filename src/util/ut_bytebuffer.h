// Growable byte buffer: naturally aligned typed values appended at the write end and read back
// at a read cursor (the layout of STP message bodies), plus CR LF conversion and a line reader
// for collected child output.
//
// Layout rules, all positions counted from the start of the block:
// - 16-bit values start at even positions; 32-bit values, each 32-bit word of a 64-bit value
//   and each element of an array of 4- or 8-byte elements at positions divisible by 4; bytes,
//   string characters and 1-byte arrays are not aligned. Skipped fill bytes read as zero.
// - 64-bit values are two 32-bit words, high word first unless lowWordFirst is set.
// - A counted string is a 32-bit length including the NUL, then the bytes; NULL is length 0.
// - With lowWordFirst set, an array is preceded by one byte holding its element size, and the
//   reader converts elements to the size it asks for.
// - A read past the written data yields 0 (or the one or two bytes that remain), NULL or zeros
//   and leaves the read position at the write end.
#pragma once
#include <stddef.h>
#include <stdint.h>

class UTByteBuffer {
public:
  uint8_t lowWordFirst;
  uint8_t pendingCR;  // the converted text ends in a CR waiting for the next chunk

  UTByteBuffer()
      : lowWordFirst(0), pendingCR(0), base(nullptr), cursor(nullptr), writeEnd(nullptr),
        capacityEnd(nullptr) {}
  explicit UTByteBuffer(int capacity);
  UTByteBuffer(const void *bytes, int n);
  virtual ~UTByteBuffer();
  UTByteBuffer(const UTByteBuffer &) = delete;
  UTByteBuffer &operator=(const UTByteBuffer &) = delete;

  // Inline: the STP field finder calls these several times per field.
  uint32_t readPos() const { return static_cast<uint32_t>(cursor - base); }
  uint32_t writePos() const { return static_cast<uint32_t>(used()); }
  uint32_t capacity() const { return static_cast<uint32_t>(size()); }
  // Bytes from the cursor to the write end.
  uint32_t readable() const { return cursor < writeEnd ? static_cast<uint32_t>(writeEnd - cursor) : 0; }
  // The block (null while there is none) and the byte at the read cursor; valid until the
  // buffer next grows.
  uint8_t *data() { return base; }
  const uint8_t *data() const { return base; }
  const uint8_t *readPtr() const { return cursor; }

  // Takes ownership of `block` (allocated through gen_calloc_fn, `capacity` bytes, the first
  // `size` of them written) in place of the current block; the read cursor at offset 0.
  void adopt(uint8_t *block, uint32_t size, uint32_t capacity) {
    if (base)
      freeBlock();
    base = cursor = block;
    writeEnd = block ? block + size : nullptr;
    capacityEnd = block ? block + capacity : nullptr;
  }
  // Gives the block up to the caller (null when there is none), leaving the buffer empty.
  uint8_t *release() {
    uint8_t *block = base;
    base = cursor = writeEnd = capacityEnd = nullptr;
    return block;
  }
  // Read cursor at `offset`, clamped to the write end.
  void setCursor(size_t offset) {
    if (base)
      cursor = base + (offset < used() ? offset : used());
  }
  // Write end (the readable end) at `offset`, clamped to the capacity; the cursor follows when
  // it lies beyond. Used to narrow reading to one field of a received packet.
  void setReadableEnd(size_t offset) {
    if (!base)
      return;
    writeEnd = base + (offset < size() ? offset : size());
    if (cursor > writeEnd)
      cursor = writeEnd;
  }

  uint8_t *grow(size_t need);  // returns the new write end
  uint32_t setReadPos(uint32_t offset);
  uint32_t setWritePos(uint32_t offset);
  uint32_t skip(int n);
  void limitReadable(uint32_t n);
  void setReadPosFromEnd(uint32_t n);
  uint32_t compact();

  // Writers.
  // Inline: every STP tag, length word and scalar value comes here.
  void putU8(uint8_t value) {
    if (capacityEnd == writeEnd)
      grow(1);
    *writeEnd++ = value;
  }
  // The fill bytes a writer skips are zeroed, so that they read as zero whatever the block held.
  void putU16(uint16_t value) {
    if (static_cast<size_t>(capacityEnd - writeEnd) < 3)
      grow(3);
    *writeEnd = 0;
    size_t pos = (used() + 1) & ~static_cast<size_t>(1);
    __builtin_memcpy(base + pos, &value, 2);
    writeEnd = base + pos + 2;
  }
  // Four zero bytes at the write end first: the filler before the word.
  void putU32(uint32_t value) {
    if (static_cast<size_t>(capacityEnd - writeEnd) < 7)
      grow(7);
    const uint32_t zero = 0;
    __builtin_memcpy(writeEnd, &zero, 4);
    size_t pos = (used() + 3) & ~static_cast<size_t>(3);
    __builtin_memcpy(base + pos, &value, 4);
    writeEnd = base + pos + 4;
  }
  void putU32Value(uint32_t value) { putU32(value); }
  void putU32ZeroFilled(uint32_t value) { putU32(value); }
  void putU64(uint32_t low, uint32_t high) {
    putU32(lowWordFirst ? low : high);
    putU32(lowWordFirst ? high : low);
  }
  void putU64Value(uint64_t value) {
    putU64(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32));
  }
  void putFloat(float value) {
    uint32_t bits;
    __builtin_memcpy(&bits, &value, 4);
    putU32(bits);
  }
  void putDouble(double value) {
    uint64_t bits;
    __builtin_memcpy(&bits, &value, 8);
    putU64Value(bits);
  }
  void putBytes(const char *text);
  void putBytes(const void *bytes, size_t n);  // n bytes as they are, unaligned
  void putString(const char *text);
  void putArray(const void *data, uint32_t count, uint32_t elementSize);
  void putCountedArray(const void *data, uint32_t count, uint32_t elementSize);
  uint32_t putU32At(uint32_t *offset, uint32_t value);
  uint32_t putU64At(uint32_t *offset, uint32_t low, uint32_t high);
  uint32_t putArrayAt(uint32_t *offset, const void *data, uint32_t count, uint32_t elementSize);

  // Readers at the cursor.
  uint8_t getU8();
  // Inline when the whole value is there; a short read goes the general way.
  uint16_t getU16() {
    size_t pos = (static_cast<size_t>(cursor - base) + 1) & ~static_cast<size_t>(1);
    if (base && pos + 2 <= used()) {
      uint16_t v;
      __builtin_memcpy(&v, base + pos, 2);
      cursor = base + pos + 2;
      return v;
    }
    return getU16Short();
  }
  uint32_t getU32() {
    size_t pos = (static_cast<size_t>(cursor - base) + 3) & ~static_cast<size_t>(3);
    if (base && pos + 4 <= used()) {
      uint32_t v;
      __builtin_memcpy(&v, base + pos, 4);
      cursor = base + pos + 4;
      return v;
    }
    return getU32Short();
  }
  uint64_t getU64() {
    size_t pos = (static_cast<size_t>(cursor - base) + 3) & ~static_cast<size_t>(3);
    if (base && pos + 8 <= used()) {
      uint32_t w[2];
      __builtin_memcpy(w, base + pos, 8);
      cursor = base + pos + 8;
      return lowWordFirst ? static_cast<uint64_t>(w[1]) << 32 | w[0]
                          : static_cast<uint64_t>(w[0]) << 32 | w[1];
    }
    return getU64Short();
  }
  float getFloat();
  double getDouble();
  // A new NUL-terminated block owned by the caller (free with gen_free_fn); NULL for length 0
  // or when the bytes are not all there.
  char *getString();
  // A pointer into the buffer; NULL as for getString, and also when the counted bytes hold no NUL.
  const char *getStringInPlace();
  void getArray(void *destination, uint32_t count, uint32_t elementSize);
  // A new zero-filled array owned by the caller. The count is capped by the elements present.
  void *getCountedArray(uint32_t *count, uint32_t elementSize);
  // The next line without its LF (or NUL) terminator, owned by the caller; NULL while the line
  // is incomplete, unless `final` is set and bytes remain.
  char *readLine(bool final);

  // Readers at an offset (the cursor is left alone; a short read sets the offset to the write end).
  uint8_t getU8At(uint32_t *offset) const;
  uint16_t getU16At(uint32_t *offset) const;
  uint32_t getU32At(uint32_t *offset) const;
  uint64_t getU64At(uint32_t *offset) const;
  float getFloatAt(uint32_t *offset) const;
  double getDoubleAt(uint32_t *offset) const;
  char *getStringAt(uint32_t *offset) const;
  const char *getStringInPlaceAt(uint32_t *offset) const;
  void getArrayAt(uint32_t *offset, void *destination, uint32_t count, uint32_t elementSize) const;
  void *getCountedArrayAt(uint32_t *offset, uint32_t *count, uint32_t elementSize) const;

  // Text: CR LF to LF for appended chunks (a pair split between chunks too), and back.
  uint32_t appendText(const void *bytes, uint32_t n);
  uint32_t crlfToLf(uint32_t offset);
  uint32_t toCrlf(uint32_t offset);

  static void convertElements(void *destination, uint32_t destinationSize, const void *source,
                              uint32_t sourceSize, uint32_t count, bool lowWordFirst);

private:
  uint8_t *base;         // start of the block (null while there is none)
  uint8_t *cursor;       // read cursor
  uint8_t *writeEnd;     // one past the last written byte
  uint8_t *capacityEnd;  // one past the last byte of the block

  size_t used() const { return static_cast<size_t>(writeEnd - base); }
  void freeBlock();  // through gen_free_fn
  size_t size() const { return static_cast<size_t>(capacityEnd - base); }
  void ensure(size_t room);
  void setPointers(size_t read, size_t write);
  void storeAt(size_t position, const void *bytes, size_t n);
  size_t insideOffset(const void *source) const;
  const uint8_t *rebased(const void *source, size_t inside) const;

  uint16_t getU16Short();
  uint32_t getU32Short();
  uint64_t getU64Short();
  // Offset-based readers shared by the cursor and the offset forms.
  uint8_t readU8(size_t &pos) const;
  uint16_t readU16(size_t &pos) const;
  uint32_t readU32(size_t &pos) const;
  uint64_t readU64(size_t &pos) const;
  const char *readCounted(size_t &pos, uint32_t &length) const;
  uint32_t readSourceSize(size_t &pos, uint32_t elementSize) const;
  void readElements(size_t &pos, void *destination, uint32_t count, uint32_t destinationSize,
                    uint32_t sourceSize) const;
  void readArray(size_t &pos, void *destination, uint32_t count, uint32_t elementSize) const;
  void *readCountedArray(size_t &pos, uint32_t *count, uint32_t elementSize) const;
  char *readStringCopy(size_t &pos) const;
  const char *readStringInPlace(size_t &pos) const;
};
