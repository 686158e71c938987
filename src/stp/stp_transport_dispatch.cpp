// STPTransport receiving: message depth, causality contexts, routing of received messages and
// the delivery gate.
#include <algorithm>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_msg.h"
#include "stp/stp_transport_internal.h"

// ---- message depth and contexts ----

int STPTransport::getMessageDepth() { return stp_state().messageDepth; }
int STPTransport::getBlockingSends() { return stp_state().blockingSends; }
int STPTransport::getHolds() { return stp_state().holds; }

void STPTransport::incMessageDepth() {
  STPProcessState &s = stp_state();
  if (s.messageDepth < 0)
    gen_fatal(1, "negative message depth!");
  ++s.messageDepth;
}

void STPTransport::decMessageDepth() {
  STPProcessState &s = stp_state();
  if (--s.messageDepth < 0)
    gen_fatal(1, "negative message depth!");
}

STPMessageContext *STPTransport::currentContext() {
  STPProcessState &s = stp_state();
  return s.stack ? s.stack : &s.root;
}

STPMessageContext *STPTransport::currentOrNewChain() {
  STPProcessState &s = stp_state();
  if (s.stack)
    return s.stack;
  if (++s.chainCounter == 0)
    s.chainCounter = 1;
  s.root.chain = s.chainCounter;
  return &s.root;
}

void STPTransport::pushContext(uint32_t causality, uint32_t depth, uint32_t flags) {
  STPProcessState &s = stp_state();
  STPMessageContext *context = s.freeList;
  if (context)
    s.freeList = context->next;
  else
    context = new STPMessageContext();
  context->origin = static_cast<uint16_t>(causality >> 16);
  context->chain = static_cast<uint16_t>(causality);
  context->depth = static_cast<uint16_t>(depth);
  context->flags = flags;
  context->next = s.stack;
  s.stack = context;
}

void STPTransport::popContext() {
  STPProcessState &s = stp_state();
  STPMessageContext *top = s.stack;
  if (!top)
    return;
  s.stack = top->next;
  top->next = s.freeList;
  s.freeList = top;
  if (!s.stack)
    s.root.chain = 0;
}

void STPTransport::setOriginId(uint16_t id) { stp_state().root.origin = id; }

bool STPTransport::contextStackEmpty() { return stp_state().stack == nullptr; }

// ---- message factories ----

STPMessage *STPTransport::newRequestMessage(uint32_t sourceRN, uint32_t destinationRN, int32_t kind,
                                            int32_t id, uint32_t flags) {
  STPMessageContext *context = currentOrNewChain();
  uint32_t causality = static_cast<uint32_t>(context->origin) << 16 | context->chain;
  return new STPMessage(sourceRN, destinationRN, kind, id, 0, flags, causality, context->depth + 1u);
}

STPMessage *STPTransport::newReplyMessage(uint32_t sourceRN, uint32_t destinationRN, int32_t inReplyTo,
                                          uint32_t flags) {
  STPMessageContext *context = currentContext();
  uint32_t causality = static_cast<uint32_t>(context->origin) << 16 | context->chain;
  return new STPMessage(sourceRN, destinationRN, STP_KIND_REPLY, -1, inReplyTo, flags, causality,
                        context->depth);
}

// ---- listeners ----

void STPTransport::addListener(uint32_t sourceRN, uint32_t destinationRN, ResponseListener *listener,
                               int32_t kind) {
  listeners.push_back({sourceRN, destinationRN, kind, listener});
}

void STPTransport::removeListener(ResponseListener *listener) {
  listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                 [listener](const ListenerEntry &e) { return e.listener == listener; }),
                  listeners.end());
}

// ---- routing ----

void STPTransport::dispatch(STPMessage *message) {
  switch (message->kind) {
    case STP_KIND_IGNORED:
      delete message;
      return;
    case STP_KIND_SYNC:
      syncs.emplace_front(message->sourceRN, message->destinationRN);
      delete message;
      return;
    case STP_KIND_CHANNEL:
      gen_warning("Channels are not supported.");
      delete message;
      return;
    default:
      break;
  }
  ResponseListener *first = nullptr;
  size_t n = 0;
  for (const ListenerEntry &e : listeners)
    if (e.matches(message) && n++ == 0)
      first = e.listener;
  bool isAwaited = awaited.count(static_cast<uint32_t>(message->inReplyTo)) != 0;
  if (n == 1) {
    if (!first->handleMessage(message, !isAwaited)) {
      delayed.push_back(message);
      return;
    }
  } else if (n > 1) {
    // Each listener registered when dispatch began and still registered when its turn comes.
    std::vector<ListenerEntry> snapshot;
    for (const ListenerEntry &e : listeners)
      if (e.matches(message))
        snapshot.push_back(e);
    for (const ListenerEntry &entry : snapshot) {
      if (std::any_of(listeners.begin(), listeners.end(), [&entry](const ListenerEntry &e) {
            return e.listener == entry.listener && e.sourceRN == entry.sourceRN &&
                   e.destinationRN == entry.destinationRN && e.kind == entry.kind;
          }))
        entry.listener->handleMessage(message, false);
    }
  }
  if (n >= 1 && !isAwaited) {
    delete message;
    return;
  }
  if (message->inReplyTo == 0) {
    unclaimed.push_back(message);
    return;
  }
  // A reply that no wait can claim any more (its wait gave up, or nothing asked for it) would
  // sit on the list for good and hold back later requests at its depth.
  if (!outstanding.count(static_cast<uint32_t>(message->inReplyTo)) && !isAwaited) {
    delete message;
    return;
  }
  responses.push_back(message);
}

bool STPTransport::deliverUnclaimed(uint32_t sourceRN, uint32_t destinationRN, int32_t kind) {
  auto it = std::find_if(unclaimed.begin(), unclaimed.end(), [&](const STPMessage *m) {
    return m->sourceRN == sourceRN && m->destinationRN == destinationRN && m->kind == kind;
  });
  if (it == unclaimed.end())
    return false;
  STPMessage *message = *it;
  unclaimed.erase(it);
  dispatch(message);
  return true;
}

// ---- delivery gate ----

bool STPTransport::queuedReplyBlocks(const STPMessage *message) const {
  return std::any_of(responses.begin(), responses.end(), [message](const STPMessage *r) {
    return r->sourceRN == message->sourceRN &&
           static_cast<uint16_t>(r->depth) == static_cast<uint16_t>(message->depth);
  });
}

bool STPTransport::canDeliver(const STPMessage *message) const {
  const STPProcessState &s = stp_state();
  if (s.blockingSends > 0)
    return false;
  if (s.messageDepth == 0)
    return true;
  if (message->inReplyTo != 0)
    return true;
  if (queuedReplyBlocks(message))
    return false;
  if (message->flags & STP_FLAG_ALWAYS_DELIVER)
    return true;
  if (!(message->flags & STP_FLAG_CAUSAL_ONLY) && s.holds == 0)
    return true;
  if (!s.stack)
    return false;
  const STPMessageContext *c = s.stack;
  return c->origin == static_cast<uint16_t>(message->causality >> 16) &&
         c->chain == static_cast<uint16_t>(message->causality) &&
         c->depth < static_cast<uint16_t>(message->depth);
}
