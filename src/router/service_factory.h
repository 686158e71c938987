// ServiceFactory: makes the message-group object of one named service type for a transport and a
// pair of RNs. Factories register, usually at load time, in a process-wide list in registration
// order; services are found by exact (case-sensitive byte) name comparison.
//
// Ownership: a factory owns its name copy; the process-wide list holds factory pointers (not
// owned) and is freed when its last factory goes; the router client that the first factory
// creates lives until the library's unload. A factory must outlive its place in the list. A null
// list (no factory registered) is reported by serviceFactoryList() and makes every lookup fail.
#pragma once
#include <stdint.h>

#include "util/ut_list.h"

class STPSpecClass;
class STPTransport;
class ServiceRouter_Proxy;

class ServiceFactory {
public:
  // Creates the process-wide router client when none exists; with autoRegister, appends this
  // factory to the process-wide list (creating it). maxInstances -1: no limit.
  ServiceFactory(const char *name, int maxInstances, bool autoRegister);
  // Hands the factory to the given router client instead of the list.
  ServiceFactory(ServiceRouter_Proxy *proxy, const char *name, int maxInstances);
  ServiceFactory(const ServiceFactory &) = delete;
  ServiceFactory &operator=(const ServiceFactory &) = delete;

  virtual ~ServiceFactory();
  virtual bool canCreate();
  // The new service's group (one reference, the caller's), or null.
  virtual STPSpecClass *create(STPTransport *transport, int localRN, int remoteRN) = 0;
  // A service connection made through the router client was established or failed.
  virtual void connectionHook(STPSpecClass *) {}

  // Null unless canCreate; otherwise create, noting success.
  STPSpecClass *createService(STPTransport *transport, int localRN, int remoteRN);
  const char *getName() const { return m_name; }
  int getInstanceCount() const { return m_instanceCount; }
  bool wasCreated() const { return m_created; }

private:
  void initFields(const char *name, int maxInstances);

  int m_id;
  char *m_name;
  int m_maxInstances;
  int m_instanceCount;
  bool m_created;
};

// The process-wide list (null before the first registration and after the last factory went).
UTList *serviceFactoryList();
void appendServiceFactory(UTList *list, ServiceFactory *factory);
// The first factory whose name equals `name` exactly; null for a null list or name.
ServiceFactory *findServiceFactory(const UTList *list, const char *name);
UTListNode *serviceFactoryListFirst();
int serviceFactoryListCount();
// Some factory has created a service in this process.
bool serviceFactoryCreatedAny();
