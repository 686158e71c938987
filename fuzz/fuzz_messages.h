// Messages and logs of the fuzz targets that feed message bodies to readers: a received message
// whose body is the fuzz bytes, and a log that formats every line and keeps none.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "stp/stp_log.h"
#include "stp/stp_message.h"

// A received binary message from RN 1 to RN 2 with the id and header flags, whose body is the
// bytes (whole words, the last ones zero-padded); null when the packet does not parse.
inline std::unique_ptr<STPMessage> fuzz_received_body(int32_t id, uint32_t flags, const uint8_t *bytes,
                                                      size_t size) {
  STPMessage built(1, 2, STP_KIND_BINARY, id, 0, flags, 0x10001, 1);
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

class FuzzDroppingLog : public STPLog {
public:
  FuzzDroppingLog() { setGrowable(true); }

protected:
  void write(const char *) override {}
};
