// The ARM service over an in-process pair with a scripted debugger: the input is a sequence of
// steps, each a request of the group (its body written from the row's descriptor) or a call-back
// made as a hook makes it, and the debugger answers every call the service makes from the input:
// well-formed replies with fuzzed values, replies with fields left out, damaged replies, or no
// reply at all, so that the call waits out its limit (on a stepping tick; nothing sleeps).
// Checks: every request gets a reply holding exactly its row's reply fields with their types; a
// call the debugger left unanswered gives the answer of a failed call; a call answered
// well-formed returns the ret the debugger wrote and writes no byte past the caller's room; and
// after all of it the service answers a plain request as a fresh one does.
#include <poll.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "arm/arm_debugger.h"
#include "arm/arm_service.h"
#include "callback_calls.h"
#include "fuzz_descriptor.h"
#include "fuzz_support.h"
#include "stp/stp_specclass.h"
#include "stp/stp_transport.h"
#include "util/ut_notifier.h"
#include "util/ut_time.h"

namespace {

// The debugger's field names are the group's with three in front, so every tag goes through
// the maps negotiation makes.
const char *const kExtraNames[] = {"0a", "0b", "0c"};
constexpr int32_t kShift = 3;

int32_t service_tag(const std::string &name) {
  for (int32_t i = 0; i < CPUService_TAG_COUNT; ++i)
    if (name == CPUService_fieldNames[i])
      return i;
  return -1;
}
int32_t debugger_tag(const std::string &name) {
  int32_t tag = service_tag(name);
  return tag < 0 ? 9999 : tag + kShift;
}
uint32_t constant(const std::string &name) {
  if (name == "CharBuffer_Size")
    return CharBuffer_Size;
  if (name == "FUNC_MaxFunctionsForCPU")
    return FUNC_MaxFunctionsForCPU;
  return 0;
}

// The parsed descriptors of the requests and of the calls, by row index.
struct Rows {
  std::vector<DescRow> requests, calls;
  Rows() {
    for (int32_t i = 0; i < CPUService_REQ_COUNT; ++i)
      requests.push_back(desc_parse(CPUService_receiveTable[i].descriptor, constant));
    for (int32_t i = 0; i < CPUService_CALL_COUNT; ++i)
      calls.push_back(desc_parse(CPUService_sendTable[i].descriptor, constant));
  }
};
const Rows &rows() {
  static const Rows parsed;
  return parsed;
}

// The calls sent with the group's own retry handler, which has no time limit: left without a
// reply they would wait for as long as the pair is up.
bool waits_without_limit(int call) {
  for (const char *name :
       {"GetNumGenericSavedStates", "PushGenericSavedState", "PushGenericSavedStateFromSavedState"})
    if (strcmp(CPUService_sendTable[call].name, name) == 0)
      return true;
  return false;
}

// Answers that size a walk the service makes: the slop before an instruction is stepped through
// instruction by instruction, each step a call of its own, so a slop of gigabytes keeps the
// service busy for hours. The debugger keeps them small.
bool bounded_answer(int call, uint32_t *limit) {
  *limit = 1024;
  return strcmp(CPUService_sendTable[call].name, "GetSlopToPrevInst") == 0;
}

enum class Answer { WELL_FORMED, MISSING, DAMAGED, NONE };

class Debugger : public STPSpecClass {
public:
  Debugger() {
    names.assign(kExtraNames, kExtraNames + kShift);
    names.insert(names.end(), CPUService_fieldNames, CPUService_fieldNames + CPUService_TAG_COUNT);
    for (int32_t i = 0; i < CPUService_CALL_COUNT; ++i)
      receive.push_back({CPUService_sendTable[i].name, "", i, STP_ROW_REQUEST});
    for (int32_t i = 0; i < CPUService_REQ_COUNT; ++i)
      send.push_back({CPUService_receiveTable[i].name, nullptr, -1, STP_ROW_REQUEST});
    describeGroup("CPUService", "debugger", "1", 0, names.data(), static_cast<int32_t>(names.size()),
                  receive.data(), static_cast<int32_t>(receive.size()), send.data(),
                  static_cast<int32_t>(send.size()));
  }
  int defaultLocalRN() override { return 1; }
  int defaultRemoteRN() override { return 2; }

  // Answers from the input; with no input left, well-formed replies of zeros.
  void dispatch(STPMessage *, STPMessage *reply, int id) override {
    sendUp = true;
    Answer answer = in ? static_cast<Answer>(in->ConsumeIntegralInRange(0, 3)) : Answer::WELL_FORMED;
    if (answer == Answer::NONE && waits_without_limit(id))
      answer = Answer::DAMAGED;
    answers.push_back(answer);
    written.clear();
    if (!reply)
      return;
    if (answer == Answer::NONE) {
      sendUp = false;  // the reply is dropped; the next call puts sending back
      return;
    }
    const std::vector<DescField> &fields = rows().calls.at(static_cast<size_t>(id)).reply;
    FuzzedDataProvider none(nullptr, 0);
    FuzzedDataProvider &from = in ? *in : none;
    uint32_t limit = 0;
    if (bounded_answer(id, &limit)) {
      if (answer != Answer::MISSING) {
        uint32_t ret = from.ConsumeIntegralInRange<uint32_t>(0, limit);
        reply->putU4(debugger_tag("ret"), ret);
        written["ret"] = ret;
      }
      return;
    }
    DescStyle style = answer == Answer::WELL_FORMED ? DescStyle::WELL_FORMED
                      : answer == Answer::MISSING   ? DescStyle::MISSING
                                                    : DescStyle::DAMAGED;
    desc_write(*reply, fields, style, from, debugger_tag, answer == Answer::WELL_FORMED ? &written : nullptr);
  }

  // Sends request row `index` with a body written in `style` and returns the reply (owned by
  // the caller), or null.
  STPMessage *request(int32_t index, DescStyle style, FuzzedDataProvider &body) {
    STPMessageDesc *row = findSendMessage(CPUService_receiveTable[index].name);
    if (!row || row->id < 0)
      return nullptr;
    STPMessage *m = STPTransport::newRequestMessage(1, 2, STP_KIND_BINARY, row->id, STP_FLAG_REPLY_WANTED);
    desc_write(*m, rows().requests[static_cast<size_t>(index)].request, style, body, debugger_tag, nullptr);
    STPError error;
    uint32_t sequence = transport->sendMessage(m, getRetryHandler(), &error);
    delete m;
    sendUp = true;
    return sequence ? transport->takeResponse(sequence) : nullptr;
  }

  FuzzedDataProvider *in = nullptr;
  std::vector<Answer> answers;              // of the calls since the list was last cleared
  std::map<std::string, uint64_t> written;  // top-level numbers of the last well-formed reply

private:
  std::vector<const char *> names;
  std::vector<STPMessageDesc> receive, send;
};

struct ArmServer : ARMService_Server {
  explicit ArmServer(STPTransport *t) : CPUService_Server(t, 2, 1), ARMService_Server(t, 2, 1) {}
};

// While it lives, every tick read is a second later and socket waits return at once, so a call
// without a reply ends after a few reads of the tick.
class FastClock {
public:
  FastClock() : savedTick(ut_tick_fn), savedPoll(ut_idle_poll_fn) {
    ut_tick_fn = [] { return now += 1000; };
    ut_idle_poll_fn = [](struct pollfd *, nfds_t, int) { return 0; };
  }
  ~FastClock() {
    ut_tick_fn = savedTick;
    ut_idle_poll_fn = savedPoll;
  }
  FastClock(const FastClock &) = delete;
  FastClock &operator=(const FastClock &) = delete;

private:
  static uint32_t now;
  ut_tick_fn_t savedTick;
  ut_idle_poll_fn_t savedPoll;
};
uint32_t FastClock::now = 0;

// A negotiated service and debugger over an in-process pair.
struct Session {
  STPTransport *debuggerEnd = new STPTransport();
  STPTransport *serviceEnd = new STPTransport();
  ArmDebugger *savedSeam = arm_debugger();
  ArmServer *server;
  Debugger *debugger = new Debugger();
  bool negotiated;
  Session() {
    debuggerEnd->pairWithPeer(0, serviceEnd->getPairWords());
    serviceEnd->pairWithPeer(0, debuggerEnd->getPairWords());
    server = new ArmServer(serviceEnd);
    server->setLog(nullptr);
    debugger->attach(debuggerEnd, 0, 0, 0);
    STPError error;
    debugger->sendNegotiate(true, nullptr, &error);
    server->negotiate(nullptr, &error);
    debugger->awaitTags(nullptr, &error);
    negotiated = error.code == 0 && server->isNegotiated() && debugger->isNegotiated();
  }
  ~Session() {
    debugger->release();
    server->release();
    debuggerEnd->release();
    serviceEnd->release();
    arm_set_debugger(savedSeam);
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
};

std::vector<uint8_t> body_of(const STPMessage &m) {
  uint32_t header = 0, body = 0;
  const uint8_t *packet = m.getPacket(&header, &body);
  return std::vector<uint8_t>(packet + header, packet + header + body);
}

// Sends request `index` and checks its reply against the row.
void check_request(Debugger &debugger, int32_t index, DescStyle style, FuzzedDataProvider &in,
                   std::vector<uint8_t> *body = nullptr) {
  const char *name = CPUService_receiveTable[index].name;
  STPMessage *reply = debugger.request(index, style, in);
  FUZZ_CHECK(reply, "%s: no reply", name);
  FUZZ_CHECK(reply->kind == STP_KIND_REPLY, "%s: a reply of kind %d", name, reply->kind);
  std::vector<uint8_t> bytes = body_of(*reply);
  std::string bad = desc_check(bytes, rows().requests[static_cast<size_t>(index)].reply, service_tag);
  FUZZ_CHECK(bad.empty(), "%s: the reply differs from its row: %s", name, bad.c_str());
  if (body)
    *body = bytes;
  delete reply;
}

// Makes the call-back of `row` and checks its answer against the debugger's reply.
void check_call(Debugger &debugger, CPUService_Server &server, const CallRow &row, FuzzedDataProvider &in) {
  debugger.answers.clear();
  CallOutcome o = row.call(server, in);
  FUZZ_CHECK(!o.overran, "%s: bytes written past the caller's room", row.name);
  if (debugger.answers.size() != 1)
    return;
  if (debugger.answers[0] == Answer::NONE)
    FUZZ_CHECK(o.failure, "%s: an unanswered call did not fail", row.name);
  auto ret = debugger.written.find("ret");
  if (debugger.answers[0] == Answer::WELL_FORMED && o.hasRet && ret != debugger.written.end())
    FUZZ_CHECK(o.ret == ret->second, "%s: ret %llu, the debugger wrote %llu", row.name,
               static_cast<unsigned long long>(o.ret), static_cast<unsigned long long>(ret->second));
}

int32_t plain_request() {
  for (int32_t i = 0; i < CPUService_REQ_COUNT; ++i)
    if (strcmp(CPUService_receiveTable[i].name, "GetFunctionTable") == 0)
      return i;
  return 0;
}

// What a fresh service answers to the plain request.
const std::vector<uint8_t> &fresh_answer() {
  static const std::vector<uint8_t> body = [] {
    Session session;
    FuzzedDataProvider none(nullptr, 0);
    std::vector<uint8_t> bytes;
    check_request(*session.debugger, plain_request(), DescStyle::WELL_FORMED, none, &bytes);
    return bytes;
  }();
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The transport failures that unanswered calls report go to standard output.
  static bool quiet = freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  FastClock clock;
  const std::vector<uint8_t> &expected = fresh_answer();

  FuzzedDataProvider in(data, size);
  Session session;
  FUZZ_CHECK(session.negotiated, "negotiation");
  Debugger &debugger = *session.debugger;
  debugger.in = &in;
  for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
    if (in.ConsumeBool()) {
      int32_t index = in.ConsumeIntegralInRange<int32_t>(0, CPUService_REQ_COUNT - 1);
      DescStyle style = in.ConsumeIntegralInRange(0, 3) == 0 ? DescStyle::DAMAGED : DescStyle::WELL_FORMED;
      check_request(debugger, index, style, in);
    } else {
      const CallRow &row = kCallRows[in.ConsumeIntegralInRange<size_t>(0, kCallRowCount - 1)];
      check_call(debugger, *session.server, row, in);
    }
  }

  debugger.in = nullptr;
  FuzzedDataProvider none(nullptr, 0);
  std::vector<uint8_t> after;
  check_request(debugger, plain_request(), DescStyle::WELL_FORMED, none, &after);
  FUZZ_CHECK(after == expected, "the plain request is answered unlike a fresh service's answer");
  return 0;
}
