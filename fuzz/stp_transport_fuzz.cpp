// A transport reading a peer's bytes: arbitrary streams cut into pieces, and control packets
// (NEGOTIATE, INTERFACE, SYNC) with fuzz-chosen bodies, into a transport with a message group
// attached. Whatever arrives, the transport either keeps reading or closes itself with an error;
// it never reads outside its buffers or stops the process.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "stp/stp_ascii.h"
#include "stp/stp_message.h"
#include "stp/stp_specclass.h"
#include "stp/stp_transport.h"
#include "stp_fuzz_group.h"

namespace {

// The peer end: a write buffer the transport reads from.
struct Peer {
  uint32_t start = 0, used = 0, capacity = 0;
  uint8_t *data = nullptr;
  std::vector<uint8_t> storage;
};

const int32_t kControlIds[] = {CTL_MID_NEGOTIATE, CTL_MID_INTERFACE, CTL_MID_SYNC, 0, 5};

// A control packet of the library's own framing around a fuzz-chosen ascii body.
std::string control_packet(FuzzedDataProvider &in) {
  int32_t id = kControlIds[in.ConsumeIntegralInRange<size_t>(0, 4)];
  uint32_t flags = in.ConsumeBool() ? STP_FLAG_ONE_WAY : STP_FLAG_REPLY_WANTED;
  STPMessage *m = STPTransport::newRequestMessage(1, 2, STP_KIND_CONTROL, id, flags);
  asciiPutRaw(m, in.ConsumeRandomLengthString(4096).c_str());
  m->setSequence(in.ConsumeIntegral<uint16_t>() + 1u);
  uint32_t header = 0, body = 0;
  const uint8_t *p = m->getPacket(&header, &body);
  std::string bytes(reinterpret_cast<const char *>(p), header + static_cast<size_t>(body));
  while (bytes.size() % 4)
    bytes += '\0';
  delete m;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  STPTransport *t = new STPTransport(in.ConsumeBool() ? 64 : STPTransport::INITIAL_BUFFER_SIZE);
  Peer peer;
  LoopbackPairWords words = {&peer.start, &peer.used, &peer.capacity, &peer.data, nullptr, 0};
  t->pairWithPeer(0, words);
  fuzz_group::Group *group = new fuzz_group::Group();
  group->attach(t, 0, 0, 0);

  for (int step = 0; step < 64 && in.remaining_bytes() && t->isConnected(); ++step) {
    std::string bytes;
    if (in.ConsumeBool())
      bytes = control_packet(in);
    else
      bytes = in.ConsumeRandomLengthString(8192);
    // The stream may arrive in pieces.
    size_t piece = in.ConsumeIntegralInRange<size_t>(1, bytes.size() + 1);
    for (size_t at = 0; at < bytes.size() && t->isConnected(); at += piece) {
      size_t n = std::min(piece, bytes.size() - at);
      peer.storage.assign(bytes.begin() + at, bytes.begin() + at + n);
      peer.storage.resize(n + 8);
      peer.data = peer.storage.data();
      peer.start = 0;
      peer.used = static_cast<uint32_t>(n);
      peer.capacity = static_cast<uint32_t>(peer.storage.size());
      t->handleRead(nullptr);
      const STPPairBuffer &read = t->readBufferState();
      FUZZ_CHECK(read.start + static_cast<uint64_t>(read.used) <= read.capacity, "read buffer %u + %u of %u",
                 read.start, read.used, read.capacity);
    }
  }
  if (!t->isConnected())
    FUZZ_CHECK(t->getError()->code != 0, "closed without an error");

  group->release();
  t->close(nullptr);
  t->release();
  // Requests left without a reply keep their process-wide depth and context.
  while (STPTransport::getMessageDepth() > 0)
    STPTransport::decMessageDepth();
  while (!STPTransport::contextStackEmpty())
    STPTransport::popContext();
  return 0;
}
