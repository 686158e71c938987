// The thread's cache of packet blocks: which block a request gets, and that the sizes in use come
// back without allocating whatever filled the cache before. Each test takes back what it gives.
#include <gtest/gtest.h>

#include <vector>

#include "general/gen_core.h"
#include "stp/stp_message_pool_internal.h"
#include "support/scoped_hook.h"

namespace {

size_t g_callocs = 0;
gen_calloc_fn_t g_realCalloc = nullptr;
void *counting_calloc(size_t count, size_t size) {
  ++g_callocs;
  return g_realCalloc(count, size);
}

struct Taken {
  uint8_t *block;
  size_t capacity;
  bool zeroed;
};

Taken take(size_t capacity, size_t most) {
  Taken t = {nullptr, capacity, false};
  t.block = stp_pool_take_block(&t.capacity, most, &t.zeroed);
  return t;
}

void give_new(size_t capacity) { stp_pool_give_block(gen_new_array<uint8_t>(capacity), capacity); }

// Takes blocks of exactly these sizes until the cache has none left.
void drain(const std::vector<size_t> &sizes) {
  for (size_t size : sizes)
    for (;;) {
      Taken t = take(size, size);
      gen_free_fn(t.block);
      if (t.zeroed)
        break;
    }
}

TEST(STPMessagePool, ARequestGetsTheSmallestCachedBlockItAccepts) {
  struct Case {
    size_t capacity, most;
    size_t expected;  // 0: none cached fits, a new zeroed block
  };
  const Case cases[] = {
      {108, 432, 120},  // the smallest of 120, 200, 300
      {121, 432, 200},  // above 120
      {200, 200, 200},  // exact
      {64, 64, 0},      // nothing that small
      {301, 500, 0},    // nothing in the range
      {83, 83, 83},     // a size not divisible by 4 is kept too
      {80, 432, 83},    // and is the smallest here
      {600, 600, 600},  // above the sizes kept by exact size
  };
  for (const Case &c : cases) {
    drain({83, 120, 200, 300, 600});
    for (size_t size : {300, 83, 120, 600, 200})
      give_new(size);
    Taken t = take(c.capacity, c.most);
    ASSERT_NE(t.block, nullptr);
    EXPECT_EQ(t.capacity, c.expected ? c.expected : c.capacity) << c.capacity << ".." << c.most;
    EXPECT_EQ(t.zeroed, c.expected == 0) << c.capacity << ".." << c.most;
    gen_free_fn(t.block);
  }
  drain({83, 120, 200, 300, 600});
}

TEST(STPMessagePool, SizesInUseAllocateNothingAfterOtherSizesFilledTheCache) {
  std::vector<size_t> others;
  for (size_t size = 200; size < 200 + 4 * 40; size += 4)
    others.push_back(size);
  for (size_t size : others)  // more than the cache keeps
    give_new(size);
  ScopedHook hook(gen_calloc_fn, counting_calloc);
  g_realCalloc = hook.saved();
  size_t warm = 0;
  for (int round = 0; round < 50; ++round) {
    if (round == 2)
      warm = g_callocs;
    // The blocks of one round trip: a built request and reply, two received packets.
    Taken request = take(108, 432), received = take(80, 80), reply = take(108, 432), back = take(64, 64);
    for (const Taken &t : {reply, received, request, back})
      stp_pool_give_block(t.block, t.capacity);
  }
  EXPECT_EQ(g_callocs, warm);
  drain(others);
  drain({64, 80, 108});
}

TEST(STPMessagePool, BlocksAboveTheLargestKeptSizeAreFreed) {
  give_new(STP_POOL_MAX_BLOCK + 4);
  Taken t = take(STP_POOL_MAX_BLOCK + 4, STP_POOL_MAX_BLOCK + 4);
  EXPECT_TRUE(t.zeroed);
  gen_free_fn(t.block);
}

}  // namespace
