// The library's load-time objects, kept in this one translation unit so that they are constructed
// in this order: the initialised flag, the service factory, the call-statistics timer.
#include "armservice/service_entry.h"
#include "armservice/service_load.h"
#include "router/service_factory.h"
#include "util/ut_callstats.h"

namespace {

int setSharedObjectInitialized() {
  sharedObjectInitialized = 1;
  return 1;
}

// Owns the factory for the life of the loaded image.
struct LoadTimeFactory {
  ServiceFactory *factory;
  LoadTimeFactory() : factory(serviceLoadTimeFactory()) {}
  ~LoadTimeFactory() { delete factory; }
  LoadTimeFactory(const LoadTimeFactory &) = delete;
  LoadTimeFactory &operator=(const LoadTimeFactory &) = delete;
};

struct StatsTimerInstaller {
  StatsTimerInstaller() { ut_callstats_install(); }
};

const int theInitializedFlag = setSharedObjectInitialized();
LoadTimeFactory theServiceFactory;
StatsTimerInstaller theStatsTimer;

}  // namespace
