// Negotiator: finishes the negotiation of served connections from the event loop. A served group
// sends its NEGOTIATE at once; each idle pass then moves the groups whose peer answered to the
// proxy's established list, and drops those marked down. Registered with the process-wide
// IdleNotifier while it has entries. Neither the proxy nor the factories are owned; each entry
// holds the creator's reference on its group until it leaves.
#pragma once
#include <stdint.h>

#include <vector>

#include "util/ut_idle.h"

class ServiceFactory;
class ServiceRouter_Proxy;
class STPSpecClass;

class Negotiator : public Idler {
public:
  explicit Negotiator(ServiceRouter_Proxy *proxy) : m_proxy(proxy) {}
  virtual ~Negotiator();
  Negotiator(const Negotiator &) = delete;
  Negotiator &operator=(const Negotiator &) = delete;
  void add(STPSpecClass *group, int32_t requestingPluginId, ServiceFactory *factory);
  void idle(IdleNotifier *notifier) override;
  bool runsDuringRetry() override { return false; }
  size_t size() const { return m_entries.size(); }

private:
  struct Entry {
    STPSpecClass *group;
    int32_t requestingPluginId;
    ServiceFactory *factory;
  };
  ServiceRouter_Proxy *m_proxy;
  std::vector<Entry> m_entries;
};
