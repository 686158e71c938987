/*
 * Alters a copy of the catalogue's group; ids are dealt after the unwanted call is erased, so they
 * stay consecutive from 100.
 */
#include "host_group_fixture.h"

#include <algorithm>

#include "host/cpuservice_host.h"

debughost::HostGroup skewedHostGroup(const char *lacking) {
  debughost::HostGroup g = debughost::cpuServiceHostGroup();
  for (const char *extra : {"0first", "hostOnly", "mid_extra"})
    g.tags.push_back(extra);
  // Digits sort before letters, so "0first" moves up the numbers of names starting with a letter.
  std::sort(g.tags.begin(), g.tags.end());
  if (lacking)
    g.receives.erase(std::remove_if(g.receives.begin(), g.receives.end(),
                                    [&](const debughost::PeerMessage &m) { return m.name == lacking; }),
                     g.receives.end());
  uint32_t id = 100;
  for (debughost::PeerMessage &m : g.receives)
    m.id = id++;
  return g;
}
