// TCP transports on the loopback interface: connecting and accepting, a request and its reply
// pumped by the event loop, socket settings, and the failures of a closed peer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "stp/stp_retry.h"
#include "stp/stp_socket_listener.h"
#include "stp/stp_transport.h"
#include "stp_transport_fixture.h"

namespace {

bool close_on_exec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// A server transport that accepted a client transport over 127.0.0.1.
struct SocketPair {
  STPTransport *server = new STPTransport();
  STPTransport *client = new STPTransport();
  int listenFd = -1;
  SocketPair() {
    int port = 0;
    STPError error;
    listenFd = STPTransport::getListenSocketAnyPort(&port, &error);
    EXPECT_GE(listenFd, 0);
    server->startListenOnFD(listenFd, &error);
    client->connect("127.0.0.1", port, &error);
    EXPECT_EQ(error.code, 0) << error.text;
    for (int i = 0; i < 100 && !server->isConnected(); ++i) {
      server->serviceOnce(100, nullptr);
      server->tryAccept(true, nullptr);
    }
    EXPECT_TRUE(server->isConnected());
  }
  ~SocketPair() {
    server->release();
    client->release();
  }
  // Services both ends until `done` holds (at most about a second).
  template <typename Done> bool pumpUntil(Done done) {
    for (int i = 0; i < 200 && !done(); ++i) {
      client->serviceOnce(5, nullptr);
      server->serviceOnce(5, nullptr);
    }
    return done();
  }
};

}  // namespace

TEST(STPSocket, ListeningIsOnLoopbackAndSocketsAreCloseOnExec) {
  int port = 0;
  int fd = STPTransport::getListenSocketAnyPort(&port, nullptr);
  ASSERT_GE(fd, 0);
  EXPECT_GT(port, 0);
  sockaddr_in address = {};
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length), 0);
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_EQ(ntohs(address.sin_port), port);
  EXPECT_TRUE(close_on_exec(fd));
  close(fd);

  SocketPair p;
  EXPECT_TRUE(close_on_exec(p.client->getFD()));
  EXPECT_TRUE(close_on_exec(p.server->getFD()));
  EXPECT_NE(fcntl(p.client->getFD(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_STREQ(p.server->getPeerAddress(false), "127.0.0.1");
  EXPECT_STREQ(p.client->getLocalAddress(false), "127.0.0.1");
}

TEST(STPSocket, PacketsCrossAndStateErrorsAreRefused) {
  SocketPair p;
  RecordingListener l;
  p.server->addListener(1, 2, &l, STP_KIND_BINARY);
  for (uint32_t i = 0; i < 3; ++i) {
    STPMessage *m = test_request(STP_KIND_BINARY, static_cast<int32_t>(i), STP_FLAG_ONE_WAY, i);
    EXPECT_NE(p.client->sendMessage(m, nullptr, nullptr), 0u);
    delete m;
  }
  EXPECT_TRUE(p.pumpUntil([&] { return l.seen.size() == 3; }));
  EXPECT_EQ(l.seen[2].id, 2);
  STPError error;
  p.client->connect("127.0.0.1", 1, &error);
  EXPECT_EQ(error.code, 3);
  EXPECT_STREQ(error.text, "[connect]: Already connected");
  EXPECT_TRUE(p.client->isConnected());
  p.server->removeListener(&l);
}

TEST(STPSocket, RequestAndReplyThroughTheEventLoop) {
  SocketPair p;
  STPSocketListener *serverListener = new STPSocketListener(p.server);
  STPSocketListener *clientListener = new STPSocketListener(p.client);
  RecordingListener l;
  p.server->addListener(1, 2, &l, STP_KIND_BINARY);
  l.onMessage = [&](STPMessage *request) {
    STPMessage *reply = STPTransport::newReplyMessage(2, 1, static_cast<int32_t>(request->sequence), 0);
    reply->putU4(1, request->getU4(1) * 2);
    p.server->sendAndFlush(reply, 2, nullptr);
    delete reply;
  };
  IdleNotifierRetryHandler retry(RetryHandler::kMillisecondLimitBase + 5000, 20,
                                 IdleNotifier::getGlobalNotifier());
  STPMessage *m = test_request(STP_KIND_BINARY, 4, STP_FLAG_REPLY_WANTED, 21);
  uint32_t sequence = p.client->sendMessage(m, nullptr, nullptr);
  delete m;
  STPError error;
  STPMessage *reply = p.client->awaitResponse(sequence, &retry, nullptr, &error);
  ASSERT_NE(reply, nullptr) << error.text;
  EXPECT_EQ(reply->getU4(1), 42u);
  delete reply;
  p.server->removeListener(&l);
  delete serverListener;
  delete clientListener;
  EXPECT_EQ(p.server->getRefCount(), 1);
}

TEST(STPSocket, ClosedPeerEndsReadsAndWritesWithoutSignals) {
  {
    SocketPair p;
    p.server->close();
    EXPECT_TRUE(p.pumpUntil([&] { return !p.client->isConnected(); }));
    EXPECT_EQ(p.client->getError()->code, 5);
    EXPECT_STREQ(p.client->getError()->text, "[handleRead]: peer has closed connection");
  }
  {
    SocketPair p;
    p.server->close();
    // Writing into a connection the peer has closed fails (reset or shut down), never SIGPIPE.
    for (int i = 0; i < 50 && p.client->isConnected(); ++i) {
      STPMessage *m = test_request(STP_KIND_BINARY, 1, STP_FLAG_ONE_WAY, 1);
      p.client->enqueueMessage(m);
      delete m;
      p.client->handleWrite(nullptr);
      usleep(1000);
    }
    EXPECT_FALSE(p.client->isConnected());
    EXPECT_EQ(p.client->getError()->code, 1);
  }
}

TEST(STPSocket, UnboundAndRefusedTransportsReportErrors) {
  STPTransport *t = new STPTransport();
  STPError error;
  t->serviceOnce(0, &error);
  EXPECT_EQ(error.code, 1);
  EXPECT_STREQ(error.text, "[serviceOnce]: not bound and not listening.");
  // A port nobody listens on: take one from the system and close it again.
  int port = 0;
  int fd = STPTransport::getListenSocketAnyPort(&port, nullptr);
  close(fd);
  EXPECT_EQ(STPTransport::connectToServer("127.0.0.1", port, &error), -1);
  EXPECT_EQ(error.code, 1);
  EXPECT_STREQ(error.text, "[ConnectToServer]: connection refused");
  // Listening but no client yet: no accept, no error.
  fd = STPTransport::getListenSocketAnyPort(&port, nullptr);
  t->startListenOnFD(fd, nullptr);
  EXPECT_FALSE(t->tryAccept(true, &error));
  EXPECT_EQ(error.code, 0);
  t->bindFD(5, &error);
  EXPECT_EQ(error.code, 3);
  EXPECT_STREQ(error.text, "[bindFD]: Already listening");
  t->release();  // closes the listen socket
}

namespace {

struct ToTransport : STPForwardingResolver {
  STPTransport *target = nullptr;
  STPTransport *transportFor(uint32_t destinationRN) override {
    return destinationRN == 9 ? target : nullptr;
  }
};

}  // namespace

// Packets for RN 9 pass from one connection to another unread; while more than 10 MiB wait in
// the target's write buffer the source stops reading, and reads again once the target has written.
TEST(STPSocket, ForwardingWithBackPressure) {
  SocketPair from, to;
  ToTransport resolver;
  resolver.target = to.client;
  from.server->setForwardingResolver(&resolver);
  RecordingListener atTarget;
  to.server->addListener(1, 9, &atTarget, STP_KIND_BINARY);
  std::vector<uint8_t> filler(4u << 20, 0x5A);
  for (int i = 0; i < 3; ++i) {
    STPMessage *m = new STPMessage(1, 9, STP_KIND_BINARY, i, 0, STP_FLAG_ONE_WAY, 0, 1);
    m->putArray(1, filler.data(), static_cast<uint32_t>(filler.size()), 1);
    from.client->enqueueMessage(m);
    delete m;
  }
  for (int i = 0; i < 20000 && from.server->wantsRead() && (from.client->hasOutput() || i < 100); ++i) {
    from.client->handleWrite(nullptr);
    from.server->serviceOnce(1, nullptr);
  }
  EXPECT_FALSE(from.server->wantsRead());
  EXPECT_GT(to.client->writeBufferState().used, uint32_t{STPTransport::FORWARD_BLOCK_THRESHOLD});
  for (int i = 0; i < 20000 && atTarget.seen.size() < 3; ++i) {
    to.client->handleWrite(nullptr);
    to.server->serviceOnce(1, nullptr);
  }
  ASSERT_EQ(atTarget.seen.size(), 3u);
  EXPECT_EQ(atTarget.seen[2].id, 2);
  EXPECT_TRUE(from.server->wantsRead());
  to.server->removeListener(&atTarget);
}

TEST(STPSocket, ServiceFirstPumpsSeveralTransports) {
  SocketPair one, two;
  RecordingListener l1, l2;
  one.server->addListener(1, 2, &l1, STP_KIND_BINARY);
  two.server->addListener(1, 2, &l2, STP_KIND_BINARY);
  for (STPTransport *client : {one.client, two.client}) {
    STPMessage *m = test_request(STP_KIND_BINARY, 3, STP_FLAG_ONE_WAY, 1);
    client->sendMessage(m, nullptr, nullptr);
    delete m;
  }
  STPError error;
  for (int i = 0; i < 100 && (l1.seen.empty() || l2.seen.empty()); ++i)
    STPTransport::serviceFirst(10, {one.server, two.server}, &error);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(l1.seen.size(), 1u);
  EXPECT_EQ(l2.seen.size(), 1u);
  STPTransport *unbound = new STPTransport();
  STPTransport::serviceFirst(0, {one.server, unbound}, &error);
  EXPECT_EQ(error.code, 1);
  EXPECT_STREQ(error.text, "[serviceFirst]: not bound and not listening.");
  unbound->release();
  one.server->removeListener(&l1);
  two.server->removeListener(&l2);
}

// A handler run by serviceFirst that services another transport must leave the outer call's
// readiness alone: the second transport's message is still handled in the same outer call.
TEST(STPSocket, NestedServiceFirstKeepsTheOuterCallsReadySet) {
  SocketPair one, two, three;
  RecordingListener l1, l2;
  one.server->addListener(1, 2, &l1, STP_KIND_BINARY);
  two.server->addListener(1, 2, &l2, STP_KIND_BINARY);
  l1.onMessage = [&](STPMessage *) { STPTransport::serviceFirst(0, {three.server}, nullptr); };
  for (STPTransport *client : {one.client, two.client}) {
    STPMessage *m = test_request(STP_KIND_BINARY, 3, STP_FLAG_ONE_WAY, 1);
    client->sendMessage(m, nullptr, nullptr);
    delete m;
  }
  pollfd ready[] = {{one.server->getFD(), POLLIN, 0}, {two.server->getFD(), POLLIN, 0}};
  for (int i = 0; i < 100 && !(ready[0].revents && ready[1].revents); ++i)
    ASSERT_GE(poll(ready, 2, 10), 0);
  ASSERT_TRUE(ready[0].revents & ready[1].revents & POLLIN);
  STPError error;
  STPTransport::serviceFirst(0, {one.server, two.server}, &error);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(l1.seen.size(), 1u);
  EXPECT_EQ(l2.seen.size(), 1u);
  one.server->removeListener(&l1);
  two.server->removeListener(&l2);
}

TEST(STPSocket, CloseSocketReportsOnlyUnexpectedShutdownFailures) {
  int unconnected = socket(AF_INET, SOCK_STREAM, 0);  // shutdown fails with "not connected"
  ASSERT_GE(unconnected, 0);
  ::testing::internal::CaptureStderr();
  STPTransport::closeSocket(unconnected, false);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(fcntl(unconnected, F_GETFD), -1);  // closed

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ::testing::internal::CaptureStderr();
  STPTransport::closeSocket(pipeEnds[0], false);  // not a socket
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("shutdown of socket " + std::to_string(pipeEnds[0]) + " failed with error: 10038"),
            std::string::npos)
      << printed;
  EXPECT_EQ(fcntl(pipeEnds[0], F_GETFD), -1);
  close(pipeEnds[1]);
}
