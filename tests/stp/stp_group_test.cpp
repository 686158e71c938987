// Message groups on an in-process pair: negotiation between two sides whose field names and
// message tables differ, binary calls through the tag map, the send checks, delivery with
// delayed messages, and the other control messages.
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stp/stp_ascii.h"
#include "stp/stp_retry.h"
#include "stp/stp_specclass.h"
#include "stp_transport_fixture.h"

namespace {

// The service side: fields alpha beta gamma zeta; receives Add, Echo, Ping (Ping is causal-only).
const char *const kServerTags[] = {"alpha", "beta", "gamma", "zeta"};
// The third column is the id that dispatch receives and that the peer's send rows take over in
// negotiation. The first column is matched by name, so the order here need not agree with the
// sender's table.
const STPMessageDesc kServerReceive[] = {
    {"Add", "alpha:u4 zeta:u4 -> zeta:u4", 0, STP_ROW_REQUEST},
    {"Echo", "beta:str -> beta:str", 1, STP_ROW_REQUEST},
    {"Ping", "", 2, STP_ROW_ONE_WAY | STP_ROW_CAUSAL_ONLY},
};
// A send row starts without an id or a descriptor. Negotiation fills in the id from the peer's
// receive table, so Notify goes from -1 to 0.
const STPMessageDesc kServerSend[] = {{"Notify", nullptr, -1, 0}};

// The loading side: lacks beta, has delta and omega, numbers zeta 4; sends Add, Bogus, Echo.
const char *const kClientTags[] = {"alpha", "delta", "gamma", "omega", "zeta"};
const STPMessageDesc kClientReceive[] = {{"Notify", "", 0, STP_ROW_ONE_WAY}};
// Bogus has no counterpart in kServerReceive, so its id stays -1 after negotiation. The cases
// about messages unknown to the peer depend on that.
const STPMessageDesc kClientSend[] = {
    {"Add", nullptr, -1, 0},
    {"Bogus", nullptr, -1, 0},
    {"Echo", nullptr, -1, 0},
};

// A group that records the id of each delivery, so a test can compare the ids and their order
// afterwards. Objects of this class are counted: they are made with new and given up with
// release().
class TestGroup : public STPSpecClass {
public:
  TestGroup(bool server, int local, int remote) : m_local(local), m_remote(remote) {
    // The numbers are the lengths of the tables before them and have to change with them: 4
    // fields, 3 receive rows and 1 send row for the server; 5, 1 and 3 for the client.
    if (server)
      describeGroup("Test", "server", "1", 0, kServerTags, 4, kServerReceive, 3, kServerSend, 1);
    else
      describeGroup("Test", "plugin", "1", 0, kClientTags, 5, kClientReceive, 1, kClientSend, 3);
  }
  // These values take effect when attach is given 0 for both RNs, as it is throughout these tests.
  int defaultLocalRN() override { return m_local; }
  int defaultRemoteRN() override { return m_remote; }
  void dispatch(STPMessage *message, STPMessage *reply, int id) override {
    // The id is recorded before the hook runs, so a test without a hook still sees the delivery,
    // and a failed ASSERT inside the hook does not lose it.
    ids.push_back(id);
    if (onDispatch)
      onDispatch(message, reply, id);
  }
  void handleAscii(STPMessage *, STPMessage *, int id) override { asciiIds.push_back(id); }
  // Finds this side's own number for a field, which is the number to use when writing a message.
  // For the server, zeta is 3.
  int field(const char *name) const {
    for (int32_t i = 0; i < tagCount; ++i)
      if (strcmp(tags[i], name) == 0)
        return i;
    return -1;
  }
  // Gives the peer's number for a field, which is the number to use when reading a message from
  // the peer: on the server, zeta is tagMap[3], which is 4. The name must be one of this side's
  // own fields, because field() returns -1 for others and that is no valid index. A result of -1
  // means that the peer lacks the field.
  int peerField(const char *name) const { return tagMap[field(name)]; }
  // Copies the rows into pairs so that a test can compare the whole extra table, order included,
  // in one expectation.
  std::vector<std::pair<std::string, int32_t>> extras() const {
    std::vector<std::pair<std::string, int32_t>> out;
    for (int32_t i = 0; i < extraCount; ++i)
      out.emplace_back(extraTable[i].name, extraTable[i].id);
    return out;
  }
  std::vector<int> ids, asciiIds;
  std::function<void(STPMessage *, STPMessage *, int)> onDispatch;

private:
  int m_local, m_remote;
};

// A host-side group (RN 1) and a service-side group (RN 2) attached to the two ends of a pair.
struct GroupPair {
  TransportPair pair;
  TestGroup *client = new TestGroup(false, 1, 2);
  TestGroup *server = new TestGroup(true, 2, 1);
  GroupPair() {
    client->attach(pair.a, 0, 0, 0);
    server->attach(pair.b, 0, 0, 0);
  }
  // The destructor body runs before the members are destroyed, so both groups give up their
  // references while the pair still exists.
  ~GroupPair() {
    client->release();
    server->release();
  }
  // The order of a hosted service: the host announces first, then the service negotiates.
  void negotiate() {
    // An ASSERT that fails here returns from this method but not from the calling test, which goes
    // on with a pair that is not negotiated.
    STPError error;
    client->sendNegotiate(true, nullptr, &error);
    ASSERT_EQ(error.code, 0);
    // Both sides run on one thread, so the client's message has to be on its way before this call.
    // The client can pick up the server's tables with awaitTags only after it.
    server->negotiate(nullptr, &error);
    ASSERT_EQ(error.code, 0) << error.text;
    client->awaitTags(nullptr, &error);
    ASSERT_EQ(error.code, 0);
  }
};

// The sequence of a generated send function; the reply (owned by the caller) or null.
STPMessage *call(STPSpecClass *group, const char *name, const std::function<void(STPMessage *)> &fill,
                 STPError *error) {
  // The lookup covers the send table and the extra rows learned from the peer. An unknown name
  // returns before a reference is taken, so there is nothing to undo.
  STPMessageDesc *row = group->findSendMessage(name);
  if (!row)
    return nullptr;
  // This reference keeps the group alive until the reply is in, even if a handler that runs
  // meanwhile releases it. It is given back after the condition, which was built on the group, has
  // been deleted.
  group->addRef();
  STP_RetryCondition *condition = new STP_RetryCondition(group);
  RetryHandler *retry = nullptr;
  STPMessage *reply = nullptr;
  // The checks come before the message is built. On refusal the error is set, no message is
  // created and the function goes straight to its cleanup, returning null.
  if (group->send(row, true, &retry, condition, error)) {
    // The message carries row->id, which is the peer's number for it. That is why the row must
    // have been through negotiation: Echo is the third row of the client's table but goes out as
    // id 1.
    STPMessage *m = STPTransport::newRequestMessage(group->getLocalRN(), group->getRemoteRN(),
                                                    STP_KIND_BINARY, row->id, 0x41);
    fill(m);
    uint32_t sequence = group->getTransport()->sendMessage(m, retry, error);
    delete m;
    // A sequence of 0 means that the message was not sent. sendDone then returns false and there
    // is no reply to wait for.
    if (group->sendDone(row, true, retry, condition, sequence))
      reply = group->getTransport()->awaitResponse(sequence, retry, condition, error);
  }
  delete condition;
  group->release();
  return reply;
}

}  // namespace

TEST(STPGroup, AttachTakesDefaultRNsAndNamesTheGroup) {
  // The transport starts with one reference, held by the test. Attaching the group adds a second,
  // and the group's release gives it back, so the count goes 1, 2, 1.
  STPTransport *t = new STPTransport();
  TestGroup *g = new TestGroup(true, 2, 1);
  EXPECT_EQ(strncmp(g->getLogName(), "Uninitialized STPSpecClass: 0x", 30), 0);
  // Trace names exist before attach with question marks in place of the RNs, and are rebuilt once
  // the RNs are known.
  EXPECT_STREQ(g->receiveTraceNames[0], "Test[?,?]::msg_Add");
  g->attach(t, 0, 0, 0);
  EXPECT_EQ(g->getLocalRN(), 2);
  EXPECT_EQ(g->getRemoteRN(), 1);
  EXPECT_STREQ(g->getLogName(), "STP__Test [2,1]");
  EXPECT_STREQ(g->receiveTraceNames[2], "Test[2,1]::msg_Ping");
  EXPECT_STREQ(g->sendTraceNames[0], "Test[2,1]::send_Notify");
  EXPECT_EQ(t->getRefCount(), 2);
  // Until negotiation no field has a number on the peer's side, so each entry is -1, the same
  // value as for a field that the peer lacks.
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(g->tagMap[i], -1);
  g->release();
  EXPECT_EQ(t->getRefCount(), 1);
  t->release();
}

TEST(STPGroup, NegotiationMapsDifferingNamesAndTables) {
  GroupPair g;
  g.negotiate();
  ASSERT_TRUE(g.client->isNegotiated());
  ASSERT_TRUE(g.server->isNegotiated());
  EXPECT_STREQ(g.server->peerName, "plugin");
  EXPECT_STREQ(g.client->peerName, "server");
  EXPECT_STREQ(g.client->peerVstamp, "1");
  // Server fields alpha beta gamma zeta in client numbers: 0, absent, 2, 4.
  EXPECT_EQ(std::vector<int>(g.server->tagMap, g.server->tagMap + 4), (std::vector<int>{0, -1, 2, 4}));
  // Client fields alpha delta gamma omega zeta in server numbers.
  EXPECT_EQ(std::vector<int>(g.client->tagMap, g.client->tagMap + 5), (std::vector<int>{0, -1, 2, -1, 3}));
  // Send rows take the peer's ids and flags; Bogus is unknown there; Ping only the peer has.
  EXPECT_EQ(g.client->sendTable[0].id, 0);
  // The client's own row had flags 0, so this value can only have come from the peer's receive
  // table.
  EXPECT_EQ(g.client->sendTable[0].flags, STP_ROW_REQUEST);
  EXPECT_EQ(g.client->sendTable[1].id, -1);
  EXPECT_EQ(g.client->sendTable[2].id, 1);
  ASSERT_EQ(g.client->extraCount, 1);
  EXPECT_STREQ(g.client->extraTable[0].name, "Ping");
  // The lookup returns the address of the row itself, not a copy, so a caller sees later changes
  // to the table, such as a descriptor filled in by requestInterface.
  EXPECT_EQ(g.client->findSendMessage("Ping"), &g.client->extraTable[0]);
  EXPECT_EQ(g.server->sendTable[0].id, 0);
}

TEST(STPGroup, BinaryCallIsDecodedThroughTheTagMap) {
  GroupPair g;
  g.negotiate();
  // The request is numbered by the client, so the handler reads through peerField: alpha is 0 and
  // zeta is 4. The reply is written in the server's own numbers, with zeta as 3, and the client
  // translates that on its side. The receiver does the mapping in both directions.
  g.server->onDispatch = [&](STPMessage *request, STPMessage *reply, int id) {
    ASSERT_EQ(id, 0);
    uint32_t a = request->getU4(g.server->peerField("alpha"));
    uint32_t z = request->getU4(g.server->peerField("zeta"));
    EXPECT_EQ(request->getU4(g.server->peerField("beta")), 0u);  // the peer has no beta
    ASSERT_NE(reply, nullptr);
    reply->putU4(g.server->field("zeta"), a + z);
  };
  STPError error;
  STPMessage *reply = call(
      g.client, "Add",
      [&](STPMessage *m) {
        m->putU4(g.client->field("alpha"), 40);
        m->putU4(g.client->field("zeta"), 2);
      },
      &error);
  ASSERT_NE(reply, nullptr) << error.text;
  // The client's zeta is field 4, and its tagMap[4] is 3, the number the server wrote under. The
  // value is 40 + 2.
  EXPECT_EQ(reply->getU4(g.client->peerField("zeta")), 42u);
  delete reply;
  EXPECT_EQ(g.server->ids, std::vector<int>{0});
  // A finished call has to leave the depth counters where they started. A leftover here would
  // affect later tests, because the message depth is static and not tied to one transport.
  EXPECT_EQ(STPTransport::getMessageDepth(), 0);
  EXPECT_EQ(g.client->getBusyDepth(), 0);
  EXPECT_EQ(g.server->getBusyDepth(), 0);
}

TEST(STPGroup, SendChecksRefuseWithCodesAndTexts) {
  // Each case prepares a pair, names the row to send and gives the expected result. Code 0 with an
  // empty text means that the send is allowed.
  struct Case {
    const char *what;
    std::function<void(GroupPair &)> setUp;
    const char *row;
    int code;
    const char *text;
  };
  const Case cases[] = {
      {"before negotiation", [](GroupPair &) {}, "Add", 3, "Attempted send before negotiation is complete."},
      {"send side down",
       [](GroupPair &g) {
         g.negotiate();
         g.client->setSendDown();
       },
       "Add", 1, "[send]: virtual connection is down"},
      {"request while receiving is down",
       [](GroupPair &g) {
         g.negotiate();
         g.client->setReceiveDown();
       },
       "Add", 1, "[send]: virtual connection is down"},
      {"transport closed",
       [](GroupPair &g) {
         g.negotiate();
         g.client->getTransport()->close();
       },
       "Add", 5, "[send]: physical connection is down"},
      {"peer lacks the message", [](GroupPair &g) { g.negotiate(); }, "Bogus", 8,
       "[send]: sending a message the other side does not support"},
      {"peer accepts unlisted",
       [](GroupPair &g) {
         // With this flag set the peer takes messages it did not list, so Bogus passes although
         // its id is still -1.
         g.negotiate();
         g.client->peerFlags = 1;
       },
       "Bogus", 0, ""},
      {"one-way row while receiving is down",
       [](GroupPair &g) {
         // A one-way message expects no reply, so a closed receive side does not stop it. Add,
         // which is a request, is refused in the same state.
         g.negotiate();
         g.client->setReceiveDown();
       },
       "Ping", 0, ""},
  };
  for (const Case &c : cases) {
    // Each case gets its own pair, because the changes made by setUp, such as closing the
    // transport, must not carry over to the next one.
    GroupPair g;
    c.setUp(g);
    STPError error;
    RetryHandler *retry = nullptr;
    STPMessageDesc *row = g.client->findSendMessage(c.row);
    ASSERT_NE(row, nullptr) << c.what;
    // This performs the checks but transmits nothing: the message would be built and sent by the
    // caller after a true result.
    bool ok = g.client->send(row, false, &retry, nullptr, &error);
    EXPECT_EQ(ok, c.code == 0) << c.what;
    EXPECT_EQ(error.code, c.code) << c.what;
    EXPECT_STREQ(error.text, c.text) << c.what;
    if (ok) {
      EXPECT_EQ(retry, g.client->getRetryHandler()) << c.what;
    }
  }
  // A group that was never attached gives the same code 3 as one that has not negotiated, so the
  // text is what tells the two apart.
  TestGroup *alone = new TestGroup(false, 1, 2);
  STPError error;
  EXPECT_FALSE(alone->send(alone->findSendMessage("Add"), false, nullptr, nullptr, &error));
  EXPECT_EQ(error.code, 3);
  EXPECT_STREQ(error.text, "Attempted send on NULL transport.");
  alone->release();
}

// Two messages refused by the gate pin the group once; delivering both unpins it.
TEST(STPGroup, DelayedMessagesPinTheGroupUntilDelivered) {
  GroupPair g;
  g.negotiate();
  // This makes the thread look as if it were inside a call with its own context. The pings below
  // carry a different one, 0x00070007, so the gate holds them back.
  STPTransport::incMessageDepth();
  STPTransport::pushContext(0x00090009, 1, 0);
  for (int i = 0; i < 2; ++i) {
    STPMessage *ping = new STPMessage(1, 2, STP_KIND_BINARY, 2, 0, STP_FLAG_ONE_WAY, 0x00070007, 1);
    g.client->getTransport()->sendAndFlush(ping, 1, nullptr);
    delete ping;
  }
  EXPECT_EQ(g.server->delayedCount, 2);
  // One reference belongs to the pair and one to the delayed messages together. A reference per
  // message would make it 3.
  EXPECT_EQ(g.server->getRefCount(), 2);
  EXPECT_TRUE(g.server->ids.empty());
  STPTransport::popContext();
  STPTransport::decMessageDepth();
  // The context and depth are taken back first, because the gate would otherwise hold the pings
  // again.
  g.server->getTransport()->processInput(nullptr);
  EXPECT_EQ(g.server->ids, (std::vector<int>{2, 2}));
  EXPECT_EQ(g.server->delayedCount, 0);
  EXPECT_EQ(g.server->getRefCount(), 1);
}

TEST(STPGroup, AsciiMessagesAreIdentifiedByTheirFirstWord) {
  GroupPair g;
  g.negotiate();
  for (const char *name : {"Echo", "Nothing"}) {
    // The message has no id of its own (-1). The receiver looks up the first word in its receive
    // table: Echo gives 1, and an unknown word still reaches the handler, with -1.
    STPMessage *m = STPTransport::newRequestMessage(1, 2, STP_KIND_ASCII, -1, STP_FLAG_ONE_WAY);
    asciiPutBareToken(m, name);
    asciiPutU4(m, "x", 1);
    g.client->getTransport()->sendMessage(m, nullptr, nullptr);
    delete m;
  }
  EXPECT_EQ(g.server->asciiIds, (std::vector<int>{1, -1}));
}

TEST(STPGroup, InterfaceRequestStoresThePeersDescriptors) {
  GroupPair g;
  g.negotiate();
  STPError error;
  g.client->requestInterface(nullptr, &error);
  EXPECT_EQ(error.code, 0);
  EXPECT_TRUE(g.client->interfaceReceived);
  EXPECT_STREQ(g.client->findSendMessage("Add")->descriptor, "alpha:u4 zeta:u4 -> zeta:u4");
  // An empty descriptor and a null one differ: Ping is known to the peer and has no arguments,
  // while Bogus is not in the peer's table, so its descriptor stays unset.
  EXPECT_STREQ(g.client->findSendMessage("Ping")->descriptor, "");
  EXPECT_EQ(g.client->findSendMessage("Bogus")->descriptor, nullptr);
}

TEST(STPGroup, SyncConsumesThePeersPendingSync) {
  GroupPair g;
  g.negotiate();
  for (int i = 0; i < 2; ++i) {
    STPMessage *m = STPTransport::newRequestMessage(1, 2, STP_KIND_CONTROL, CTL_MID_SYNC, STP_FLAG_ONE_WAY);
    g.client->getTransport()->sendMessage(m, nullptr, nullptr);
    delete m;
  }
  // The pending state is a flag and not a count, so two SYNC messages leave the same state as one,
  // and a single sync() clears it.
  EXPECT_TRUE(g.server->syncPending);
  STPError error;
  g.server->sync(nullptr, &error);
  EXPECT_EQ(error.code, 0);
  EXPECT_FALSE(g.server->syncPending);
}

TEST(STPGroup, AwaitTagsGivesUpWithItsRetryHandler) {
  GroupPair g;
  SteppingTick tick(100);
  // No side has negotiated, so the tags never arrive, and this handler is what ends the wait. The
  // busy depth must be back at 0 on this path too.
  TimeoutSTPRetryHandler retry(g.server->getTransport(), 500);
  STPError error;
  g.server->awaitTags(&retry, &error);
  EXPECT_EQ(error.code, 7);
  EXPECT_STREQ(error.text, "awaitNegotiate: timed out waiting for reply.");
  EXPECT_FALSE(g.server->isNegotiated());
  EXPECT_EQ(g.server->getBusyDepth(), 0);
}

// NEGOTIATE bodies a peer must not send: the receiving transport ends with code 1.
TEST(STPGroup, MalformedNegotiationEndsTheTransport) {
  const char *bodies[] = {
      "name:x vstamp:\"1\" flags:0x0 ",                    // no lists
      "name:x tags:(0x2 )[ alpha zeta ] ",                 // no msgs
      "name:x tags:(0x2 )[ alpha zeta msgs:(0x0 )[ ] ",    // unclosed list
      "name:x tags:(0x3 )[ alpha zeta ] msgs:(0x0 )[ ] ",  // count differs
      "name:x tags:(0x0 )[ ] msgs:(0x1 )[ id:0x1 ] ",      // not a group
  };
  for (const char *body : bodies) {
    GroupPair g;
    STPMessage *m =
        STPTransport::newRequestMessage(1, 2, STP_KIND_CONTROL, CTL_MID_NEGOTIATE, STP_FLAG_ONE_WAY);
    asciiPutRaw(m, body);
    g.client->getTransport()->sendAndFlush(m, 1, nullptr);
    delete m;
    STPTransport *t = g.server->getTransport();
    // The body was handled on the receiving side by the time sendAndFlush returned, so its effect
    // can be checked without another read.
    EXPECT_FALSE(t->isConnected()) << body;
    EXPECT_EQ(t->getError()->code, 1) << body;
    EXPECT_STREQ(t->getError()->text, "[handleRead]: remote host sent invalid packet") << body;
    EXPECT_FALSE(g.server->isNegotiated()) << body;
    STPError error;
    g.server->awaitTags(nullptr, &error);  // ends at once with the transport's reason
    EXPECT_EQ(error.code, 1) << body;
  }
}

// Duplicates are the merge passes' business: a field name given twice maps to its later index, two
// messages may share an id, and a message name given twice finds its row once and then goes to the
// extra table. The group is negotiated and the transport stays up.
TEST(STPGroup, DuplicatesInANegotiationAreMerged) {
  GroupPair g;
  STPMessage *m =
      STPTransport::newRequestMessage(1, 2, STP_KIND_CONTROL, CTL_MID_NEGOTIATE, STP_FLAG_ONE_WAY);
  asciiPutRaw(
      m,
      "name:x vstamp:\"1\" flags:0x0 tags:(0x4 )[ alpha alpha beta zeta ] msgs:(0x3 )[ "
      "{ id:0x5 name:Notify flags:0x1 } { id:0x7 name:Notify flags:0x2 } { id:0x5 name:Other flags:0x3 } ] ");
  g.client->getTransport()->sendAndFlush(m, 1, nullptr);
  delete m;
  EXPECT_TRUE(g.server->getTransport()->isConnected());
  ASSERT_TRUE(g.server->isNegotiated());
  EXPECT_EQ(g.server->peerField("alpha"), 1);
  EXPECT_EQ(g.server->peerField("beta"), 2);
  EXPECT_EQ(g.server->peerField("gamma"), -1);
  EXPECT_EQ(g.server->peerField("zeta"), 3);
  // Notify keeps id 5 from its first entry although a second entry says 7. Other also gets 5,
  // since ids need not be unique.
  struct Row {
    const char *name;
    int32_t id;
    uint32_t flags;
  } rows[] = {{"Notify", 5, 1}, {"Other", 5, 3}};
  for (const Row &row : rows) {
    STPMessageDesc *found = g.server->findSendMessage(row.name);
    ASSERT_TRUE(found) << row.name;
    EXPECT_EQ(found->id, row.id) << row.name;
    EXPECT_EQ(found->flags, row.flags) << row.name;
  }
  // The second Notify lands here with id 7. findSendMessage still returns the row with id 5, so
  // the group's own send table takes precedence over the extra one.
  EXPECT_EQ(g.server->extras(), (std::vector<std::pair<std::string, int32_t>>{{"Notify", 7}, {"Other", 5}}));
}

TEST(STPGroupDeathTest, DestroyingAGroupWithReferencesStops) {
  // The delete runs in a child process, so its exit does not end the test run. The new group still
  // holds its first reference, and bypassing release() trips the check named in the expected
  // output.
  EXPECT_EXIT(
      {
        STPSpecClass *g = new TestGroup(true, 2, 1);
        delete g;
      },
      ::testing::ExitedWithCode(1), "refCount == 0");
}

namespace {

// Keeps every finished line.
class LineLog : public STPLog {
public:
  std::vector<std::string> lines;

protected:
  void write(const char *line) override { lines.push_back(line); }
};

}  // namespace

TEST(STPGroup, SendLogRecordsRefusedAndStartedSends) {
  GroupPair g;
  g.negotiate();
  LineLog log;
  g.client->setLog(&log);
  STPError error;
  // A refused send writes a complete line by itself, reason included.
  EXPECT_FALSE(g.client->send(g.client->findSendMessage("Bogus"), false, nullptr, nullptr, &error));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "SEND FAILED: Bogus ([send]: sending a message the other side does not support)\n");
  // An accepted send leaves its line open after "SEND: Add: ", so that the caller can append the
  // arguments. logEnd then finishes it.
  ASSERT_TRUE(g.client->send(g.client->findSendMessage("Add"), false, nullptr, nullptr, &error));
  log.append("a:0x1");
  log.logEnd(g.client);
  EXPECT_EQ(log.lines[1], "SEND: Add: a:0x1\n");
  // Sequence 0 stands for a failed transmission, so sendDone returns false and logs a line of its
  // own.
  EXPECT_FALSE(g.client->sendDone(g.client->findSendMessage("Add"), false, nullptr, nullptr, 0));
  EXPECT_EQ(log.lines[2], "\tFAILED TO SEND: Add, transport indicates error\n");
  // The log is declared after the pair and is destroyed first, so the group has to let go of it
  // here.
  g.client->setLog(nullptr);
}

// A request to a group whose send side is down is handled, but no reply goes out; a control
// message with an unknown id is delivered and does nothing.
TEST(STPGroup, DeliveryWithoutReplyAndUnknownControlIds) {
  GroupPair g;
  g.negotiate();
  g.server->setSendDown();
  STPMessage *m = STPTransport::newRequestMessage(1, 2, STP_KIND_BINARY, 1, STP_FLAG_REPLY_WANTED);
  g.client->getTransport()->sendMessage(m, nullptr, nullptr);
  delete m;
  EXPECT_EQ(g.server->ids, std::vector<int>{1});
  int kind = 0, id = 0;
  // A reply would have replaced the NEGOTIATE as the last message sent, so a control message here
  // shows that none was queued.
  g.server->getTransport()->getLastSent(&kind, &id);
  EXPECT_EQ(kind, STP_KIND_CONTROL);  // its own NEGOTIATE was the last thing it queued
  EXPECT_EQ(g.client->getTransport()->responseCount(), 0u);
  STPTransport::decMessageDepth();  // the request's outstanding depth and context
  STPTransport::popContext();

  STPMessage *control = STPTransport::newRequestMessage(1, 2, STP_KIND_CONTROL, 5, STP_FLAG_ONE_WAY);
  g.client->getTransport()->sendMessage(control, nullptr, nullptr);
  delete control;
  EXPECT_EQ(g.server->getTransport()->unclaimedCount(), 0u);
  EXPECT_EQ(g.server->getTransport()->delayedCount(), 0u);
  EXPECT_EQ(g.server->getBusyDepth(), 0);
}

// Every prefix of a good NEGOTIATE body either negotiates or ends the transport with code 1.
TEST(STPGroup, EveryPrefixOfANegotiationIsTakenOrRefused) {
  const std::string good = "name:plugin vstamp:\"1\" flags:0x0 tags:(0x2 )[ alpha zeta ] msgs:(0x2 )[ { "
                           "id:0x0 name:Add flags:0x1 } "
                           "{ id:0x1 name:Echo flags:0x1 } ] ";
  // The range includes both the empty body and the complete one, because n runs up to good.size()
  // itself.
  for (size_t n = 0; n <= good.size(); ++n) {
    GroupPair g;
    STPMessage *m =
        STPTransport::newRequestMessage(1, 2, STP_KIND_CONTROL, CTL_MID_NEGOTIATE, STP_FLAG_ONE_WAY);
    asciiPutRaw(m, good.substr(0, n).c_str());
    g.client->getTransport()->sendAndFlush(m, 1, nullptr);
    delete m;
    STPTransport *t = g.server->getTransport();
    // The two values must differ, so a negotiated group goes with a connected transport and a
    // refused one with a closed transport. Being both or neither fails.
    EXPECT_NE(g.server->isNegotiated(), !t->isConnected()) << n;
    if (!t->isConnected()) {
      EXPECT_EQ(t->getError()->code, 1) << n;
    }
  }
  // The loop would also pass if every body were refused, so the complete one is checked once more
  // for success and for the mapping: alpha is the peer's field 0 and zeta, the server's field 3,
  // is its field 1.
  GroupPair g;
  STPMessage *m =
      STPTransport::newRequestMessage(1, 2, STP_KIND_CONTROL, CTL_MID_NEGOTIATE, STP_FLAG_ONE_WAY);
  asciiPutRaw(m, good.c_str());
  g.client->getTransport()->sendAndFlush(m, 1, nullptr);
  delete m;
  EXPECT_TRUE(g.server->isNegotiated());
  EXPECT_EQ(g.server->tagMap[0], 0);
  EXPECT_EQ(g.server->tagMap[3], 1);
}
