// Arrays of listener pointers with per-entry flags, safe to change while they are walked.
//
// The arrays hold listeners by pointer and own none of them; a removed entry becomes a null hole.
#pragma once
#include <stdint.h>

#include "util/ut_listeners.h"

// A flat array of listener pointers with parallel flag bytes. Removal leaves a hole (null);
// an iteration bracket (beginIteration/endIteration) defers compaction to the outermost end,
// which moves the last entry into each hole. Entries added during a pass lie at or beyond the
// count the pass started with; passes read the count afresh.
template <typename L, int NFlags> class ListenerArray {
public:
  ListenerArray();
  ~ListenerArray();
  ListenerArray(const ListenerArray &) = delete;
  ListenerArray &operator=(const ListenerArray &) = delete;

  void add(L *listener);     // at the end, flags clear
  bool remove(L *listener);  // every entry of it becomes a hole; whether one was found
  void beginIteration() { ++_depth; }
  void endIteration();
  int32_t count() const { return _count; }  // holes included
  int32_t capacity() const { return _capacity; }
  int32_t depth() const { return _depth; }
  L *at(int32_t i) const { return _items[i]; }
  int32_t find(const L *listener) const;  // first position, -1 when absent
  unsigned char &flag(int which, int32_t i) { return _flags[which][i]; }
  unsigned char flag(int which, int32_t i) const { return _flags[which][i]; }

private:
  L **_items;
  unsigned char *_flags[NFlags];
  int32_t _count;
  int32_t _capacity;
  int32_t _depth;
};

extern template class ListenerArray<SocketListener, 3>;
extern template class ListenerArray<ObjectListener, 1>;
extern template class ListenerArray<CompletionListener, 1>;

enum { SOCKET_FLAG_READ = 0, SOCKET_FLAG_WRITE = 1, SOCKET_FLAG_EXCEPT = 2 };
class SocketListenerSet : public ListenerArray<SocketListener, 3> {};
class ObjectListenerSet : public ListenerArray<ObjectListener, 1> {};          // flag 0: signalled
class CompletionListenerSet : public ListenerArray<CompletionListener, 1> {};  // flag 0: completed
