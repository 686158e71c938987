// STPTransport life, registry, in-process pairing and closing.
#include <string.h>

#include <algorithm>

#include "general/gen_core.h"
#include "stp/stp_transport_internal.h"

// Builds and destroys transports, tracks them in a process-wide registry, and joins two of them
// into an in-process stream. The constructor gives each transport an id and registers it; findById
// and readById later turn that id back into an object. Pairing hands each end pointers into the
// other's write buffer, from which handleRead pulls bytes. Closing drops the connection, its
// buffers and its forwarding links, and the last release goes on to destroy the object.
STPProcessState stp_process_state;

void stp_free_contexts() {
  STPProcessState &s = stp_state();
  for (STPMessageContext **list : {&s.stack, &s.freeList}) {
    while (*list) {
      STPMessageContext *next = (*list)->next;
      delete *list;
      *list = next;
    }
  }
  s.root.chain = 0;
}

// ---- life ----

STPTransport::STPTransport(uint32_t initialSize) {
  allocBuffer(&writeBuffer, initialSize);
  allocBuffer(&readBuffer, initialSize);
  STPProcessState &s = stp_state();
  if (!s.all)
    s.all = new std::vector<STPTransport *>();
  m_id = ++s.lastId;
  // Ids only rise and new transports go to the back, so the vector stays sorted by id, which
  // findById's binary search needs.
  s.all->push_back(this);
}

STPTransport::~STPTransport() {
  close();
  // close() leaves a listening transport alone; its listen socket would outlive it.
  if (listening && listenSocket >= 0)
    closeListenSocket(listenSocket, nullptr);
  gen_assert_fail(_forwarding_blocking_set.empty(), "_forwarding_blocking_set->empty()", __FILE__, __LINE__,
                  0);
  gen_assert_fail(_forwarding_blocked_by_set.empty(), "_forwarding_blocked_by_set->empty()", __FILE__,
                  __LINE__, 0);
  STPProcessState &s = stp_state();
  // Other transports may have cached this one in directReader; clearing that makes directPeer look
  // the reader up again by id.
  forgetReaders();
  if (s.all) {
    s.all->erase(std::remove(s.all->begin(), s.all->end(), this), s.all->end());
    if (s.all->empty()) {
      delete s.all;
      s.all = nullptr;
      stp_free_contexts();
    }
  }
  gen_free_fn(writeBuffer.data);
  gen_free_fn(readBuffer.data);
  for (STPMessage *message : responses)
    delete message;
  for (std::list<STPMessage *> *list : {&unclaimed, &delayed})
    for (STPMessage *message : *list)
      delete message;
}

void STPTransport::addRef() {
  // Once destroyed is set, addRef and release do nothing, so references taken or dropped during
  // the destructor cannot delete the object twice.
  if (!destroyed)
    ++refCount;
}

void STPTransport::release() {
  if (destroyed)
    return;
  if (--refCount < 1) {
    destroyed = true;
    delete this;
  }
}

bool STPTransport::getLastSent(int *kind, int *id) const {
  if (kind)
    *kind = lastSentKind;
  if (id)
    *id = lastSentId;
  return haveLastSent;
}

size_t STPTransport::liveCount() {
  STPProcessState &s = stp_state();
  return s.all ? s.all->size() : 0;
}

// ---- closing ----

void STPTransport::close(STPError *error) {
  stp_error_clear(&m_error);
  stp_error_copy(error, &m_error);
  if (!connected)
    return;
  if (!inProcess && socket >= 0)
    closeSocket(socket, socketOwnedElsewhere);
  // Fresh storage at the initial size: a buffer grown from 32768 to 100000 bytes returns to 32768,
  // with unsent or unread bytes discarded.
  allocBuffer(&writeBuffer, writeBuffer.initialSize);
  allocBuffer(&readBuffer, readBuffer.initialSize);
  readIncomplete = false;
  dropResponses();
  sequenceCounter.reset();
  socket = -1;
  connected = false;
  peerAddress[0] = peerHostAddress[0] = localAddress[0] = 0;
  releaseForwarding();
}

void STPTransport::closeWith(int code, const char *text) {
  // close() clears m_error, so the failure must be recorded after it.
  close();
  fail(code, text);
}

// The two sets mirror each other: forwardPacket inserts into both ends. This transport is
// therefore erased from every partner's set before its own are cleared, or partners would keep
// dangling pointers.
void STPTransport::releaseForwarding() {
  for (STPTransport *t : _forwarding_blocking_set)
    t->_forwarding_blocked_by_set.erase(this);
  for (STPTransport *t : _forwarding_blocked_by_set)
    t->_forwarding_blocking_set.erase(this);
  _forwarding_blocking_set.clear();
  _forwarding_blocked_by_set.clear();
}

// ---- in-process pairs and registry ----

bool STPTransport::pairWithPeer(int, const LoopbackPairWords &peerWords) {
  forgetReaders();
  peer = peerWords;
  inProcess = true;
  connected = true;
  return true;
}

bool STPTransport::pairWithPeer(int flag, uint32_t *start, uint32_t *used, uint32_t *capacity, uint8_t **data,
                                STPPeerReadFn read, intptr_t id) {
  LoopbackPairWords words = {start, used, capacity, data, read, id};
  return pairWithPeer(flag, words);
}

// Gives out addresses of the live fields, not their values, so the peer still finds the bytes
// after the buffer moves to new storage, and can empty it by zeroing start and used.
void STPTransport::getWriteBufferFields(uint32_t **start, uint32_t **used, uint32_t **capacity,
                                        uint8_t ***data) {
  if (start)
    *start = &writeBuffer.start;
  if (used)
    *used = &writeBuffer.used;
  if (capacity)
    *capacity = &writeBuffer.capacity;
  if (data)
    *data = &writeBuffer.data;
}

LoopbackPairWords STPTransport::getPairWords() {
  LoopbackPairWords words = {};
  getWriteBufferFields(&words.start, &words.used, &words.capacity, &words.data);
  getReadFunction(&words.read, &words.transport_id);
  return words;
}

bool STPTransport::getReadFunction(STPPeerReadFn *function, intptr_t *id) {
  bool registered = findById(m_id) == this;
  if (function)
    *function = registered ? &STPTransport::readById : nullptr;
  if (id)
    *id = registered ? m_id : 0;
  return registered;
}

STPTransport *STPTransport::findById(intptr_t id) {
  STPProcessState &s = stp_state();
  if (!s.all)
    return nullptr;
  // With ids 1, 3 and 4, a search for 2 stops at 3 and the equality test gives null; a search for
  // 5 reaches the end.
  auto found = std::lower_bound(s.all->begin(), s.all->end(), id,
                                [](const STPTransport *t, intptr_t wanted) { return t->m_id < wanted; });
  return found != s.all->end() && (*found)->m_id == id ? *found : nullptr;
}

void STPTransport::readById(intptr_t id) {
  if (STPTransport *t = findById(id))
    t->handleRead(nullptr);
}

bool STPTransport::pairInProcess(STPTransport *first, STPTransport *second) {
  if (!first || !second)
    return false;
  // read and transport_id stay null and 0 here, so callPeerRead does nothing and directPeer
  // refuses: each end must be read explicitly. getPairWords fills them in.
  LoopbackPairWords a = {}, b = {};
  first->getWriteBufferFields(&a.start, &a.used, &a.capacity, &a.data);
  second->getWriteBufferFields(&b.start, &b.used, &b.capacity, &b.data);
  first->pairWithPeer(0, b);
  second->pairWithPeer(0, a);
  return true;
}

bool STPTransport::makeInProcessPair(STPTransport **first, STPTransport **second) {
  if (!first || !second)
    return false;
  *first = new STPTransport(INITIAL_BUFFER_SIZE);
  *second = new STPTransport(INITIAL_BUFFER_SIZE);
  return pairInProcess(*first, *second);
}

void STPTransport::callPeerRead() const {
  if (peer.read)
    peer.read(peer.transport_id);
}

// ---- message depth guard ----

STPMessageDepthGuard::STPMessageDepthGuard(bool enabled) : m_enabled(enabled) {
  if (m_enabled && STPTransport::liveCount() > 0)
    STPTransport::incMessageDepth();
}

STPMessageDepthGuard::~STPMessageDepthGuard() {
  // Tested afresh, so a guard that outlives the last transport leaves the depth alone.
  if (m_enabled && STPTransport::liveCount() > 0)
    STPTransport::decMessageDepth();
}
