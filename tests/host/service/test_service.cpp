/*
 * Serves a small message group whose handlers run from dispatch, with a call back to the host that
 * can be waited on while other requests come in. The constructor describes the group before
 * attaching to the transport, and the tables here, the tag enum and the ids in the header must
 * agree by position. The echo counter is the one state shared between handlers: a waiting AskHost
 * compares it before and after its wait.
 */
#include "service/test_service.h"

#include <stdio.h>

#include "armservice/service_load.h"
#include "stp/stp_idle_retry.h"

namespace {
enum { TAG_ANSWER, TAG_COUNT, TAG_TEXT, TAG_VALUE, TAG_COUNT_ALL };
const char *const kTags[TAG_COUNT_ALL] = {"answer", "count", "text", "value"};
// The third column is the id that dispatch switches on, so it must match ADD, ASK_HOST and ECHO
// (0, 1, 2) in the header.
const STPMessageDesc kReceive[] = {
    {"Add", "value:u4 count:u4 -> value:u4", 0, STP_ROW_REQUEST},
    {"AskHost", "value:u4 -> answer:u4 count:u4", 1, STP_ROW_REQUEST},
    {"Echo", "text:str -> text:str", 2, STP_ROW_REQUEST},
};
const STPMessageDesc kSend[] = {{"HostSquare", "value:u4 -> answer:u4", -1, STP_ROW_REQUEST}};
}  // namespace

HostTestService::HostTestService(STPTransport *transport, int localRN, int remoteRN) {
  describeGroup("HostTest", "server", "1", 0, kTags, TAG_COUNT_ALL, kReceive, 3, kSend, 1);
  attach(transport, localRN, remoteRN, 0);
  m_retry = new IdleConnRetryHandler(this, 10000, 0, 500, 0);
}

HostTestService::~HostTestService() { delete m_retry; }

void HostTestService::dispatch(STPMessage *message, STPMessage *reply, int id) {
  switch (id) {
    case ADD:
      // Reads translate the tag through field(), while replies are written with the service's own
      // tag. The sum is unsigned and wraps: 0xffffffff plus 2 gives 1.
      if (reply)
        reply->putU4(TAG_VALUE, message->getU4(field(TAG_VALUE)) + message->getU4(field(TAG_COUNT)));
      break;
    case ECHO: {
      // Counted before the reply test, so an Echo that wants no answer still shows in AskHost's
      // count.
      ++m_echoes;
      const char *text = message->getStringRef(field(TAG_TEXT));
      if (reply)
        reply->putString(TAG_TEXT, text);
      break;
    }
    case ASK_HOST:
      askHost(message, reply);
      break;
    default:  // unknown ids get the empty reply
      break;
  }
}

// The sequence of a call to the host: check, send one level deeper in this chain, wait.
void HostTestService::askHost(STPMessage *message, STPMessage *reply) {
  uint32_t value = message->getU4(field(TAG_VALUE));
  // With 5 echoes so far and 2 more handled during the wait, the reply's count is 7 - 5 = 2.
  int echoesBefore = m_echoes;
  STPMessageDesc *row = findSendMessage("HostSquare");
  STP_RetryCondition condition(this);
  RetryHandler *retry = m_retry;
  STPError error;
  STPMessage *answer = nullptr;
  // A missing row or a refused send leaves answer null and falls through to the error line, where
  // the reply stays without fields.
  if (row && send(row, true, &retry, &condition, &error)) {
    STPMessage *call = STPTransport::newRequestMessage(localRN, remoteRN, STP_KIND_BINARY, row->id, 0x41);
    call->putU4(TAG_VALUE, value);
    uint32_t sequence = transport->sendMessage(call, retry, &error);
    delete call;
    if (sendDone(row, true, retry, &condition, sequence))
      answer = transport->awaitResponse(sequence, retry, &condition, &error);
  }
  if (!answer) {
    printf("HostTest: Error during transport -- %s\n", error.text);
    return;
  }
  if (reply) {
    reply->putU4(TAG_ANSWER, answer->getU4(field(TAG_ANSWER)));
    reply->putU4(TAG_COUNT, static_cast<uint32_t>(m_echoes - echoesBefore));
  }
  // The awaited message belongs to this function once it is returned.
  delete answer;
}

STPSpecClass *HostTestServiceFactory::create(STPTransport *transport, int localRN, int remoteRN) {
  return new HostTestService(transport, localRN, remoteRN);
}

ServiceFactory *serviceLoadTimeFactory() { return new HostTestServiceFactory(); }
