// A scripted stand-in for the service-router process, built on the project's STP library with the
// router side of the ServiceRouter group generated from the catalogue.
//
// FakeRouter forks: the child listens on 127.0.0.1 (any port), optionally writes the zone file
// with ServiceRouterFile, accepts plug-ins, negotiates the group with each,
// gives plug-in ids and RN blocks, answers connection requests by routing them to the plug-in
// that registered the service (packets then travel by RN), and records every message it
// receives as its "RECV: " log line. The child ends when its last plug-in left after at least one
// came, or after `lifetimeMs`; DropServiceConnection tells the other end with
// ConnectionDroppedEvent; a launch request is answered with plug-in id 42, a connect request with
// -1 and "refused"; RequestValueOfNameOnPlugin is answered with "value of <name>";
// finish() waits for it and returns the recorded lines. The zone
// file is written and its lock taken and let go, as a router does when it announces itself.
#pragma once
#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class FakeRouter_Impl;

struct RouterScript {
  bool writeZoneFile = false;
  const char *zone = nullptr;  // zone name of the written file
  bool sendPluginId = true;    // after negotiation: PluginId(firstPluginId + n) to the n-th plug-in
  uint32_t firstPluginId = 7;
  uint32_t rnBlockSize = 0;        // RNs reserved after each RegisterServiceList (from 100 up)
  bool closeOnDisconnect = true;   // RequestServiceRouterDisconnect closes the connection
  int disconnectsBeforeClose = 1;  // ... on the n-th such request
  int lifetimeMs = 15000;
  std::map<std::string, std::string> environment;  // answers of GetEnvironmentVariable
  // Every this many ms a RequestLogDump without trace, which asks for nothing: the plug-in's
  // waits wake without getting what they wait for (0: never).
  int chatterMs = 0;
  // Services answered as shared objects: name -> library.
  std::map<std::string, std::string> sharedObjects;
  bool passDirect = true;  // false: the provider is never told to connect directly
  // What a RequestServiceConnection meets: routing, no answer at all, or the connection closed.
  enum { ROUTE, IGNORE, CLOSE } onConnectionRequest = ROUTE;
  // Called in the child once a plug-in has negotiated (after its id, when that is sent): the group
  // sends what the test wants.
  std::function<void(FakeRouter_Impl *group, uint32_t pluginId)> afterPluginId;
};

class FakeRouter {
public:
  explicit FakeRouter(const RouterScript &script);
  ~FakeRouter();  // kills a child that still runs
  FakeRouter(const FakeRouter &) = delete;
  FakeRouter &operator=(const FakeRouter &) = delete;

  int port() const { return m_port; }
  int pid() const { return m_pid; }
  // Waits for the child to end; its recorded lines, in order.
  std::vector<std::string> finish();

private:
  int m_pid = -1;
  int m_port = 0;
  std::string m_record;
  bool m_finished = false;
};

// The lines that start with `prefix`.
std::vector<std::string> lines_with(const std::vector<std::string> &lines, const std::string &prefix);
