// Encoding and decoding of a typical binary request: the per-message cost of the STP codec.
#include <benchmark/benchmark.h>

#include "general/gen_core.h"
#include "stp/stp_binary.h"
#include "stp/stp_message.h"

namespace {

void fill(STPMessage &m) {
  m.putU4(1, 0x12345678u);
  m.putU8(2, 0x1122334455667788ull);
  m.putString(3, "r0 r1 r2 r3 sp lr pc");
  uint32_t s = m.beginStruct(4);
  m.putU1(5, 7);
  m.putU2(6, 0x1234);
  m.putF8(7, 2.5);
  m.endStruct(s);
  uint32_t words[16] = {0};
  m.putCountedArray(8, words, 16, 4);
}

void BM_EncodeRequest(benchmark::State &state) {
  for (auto _ : state) {
    STPMessage m(1, 2, STP_KIND_BINARY, 17, 0, STP_FLAG_REPLY_WANTED, 0, 0);
    fill(m);
    m.setSequence(2);
    benchmark::DoNotOptimize(m.getPacket());
  }
}
BENCHMARK(BM_EncodeRequest);

void BM_DecodeRequest(benchmark::State &state) {
  STPMessage source(1, 2, STP_KIND_BINARY, 17, 0, STP_FLAG_REPLY_WANTED, 0, 0);
  fill(source);
  source.setSequence(2);
  uint32_t header = 0, body = 0;
  const uint8_t *packet = source.getPacket(&header, &body);
  for (auto _ : state) {
    STPMessage *m = STPMessage::fromBytes(packet, header, body);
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
    delete m;
  }
}
BENCHMARK(BM_DecodeRequest);

}  // namespace

BENCHMARK_MAIN();
