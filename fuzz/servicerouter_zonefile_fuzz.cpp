// The router's zone-file reader on files of fuzz bytes: the configuration reader under the zone
// file's rules (no included files, a live process of this user, a port 1 to 65535).
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "fuzz_support.h"
#include "router/servicerouter_zonefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The zone files' directory is a private one of the scratch directory.
  static bool ready = [] {
    setenv("XDG_RUNTIME_DIR", fuzz_scratch_dir().c_str(), 1);
    mkdir((fuzz_scratch_dir() + "/svc_router").c_str(), 0700);
    return true;
  }();
  (void)ready;
  fuzz_write_file("svc_router/svc_f", data, size);
  uint32_t port = readServiceRouterPort("f", nullptr, nullptr);
  FUZZ_CHECK(port <= 65535, "port %u", port);
  return 0;
}
