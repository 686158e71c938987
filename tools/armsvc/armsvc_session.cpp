#include "armsvc_session.h"

#include <limits.h>
#include <stdlib.h>

namespace armsvc {

bool Session::open(const std::string &libraryPath, const std::string &serviceName, debughost::HostGroup group,
                   std::vector<std::string> switches) {
  // The library is loaded by absolute path, as a debugger does.
  char resolved[PATH_MAX];
  if (!realpath(libraryPath.c_str(), resolved)) {
    error = "no service library at " + libraryPath;
    return false;
  }
  if (!m_library.load(resolved)) {
    error = "cannot load the service library " + std::string(resolved) + ": " + m_library.error;
    return false;
  }
  m_library.registerSwitches("armsvc", std::move(switches));
  m_host.reset(new debughost::HostConnection(&m_library, std::move(group)));
  if (m_host->create(serviceName.c_str()) < 0) {
    error = "the library " + std::string(resolved) + " refused the service \"" + serviceName + "\"";
    m_host.reset();
    return false;
  }
  m_host->announce();
  if (!m_host->negotiate()) {
    error = "the negotiation with the service \"" + serviceName + "\" failed";
    close();
    return false;
  }
  return true;
}

void Session::close() {
  if (!m_host)
    return;
  m_host->drive();
  m_host->shutdown();
  m_host.reset();
}

}  // namespace armsvc
