// STPTransport sending and waiting: a send pushes the request's context and, in-process, hands
// the packet to the peer at once; a wait pumps the transport (or a retry loop) until its reply
// is there.
#include <algorithm>

#include "stp/stp_transport_internal.h"
#include "util/ut_retryhandler.h"

void STPTransport::handToPeer(STPTransport *direct, const STPMessage *message) {
  if (direct)
    direct->takeHandedOver(this, message);
  else
    callPeerRead();
}

void STPTransport::waitStep(RetryHandler *retry) {
  if (retry)
    retry->wait();
  else
    serviceOnce(SERVICE_TIMEOUT_MS, nullptr);
}

uint32_t STPTransport::sendMessage(STPMessage *message, RetryHandler *retry, STPError *error) {
  STPTransport *direct = nullptr;
  uint32_t sequence = queueMessage(message, &direct);
  if (sequence == 0) {
    stp_error_copy(error, &m_error);
    return 0;
  }
  incMessageDepth();
  pushContext(message->causality, message->depth, message->flags);
  uint32_t result = sequence;
  if (inProcess && peer.read) {
    handToPeer(direct, message);
  } else {
    STPProcessState &s = stp_state();
    ++s.blockingSends;
    handleWrite(nullptr);
    if (!connected) {
      result = 0;
    } else if (hasOutput()) {
      if (retry)
        retry->start();
      for (;;) {
        waitStep(retry);
        if (m_error.code != 0 || !hasOutput())
          break;
        if (retry && !retry->retryOp())
          break;
      }
      if (retry)
        retry->finish();
      if (hasOutput() && m_error.code == 0) {
        fail(STP_ERROR_TIMEOUT, "[sendMessage]: reached timeout while waiting to send message");
        result = 0;
      }
    }
    --s.blockingSends;
  }
  if (result == 0)
    outstanding.erase(sequence);
  if (result == 0 || (message->flags & STP_FLAG_ONE_WAY)) {
    decMessageDepth();
    popContext();
  }
  stp_error_copy(error, &m_error);
  return result;
}

uint32_t STPTransport::sendAndFlush(STPMessage *message, int attempts, STPError *error) {
  stp_error_clear(&m_error);
  STPTransport *direct = nullptr;
  uint32_t sequence = queueMessage(message, &direct);
  if (sequence != 0) {
    if (inProcess && peer.read) {
      handToPeer(direct, message);
    } else {
      STPProcessState &s = stp_state();
      ++s.blockingSends;
      for (int i = 0; i < attempts && m_error.code == 0; ++i) {
        handleWrite(nullptr);
        if (!hasOutput())
          break;
      }
      --s.blockingSends;
    }
  }
  stp_error_copy(error, &m_error);
  return sequence;
}

STPMessage *STPTransport::takeResponse(uint32_t sequence) {
  auto it = std::find_if(responses.begin(), responses.end(), [sequence](const STPMessage *m) {
    return static_cast<uint32_t>(m->inReplyTo) == sequence;
  });
  if (it == responses.end())
    return nullptr;
  STPMessage *reply = *it;
  responses.erase(it);
  outstanding.erase(sequence);
  return reply;
}

void STPTransport::dropResponses() {
  for (STPMessage *message : responses)
    delete message;
  responses.clear();
  awaited.clear();
  outstanding.clear();
}

STPMessage *STPTransport::awaitResponse(uint32_t sequence, RetryHandler *retry, RetryCondition *condition,
                                        STPError *error) {
  stp_error_clear(&m_error);
  STPMessage *reply = takeResponse(sequence);
  if (!reply) {
    STPProcessState &s = stp_state();
    bool holding = (currentContext()->flags & STP_FLAG_HOLD_OTHERS) != 0;
    if (holding)
      ++s.holds;
    awaited.insert(sequence);
    if (retry && condition)
      retry->installCondition(condition);
    if (retry)
      retry->start();
    for (;;) {
      waitStep(retry);
      if (m_error.code == 0)
        reply = takeResponse(sequence);
      if (m_error.code != 0 || reply || isDown())
        break;
      if (retry && !retry->retryOp())
        break;
    }
    if (retry)
      retry->finish();
    awaited.erase(sequence);
    if (retry && condition)
      retry->uninstallCondition(condition);
    if (holding)
      --s.holds;
  }
  if (!reply) {
    // Nobody will ask for this reply again: one already queued goes, a later one is dropped.
    delete takeResponse(sequence);
    if (m_error.code == 0) {
      if (isDown())
        fail(STP_ERROR_DOWN, "[awaitResponse]: connection closed while waiting to receive response");
      else
        fail(STP_ERROR_TIMEOUT, "[awaitResponse]: reached timeout while waiting to receive response");
    }
  }
  outstanding.erase(sequence);
  decMessageDepth();
  popContext();
  stp_error_copy(error, &m_error);
  return reply;
}

void STPTransport::awaitSync(uint32_t sourceRN, uint32_t destinationRN, RetryHandler *retry,
                             STPError *error) {
  stp_error_clear(&m_error);
  STPMessage *sync = newRequestMessage(sourceRN, destinationRN, STP_KIND_SYNC, 0, 0);
  enqueueMessage(sync);
  delete sync;
  bool seen = false;
  if (retry)
    retry->start();
  for (;;) {
    if (m_error.code != 0 || (!hasOutput() && seen))
      break;
    if (retry && !retry->retryOp()) {
      fail(STP_ERROR_TIMEOUT, "[awaitSync]: reached timeout while waiting to receive sync packet");
      break;
    }
    waitStep(retry);
    auto it = std::find(syncs.begin(), syncs.end(), std::make_pair(destinationRN, sourceRN));
    if (it != syncs.end()) {
      syncs.erase(it);
      seen = true;
    }
  }
  if (retry)
    retry->finish();
  stp_error_copy(error, &m_error);
}
