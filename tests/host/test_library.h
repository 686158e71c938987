// The service library of a scenario program, loaded the way the test host loads it: a new
// ServiceLibrary that stays loaded and allocated for the life of the process, as a debugger's
// does, with the host's switches registered. When loading fails, `error` says why and the entry
// points stay null, for the scenario to report.
#pragma once
#include "host/debug_host.h"

// `path`: the library's absolute path.
inline debughost::ServiceLibrary *loadTestLibrary(const char *path) {
  debughost::ServiceLibrary *library = new debughost::ServiceLibrary();
  if (library->load(path))
    library->registerSwitches("testhost", {});
  return library;
}
