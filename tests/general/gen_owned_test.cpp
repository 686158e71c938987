/*
 * Checks that the owning wrappers for text and file descriptors release their resource exactly
 * once, and not at all after release(). A recording function placed in the global free hook counts
 * the freed texts; descriptors are probed with fcntl.
 */
#include "general/gen_owned.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

#include "general/gen_string.h"
#include "support/scoped_hook.h"

namespace {

// Fixed storage: a vector growing inside the free hook would free through the hook again.
void *freed_blocks[8];
// Stops at 8 when the array is full; further blocks are still freed but no longer recorded.
size_t freed_count;
void recording_free(void *block) {
  if (freed_count < 8)
    freed_blocks[freed_count++] = block;
  gen_checked_free(block);
}

TEST(GenOwned, FreesOnceThroughTheHookAndHandsOverOnRelease) {
  freed_count = 0;
  ScopedHook<gen_free_fn_t> hook(gen_free_fn, recording_free);
  char *a = gen_strdup("a"), *b = gen_strdup("b");
  {
    GenText first(a);
    GenText second(std::move(first));
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_STREQ(second.get(), "a");
    second.reset(b);  // frees a
    EXPECT_EQ(freed_count, 1u);
    EXPECT_EQ(freed_blocks[0], a);
    GenText third;
    third = std::move(second);
    EXPECT_EQ(third.release(), b);
  }
  EXPECT_EQ(freed_count, 1u);  // b was released, not freed
  gen_free_fn(b);
  {
    GenText out;
    *out.out() = gen_strdup("c");
    EXPECT_STREQ(out.get(), "c");
  }
  // The three are a from reset, b freed by hand and c when out leaves its scope.
  EXPECT_EQ(freed_count, 3u);
}

TEST(GenOwned, DescriptorIsClosedOnceUnlessReleased) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    GenFd reader(fds[0]);
    GenFd moved(std::move(reader));
    EXPECT_FALSE(reader.valid());
    EXPECT_EQ(moved.get(), fds[0]);
  }
  // Nothing may open a descriptor before this check, since the system could hand out the same
  // number again.
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);  // closed
  {
    GenFd writer(fds[1]);
    EXPECT_EQ(writer.release(), fds[1]);
  }
  EXPECT_NE(fcntl(fds[1], F_GETFD), -1);  // still open
  close(fds[1]);
}

}  // namespace
