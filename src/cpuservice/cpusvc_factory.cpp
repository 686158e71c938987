#include "cpuservice/cpusvc_factory.h"

#include "general/gen_core.h"

namespace {
// The framework is only ever built into the loadable service library.
constexpr bool isSharedObject = true;
}  // namespace

CPUService_ServiceFactory::CPUService_ServiceFactory(CPUService_ServiceCreator *creator, const char *name)
    : ServiceFactory(name, -1, true), m_creator(creator) {
  GEN_ASSERT(isSharedObject);
}

STPSpecClass *CPUService_ServiceFactory::create(STPTransport *transport, int localRN, int remoteRN) {
  return m_creator->create(transport, localRN, remoteRN);
}
