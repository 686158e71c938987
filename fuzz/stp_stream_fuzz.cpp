// Cutting STP packets from a received stream, on the path a transport takes: a transport reads
// the stream from an in-process peer, whole or in pieces, and forwards every packet it cuts to a
// second transport. Both ways forward the same packets in the same order and end the same way
// (closed by an invalid header, or waiting with the same bytes left), and those packets are the
// ones the wire layer's cutter frames from the whole stream; every packet reads back through
// fromBytes as the bytes it was cut from.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stp_cuts.h"

namespace {

// How a transport ended after reading a stream.
struct Read {
  std::string forwarded;
  bool connected = false;
  std::string left;  // unread bytes of its read buffer
};

// The transport reads `input` from its peer in pieces of `piece` bytes (all of it at once for 0).
Read transport_read(const std::string &input, size_t piece) {
  STPTransport *reader = new STPTransport(64);
  STPTransport *sink = new STPTransport();
  ToSink resolver;
  resolver.sink = sink;
  reader->setForwardingResolver(&resolver);
  uint32_t start = 0, used = 0, capacity = 0;
  uint8_t *data = nullptr;
  std::vector<uint8_t> storage;
  LoopbackPairWords words = {&start, &used, &capacity, &data, nullptr, 0};
  reader->pairWithPeer(0, words);
  if (piece == 0)
    piece = input.size();
  for (size_t at = 0; at < input.size() && reader->isConnected(); at += piece) {
    size_t n = std::min(piece, input.size() - at);
    storage.assign(input.begin() + at, input.begin() + at + n);
    data = storage.data();
    start = 0;
    used = static_cast<uint32_t>(n);
    capacity = static_cast<uint32_t>(storage.size());
    reader->handleRead(nullptr);
  }
  Read read;
  read.forwarded = bytes_of(sink->writeBufferState());
  read.connected = reader->isConnected();
  if (read.connected)
    read.left = bytes_of(reader->readBufferState());
  reader->setForwardingResolver(nullptr);
  reader->close(nullptr);
  reader->release();
  sink->release();
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  size_t piece = data[0] % 23 + 1;
  std::string input(reinterpret_cast<const char *>(data + 1), size - 1);

  Cuts cuts = cut_all(input);
  Read whole = transport_read(input, 0);
  Read pieces = transport_read(input, piece);
  FUZZ_CHECK(whole.forwarded == cuts.forwarded, "%zu bytes forwarded, %zu cut", whole.forwarded.size(),
             cuts.forwarded.size());
  FUZZ_CHECK(pieces.forwarded == whole.forwarded, "%zu bytes forwarded in pieces of %zu, %zu whole",
             pieces.forwarded.size(), piece, whole.forwarded.size());
  FUZZ_CHECK(whole.connected == (cuts.end == STP_CUT_NEED_MORE) && pieces.connected == whole.connected,
             "end %d: connected %d whole, %d in pieces", cuts.end, whole.connected, pieces.connected);
  FUZZ_CHECK(!whole.connected || (whole.left == input.substr(cuts.consumed) && pieces.left == whole.left),
             "%zu bytes left whole, %zu in pieces, %zu uncut", whole.left.size(), pieces.left.size(),
             input.size() - cuts.consumed);

  // fromBytes with the framing the caller gives, whatever the header words say.
  if (input.size() >= 4) {
    uint32_t header = stp_load_le32(reinterpret_cast<const uint8_t *>(input.data())) % 160;
    if (header <= input.size()) {
      uint32_t body = static_cast<uint32_t>(input.size() - header);
      if (STPMessage *message = STPMessage::fromBytes(input.data(), header, body)) {
        uint32_t h = 0, b = 0;
        const uint8_t *packet = message->getPacket(&h, &b);
        FUZZ_CHECK(h + static_cast<size_t>(b) == input.size() &&
                       memcmp(packet, input.data(), input.size()) == 0,
                   "fromBytes copy");
        delete message;
      }
    }
  }
  return 0;
}
