// IdleConnRetryHandler: the retry handler of a service that waits for its host. Each wait step is
// one pass of the global IdleNotifier (idle callbacks, due timers, one socket step of at most
// pollMs), during which the service's HostFuncListener drives the host and reads the transport.
//
// The group is not referenced (its owner creates and deletes the handler); its transport, read
// at construction, is what the base class checks. Times are milliseconds.
#pragma once
#include "stp/stp_retry.h"

class STPSpecClass;

class IdleConnRetryHandler : public TimeoutSTPRetryHandler {
public:
  // `ignored` is accepted for the caller's argument order and not used.
  IdleConnRetryHandler(STPSpecClass *group, int timeoutMs, int ignored, int pollMs, int flag);
  ~IdleConnRetryHandler() override {}

  // False when the group is marked down; otherwise as STPRetryHandler.
  bool retryOp() override;
  void finish() override {}
  void wait() override;
  bool extraFlag() override { return false; }

  int getPollMs() const { return m_pollMs; }

private:
  int m_pollMs;
  int m_flag;  // stored only
  STPSpecClass *m_group;
};
