// The byte buffer's readers over fuzz-chosen bytes: typed getters, counted strings and arrays,
// the offset forms, lines and CR LF conversion; a string written reads back, and text converted
// in chunks equals text converted whole.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "general/gen_core.h"
#include "util/ut_bytebuffer.h"

namespace {

// Sizes 3 and 0 are no plain integer width. The index range 0-5 in run_one must follow the length
// of this table, and 8 must stay the largest entry, because the destination there is sized for it.
const uint32_t element_sizes[] = {1, 2, 4, 8, 3, 0};

// Reads the last byte through a volatile pointer, so the compiler keeps the read and a block
// shorter than its count says can be detected. With n of 0 the index n - 1 would wrap, hence the
// test.
void touch_block(const void *block, size_t n) {
  if (block && n)
    (void)static_cast<const volatile uint8_t *>(block)[n - 1];
}

void run_one(FuzzedDataProvider &in, UTByteBuffer &b) {
  // Reaches 8 past the written end: with 10 bytes written the offsets run from 0 to 18, so the
  // offset forms also start at and beyond the end.
  uint32_t offset = in.ConsumeIntegralInRange<uint32_t>(0, b.writePos() + 8);
  uint32_t size = element_sizes[in.ConsumeIntegralInRange<size_t>(0, 5)];
  uint32_t count = in.ConsumeIntegralInRange<uint32_t>(0, 64);
  // Room for count elements of the largest size, at most 64 * 8 + 8 = 520 bytes; the extra 8 keep
  // the vector from being empty when count is 0.
  std::vector<uint8_t> destination(static_cast<size_t>(count) * 8 + 8);
  uint32_t got = 0;
  switch (in.ConsumeIntegralInRange<int>(0, 19)) {
    case 0:
      b.getU8();
      break;
    case 1:
      b.getU16();
      break;
    case 2:
      b.getU32();
      break;
    case 3:
      b.getU64();
      break;
    case 4:
      b.getFloat();
      break;
    case 5:
      b.getDouble();
      break;
    case 6:
      gen_free_fn(b.getString());
      break;
    case 7: {
      // Unlike the result of getString, this pointer is not the caller's to free.
      const char *text = b.getStringInPlace();
      if (text)
        (void)strlen(text);
      break;
    }
    case 8:
      b.getArray(destination.data(), count, size);
      break;
    case 9: {
      void *array = b.getCountedArray(&got, size);
      // The cast widens before multiplying: 0x20000000 elements of 8 bytes would wrap to 0 in 32
      // bits.
      touch_block(array, static_cast<size_t>(got) * size);
      gen_free_fn(array);
      break;
    }
    case 10:
      gen_free_fn(b.readLine(in.ConsumeBool()));
      break;
    case 11:
      b.getU32At(&offset);
      break;
    case 12:
      b.getU64At(&offset);
      break;
    case 13:
      b.getU16At(&offset);
      break;
    case 14:
      gen_free_fn(b.getStringAt(&offset));
      break;
    case 15: {
      const char *text = b.getStringInPlaceAt(&offset);
      if (text)
        (void)strlen(text);
      break;
    }
    case 16:
      b.getArrayAt(&offset, destination.data(), count, size);
      break;
    case 17: {
      void *array = b.getCountedArrayAt(&offset, &got, size);
      touch_block(array, static_cast<size_t>(got) * size);
      gen_free_fn(array);
      break;
    }
    case 18:
      b.setReadPos(offset);
      break;
    default:
      b.skip(in.ConsumeIntegralInRange<int>(-16, 16));
      break;
  }
  // Holds after every operation, also one that ran out of data or was given an offset past the
  // end.
  FUZZ_CHECK(b.readPos() <= b.writePos() && b.writePos() <= b.capacity(), "cursor %u, end %u, capacity %u",
             b.readPos(), b.writePos(), b.capacity());
}

// The written bytes, read through the buffer's own reader.
std::string contents(UTByteBuffer &b) {
  std::string bytes(b.writePos(), '\0');
  // Rewinds first, so the result covers all written bytes wherever the cursor stood.
  b.setReadPos(0);
  b.getArray(&bytes[0], b.writePos(), 1);
  return bytes;
}

// Text appended in chunks converts as the whole text does, and converted back to CR LF and again
// to LF it comes back. The conversions run on collected text, before it is read.
void chunked_text(const std::string &text, size_t piece) {
  // piece must be at least 1 or the loop never advances. A small piece can part a CR from its LF:
  // "ab\r\n" in chunks of 3 splits between them.
  UTByteBuffer whole, chunked;
  whole.appendText(text.data(), static_cast<uint32_t>(text.size()));
  for (size_t at = 0; at < text.size(); at += piece) {
    size_t n = text.size() - at < piece ? text.size() - at : piece;
    chunked.appendText(text.data() + at, static_cast<uint32_t>(n));
  }
  std::string converted = contents(whole);
  FUZZ_CHECK(converted == contents(chunked), "%zu bytes in chunks of %zu", text.size(), piece);
  whole.toCrlf(0);
  whole.crlfToLf(0);
  FUZZ_CHECK(contents(whole) == converted, "LF text of %zu bytes through CR LF and back", converted.size());
}

void string_round_trip(const std::string &text, bool low_word_first) {
  UTByteBuffer b;
  b.lowWordFirst = low_word_first;
  // The leading byte puts the string at an odd position; the word after it shows that getString
  // consumed exactly what putString wrote.
  b.putU8(1);
  b.putString(text.c_str());
  b.putU32(0xABCDEF01);
  FUZZ_CHECK(b.getU8() == 1, "leading byte");
  char *back = b.getString();
  FUZZ_CHECK(back && text == back, "string of %zu bytes", text.size());
  gen_free_fn(back);
  FUZZ_CHECK(b.getU32() == 0xABCDEF01, "word after the string");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  bool low_word_first = in.ConsumeBool();
  size_t steps = in.ConsumeIntegralInRange<size_t>(0, 64);
  size_t piece = in.ConsumeIntegralInRange<size_t>(1, 17);
  std::string bytes = in.ConsumeRandomLengthString(4096);
  chunked_text(bytes, piece);
  // Passing c_str() cuts the text at its first NUL, which the comparison with a C string needs.
  string_round_trip(bytes.c_str(), low_word_first);
  UTByteBuffer b(bytes.data(), static_cast<int>(bytes.size()));
  b.lowWordFirst = low_word_first;
  // Stops once the input is used up, since further draws would only repeat the same operation.
  for (size_t i = 0; i < steps && in.remaining_bytes() > 0; ++i)
    run_one(in, b);
  return 0;
}
