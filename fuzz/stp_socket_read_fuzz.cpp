// A transport reading a peer's bytes through the event loop: the input, cut at fuzzed points,
// is written piece by piece into one end of a connected socket pair whose other end a transport
// reads when the process-wide notifier finds it readable (its STPSocketListener), or is handed
// piece by piece to an in-process transport by the drive callback of a host listener. Every
// packet is forwarded to a sink. Checks: the forwarded bytes are the packets the wire layer's
// cutter frames from the whole input; an invalid header closes the transport with an error; a
// socket peer that goes away is noticed.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stp/stp_host_listener.h"
#include "stp/stp_socket_listener.h"
#include "stp_cuts.h"
#include "util/ut_idle.h"

namespace {

constexpr int kSteps = 64;  // loop steps after a piece at most; one is enough for a piece

// The input's pieces: byte 0 gives the mode and how many cut points follow as 16-bit offsets.
struct Pieces {
  bool host = false;
  std::string stream;
  std::vector<size_t> ends;  // end offsets of the pieces, the last one the stream's size
};

Pieces pieces_of(const uint8_t *data, size_t size) {
  Pieces p;
  size_t cuts = data[0] & 7;
  p.host = (data[0] & 8) != 0;
  size_t at = 1 + 2 * cuts;
  if (at > size)
    return p;
  p.stream.assign(reinterpret_cast<const char *>(data + at), size - at);
  for (size_t i = 0; i < cuts; ++i)
    p.ends.push_back((data[1 + 2 * i] | data[2 + 2 * i] << 8) % (p.stream.size() + 1));
  p.ends.push_back(p.stream.size());
  std::sort(p.ends.begin(), p.ends.end());
  return p;
}

void step(IdleNotifier *notifier) { notifier->notifySocketActivity(0, true, false); }

size_t unread(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0;
}

// The socket way; true when the transport noticed the peer going away.
bool read_socket(STPTransport *reader, const Pieces &p, IdleNotifier *notifier) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    abort();
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  STPError error;
  reader->bindFD(fds[0], &error);
  STPSocketListener *listener = new STPSocketListener(reader);
  size_t from = 0;
  for (size_t end : p.ends) {
    if (!reader->isConnected())
      break;
    for (size_t at = from; at < end;) {
      ssize_t n = write(fds[1], p.stream.data() + at, end - at);
      if (n <= 0)
        abort();
      at += static_cast<size_t>(n);
    }
    from = end;
    for (int i = 0; i < kSteps && reader->isConnected() && unread(fds[0]) > 0; ++i)
      step(notifier);
  }
  close(fds[1]);
  for (int i = 0; i < kSteps && reader->isConnected(); ++i)
    step(notifier);
  bool noticed = !reader->isConnected();
  delete listener;
  return noticed;
}

// The host way: each drive callback hands the transport the next piece.
struct Host {
  const Pieces *p;
  size_t next = 0, from = 0;
  uint32_t start = 0, used = 0, capacity = 0;
  uint8_t *data = nullptr;
  std::vector<uint8_t> storage;

  static void drive(intptr_t id) {
    Host &h = *reinterpret_cast<Host *>(id);
    if (h.used != 0 || h.next == h.p->ends.size())
      return;
    size_t begin = h.from, end = h.p->ends[h.next++];
    h.from = end;
    h.storage.assign(h.p->stream.begin() + begin, h.p->stream.begin() + end);
    h.used = static_cast<uint32_t>(end - begin);
    h.storage.resize(h.used + 8u);
    h.data = h.storage.data();
    h.start = 0;
    h.capacity = static_cast<uint32_t>(h.storage.size());
  }
};

void read_host(STPTransport *reader, const Pieces &p, IdleNotifier *notifier) {
  Host host;
  host.p = &p;
  LoopbackPairWords words = {&host.start, &host.used, &host.capacity, &host.data, nullptr, 0};
  reader->pairWithPeer(0, words);
  HostFuncListener *listener = new HostFuncListener(Host::drive, reinterpret_cast<intptr_t>(&host), reader);
  for (int i = 0; i < kSteps * 2 && reader->isConnected() && (host.next < p.ends.size() || host.used); ++i)
    step(notifier);
  delete listener;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  Pieces p = pieces_of(data, size);
  IdleNotifier *notifier = IdleNotifier::getGlobalNotifier();
  STPTransport *reader = new STPTransport(64);
  STPTransport *sink = new STPTransport();
  ToSink resolver;
  resolver.sink = sink;
  reader->setForwardingResolver(&resolver);
  bool noticed = true;
  if (p.host)
    read_host(reader, p, notifier);
  else
    noticed = read_socket(reader, p, notifier);

  Cuts cuts = cut_all(p.stream);
  std::string forwarded = bytes_of(sink->writeBufferState());
  FUZZ_CHECK(forwarded == cuts.forwarded, "%zu bytes forwarded, %zu cut (%s)", forwarded.size(),
             cuts.forwarded.size(), p.host ? "host" : "socket");
  if (cuts.end == STP_CUT_INVALID)
    FUZZ_CHECK(!reader->isConnected() && reader->getError()->code != 0,
               "an invalid header left the transport up");
  FUZZ_CHECK(noticed, "the socket peer went away unnoticed");

  reader->setForwardingResolver(nullptr);
  reader->close(nullptr);
  reader->release();
  sink->release();
  return 0;
}
