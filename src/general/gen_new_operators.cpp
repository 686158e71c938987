// The library's allocation operators: every object comes zero-filled from gen_calloc_fn.
#include <new>

#include "general/gen_core.h"

void *operator new(size_t size) { return gen_calloc_fn(1, size ? size : 1); }
void *operator new[](size_t size) { return gen_calloc_fn(1, size ? size : 1); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return gen_calloc_fn(1, size ? size : 1); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
  return gen_calloc_fn(1, size ? size : 1);
}
void operator delete(void *block) noexcept { gen_free_fn(block); }
void operator delete[](void *block) noexcept { gen_free_fn(block); }
void operator delete(void *block, size_t) noexcept { gen_free_fn(block); }
void operator delete[](void *block, size_t) noexcept { gen_free_fn(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { gen_free_fn(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { gen_free_fn(block); }
