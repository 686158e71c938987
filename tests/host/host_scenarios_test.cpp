// Scenarios of a debugger hosting the test build of the service library: creation and handles,
// negotiation (also of an announcement with duplicates), requests with and without replies, the
// service calling the host back (answered at once and from the drive callback, with a request of
// another causal chain held meanwhile), bad input from the host, and quiet answers for handles the
// host never got. ctest runs each scenario in a process of its own.
#include <gtest/gtest.h>

#include "host/debug_host.h"
#include "test_library.h"

using namespace debughost;

namespace {

ServiceLibrary &library() {
  static ServiceLibrary *lib = loadTestLibrary(TEST_SERVICE_LIBRARY);
  return *lib;
}

// The host's side differs from the service's: an extra leading tag shifts every field number,
// and the service's call-back is not the host's first message.
HostGroup hostGroup() {
  return HostGroup{{"aaa", "answer", "count", "text", "value"}, {{0, "Bogus", 1}, {1, "HostSquare", 1}}};
}

class HostScenario : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(library().initializeService) << library().error; }

  // A created and negotiated service.
  void open(HostConnection *host) {
    ASSERT_EQ(host->create("HostTest_so"), 1);
    host->announce();
    ASSERT_TRUE(host->negotiate());
    ASSERT_TRUE(host->peerAnnounced);
  }

  BodyWriter addBody(HostConnection &host, uint32_t value, uint32_t count) {
    BodyWriter body;
    body.putU4(host.hostField("value"), value);
    body.putU4(host.hostField("count"), count);
    return body;
  }

  BodyWriter valueBody(HostConnection &host, uint32_t value) {
    BodyWriter body;
    body.putU4(host.hostField("value"), value);
    return body;
  }

  uint32_t u4(HostConnection &host, const Packet *reply, const char *field) {
    return BodyReader(reply->body).getU4(host.serviceField(field));
  }
};

}  // namespace

TEST_F(HostScenario, HandlesCountFromOneAgainInEachNewTable) {
  HostConnection a(&library(), hostGroup()), b(&library(), hostGroup()), c(&library(), hostGroup());
  EXPECT_EQ(a.create("HostTest_so"), 1);
  EXPECT_EQ(b.create("HostTest_so"), 2);
  a.shutdown();
  b.shutdown();
  EXPECT_EQ(c.create("HostTest_so"), 1);
}

TEST_F(HostScenario, UnknownServiceNamesAreRefused) {
  for (const char *name : {"HostTest", "hosttest_so", "HostTest_so ", ""}) {
    HostConnection host(&library(), hostGroup());
    EXPECT_EQ(host.create(name), -1) << name;
  }
  // A refused creation consumes no handle.
  HostConnection host(&library(), hostGroup());
  EXPECT_EQ(host.create("HostTest_so"), 1);
}

TEST_F(HostScenario, HandlesTheHostNeverGotGetQuietAnswers) {
  ServiceLibrary &lib = library();
  // Before any service exists, then with one, then after it is gone (twice).
  EXPECT_EQ(lib.negotiate(1), 0);
  lib.driveIdle(1);
  lib.shutdownService(1);
  HostConnection host(&library(), hostGroup());
  open(&host);
  for (int handle : {0, -1, 2, 99}) {
    EXPECT_EQ(lib.negotiate(handle), 0);
    lib.driveIdle(handle);
    lib.shutdownService(handle);
  }
  uint32_t sequence = host.request("Add", addBody(host, 2, 3), FLAG_REPLY_WANTED);
  ASSERT_TRUE(host.replyTo(sequence));
  EXPECT_EQ(u4(host, host.replyTo(sequence), "value"), 5u);
  lib.shutdownService(1);
  lib.shutdownService(1);
  EXPECT_EQ(lib.negotiate(1), 0);
  lib.driveIdle(1);
}

TEST_F(HostScenario, NegotiationAnnouncesTheServiceGroup) {
  HostConnection host(&library(), hostGroup());
  open(&host);
  EXPECT_EQ(host.peer.role, "server");
  EXPECT_EQ(host.peer.vstamp, "1");
  EXPECT_EQ(host.peer.tags, (std::vector<std::string>{"answer", "count", "text", "value"}));
  ASSERT_EQ(host.peer.msgs.size(), 3u);
  EXPECT_EQ(host.serviceMessageId("Add"), 0);
  EXPECT_EQ(host.serviceMessageId("AskHost"), 1);
  EXPECT_EQ(host.serviceMessageId("Echo"), 2);
  // The library's announcement went out from RN 2 to RN 1 as a one-way control message.
  const Header &h = host.received.front().header;
  EXPECT_EQ(h.kind, KIND_CONTROL);
  EXPECT_EQ(h.sourceRN, 2u);
  EXPECT_EQ(h.destinationRN, 1u);
  EXPECT_EQ(h.flags & FLAG_ONE_WAY, FLAG_ONE_WAY);
  // Negotiating again answers at once.
  EXPECT_TRUE(host.negotiate());
}

// Before negotiation the service reads every field through an empty tag map.
TEST_F(HostScenario, RequestBeforeNegotiationReadsNoFields) {
  HostConnection host(&library(), hostGroup());
  ASSERT_EQ(host.create("HostTest_so"), 1);
  uint32_t early = host.requestId(0, addBody(host, 5, 7), FLAG_REPLY_WANTED);
  host.announce();
  ASSERT_TRUE(host.negotiate());
  uint32_t late = host.request("Add", addBody(host, 5, 7), FLAG_REPLY_WANTED);
  ASSERT_TRUE(host.replyTo(early));
  ASSERT_TRUE(host.replyTo(late));
  EXPECT_EQ(u4(host, host.replyTo(early), "value"), 0u);
  EXPECT_EQ(u4(host, host.replyTo(late), "value"), 12u);
}

TEST_F(HostScenario, RepliesFollowTheReplyFlag) {
  HostConnection host(&library(), hostGroup());
  open(&host);
  BodyWriter text;
  text.putString(host.hostField("text"), "hello");
  uint32_t silent = host.request("Echo", text, 0);
  uint32_t unknown = host.requestId(57, text, FLAG_REPLY_WANTED);
  uint32_t echoed = host.request("Echo", text, FLAG_REPLY_WANTED);
  EXPECT_FALSE(host.replyTo(silent));
  ASSERT_TRUE(host.replyTo(unknown));
  EXPECT_TRUE(BodyReader(host.replyTo(unknown)->body).empty());
  ASSERT_TRUE(host.replyTo(echoed));
  const Packet *reply = host.replyTo(echoed);
  EXPECT_EQ(BodyReader(reply->body).getString(host.serviceField("text")), "hello");
  EXPECT_EQ(reply->header.kind, KIND_REPLY);
  EXPECT_EQ(reply->header.id, -1);
}

TEST_F(HostScenario, CallBackAnsweredInsideTheReadFunction) {
  HostConnection host(&library(), hostGroup());
  open(&host);
  host.onRequest = [&host](const Packet &request) {
    uint32_t value = BodyReader(request.body).getU4(host.serviceField("value"));
    BodyWriter body;
    body.putU4(host.hostField("answer"), value * value);
    return HostAnswer{HostAnswer::NOW, body.bytes()};
  };
  uint32_t sequence = host.request("AskHost", valueBody(host, 7), FLAG_REPLY_WANTED);
  std::vector<Packet> calls = host.requestsFromService();
  ASSERT_EQ(calls.size(), 1u);
  const Header &call = calls[0].header;
  EXPECT_EQ(call.id, 1);  // the host's id of HostSquare
  EXPECT_EQ(call.flags, 0x41u);
  EXPECT_EQ(call.depth, 2u);
  ASSERT_TRUE(host.replyTo(sequence));
  EXPECT_EQ(u4(host, host.replyTo(sequence), "answer"), 49u);
  EXPECT_EQ(host.replyTo(sequence)->header.causality, call.causality);
}

// The answer comes from the drive callback that the service's wait calls; a request of another
// chain sent meanwhile is held until the answer has arrived.
TEST_F(HostScenario, CallBackAnsweredLaterHoldsOtherChains) {
  HostConnection host(&library(), hostGroup());
  open(&host);
  host.onRequest = [&host](const Packet &) {
    BodyWriter body;
    body.putU4(host.hostField("answer"), 81);
    return HostAnswer{HostAnswer::LATER, body.bytes()};
  };
  uint32_t echo = 0;
  bool echoAnsweredDuringWait = false;
  host.onDrive = [&]() {
    if (echo == 0) {
      BodyWriter text;
      text.putString(host.hostField("text"), "meanwhile");
      echo = host.request("Echo", text, FLAG_REPLY_WANTED);
    }
    echoAnsweredDuringWait = echoAnsweredDuringWait || host.replyTo(echo);
  };
  uint32_t ask = host.request("AskHost", valueBody(host, 9), FLAG_REPLY_WANTED);
  EXPECT_FALSE(host.replyTo(echo));
  // The held request is delivered by the next driveIdle, although the host wrote nothing since.
  host.drive();
  EXPECT_GT(host.driveCalls, 0);
  ASSERT_NE(echo, 0u);
  EXPECT_FALSE(echoAnsweredDuringWait);
  const Packet *askReply = host.replyTo(ask);
  ASSERT_TRUE(askReply);
  EXPECT_EQ(u4(host, askReply, "answer"), 81u);
  EXPECT_EQ(u4(host, askReply, "count"), 0u);  // no Echo was handled during the wait
  const Packet *echoReply = host.replyTo(echo);
  ASSERT_TRUE(echoReply);
  EXPECT_GT(echoReply, askReply);  // kept in arrival order
  EXPECT_EQ(BodyReader(echoReply->body).getString(host.serviceField("text")), "meanwhile");
}

TEST_F(HostScenario, DriveIdleWithNothingWrittenCallsNoCallback) {
  HostConnection host(&library(), hostGroup());
  open(&host);
  host.drive();
  host.drive();
  EXPECT_EQ(host.driveCalls, 0);
}

TEST_F(HostScenario, GarbageFromTheHostEndsOnlyThatTransport) {
  HostConnection host(&library(), hostGroup());
  open(&host);
  host.writeRaw({28, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0});
  uint32_t after = host.request("Add", addBody(host, 1, 1), FLAG_REPLY_WANTED);
  host.drive();
  EXPECT_FALSE(host.replyTo(after));
  host.shutdown();
  // The library goes on serving new services.
  HostConnection next(&library(), hostGroup());
  open(&next);
  uint32_t sequence = next.request("Add", addBody(next, 1, 1), FLAG_REPLY_WANTED);
  ASSERT_TRUE(next.replyTo(sequence));
  EXPECT_EQ(u4(next, next.replyTo(sequence), "value"), 2u);
}

// An announcement that lists a field name twice and two messages under one id is negotiated: the
// service reads the field at its later number and calls the host under the id it was given.
TEST_F(HostScenario, DuplicatesInTheHostsAnnouncementAreNegotiated) {
  HostConnection host(&library(), HostGroup{{"aaa", "answer", "count", "text", "value", "value"},
                                            {{1, "Bogus", 1}, {1, "HostSquare", 1}}});
  const int laterValue = 5;
  open(&host);
  BodyWriter add;
  add.putU4(host.hostField("count"), 2);
  add.putU4(laterValue, 40);
  const Packet *sum = host.replyTo(host.request("Add", add, FLAG_REPLY_WANTED));
  ASSERT_TRUE(sum);
  EXPECT_EQ(u4(host, sum, "value"), 42u);

  host.onRequest = [&host](const Packet &request) {
    BodyWriter body;
    body.putU4(host.hostField("answer"), BodyReader(request.body).getU4(host.serviceField("value")) + 1);
    return HostAnswer{HostAnswer::NOW, body.bytes()};
  };
  BodyWriter ask;
  ask.putU4(laterValue, 6);
  const Packet *answer = host.replyTo(host.request("AskHost", ask, FLAG_REPLY_WANTED));
  ASSERT_TRUE(answer);
  EXPECT_EQ(u4(host, answer, "answer"), 7u);
  std::vector<Packet> calls = host.requestsFromService();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].header.id, 1);
}
