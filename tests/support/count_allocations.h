// Counts the blocks allocated through gen_calloc_fn while it lives (one counter at a time).
#pragma once

#include "general/gen_core.h"
#include "support/scoped_hook.h"

class CountAllocations {
public:
  CountAllocations() {
    s_count = 0;
    s_saved = m_scope.saved();
  }
  long count() const { return s_count; }

private:
  static void *hook(size_t n, size_t size) {
    ++s_count;
    return s_saved(n, size);
  }
  static inline long s_count = 0;
  static inline gen_calloc_fn_t s_saved = nullptr;
  ScopedHook<gen_calloc_fn_t> m_scope{gen_calloc_fn, hook};
};
