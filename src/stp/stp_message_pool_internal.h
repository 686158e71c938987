// Per-thread recycling of STPMessage objects and packet blocks, so that a transport exchanging
// messages of recurring sizes allocates nothing per message once it has warmed up.
//
// A received packet takes a block of exactly the capacity it asks for (its capacity is part of
// its contract); a message being built takes the smallest cached block of the sizes it accepts,
// so that a small message does not take (and clear) a large one. Blocks above
// STP_POOL_MAX_BLOCK bytes are not kept. Callers zero what they rely on.
// Blocks and objects come from and go back to the allocation hooks (gen_calloc_fn,
// gen_free_fn, operator new/delete) when the cache has none or is full; a thread's cache is
// emptied when the thread ends. Null is never cached.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <new>

#include "stp/stp_message.h"

constexpr size_t STP_POOL_MAX_BLOCK = 65536;

namespace stp_pool {

// Small blocks (the packets of most messages) are kept by exact size, in one LIFO list per size
// linked through the blocks' first bytes, so that taking and giving one is a few inline
// instructions. Other blocks sit in a short list searched by size.
constexpr size_t kSmallMost = 512;
constexpr size_t kBins = kSmallMost / 4 + 1;  // sizes divisible by 4, 0 to kSmallMost
constexpr int kSmallBlocks = 32;
constexpr int kBlocks = 16;
constexpr int kObjects = 16;
constexpr size_t kMaskWords = (kBins + 63) / 64;

struct CachedBlock {
  uint8_t *block;
  size_t capacity;
};

// Plain data: a thread-local object with a destructor would keep a loaded library from ever
// unloading. The cache is emptied by a thread-specific key's destructor when its thread ends,
// and by the library's own exit-time (or unload-time) object for the thread that unloads it;
// once closed it stays usable (messages deleted later go straight back to the hooks; while frees
// are ignored at exit, closing keeps what the cache holds).
struct Pool {
  uint8_t *bins[kBins];         // newest first; the next block's address in each block's first bytes
  uint32_t givenAt[kBins];      // the clock when a block of the size last came back
  uint64_t filled[kMaskWords];  // bit b: bins[b] holds a block, so that a range is found at once
  uint32_t clock;
  int smallCount;
  CachedBlock blocks[kBlocks];  // oldest first
  int blockCount;
  void *objects[kObjects];
  int objectCount;
  bool registered;  // the thread's key holds it, so that it is emptied when the thread ends
  bool closed;
};
extern __thread Pool t_pool;

inline bool is_small(size_t capacity) { return capacity <= kSmallMost && capacity % 4 == 0 && capacity >= 8; }

inline uint8_t *&next_of(uint8_t *block) { return *reinterpret_cast<uint8_t **>(block); }

inline uint8_t *pop_bin(Pool &p, size_t bin) {
  uint8_t *block = p.bins[bin];
  p.bins[bin] = next_of(block);
  if (!p.bins[bin])
    p.filled[bin / 64] &= ~(uint64_t{1} << (bin % 64));
  --p.smallCount;
  return block;
}

inline void push_bin(Pool &p, size_t bin, uint8_t *block) {
  next_of(block) = p.bins[bin];
  p.bins[bin] = block;
  p.filled[bin / 64] |= uint64_t{1} << (bin % 64);
  p.givenAt[bin] = ++p.clock;
  ++p.smallCount;
}

// Everything but the fast paths below.
uint8_t *take_block_slow(size_t *capacity, size_t most, bool *zeroed);
void give_block_slow(uint8_t *block, size_t capacity);
void give_object_slow(void *object, size_t size);

}  // namespace stp_pool

// A block of `*capacity` to `most` bytes (*capacity then updated): a cached one (contents
// undefined) or, with none cached, a new zeroed one of *capacity bytes from gen_calloc_fn.
// *zeroed tells which.
inline uint8_t *stp_pool_take_block(size_t *capacity, size_t most, bool *zeroed) {
  using namespace stp_pool;
  Pool &p = t_pool;
  size_t want = *capacity;
  if (is_small(want) && p.bins[want / 4]) {  // a block of exactly the size asked for
    *zeroed = false;
    return pop_bin(p, want / 4);
  }
  return take_block_slow(capacity, most, zeroed);
}

// Keeps the block for reuse, or frees it (gen_free_fn) when the cache is full or closed.
inline void stp_pool_give_block(uint8_t *block, size_t capacity) {
  using namespace stp_pool;
  if (!block)
    return;
  Pool &p = t_pool;
  if (is_small(capacity) && p.smallCount < kSmallBlocks && p.registered && !p.closed) {  // open, with room
    push_bin(p, capacity / 4, block);
    return;
  }
  give_block_slow(block, capacity);
}

// Raw storage for one STPMessage object, and its return.
inline void *stp_pool_take_object(size_t size) {
  stp_pool::Pool &p = stp_pool::t_pool;
  if (size == sizeof(STPMessage) && p.objectCount > 0)
    return p.objects[--p.objectCount];
  return ::operator new(size);
}

inline void stp_pool_give_object(void *object, size_t size) {
  using namespace stp_pool;
  if (!object)
    return;
  Pool &p = t_pool;
  if (size == sizeof(STPMessage) && p.objectCount < kObjects && p.registered && !p.closed) {
    p.objects[p.objectCount++] = object;
    return;
  }
  give_object_slow(object, size);
}
