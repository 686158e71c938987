#include "util/ut_bytebuffer.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_string.h"

namespace {

// Offsets are 32-bit, so a block never exceeds this.
constexpr size_t kMaxSize = 0xFFFFFFFFu;

inline size_t align_to(size_t pos, size_t alignment) { return (pos + alignment - 1) & ~(alignment - 1); }

// The fill bytes [from, to) before an aligned value, at most three: stored one by one, as a call
// to memset costs more than the bytes.
inline void zero_fill(uint8_t *base, size_t from, size_t to) {
  for (; from < to; ++from)
    base[from] = 0;
}

// Alignment of an array element of the given size.
inline size_t element_alignment(uint32_t size) { return size == 2 ? 2 : (size == 4 || size == 8) ? 4 : 1; }

inline uint32_t load32(const void *p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

inline void store32(void *p, uint32_t v) { memcpy(p, &v, 4); }

}  // namespace

// ---- construction and positions ----

UTByteBuffer::UTByteBuffer(int capacity) : UTByteBuffer() {
  if (capacity <= 0)
    return;
  base = gen_new_array<uint8_t>(static_cast<size_t>(capacity));
  cursor = writeEnd = base;
  capacityEnd = base + capacity;
}

UTByteBuffer::UTByteBuffer(const void *bytes, int n) : UTByteBuffer() {
  size_t length = n > 0 ? static_cast<size_t>(n) : 0;
  base = static_cast<uint8_t *>(gen_memdup(bytes, length));
  if (base) {
    cursor = base;
    writeEnd = capacityEnd = base + length;
  }
}

UTByteBuffer::~UTByteBuffer() {
  if (base)
    freeBlock();
}

void UTByteBuffer::setPointers(size_t read, size_t write) {
  if (!base)
    return;
  cursor = base + read;
  writeEnd = base + write;
}

void UTByteBuffer::freeBlock() { gen_free_fn(base); }

uint8_t *UTByteBuffer::grow(size_t need) {
  size_t current = size();
  size_t read = readPos(), write = used();
  size_t grown;
  if (__builtin_mul_overflow(current, 2, &grown) ||
      __builtin_add_overflow(grown, current ? need : need + 14, &grown) || grown > kMaxSize) {
    gen_out_of_memory(grown);
    return writeEnd;
  }
  base = static_cast<uint8_t *>(gen_realloc_fn(base, static_cast<ptrdiff_t>(grown)));
  memset(base + current, 0, grown - current);
  capacityEnd = base + grown;
  setPointers(read, write);
  return writeEnd;
}

void UTByteBuffer::ensure(size_t room) {
  if (static_cast<size_t>(capacityEnd - writeEnd) < room)
    grow(room);
}

uint32_t UTByteBuffer::setReadPos(uint32_t offset) {
  uint32_t previous = readPos();
  if (offset > size())
    cursor = writeEnd;
  else if (base)
    cursor = base + offset;
  return previous;
}

uint32_t UTByteBuffer::setWritePos(uint32_t offset) {
  uint32_t previous = writePos();
  if (offset > size())
    grow(offset - size());
  if (base)
    writeEnd = base + offset;
  return previous;
}

uint32_t UTByteBuffer::skip(int n) {
  uint32_t previous = readPos();
  int64_t target = static_cast<int64_t>(previous) + n;
  if (target < 0)
    target = 0;
  if (target > static_cast<int64_t>(used()))
    target = static_cast<int64_t>(used());
  if (base)
    cursor = base + target;
  return previous;
}

void UTByteBuffer::limitReadable(uint32_t n) {
  size_t end = static_cast<size_t>(readPos()) + n;
  if (base)
    writeEnd = base + (end < size() ? end : size());
}

void UTByteBuffer::setReadPosFromEnd(uint32_t n) {
  if (base)
    cursor = base + (n < used() ? used() - n : 0);
}

uint32_t UTByteBuffer::compact() {
  if (!base)
    return 0;
  size_t consumed = readPos() < used() ? readPos() : used();
  if (consumed == 0)
    return 0;
  size_t read = readPos(), write = used();
  memmove(base, base + consumed, size() - consumed);
  memset(base + size() - consumed, 0, consumed);  // keep the unwritten tail zero
  setPointers(read - consumed, write - consumed);
  return static_cast<uint32_t>(consumed);
}

// ---- writers ----

void UTByteBuffer::storeAt(size_t position, const void *bytes, size_t n) {
  memmove(base + position, bytes, n);
  writeEnd = base + position + n;
}

// Offset of a source that lies inside this buffer's block (growing moves it), else SIZE_MAX.
size_t UTByteBuffer::insideOffset(const void *source) const {
  uintptr_t at = reinterpret_cast<uintptr_t>(source), start = reinterpret_cast<uintptr_t>(base);
  return base && at >= start && at < reinterpret_cast<uintptr_t>(capacityEnd) ? at - start : SIZE_MAX;
}

const uint8_t *UTByteBuffer::rebased(const void *source, size_t inside) const {
  return inside == SIZE_MAX ? static_cast<const uint8_t *>(source) : base + inside;
}

void UTByteBuffer::putBytes(const char *text) {
  if (text)
    putBytes(text, strlen(text));
}

void UTByteBuffer::putBytes(const void *bytes, size_t n) {
  if (!bytes || !n)
    return;
  size_t inside = insideOffset(bytes);
  ensure(n);
  storeAt(used(), rebased(bytes, inside), n);
}

void UTByteBuffer::putString(const char *text) {
  if (!text) {
    putU32(0);
    return;
  }
  size_t n = strlen(text) + 1;
  if (n > kMaxSize) {
    gen_out_of_memory(n);
    return;  // a replaced exit hook returned: nothing is written
  }
  size_t inside = insideOffset(text);
  putU32(static_cast<uint32_t>(n));
  ensure(n);
  storeAt(used(), rebased(text, inside), n);
}

void UTByteBuffer::putArray(const void *data, uint32_t count, uint32_t elementSize) {
  // The common case first: 1, 2 or 4-byte elements that fit in the block as it is, so a source
  // inside the block stays where it is.
  if (data && count && !lowWordFirst && (elementSize == 1 || elementSize == 2 || elementSize == 4)) {
    uint64_t total = static_cast<uint64_t>(count) * elementSize;
    if (base && elementSize - 1 + total <= static_cast<size_t>(capacityEnd - writeEnd)) {
      size_t from = used(), pos = align_to(from, elementSize);
      memmove(base + pos, data, static_cast<size_t>(total));
      zero_fill(base, from, pos);  // after the move: the source may lie in the block
      writeEnd = base + pos + total;
      return;
    }
  }
  size_t inside = insideOffset(data);
  if (lowWordFirst)
    putU8(static_cast<uint8_t>(elementSize));
  size_t total = gen_checked_product(count, elementSize);
  ensure((elementSize ? elementSize - 1 : 0) + total);
  size_t from = used(), pos = align_to(from, element_alignment(elementSize));
  uint8_t *at = base ? base + pos : nullptr;
  if (base)
    zero_fill(base, from, pos);  // the source, when in the block, lies before it
  if (total == 0) {
    if (base)
      writeEnd = at;
    return;
  }
  // Storing is converting to the same size: 8-byte elements get their words in wire order and
  // elements of other sizes than 1, 2, 4 and 8 become zeros.
  if (data)
    convertElements(at, elementSize, rebased(data, inside), elementSize, count, lowWordFirst);
  else
    memset(at, 0, total);
  writeEnd = base + pos + total;
}

void UTByteBuffer::putCountedArray(const void *data, uint32_t count, uint32_t elementSize) {
  putU32(count);
  putArray(data, count, elementSize);
}

uint32_t UTByteBuffer::putU32At(uint32_t *offset, uint32_t value) {
  size_t pos = align_to(*offset, 4);
  if (pos + 4 > size())
    grow(pos + 4 - size());
  store32(base + pos, value);
  *offset = static_cast<uint32_t>(pos + 4);
  return *offset;
}

uint32_t UTByteBuffer::putU64At(uint32_t *offset, uint32_t low, uint32_t high) {
  putU32At(offset, lowWordFirst ? low : high);
  return putU32At(offset, lowWordFirst ? high : low);
}

uint32_t UTByteBuffer::putArrayAt(uint32_t *offset, const void *data, uint32_t count, uint32_t elementSize) {
  uint32_t saved = setWritePos(*offset);
  putArray(data, count, elementSize);
  *offset = writePos();
  setWritePos(saved);
  return *offset;
}

// ---- offset-based readers ----

uint8_t UTByteBuffer::readU8(size_t &pos) const {
  if (pos < used())
    return base[pos++];
  pos = used();
  return 0;
}

uint16_t UTByteBuffer::readU16(size_t &pos) const {
  size_t p = align_to(pos, 2);
  if (p + 2 <= used()) {
    uint16_t v;
    memcpy(&v, base + p, 2);
    pos = p + 2;
    return v;
  }
  uint16_t v = p + 1 == used() ? base[p] : 0;
  pos = used();
  return v;
}

uint32_t UTByteBuffer::readU32(size_t &pos) const {
  size_t p = align_to(pos, 4);
  if (p + 4 <= used()) {
    pos = p + 4;
    return load32(base + p);
  }
  uint32_t v = 0;
  if (p + 2 == used()) {
    uint16_t half;
    memcpy(&half, base + p, 2);
    v = half;
  } else if (p + 1 == used()) {
    v = base[p];
  }
  pos = used();
  return v;
}

uint64_t UTByteBuffer::readU64(size_t &pos) const {
  uint32_t a = readU32(pos), b = readU32(pos);
  uint32_t low = lowWordFirst ? a : b, high = lowWordFirst ? b : a;
  return static_cast<uint64_t>(high) << 32 | low;
}

const char *UTByteBuffer::readCounted(size_t &pos, uint32_t &length) const {
  length = readU32(pos);
  if (length == 0)
    return nullptr;
  if (pos <= used() && length <= used() - pos) {
    const char *bytes = reinterpret_cast<const char *>(base + pos);
    pos += length;
    return bytes;
  }
  pos = used();
  return nullptr;
}

// A new block of length + 1 bytes, so the copy is terminated whatever the stored bytes hold.
char *UTByteBuffer::readStringCopy(size_t &pos) const {
  uint32_t length;
  const char *bytes = readCounted(pos, length);
  if (!bytes)
    return nullptr;
  char *copy = gen_new_array<char>(static_cast<size_t>(length) + 1);
  memcpy(copy, bytes, length);
  return copy;
}

// Only a string whose NUL lies within its counted bytes can be read in place.
const char *UTByteBuffer::readStringInPlace(size_t &pos) const {
  uint32_t length;
  const char *bytes = readCounted(pos, length);
  return bytes && memchr(bytes, 0, length) ? bytes : nullptr;
}

uint32_t UTByteBuffer::readSourceSize(size_t &pos, uint32_t elementSize) const {
  return lowWordFirst ? readU8(pos) : elementSize;
}

void UTByteBuffer::readElements(size_t &pos, void *destination, uint32_t count, uint32_t destinationSize,
                                uint32_t sourceSize) const {
  size_t p = align_to(pos, element_alignment(sourceSize));
  uint64_t total = static_cast<uint64_t>(count) * sourceSize;
  size_t available = p < used() ? used() - p : 0;
  if (p <= used() && total <= available) {
    convertElements(destination, destinationSize, base + p, sourceSize, count, lowWordFirst);
    pos = p + total;
    return;
  }
  uint32_t whole = sourceSize ? static_cast<uint32_t>(available / sourceSize) : 0;
  if (whole > count)
    whole = count;
  if (whole)
    convertElements(destination, destinationSize, base + p, sourceSize, whole, lowWordFirst);
  size_t done = static_cast<size_t>(whole) * destinationSize;
  size_t all = static_cast<size_t>(count) * destinationSize;
  if (all > done)
    memset(static_cast<uint8_t *>(destination) + done, 0, all - done);
  pos = used();
}

void UTByteBuffer::readArray(size_t &pos, void *destination, uint32_t count, uint32_t elementSize) const {
  uint32_t sourceSize = readSourceSize(pos, elementSize);
  readElements(pos, destination, count, elementSize, sourceSize);
}

void *UTByteBuffer::readCountedArray(size_t &pos, uint32_t *count, uint32_t elementSize) const {
  uint32_t wanted = readU32(pos);
  uint32_t sourceSize = readSourceSize(pos, elementSize);
  // Cap the count by the elements present, so a count from a peer cannot force an allocation
  // beyond the message.
  size_t p = align_to(pos, element_alignment(sourceSize));
  size_t available = p < used() ? used() - p : 0;
  uint64_t present = sourceSize ? available / sourceSize : 0;
  uint32_t n = wanted <= present ? wanted : static_cast<uint32_t>(present);
  void *array = n ? gen_calloc_fn(n, elementSize ? elementSize : 1) : nullptr;
  readElements(pos, array, n, elementSize, sourceSize);
  if (n < wanted)
    pos = used();
  if (count)
    *count = n;
  return array;
}

// ---- readers at the cursor ----

#define UT_AT_CURSOR(expression)                                                                             \
  size_t pos = readPos();                                                                                    \
  auto result = (expression);                                                                                \
  if (base)                                                                                                  \
    cursor = base + pos;                                                                                     \
  return result

uint8_t UTByteBuffer::getU8() { UT_AT_CURSOR(readU8(pos)); }
uint16_t UTByteBuffer::getU16Short() { UT_AT_CURSOR(readU16(pos)); }
uint32_t UTByteBuffer::getU32Short() { UT_AT_CURSOR(readU32(pos)); }
uint64_t UTByteBuffer::getU64Short() { UT_AT_CURSOR(readU64(pos)); }
// The common case first: elements of 1, 2 or 4 bytes stored at their own size, all present.
// They follow the count word without filler, so one copy takes them all.
void *UTByteBuffer::getCountedArray(uint32_t *count, uint32_t elementSize) {
  size_t at = align_to(readPos(), 4);
  if (base && !lowWordFirst && (elementSize == 1 || elementSize == 2 || elementSize == 4) &&
      at + 4 <= used()) {
    uint32_t wanted = load32(base + at);
    uint64_t total = static_cast<uint64_t>(wanted) * elementSize;
    if (wanted && total <= used() - (at + 4)) {
      void *array = gen_calloc_fn(wanted, elementSize);
      if (array)
        memcpy(array, base + at + 4, static_cast<size_t>(total));
      cursor = base + at + 4 + total;
      if (count)
        *count = wanted;
      return array;
    }
  }
  UT_AT_CURSOR(readCountedArray(pos, count, elementSize));
}

float UTByteBuffer::getFloat() {
  uint32_t bits = getU32();
  float value;
  memcpy(&value, &bits, 4);
  return value;
}

double UTByteBuffer::getDouble() {
  uint64_t bits = getU64();
  double value;
  memcpy(&value, &bits, 8);
  return value;
}

char *UTByteBuffer::getString() { UT_AT_CURSOR(readStringCopy(pos)); }
const char *UTByteBuffer::getStringInPlace() { UT_AT_CURSOR(readStringInPlace(pos)); }

void UTByteBuffer::getArray(void *destination, uint32_t count, uint32_t elementSize) {
  size_t pos = readPos();
  readArray(pos, destination, count, elementSize);
  if (base)
    cursor = base + pos;
}

#undef UT_AT_CURSOR

char *UTByteBuffer::readLine(bool final) {
  size_t pos = readPos();
  size_t end = used();
  if (pos >= end)
    return nullptr;
  for (size_t i = pos; i < end; ++i) {
    if (base[i] == '\n' || base[i] == '\0') {
      char *line = gen_strndup(reinterpret_cast<const char *>(base + pos), i - pos);
      cursor = base + i + 1;
      return line;
    }
  }
  if (!final)
    return nullptr;
  char *line = gen_strndup(reinterpret_cast<const char *>(base + pos), end - pos);
  cursor = writeEnd;
  return line;
}

// ---- readers at an offset ----

#define UT_AT_OFFSET(expression)                                                                             \
  size_t pos = *offset;                                                                                      \
  auto result = (expression);                                                                                \
  *offset = static_cast<uint32_t>(pos);                                                                      \
  return result

uint8_t UTByteBuffer::getU8At(uint32_t *offset) const { UT_AT_OFFSET(readU8(pos)); }
uint16_t UTByteBuffer::getU16At(uint32_t *offset) const { UT_AT_OFFSET(readU16(pos)); }
uint32_t UTByteBuffer::getU32At(uint32_t *offset) const { UT_AT_OFFSET(readU32(pos)); }
uint64_t UTByteBuffer::getU64At(uint32_t *offset) const { UT_AT_OFFSET(readU64(pos)); }
void *UTByteBuffer::getCountedArrayAt(uint32_t *offset, uint32_t *count, uint32_t elementSize) const {
  UT_AT_OFFSET(readCountedArray(pos, count, elementSize));
}

float UTByteBuffer::getFloatAt(uint32_t *offset) const {
  uint32_t bits = getU32At(offset);
  float value;
  memcpy(&value, &bits, 4);
  return value;
}

double UTByteBuffer::getDoubleAt(uint32_t *offset) const {
  uint64_t bits = getU64At(offset);
  double value;
  memcpy(&value, &bits, 8);
  return value;
}

char *UTByteBuffer::getStringAt(uint32_t *offset) const { UT_AT_OFFSET(readStringCopy(pos)); }
const char *UTByteBuffer::getStringInPlaceAt(uint32_t *offset) const { UT_AT_OFFSET(readStringInPlace(pos)); }

void UTByteBuffer::getArrayAt(uint32_t *offset, void *destination, uint32_t count,
                              uint32_t elementSize) const {
  size_t pos = *offset;
  readArray(pos, destination, count, elementSize);
  *offset = static_cast<uint32_t>(pos);
}

#undef UT_AT_OFFSET

// ---- element conversion ----

void UTByteBuffer::convertElements(void *destination, uint32_t destinationSize, const void *source,
                                   uint32_t sourceSize, uint32_t count, bool lowWordFirst) {
  uint8_t *to = static_cast<uint8_t *>(destination);
  const uint8_t *from = static_cast<const uint8_t *>(source);
  if (!to || count == 0)
    return;
  size_t all = static_cast<size_t>(count) * destinationSize;
  bool small = [](uint32_t s) { return s == 1 || s == 2 || s == 4; }(destinationSize);
  if (destinationSize == sourceSize) {
    if (small) {
      memmove(to, from, all);  // a writer's source may lie in its own block
    } else if (destinationSize == 8) {
      for (uint32_t i = 0; i < count; ++i, from += 8, to += 8) {
        uint32_t w0 = load32(from), w1 = load32(from + 4);
        store32(to, lowWordFirst ? w0 : w1);
        store32(to + 4, lowWordFirst ? w1 : w0);
      }
    } else {
      memset(to, 0, all);
    }
    return;
  }
  memset(to, 0, all);
  if (destinationSize > sourceSize) {
    // Zero-extended: the source element fills the first bytes of its slot.
    if (sourceSize == 1 || sourceSize == 2 || sourceSize == 4)
      for (uint32_t i = 0; i < count; ++i)
        memcpy(to + static_cast<size_t>(i) * destinationSize, from + static_cast<size_t>(i) * sourceSize,
               sourceSize);
  } else if (small) {
    // Narrowed: the low part (first bytes) of each source element.
    for (uint32_t i = 0; i < count; ++i)
      memcpy(to + static_cast<size_t>(i) * destinationSize, from + static_cast<size_t>(i) * sourceSize,
             destinationSize);
  }
}

// ---- text ----

uint32_t UTByteBuffer::appendText(const void *bytes, uint32_t n) {
  uint32_t start = writePos();
  if (n && bytes) {
    ensure(n);
    storeAt(used(), bytes, n);
  }
  return crlfToLf(start);
}

uint32_t UTByteBuffer::crlfToLf(uint32_t offset) {
  size_t end = used();
  if (offset > end)
    return static_cast<uint32_t>(end);
  size_t r = offset, w = offset;
  bool held = false;
  if (pendingCR && offset > 0) {
    // The CR written at the end of the previous chunk is taken back and rewritten.
    held = true;
    w = offset - 1;
  }
  pendingCR = 0;
  // The read cursor moves with the text it stands in front of.
  size_t cursorAt = base ? static_cast<size_t>(cursor - base) : 0;
  size_t newCursor = cursorAt;
  for (; r < end; ++r) {
    if (r == cursorAt && cursorAt > offset)
      newCursor = w;
    uint8_t c = base[r];
    if (held) {
      if (c == '\n') {
        base[w++] = '\n';
        held = false;
      } else if (c == '\r') {
        base[w++] = '\r';
      } else {
        base[w++] = '\r';
        base[w++] = c;
        held = false;
      }
    } else if (c == '\r') {
      held = true;
    } else {
      base[w++] = c;
    }
  }
  if (held) {
    base[w++] = '\r';
    pendingCR = 1;
  }
  if (w < end)
    memset(base + w, 0, end - w);
  if (cursorAt >= end && cursorAt > offset)
    newCursor = w;
  if (base) {
    writeEnd = base + w;
    cursor = base + (newCursor < w ? newCursor : w);
  }
  return static_cast<uint32_t>(w);
}

uint32_t UTByteBuffer::toCrlf(uint32_t offset) {
  size_t end = used();
  if (offset >= end)
    return static_cast<uint32_t>(end);
  size_t lfs = 0;
  for (size_t i = offset; i < end; ++i)
    lfs += base[i] == '\n';
  if (!lfs)
    return static_cast<uint32_t>(end);
  ensure(lfs);
  size_t w = end + lfs;
  for (size_t r = end; r > offset;) {
    uint8_t c = base[--r];
    base[--w] = c;
    if (c == '\n')
      base[--w] = '\r';
  }
  writeEnd = base + end + lfs;
  return static_cast<uint32_t>(end + lfs);
}
