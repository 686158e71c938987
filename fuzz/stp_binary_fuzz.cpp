// The binary field readers of a received packet, driven by a fuzz-chosen sequence of lookups,
// getters, enters and leaves over a fuzz-chosen body; and the round trip: what the writers write
// for fuzzed fields and values, the readers give back from the packet, in either word order.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "general/gen_core.h"
#include "stp/stp_message.h"

namespace {

// A received packet: a 44-byte header with the flags given and the body.
STPMessage *received(uint32_t flags, const std::string &body) {
  // Header bytes not stored below stay zero.
  std::string packet(STP_HEADER_LENGTH, '\0');
  uint8_t *header = reinterpret_cast<uint8_t *>(&packet[0]);
  stp_store_le32(header, STP_HEADER_LENGTH);
  stp_store_le32(header + 4, static_cast<uint32_t>(body.size()));
  stp_store_le32(header + 24, STP_KIND_BINARY);
  stp_store_le32(header + 32, flags);
  // Appending may move the string's storage, so every store through header has to come before this
  // line.
  packet += body;
  return STPMessage::fromBytes(packet.data(), STP_HEADER_LENGTH, static_cast<uint32_t>(body.size()));
}

void touch(const char *text) {
  if (text)
    (void)strlen(text);  // must end inside the packet or its guard bytes
}

// Besides the powers of two that round_trip writes, 3 and 0 try the array readers with sizes it
// never uses.
const uint32_t element_sizes[] = {1, 2, 4, 8, 3, 0};

void run_one(FuzzedDataProvider &in, STPMessage *m, std::vector<STPReadRange> &saved) {
  // Reaches below 1, the first id round_trip writes, so zero and negative ids are looked up too.
  int32_t field = in.ConsumeIntegralInRange<int32_t>(-2, 40);
  switch (in.ConsumeIntegralInRange<int>(0, 14)) {
    case 0:
      m->findField(field);
      break;
    case 1:
      m->seekField(field);
      break;
    case 2:
      gen_free_fn(m->getStringCopy(field));
      break;
    case 3:
      touch(m->getStringRef(field));
      break;
    case 4:
      m->getU1(field);
      break;
    case 5:
      m->getU2(field);
      break;
    case 6:
      m->getU4(field);
      break;
    case 7:
      m->getU8(field);
      break;
    case 8:
      m->getF4(field);
      break;
    case 9:
      m->getF8(field);
      break;
    case 10: {
      uint32_t size = element_sizes[in.ConsumeIntegralInRange<size_t>(0, 5)];
      uint32_t count = in.ConsumeIntegralInRange<uint32_t>(0, 64);
      // Size 0 is given room as if it were 1, and the extra byte keeps data() non-null for count
      // 0. With 64 elements of 8 bytes this makes 513 bytes.
      std::vector<uint8_t> destination(static_cast<size_t>(count) * (size ? size : 1) + 1);
      m->getArray(field, destination.data(), count, size);
      break;
    }
    case 11: {
      uint32_t size = element_sizes[in.ConsumeIntegralInRange<size_t>(0, 5)];
      uint32_t count = 0;
      void *array = m->getCountedArray(field, size, &count);
      // Reads the last byte the reported count promises: 3 elements of 8 bytes give index 23. The
      // volatile access keeps the read from being dropped, so an allocation that is too short
      // shows up.
      if (array && count && size)
        (void)static_cast<volatile uint8_t *>(array)[static_cast<size_t>(count) * size - 1];
      gen_free_fn(array);
      break;
    }
    case 12:
    case 13:
      // The limit equals the reserve in LLVMFuzzerTestOneInput, so the slots never move while
      // structs are open. A slot is kept whether or not the field was found, and is later handed
      // to leaveStruct all the same.
      if (saved.size() < 32) {
        saved.emplace_back();
        m->enterStruct(&saved.back(), field);
      }
      break;
    default:
      if (!saved.empty()) {
        // Structs are left newest first, and the slot is popped only after leaveStruct has used
        // it.
        m->leaveStruct(&saved.back());
        saved.pop_back();
      }
      break;
  }
  // Checked after each call: readEnd counts from the start of the packet, so with a 44-byte header
  // and a body of 10 it may be at most 54.
  FUZZ_CHECK(m->readEnd <= m->headerLength + m->bodyLength, "search range ends at %u of %u", m->readEnd,
             m->headerLength + m->bodyLength);
}

// One written field and what reading it back must give.
struct Written {
  // Selects the writer in put and the matching reader in read_back; both switches and the range 0
  // to 9 in round_trip must change together.
  int kind;
  // Narrower kinds use the low bits only: 0x1234 under kind 0 is written as 0x34 and compared with
  // 0x34.
  uint64_t value = 0;
  std::string text;
  // Matters for kind 6 only, where a null string must read back as null and not as an empty one.
  bool null = false;
  // Holds exactly count * elementSize bytes, which put and read_back rely on.
  std::vector<uint8_t> bytes;
  uint32_t elementSize = 1, count = 0;
};

void put(STPMessage &m, int32_t id, const Written &w) {
  switch (w.kind) {
    case 0:
      m.putU1(id, static_cast<uint8_t>(w.value));
      break;
    case 1:
      m.putU2(id, static_cast<uint16_t>(w.value));
      break;
    case 2:
      m.putU4(id, static_cast<uint32_t>(w.value));
      break;
    case 3:
      m.putU8(id, w.value);
      break;
    case 4: {
      float f;
      uint32_t bits = static_cast<uint32_t>(w.value);
      // Copies the bit pattern instead of converting the number, so NaNs and denormals are written
      // too.
      memcpy(&f, &bits, sizeof f);
      m.putF4(id, f);
      break;
    }
    case 5: {
      double d;
      memcpy(&d, &w.value, sizeof d);
      m.putF8(id, d);
      break;
    }
    case 6:
      m.putString(id, w.null ? nullptr : w.text.c_str());
      break;
    case 7:
      m.putCountedArray(id, w.bytes.data(), w.count, w.elementSize);
      break;
    case 8:
      m.putArray(id, w.bytes.data(), w.count, w.elementSize);
      break;
    default: {
      // The inner field has id 1 although the outer message may use id 1 as well, so the readers
      // must keep the two levels apart. endStruct needs the start that beginStruct returned.
      uint32_t start = m.beginStruct(id);
      m.putU4(1, static_cast<uint32_t>(w.value));
      m.endStruct(start);
    }
  }
}

// Expects the same id and Written that put was given, and returns whether the value came back
// unchanged.
bool read_back(STPMessage &m, int32_t id, const Written &w) {
  switch (w.kind) {
    case 0:
      return m.getU1(id) == static_cast<uint8_t>(w.value);
    case 1:
      return m.getU2(id) == static_cast<uint16_t>(w.value);
    case 2:
      return m.getU4(id) == static_cast<uint32_t>(w.value);
    case 3:
      return m.getU8(id) == w.value;
    case 4: {
      float f = m.getF4(id);
      uint32_t bits;
      memcpy(&bits, &f, sizeof bits);
      // Compares bits because a NaN is unequal to itself as a float.
      return bits == static_cast<uint32_t>(w.value);
    }
    case 5: {
      double d = m.getF8(id);
      uint64_t bits;
      memcpy(&bits, &d, sizeof bits);
      return bits == w.value;
    }
    case 6: {
      char *text = m.getStringCopy(id);
      // The null test comes before the comparison, as comparing a std::string with a null pointer
      // is undefined.
      bool same = w.null ? !text : text && w.text == text;
      gen_free_fn(text);
      return same;
    }
    case 7: {
      uint32_t count = 0;
      void *array = m.getCountedArray(id, w.elementSize, &count);
      // An empty array is judged by its count alone, so the pointer is not looked at and may be
      // null.
      bool same = count == w.count && (count == 0 || memcmp(array, w.bytes.data(), w.bytes.size()) == 0);
      gen_free_fn(array);
      return same;
    }
    case 8: {
      std::vector<uint8_t> got(w.bytes.size());
      // This form reports no count, so the reader is told the one that was written.
      m.getArray(id, got.data(), w.count, w.elementSize);
      return got == w.bytes;
    }
    default: {
      STPReadRange saved;
      m.enterStruct(&saved, id);
      bool same = m.getU4(1) == static_cast<uint32_t>(w.value);
      // Goes back to the outer range; without it the next field would be searched for inside this
      // struct.
      m.leaveStruct(&saved);
      return same;
    }
  }
}

void round_trip(FuzzedDataProvider &in, uint32_t flags) {
  std::vector<Written> fields(in.ConsumeIntegralInRange<size_t>(0, 24));
  // Every member is drawn whatever the kind, and put and read_back use just the ones their kind
  // needs.
  for (Written &w : fields) {
    w.kind = in.ConsumeIntegralInRange(0, 9);
    w.value = in.ConsumeIntegral<uint64_t>();
    w.null = in.ConsumeIntegralInRange(0, 7) == 0;
    w.text = in.ConsumeRandomLengthString(40);
    // put passes the text as a C string, so anything after a NUL would never be written and the
    // comparison would fail. Without a NUL, find gives npos and the whole text stays.
    w.text = w.text.substr(0, w.text.find('\0'));
    // Gives 1, 2, 4 or 8.
    w.elementSize = 1u << in.ConsumeIntegralInRange(0, 3);
    w.count = in.ConsumeIntegralInRange<uint32_t>(0, 12);
    w.bytes = in.ConsumeBytes<uint8_t>(static_cast<size_t>(w.count) * w.elementSize);
    // ConsumeBytes returns fewer bytes when the input runs out; padding with zeros keeps the
    // writers from reading past the vector.
    w.bytes.resize(static_cast<size_t>(w.count) * w.elementSize);
  }
  STPMessage m(1, 2, STP_KIND_BINARY, 3, 0, flags, 0x10001, 1);
  // Ids run from 1 and follow the index, so no two fields share one.
  for (size_t i = 0; i < fields.size(); ++i)
    put(m, static_cast<int32_t>(i + 1), fields[i]);
  m.setSequence(2);
  uint32_t header = 0, body = 0;
  const uint8_t *packet = m.getPacket(&header, &body);
  STPMessage *back = STPMessage::fromBytes(packet, header, body);
  FUZZ_CHECK(back, "a written packet of %u + %u bytes does not read", header, body);
  for (size_t i = 0; i < fields.size(); ++i)
    FUZZ_CHECK(read_back(*back, static_cast<int32_t>(i + 1), fields[i]),
               "field %zu (kind %d) of %zu reads back otherwise", i + 1, fields[i].kind, fields.size());
  delete back;
}

}  // namespace

// One flag choice sets the word order for both halves: first the reader calls on a raw body, then
// the round trip.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  uint32_t flags = in.ConsumeBool() ? STP_FLAG_LOW_WORD_FIRST : 0;
  size_t steps = in.ConsumeIntegralInRange<size_t>(0, 64);
  std::string body = in.ConsumeRandomLengthString(4096);
  STPMessage *m = received(flags, body);
  if (!m)
    return 0;
  std::vector<STPReadRange> saved;
  saved.reserve(32);
  // Ends early when the input is used up, so structs may still be open afterwards.
  for (size_t i = 0; i < steps && in.remaining_bytes() > 0; ++i)
    run_one(in, m, saved);
  // Leaves the open structs from the innermost outwards while the message still exists.
  while (!saved.empty()) {
    m->leaveStruct(&saved.back());
    saved.pop_back();
  }
  delete m;

  // The round trip takes its choices afresh from the whole input.
  FuzzedDataProvider values(data, size);
  round_trip(values, flags);
  return 0;
}
