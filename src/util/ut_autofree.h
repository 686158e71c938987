// Collector of heap blocks (from the allocation hooks) that are freed together when it goes.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <set>

class UTAutoFree {
public:
  UTAutoFree() = default;
  UTAutoFree(const UTAutoFree &) = delete;
  UTAutoFree &operator=(const UTAutoFree &) = delete;
  // Frees every remembered block through gen_free_fn, in ascending address order.
  ~UTAutoFree();

  // Remembers the block (once, however often it is added) and returns it; null is not kept.
  void *add(void *block);
  template <typename T> T *add(T *block) { return static_cast<T *>(add(static_cast<void *>(block))); }
  // Remembers argv[0] .. argv[n - 1] (up to the null terminator for n = -1), then the array.
  char **addArgv(char **argv, int n);
  void remove(void *block);  // forgets the block without freeing it
  void clear();              // forgets every block without freeing any
  size_t size() const { return m_blocks.size(); }
  bool holds(const void *block) const { return m_blocks.count(reinterpret_cast<uintptr_t>(block)) != 0; }

private:
  std::set<uintptr_t> m_blocks;
};
