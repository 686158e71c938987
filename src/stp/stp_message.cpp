#include "stp/stp_message.h"

#include <string.h>

#include "general/gen_core.h"

STPMessage::STPMessage()
    : headerLength(0), bodyLength(0), sourceRN(0), destinationRN(0), sequence(0), inReplyTo(0), kind(0), id(0),
      flags(0), causality(0), depth(0), delayed(0), readStart(0), readEnd(0), asciiCursor(nullptr) {}

STPMessage::STPMessage(uint32_t sourceRN_, uint32_t destinationRN_, int32_t kind_, int32_t id_, int32_t inReplyTo_,
                       uint32_t flags_, uint32_t causality_, uint32_t depth_)
    : buffer(STP_INITIAL_CAPACITY), headerLength(STP_HEADER_LENGTH), bodyLength(0), sourceRN(sourceRN_),
      destinationRN(destinationRN_), sequence(0), inReplyTo(inReplyTo_), kind(kind_), id(id_), flags(flags_),
      causality(causality_), depth(depth_), delayed(0), readStart(0), readEnd(0), asciiCursor(nullptr) {
  buffer.setWritePos(STP_HEADER_LENGTH);
  buffer.lowWordFirst = (flags & STP_FLAG_LOW_WORD_FIRST) != 0;
}

STPMessage::~STPMessage() = default;

STPMessage *STPMessage::fromBytes(const void *bytes, uint32_t headerLength, uint32_t bodyLength) {
  if (headerLength < STP_MIN_HEADER_LENGTH || headerLength > STP_MAX_HEADER_LENGTH || !bytes)
    return nullptr;
  size_t packet = static_cast<size_t>(headerLength) + bodyLength;
  if (packet > 0xFFFFFFFFu - STP_GUARD_BYTES)
    return nullptr;

  STPMessage *message = new STPMessage();
  UTByteBuffer &b = message->buffer;
  uint8_t *block = gen_new_array<uint8_t>(packet + STP_GUARD_BYTES);
  memcpy(block, bytes, packet);
  b.adopt(block, static_cast<uint32_t>(packet), static_cast<uint32_t>(packet + STP_GUARD_BYTES));
  b.setCursor(headerLength);

  uint32_t words[STP_HEADER_WORDS] = {};
  uint32_t n = headerLength / 4 < STP_HEADER_WORDS ? headerLength / 4 : STP_HEADER_WORDS;
  for (uint32_t i = 0; i < n; ++i)
    words[i] = stp_load_le32(block + 4 * i);
  message->headerLength = words[0];
  message->bodyLength = words[1];
  message->sourceRN = words[2];
  message->destinationRN = words[3];
  message->sequence = words[4];
  message->inReplyTo = static_cast<int32_t>(words[5]);
  message->kind = static_cast<int32_t>(words[6]);
  message->id = static_cast<int32_t>(words[7]);
  message->flags = words[8];
  message->causality = words[9];
  message->depth = words[10];
  // The framing is the caller's: the packet is what was handed over, whatever the copy of the
  // length words says.
  message->headerLength = headerLength;
  message->bodyLength = bodyLength;
  b.lowWordFirst = (message->flags & STP_FLAG_LOW_WORD_FIRST) != 0;

  message->readStart = headerLength;
  message->readEnd = static_cast<uint32_t>(packet);
  message->asciiCursor = reinterpret_cast<const char *>(block + headerLength);
  return message;
}

void STPMessage::writeHeader() {
  uint32_t size = buffer.writePos();
  if (size < STP_HEADER_LENGTH) {
    buffer.setWritePos(STP_HEADER_LENGTH);
    size = STP_HEADER_LENGTH;
  }
  headerLength = STP_HEADER_LENGTH;
  bodyLength = size - STP_HEADER_LENGTH;
  const uint32_t words[STP_HEADER_WORDS] = {
      headerLength,
      bodyLength,
      sourceRN,
      destinationRN,
      sequence,
      static_cast<uint32_t>(inReplyTo),
      static_cast<uint32_t>(kind),
      static_cast<uint32_t>(id),
      flags,
      causality,
      depth,
  };
  // A plain word array, never with an element-size byte, whatever the flags say.
  for (uint32_t i = 0; i < STP_HEADER_WORDS; ++i)
    stp_store_le32(buffer.data() + 4 * i, words[i]);
  buffer.lowWordFirst = (flags & STP_FLAG_LOW_WORD_FIRST) != 0;
}

void STPMessage::setSequence(uint32_t n) {
  sequence = n;
  putWord(0);
  writeHeader();
}

void STPMessage::finalizeHeader() { writeHeader(); }

const uint8_t *STPMessage::getPacket(uint32_t *headerLength_, uint32_t *bodyLength_) const {
  if (headerLength_)
    *headerLength_ = headerLength;
  if (bodyLength_)
    *bodyLength_ = bodyLength;
  return buffer.data();
}

// ---- cutting packets from a stream ----

bool stp_header_lengths_valid(uint32_t headerLength, uint32_t bodyLength) {
  return headerLength >= STP_MIN_HEADER_LENGTH && headerLength <= STP_MAX_HEADER_LENGTH && headerLength % 4 == 0 &&
         static_cast<int32_t>(bodyLength) >= 0;
}

uint64_t stp_packet_stream_size(uint32_t headerLength, uint32_t bodyLength) {
  return (static_cast<uint64_t>(headerLength) + bodyLength + 3) & ~static_cast<uint64_t>(3);
}

STPCutResult stp_cut_packet(const uint8_t *data, size_t available, STPMessage **message, size_t *consumed) {
  *message = nullptr;
  *consumed = 0;
  if (available < 8)
    return STP_CUT_NEED_MORE;
  uint32_t headerLength = stp_load_le32(data);
  uint32_t bodyLength = stp_load_le32(data + 4);
  if (!stp_header_lengths_valid(headerLength, bodyLength))
    return STP_CUT_INVALID;
  uint64_t size = stp_packet_stream_size(headerLength, bodyLength);
  if (available < size)
    return STP_CUT_NEED_MORE;
  *message = STPMessage::fromBytes(data, headerLength, bodyLength);
  *consumed = static_cast<size_t>(size);
  return STP_CUT_PACKET;
}
