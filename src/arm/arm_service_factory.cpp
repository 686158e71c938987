#include "arm/arm_service_factory.h"

#include "arm/arm_service.h"

namespace {
// This service is only ever built into the loadable library.
constexpr bool isSharedObject = true;
}  // namespace

ARMService_ServiceFactory::ARMService_ServiceFactory()
    : ServiceFactory(isSharedObject ? "ARMService_so" : "ARMService", -1, true) {}

ARMService_ServiceFactory::~ARMService_ServiceFactory() {}

STPSpecClass *ARMService_ServiceFactory::create(STPTransport *transport, int localRN, int remoteRN) {
  CPUService_Server *server = new ARMService_Server(transport, localRN, remoteRN);
  return server;
}
