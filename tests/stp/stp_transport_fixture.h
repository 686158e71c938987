// Helpers of the transport tests: transports paired in-process (support/transport_pair.h), a raw
// peer whose write buffer the test fills by hand, recording listeners, and a scoped stepping tick
// (support/stepping_tick.h).
#pragma once
#include <stdint.h>

#include <functional>
#include <vector>

#include "stp/stp_transport.h"
#include "support/stepping_tick.h"
#include "support/transport_pair.h"
#include "util/ut_idle.h"

// A peer that is only a write buffer: the test appends bytes and calls the transport's read.
struct RawPeer {
  uint32_t start = 0;
  uint32_t used = 0;
  uint32_t capacity = 0;
  uint8_t *data = nullptr;
  std::vector<uint8_t> storage;
  STPTransport *t;
  RawPeer();
  ~RawPeer();
  RawPeer(const RawPeer &) = delete;
  RawPeer &operator=(const RawPeer &) = delete;
  // Makes the bytes pending (replacing what was pending) and lets the transport read them.
  void feed(const std::vector<uint8_t> &bytes);
};

// Records every message it is given; `accept` decides the result, `onMessage` runs first.
struct RecordingListener : ResponseListener {
  struct Seen {
    uint32_t sequence;
    int32_t id;
    uint32_t causality;
    uint32_t depth;
  };
  std::vector<Seen> seen;
  std::function<bool(STPMessage *)> accept;
  std::function<void(STPMessage *)> onMessage;
  bool handleMessage(STPMessage *message, bool soleReceiver) override;
  const char *getName() override { return "recorder"; }
  const char *getMessageName(STPMessage *) override { return nullptr; }
  virtual ~RecordingListener() {}
};

// A packet of the given kind and id from RN 1 to RN 2, with a u4 field 1 holding `value`.
STPMessage *test_request(int32_t kind, int32_t id, uint32_t flags, uint32_t value);
