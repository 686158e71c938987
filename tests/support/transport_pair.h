// Two transports paired in-process the way a host pairs with the library: each calls the other's
// read function after a send. The pair owns both and releases them (a, then b) when it goes.
#pragma once
#include "stp/stp_transport.h"

struct TransportPair {
  STPTransport *a = new STPTransport();
  STPTransport *b = new STPTransport();
  TransportPair() {
    a->pairWithPeer(0, b->getPairWords());
    b->pairWithPeer(0, a->getPairWords());
  }
  ~TransportPair() {
    a->release();
    b->release();
  }
  TransportPair(const TransportPair &) = delete;
  TransportPair &operator=(const TransportPair &) = delete;
};
