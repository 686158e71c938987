// Message-level rules shared by every generated protocol class: how a message field of each
// type is read from a received message, written into one being built and shown as a log item;
// the trace scope of a handled or sent message; and the steps of one call to the peer
// (ProtoCall), so that the generated receive handlers and send functions only list fields.
//
// Readers take the peer's tag (from proto_peer); an absent field reads as 0, address 0, null or
// a record read from an empty range. Strings read by proto_get are new heap copies (null for an
// absent or empty field) that the caller frees with gen_free_fn. Writers take our own tag; a
// null string is written with length 0. Log items are "name:value", joined by ", ".
#pragma once
#include <stdint.h>

#include "protocols/proto_codec.h"
#include "stp/stp_retry.h"
#include "stp/stp_specclass.h"

// ---- reading one message field ----
inline void proto_get(STPMessage &m, int32_t peer, uint8_t &x) { x = m.getU1(peer); }
inline void proto_get(STPMessage &m, int32_t peer, uint16_t &x) { x = m.getU2(peer); }
inline void proto_get(STPMessage &m, int32_t peer, uint32_t &x) { x = m.getU4(peer); }
inline void proto_get(STPMessage &m, int32_t peer, uint64_t &x) { x = m.getU8(peer); }
inline void proto_get(STPMessage &m, int32_t peer, double &x) { x = m.getF8(peer); }
// A string field: what the variable held is freed first.
void proto_get(STPMessage &m, int32_t peer, char *&x);
inline void proto_get(STPMessage &m, int32_t peer, gadr &x) { x = proto_read_address(m, peer); }
template <typename R> void proto_get(STPMessage &m, int32_t peer, R &record, const int32_t *tagMap) {
  proto_read_struct(m, peer, record, tagMap);
}
// A string result kept in the next of eight scratch buffers (not freed by the caller); null
// when absent.
void proto_get_scratch(STPMessage &m, int32_t peer, const char *&x);

// ---- writing one message field ----
inline void proto_put(STPMessage &m, int32_t tag, uint8_t x) { m.putU1(tag, x); }
inline void proto_put(STPMessage &m, int32_t tag, uint16_t x) { m.putU2(tag, x); }
inline void proto_put(STPMessage &m, int32_t tag, uint32_t x) { m.putU4(tag, x); }
inline void proto_put(STPMessage &m, int32_t tag, uint64_t x) { m.putU8(tag, x); }
inline void proto_put(STPMessage &m, int32_t tag, double x) { m.putF8(tag, x); }
inline void proto_put(STPMessage &m, int32_t tag, const char *x) { m.putString(tag, x); }
inline void proto_put(STPMessage &m, int32_t tag, char *x) { m.putString(tag, x); }
inline void proto_put(STPMessage &m, int32_t tag, const gadr &x) { proto_write_address(m, tag, x); }
template <typename R> void proto_put(STPMessage &m, int32_t tag, const R &record) {
  proto_write_struct(m, tag, record);
}

// ---- log items ----
// Appends ", " unless `first`, then "name:" and the value: u1, u2 and u4 as 0x and hex digits,
// u8 the same over 64 bits, r8 as %g, a string quoted (null as ""), an address as 0x and its
// 64-bit value, a record as its log text.
void proto_log_name(STPLog &log, const char *name, bool first);
void proto_log_item(STPLog &log, const char *name, uint32_t x, bool first);
inline void proto_log_item(STPLog &log, const char *name, uint8_t x, bool first) {
  proto_log_item(log, name, static_cast<uint32_t>(x), first);
}
inline void proto_log_item(STPLog &log, const char *name, uint16_t x, bool first) {
  proto_log_item(log, name, static_cast<uint32_t>(x), first);
}
void proto_log_item(STPLog &log, const char *name, uint64_t x, bool first);
void proto_log_item(STPLog &log, const char *name, double x, bool first);
void proto_log_item(STPLog &log, const char *name, const char *x, bool first);
inline void proto_log_item(STPLog &log, const char *name, char *x, bool first) {
  proto_log_item(log, name, static_cast<const char *>(x), first);
}
void proto_log_item(STPLog &log, const char *name, const gadr &x, bool first);
template <typename R> void proto_log_item(STPLog &log, const char *name, const R &record, bool first) {
  proto_log_name(log, name, first);
  proto_log(record, log);
}
// Starts a line "<what><name>: " on the log.
void proto_log_begin(STPLog &log, const STPLogOriginator *group, const char *what, const char *name);
// Ends the line with "\n".
void proto_log_finish(STPLog &log, const STPLogOriginator *group);

// ---- trace scope ----
// Pushes the label on the trace stream "Stack"; pop closes it.
void proto_trace_push(const char *label);
void proto_trace_pop();

// ---- receiving ----
// The line logged for a request id that the group does not have.
void proto_log_unknown(STPSpecClass *group, const char *className, int id);

// ---- one call to the peer ----
// Holds a reference on the group and a retry condition on it for the length of the call. The
// generated send function calls begin (the send checks, the open trace scope), writes the
// request fields into request(), calls transmit (send and wait) and, on a reply, reads its
// fields and calls received; a one-way message ends with post instead of transmit. Whatever
// step fails, the destructor closes the trace scope if it was opened and lets go of everything
// the call holds.
class ProtoCall {
public:
  // headerFlags: the STP_FLAG_* bits of the request's header.
  ProtoCall(STPSpecClass *group, STPMessageDesc *row, RetryHandler *retry, STPError *error,
            uint32_t headerFlags);
  ~ProtoCall();
  ProtoCall(const ProtoCall &) = delete;
  ProtoCall &operator=(const ProtoCall &) = delete;

  // The send checks; true when the call may go on. The trace scope is then open and the send
  // log, when someone reads it (STPSpecClass::sendLogFor), holds the begun "SEND: name: " line.
  bool begin();
  // The send log whose line the request items complete (then endSendLine), or null when the row
  // is not logged or nobody reads the log.
  STPLog *sendLog() const;
  void endSendLine();
  // The request being built: binary, with the header flags given.
  STPMessage &request();
  // Sends the request and waits for the reply; null when either failed (the error record says
  // why).
  STPMessage *transmit();
  // A one-way message: written out (waiting through the retry handler) with sendNow, else
  // queued for the transport's next step; false when the transport refused it.
  bool post(bool sendNow);
  // The peer's tag for one of our tags.
  int32_t peer(int32_t tag) const { return proto_peer(m_group->tagMap, tag); }
  // After the reply fields are read: closes the trace scope and returns the receive log, whose
  // begun "RECV: name: " line the reply items complete (then endReceiveLine), or null when
  // nobody reads it.
  STPLog *received();
  void endReceiveLine();

private:
  STPSpecClass *m_group;
  STPMessageDesc *m_row;
  RetryHandler *m_retry;
  STPError *m_error;
  uint32_t m_headerFlags;
  STP_RetryCondition m_condition;  // on the call, so that a call back allocates none
  STPMessage *m_request = nullptr;
  STPMessage *m_reply = nullptr;
  bool m_traced = false;
};
