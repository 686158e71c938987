// Retry loops bound to a transport. The transport is a plain pointer (no reference held): the
// owner keeps it alive for as long as the handler may wait on it; null waits by sleeping.
#pragma once
#include "util/ut_retryhandler.h"

class STPTransport;

class STPRetryHandler : public RetryHandler {
public:
  STPRetryHandler() : m_transport(nullptr) {}
  explicit STPRetryHandler(int limit) : RetryHandler(limit), m_transport(nullptr) {}
  explicit STPRetryHandler(STPTransport *transport) : m_transport(transport) {}
  STPRetryHandler(STPTransport *transport, int limit) : RetryHandler(limit), m_transport(transport) {}
  ~STPRetryHandler() override {}

  // False also when the transport is missing, down or holds an error.
  bool retryOp() override;
  // One serviceOnce of 10000 ms on the transport; 50 ms of sleep without one.
  void wait() override;
  bool extraFlag() override { return false; }

  STPTransport *getTransport() const { return m_transport; }

protected:
  STPTransport *m_transport;
};

// An STPRetryHandler whose limit is given in milliseconds.
class TimeoutSTPRetryHandler : public STPRetryHandler {
public:
  TimeoutSTPRetryHandler(STPTransport *transport, int milliseconds)
      : STPRetryHandler(transport, milliseconds + RetryHandler::kMillisecondLimitBase) {}
};
