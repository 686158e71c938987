#include "stp/stp_message.h"

#include <string.h>

#include "general/gen_core.h"
#include "stp/stp_field_index_internal.h"
#include "stp/stp_message_pool_internal.h"

STPMessage::STPMessage()
    : headerLength(0), bodyLength(0), sourceRN(0), destinationRN(0), sequence(0), inReplyTo(0), kind(0),
      id(0), flags(0), causality(0), depth(0), delayed(0), readStart(0), readEnd(0), asciiCursor(nullptr),
      fieldIndexes(nullptr) {}

STPMessage::STPMessage(uint32_t sourceRN_, uint32_t destinationRN_, int32_t kind_, int32_t id_,
                       int32_t inReplyTo_, uint32_t flags_, uint32_t causality_, uint32_t depth_)
    : headerLength(STP_HEADER_LENGTH), bodyLength(0), sourceRN(sourceRN_), destinationRN(destinationRN_),
      sequence(0), inReplyTo(inReplyTo_), kind(kind_), id(id_), flags(flags_), causality(causality_),
      depth(depth_), delayed(0), readStart(0), readEnd(0), asciiCursor(nullptr), fieldIndexes(nullptr) {
  takeFirstBlock();
}

STPMessage::~STPMessage() {
  delete fieldIndexes;
  size_t capacity = buffer.capacity();
  stp_pool_give_block(buffer.release(), capacity);
}

void *STPMessage::operator new(size_t size) { return stp_pool_take_object(size); }

void STPMessage::operator delete(void *object, size_t size) { stp_pool_give_object(object, size); }

void STPMessage::reset(uint32_t sourceRN_, uint32_t destinationRN_, int32_t kind_, int32_t id_,
                       int32_t inReplyTo_, uint32_t flags_, uint32_t causality_, uint32_t depth_) {
  headerLength = STP_HEADER_LENGTH;
  bodyLength = 0;
  sourceRN = sourceRN_;
  destinationRN = destinationRN_;
  sequence = 0;
  inReplyTo = inReplyTo_;
  kind = kind_;
  id = id_;
  flags = flags_;
  causality = causality_;
  depth = depth_;
  delayed = 0;
  readStart = readEnd = 0;
  asciiCursor = nullptr;
  if (fieldIndexes)
    dropFieldIndexes();
  // A block grown beyond what the pool keeps goes back, so that a message costs what it holds
  // now, not what it once held. A new block is zeroed whole, and a small message takes a small
  // one, so that costs what it holds too.
  size_t capacity = buffer.capacity();
  if (!buffer.data() || capacity < STP_INITIAL_CAPACITY || capacity > STP_POOL_MAX_BLOCK) {
    stp_pool_give_block(buffer.release(), capacity);
    takeFirstBlock();
    return;
  }
  // The writers zero every byte they skip and the ascii writers leave a NUL after their text,
  // so of the old bytes only the header (read before setSequence writes it) and the word
  // after it (the terminator of an empty body) are cleared.
  memset(buffer.data(), 0, STP_HEADER_LENGTH + 4);
  buffer.setReadPos(0);
  buffer.setWritePos(STP_HEADER_LENGTH);
  buffer.pendingCR = 0;
  buffer.lowWordFirst = (flags & STP_FLAG_LOW_WORD_FIRST) != 0;
}

void STPMessage::takeFirstBlock() {
  bool zeroed = false;
  size_t size = STP_INITIAL_CAPACITY;
  uint8_t *block = stp_pool_take_block(&size, 4 * STP_INITIAL_CAPACITY, &zeroed);
  if (block && !zeroed) {
    if (size == STP_INITIAL_CAPACITY)
      memset(block, 0, STP_INITIAL_CAPACITY);  // the usual size, cleared inline
    else
      memset(block, 0, size);
  }
  buffer.adopt(block, block ? STP_HEADER_LENGTH : 0, static_cast<uint32_t>(size));
  if (!block)  // a refused allocation whose hook returned: the writers grow the buffer
    buffer.setWritePos(STP_HEADER_LENGTH);
  buffer.pendingCR = 0;
  buffer.lowWordFirst = (flags & STP_FLAG_LOW_WORD_FIRST) != 0;
}

bool STPMessage::lengthsAccepted(uint32_t headerLength, uint32_t bodyLength) {
  return headerLength >= STP_MIN_HEADER_LENGTH && headerLength <= STP_MAX_HEADER_LENGTH &&
         static_cast<size_t>(headerLength) + bodyLength <= 0xFFFFFFFFu - STP_GUARD_BYTES;
}

STPMessage *STPMessage::fromBytes(const void *bytes, uint32_t headerLength, uint32_t bodyLength) {
  if (!bytes || !lengthsAccepted(headerLength, bodyLength))
    return nullptr;
  STPMessage *message = new STPMessage();
  if (!message->receive(bytes, headerLength, bodyLength)) {
    delete message;  // a refused allocation whose hook returned
    return nullptr;
  }
  return message;
}

STPMessage *STPMessage::adoptBytes(uint8_t *block, size_t capacity, uint32_t headerLength,
                                   uint32_t bodyLength) {
  size_t packet = static_cast<size_t>(headerLength) + bodyLength;
  if (!block || !lengthsAccepted(headerLength, bodyLength) || capacity < packet + STP_GUARD_BYTES ||
      capacity > 0xFFFFFFFFu) {
    gen_free_fn(block);
    return nullptr;
  }
  memset(block + packet, 0, STP_GUARD_BYTES);
  STPMessage *message = new STPMessage();
  message->buffer.adopt(block, static_cast<uint32_t>(packet), static_cast<uint32_t>(capacity));
  message->decodeHeader(headerLength, bodyLength);
  return message;
}

STPMessage *STPMessage::receivedCopy(const STPMessage &sent) {
  if (sent.headerLength != STP_HEADER_LENGTH || !sent.buffer.data() ||
      !lengthsAccepted(sent.headerLength, sent.bodyLength))
    return fromBytes(sent.buffer.data(), sent.headerLength, sent.bodyLength);
  size_t packet = static_cast<size_t>(sent.headerLength) + sent.bodyLength;
  size_t capacity = packet + STP_GUARD_BYTES;
  bool zeroed = false;
  uint8_t *block = stp_pool_take_block(&capacity, capacity, &zeroed);
  if (!block)
    return nullptr;
  memcpy(block, sent.buffer.data(), packet);
  memset(block + packet, 0, STP_GUARD_BYTES);
  STPMessage *message = new STPMessage();
  message->buffer.adopt(block, static_cast<uint32_t>(packet), static_cast<uint32_t>(capacity));
  // The words setSequence wrote into these bytes.
  message->sourceRN = sent.sourceRN;
  message->destinationRN = sent.destinationRN;
  message->sequence = sent.sequence;
  message->inReplyTo = sent.inReplyTo;
  message->kind = sent.kind;
  message->id = sent.id;
  message->flags = sent.flags;
  message->causality = sent.causality;
  message->depth = sent.depth;
  message->startReading(sent.headerLength, sent.bodyLength);
  return message;
}

bool STPMessage::receive(const void *bytes, uint32_t headerLength, uint32_t bodyLength) {
  if (!bytes || !lengthsAccepted(headerLength, bodyLength))
    return false;
  size_t packet = static_cast<size_t>(headerLength) + bodyLength;
  size_t capacity = packet + STP_GUARD_BYTES;
  size_t old = buffer.capacity();
  if (buffer.data() && old == capacity) {
    memmove(buffer.data(), bytes, packet);
  } else {
    bool zeroed = false;
    uint8_t *block = stp_pool_take_block(&capacity, capacity, &zeroed);
    if (!block)
      return false;
    memcpy(block, bytes, packet);  // the source may be the old block, given back only after this
    if (buffer.data())
      stp_pool_give_block(buffer.release(), old);
    buffer.adopt(block, 0, static_cast<uint32_t>(capacity));
  }
  memset(buffer.data() + packet, 0, STP_GUARD_BYTES);
  buffer.pendingCR = 0;
  buffer.setReadableEnd(packet);  // within the block: the write end set without growing
  decodeHeader(headerLength, bodyLength);
  return true;
}

// The header words of the packet in the block; the readers at the body start.
void STPMessage::decodeHeader(uint32_t headerLength_, uint32_t bodyLength_) {
  const uint8_t *block = buffer.data();
  uint32_t n = headerLength_ / 4 < STP_HEADER_WORDS ? headerLength_ / 4 : STP_HEADER_WORDS;
  uint32_t word[STP_HEADER_WORDS];
  if (n == STP_HEADER_WORDS) {
    stp_load_le32_words(word, block, STP_HEADER_WORDS);  // the usual header: a copy of fixed size
  } else {
    memset(word, 0, sizeof word);  // missing words read as 0
    stp_load_le32_words(word, block, n);
  }
  sourceRN = word[2];
  destinationRN = word[3];
  sequence = word[4];
  inReplyTo = static_cast<int32_t>(word[5]);
  kind = static_cast<int32_t>(word[6]);
  id = static_cast<int32_t>(word[7]);
  flags = word[8];
  causality = word[9];
  depth = word[10];
  startReading(headerLength_, bodyLength_);
}

void STPMessage::startReading(uint32_t headerLength_, uint32_t bodyLength_) {
  const uint8_t *block = buffer.data();
  // The framing is the caller's: the packet is what was handed over, whatever the copy of the
  // length words says.
  headerLength = headerLength_;
  bodyLength = bodyLength_;
  delayed = 0;
  if (fieldIndexes)
    dropFieldIndexes();
  buffer.lowWordFirst = (flags & STP_FLAG_LOW_WORD_FIRST) != 0;
  buffer.setCursor(headerLength_);
  readStart = headerLength_;
  readEnd = headerLength_ + bodyLength_;
  asciiCursor = reinterpret_cast<const char *>(block + headerLength_);
}

void STPMessage::dropFieldIndexes() { fieldIndexes->dropAll(); }

void STPMessage::writeHeader() {
  uint32_t size = buffer.writePos();
  if (size < STP_HEADER_LENGTH) {
    buffer.setWritePos(STP_HEADER_LENGTH);
    size = STP_HEADER_LENGTH;
  }
  headerLength = STP_HEADER_LENGTH;
  bodyLength = size - STP_HEADER_LENGTH;
  // A plain word array, never with an element-size byte, whatever the flags say. Each word is
  // stored where it goes: a block copy of words just stored on the stack would wait for them.
  uint8_t *p = buffer.data();
  stp_store_le32(p, headerLength);
  stp_store_le32(p + 4, bodyLength);
  stp_store_le32(p + 8, sourceRN);
  stp_store_le32(p + 12, destinationRN);
  stp_store_le32(p + 16, sequence);
  stp_store_le32(p + 20, static_cast<uint32_t>(inReplyTo));
  stp_store_le32(p + 24, static_cast<uint32_t>(kind));
  stp_store_le32(p + 28, static_cast<uint32_t>(id));
  stp_store_le32(p + 32, flags);
  stp_store_le32(p + 36, causality);
  stp_store_le32(p + 40, depth);
  buffer.lowWordFirst = (flags & STP_FLAG_LOW_WORD_FIRST) != 0;
}

void STPMessage::setSequence(uint32_t n) {
  sequence = n;
  putWord(0);
  writeHeader();
}

void STPMessage::finalizeHeader() { writeHeader(); }

// ---- cutting packets from a stream ----

bool stp_header_lengths_valid(uint32_t headerLength, uint32_t bodyLength) {
  return headerLength >= STP_MIN_HEADER_LENGTH && headerLength <= STP_MAX_HEADER_LENGTH &&
         headerLength % 4 == 0 && static_cast<int32_t>(bodyLength) >= 0;
}

uint64_t stp_packet_stream_size(uint32_t headerLength, uint32_t bodyLength) {
  return (static_cast<uint64_t>(headerLength) + bodyLength + 3) & ~static_cast<uint64_t>(3);
}

STPCutResult stp_cut_packet(const uint8_t *data, size_t available, STPPacketFrame *frame) {
  *frame = STPPacketFrame();
  if (available < 8)
    return STP_CUT_NEED_MORE;
  uint32_t headerLength = stp_load_le32(data);
  uint32_t bodyLength = stp_load_le32(data + 4);
  if (!stp_header_lengths_valid(headerLength, bodyLength) || bodyLength > STP_MAX_BODY_LENGTH)
    return STP_CUT_INVALID;
  uint64_t size = stp_packet_stream_size(headerLength, bodyLength);
  if (available < size)
    return STP_CUT_NEED_MORE;
  frame->headerLength = headerLength;
  frame->bodyLength = bodyLength;
  frame->size = static_cast<uint32_t>(size);
  return STP_CUT_PACKET;
}
