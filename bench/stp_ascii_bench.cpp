// Encoding and decoding of a typical ascii body, side by side with a hand-written codec of the
// same text (the limit): numbers, a 64-bit number, a string with an escape, a token, a list of
// eight numbers and a group.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include "bench_ratio.h"
#include "general/gen_core.h"
#include "stp/stp_ascii.h"
#include "stp/stp_message.h"

namespace {

const uint32_t kValues[8] = {0x10, 0x2000, 0x30, 0xdeadbeef, 0, 7, 0x123456, 0xffffffff};
const char kPath[] = "C:\\work\\image \"main\".axf";

void fill(STPMessage *m) {
  asciiPutBareToken(m, "LoadImage");
  asciiPutU4(m, "id", 0x1234);
  asciiPutU8(m, "address", 0x0000000100008000ull);
  asciiPutString(m, "path", kPath);
  asciiPutToken(m, "mode", "replace");
  asciiBeginNamedArray(m, "words", 8);
  for (uint32_t v : kValues)
    asciiPutHex(m, v);
  asciiEndArray(m);
  asciiBeginNamedStruct(m, "region");
  asciiPutU4(m, "start", 0x8000);
  asciiPutU4(m, "size", 0x4000);
  asciiEndStruct(m);
}

// ---- the hand-written limit ----

char *hex(char *out, uint64_t v, int minimum) {
  char digits[16];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[v & 15];
    v >>= 4;
  } while (v || n < minimum);
  while (n)
    *out++ = digits[--n];
  return out;
}

char *put(char *out, const char *text) {
  size_t n = strlen(text);
  memcpy(out, text, n);
  return out + n;
}

char *hand_u4(char *out, const char *name, uint32_t v) {
  out = put(out, name);
  *out++ = ':';
  out = put(out, "0x");
  out = hex(out, v, 1);
  *out++ = ' ';
  return out;
}

size_t hand_encode(char *out) {
  char *start = out;
  out = put(out, "LoadImage ");
  out = hand_u4(out, "id", 0x1234);
  out = put(out, "address:0x");
  out = hex(out, 1, 1);
  out = hex(out, 0x8000, 8);
  out = put(out, " path:\"");
  for (const char *p = kPath; *p; ++p) {
    if (*p == '\\' || *p == '"')
      *out++ = '\\';
    *out++ = *p;
  }
  out = put(out, "\" mode:replace words:(0x8 )[ ");
  for (uint32_t v : kValues) {
    out = put(out, "0x");
    out = hex(out, v, 1);
    *out++ = ' ';
  }
  out = put(out, " ] region:{ ");
  out = hand_u4(out, "start", 0x8000);
  out = hand_u4(out, "size", 0x4000);
  out = put(out, " } ");
  *out = 0;
  return static_cast<size_t>(out - start);
}

struct Decoded {
  uint32_t id, words[8], count, start, size;
  uint64_t address;
  char path[64];
  const char *mode;
  uint32_t modeLength;
};

uint64_t hand_number(const char *&p) {
  uint64_t v = 0;
  p += 2;
  for (;; ++p) {
    char c = *p;
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0)
      break;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return v;
}

const char *after(const char *p, const char *label) { return strstr(p, label) + strlen(label); }

// Each field in order, as a reader that knows the layout would take them.
void hand_decode(const char *text, Decoded *d) {
  const char *p = after(text, "id:");
  d->id = static_cast<uint32_t>(hand_number(p));
  p = after(p, "address:");
  d->address = hand_number(p);
  p = after(p, "path:\"");
  char *o = d->path;
  for (; *p != '"'; ++p)
    *o++ = *p == '\\' ? *++p : *p;
  *o = 0;
  p = after(p, "mode:");
  d->mode = p;
  while (*p != ' ')
    ++p;
  d->modeLength = static_cast<uint32_t>(p - d->mode);
  p = after(p, "words:(");
  d->count = static_cast<uint32_t>(hand_number(p));
  p = after(p, "[ ");
  for (uint32_t i = 0; i < 8; ++i) {
    d->words[i] = static_cast<uint32_t>(hand_number(p));
    ++p;
  }
  p = after(p, "start:");
  d->start = static_cast<uint32_t>(hand_number(p));
  p = after(p, "size:");
  d->size = static_cast<uint32_t>(hand_number(p));
}

STPMessage *received() {
  static STPMessage *packet = [] {
    STPMessage *m = new STPMessage(1, 2, STP_KIND_ASCII, 3, 0, 0, 0, 0);
    fill(m);
    m->setSequence(2);
    return m;
  }();
  uint32_t header = 0, body = 0;
  const uint8_t *bytes = packet->getPacket(&header, &body);
  static STPMessage reused;
  reused.receive(bytes, header, body);
  return &reused;
}

void project_decode(STPMessage *m, Decoded *d) {
  uint32_t nameLength;
  asciiNextWord(m, &nameLength);  // the message name
  d->id = asciiGetU4(m, "id");
  d->address = asciiGetU8(m, "address");
  char *path = asciiGetString(m, "path");
  strcpy(d->path, path);
  gen_free_fn(path);
  d->mode = asciiGetToken(m, "mode", &d->modeLength);
  const char *saved;
  d->count = static_cast<uint32_t>(asciiEnterArray(m, &saved, "words"));
  for (uint32_t i = 0; asciiNextValue(m) && i < 8; ++i)
    d->words[i] = asciiParseU4(m);
  asciiLeaveArray(m, saved);
  asciiEnterStruct(m, &saved, "region");
  d->start = asciiGetU4(m, "start");
  d->size = asciiGetU4(m, "size");
  asciiLeaveStruct(m, saved);
}

void BM_AsciiEncode(benchmark::State &state) {
  STPMessage m(1, 2, STP_KIND_ASCII, 3, 0, 0, 0, 0);
  for (auto _ : state) {
    m.reset(1, 2, STP_KIND_ASCII, 3, 0, 0, 0, 0);
    fill(&m);
    benchmark::DoNotOptimize(m.buffer.data());
  }
}
BENCHMARK(BM_AsciiEncode);

void BM_AsciiEncodeHandWritten(benchmark::State &state) {
  char text[512];
  for (auto _ : state) {
    benchmark::DoNotOptimize(hand_encode(text));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AsciiEncodeHandWritten);

void BM_AsciiDecode(benchmark::State &state) {
  STPMessage *m = received();
  for (auto _ : state) {
    m->buffer.setCursor(m->headerLength);
    m->asciiCursor = reinterpret_cast<const char *>(m->buffer.data() + m->headerLength);
    Decoded d;
    project_decode(m, &d);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_AsciiDecode);

void BM_AsciiDecodeHandWritten(benchmark::State &state) {
  char text[512];
  hand_encode(text);
  for (auto _ : state) {
    Decoded d;
    hand_decode(text, &d);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_AsciiDecodeHandWritten);

void summary(const BenchRatioReporter &r) {
  char text[512];
  size_t n = hand_encode(text);
  STPMessage *m = received();
  Decoded a{}, b{};
  project_decode(m, &a);
  hand_decode(text, &b);
  bool same = strcmp(asciiBody(m), text) == 0 && a.id == b.id && a.address == b.address &&
              strcmp(a.path, b.path) == 0 && a.modeLength == b.modeLength && a.count == b.count &&
              memcmp(a.words, b.words, sizeof a.words) == 0 && a.start == b.start && a.size == b.size;
  if (!same)
    printf("project: %x %llx %s %u %u %x %x %x\nhand:    %x %llx %s %u %u %x %x %x\n", a.id,
           (unsigned long long)a.address, a.path, a.modeLength, a.count, a.words[7], a.start, a.size, b.id,
           (unsigned long long)b.address, b.path, b.modeLength, b.count, b.words[7], b.start, b.size);
  printf("hand-written text and values %s the project's (%zu characters)\n", same ? "equal" : "DIFFER from",
         n);
  r.ratio("ascii encode / hand-written", "BM_AsciiEncode", "BM_AsciiEncodeHandWritten", "(aim <= 3)");
  r.ratio("ascii decode / hand-written", "BM_AsciiDecode", "BM_AsciiDecodeHandWritten", "(aim <= 2)");
}

}  // namespace

BENCH_RATIO_MAIN(summary)
