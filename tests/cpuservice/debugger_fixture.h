// Helpers of the CPU service tests: the debugger's side of the "CPUService" group on the other
// end of an in-process pair, a log that keeps its lines, a scoped stepping tick
// (support/stepping_tick.h), and a server whose hooks the test may replace.
//
// The debugger's field-name table is ours with three names in front, so each of its tags is
// ours + 3 and every field on the wire goes through the tag maps; it may lack one call, which
// negotiation then marks -1 on the service side. It writes its messages with the STP layer's
// own put functions (not the record codecs) and answers calls through handlers set by name.
#pragma once
#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpuservice/cpusvc_server.h"
#include "stp/stp_specclass.h"
#include "support/stepping_tick.h"
#include "support/transport_pair.h"
#include "util/ut_idle.h"

// A log that keeps each finished line (with its final newline).
class LineLog : public STPLog {
public:
  LineLog() { setGrowable(true); }
  std::vector<std::string> lines;

protected:
  void write(const char *line) override { lines.push_back(line); }
};

class DebuggerSide : public STPSpecClass {
public:
  // Fills the reply of a call (null when none was asked for).
  using Answer = std::function<void(DebuggerSide &, STPMessage &request, STPMessage *reply)>;
  explicit DebuggerSide(const char *lacking);
  int defaultLocalRN() override { return 1; }
  int defaultRemoteRN() override { return 2; }
  void dispatch(STPMessage *message, STPMessage *reply, int id) override;

  // Our tag for a field name, and the service's tag for it (through our tag map).
  int32_t tag(const char *name) const;
  int32_t peer(const char *name) const { return tagMap[tag(name)]; }
  // An address field in our tags.
  void putAddress(STPMessage &m, const char *name, uint32_t low, uint32_t high = 0);
  gadr getAddress(STPMessage &m, const char *name);
  // Sends the request and returns its reply (owned by the caller), or null.
  STPMessage *request(const char *name, const std::function<void(STPMessage &)> &fill, uint32_t flags = 0x41);
  // The same with an explicit message id, for ids the service does not have.
  STPMessage *requestId(int32_t id, const std::function<void(STPMessage &)> &fill, uint32_t flags = 0x41);

  std::map<std::string, Answer> answers;
  std::vector<std::string> calls;  // names of the calls received, in order

private:
  std::vector<const char *> m_names;
  std::vector<STPMessageDesc> m_receive, m_send;
};

// A bare server made the way a factory makes one.
struct BareServer : CPUService_Server {
  explicit BareServer(STPTransport *t) : CPUService_Server(t, 2, 1) {}
};

// A server on one end of an in-process pair and the debugger on the other.
template <typename Server = BareServer> struct ServicePair {
  TransportPair ends;  // released after the server and the debugger
  STPTransport *const debuggerEnd = ends.a;
  STPTransport *const serviceEnd = ends.b;
  DebuggerSide *debugger;
  Server *server;
  explicit ServicePair(const char *lacking = nullptr) {
    server = new Server(serviceEnd);
    debugger = new DebuggerSide(lacking);
    debugger->attach(debuggerEnd, 0, 0, 0);
  }
  ~ServicePair() {
    if (debugger)
      debugger->release();
    server->release();
  }
  ServicePair(const ServicePair &) = delete;
  ServicePair &operator=(const ServicePair &) = delete;
  // The order of a hosted service: the debugger announces first, then the service negotiates.
  bool negotiate() {
    STPError error;
    debugger->sendNegotiate(true, nullptr, &error);
    server->negotiate(nullptr, &error);
    debugger->awaitTags(nullptr, &error);
    return error.code == 0 && server->isNegotiated() && debugger->isNegotiated();
  }
  // The debugger goes away: the service's calls are then never answered.
  void dropDebugger() {
    debugger->release();
    debugger = nullptr;
  }
};

// Records the pushes ("+label") and pops ("-") of the trace stream "Stack" while it lives.
class StackTrace {
public:
  StackTrace();
  ~StackTrace();
  StackTrace(const StackTrace &) = delete;
  StackTrace &operator=(const StackTrace &) = delete;
  std::vector<std::string> events;
};
