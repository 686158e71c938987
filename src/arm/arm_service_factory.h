// ARMService_ServiceFactory: makes ARMService_Server objects. It registers itself in the
// process-wide factory list under "ARMService_so" in the loadable library ("ARMService" in a
// build that is not one), with no instance limit. create hands back the new server's
// CPUService_Server part with one reference, the caller's.
#pragma once
#include "router/service_factory.h"

class ARMService_ServiceFactory : public ServiceFactory {
public:
  ARMService_ServiceFactory();
  ~ARMService_ServiceFactory() override;
  STPSpecClass *create(STPTransport *transport, int localRN, int remoteRN) override;
};
