/*
 * Plays the debugger's end of the tests: it describes the message group from the service's own
 * tables with send and receive swapped, sends requests, and answers the calls that come in. A
 * request goes from name to row id, is filled by the caller's function and sent, and its reply is
 * taken from the transport by sequence number. Incoming calls reach dispatch, which records the
 * name and runs the handler set for it. StackTrace stands apart: it registers a log writer that
 * collects "Stack" events through one file-wide pointer, so one instance at a time can record.
 */
#include "debugger_fixture.h"

#include <string.h>

#include "general/zeblog.h"
#include "general/zeblog_abi.h"
#include "stp/stp_binary.h"
#include "stp/stp_retry.h"

DebuggerSide::DebuggerSide(const char *lacking) {
  m_names = {"0a", "0b", "0c"};
  m_names.insert(m_names.end(), CPUService_fieldNames, CPUService_fieldNames + CPUService_TAG_COUNT);
  for (int32_t i = 0; i < CPUService_CALL_COUNT; ++i) {
    const char *name = CPUService_sendTable[i].name;
    // The id is the vector's size before the push, so it equals the row's index, which dispatch
    // relies on. Ids stay dense when a call is left out: without table entry 2, entry 3 gets id 2.
    if (!lacking || strcmp(name, lacking) != 0)
      m_receive.push_back({name, "", static_cast<int32_t>(m_receive.size()), STP_ROW_REQUEST});
  }
  for (int32_t i = 0; i < CPUService_REQ_COUNT; ++i)
    m_send.push_back({CPUService_receiveTable[i].name, nullptr, -1, STP_ROW_REQUEST});
  describeGroup("CPUService", "debugger", "1", 0, m_names.data(), static_cast<int32_t>(m_names.size()),
                m_receive.data(), static_cast<int32_t>(m_receive.size()), m_send.data(),
                static_cast<int32_t>(m_send.size()));
}

void DebuggerSide::dispatch(STPMessage *message, STPMessage *reply, int id) {
  const char *name = m_receive.at(static_cast<size_t>(id)).name;
  calls.push_back(name);
  // A call without a handler is still recorded; its reply is left as it came in.
  auto found = answers.find(name);
  if (found != answers.end())
    found->second(*this, *message, reply);
}

int32_t DebuggerSide::tag(const char *name) const {
  for (size_t i = 0; i < m_names.size(); ++i)
    if (strcmp(m_names[i], name) == 0)
      return static_cast<int32_t>(i);
  ADD_FAILURE_AT(__FILE__, __LINE__);
  return -1;
}

void DebuggerSide::putAddress(STPMessage &m, const char *name, uint32_t low, uint32_t high) {
  uint32_t start = m.beginStruct(tag(name));
  // Low word first, then high: getAddress reads them in the same order.
  m.buffer.putU32(low);
  m.buffer.putU32(high);
  m.endStruct(start);
}

gadr DebuggerSide::getAddress(STPMessage &m, const char *name) {
  STPReadRange saved;
  m.enterStruct(&saved, peer(name));
  gadr a;
  a.low = m.buffer.getU32();
  a.high = m.buffer.getU32();
  m.leaveStruct(&saved);
  return a;
}

STPMessage *DebuggerSide::request(const char *name, const std::function<void(STPMessage &)> &fill,
                                  uint32_t flags) {
  STPMessageDesc *row = findSendMessage(name);
  return row ? requestId(row->id, fill, flags) : nullptr;
}

STPMessage *DebuggerSide::requestId(int32_t id, const std::function<void(STPMessage &)> &fill,
                                    uint32_t flags) {
  STPMessage *m = STPTransport::newRequestMessage(1, 2, STP_KIND_BINARY, id, flags);
  fill(*m);
  STPError error;
  RetryHandler *retry = getRetryHandler();
  uint32_t sequence = transport->sendMessage(m, retry, &error);
  delete m;
  if (sequence == 0 || !(flags & STP_FLAG_REPLY_WANTED))
    return nullptr;
  // The in-process peer has answered already; end the wait that sendMessage began, as
  // awaitResponse would, so that the process's context stack does not grow by one per request.
  STPTransport::decMessageDepth();
  STPTransport::popContext();
  return transport->takeResponse(sequence);
}

namespace {
StackTrace *g_trace = nullptr;

void write_event(const char *category, const void *payload, int32_t kind, int32_t) {
  if (!g_trace || !category || strcmp(category, "Stack") != 0)
    return;
  if (kind == ZEBLOG_KIND_STACK_PUSH)
    g_trace->events.push_back(std::string("+") + (payload ? static_cast<const char *>(payload) : ""));
  else if (kind == ZEBLOG_KIND_STACK_POP)
    g_trace->events.push_back("-");
}
}  // namespace

StackTrace::StackTrace() {
  ZEBLogRegistration registration{};
  registration.version = 4;
  registration.event_writer = write_event;
  OSPRY_SharedLibraryRegistrationCallbackV2(&registration);
  g_trace = this;
}

StackTrace::~StackTrace() {
  // Cleared before the reset, so an event that still arrives is dropped by write_event instead of
  // reaching a dying object.
  g_trace = nullptr;
  ZEBLog_TestReset();
}
