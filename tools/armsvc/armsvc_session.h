// One hosted ARM service, opened as a debugger opens it: dlopen of the library, the switch
// callback, initializeService over the in-process pair, the host's NEGOTIATE and the library's
// negotiate. Closing drives the service once and shuts it down.
//
// Ownership: the session owns its connection; the library stays loaded for the life of the
// process. Errors are one-line texts for the user, without the program name.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/cpuservice_host.h"
#include "host/debug_host.h"

namespace armsvc {

class Session {
public:
  // False with `error` set: the library cannot be found or loaded, refuses the service name, or
  // the negotiation fails. The host announces `group` and hands `switches` to the library.
  bool open(const std::string &libraryPath, const std::string &serviceName,
            debughost::HostGroup group = debughost::cpuServiceHostGroup(),
            std::vector<std::string> switches = {});
  void close();
  debughost::HostConnection &host() { return *m_host; }
  std::string error;

private:
  debughost::ServiceLibrary m_library;
  std::unique_ptr<debughost::HostConnection> m_host;
};

}  // namespace armsvc
