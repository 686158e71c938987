// STPSpecClass set-up, references, lookups, delivery and the checks before a send.
#include "stp/stp_specclass.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_format.h"
#include "general/gen_msg.h"
#include "general/gen_string.h"
#include "general/zeblog.h"
#include "stp/stp_ascii.h"
#include "stp/stp_retry.h"

#define STP_ASSERT(condition, text) gen_assert_fail((condition) != 0, text, __FILE__, __LINE__, 0)

namespace {

const char *or_text(const char *text, const char *fallback) { return text ? text : fallback; }

char **new_names(int32_t count) {
  return count > 0 ? gen_new_array<char *>(static_cast<size_t>(count)) : nullptr;
}

void free_names(char **names, int32_t count) {
  for (int32_t i = 0; names && i < count; ++i)
    gen_free_fn(names[i]);
  gen_free_fn(names);
}

}  // namespace

// ---- construction ----

STPSpecClass::STPSpecClass() {
  logName = gen_asprintf("Uninitialized STPSpecClass: 0x%zx", reinterpret_cast<size_t>(this));
  retryHandler = new STPRetryHandler();
  defaultLog = new STPLog();
  sendLog = receiveLog = defaultLog;
}

STPSpecClass::~STPSpecClass() {
  STP_ASSERT(refCount == 0, "refCount == 0");
  delete retryHandler;
  if (attached && transport) {
    delete listener;
    transport->release();
  }
  gen_free_fn(peerName);
  gen_free_fn(peerVstamp);
  gen_free_fn(tagMap);
  for (int32_t i = 0; sendDescriptors && i < sendCount; ++i)
    gen_free_fn(sendDescriptors[i]);
  gen_free_fn(sendDescriptors);
  gen_free_fn(sendTable);
  for (int32_t i = 0; i < extraCount; ++i) {
    gen_free_fn(const_cast<char *>(extraTable[i].name));
    gen_free_fn(const_cast<char *>(extraTable[i].descriptor));
  }
  gen_free_fn(extraTable);
  delete defaultLog;
  gen_free_fn(logName);
  freeTraceNames();
}

void STPSpecClass::describeGroup(const char *name, const char *role_, const char *vstamp_, int32_t flags_,
                                 const char *const *tags_, int32_t tagCount_, const STPMessageDesc *receive,
                                 int32_t receiveCount_, const STPMessageDesc *send, int32_t sendCount_) {
  groupName = name;
  role = role_;
  vstamp = vstamp_;
  flags = flags_;
  tags = tags_;
  tagCount = tagCount_;
  receiveTable = receive;
  receiveCount = receiveCount_;
  gen_free_fn(tagMap);
  tagMap = tagCount > 0 ? gen_new_array<int32_t>(static_cast<size_t>(tagCount)) : nullptr;
  for (int32_t i = 0; i < tagCount; ++i)
    tagMap[i] = -1;
  gen_free_fn(sendTable);
  sendCount = sendCount_;
  sendTable = sendCount > 0 ? gen_new_array<STPMessageDesc>(static_cast<size_t>(sendCount)) : nullptr;
  if (sendCount > 0)
    memcpy(sendTable, send, sizeof(STPMessageDesc) * static_cast<size_t>(sendCount));
  sendDescriptors = new_names(sendCount);
  rebuildNames();
}

void STPSpecClass::freeTraceNames() {
  free_names(receiveTraceNames, receiveCount);
  free_names(sendTraceNames, sendCount);
  receiveTraceNames = sendTraceNames = nullptr;
}

// Trace names carry the RNs once attached, "?" before.
void STPSpecClass::rebuildNames() {
  freeTraceNames();
  const char *group = or_text(groupName, "UnknownGroupName");
  char rns[32];
  if (attached)
    gen_snprintf(rns, sizeof rns, "[%d,%d]", localRN, remoteRN);
  else
    gen_snprintf(rns, sizeof rns, "[?,?]");
  receiveTraceNames = new_names(receiveCount);
  for (int32_t i = 0; i < receiveCount; ++i)
    receiveTraceNames[i] = gen_asprintf("%s%s::msg_%s", group, rns, receiveTable[i].name);
  sendTraceNames = new_names(sendCount);
  for (int32_t i = 0; i < sendCount; ++i)
    sendTraceNames[i] = gen_asprintf("%s%s::send_%s", group, rns, sendTable[i].name);
  if (attached) {
    gen_free_fn(logName);
    logName = gen_asprintf("STP__%s [%d,%d]", group, localRN, remoteRN);
  }
}

// ---- set-up and state ----

void STPSpecClass::attach(STPTransport *transport_, int localRN_, int remoteRN_, int attachFlags_) {
  if (transport_)
    transport_->addRef();
  if (transport) {
    delete listener;
    listener = nullptr;
    transport->release();
  }
  transport = transport_;
  localRN = localRN_ ? localRN_ : defaultLocalRN();
  remoteRN = remoteRN_ ? remoteRN_ : defaultRemoteRN();
  attachFlags = attachFlags_;
  if (transport)
    listener = new STPSpecClass_HandleMessages(this);
  attached = true;
  rebuildNames();
  setDefaultRetryHandler(new STPRetryHandler(transport));
}

void STPSpecClass::addRef() {
  if (!destroyed)
    ++refCount;
}

void STPSpecClass::release() {
  if (destroyed)
    return;
  if (--refCount < 1) {
    destroyed = true;
    delete this;
  }
}

void STPSpecClass::setRetryHandler(RetryHandler *handler) {
  STP_ASSERT(handler != nullptr, "rt != NULL");
  delete retryHandler;
  retryHandler = handler;
  userRetryHandler = true;
}

RetryHandler *STPSpecClass::getRetryHandler() { return retryHandler; }

void STPSpecClass::setDefaultRetryHandler(RetryHandler *handler) {
  STP_ASSERT(handler != nullptr, "rt != NULL");
  if (userRetryHandler) {
    delete handler;
    return;
  }
  delete retryHandler;
  retryHandler = handler;
}

void STPSpecClass::setLog(STPLog *log) { sendLog = receiveLog = log ? log : defaultLog; }

void STPSpecClass::setLogsGrowable(bool growable) {
  if (sendLog)
    sendLog->setGrowable(growable);
  if (receiveLog)
    receiveLog->setGrowable(growable);
}

void STPSpecClass::setConnectionDown() {
  if (!sendUp && !receiveUp)
    return;
  sendUp = receiveUp = false;
  onConnectionDown();
}

// ---- lookups ----

const char *STPSpecClass::getRecvMessageName(int id) const {
  return id >= 0 && id < receiveCount ? receiveTable[id].name : "";
}

int STPSpecClass::findRecvMessageId(const char *name) const {
  if (!name || !*name)
    return -1;
  return findRecvMessageId(name, static_cast<uint32_t>(strlen(name)));
}

int STPSpecClass::findRecvMessageId(const char *name, uint32_t length) const {
  if (!name || length < 1)
    return -1;
  for (int32_t i = 0; i < receiveCount; ++i)
    if (strlen(receiveTable[i].name) == length && memcmp(receiveTable[i].name, name, length) == 0)
      return i;
  return -1;
}

STPMessageDesc *STPSpecClass::findSendMessage(const char *name) {
  return name ? findSendMessage(name, static_cast<uint32_t>(strlen(name))) : nullptr;
}

STPMessageDesc *STPSpecClass::findSendMessage(const char *name, uint32_t length) {
  int32_t sendFrom = 0, extraFrom = 0;
  return name ? findInTables(name, length, &sendFrom, &extraFrom) : nullptr;
}

void STPSpecClass::noteTraffic(bool sending) {
  ZEBLogC_State(static_cast<uint32_t>(attachFlags), sending ? 0 : 1);
}

// ---- delivery ----

void STPSpecClass::traceNote(const char *note, const STPMessage *message) {
  const char *name = message->id >= 0 && message->id < receiveCount ? receiveTable[message->id].name : "N/A";
  ZEBLogC_MessageF(logName, "%s %s (%d,%d)", note, name, static_cast<int>(message->sequence),
                   static_cast<int>(message->causality));
}

bool STPSpecClass::deliver(STPMessage *message, int kind, int id, bool) {
  addRef();
  if ((kind == STP_KIND_COMMAND || kind == STP_KIND_ASCII) && id == -1) {
    uint32_t length = 0;
    const char *word = asciiPeekWord(message, &length);
    id = message->id = findRecvMessageId(word, length);
  }
  if (kind == STP_KIND_CONTROL)
    message->flags |= id < 9 ? STP_FLAG_ALWAYS_DELIVER : STP_FLAG_CAUSAL_ONLY;
  else if (id >= 0 && id < receiveCount)
    message->flags |= receiveTable[id].flags & (STP_ROW_CAUSAL_ONLY | STP_ROW_ALWAYS_DELIVER);

  if (!transport->canDeliver(message)) {
    traceNote("Note: Delaying delivery of", message);
    if (!message->delayed) {
      message->delayed = 1;
      if (++delayedCount == 1)
        addRef();
    }
    release();
    return false;
  }
  if (!receiveUp)
    traceNote("Note: Delivering when receiving is down:", message);

  STPTransport *t = transport;
  t->addRef();
  STPTransport::incMessageDepth();
  STPTransport::pushContext(message->causality, message->depth, message->flags);
  STPMessage *reply = nullptr;
  if (message->flags & STP_FLAG_REPLY_WANTED)
    reply = STPTransport::newReplyMessage(localRN, remoteRN, static_cast<int32_t>(message->sequence), 0);
  if (kind != STP_KIND_CONTROL && id >= 0 && id < receiveCount &&
      (receiveTable[id].flags & STP_ROW_FOREGROUND))
    bringToForeground();

  bool peerOk = true;
  ++busy;
  switch (kind) {
    case STP_KIND_CONTROL:
      peerOk = deliverControl(message, reply, id);
      break;
    case STP_KIND_COMMAND: {
      uint32_t action = asciiGetU4(message, "__action");
      onMessageBegin();
      bool result = handleCommand(message, reply, id, action);
      onMessageEnd();
      if (reply)
        asciiPutU4(reply, "__ret", result ? 1 : 0);
      break;
    }
    case STP_KIND_ASCII:
      onMessageBegin();
      noteTraffic(false);
      handleAscii(message, reply, id);
      onMessageEnd();
      break;
    case STP_KIND_BINARY:
      onMessageBegin();
      noteTraffic(false);
      dispatch(message, reply, id);
      onMessageEnd();
      break;
    default:
      gen_warning("Unknown STP message type received");
      break;
  }
  --busy;
  if (reply) {
    if (sendUp) {
      noteTraffic(true);
      t->sendAndFlush(reply, 2, nullptr);
    }
    delete reply;
  }
  STPTransport::popContext();
  STPTransport::decMessageDepth();
  if (!peerOk)
    badPeer();
  t->release();

  if (delayedCount >= 1 && message->delayed) {
    traceNote("Note: Delivered delayed message", message);
    message->delayed = 0;
    if (--delayedCount == 0) {
      ZEBLogC_Message(
          logName, refCount == 1
                       ? "Note: Destroying STPSpecClass after delivering last delayed message on connection"
                       : "Note: Finished delivering all delayed messages on connection");
      release();
    }
  }
  release();
  return true;
}

// A peer that sent bytes this side cannot take: its transport is closed with code 1.
void STPSpecClass::badPeer() {
  if (!transport)
    return;
  transport->close();
  stp_error_set(transport->getError(), STP_ERROR_IO, "[handleRead]: remote host sent invalid packet");
}

void STPSpecClass::handleAscii(STPMessage *, STPMessage *, int) {
  gen_warning("unexpected stp ascii message");
}

void STPSpecClass::dispatch(STPMessage *, STPMessage *, int) { gen_warning("unexpected stp binary message"); }

bool STPSpecClass::handleCommand(STPMessage *, STPMessage *, int, uint32_t) {
  gen_warning("unexpected stp command message");
  return false;
}

// ---- sending ----

bool STPSpecClass::send(STPMessageDesc *row, bool counted, RetryHandler **retry, RetryCondition *condition,
                        STPError *error) {
  int code = STP_ERROR_NONE;
  const char *text = "";
  if (!transport) {
    code = STP_ERROR_STATE, text = "Attempted send on NULL transport.";
  } else if (!negotiated) {
    code = STP_ERROR_STATE, text = "Attempted send before negotiation is complete.";
  } else if (!sendUp || ((row->flags & STP_ROW_REQUEST) && !receiveUp)) {
    code = STP_ERROR_IO, text = "[send]: virtual connection is down";
  } else if (transport->isDown()) {
    code = STP_ERROR_DOWN, text = "[send]: physical connection is down";
  } else if (row->id == -1 && !(peerFlags & STP_PEER_ACCEPTS_UNLISTED)) {
    code = STP_ERROR_UNSUPPORTED, text = "[send]: sending a message the other side does not support";
  }
  if (STPLog *log = sendLogFor(row)) {
    log->logStart(this);
    if (code != STP_ERROR_NONE) {
      log->appendf("SEND FAILED: %s (%s)\n", row->name, text);
      log->logEnd(this);
    } else {
      log->append("SEND: ");
      log->append(row->name);
      log->append(": ");
    }
  }
  if (code != STP_ERROR_NONE) {
    stp_error_set(error, code, text);
    return false;
  }
  noteTraffic(true);
  if (retry && !*retry) {
    *retry = getRetryHandler();
    STP_ASSERT(*retry != nullptr, "*pRt != NULL");
  }
  if (!counted)
    return true;
  if (condition) {
    STP_ASSERT(retry != nullptr && *retry != nullptr, "(pRt != NULL) && (*pRt != NULL)");
    (*retry)->installCondition(condition);
  }
  ++busy;
  return true;
}

STPLog *STPSpecClass::sendLogFor(const STPMessageDesc *row) const {
  return row->flags & STP_ROW_NOT_LOGGED ? nullptr : stp_log_if_read(sendLog);
}

bool STPSpecClass::sendDone(STPMessageDesc *row, bool counted, RetryHandler *retry, RetryCondition *condition,
                            uint32_t sequence) {
  STPLog *log = sequence == 0 ? sendLogFor(row) : nullptr;
  if (log) {
    log->logStart(this);
    log->appendf("\tFAILED TO SEND: %s, transport indicates error", row->name);
    log->logEnd(this);
  }
  if (counted) {
    --busy;
    if (condition && retry)
      retry->uninstallCondition(condition);
  }
  return sequence != 0;
}

// ---- the listener and the retry condition ----

STPSpecClass_HandleMessages::STPSpecClass_HandleMessages(STPSpecClass *group) : m_group(group) {
  for (int32_t kind : {STP_KIND_CONTROL, STP_KIND_COMMAND, STP_KIND_ASCII, STP_KIND_BINARY})
    group->transport->addListener(static_cast<uint32_t>(group->remoteRN),
                                  static_cast<uint32_t>(group->localRN), this, kind);
}

STPSpecClass_HandleMessages::~STPSpecClass_HandleMessages() {
  if (m_group->transport)
    m_group->transport->removeListener(this);
}

bool STPSpecClass_HandleMessages::handleMessage(STPMessage *message, bool soleReceiver) {
  return m_group->deliver(message, message->kind, message->id, soleReceiver);
}

const char *STPSpecClass_HandleMessages::getName() { return m_group->getGroupName(); }

const char *STPSpecClass_HandleMessages::getMessageName(STPMessage *message) {
  if (message->kind == STP_KIND_ASCII || message->kind == STP_KIND_BINARY)
    return m_group->getRecvMessageName(message->id);
  return nullptr;
}

STP_RetryCondition::STP_RetryCondition(STPSpecClass *group) : m_group(group) { m_group->addRef(); }

STP_RetryCondition::~STP_RetryCondition() { m_group->release(); }

bool STP_RetryCondition::allowRetry() { return !m_group->isDown(); }
