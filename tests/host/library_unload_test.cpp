// A debugger's long life with the shipped library: load it, negotiate and use a service, shut it
// down and close the library; the image must leave the process, and the next load maps a new one
// that works from its own load-time state.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "host/cpuservice_host.h"
#include "host_group_fixture.h"

using namespace debughost;

namespace {

std::string realPath(const char *path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) ? resolved : path;
}

// Whether a file's image is mapped into this process.
bool mapped(const std::string &path) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.size() > path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0)
      return true;
  return false;
}

// One debugger session: the service is created, negotiated, asked once and shut down.
void useService(ServiceLibrary *library) {
  HostConnection host(library, skewedHostGroup());
  ASSERT_EQ(host.create("ARMService_so"), 1);
  host.announce();
  ASSERT_TRUE(host.negotiate());
  bool answered = false;
  askService(host, "GetFunctionTable", {}, &answered);
  EXPECT_TRUE(answered);
  host.shutdown();
}

// ServiceLibrary keeps its module for the life of the process; the handle taken here with
// RTLD_NOLOAD lets the test drop both references.
void closeLibrary(const char *path) {
  void *module = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_TRUE(module);
  EXPECT_EQ(dlclose(module), 0);
  EXPECT_EQ(dlclose(module), 0);
}

}  // namespace

TEST(LibraryUnload, ClosedAfterANegotiationTheLibraryLeavesAndLoadsAnew) {
  const std::string image = realPath(ARM_SERVICE_LIBRARY);
  ASSERT_FALSE(mapped(image));
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    ServiceLibrary library;
    ASSERT_TRUE(library.load(ARM_SERVICE_LIBRARY)) << library.error;
    ASSERT_TRUE(mapped(image));
    library.registerSwitches("testhost", {});
    useService(&library);
    closeLibrary(ARM_SERVICE_LIBRARY);
    EXPECT_FALSE(mapped(image));
    EXPECT_FALSE(dlopen(ARM_SERVICE_LIBRARY, RTLD_NOW | RTLD_NOLOAD));
  }
}
