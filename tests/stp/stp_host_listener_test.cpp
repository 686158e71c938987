// The hosted service's listener on the event loop: a socket step over it does not sleep, calls
// the host's drive callback, and reads what the host wrote from inside that callback.
#include <vector>

#include <gtest/gtest.h>

#include "stp/stp_host_listener.h"
#include "stp_transport_fixture.h"

namespace {

std::vector<int> g_poll_timeouts;
int recording_poll(struct pollfd *, nfds_t, int timeout) {
  g_poll_timeouts.push_back(timeout);
  return 0;
}

class RecordedPoll {
public:
  RecordedPoll() : m_saved(ut_idle_poll_fn) {
    g_poll_timeouts.clear();
    ut_idle_poll_fn = recording_poll;
  }
  ~RecordedPoll() { ut_idle_poll_fn = m_saved; }
  RecordedPoll(const RecordedPoll &) = delete;
  RecordedPoll &operator=(const RecordedPoll &) = delete;

private:
  ut_idle_poll_fn_t m_saved;
};

// The host: a raw write buffer; its drive callback writes one request the first time.
struct DrivenHost {
  RawPeer peer;
  RecordingListener listener;
  int calls = 0;
  std::vector<uint8_t> packet;
  static void drive(intptr_t self) {
    DrivenHost *host = reinterpret_cast<DrivenHost *>(self);
    if (host->calls++ == 0) {
      host->peer.storage = host->packet;
      host->peer.data = host->peer.storage.data();
      host->peer.start = 0;
      host->peer.used = static_cast<uint32_t>(host->packet.size());
      host->peer.capacity = static_cast<uint32_t>(host->packet.size());
    }
  }
};

}  // namespace

TEST(HostFuncListener, EachSocketStepDrivesTheHostWithoutSleepingAndReadsItsOutput) {
  DrivenHost host;
  host.peer.t->addListener(1, 2, &host.listener, STP_KIND_BINARY);
  // The bytes of one request, as queued by a sender.
  STPTransport *sender = new STPTransport();
  STPMessage *m = test_request(STP_KIND_BINARY, 3, 0, 7);
  sender->enqueueMessage(m);
  delete m;
  const STPPairBuffer &out = sender->writeBufferState();
  host.packet.assign(out.data + out.start, out.data + out.start + out.used);
  sender->release();

  IdleNotifier *notifier = IdleNotifier::getGlobalNotifier();
  {
    HostFuncListener listener(DrivenHost::drive, reinterpret_cast<intptr_t>(&host), host.peer.t);
    EXPECT_EQ(host.peer.t->getRefCount(), 2);
    RecordedPoll poll;
    notifier->notifySocketActivity(500, true, true);
    notifier->notifySocketActivity(500, true, true);
    EXPECT_EQ(host.calls, 2);
    ASSERT_EQ(host.listener.seen.size(), 1u);
    EXPECT_EQ(host.listener.seen[0].id, 3);
    for (int timeout : g_poll_timeouts)
      EXPECT_EQ(timeout, 0);
  }
  EXPECT_EQ(host.peer.t->getRefCount(), 1);
  RecordedPoll poll;
  notifier->notifySocketActivity(0, true, true);
  EXPECT_EQ(host.calls, 2);  // unregistered
  host.peer.t->removeListener(&host.listener);
}
