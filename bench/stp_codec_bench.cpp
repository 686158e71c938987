// Encoding and decoding of a typical binary request: the per-message cost of the STP codec, side
// by side with a hand-written tag codec of the same bytes (the limit). Encode: a new message each
// time, and one message reused. Decode: fromBytes (a new message, one copy), receive (a reused
// message), and adoptBytes (the message owns a block it is handed).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "bench_ratio.h"
#include "general/gen_core.h"
#include "stp/stp_binary.h"
#include "stp/stp_message.h"

namespace {

// sizeof counts the closing NUL, so this text takes 21 payload bytes in the packet, which leaves
// the next tag unaligned and makes the padding matter.
const char kRegisters[] = "r0 r1 r2 r3 sp lr pc";

// Defines the request both codecs must produce. hand_encode repeats these fields, values and their
// order by hand, so a change here needs the same change there, or summary reports that the bytes
// differ.
void fill(STPMessage &m) {
  m.putU4(1, 0x12345678u);
  m.putU8(2, 0x1122334455667788ull);
  m.putString(3, kRegisters);
  uint32_t s = m.beginStruct(4);
  m.putU1(5, 7);
  m.putU2(6, 0x1234);
  m.putF8(7, 2.5);
  m.endStruct(s);
  uint32_t words[16] = {0};
  m.putCountedArray(8, words, 16, 4);
}

// ---- the hand-written limit: fixed offsets, the same bytes ----

struct Out {
  uint8_t *p;
  uint32_t at;
  // Padding is written as zeros, not skipped, because summary compares the whole packet with
  // memcmp and the caller's buffer starts uninitialised.
  void fill_to(uint32_t alignment) {
    while (at % alignment)
      p[at++] = 0;
  }
  // Aligns before writing, so a word after an odd-sized payload lands on a multiple of 4: the
  // string ends at 93, and the next tag goes to 96.
  void word(uint32_t v) {
    fill_to(4);
    memcpy(p + at, &v, 4);
    at += 4;
  }
  // The field number sits above the low 8 bits, the type below. Shifting as unsigned keeps a
  // negative number's bits, which hand_decode recovers with a signed shift.
  void tag(int32_t field, uint8_t type) { word(static_cast<uint32_t>(field) << 8 | type); }
};

// Returns the full packet size, 212 bytes here: 44 of header and 168 of body. There is no bounds
// check, so the buffer must hold at least that much.
uint32_t hand_encode(uint8_t *p) {
  Out o{p, 44};
  o.tag(1, STP_TYPE_U4);
  o.word(0x12345678u);
  o.tag(2, STP_TYPE_U8);
  // Eight-byte values go high word first, each word in host order.
  o.word(0x11223344u);
  o.word(0x55667788u);
  o.tag(3, STP_TYPE_STRING);
  o.word(sizeof kRegisters);
  memcpy(p + o.at, kRegisters, sizeof kRegisters);
  o.at += sizeof kRegisters;
  o.tag(4, STP_TYPE_STRUCT);
  o.word(0);
  // The length word before s was written as 0 and is patched once the contents are known. Here s
  // is 104 and the last inner field ends at 132, so 28 is stored at offset 100.
  uint32_t s = o.at;
  o.tag(5, STP_TYPE_U1);
  p[o.at++] = 7;
  o.tag(6, STP_TYPE_U2);
  uint16_t half = 0x1234;
  memcpy(p + o.at, &half, 2);
  o.at += 2;
  o.tag(7, STP_TYPE_F8);
  double value = 2.5;
  uint32_t bits[2];
  memcpy(bits, &value, 8);
  // On a little-endian host bits[1] is the high half, so 2.5 is written as 0x40040000 followed by
  // 0, the same word order as the U8 field.
  o.word(bits[1]);
  o.word(bits[0]);
  uint32_t length = o.at - s;
  memcpy(p + s - 4, &length, 4);
  o.tag(8, STP_TYPE_ARRAY);
  o.word(0);
  // The array's length covers its count word as well as its elements: 4 + 64 = 68.
  uint32_t a = o.at;
  o.word(16);
  memset(p + o.at, 0, 64);
  o.at += 64;
  length = o.at - a;
  memcpy(p + a - 4, &length, 4);
  // A zero tag ends the body; hand_decode stops on it.
  o.word(0);
  // Written last because the second word is the body length, known only now.
  const uint32_t header[11] = {44, o.at - 44, 1, 2, 2, 0, STP_KIND_BINARY, 17, STP_FLAG_REPLY_WANTED, 0, 0};
  memcpy(p, header, sizeof header);
  return o.at;
}

// text points into the decoded packet and lives only as long as it does; array is a malloc'd copy
// that the caller frees.
struct Decoded {
  uint32_t u4;
  uint64_t u8;
  const char *text;
  uint16_t u2;
  uint32_t count;
  uint32_t *array;
};

// Walks the fields once, taking the ones it knows.
void hand_decode(const uint8_t *p, uint32_t size, Decoded *d) {
  uint32_t at = 44;
  auto word = [&](uint32_t offset) {
    uint32_t v;
    memcpy(&v, p + offset, 4);
    return v;
  };
  while (at + 4 <= size) {
    uint32_t tag = word(at);
    if (!tag)
      break;
    at += 4;
    // A nonzero low nibble is itself the payload size. Zero means a length word follows, and the 4
    // added counts that word: the 21-byte string gives 25, with its payload 4 bytes further on.
    uint32_t length = tag & 0xF ? tag & 0xF : word(at) + 4;
    uint32_t payload = tag & 0xF ? at : at + 4;
    switch (static_cast<int32_t>(tag) >> 8) {
      case 1:
        d->u4 = word(payload);
        break;
      case 2:
        d->u8 = static_cast<uint64_t>(word(payload)) << 32 | word(payload + 4);
        break;
      case 3:
        d->text = reinterpret_cast<const char *>(p + payload);
        break;
      case 4:
        // length includes the length word, hence the 4 taken off to find the end. The step relies
        // on inner fields having their size in the tag: from 104 it goes to 112, 120 and 132,
        // where the struct ends.
        for (uint32_t f = payload; f < payload + length - 4;) {
          uint32_t inner = word(f);
          if ((static_cast<int32_t>(inner) >> 8) == 6)
            memcpy(&d->u2, p + f + 4, 2);
          f = (f + 4 + (inner & 0xF) + 3) & ~3u;
        }
        break;
      case 8:
        d->count = word(payload);
        d->array = static_cast<uint32_t *>(malloc(d->count * 4));
        memcpy(d->array, p + payload + 4, d->count * 4);
        break;
    }
    // Rounds up to the next tag: the string's length word is at 68, so 68 + 25 + 3 = 96 after
    // masking.
    at = (at + length + 3) & ~3u;
  }
}

// Builds the message on the first call and keeps it for the life of the process, so the decode
// benchmarks and summary share one packet. Callers read header and body as one contiguous run.
const uint8_t *project_packet(uint32_t *header, uint32_t *body) {
  static STPMessage *source = [] {
    STPMessage *m = new STPMessage(1, 2, STP_KIND_BINARY, 17, 0, STP_FLAG_REPLY_WANTED, 0, 0);
    fill(*m);
    m->setSequence(2);
    return m;
  }();
  return source->getPacket(header, body);
}

// Reads the same fields hand_decode extracts, so the two decode costs compare like work. Field 6
// is looked up between enterStruct and leaveStruct, and the array is the caller's to free.
void read_fields(STPMessage *m) {
  benchmark::DoNotOptimize(m->getU4(1));
  benchmark::DoNotOptimize(m->getU8(2));
  benchmark::DoNotOptimize(m->getStringRef(3));
  STPReadRange saved;
  m->enterStruct(&saved, 4);
  benchmark::DoNotOptimize(m->getU2(6));
  m->leaveStruct(&saved);
  uint32_t count = 0;
  void *array = m->getCountedArray(8, 4, &count);
  gen_free_fn(array);
}

// ---- encode ----

void BM_EncodeRequest(benchmark::State &state) {
  for (auto _ : state) {
    STPMessage m(1, 2, STP_KIND_BINARY, 17, 0, STP_FLAG_REPLY_WANTED, 0, 0);
    fill(m);
    m.setSequence(2);
    benchmark::DoNotOptimize(m.getPacket());
  }
}
BENCHMARK(BM_EncodeRequest);

void BM_EncodeReused(benchmark::State &state) {
  STPMessage m(1, 2, STP_KIND_BINARY, 17, 0, STP_FLAG_REPLY_WANTED, 0, 0);
  for (auto _ : state) {
    // Has to come before fill, so each pass encodes one request instead of adding to the last.
    m.reset(1, 2, STP_KIND_BINARY, 17, 0, STP_FLAG_REPLY_WANTED, 0, 0);
    fill(m);
    m.setSequence(2);
    benchmark::DoNotOptimize(m.getPacket());
  }
}
BENCHMARK(BM_EncodeReused);

void BM_EncodeHandWritten(benchmark::State &state) {
  uint8_t packet[512];
  for (auto _ : state) {
    benchmark::DoNotOptimize(hand_encode(packet));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EncodeHandWritten);

// ---- a message costs what it holds ----

// A one-field message, new each time, with the thread's cache warm; `large` bytes were held by
// a message freed before the runs (0: none).
void small_new_messages(benchmark::State &state, size_t large) {
  if (large) {
    std::vector<uint8_t> bulk(large);
    STPMessage *big = new STPMessage(1, 2, STP_KIND_BINARY, 17, 0, 0, 0, 0);
    big->putArray(1, bulk.data(), static_cast<uint32_t>(large), 1);
    // Freed before the timed loop, so the runs measure only what the large message leaves behind.
    delete big;
  }
  for (auto _ : state) {
    STPMessage *m = new STPMessage(1, 2, STP_KIND_BINARY, 17, 0, 0, 0, 0);
    m->putU4(1, 5);
    m->setSequence(2);
    benchmark::DoNotOptimize(m->getPacket());
    delete m;
  }
}
void BM_SmallNewMessage(benchmark::State &state) { small_new_messages(state, 0); }
void BM_SmallNewMessageAfter60KBFreed(benchmark::State &state) { small_new_messages(state, 60000); }
BENCHMARK(BM_SmallNewMessage);
BENCHMARK(BM_SmallNewMessageAfter60KBFreed);

// One message reset for a one-field body each time; it held `large` bytes before the runs.
void small_reused_message(benchmark::State &state, size_t large) {
  STPMessage m(1, 2, STP_KIND_BINARY, 17, 0, 0, 0, 0);
  if (large) {
    std::vector<uint8_t> bulk(large);
    // These bytes are dropped by the first reset in the loop; only their effect on the reused
    // message is measured.
    m.putArray(1, bulk.data(), static_cast<uint32_t>(large), 1);
  }
  for (auto _ : state) {
    m.reset(1, 2, STP_KIND_BINARY, 17, 0, 0, 0, 0);
    m.putU4(1, 5);
    m.setSequence(2);
    benchmark::DoNotOptimize(m.getPacket());
  }
}
void BM_SmallReusedMessage(benchmark::State &state) { small_reused_message(state, 0); }
void BM_SmallReusedMessageAfter100KB(benchmark::State &state) { small_reused_message(state, 100000); }
void BM_SmallReusedMessageAfter1MB(benchmark::State &state) { small_reused_message(state, 1 << 20); }
BENCHMARK(BM_SmallReusedMessage);
BENCHMARK(BM_SmallReusedMessageAfter100KB);
BENCHMARK(BM_SmallReusedMessageAfter1MB);

// ---- decode ----

void BM_DecodeRequest(benchmark::State &state) {
  uint32_t header = 0, body = 0;
  const uint8_t *packet = project_packet(&header, &body);
  for (auto _ : state) {
    STPMessage *m = STPMessage::fromBytes(packet, header, body);
    read_fields(m);
    delete m;
  }
}
BENCHMARK(BM_DecodeRequest);

void BM_DecodeReused(benchmark::State &state) {
  uint32_t header = 0, body = 0;
  const uint8_t *packet = project_packet(&header, &body);
  STPMessage m;
  for (auto _ : state) {
    m.receive(packet, header, body);
    read_fields(&m);
  }
}
BENCHMARK(BM_DecodeReused);

// The block is filled as a socket reader would fill its own, then handed over.
void BM_DecodeAdopted(benchmark::State &state) {
  uint32_t header = 0, body = 0;
  const uint8_t *packet = project_packet(&header, &body);
  // The block needs STP_GUARD_BYTES of room beyond the packet itself.
  size_t capacity = header + body + STP_GUARD_BYTES;
  for (auto _ : state) {
    uint8_t *block = static_cast<uint8_t *>(gen_calloc_fn(1, capacity));
    memcpy(block, packet, header + body);
    // The message owns the block from here, so deleting the message is the only release.
    // Allocating and filling the block are part of the measured time.
    STPMessage *m = STPMessage::adoptBytes(block, capacity, header, body);
    read_fields(m);
    delete m;
  }
}
BENCHMARK(BM_DecodeAdopted);

void BM_DecodeHandWritten(benchmark::State &state) {
  uint32_t header = 0, body = 0;
  const uint8_t *packet = project_packet(&header, &body);
  for (auto _ : state) {
    // Zeroed so that array is null, and free harmless, if no array field is met.
    Decoded d{};
    hand_decode(packet, header + body, &d);
    benchmark::DoNotOptimize(d);
    free(d.array);
  }
}
BENCHMARK(BM_DecodeHandWritten);

void summary(const BenchRatioReporter &r) {
  uint8_t hand[512];
  uint32_t header = 0, body = 0;
  const uint8_t *packet = project_packet(&header, &body);
  uint32_t size = hand_encode(hand);
  // Sizes are compared first, so memcmp runs only over a length both packets have. The ratios
  // below mean little unless this prints "equal".
  printf("hand-written bytes %s the project's (%u bytes)\n",
         size == header + body && memcmp(hand, packet, size) == 0 ? "equal" : "DIFFER from", header + body);
  // The names must match the registered benchmark functions exactly, measured one first and
  // baseline second.
  r.ratio("encode, new message / hand-written", "BM_EncodeRequest", "BM_EncodeHandWritten", "");
  r.ratio("encode, reused message / hand-written", "BM_EncodeReused", "BM_EncodeHandWritten", "(aim <= 3)");
  r.ratio("decode, fromBytes / hand-written", "BM_DecodeRequest", "BM_DecodeHandWritten", "");
  r.ratio("decode, reused message / hand-written", "BM_DecodeReused", "BM_DecodeHandWritten", "(aim <= 3)");
  r.ratio("decode, adopted block / hand-written", "BM_DecodeAdopted", "BM_DecodeHandWritten", "");
  r.ratio("small new message, after 60 KB freed / fresh", "BM_SmallNewMessageAfter60KBFreed",
          "BM_SmallNewMessage", "(aim <= 1.2)");
  r.ratio("small reused message, after 100 KB / fresh", "BM_SmallReusedMessageAfter100KB",
          "BM_SmallReusedMessage", "(aim <= 1.2)");
  r.ratio("small reused message, after 1 MB / fresh", "BM_SmallReusedMessageAfter1MB",
          "BM_SmallReusedMessage", "(aim <= 1.2)");
}

}  // namespace

BENCH_RATIO_MAIN(summary)
