#include "router/servicerouter_proxy.h"

#include "general/gen_switch.h"

// Read by the router client while it negotiates; the client is never started here.
ZSWITCH_DEFINE(DelaySvcRouterEnvVarPassing, 1);

namespace {
ServiceRouter_Proxy *g_process_proxy = nullptr;
}

ServiceRouter_Proxy::ServiceRouter_Proxy()
    : m_groupName("ServiceRouter"), m_role("plugin"), m_connected(false), m_started(false) {}

void ServiceRouter_Proxy::addServiceFactory(ServiceFactory *factory, int) {
  // Announcing needs a connection, which only a started client has.
  m_queued.pushBackValue(reinterpret_cast<uintptr_t>(factory));
}

ServiceRouter_Proxy *ServiceRouter_Proxy::process() { return g_process_proxy; }

void ServiceRouter_Proxy::setProcess(ServiceRouter_Proxy *proxy) { g_process_proxy = proxy; }
