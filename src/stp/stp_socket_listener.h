// STPSocketListener: registers a socket transport with the process-wide event loop, which then
// reads and writes it. Holds a reference on the transport while it lives; registration ends with
// the listener's destruction or when the loop reports the transport closed (the owner still
// deletes the listener).
#pragma once
#include "util/ut_idle.h"

class STPTransport;

class STPSocketListener : public SocketListener {
public:
  explicit STPSocketListener(STPTransport *transport);
  ~STPSocketListener() override;
  STPSocketListener(const STPSocketListener &) = delete;
  STPSocketListener &operator=(const STPSocketListener &) = delete;

  bool usesSocket() override;
  int getSocket() override;
  bool wantsRead() override;
  bool wantsWrite() override;
  bool wantsExcept() override { return false; }
  bool hasBufferedInput() override;
  bool isClosed() override;
  bool keepsBlocking() override { return false; }
  void handleRead() override;
  void handleWrite() override;
  void handleExcept() override {}
  void handleBufferedInput() override;
  void handleClosed() override;

  STPTransport *getTransport() const { return m_transport; }

private:
  STPTransport *m_transport;
};
