// Helpers shared by the event loop's sources; not for other users.
#pragma once
#include <string.h>

#include "general/gen_core.h"
#include "util/ut_idle.h"

namespace ut_idle_internal {

// One iteration bracket over a listener array.
template <typename A> class Bracket {
public:
  explicit Bracket(A &array) : _array(array) { _array.beginIteration(); }
  ~Bracket() { _array.endIteration(); }
  Bracket(const Bracket &) = delete;
  Bracket &operator=(const Bracket &) = delete;

private:
  A &_array;
};

// A zero-filled local array: N entries in place, a heap block beyond that.
template <typename T, size_t N> class Scratch {
public:
  explicit Scratch(size_t n) : _data(n <= N ? _local : gen_new_array<T>(n)) {
    if (n <= N)
      memset(static_cast<void *>(_local), 0, sizeof _local);
  }
  ~Scratch() {
    if (_data != _local)
      gen_free_fn(_data);
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  T &operator[](size_t i) { return _data[i]; }
  T *data() { return _data; }

private:
  T _local[N];
  T *_data;
};

}  // namespace ut_idle_internal
