// What the stream targets share: the wire layer's cutter run over a whole stream, giving the
// packets as a forwarding transport queues them, and a forwarding resolver that sends every
// packet to one sink transport, whose write buffer then holds what was forwarded.
#pragma once
#include <string.h>

#include <string>

#include "fuzz_support.h"
#include "stp/stp_message.h"
#include "stp/stp_transport.h"

// What the cutter frames at the front of a stream: the packets as a forwarding transport
// queues them (zero filler to the rounded size), the bytes they take and the end.
struct Cuts {
  std::string forwarded;
  size_t consumed = 0;
  STPCutResult end = STP_CUT_NEED_MORE;
};

inline Cuts cut_all(const std::string &stream) {
  Cuts cuts;
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(stream.data());
  for (;;) {
    STPPacketFrame frame;
    STPCutResult result = stp_cut_packet(bytes + cuts.consumed, stream.size() - cuts.consumed, &frame);
    if (result != STP_CUT_PACKET) {
      cuts.end = result;
      return cuts;
    }
    size_t length = frame.headerLength + static_cast<size_t>(frame.bodyLength);
    FUZZ_CHECK(frame.size % 4 == 0 && length <= frame.size && frame.size - length < 4 &&
                   frame.size <= stream.size() - cuts.consumed,
               "frame %u + %u in %u", frame.headerLength, frame.bodyLength, frame.size);
    const uint8_t *packet = bytes + cuts.consumed;
    if (STPMessage *message = STPMessage::fromBytes(packet, frame.headerLength, frame.bodyLength)) {
      uint32_t header = 0, body = 0;
      const uint8_t *copy = message->getPacket(&header, &body);
      FUZZ_CHECK(header == frame.headerLength && body == frame.bodyLength &&
                     memcmp(copy, packet, length) == 0,
                 "fromBytes copy of a cut packet");
      delete message;
    }
    cuts.forwarded.append(reinterpret_cast<const char *>(packet), length);
    cuts.forwarded.append(frame.size - length, '\0');
    cuts.consumed += frame.size;
  }
}

// Every packet goes to the sink.
struct ToSink : STPForwardingResolver {
  STPTransport *sink;
  STPTransport *transportFor(uint32_t) override { return sink; }
};

// The unread bytes of a transport buffer.
inline std::string bytes_of(const STPPairBuffer &b) {
  return std::string(reinterpret_cast<const char *>(b.data + b.start), b.used);
}
