// STPTransport buffers: queuing packets, reading from the in-process peer, cutting and
// forwarding received packets.
#include <string.h>

#include <algorithm>

#include "general/gen_core.h"
#include "stp/stp_transport_internal.h"

namespace {

const char kInvalidPacket[] = "[handleRead]: remote host sent invalid packet";

inline uint64_t round4(uint64_t n) { return (n + 3) & ~static_cast<uint64_t>(3); }

}  // namespace

// ---- buffer helpers ----

void STPTransport::allocBuffer(STPPairBuffer *buffer, uint32_t size) {
  gen_free_fn(buffer->data);
  buffer->data = gen_new_array<uint8_t>(size);
  buffer->start = buffer->used = 0;
  buffer->capacity = size;
  if (buffer->initialSize == 0)
    buffer->initialSize = size;
}

// New storage of `size` bytes with the unconsumed bytes at its beginning. Storage is always
// replaced, never resized in place: a handler further up the stack may still read the old
// position of a packet it is cutting. False when the size does not fit the 32-bit fields.
bool STPTransport::moveToNew(STPPairBuffer *buffer, uint64_t size) {
  if (size > 0xFFFFFFFFu || size < buffer->used)
    return false;
  uint8_t *fresh = gen_new_array<uint8_t>(static_cast<size_t>(size));
  if (buffer->used)
    memcpy(fresh, buffer->data + buffer->start, buffer->used);
  gen_free_fn(buffer->data);
  buffer->data = fresh;
  buffer->start = 0;
  buffer->capacity = static_cast<uint32_t>(size);
  return true;
}

// An emptied buffer starts again at offset 0, and gives back storage that grew very large.
void STPTransport::resetEmpty(STPPairBuffer *buffer) {
  buffer->start = 0;
  if (buffer->capacity > SHRINK_SIZE)
    allocBuffer(buffer, SHRINK_SIZE);
}

// Appends `length` packet bytes and zero filler up to `size`, growing by used + max(used, size).
bool STPTransport::appendPacket(STPPairBuffer *buffer, const uint8_t *bytes, uint32_t length, uint32_t size) {
  if (static_cast<uint64_t>(buffer->start) + buffer->used + size > buffer->capacity) {
    uint64_t grown = static_cast<uint64_t>(buffer->used) + std::max(buffer->used, size);
    if (!moveToNew(buffer, grown))
      return false;
  }
  uint8_t *at = buffer->data + buffer->start + buffer->used;
  memcpy(at, bytes, length);
  if (size != length)
    memset(at + length, 0, size - length);
  buffer->used += size;
  return true;
}

// ---- queuing ----

uint32_t STPTransport::enqueueMessage(STPMessage *message) { return queueMessage(message, nullptr); }

uint32_t STPTransport::queueMessage(STPMessage *message, STPTransport **direct) {
  if (direct)
    *direct = nullptr;
  if (!message || message->kind == 0) {
    fail(STP_ERROR_STATE, "[enqueueMessage]: invalid message header");
    return 0;
  }
  uint32_t sequence = sequenceCounter.next();
  message->setSequence(sequence);
  uint32_t headerLength, bodyLength;
  const uint8_t *packet = message->getPacket(&headerLength, &bodyLength);
  uint64_t length = static_cast<uint64_t>(headerLength) + bodyLength;
  uint64_t size = round4(length);
  STPTransport *taker =
      direct && size <= 0xFFFFFFFFu ? directPeer(message, static_cast<uint32_t>(size)) : nullptr;
  if (!taker && (size > 0xFFFFFFFFu || !appendPacket(&writeBuffer, packet, static_cast<uint32_t>(length),
                                                     static_cast<uint32_t>(size)))) {
    gen_out_of_memory(static_cast<size_t>(size));
    return 0;
  }
  if (direct)
    *direct = taker;
  haveLastSent = true;
  lastSentKind = message->kind;
  lastSentId = message->id;
  if (message->kind != STP_KIND_REPLY && (message->flags & STP_FLAG_REPLY_WANTED))
    outstanding.insert(sequence);
  if (hasOutput() && writeBuffer.used > IMMEDIATE_WRITE_THRESHOLD)
    handleWrite(nullptr);
  return sequence;
}

bool STPTransport::hasOutput() const { return !inProcess && connected && writeBuffer.used >= 1; }

bool STPTransport::hasPendingOutput() const { return connected && writeBuffer.used >= 1; }

bool STPTransport::wantsRead() const {
  if (inProcess)
    return peer.used && *peer.used != 0;
  return _forwarding_blocked_by_set.empty() && !isDown();
}

// ---- handing a packet over in-process ----

// The in-process peer, when it is one of this process's transports reading this one's buffer and
// would take this packet alone and dispatch it at once: nothing queued here, nothing buffered or
// delayed there, no buffer on either side that the copy would grow, a packet it would cut whole
// (the header is this message's own: headerLength 44). Then the packet goes from the message to
// the peer without the two buffer copies.
STPTransport *STPTransport::directPeer(const STPMessage *message, uint32_t size) {
  if (!inProcess || !connected || peer.read != &STPTransport::readById || writeBuffer.used != 0 ||
      static_cast<uint64_t>(writeBuffer.start) + size > writeBuffer.capacity ||
      message->headerLength != STP_HEADER_LENGTH || message->bodyLength > STP_MAX_BODY_LENGTH)
    return nullptr;
  if (!directReader)
    directReader = findReader();
  return directReader && directReader->takesAlone(size) ? directReader : nullptr;
}

// The transport registered under the peer's id when its peer words are this one's write buffer.
STPTransport *STPTransport::findReader() const {
  STPTransport *t = findById(peer.transport_id);
  if (!t || t == this || t->peer.used != &writeBuffer.used || t->peer.start != &writeBuffer.start ||
      t->peer.data != &writeBuffer.data || (t->peer.capacity && t->peer.capacity != &writeBuffer.capacity))
    return nullptr;
  return t;
}

void STPTransport::forgetReaders() {
  if (std::vector<STPTransport *> *all = stp_state().all)
    for (STPTransport *t : *all)
      t->directReader = nullptr;
}

bool STPTransport::takesAlone(uint32_t size) const {
  return connected && inProcess && !listening && readBuffer.used == 0 && !readIncomplete && delayed.empty() &&
         !forwardingResolver &&
         static_cast<uint64_t>(readBuffer.start) + MIN_READ_ROOM < readBuffer.capacity &&
         static_cast<uint64_t>(readBuffer.start) + size <= readBuffer.capacity;
}

// What handleRead does with the writer's buffer holding just this packet: the writer's buffer
// emptied, the packet cut (read position after it) and dispatched, then the input finished.
void STPTransport::takeHandedOver(STPTransport *writer, const STPMessage *message) {
  stp_error_clear(&m_error);
  STPMessage *received = STPMessage::receivedCopy(*message);
  writer->writeBuffer.used = 0;
  writer->writeBuffer.start = 0;
  readIncomplete = false;
  readBuffer.start +=
      static_cast<uint32_t>(round4(static_cast<uint64_t>(message->headerLength) + message->bodyLength));
  if (received)
    dispatch(received);
  cutAll();
}

// ---- reading ----

void STPTransport::handleRead(STPError *error) {
  stp_error_clear(&m_error);
  if (listening && !connected) {
    acceptPending = true;
    stp_error_copy(error, &m_error);
    return;
  }
  if (!connected) {
    stp_error_copy(error, &m_error);
    return;
  }
  if (static_cast<uint64_t>(readBuffer.start) + readBuffer.used + MIN_READ_ROOM >= readBuffer.capacity &&
      !moveToNew(&readBuffer, static_cast<uint64_t>(readBuffer.initialSize) + 2ull * readBuffer.used)) {
    closeWith(STP_ERROR_IO, kInvalidPacket);
    stp_error_copy(error, &m_error);
    return;
  }
  if (inProcess)
    readFromPeer();
  else
    readSocket();
  if (connected)
    processInput(nullptr);
  stp_error_copy(error, &m_error);
}

void STPTransport::readFromPeer() {
  if (!connected || !peer.used || *peer.used == 0)
    return;
  uint32_t pending = *peer.used;
  // Words that describe bytes outside the peer's own storage are not read.
  if (!*peer.data || (peer.capacity && static_cast<uint64_t>(*peer.start) + pending > *peer.capacity)) {
    closeWith(STP_ERROR_IO, kInvalidPacket);
    return;
  }
  if (static_cast<uint64_t>(readBuffer.start) + readBuffer.used + pending > readBuffer.capacity &&
      !moveToNew(&readBuffer,
                 static_cast<uint64_t>(pending) + readBuffer.initialSize + 2ull * readBuffer.used)) {
    closeWith(STP_ERROR_IO, kInvalidPacket);
    return;
  }
  memcpy(readBuffer.data + readBuffer.start + readBuffer.used, *peer.data + *peer.start, pending);
  readBuffer.used += pending;
  *peer.used = 0;
  *peer.start = 0;
  readIncomplete = false;
}

bool STPTransport::hasDeliverableInput() {
  if (isDown() || stp_state().blockingSends > 0)
    return false;
  if (readBuffer.used >= DELIVERABLE_BYTES && !readIncomplete)
    return true;
  return std::any_of(delayed.begin(), delayed.end(), [this](const STPMessage *m) { return canDeliver(m); });
}

// ---- processing ----

void STPTransport::processInput(STPError *error) {
  retryDelayed();
  cutAll();
  stp_error_copy(error, &m_error);
}

void STPTransport::cutAll() {
  while (connected && readBuffer.used >= 1 && !readIncomplete && cutOne()) {
  }
  if (connected && readBuffer.used == 0) {
    resetEmpty(&readBuffer);
    readIncomplete = false;
  }
}

// Delayed messages that now pass the gate, oldest first, each dispatched again. Each round
// looks only at as many messages as were waiting when it began, so a message that is refused
// again cannot keep the loop turning.
void STPTransport::retryDelayed() {
  for (size_t budget = delayed.size(); budget > 0; --budget) {
    auto it =
        std::find_if(delayed.begin(), delayed.end(), [this](const STPMessage *m) { return canDeliver(m); });
    if (it == delayed.end())
      return;
    STPMessage *message = *it;
    delayed.erase(it);
    dispatch(message);
  }
}

// Cuts the first packet of the read buffer and dispatches or forwards it; false when cutting
// must stop (too few bytes, or an invalid packet, which closes the transport).
bool STPTransport::cutOne() {
  const uint8_t *p = readBuffer.data + readBuffer.start;
  STPPacketFrame frame;
  switch (stp_cut_packet(p, readBuffer.used, &frame)) {
    case STP_CUT_INVALID:
      closeWith(STP_ERROR_IO, kInvalidPacket);
      return false;
    case STP_CUT_NEED_MORE:
      readIncomplete = true;
      return false;
    case STP_CUT_PACKET:
      break;
  }
  uint32_t headerLength = frame.headerLength, bodyLength = frame.bodyLength;
  uint32_t length = headerLength + bodyLength;
  uint32_t size = frame.size;
  STPTransport *target =
      forwardingResolver ? forwardingResolver->transportFor(stp_load_le32(p + 12)) : nullptr;
  STPMessage *message = nullptr;
  if (target && target != this)
    forwardPacket(target, p, length, size);
  else
    message = STPMessage::fromBytes(p, headerLength, bodyLength);
  // Consumed before dispatch: handlers may read this transport again.
  readBuffer.start += size;
  readBuffer.used -= size;
  if (message)
    dispatch(message);
  return true;
}

void STPTransport::forwardPacket(STPTransport *target, const uint8_t *packet, uint32_t length,
                                 uint32_t size) {
  if (!appendPacket(&target->writeBuffer, packet, length, size)) {
    gen_out_of_memory(size);
    return;
  }
  if (target->writeBuffer.used > FORWARD_BLOCK_THRESHOLD) {
    _forwarding_blocked_by_set.insert(target);
    target->_forwarding_blocking_set.insert(this);
  }
}
