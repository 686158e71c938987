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
#include "fuzz_messages.h"
#include "fuzz_support.h"
#include "stp/stp_log.h"
#include "stp/stp_transport.h"

namespace {

struct Server : CPUService_Server {
  explicit Server(STPTransport *t) : CPUService_Server(t, 2, 1) {}
};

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
  FuzzDroppingLog log;
  server->setLog(mode & 1 ? &log : nullptr);

  auto request = fuzz_received_body(id, STP_FLAG_REPLY_WANTED, data + 2, size - 2);
  if (!request)
    return 0;
  STPMessage reply(2, 1, STP_KIND_BINARY, id, 0, 0, 0x10001, 1);
  server->dispatch(request.get(), mode & 4 ? nullptr : &reply, id);
  server->setLog(nullptr);
  return 0;
}
