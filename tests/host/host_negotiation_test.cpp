// A debugger whose announcement lists a field name twice and two messages under one id: the
// service negotiates it, reads the field at its later number and calls the host under its id.
#include <gtest/gtest.h>

#include "host/debug_host.h"

using namespace debughost;

namespace {

ServiceLibrary &library() {
  static ServiceLibrary *lib = [] {
    ServiceLibrary *l = new ServiceLibrary();
    if (l->load(TEST_SERVICE_LIBRARY))
      l->registerSwitches("testhost", {});
    return l;
  }();
  return *lib;
}

}  // namespace

TEST(HostNegotiation, DuplicatesInTheHostsAnnouncementAreNegotiated) {
  ASSERT_TRUE(library().initializeService) << library().error;
  HostConnection host(&library(), HostGroup{{"aaa", "answer", "count", "text", "value", "value"},
                                            {{1, "Bogus", 1}, {1, "HostSquare", 1}}});
  const int laterValue = 5;
  ASSERT_EQ(host.create("HostTest_so"), 1);
  host.announce();
  ASSERT_TRUE(host.negotiate());
  ASSERT_TRUE(host.peerAnnounced);

  BodyWriter add;
  add.putU4(host.hostField("count"), 2);
  add.putU4(laterValue, 40);
  const Packet *sum = host.replyTo(host.request("Add", add, FLAG_REPLY_WANTED));
  ASSERT_TRUE(sum);
  EXPECT_EQ(BodyReader(sum->body).getU4(host.serviceField("value")), 42u);

  host.onRequest = [&host](const Packet &request) {
    BodyWriter body;
    body.putU4(host.hostField("answer"), BodyReader(request.body).getU4(host.serviceField("value")) + 1);
    return HostAnswer{HostAnswer::NOW, body.bytes()};
  };
  BodyWriter ask;
  ask.putU4(laterValue, 6);
  const Packet *answer = host.replyTo(host.request("AskHost", ask, FLAG_REPLY_WANTED));
  ASSERT_TRUE(answer);
  EXPECT_EQ(BodyReader(answer->body).getU4(host.serviceField("answer")), 7u);
  std::vector<Packet> calls = host.requestsFromService();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].header.id, 1);
}
