// A small service for the host scenarios, with a message group of its own ("HostTest", role
// "server"). It receives Add (value + count), Echo (text back), AskHost (asks the host's
// HostSquare for the square of value and waits, then answers it; "count" tells how many Echo
// requests were handled during that wait) and sends HostSquare.
#pragma once
#include "router/service_factory.h"
#include "stp/stp_specclass.h"

class IdleConnRetryHandler;

class HostTestService : public STPSpecClass {
public:
  HostTestService(STPTransport *transport, int localRN, int remoteRN);
  ~HostTestService() override;
  int defaultLocalRN() override { return 2; }
  int defaultRemoteRN() override { return 1; }
  void dispatch(STPMessage *message, STPMessage *reply, int id) override;

private:
  enum { ADD, ASK_HOST, ECHO };
  int field(int own) const { return tagMap[own]; }
  void askHost(STPMessage *message, STPMessage *reply);

  IdleConnRetryHandler *m_retry;
  int m_echoes = 0;
};

class HostTestServiceFactory : public ServiceFactory {
public:
  HostTestServiceFactory() : ServiceFactory("HostTest_so", -1, true) {}
  STPSpecClass *create(STPTransport *transport, int localRN, int remoteRN) override;
};
