#include "stp_transport_fixture.h"

#include <string.h>

RawPeer::RawPeer() : t(new STPTransport()) {
  LoopbackPairWords words = {&start, &used, &capacity, &data, nullptr, 0};
  t->pairWithPeer(0, words);
}

RawPeer::~RawPeer() { t->release(); }

void RawPeer::feed(const std::vector<uint8_t> &bytes) {
  storage = bytes;
  storage.resize(bytes.size() + 8);
  data = storage.data();
  start = 0;
  used = static_cast<uint32_t>(bytes.size());
  capacity = static_cast<uint32_t>(storage.size());
  t->handleRead(nullptr);
}

bool RecordingListener::handleMessage(STPMessage *message, bool) {
  if (onMessage)
    onMessage(message);
  if (accept && !accept(message))
    return false;
  seen.push_back({message->sequence, message->id, message->causality, message->depth});
  return true;
}

STPMessage *test_request(int32_t kind, int32_t id, uint32_t flags, uint32_t value) {
  STPMessage *m = STPTransport::newRequestMessage(1, 2, kind, id, flags);
  m->putU4(1, value);
  return m;
}
