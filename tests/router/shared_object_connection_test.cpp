// The loading side: a production group of this program connects to the test build of the service
// library (its own copy of every layer) through the library's entry points.
#include <gtest/gtest.h>

#include "hosting_fixture.h"
#include "router/shared_object_connection.h"
#include "stp/stp_transport.h"

using Debugger = HostTestClient;
// Loads a service library into this process and talks to it through a group made here. load() has
// to succeed before requests go out, and it leaves the group negotiated. Replies are read through
// the group's tagMap, which translates this side's tag numbers, and the caller deletes each one.
// The connection is deleted before the group is released.
enum {
  TAG_ANSWER = HostTestClient::TAG_ANSWER,
  TAG_COUNT = HostTestClient::TAG_COUNT,
  TAG_TEXT = HostTestClient::TAG_TEXT,
  TAG_VALUE = HostTestClient::TAG_VALUE
};

TEST(SharedObjectConnection, ConnectsNegotiatesAndServes) {
  Debugger *group = new Debugger();
  SharedObjectConnection *connection = new SharedObjectConnection();
  ASSERT_TRUE(connection->load(TEST_SERVICE_LIBRARY, "HostTest_so", group));
  EXPECT_TRUE(group->isNegotiated());
  EXPECT_EQ(findSharedObjectConnection(connection->getId()), connection);
  STPError error;
  // The lambda fills in the request's arguments: 40 and 2 go out, 42 comes back.
  STPMessage *reply = callNamed(group, "Add", nullptr, &error, [](STPMessage *m) {
    m->putU4(TAG_VALUE, 40);
    m->putU4(TAG_COUNT, 2);
  });
  ASSERT_TRUE(reply) << error.text;
  EXPECT_EQ(reply->getU4(group->tagMap[TAG_VALUE]), 42u);
  delete reply;
  // The service calls back into this program while it handles the request.
  reply = callNamed(group, "AskHost", nullptr, &error, [](STPMessage *m) { m->putU4(TAG_VALUE, 6); });
  ASSERT_TRUE(reply) << error.text;
  EXPECT_EQ(reply->getU4(group->tagMap[TAG_ANSWER]), 36u);
  delete reply;
  // Saved first, because the lookup after the delete needs the id of an object that is gone.
  int id = connection->getId();
  delete connection;
  EXPECT_FALSE(findSharedObjectConnection(id));
  group->release();
}

TEST(SharedObjectConnection, FailuresAreReported) {
  struct Case {
    const char *library;
    const char *service;
    const char *message;
  };
  // The cases fail one step later each time: the library can't be opened, it lacks the initialize
  // function, or it doesn't know the service name.
  const Case cases[] = {
      {"/nonexistent/libnothing", "HostTest_so", ""},
      {TEST_SWITCH_MODULE, "HostTest_so", "Failed to get pointer to initialize function."},
      {TEST_SERVICE_LIBRARY, "HostTest", "Unable to get handle to shared object transport."},
  };
  // The baseline for the check after each case: a failed load must leave no transport behind once
  // connection and group are gone.
  size_t live = STPTransport::liveCount();
  for (const Case &c : cases) {
    Debugger *group = new Debugger();
    SharedObjectConnection *connection = new SharedObjectConnection();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(connection->load(c.library, c.service, group)) << c.library;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    delete connection;
    group->release();
    EXPECT_EQ(STPTransport::liveCount(), live);
  }
}
