// What a program that gave up waiting for its router tells about it.
#include <stdio.h>
#include <string.h>

#include <string>

#include "general/gen_process.h"
#include "router/servicerouter_proxy.h"
#include "util/ut_wait.h"

// The global proxy only supplies the router's address; the questions go through a second proxy, so
// the first one's connection is not used for them.
void reportRouterAfterWaitTimeout(int process, const char *name) {
  if (!name || !strstr(name, "svc_router") || !globalServiceRouterProxy)
    return;
  // The router is still active when its process has not ended yet.
  if (!gen_process_alive(ut_get_process_id(process))) {
    fprintf(stderr, "svc_router apparently still exists, but we cannot find its PID.\n");
    return;
  }
  const char *location = nullptr;
  uint32_t port = 0;
  if (!globalServiceRouterProxy->getRouterLocation(&location, &port, nullptr))
    return;
  // An own copy, so both the attempt and its message are independent of how long the returned
  // pointer stays valid.
  std::string host = location;
  ServiceRouter_Proxy *second = new ServiceRouter_Proxy();
  bool connected = second->connectToHost(true, host.c_str(), static_cast<int>(port), nullptr);
  // The second attempt keeps the port and changes only the host, which helps when the announced
  // name cannot be reached from this machine.
  if (!connected) {
    fprintf(stderr, "Unable to connect to sr_host %s, trying again with 127.0.0.1.\n", host.c_str());
    connected = second->connectToHost(true, "127.0.0.1", static_cast<int>(port), nullptr);
    if (!connected)
      fprintf(stderr, "Unable to connect to svc_router which is apparently still alive.\n");
  }
  if (connected && second->routerConnectionOk()) {
    ConnectedPluginInfoList plugins;
    // A failed query and an empty list get different messages, so that "no plugins" is printed
    // only when the router really answered.
    if (!second->getConnectedPluginInfo(nullptr, &plugins)) {
      fprintf(stderr, "Unable to get connected plugin info from svc_router.\n");
    } else if (plugins.count == 0) {
      fprintf(stderr,
              "Timed out waiting for svc_router to disconnect, but found no plugins still connected.\n");
    } else {
      fprintf(stderr, "Plugins still connected to svc_router:\n");
      for (uint32_t i = 0; i < plugins.count; ++i) {
        const ConnectedPluginInfo &p = plugins.data[i];
        fprintf(stderr, "\tPlugin: %s (PID=%d), Persistent: %d, Plugin ID: %d\n",
                p._exec ? p._exec : "(null)", static_cast<int>(p._pid), p._persistent,
                static_cast<int>(p._pluginID));
      }
      // This is the id of the second proxy, which lets the reader recognise this temporary
      // connection if it appears in the list above.
      fprintf(stderr, "I am plugin ID: %d\n", second->getPluginId());
    }
  }
  // Reached also when both attempts failed, so the second proxy is given up on every path that
  // created it.
  second->disconnect(nullptr);
  second->release();
}
