#include "router/service_factory.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_string.h"
#include "router/servicerouter_proxy.h"

namespace {
UTList *g_factory_list = nullptr;
bool g_created_any = false;

void ensure_router_client() {
  if (!globalServiceRouterProxy)
    globalServiceRouterProxy = new ServiceRouter_Proxy();
}
}  // namespace

void ServiceFactory::initFields(const char *name, int maxInstances) {
  m_id = -1;
  m_name = gen_strdup(name);
  m_maxInstances = maxInstances;
  m_instanceCount = 0;
  m_created = false;
}

ServiceFactory::ServiceFactory(const char *name, int maxInstances, bool autoRegister) {
  initFields(name, maxInstances);
  ensure_router_client();
  if (autoRegister) {
    if (!g_factory_list)
      g_factory_list = new UTList();
    appendServiceFactory(g_factory_list, this);
  }
}

ServiceFactory::ServiceFactory(ServiceRouter_Proxy *proxy, const char *name, int maxInstances) {
  initFields(name, maxInstances);
  if (proxy)
    proxy->addServiceFactory(this, nullptr);
}

// A factory leaves the list when it goes, so the list never points at a destroyed factory; the
// last one takes the list with it.
ServiceFactory::~ServiceFactory() {
  if (g_factory_list) {
    g_factory_list->removeValue(reinterpret_cast<uintptr_t>(this));
    if (g_factory_list->count == 0) {
      delete g_factory_list;
      g_factory_list = nullptr;
    }
  }
  gen_free_fn(m_name);
}

bool ServiceFactory::canCreate() { return m_maxInstances == -1 || m_instanceCount < m_maxInstances; }

STPSpecClass *ServiceFactory::createService(STPTransport *transport, int localRN, int remoteRN) {
  if (!canCreate())
    return nullptr;
  STPSpecClass *group = create(transport, localRN, remoteRN);
  if (group) {
    m_created = true;
    g_created_any = true;
  }
  return group;
}

UTList *serviceFactoryList() { return g_factory_list; }

void appendServiceFactory(UTList *list, ServiceFactory *factory) {
  list->pushBackValue(reinterpret_cast<uintptr_t>(factory));
}

ServiceFactory *findServiceFactory(const UTList *list, const char *name) {
  if (!list || !name)
    return nullptr;
  for (UTListNode *node = list->first; node; node = node->next) {
    ServiceFactory *factory = reinterpret_cast<ServiceFactory *>(node->value);
    if (factory->getName() && strcmp(factory->getName(), name) == 0)
      return factory;
  }
  return nullptr;
}

UTListNode *serviceFactoryListFirst() { return g_factory_list ? g_factory_list->first : nullptr; }

int serviceFactoryListCount() { return g_factory_list ? g_factory_list->count : 0; }

bool serviceFactoryCreatedAny() { return g_created_any; }
