// Listener arrays of the event loop: flat arrays with holes, compacted at the outermost bracket.
#include <string.h>

#include "general/gen_core.h"
#include "util/ut_idle.h"

namespace {
// Starting capacity of the item array and of each flag array; add doubles them together.
const int32_t initial_capacity = 16;
}

template <typename L, int NFlags> ListenerArray<L, NFlags>::ListenerArray()
    : _items(gen_new_array<L *>(initial_capacity)), _count(0), _capacity(initial_capacity), _depth(0) {
  for (int f = 0; f < NFlags; ++f)
    _flags[f] = gen_new_array<unsigned char>(initial_capacity);
}

// Frees the arrays alone; the listeners they point to are not deleted.
template <typename L, int NFlags> ListenerArray<L, NFlags>::~ListenerArray() {
  gen_free_fn(_items);
  for (int f = 0; f < NFlags; ++f)
    gen_free_fn(_flags[f]);
}

// Appends without looking for a duplicate, so a caller that wants one entry per listener removes
// it first, as addSocketListener does.
template <typename L, int NFlags> void ListenerArray<L, NFlags>::add(L *listener) {
  if (_count == _capacity) {
    GEN_ASSERT(_capacity <= INT32_MAX / 2);
    int32_t grown = _capacity * 2;
    L **items = gen_new_array<L *>(static_cast<size_t>(grown));
    // Holes are copied too, so indexes held by a running iteration stay valid after growth.
    memcpy(static_cast<void *>(items), _items, sizeof(L *) * static_cast<size_t>(_count));
    gen_free_fn(_items);
    _items = items;
    for (int f = 0; f < NFlags; ++f) {
      unsigned char *flags = gen_new_array<unsigned char>(static_cast<size_t>(grown));
      memcpy(flags, _flags[f], static_cast<size_t>(_count));
      gen_free_fn(_flags[f]);
      _flags[f] = flags;
    }
    _capacity = grown;
  }
  _items[_count] = listener;
  for (int f = 0; f < NFlags; ++f)
    _flags[f][_count] = 0;
  ++_count;
}

// Clears every entry of the listener but leaves holes and _count alone, so a walk in progress
// keeps its indexes. The holes go when the outermost bracket closes.
template <typename L, int NFlags> bool ListenerArray<L, NFlags>::remove(L *listener) {
  bool found = false;
  for (int32_t i = 0; i < _count; ++i)
    if (_items[i] == listener) {
      _items[i] = nullptr;
      found = true;
    }
  return found;
}

template <typename L, int NFlags> int32_t ListenerArray<L, NFlags>::find(const L *listener) const {
  // A null argument would otherwise match a hole.
  if (!listener)
    return -1;
  for (int32_t i = 0; i < _count; ++i)
    if (_items[i] == listener)
      return i;
  return -1;
}

template <typename L, int NFlags> void ListenerArray<L, NFlags>::endIteration() {
  if (--_depth > 0)
    return;
  GEN_ASSERT(_depth == 0);
  // Each hole takes the last entry; this changes the order of entries.
  for (int32_t i = 0; i < _count; ++i) {
    // Repeats because the entry moved in may itself be a hole: A, hole, C, D, hole first pulls in
    // the last hole, then D, giving A, D, C.
    while (i < _count && !_items[i]) {
      --_count;
      _items[i] = _items[_count];
      _items[_count] = nullptr;
      for (int f = 0; f < NFlags; ++f) {
        _flags[f][i] = _flags[f][_count];
        _flags[f][_count] = 0;
      }
    }
  }
}

// The member definitions are visible only here, so another listener type or flag count needs its
// own line.
template class ListenerArray<SocketListener, 3>;
template class ListenerArray<ObjectListener, 1>;
template class ListenerArray<CompletionListener, 1>;
