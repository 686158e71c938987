// The binary field readers of a received packet, driven by a fuzz-chosen sequence of lookups,
// getters, enters and leaves over a fuzz-chosen body.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "general/gen_core.h"
#include "stp/stp_message.h"

namespace {

// A received packet: a 44-byte header with the flags given and the body.
STPMessage *received(uint32_t flags, const std::string &body) {
  std::string packet(STP_HEADER_LENGTH, '\0');
  uint8_t *header = reinterpret_cast<uint8_t *>(&packet[0]);
  stp_store_le32(header, STP_HEADER_LENGTH);
  stp_store_le32(header + 4, static_cast<uint32_t>(body.size()));
  stp_store_le32(header + 24, STP_KIND_BINARY);
  stp_store_le32(header + 32, flags);
  packet += body;
  return STPMessage::fromBytes(packet.data(), STP_HEADER_LENGTH, static_cast<uint32_t>(body.size()));
}

void touch(const char *text) {
  if (text)
    (void)strlen(text);  // must end inside the packet or its guard bytes
}

const uint32_t element_sizes[] = {1, 2, 4, 8, 3, 0};

void run_one(FuzzedDataProvider &in, STPMessage *m, std::vector<STPReadRange> &saved) {
  int32_t field = in.ConsumeIntegralInRange<int32_t>(-2, 40);
  switch (in.ConsumeIntegralInRange<int>(0, 14)) {
    case 0: m->findField(field); break;
    case 1: m->seekField(field); break;
    case 2: gen_free_fn(m->getStringCopy(field)); break;
    case 3: touch(m->getStringRef(field)); break;
    case 4: m->getU1(field); break;
    case 5: m->getU2(field); break;
    case 6: m->getU4(field); break;
    case 7: m->getU8(field); break;
    case 8: m->getF4(field); break;
    case 9: m->getF8(field); break;
    case 10: {
      uint32_t size = element_sizes[in.ConsumeIntegralInRange<size_t>(0, 5)];
      uint32_t count = in.ConsumeIntegralInRange<uint32_t>(0, 64);
      std::vector<uint8_t> destination(static_cast<size_t>(count) * (size ? size : 1) + 1);
      m->getArray(field, destination.data(), count, size);
      break;
    }
    case 11: {
      uint32_t size = element_sizes[in.ConsumeIntegralInRange<size_t>(0, 5)];
      uint32_t count = 0;
      void *array = m->getCountedArray(field, size, &count);
      if (array && count && size)
        (void)static_cast<volatile uint8_t *>(array)[static_cast<size_t>(count) * size - 1];
      gen_free_fn(array);
      break;
    }
    case 12:
    case 13:
      if (saved.size() < 32) {
        saved.emplace_back();
        m->enterStruct(&saved.back(), field);
      }
      break;
    default:
      if (!saved.empty()) {
        m->leaveStruct(&saved.back());
        saved.pop_back();
      }
      break;
  }
  FUZZ_CHECK(m->readEnd <= m->headerLength + m->bodyLength, "search range ends at %u of %u", m->readEnd,
             m->headerLength + m->bodyLength);
}

}  // namespace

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
  for (size_t i = 0; i < steps && in.remaining_bytes() > 0; ++i)
    run_one(in, m, saved);
  while (!saved.empty()) {
    m->leaveStruct(&saved.back());
    saved.pop_back();
  }
  delete m;
  return 0;
}
