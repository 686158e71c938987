// Cutting STP packets from a received stream: the same packets, in the same order and with the
// same end, whether the stream arrives whole or in pieces; every packet reads back through
// fromBytes as the bytes it was cut from.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "stp/stp_message.h"

namespace {

// The packets cut from the front of a stream, then "need more" or "invalid".
struct Cuts {
  std::vector<std::string> packets;
  STPCutResult end = STP_CUT_NEED_MORE;
};

// Takes every whole packet at the front of stream; what is left stays in it.
bool cut_front(std::string &stream, Cuts &cuts) {
  for (;;) {
    STPMessage *message = nullptr;
    size_t consumed = 0;
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(stream.data());
    STPCutResult result = stp_cut_packet(bytes, stream.size(), &message, &consumed);
    if (result != STP_CUT_PACKET) {
      FUZZ_CHECK(!message && consumed == 0, "no packet without a cut");
      cuts.end = result;
      return result == STP_CUT_NEED_MORE;
    }
    FUZZ_CHECK(message && consumed >= 32 && consumed <= stream.size() && consumed % 4 == 0, "consumed %zu of %zu",
               consumed, stream.size());
    uint32_t header = 0, body = 0;
    const uint8_t *packet = message->getPacket(&header, &body);
    FUZZ_CHECK(header + static_cast<size_t>(body) <= consumed, "packet %u + %u in %zu", header, body, consumed);
    FUZZ_CHECK(memcmp(packet, bytes, header + static_cast<size_t>(body)) == 0, "packet bytes differ");
    FUZZ_CHECK(message->headerLength == header && message->bodyLength == body, "decoded lengths");
    cuts.packets.emplace_back(reinterpret_cast<const char *>(packet), header + static_cast<size_t>(body));
    delete message;
    stream.erase(0, consumed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  size_t piece = data[0] % 23 + 1;
  std::string input(reinterpret_cast<const char *>(data + 1), size - 1);

  Cuts whole;
  std::string stream = input;
  cut_front(stream, whole);

  Cuts pieces;
  std::string arriving;
  for (size_t at = 0; at < input.size(); at += piece) {
    arriving.append(input, at, piece);
    if (!cut_front(arriving, pieces))
      break;
  }
  FUZZ_CHECK(whole.packets == pieces.packets, "%zu packets whole, %zu in pieces of %zu", whole.packets.size(),
             pieces.packets.size(), piece);
  FUZZ_CHECK(whole.end == pieces.end, "end %d whole, %d in pieces", whole.end, pieces.end);

  // fromBytes with the framing the caller gives, whatever the header words say.
  if (input.size() >= 4) {
    uint32_t header = stp_load_le32(reinterpret_cast<const uint8_t *>(input.data())) % 160;
    if (header <= input.size()) {
      uint32_t body = static_cast<uint32_t>(input.size() - header);
      if (STPMessage *message = STPMessage::fromBytes(input.data(), header, body)) {
        uint32_t h = 0, b = 0;
        const uint8_t *packet = message->getPacket(&h, &b);
        FUZZ_CHECK(h + static_cast<size_t>(b) == input.size() && memcmp(packet, input.data(), input.size()) == 0,
                   "fromBytes copy");
        delete message;
      }
    }
  }
  return 0;
}
