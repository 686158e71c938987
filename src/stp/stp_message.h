// STP packets: an 11-word header followed by a body, the unit exchanged between two STP endpoints
// over a TCP stream or an in-process pair.
//
// Header (every word 32-bit little-endian, written byte by byte whatever the host's order):
//   word 0  headerLength   44 in every packet written here (32 to 128 accepted on receipt)
//   word 1  bodyLength     body bytes, the trailing zero word included
//   word 2  sourceRN       RN of the sending end
//   word 3  destinationRN  RN of the receiving end
//   word 4  sequence       given by the sending transport when queued; never 0
//   word 5  inReplyTo      in a reply, the sequence number of the request; else 0
//   word 6  kind           STPMessageKind; STP_KIND_REPLY (-1) in every reply
//   word 7  id             message id (control id for STP_KIND_CONTROL); -1 in replies; 0 in sync
//   word 8  flags          STP_FLAG_* bits
//   word 9  causality      origin << 16 | chain
//   word 10 depth          depth of the message in its causal chain
// The body starts at byte headerLength and ends with one zero word at an offset divisible by 4
// (appended by setSequence). On a stream each packet takes headerLength + bodyLength bytes
// rounded up to a multiple of 4, the filler being zero.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "stp/stp_binary.h"
#include "util/ut_bytebuffer.h"

class STPFieldIndexes;

enum STPMessageKind : int32_t {
  STP_KIND_IGNORED = 4,   // discarded unread by the receiving transport
  STP_KIND_SYNC = 5,      // transport synchronisation: empty body, id 0, flags 0
  STP_KIND_CHANNEL = 6,   // refused by the receiver
  STP_KIND_CONTROL = 12,  // control message of a message group (ascii body)
  STP_KIND_COMMAND = 13,  // command message of a group (ascii body)
  STP_KIND_ASCII = 14,    // group message with an ascii body
  STP_KIND_BINARY = 15,   // group message with a binary body
  STP_KIND_REPLY = -1,    // reply, matched to its request by inReplyTo
};

// Control ids of STP_KIND_CONTROL packets.
constexpr int32_t CTL_MID_NEGOTIATE = 1;
constexpr int32_t CTL_MID_INTERFACE = 2;
constexpr int32_t CTL_MID_SYNC = 3;

// Header flags.
constexpr uint32_t STP_FLAG_REPLY_WANTED = 0x1;
constexpr uint32_t STP_FLAG_ONE_WAY = 0x2;
constexpr uint32_t STP_FLAG_CAUSAL_ONLY = 0x4;
constexpr uint32_t STP_FLAG_ALWAYS_DELIVER = 0x10;
constexpr uint32_t STP_FLAG_HOLD_OTHERS = 0x40;
constexpr uint32_t STP_FLAG_LOW_WORD_FIRST =
    0x200;  // 64-bit values low word first; arrays carry an element-size byte

constexpr uint32_t STP_HEADER_WORDS = 11;
constexpr uint32_t STP_HEADER_LENGTH = 44;       // header length of every packet written here
constexpr uint32_t STP_MIN_HEADER_LENGTH = 32;   // accepted on receipt; missing words read as 0
constexpr uint32_t STP_MAX_HEADER_LENGTH = 128;  // accepted on receipt; words after the eleventh are skipped
constexpr uint32_t STP_INITIAL_CAPACITY = 108;   // first block of a message being built
constexpr uint32_t STP_GUARD_BYTES = 8;          // zero bytes kept after a received packet, not part of it

// Explicit little-endian access to packet words.
inline uint32_t stp_load_le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline void stp_store_le32(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// n words at once: one copy on a little-endian host.
inline void stp_load_le32_words(uint32_t *words, const uint8_t *p, uint32_t n) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  __builtin_memcpy(words, p, 4 * static_cast<size_t>(n));
#else
  for (uint32_t i = 0; i < n; ++i)
    words[i] = stp_load_le32(p + 4 * i);
#endif
}

// Sequence numbers of one transport: the counter starts at 1 and is advanced before each use,
// wrapping from 0xFFFFFFFF to 1, so the first packet carries 2 and 0 is never given.
struct STPSequenceCounter {
  uint32_t last = 1;
  uint32_t next() {
    if (++last == 0)
      last = 1;
    return last;
  }
  void reset() { last = 1; }  // a freshly closed transport starts again at 2
};

// One packet in memory: the whole packet in `buffer`, the decoded header words beside it and,
// for a received packet, the state of the body readers. Created with new, deleted by its owner.
class STPMessage {
public:
  // The packet bytes; buffer.lowWordFirst always equals flags & STP_FLAG_LOW_WORD_FIRST.
  // While a received body is read, the buffer's cursor is the read position and its write end
  // the readable end of the field last looked up.
  UTByteBuffer buffer;
  uint32_t headerLength;
  uint32_t bodyLength;
  uint32_t sourceRN;
  uint32_t destinationRN;
  uint32_t sequence;
  int32_t inReplyTo;
  int32_t kind;
  int32_t id;
  uint32_t flags;
  uint32_t causality;
  uint32_t depth;
  uint8_t delayed;  // a delivery was refused and the message sits on a delayed list
  // Offsets into the packet of the range searched for binary fields; a received packet starts
  // with its whole body.
  uint32_t readStart;
  uint32_t readEnd;
  // Position of the ascii reader; a received packet starts at its first body byte.
  const char *asciiCursor;
  // The readers' indexes of ranges read out of order (stp_field_index_internal.h); null until
  // one is needed. Owned by the message and dropped when it receives a packet or is reset: a
  // message is either built or read, so its bytes do not change while it is read.
  STPFieldIndexes *fieldIndexes;

  // A message to be built: a zeroed block of 108 bytes (or a recycled one of up to four times
  // that, zeroed whole) with the first 44 bytes kept for the header (write position 44),
  // headerLength 44, bodyLength and sequence 0. The body is appended through the binary writers
  // below (or the ascii writers) before setSequence.
  STPMessage(uint32_t sourceRN, uint32_t destinationRN, int32_t kind, int32_t id, int32_t inReplyTo,
             uint32_t flags, uint32_t causality, uint32_t depth);
  // An empty message with no block and every header word 0.
  STPMessage();
  ~STPMessage();
  STPMessage(const STPMessage &) = delete;
  STPMessage &operator=(const STPMessage &) = delete;
  // Objects and blocks are recycled per thread (stp_message_pool_internal.h).
  static void *operator new(size_t size);
  static void operator delete(void *object, size_t size);

  // Starts the message again as the constructor does (write position 44, these header words,
  // bodyLength and sequence 0), keeping the block it has grown to up to STP_POOL_MAX_BLOCK
  // bytes: a message reused for each request allocates nothing once its block is large enough,
  // and one that once held a large body goes back to a small block. Only the header and the
  // word after it are cleared: the writers zero the bytes they skip and the ascii writers keep
  // the text terminated, so the old bytes past the write end are never seen.
  void reset(uint32_t sourceRN, uint32_t destinationRN, int32_t kind, int32_t id, int32_t inReplyTo,
             uint32_t flags, uint32_t causality, uint32_t depth);

  // A received packet: a copy of headerLength + bodyLength bytes followed by STP_GUARD_BYTES zero
  // bytes that are not part of it (so every body text is NUL-terminated even when the peer left
  // out the trailing zero word). The first min(headerLength / 4, 11) words are decoded, missing
  // ones stay 0. Read position, readStart and asciiCursor at the body start, readEnd at the
  // packet end. Null when headerLength is outside 32..128.
  static STPMessage *fromBytes(const void *bytes, uint32_t headerLength, uint32_t bodyLength);
  // The same without a copy: the message owns `block` (from gen_calloc_fn, `capacity` bytes,
  // the packet at its start) and zeroes the STP_GUARD_BYTES after the packet, which capacity must
  // leave room for. Null, the block freed, when fromBytes would refuse the lengths or the room
  // is short.
  static STPMessage *adoptBytes(uint8_t *block, size_t capacity, uint32_t headerLength, uint32_t bodyLength);
  // fromBytes of the packet of a message this process has queued (setSequence called), its
  // header words taken from the message instead of decoded from the bytes they were written to.
  static STPMessage *receivedCopy(const STPMessage &sent);
  // This message becomes the received packet exactly as from fromBytes, its block reused when it
  // has the size fromBytes would give (one copy, no allocation). False, the message unchanged,
  // when fromBytes would return null.
  bool receive(const void *bytes, uint32_t headerLength, uint32_t bodyLength);

  // Stores the sequence number, appends the trailing zero word (zero filler before it) and
  // writes the header with headerLength 44 and bodyLength = packet size - 44. Called once, by
  // the transport, when the message is queued.
  void setSequence(uint32_t n);
  // Writes the header the same way, without sequence number or trailing word.
  void finalizeHeader();
  // The packet bytes (header first) and, when asked for, the two length words.
  const uint8_t *getPacket(uint32_t *headerLength_ = nullptr, uint32_t *bodyLength_ = nullptr) const {
    if (headerLength_)
      *headerLength_ = headerLength;
    if (bodyLength_)
      *bodyLength_ = bodyLength;
    return buffer.data();
  }
  // Offset of the first body byte.
  uint32_t bodyStart() const { return headerLength; }

  // ---- binary writers (append at the end of the body) ----
  void putString(int32_t fieldId, const char *text);  // null writes length 0
  void putU1(int32_t fieldId, uint8_t value);
  void putU2(int32_t fieldId, uint16_t value);
  void putU4(int32_t fieldId, uint32_t value);
  void putU8(int32_t fieldId, uint32_t low, uint32_t high);
  void putU8(int32_t fieldId, uint64_t value) {
    putU8(fieldId, static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32));
  }
  void putF4(int32_t fieldId, float value);
  void putF8(int32_t fieldId, double value);
  // Tag and a zero length word; returns the payload start, to be handed to endStruct.
  uint32_t beginStruct(int32_t fieldId);
  uint32_t beginStruct() { return beginStruct(0); }
  // Patches the length word before the payload start with the bytes written since.
  void endStruct(uint32_t payloadStart);
  uint32_t beginArray(int32_t fieldId);
  uint32_t beginArray() { return beginArray(0); }
  void endArray(uint32_t payloadStart) { endStruct(payloadStart); }
  // A whole element array (1-, 2-, 4- or 8-byte elements; other sizes are written as zeros).
  void putArray(int32_t fieldId, const void *elements, uint32_t count, uint32_t elementSize);
  // The same, preceded by a count word.
  void putCountedArray(int32_t fieldId, const void *elements, uint32_t count, uint32_t elementSize);

  // ---- binary readers (on a received message) ----
  // Positions the reader on the payload of the field and returns its tag word, 0 when the field
  // is absent or fieldId is -1. The readable end is narrowed to the field, so the following get
  // cannot read past it. A field found at the start of the range is consumed (the range starts
  // after it); one found after skipping others is not, and a later lookup finds it again.
  uint32_t findField(int32_t fieldId);
  uint32_t seekField(int32_t fieldId);  // findField, returning 0
  // A new heap copy (free with gen_free_fn) or a pointer into the message; null for an absent
  // field, a null string, or counted bytes that are cut short or hold no NUL.
  char *getStringCopy(int32_t fieldId);
  const char *getStringRef(int32_t fieldId);
  // The value; 0 for an absent field.
  uint8_t getU1(int32_t fieldId);
  uint16_t getU2(int32_t fieldId);
  uint32_t getU4(int32_t fieldId);
  uint64_t getU8(int32_t fieldId);
  float getF4(int32_t fieldId);
  double getF8(int32_t fieldId);
  // Fills count elements of elementSize bytes, converting from the writer's element size when
  // the packet has STP_FLAG_LOW_WORD_FIRST; elements the field lacks (all of an absent field)
  // are zero.
  void getArray(int32_t fieldId, void *destination, uint32_t count, uint32_t elementSize);
  // A new zero-filled heap array (free with gen_free_fn) of the elements present, up to the
  // count word; *count 0 and null for an absent field.
  void *getCountedArray(int32_t fieldId, uint32_t elementSize, uint32_t *count);
  // Finds the field, saves the outer range and searches only its payload until leaveStruct; an
  // absent field gives an empty range. Used for array fields read element by element too.
  void enterStruct(STPReadRange *saved, int32_t fieldId);
  void enterStruct(STPReadRange *saved) { enterStruct(saved, 0); }
  // Moves the read position to the end of the inner payload and restores the outer range.
  void leaveStruct(const STPReadRange *saved);

private:
  static bool lengthsAccepted(uint32_t headerLength, uint32_t bodyLength);
  // A small block (zeroed whole) in place of none, the write position after the header.
  void takeFirstBlock();
  void decodeHeader(uint32_t headerLength, uint32_t bodyLength);
  // The lengths, and the readers at the body start (after the header words are in place).
  void startReading(uint32_t headerLength, uint32_t bodyLength);
  void writeHeader();
  // An aligned word; the filler before it is zeroed even where the write end was moved back.
  void putWord(uint32_t value) { buffer.putU32ZeroFilled(value); }
  void dropFieldIndexes();
  void setReadableEnd(uint64_t offset);
  void endArrayRead();
};

// Cutting packets from a stream of received bytes.
enum STPCutResult {
  STP_CUT_NEED_MORE,  // wait for more bytes
  STP_CUT_PACKET,     // *frame tells where the first packet lies
  STP_CUT_INVALID,    // the header is invalid: close the connection
};

// The largest body a peer may announce; a header announcing more is invalid.
constexpr uint32_t STP_MAX_BODY_LENGTH = 64u << 20;

// Where a cut packet lies: its two length words and the stream bytes it takes.
struct STPPacketFrame {
  uint32_t headerLength = 0;
  uint32_t bodyLength = 0;
  uint32_t size = 0;  // headerLength + bodyLength rounded up to a multiple of 4
};

// True when the two first header words can frame a packet: 32 <= headerLength <= 128, a
// multiple of 4, and bodyLength not negative as a signed 32-bit number.
bool stp_header_lengths_valid(uint32_t headerLength, uint32_t bodyLength);
// Stream bytes a packet occupies: headerLength + bodyLength rounded up to a multiple of 4.
uint64_t stp_packet_stream_size(uint32_t headerLength, uint32_t bodyLength);
// The framing of every received stream: looks at the first `available` bytes; fewer than 8 need
// more; then the header is validated, its body at most STP_MAX_BODY_LENGTH (before waiting for
// the body, so a bad header never makes the reader wait); then the whole rounded packet must be
// there. The caller makes the message (STPMessage::fromBytes) or passes the bytes on, and drops
// frame->size bytes.
STPCutResult stp_cut_packet(const uint8_t *data, size_t available, STPPacketFrame *frame);
