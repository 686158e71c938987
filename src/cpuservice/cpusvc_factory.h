// CPUService_ServiceFactory: a service factory that makes its service through a creator object,
// registered under its name with no instance limit. The factory keeps the creator (not owned).
#pragma once
#include "router/service_factory.h"

// Makes one service group for a transport and a pair of RNs (one reference, the caller's).
class CPUService_ServiceCreator {
public:
  virtual STPSpecClass *create(STPTransport *transport, int localRN, int remoteRN) = 0;
  virtual ~CPUService_ServiceCreator() {}
};

class CPUService_ServiceFactory : public ServiceFactory {
public:
  CPUService_ServiceFactory(CPUService_ServiceCreator *creator, const char *name);
  STPSpecClass *create(STPTransport *transport, int localRN, int remoteRN) override;

private:
  CPUService_ServiceCreator *m_creator;
};
