// STPTransport: one end of an STP byte stream, a TCP socket or one end of an in-process pair.
//
// Ownership: a transport is reference counted (1 at construction); the last release closes and
// deletes it. Message groups, socket listeners and hosted services each hold a reference.
// Messages handed to enqueueMessage, sendMessage and sendAndFlush stay the caller's (their bytes
// are copied); received messages belong to the transport until a waiter takes a reply, which it
// then owns. Listeners are not owned and must be removed before they are deleted.
//
// Buffers: packets are queued in the write buffer and cut from the read buffer; both start at
// initialSize bytes (32768 here), grow by copying the unconsumed bytes to new storage (so
// re-entrant handlers never see storage move under them), and fall back to 4194432 bytes when
// emptied after growing beyond that. A packet whose header is invalid or announces a body above
// STP_MAX_BODY_LENGTH closes the transport (code 1). A packet sent to an in-process peer that is
// a transport of this process, and that would take the packet alone at once, goes to it without
// the two buffer copies; both buffers' words end as if it had gone through them.
//
// Process-wide state: a registry from id (1, 2, ... never reused) to transport, by which an
// in-process peer in another module calls back (readById); the message depth, blocking-send and
// hold counters and the causality-context stack that drive the delivery gate. One thread.
//
// Errors are reported in the transport's STPError record (getError) and copied to the optional
// out-parameter of each operation; only closeSocket prints.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <list>
#include <set>
#include <vector>

#include "stp/stp_error.h"
#include "stp/stp_inproc.h"
#include "stp/stp_message.h"

class STPTransport;
class RetryHandler;
class RetryCondition;

// Receiver of incoming messages, registered under (source RN, destination RN, kind).
class ResponseListener {
public:
  // True: handled (the transport deletes the message); false: not deliverable now (the
  // transport keeps it on its delayed list).
  virtual bool handleMessage(STPMessage *message, bool soleReceiver) = 0;
  virtual const char *getName() = 0;
  // Name of the message for logs, or null.
  virtual const char *getMessageName(STPMessage *message) = 0;

protected:
  ~ResponseListener() {}
};

// Which other transport packets for a destination RN go to (null: this one reads them).
class STPForwardingResolver {
public:
  virtual STPTransport *transportFor(uint32_t destinationRN) = 0;

protected:
  ~STPForwardingResolver() {}
};

// One entry of the process-wide causality stack; the causality word is origin << 16 | chain.
struct STPMessageContext {
  uint16_t origin;
  uint16_t chain;
  uint16_t depth;
  uint32_t flags;  // flags word of the message it was pushed for
  STPMessageContext *next;
};

// A small set of sequence numbers (the requests of one transport in flight): kept in a vector
// so that a round trip allocates nothing once it has grown.
class STPSequenceSet {
public:
  void insert(uint32_t n) {
    if (!count(n))
      m_items.push_back(n);
  }
  void erase(uint32_t n) {
    auto it = std::find(m_items.begin(), m_items.end(), n);
    if (it != m_items.end()) {
      *it = m_items.back();
      m_items.pop_back();
    }
  }
  bool count(uint32_t n) const { return std::find(m_items.begin(), m_items.end(), n) != m_items.end(); }
  void clear() { m_items.clear(); }

private:
  std::vector<uint32_t> m_items;
};

class STPTransport {
public:
  enum : uint32_t {
    INITIAL_BUFFER_SIZE = 32768,
    IMMEDIATE_WRITE_THRESHOLD = 65536,  // buffered bytes that make a socket queue write at once
    MAX_SOCKET_WRITE = 1048576,
    SHRINK_SIZE = 4194432,               // an emptied buffer larger than this returns to it
    FORWARD_BLOCK_THRESHOLD = 10485760,  // forwarding back-pressure
    MIN_READ_ROOM = 1024,                // free room wanted before a socket read
    DELIVERABLE_BYTES = 40,              // buffered bytes that count as deliverable input
    SERVICE_TIMEOUT_MS = 10000,
  };

  explicit STPTransport(uint32_t initialSize = INITIAL_BUFFER_SIZE);
  STPTransport(const STPTransport &) = delete;
  STPTransport &operator=(const STPTransport &) = delete;

  // ---- life and state ----
  void addRef();
  void release();  // below 1: marks the transport destroyed and deletes it
  int getRefCount() const { return refCount; }
  void close(STPError *error = nullptr);
  bool isConnected() const { return connected; }
  bool isListening() const { return listening; }
  bool isInProcess() const { return inProcess; }
  bool isDown() const { return !connected && !listening; }
  STPError *getError() { return &m_error; }
  bool getLastSent(int *kind, int *id) const;
  void setSocketOwnedElsewhere() { socketOwnedElsewhere = true; }
  void setForwardingResolver(STPForwardingResolver *resolver) { forwardingResolver = resolver; }
  intptr_t getId() const { return m_id; }

  // ---- writing and reading ----
  // Queues a packet (its sequence number is set); the sequence number, 0 when refused.
  uint32_t enqueueMessage(STPMessage *message);
  void handleWrite(STPError *error = nullptr);
  bool hasOutput() const;         // socket mode, connected, bytes queued
  bool hasPendingOutput() const;  // connected, bytes queued (in-process included)
  void handleRead(STPError *error = nullptr);
  void processInput(STPError *error = nullptr);
  bool wantsRead() const;
  bool hasDeliverableInput();
  const STPPairBuffer &writeBufferState() const { return writeBuffer; }
  const STPPairBuffer &readBufferState() const { return readBuffer; }

  // ---- in-process pairs and registry ----
  bool pairWithPeer(int flag, const LoopbackPairWords &peerWords);
  bool pairWithPeer(int flag, uint32_t *start, uint32_t *used, uint32_t *capacity, uint8_t **data,
                    STPPeerReadFn read, intptr_t id);
  void getWriteBufferFields(uint32_t **start, uint32_t **used, uint32_t **capacity, uint8_t ***data);
  // This end's six words as a peer needs them (read function and id from the registry).
  LoopbackPairWords getPairWords();
  bool getReadFunction(STPPeerReadFn *function, intptr_t *id);
  static void readById(intptr_t id);
  static STPTransport *findById(intptr_t id);
  static bool makeInProcessPair(STPTransport **first, STPTransport **second);
  static bool pairInProcess(STPTransport *first, STPTransport *second);
  void readFromPeer();
  // Live transports, in construction order (test and diagnostic use).
  static size_t liveCount();

  // ---- message depth, causality contexts (process-wide) ----
  static int getMessageDepth();
  static void incMessageDepth();
  static void decMessageDepth();
  static bool inMessage() { return getMessageDepth() > 0; }
  static int getBlockingSends();
  static int getHolds();
  static STPMessageContext *currentContext();
  static STPMessageContext *currentOrNewChain();
  static void pushContext(uint32_t causality, uint32_t depth, uint32_t flags);
  static void popContext();
  static void setOriginId(uint16_t id);
  static bool contextStackEmpty();

  // ---- message factories ----
  static STPMessage *newRequestMessage(uint32_t sourceRN, uint32_t destinationRN, int32_t kind, int32_t id,
                                       uint32_t flags);
  static STPMessage *newReplyMessage(uint32_t sourceRN, uint32_t destinationRN, int32_t inReplyTo,
                                     uint32_t flags);

  // ---- sending and waiting ----
  uint32_t sendMessage(STPMessage *message, RetryHandler *retry, STPError *error);
  uint32_t sendAndFlush(STPMessage *message, int attempts, STPError *error);
  // The reply (owned by the caller) or null.
  STPMessage *awaitResponse(uint32_t sequence, RetryHandler *retry, RetryCondition *condition,
                            STPError *error);
  STPMessage *takeResponse(uint32_t sequence);
  void dropResponses();
  void awaitSync(uint32_t sourceRN, uint32_t destinationRN, RetryHandler *retry, STPError *error);

  // ---- receiving ----
  void addListener(uint32_t sourceRN, uint32_t destinationRN, ResponseListener *listener, int32_t kind);
  void removeListener(ResponseListener *listener);
  void dispatch(STPMessage *message);
  bool deliverUnclaimed(uint32_t sourceRN, uint32_t destinationRN, int32_t kind);
  bool canDeliver(const STPMessage *message) const;
  bool hasDelayed() const { return !delayed.empty(); }
  size_t responseCount() const { return responses.size(); }
  size_t unclaimedCount() const { return unclaimed.size(); }
  size_t delayedCount() const { return delayed.size(); }

  // ---- TCP sockets ----
  static int connectToServer(const char *host, int port, STPError *error);
  static int getListenSocket(int port, STPError *error, bool loopbackOnly = true);
  static int getListenSocketAnyPort(int *port, STPError *error, bool loopbackOnly = true);
  static int acceptClient(int listenSocket, bool closeListen, STPError *error);
  static void closeSocket(int socket, bool ownedElsewhere);
  static void closeListenSocket(int socket, STPError *error);
  void connect(const char *host, int port, STPError *error);
  void startListenOnFD(int listenSocket, STPError *error);
  bool tryAccept(bool closeListen, STPError *error);
  void bindFD(int socket, STPError *error);
  void listenOnFD(int listenSocket, bool closeListen, RetryHandler *retry, STPError *error);
  void listen(int port, RetryHandler *retry, STPError *error, bool loopbackOnly = true);
  void listenAndWait(int port, STPError *error);
  int getFD() const;
  const char *getPeerAddress(bool useCache);
  const char *getPeerHostAddress(bool useCache);
  const char *getLocalAddress(bool useCache);
  void serviceOnce(int timeoutMs, STPError *error);
  static void serviceFirst(int timeoutMs, const std::vector<STPTransport *> &transports, STPError *error);

private:
  ~STPTransport();

  // A listener under (source RN, destination RN, kind).
  struct ListenerEntry {
    uint32_t sourceRN;
    uint32_t destinationRN;
    int32_t kind;
    ResponseListener *listener;
    bool matches(const STPMessage *m) const {
      return sourceRN == m->sourceRN && destinationRN == m->destinationRN && kind == m->kind;
    }
  };

  void fail(int code, const char *text) { stp_error_set(&m_error, code, text); }
  void closeWith(int code, const char *text);
  // Buffer helpers.
  static void allocBuffer(STPPairBuffer *buffer, uint32_t size);
  static bool moveToNew(STPPairBuffer *buffer, uint64_t size);
  static void resetEmpty(STPPairBuffer *buffer);
  static bool appendPacket(STPPairBuffer *buffer, const uint8_t *bytes, uint32_t length, uint32_t size);
  bool cutOne();
  void cutAll();
  // Queues the message; with `direct` given, a packet the in-process peer would take alone at once
  // is not copied into the write buffer and *direct is that peer (else null).
  uint32_t queueMessage(STPMessage *message, STPTransport **direct);
  STPTransport *directPeer(const STPMessage *message, uint32_t size);
  STPTransport *findReader() const;
  static void forgetReaders();  // after any pairing or destruction
  bool takesAlone(uint32_t size) const;
  void takeHandedOver(STPTransport *writer, const STPMessage *message);
  void handToPeer(STPTransport *direct, const STPMessage *message);
  void retryDelayed();
  void forwardPacket(STPTransport *target, const uint8_t *packet, uint32_t length, uint32_t size);
  void releaseForwarding();
  void readSocket();
  void writeSocket();
  void callPeerRead() const;
  bool queuedReplyBlocks(const STPMessage *message) const;
  void waitStep(RetryHandler *retry);
  static void applySocketSettings(int socket);

  bool destroyed = false;
  int refCount = 1;
  STPError m_error;
  STPSequenceCounter sequenceCounter;
  bool listening = false;
  int listenSocket = -1;
  bool acceptPending = false;
  bool connected = false;
  int socket = -1;
  bool socketOwnedElsewhere = false;
  char peerAddress[1024] = {};
  char peerHostAddress[1024] = {};
  char localAddress[1024] = {};
  bool haveLastSent = false;
  int lastSentKind = 0;
  int lastSentId = 0;
  STPPairBuffer writeBuffer = {};
  STPPairBuffer readBuffer = {};
  bool readIncomplete = false;
  std::vector<STPMessage *> responses;  // arrival order
  std::list<STPMessage *> unclaimed;
  std::list<STPMessage *> delayed;
  STPSequenceSet awaited;
  // Requests queued with STP_FLAG_REPLY_WANTED whose reply nobody has taken and whose wait has
  // not given up: the only replies kept.
  STPSequenceSet outstanding;
  // Registration order (the order in which listeners of one key are called); a few per
  // transport, so a scan beats a tree.
  std::vector<ListenerEntry> listeners;
  std::list<std::pair<uint32_t, uint32_t>> syncs;  // newest first
  STPForwardingResolver *forwardingResolver = nullptr;
  bool inProcess = false;
  LoopbackPairWords peer = {};
  STPTransport *directReader = nullptr;  // findReader's answer, kept until forgetReaders
  std::set<STPTransport *> _forwarding_blocked_by_set;
  std::set<STPTransport *> _forwarding_blocking_set;
  intptr_t m_id = 0;
};

// Raises the message depth while it lives (when enabled and a transport exists).
class STPMessageDepthGuard {
public:
  explicit STPMessageDepthGuard(bool enabled);
  ~STPMessageDepthGuard();
  STPMessageDepthGuard(const STPMessageDepthGuard &) = delete;
  STPMessageDepthGuard &operator=(const STPMessageDepthGuard &) = delete;

private:
  bool m_enabled;
};
