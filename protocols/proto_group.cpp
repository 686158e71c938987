#include "protocols/proto_group.h"

#include "general/gen_core.h"
#include "general/zeblog.h"
#include "stp/stp_message.h"

void proto_get(STPMessage &m, int32_t peer, char *&x) {
  gen_free_fn(x);
  x = m.getStringCopy(peer);
}

void proto_get_scratch(STPMessage &m, int32_t peer, const char *&x) {
  const char *text = m.getStringRef(peer);
  x = text ? gen_scratch_strdup(8, text) : nullptr;
}

void proto_log_name(STPLog &log, const char *name, bool first) {
  if (!first)
    log.append(", ");
  log.append(name);
  log.append(":");
}

void proto_log_item(STPLog &log, const char *name, uint32_t x, bool first) {
  proto_log_name(log, name, first);
  log.appendHex(x, false);
}

void proto_log_item(STPLog &log, const char *name, uint64_t x, bool first) {
  proto_log_name(log, name, first);
  log.appendHex64(x, false);
}

void proto_log_item(STPLog &log, const char *name, double x, bool first) {
  proto_log_name(log, name, first);
  log.appendf("%g", x);
}

void proto_log_item(STPLog &log, const char *name, const char *x, bool first) {
  proto_log_name(log, name, first);
  proto_log_text(log, x);
}

void proto_log_item(STPLog &log, const char *name, const gadr &x, bool first) {
  proto_log_name(log, name, first);
  proto_log_address(log, x);
}

void proto_log_begin(STPLog &log, const STPLogOriginator *group, const char *what, const char *name) {
  log.logStart(group);
  log.append(what);
  log.append(name);
  log.append(": ");
}

void proto_log_finish(STPLog &log, const STPLogOriginator *group) {
  log.append("\n");
  log.logEnd(group);
}

void proto_trace_push(const char *label) { ZEBLogC_StackPush(&ZEBLog_StackStream, label); }

void proto_trace_pop() { ZEBLogC_StackPop(&ZEBLog_StackStream); }

void proto_log_unknown(STPSpecClass *group, const char *className, int id) {
  STPLog *log = stp_log_if_read(group->receiveLog);
  if (!log)
    return;
  log->logStart(group);
  log->appendf("RECV: %s: Received unknown message ID: %d\n", className, id);
  log->logEnd(group);
}

// ---- ProtoCall ----

ProtoCall::ProtoCall(STPSpecClass *group, STPMessageDesc *row, RetryHandler *retry, STPError *error,
                     uint32_t headerFlags)
    : m_group(group), m_row(row), m_retry(retry), m_error(error), m_headerFlags(headerFlags),
      m_condition(group) {
  m_group->addRef();
}

ProtoCall::~ProtoCall() {
  if (m_traced)
    proto_trace_pop();
  delete m_reply;
  delete m_request;
  m_group->release();
}

bool ProtoCall::begin() {
  if (!m_group->send(m_row, true, &m_retry, &m_condition, m_error))
    return false;
  proto_trace_push(m_group->sendTraceNames[m_row - m_group->sendTable]);
  m_traced = true;
  return true;
}

STPLog *ProtoCall::sendLog() const { return m_group->sendLogFor(m_row); }

void ProtoCall::endSendLine() { proto_log_finish(*m_group->sendLog, m_group); }

STPMessage &ProtoCall::request() {
  if (!m_request)
    m_request = STPTransport::newRequestMessage(static_cast<uint32_t>(m_group->localRN),
                                                static_cast<uint32_t>(m_group->remoteRN), STP_KIND_BINARY,
                                                m_row->id, m_headerFlags);
  return *m_request;
}

STPMessage *ProtoCall::transmit() {
  STPTransport *transport = m_group->transport;
  uint32_t sequence = transport->sendMessage(&request(), m_retry, m_error);
  delete m_request;
  m_request = nullptr;
  if (!m_group->sendDone(m_row, true, m_retry, &m_condition, sequence))
    return nullptr;
  ++m_group->busy;
  m_reply = transport->awaitResponse(sequence, m_retry, &m_condition, m_error);
  --m_group->busy;
  if (m_reply)
    m_group->noteTraffic(false);
  return m_reply;
}

bool ProtoCall::post(bool sendNow) {
  STPTransport *transport = m_group->transport;
  uint32_t sequence =
      sendNow ? transport->sendMessage(&request(), m_retry, m_error) : transport->enqueueMessage(&request());
  delete m_request;
  m_request = nullptr;
  return m_group->sendDone(m_row, true, m_retry, &m_condition, sequence);
}

STPLog *ProtoCall::received() {
  if (m_traced) {
    proto_trace_pop();
    m_traced = false;
  }
  STPLog *log = stp_log_if_read(m_group->receiveLog);
  if (log)
    proto_log_begin(*log, m_group, "RECV: ", m_row->name);
  return log;
}

void ProtoCall::endReceiveLine() { proto_log_finish(*m_group->receiveLog, m_group); }
