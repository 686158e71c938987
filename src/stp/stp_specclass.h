// STPSpecClass: one side of a message group (a named protocol between two sides) bound to a
// transport under a pair of RNs. It holds the group's tables, the negotiation state, its logs and
// retry handler; it receives the group's control, command, ascii and binary messages through the
// delivery gate and checks every send of the generated protocol classes.
//
// Ownership: reference counted (1 at construction); release at 0 deletes through the virtual
// destructor, which asserts that no reference remains. While attached it holds a reference on
// the transport; each delivery holds one on the group, and one more pins the group while any of
// its messages waits on the transport's delayed list. The group owns its retry handler, its
// default log, the send-table copy, the tag map, the extra table and every trace name; the
// generated receive table and field names are static data the group only points at. Logs set
// through setLog are not owned. Null logs mean no logging.
//
// A generated class fills the description in its constructor with describeGroup (names sorted
// in ascending byte order) and overrides dispatch (slot 9) and the two default RNs.
#pragma once
#include <stdint.h>

#include "stp/stp_error.h"
#include "stp/stp_log.h"
#include "stp/stp_transport.h"
#include "util/ut_retryhandler.h"

// One row of a message table.
struct STPMessageDesc {
  const char *name;
  const char *descriptor;  // field layout of request and reply, as exchanged by CTL_MID_INTERFACE
  int32_t id;              // receive table: the row index; send table: the peer's id, -1 when it lacks it
  uint32_t flags;          // STP_ROW_* bits
};

// Row flags.
constexpr uint32_t STP_ROW_REQUEST = 0x1;  // expects a reply: sending needs the receive side up
constexpr uint32_t STP_ROW_ONE_WAY = 0x2;
constexpr uint32_t STP_ROW_CAUSAL_ONLY = 0x4;      // copied into received messages as STP_FLAG_CAUSAL_ONLY
constexpr uint32_t STP_ROW_ALWAYS_DELIVER = 0x10;  // copied as STP_FLAG_ALWAYS_DELIVER
constexpr uint32_t STP_ROW_FOREGROUND = 0x80;
constexpr uint32_t STP_ROW_NOT_LOGGED = 0x100;

// Peer flag: the peer may be sent messages it does not list.
constexpr int32_t STP_PEER_ACCEPTS_UNLISTED = 0x1;

class STPSpecClass;

// The receiver a group registers on its transport, under (remoteRN, localRN, kind) for the
// kinds 12 to 15.
class STPSpecClass_HandleMessages : public ResponseListener {
public:
  explicit STPSpecClass_HandleMessages(STPSpecClass *group);
  virtual ~STPSpecClass_HandleMessages();
  bool handleMessage(STPMessage *message, bool soleReceiver) override;
  const char *getName() override;
  const char *getMessageName(STPMessage *message) override;

private:
  STPSpecClass *m_group;
};

// A retry condition that holds a reference on the group and allows retries while it is not down.
class STP_RetryCondition : public RetryCondition {
public:
  explicit STP_RetryCondition(STPSpecClass *group);
  ~STP_RetryCondition() override;
  bool allowRetry() override;

private:
  STPSpecClass *m_group;
};

class STPSpecClass : public STPLogOriginator {
public:
  STPSpecClass();
  STPSpecClass(const STPSpecClass &) = delete;
  STPSpecClass &operator=(const STPSpecClass &) = delete;

  // ---- virtual operations, in slot order ----
  virtual ~STPSpecClass();
  virtual void setRetryHandler(RetryHandler *handler);
  virtual RetryHandler *getRetryHandler();
  virtual void onConnectionDown() {}
  virtual int defaultLocalRN() = 0;
  virtual int defaultRemoteRN() = 0;
  virtual void onMessageBegin() {}
  virtual void onMessageEnd() {}
  virtual void handleAscii(STPMessage *message, STPMessage *reply, int id);
  virtual void dispatch(STPMessage *message, STPMessage *reply, int id);
  virtual bool handleCommand(STPMessage *message, STPMessage *reply, int id, uint32_t action);

  // ---- description (generated constructors) ----
  // Points at the static names and receive table, copies the send table, sets every tag-map
  // entry to -1 and builds the unattached trace names.
  void describeGroup(const char *name, const char *role, const char *vstamp, int32_t flags,
                     const char *const *tags, int32_t tagCount, const STPMessageDesc *receive,
                     int32_t receiveCount, const STPMessageDesc *send, int32_t sendCount);

  // ---- set-up and state ----
  void attach(STPTransport *transport, int localRN, int remoteRN, int attachFlags);
  STPTransport *getTransport() const { return transport; }
  int getLocalRN() const { return localRN; }
  int getRemoteRN() const { return remoteRN; }
  const char *getGroupName() const { return groupName; }
  const char *getLogName() const override { return logName; }
  int getBusyDepth() const { return busy; }
  int getRefCount() const { return refCount; }
  int getNumRefs() const { return refCount; }
  int getRecvCount() const { return receiveCount; }
  bool isNegotiated() const { return negotiated; }
  void addRef();
  void release();
  void setDefaultRetryHandler(RetryHandler *handler);
  void setLog(STPLog *log);
  void setSendLog(STPLog *log) { sendLog = log; }
  void setReceiveLog(STPLog *log) { receiveLog = log; }
  void setLogsGrowable(bool growable);
  void setSendDown() { sendUp = false; }
  void setReceiveDown() { receiveUp = false; }
  void setConnectionDown();
  bool isDown() const { return !sendUp && !receiveUp; }
  bool isSendDown() const { return !sendUp; }
  bool isReceiveDown() const { return !receiveUp; }
  const char *getRecvMessageName(int id) const;
  int findRecvMessageId(const char *name) const;
  int findRecvMessageId(const char *name, uint32_t length) const;
  STPMessageDesc *findSendMessage(const char *name);
  STPMessageDesc *findSendMessage(const char *name, uint32_t length);
  void noteTraffic(bool sending);
  void bringToForeground() {}

  // ---- receiving ----
  bool deliver(STPMessage *message, int kind, int id, bool soleReceiver);

  // ---- sending (generated send functions) ----
  bool send(STPMessageDesc *row, bool counted, RetryHandler **retry, RetryCondition *condition,
            STPError *error);
  bool sendDone(STPMessageDesc *row, bool counted, RetryHandler *retry, RetryCondition *condition,
                uint32_t sequence);
  // The send log for the lines of a send of `row`: null when the row is not logged or nobody
  // reads the log (stp_log_if_read).
  STPLog *sendLogFor(const STPMessageDesc *row) const;

  // ---- negotiation and control messages ----
  void sendNegotiate(bool flush, RetryHandler *retry, STPError *error);
  // False when the body does not parse or names a peer field or message id twice.
  bool handleNegotiate(STPMessage *message);
  void awaitTags(RetryHandler *retry, STPError *error);
  void negotiate(RetryHandler *retry, STPError *error);
  void assumeSameInterface();
  void assumeSameInterfaceWith(int, int) { assumeSameInterface(); }
  bool handleInterface(STPMessage *message, STPMessage *reply);
  void requestInterface(RetryHandler *retry, STPError *error);
  void sync(RetryHandler *retry, STPError *error);
  void handleSync();

  // ---- the group description and negotiated state, read by generated code ----
  char *logName = nullptr;
  bool attached = false;
  bool negotiated = false;
  bool interfaceReceived = false;
  bool syncPending = false;
  STPTransport *transport = nullptr;
  int localRN = 0;
  int remoteRN = 0;
  STPLog *sendLog = nullptr;
  STPLog *receiveLog = nullptr;
  int busy = 0;
  int refCount = 1;
  bool destroyed = false;
  bool userRetryHandler = false;
  RetryHandler *retryHandler = nullptr;
  STPLog *defaultLog = nullptr;
  int attachFlags = 0;
  const char *groupName = nullptr;
  int32_t tagCount = 0;
  const char *const *tags = nullptr;
  const char *role = "";
  const char *vstamp = "";
  int32_t flags = 0;
  int32_t receiveCount = 0;
  const STPMessageDesc *receiveTable = nullptr;
  char **receiveTraceNames = nullptr;
  char *peerName = nullptr;
  char *peerVstamp = nullptr;
  int32_t peerFlags = 0;
  int32_t *tagMap = nullptr;
  int32_t sendCount = 0;
  STPMessageDesc *sendTable = nullptr;
  char **sendTraceNames = nullptr;
  int32_t extraCount = 0;
  STPMessageDesc *extraTable = nullptr;
  bool sendUp = true;
  bool receiveUp = true;
  int delayedCount = 0;
  STPSpecClass_HandleMessages *listener = nullptr;

private:
  void rebuildNames();
  void freeTraceNames();
  void traceNote(const char *note, const STPMessage *message);
  bool deliverControl(STPMessage *message, STPMessage *reply, int id);
  void mergePeerTags(STPMessage *message, bool *ok);
  void mergePeerMessages(STPMessage *message, bool *ok);
  void addExtra(const char *name, uint32_t length, int32_t id, uint32_t rowFlags);
  STPMessageDesc *findInTables(const char *name, uint32_t length, int32_t *sendFrom, int32_t *extraFrom);
  void waitUntil(bool *flag, RetryHandler *retry, STPError *error);
  void badPeer();
  STPError m_ownError;
  char **sendDescriptors = nullptr;  // descriptors received for send rows, owned
};
