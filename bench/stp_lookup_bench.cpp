// Field lookups by order of reading: a received body of N u4 fields (binary) or N number items
// (ascii), N = 1, 10, 100, 1000, read whole in written order, in reverse and shuffled. Each
// iteration receives the packet into a reused message and reads every field; the cost of the
// receive alone is measured too and taken off, so the lines give the lookup cost per field.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "stp/stp_ascii.h"
#include "stp/stp_message.h"

namespace {

enum Order : int64_t { kReceiveOnly, kInOrder, kReversed, kShuffled };
const int64_t kCounts[] = {1, 10, 100, 1000};

// The packet of a message and the field numbers (binary) or names (ascii) in reading order.
struct Body {
  std::vector<uint8_t> packet;
  uint32_t headerLength = 0, bodyLength = 0;
  std::vector<int32_t> ids;
  std::vector<std::string> names;
};

std::vector<uint32_t> reading_order(uint32_t count, Order order) {
  std::vector<uint32_t> at(count);
  for (uint32_t i = 0; i < count; ++i)
    at[i] = i;
  if (order == kReversed)
    std::reverse(at.begin(), at.end());
  else if (order == kShuffled)
    std::shuffle(at.begin(), at.end(), std::mt19937(37));
  return at;
}

Body make_body(bool ascii, uint32_t count, Order order) {
  STPMessage m(1, 2, ascii ? STP_KIND_ASCII : STP_KIND_BINARY, 3, 0, 0, 0, 0);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) {
    names.push_back("field" + std::to_string(i));
    if (ascii)
      asciiPutU4(&m, names.back().c_str(), i);
    else
      m.putU4(static_cast<int32_t>(i + 1), i);
  }
  m.setSequence(2);
  Body b;
  const uint8_t *p = m.getPacket(&b.headerLength, &b.bodyLength);
  b.packet.assign(p, p + b.headerLength + b.bodyLength);
  if (order != kReceiveOnly) {
    for (uint32_t i : reading_order(count, order)) {
      b.ids.push_back(static_cast<int32_t>(i + 1));
      b.names.push_back(names[i]);
    }
  }
  return b;
}

// Each iteration receives the packet and reads every field with `read_all`.
template <typename ReadAll> void lookups(benchmark::State &state, bool ascii, ReadAll read_all) {
  Body b = make_body(ascii, static_cast<uint32_t>(state.range(0)), static_cast<Order>(state.range(1)));
  STPMessage m;
  uint32_t sum = 0;
  for (auto _ : state) {
    m.receive(b.packet.data(), b.headerLength, b.bodyLength);
    sum += read_all(m, b);
  }
  benchmark::DoNotOptimize(sum);
}

void BM_BinaryLookup(benchmark::State &state) {
  lookups(state, false, [](STPMessage &m, const Body &b) {
    uint32_t sum = 0;
    for (int32_t id : b.ids)
      sum += m.getU4(id);
    return sum;
  });
}

void BM_AsciiLookup(benchmark::State &state) {
  lookups(state, true, [](STPMessage &m, const Body &b) {
    uint32_t sum = 0;
    for (const std::string &name : b.names)
      sum += asciiGetU4(&m, name.c_str());
    return sum;
  });
}

void orders_and_counts(benchmark::internal::Benchmark *b) {
  for (int64_t n : kCounts)
    for (int64_t order : {kReceiveOnly, kInOrder, kReversed, kShuffled})
      b->Args({n, order});
}
BENCHMARK(BM_BinaryLookup)->Apply(orders_and_counts);
BENCHMARK(BM_AsciiLookup)->Apply(orders_and_counts);

void summary(const BenchRatioReporter &r) {
  for (const char *codec : {"BM_BinaryLookup", "BM_AsciiLookup"}) {
    printf("%s, ns per field lookup (receive taken off):\n", codec + 3);
    printf("%8s %10s %10s %10s %14s %14s\n", "fields", "in order", "reversed", "shuffled", "reversed/in",
           "shuffled/in");
    for (int64_t n : kCounts) {
      auto name = [&](int64_t order) {
        return std::string(codec) + "/" + std::to_string(n) + "/" + std::to_string(order);
      };
      double receive = r.ns(name(kReceiveOnly));
      double per[4] = {};
      for (int64_t order : {kInOrder, kReversed, kShuffled})
        per[order] = (r.ns(name(order)) - receive) / static_cast<double>(n);
      printf("%8lld %10.1f %10.1f %10.1f %14.2f %14.2f\n", static_cast<long long>(n), per[kInOrder],
             per[kReversed], per[kShuffled], per[kInOrder] > 0 ? per[kReversed] / per[kInOrder] : 0.0,
             per[kInOrder] > 0 ? per[kShuffled] / per[kInOrder] : 0.0);
    }
  }
  printf("(aim: flat in the field count; reversed and shuffled within 1.5x of in order)\n");
}

}  // namespace

BENCH_RATIO_MAIN(summary)
