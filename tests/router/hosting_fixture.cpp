/*
 * Provides both ends of the hosting tests: a service that answers "Ping" with the value plus one,
 * the matching clients, and a host end that trades buffer words with a service. The Ping groups
 * are described with mirrored tables, so what one side sends the other receives. callNamed carries
 * a request from the lookup of its row through send and wait to the reply.
 */
#include "hosting_fixture.h"

#include "stp/stp_transport.h"

namespace {
const char *const kTags[] = {"value"};
const STPMessageDesc kServiceReceive[] = {{"Ping", "value:u4 -> value:u4", 0, STP_ROW_REQUEST}};
// Receive rows carry the id that dispatch compares with; send rows hold -1 here.
const STPMessageDesc kServiceSend[] = {{"Call", "", -1, STP_ROW_REQUEST}};
const STPMessageDesc kClientReceive[] = {{"Call", "", 0, STP_ROW_REQUEST}};
const STPMessageDesc kClientSend[] = {{"Ping", "", -1, STP_ROW_REQUEST}};
// The order must match the TAG_ enum of HostTestClient, whose values index this table and tagMap.
const char *const kHostTestTags[] = {"answer", "count", "text", "value"};
const STPMessageDesc kHostTestReceive[] = {{"HostSquare", "", 0, STP_ROW_REQUEST}};
const STPMessageDesc kHostTestSend[] = {{"Add", "", -1, 0}, {"AskHost", "", -1, 0}, {"Echo", "", -1, 0}};
}  // namespace

int PingService::live = 0;

PingService::PingService(STPTransport *transport, int localRN, int remoteRN) {
  ++live;
  describeGroup("Ping", "server", "1", 0, kTags, 1, kServiceReceive, 1, kServiceSend, 1);
  attach(transport, localRN, remoteRN, 0);
}

void PingService::dispatch(STPMessage *message, STPMessage *reply, int id) {
  // Incoming fields are looked up through tagMap, replies are written with this side's own index,
  // and the reader of the reply does the mapping.
  if (id == 0 && reply)
    reply->putU4(0, message->getU4(tagMap[0]) + 1);
}

PingClient::PingClient() {
  describeGroup("Ping", "plugin", "1", 0, kTags, 1, kClientReceive, 1, kClientSend, 1);
}

HostTestClient::HostTestClient() {
  describeGroup("HostTest", "plugin", "1", 0, kHostTestTags, 4, kHostTestReceive, 1, kHostTestSend, 3);
}

void HostTestClient::dispatch(STPMessage *message, STPMessage *reply, int id) {
  uint32_t v = message->getU4(tagMap[TAG_VALUE]);
  // Unsigned arithmetic wraps: 5 gives 25, but 65536 gives 0.
  if (id == 0 && reply)
    reply->putU4(TAG_ANSWER, v * v);
}

void registerPingFactories() {
  static PingFactory unlimited("Ping_so", -1);
  static PingFactory limited("Limited_so", 0);
}

HostEnd::HostEnd(bool withReadFunction) : transport(new STPTransport()) {
  words = transport->getPairWords();
  // Only the copy handed to the service loses its read function; the transport itself is
  // unchanged.
  if (!withReadFunction)
    words.read = nullptr;
}

HostEnd::~HostEnd() { transport->release(); }

void HostEnd::pair() { transport->pairWithPeer(0, service); }

void HostEnd::drive(intptr_t hostId) {
  HostEnd *host = reinterpret_cast<HostEnd *>(hostId);
  ++host->driveCalls;
  if (host->downOnDrive)
    host->downOnDrive->setConnectionDown();
  // Comes last because it may remove the very service whose wait led here.
  if (host->onDrive)
    host->onDrive();
}

STPMessage *callNamed(STPSpecClass *group, const char *name, RetryHandler *retry, STPError *error,
                      const std::function<void(STPMessage *)> &fill) {
  STPMessageDesc *row = group->findSendMessage(name);
  STP_RetryCondition condition(group);
  STPMessage *reply = nullptr;
  // send gets the address of retry and may change it, so the later steps use the variable as send
  // left it.
  if (group->send(row, true, &retry, &condition, error)) {
    STPMessage *m = STPTransport::newRequestMessage(group->getLocalRN(), group->getRemoteRN(),
                                                    STP_KIND_BINARY, row->id, 0x41);
    if (fill)
      fill(m);
    uint32_t sequence = group->getTransport()->sendMessage(m, retry, error);
    // Sending does not take the message over. If sendDone then fails, reply stays null.
    delete m;
    if (group->sendDone(row, true, retry, &condition, sequence))
      reply = group->getTransport()->awaitResponse(sequence, retry, &condition, error);
  }
  return reply;
}
