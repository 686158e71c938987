#include "stp_packet_fixture.h"

Bytes le_words(std::initializer_list<uint32_t> words) {
  Bytes out;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return out;
}

Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes hand_packet(uint32_t flags, const Bytes &body) {
  return le_words({44, static_cast<uint32_t>(body.size()), 1, 2, 2, 0, 15, 3, flags, 0x10001, 1}) + body;
}

Bytes packet_of(const STPMessage &message) {
  uint32_t hl, bl;
  const uint8_t *p = message.getPacket(&hl, &bl);
  return Bytes(p, p + hl + bl);
}

Bytes body_of(const STPMessage &message) {
  Bytes all = packet_of(message);
  return Bytes(all.begin() + message.headerLength, all.end());
}

std::unique_ptr<STPMessage> round_trip(STPMessage &built) {
  built.setSequence(2);
  return receive(packet_of(built));
}

std::unique_ptr<STPMessage> receive(const Bytes &packet) {
  uint32_t hl = packet.size() >= 4 ? stp_load_le32(packet.data()) : 0;
  return std::unique_ptr<STPMessage>(
      STPMessage::fromBytes(packet.data(), hl, static_cast<uint32_t>(packet.size() - hl)));
}
