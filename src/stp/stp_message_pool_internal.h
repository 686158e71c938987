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

constexpr size_t STP_POOL_MAX_BLOCK = 65536;

// A block of `*capacity` to `most` bytes (*capacity then updated): a cached one (contents
// undefined) or, with none cached, a new zeroed one of *capacity bytes from gen_calloc_fn.
// *zeroed tells which.
uint8_t *stp_pool_take_block(size_t *capacity, size_t most, bool *zeroed);
// Keeps the block for reuse, or frees it (gen_free_fn) when the cache is full or closed.
void stp_pool_give_block(uint8_t *block, size_t capacity);
// Raw storage for one STPMessage object, and its return.
void *stp_pool_take_object(size_t size);
void stp_pool_give_object(void *object, size_t size);
