// ServiceRouter_Proxy: the process-wide client of the service-router process. In this library it
// is only constructed (by the first ServiceFactory) and never started: it connects to nothing,
// and factories handed to it wait in its announcement queue.
//
// Ownership: the process-wide object is made with new and lives until the process ends; the
// factories it queues are not owned.
#pragma once
#include "util/ut_list.h"

class ServiceFactory;

class ServiceRouter_Proxy {
public:
  ServiceRouter_Proxy();
  ServiceRouter_Proxy(const ServiceRouter_Proxy &) = delete;
  ServiceRouter_Proxy &operator=(const ServiceRouter_Proxy &) = delete;

  // Connected: announces the factory to the router; otherwise queues it for announcement.
  void addServiceFactory(ServiceFactory *factory, int flag);

  bool isConnected() const { return m_connected; }
  bool isStarted() const { return m_started; }
  const char *getGroupName() const { return m_groupName; }
  const char *getRole() const { return m_role; }
  const UTList &queuedFactories() const { return m_queued; }

  // The process-wide client, null until the first factory made it.
  static ServiceRouter_Proxy *process();
  static void setProcess(ServiceRouter_Proxy *proxy);

private:
  const char *m_groupName;
  const char *m_role;
  bool m_connected;
  bool m_started;
  UTList m_queued;  // ServiceFactory*, in arrival order
};
