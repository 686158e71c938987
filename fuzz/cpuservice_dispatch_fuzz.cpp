// The CPU service's receive dispatcher on request bodies of fuzz bytes: every request id is
// decoded through a tag map as negotiation makes one (the same tags, shifted tags with one name
// missing), handled by the generic server's default hooks and answered into a reply, with and
// without the receive and send logs. The server's transport is not connected, so a hook that
// calls the debugger fails at once.
//   byte 0: the request id; byte 1: the tag map and the logs; the rest: the message body.
#include <stdint.h>

#include <memory>
#include <vector>

#include "cpuservice/cpusvc_server.h"
#include "fuzz_support.h"
#include "stp/stp_log.h"
#include "stp/stp_transport.h"

namespace {

struct Server : CPUService_Server {
  explicit Server(STPTransport *t) : CPUService_Server(t, 2, 1) {}
};

// A log that formats every line and keeps none.
class DroppingLog : public STPLog {
public:
  DroppingLog() { setGrowable(true); }

protected:
  void write(const char *) override {}
};

// A received message whose body is the given bytes (whole words, the last ones zero-padded).
std::unique_ptr<STPMessage> with_body(int32_t id, const uint8_t *bytes, size_t size) {
  STPMessage built(1, 2, STP_KIND_BINARY, id, 0, STP_FLAG_REPLY_WANTED, 0x10001, 1);
  built.setSequence(2);
  uint32_t header = 0, body = 0;
  const uint8_t *packet = built.getPacket(&header, &body);
  std::vector<uint8_t> all(packet, packet + header);
  all.insert(all.end(), bytes, bytes + size);
  all.resize((all.size() + 3) & ~size_t(3));
  stp_store_le32(&all[4], static_cast<uint32_t>(all.size() - header));
  return std::unique_ptr<STPMessage>(
      STPMessage::fromBytes(all.data(), header, static_cast<uint32_t>(all.size() - header)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  int32_t id = data[0] % CPUService_REQ_COUNT;
  uint8_t mode = data[1];
  // One server for the run, as in a session: it keeps what requests stored in it.
  static STPTransport *transport = new STPTransport();  // never connected
  static Server *server = new Server(transport);
  for (int32_t i = 0; i < server->tagCount; ++i)
    server->tagMap[i] = mode & 2 ? (i + mode) % server->tagCount : i;
  if (mode & 2)
    server->tagMap[mode % server->tagCount] = -1;  // a name the debugger lacks
  DroppingLog log;
  server->setLog(mode & 1 ? &log : nullptr);

  auto request = with_body(id, data + 2, size - 2);
  if (!request)
    return 0;
  STPMessage reply(2, 1, STP_KIND_BINARY, id, 0, 0, 0x10001, 1);
  server->dispatch(request.get(), mode & 4 ? nullptr : &reply, id);
  server->setLog(nullptr);
  return 0;
}
