// Owners for what the library hands out: a block from the allocation hooks (a text, an array) and
// a file descriptor.
//
// GenOwned<T> holds a pointer that it releases with gen_free_fn when it goes out of scope or is
// reset; null means it owns nothing. GenFd holds a descriptor that it closes the same way; -1
// means it owns none. Both move and never copy; release() gives ownership back to the caller.
#pragma once
#include <unistd.h>

#include "general/gen_core.h"

template <typename T> class GenOwned {
public:
  GenOwned() = default;
  explicit GenOwned(T *block) : block_(block) {}
  ~GenOwned() { reset(); }
  GenOwned(GenOwned &&other) noexcept : block_(other.release()) {}
  GenOwned &operator=(GenOwned &&other) noexcept {
    if (this != &other)
      reset(other.release());
    return *this;
  }
  GenOwned(const GenOwned &) = delete;
  GenOwned &operator=(const GenOwned &) = delete;

  T *get() const { return block_; }
  explicit operator bool() const { return block_ != nullptr; }
  // The owned block, which the caller now frees.
  T *release() {
    T *block = block_;
    block_ = nullptr;
    return block;
  }
  // Frees the owned block and takes block (null: owns nothing).
  void reset(T *block = nullptr) {
    T *old = block_;
    block_ = block;
    if (old)
      gen_free_fn(old);
  }
  // For functions that return a new block through a pointer: frees the owned one first.
  T **out() {
    reset();
    return &block_;
  }

private:
  T *block_ = nullptr;
};

// A text from the library (gen_strdup, gen_strcat2, ...).
using GenText = GenOwned<char>;

class GenFd {
public:
  GenFd() = default;
  explicit GenFd(int fd) : fd_(fd) {}
  ~GenFd() { reset(); }
  GenFd(GenFd &&other) noexcept : fd_(other.release()) {}
  GenFd &operator=(GenFd &&other) noexcept {
    if (this != &other)
      reset(other.release());
    return *this;
  }
  GenFd(const GenFd &) = delete;
  GenFd &operator=(const GenFd &) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // The descriptor, which the caller now closes.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the owned descriptor and takes fd (-1: owns none).
  void reset(int fd = -1) {
    int old = fd_;
    fd_ = fd;
    if (old >= 0)
      close(old);
  }

private:
  int fd_ = -1;
};
