#include <pthread.h>
#include <stdlib.h>

#include <algorithm>
#include <new>

#include "general/gen_core.h"
#include "stp/stp_message.h"
#include "stp/stp_message_pool_internal.h"

namespace stp_pool {

__thread Pool t_pool;

namespace {

// The first bin from `first` to `last` that holds a block, or kBins.
size_t first_filled(const Pool &p, size_t first, size_t last) {
  for (size_t word = first / 64; word <= last / 64 && word < kMaskWords; ++word) {
    uint64_t bits = p.filled[word];
    if (word == first / 64)
      bits &= ~uint64_t{0} << (first % 64);
    if (bits) {
      size_t bin = word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
      return bin <= last ? bin : kBins;
    }
  }
  return kBins;
}

// While frees are ignored (the process is exiting, gen_free_noop) the cache keeps what it holds:
// dropping the blocks from their lists would only lose them.
void pool_close(Pool &p) {
  p.closed = true;
  if (gen_free_fn == gen_free_noop)
    return;
  for (size_t bin = 0; bin < kBins; ++bin)
    while (p.bins[bin])
      gen_free_fn(pop_bin(p, bin));
  while (p.blockCount > 0)
    gen_free_fn(p.blocks[--p.blockCount].block);
  while (p.objectCount > 0)
    ::operator delete(p.objects[--p.objectCount]);
}

void pool_close_at_thread_exit(void *pool) { pool_close(*static_cast<Pool *>(pool)); }

// The key is deleted before the code its destructor runs goes away with the library.
struct PoolKey {
  pthread_key_t key;
  bool made;
  PoolKey() : made(pthread_key_create(&key, pool_close_at_thread_exit) == 0) {}
  ~PoolKey() {
    pool_close(t_pool);
    if (made)
      pthread_key_delete(key);
  }
  PoolKey(const PoolKey &) = delete;
  PoolKey &operator=(const PoolKey &) = delete;
};

// Registers the thread's cache for closing on first use.
__attribute__((noinline)) bool pool_register(Pool &p) {
  static PoolKey poolKey;
  p.registered = poolKey.made && pthread_setspecific(poolKey.key, &p) == 0;
  return p.registered;
}

inline bool pool_open() {
  Pool &p = t_pool;
  if (p.registered || p.closed)
    return !p.closed;
  return pool_register(p);
}

// The bin of the smallest small block of *capacity..most bytes, or kBins.
size_t small_fit(const Pool &p, size_t capacity, size_t most) {
  size_t first = (capacity + 3) / 4, last = std::min(most, kSmallMost) / 4;
  return first > last ? kBins : first_filled(p, first, last);
}

// Of the listed blocks that fit, the smallest (the newest of equal ones).
uint8_t *take_listed(Pool &p, size_t *capacity, size_t most) {
  int chosen = -1;
  for (int i = p.blockCount - 1; i >= 0; --i) {
    size_t have = p.blocks[i].capacity;
    if (have < *capacity || have > most)
      continue;
    if (chosen < 0 || have < p.blocks[chosen].capacity)
      chosen = i;
    if (have == *capacity)
      break;
  }
  if (chosen < 0)
    return nullptr;
  uint8_t *block = p.blocks[chosen].block;
  *capacity = p.blocks[chosen].capacity;
  for (int j = chosen + 1; j < p.blockCount; ++j)  // keep the order, oldest first
    p.blocks[j - 1] = p.blocks[j];
  --p.blockCount;
  return block;
}

// A full set of small blocks makes room by freeing one of the size given back longest ago (not
// the size coming back): the sizes now in use stay.
bool make_small_room(Pool &p, size_t keep) {
  if (p.smallCount < kSmallBlocks)
    return true;
  size_t oldest = kBins;
  for (size_t word = 0; word < kMaskWords; ++word)
    for (uint64_t bits = p.filled[word]; bits; bits &= bits - 1) {
      size_t bin = word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
      if (bin != keep && (oldest == kBins || p.clock - p.givenAt[bin] > p.clock - p.givenAt[oldest]))
        oldest = bin;
    }
  if (oldest == kBins)
    return false;
  gen_free_fn(pop_bin(p, oldest));
  return true;
}

// The slow paths of stp_message_pool_internal.h.
uint8_t *take_block_from(Pool &p, size_t *capacity, size_t most, bool *zeroed) {
  size_t bin = small_fit(p, *capacity, most);
  // A listed block (of a size not kept by size) only when it is smaller than the small one.
  uint8_t *block = p.blockCount > 0 ? take_listed(p, capacity, bin < kBins ? bin * 4 - 1 : most) : nullptr;
  if (!block && bin < kBins) {
    *capacity = bin * 4;
    block = pop_bin(p, bin);
  }
  if (block) {
    *zeroed = false;
    return block;
  }
  *zeroed = true;
  return gen_new_array<uint8_t>(*capacity);
}

void give_block_to(Pool &p, uint8_t *block, size_t capacity) {
  if (capacity > STP_POOL_MAX_BLOCK || !pool_open()) {
    gen_free_fn(block);
    return;
  }
  if (is_small(capacity)) {
    if (make_small_room(p, capacity / 4))
      push_bin(p, capacity / 4, block);
    else
      gen_free_fn(block);
    return;
  }
  if (p.blockCount == kBlocks) {
    // Full: the oldest goes, so the sizes now in use stay.
    gen_free_fn(p.blocks[0].block);
    for (int i = 1; i < kBlocks; ++i)
      p.blocks[i - 1] = p.blocks[i];
    --p.blockCount;
  }
  p.blocks[p.blockCount++] = {block, capacity};
}

}  // namespace

uint8_t *take_block_slow(size_t *capacity, size_t most, bool *zeroed) {
  return take_block_from(t_pool, capacity, most, zeroed);
}

void give_block_slow(uint8_t *block, size_t capacity) { give_block_to(t_pool, block, capacity); }

void give_object_slow(void *object, size_t size) {
  Pool &p = t_pool;
  if (size != sizeof(STPMessage) || p.objectCount == kObjects || !pool_open()) {
    ::operator delete(object);
    return;
  }
  p.objects[p.objectCount++] = object;
}

}  // namespace stp_pool
