#include <pthread.h>
#include <stdlib.h>

#include <new>

#include "general/gen_core.h"
#include "stp/stp_message.h"
#include "stp/stp_message_pool_internal.h"

namespace {

// Enough for the request, reply and their received copies of a few round trips in flight.
constexpr int kBlocks = 16;
constexpr int kObjects = 16;

struct CachedBlock {
  uint8_t *block;
  size_t capacity;
};

// Trivially destructible: a thread-local object with a destructor would keep a loaded library
// from ever unloading. The cache is emptied by a thread-specific key's destructor when its thread
// ends, and by the library's own exit-time (or unload-time) object for the thread that unloads it;
// once closed it stays usable (messages deleted later go straight back to the hooks).
struct Pool {
  CachedBlock blocks[kBlocks];
  int blockCount;
  void *objects[kObjects];
  int objectCount;
  bool registered;
  bool closed;
};
thread_local Pool t_pool;

void pool_close(Pool &p) {
  p.closed = true;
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
bool pool_open() {
  Pool &p = t_pool;
  if (p.registered || p.closed)
    return !p.closed;
  static PoolKey poolKey;
  p.registered = poolKey.made && pthread_setspecific(poolKey.key, &p) == 0;
  return p.registered;
}

}  // namespace

uint8_t *stp_pool_take_block(size_t *capacity, size_t most, bool *zeroed) {
  Pool &p = t_pool;
  // Newest first: the block just given back is the likeliest to be wanted again. Of the larger
  // ones the smallest.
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
  if (chosen >= 0) {
    int i = chosen;
    size_t have = p.blocks[i].capacity;
    uint8_t *block = p.blocks[i].block;
    for (int j = i + 1; j < p.blockCount; ++j)  // keep the order, oldest first
      p.blocks[j - 1] = p.blocks[j];
    --p.blockCount;
    *capacity = have;
    *zeroed = false;
    return block;
  }
  *zeroed = true;
  return gen_new_array<uint8_t>(*capacity);
}

void stp_pool_give_block(uint8_t *block, size_t capacity) {
  if (!block)
    return;
  Pool &p = t_pool;
  if (capacity > STP_POOL_MAX_BLOCK || !pool_open()) {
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

void *stp_pool_take_object(size_t size) {
  Pool &p = t_pool;
  if (size == sizeof(STPMessage) && p.objectCount > 0)
    return p.objects[--p.objectCount];
  return ::operator new(size);
}

void stp_pool_give_object(void *object, size_t size) {
  if (!object)
    return;
  Pool &p = t_pool;
  if (size != sizeof(STPMessage) || p.objectCount == kObjects || !pool_open()) {
    ::operator delete(object);
    return;
  }
  p.objects[p.objectCount++] = object;
}
