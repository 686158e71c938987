// The library's load-time objects, kept in this one translation unit so that they are constructed
// in this order: the initialised flag, the service factory, the call-statistics timer. Before them
// comes the releaser of the process-wide state they and the services leave, destroyed last.
#include "armservice/service_load.h"
#include "armservice/service_entry.h"
#include "general/gen_env.h"
#include "general/gen_switch.h"
#include "router/service_factory.h"
#include "router/servicerouter_proxy.h"
#include "util/ut_callstats.h"
#include "util/ut_notifier.h"

namespace __gnu_cxx {
// Frees the C++ runtime's emergency exception pool; the runtime is linked into the library.
void __freeres() noexcept;
}  // namespace __gnu_cxx

namespace {

// A debugger may load the library again after closing it: what this image allocated for the
// whole process goes with it.
struct UnloadTimeRelease {
  UnloadTimeRelease() = default;
  ~UnloadTimeRelease() {
    destroyGlobalServiceRouterProxy(false);
    IdleNotifier::releaseGlobalNotifier();
    ZSwitch_ReleaseRegistry();
    gen_set_program_path(nullptr);
    __gnu_cxx::__freeres();
  }
  UnloadTimeRelease(const UnloadTimeRelease &) = delete;
  UnloadTimeRelease &operator=(const UnloadTimeRelease &) = delete;
};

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

UnloadTimeRelease theUnloadTimeRelease;
const int theInitializedFlag = setSharedObjectInitialized();
LoadTimeFactory theServiceFactory;
StatsTimerInstaller theStatsTimer;

}  // namespace
