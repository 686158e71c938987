// Helpers of the STP tests: packets written by hand, independent of the code under test, and
// the round trip of a built message into a received one.
#pragma once
#include <stdint.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "stp/stp_message.h"

using Bytes = std::vector<uint8_t>;

// The words as little-endian bytes.
Bytes le_words(std::initializer_list<uint32_t> words);
// Concatenation.
Bytes operator+(Bytes a, const Bytes &b);
// A 44-byte header (source RN 1, destination RN 2, sequence 2, kind 15, id 3, causality 0x10001,
// depth 1, the given flags) followed by the body; bodyLength is the body's size.
Bytes hand_packet(uint32_t flags, const Bytes &body);
// The packet of a message (header and body) and its body alone.
Bytes packet_of(const STPMessage &message);
Bytes body_of(const STPMessage &message);
// Gives the message sequence number 2 and receives a copy of its packet.
std::unique_ptr<STPMessage> round_trip(STPMessage &built);
// A received message made of the bytes.
std::unique_ptr<STPMessage> receive(const Bytes &packet);
