// Test helpers that swap a process-wide hook (an allocation, exit, message, tick or poll function
// pointer, or any other variable) for the life of a scope.
//
// The constructor installs the new value; the destructor restores the value found at construction,
// also when an ASSERT leaves the test early. Scopes nest: restore in reverse order of installation
// (automatic objects do). The slot must outlive the helper.
#pragma once

template <typename T> class ScopedHook {
public:
  ScopedHook(T &slot, T value) : slot_(slot), saved_(slot) { slot_ = value; }
  ~ScopedHook() { slot_ = saved_; }
  ScopedHook(const ScopedHook &) = delete;
  ScopedHook &operator=(const ScopedHook &) = delete;

  // The value the slot held before this scope, for hooks that forward to it.
  T saved() const { return saved_; }

private:
  T &slot_;
  T saved_;
};

template <typename T, typename V> ScopedHook(T &, V) -> ScopedHook<T>;
