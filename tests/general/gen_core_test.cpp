#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "general/gen_core.h"
#include "general/gen_env.h"
#include "general/gen_msg.h"
#include "support/scoped_hook.h"

namespace {

struct ProgramName {
  explicit ProgramName(const char *path) { gen_set_program_path(path); }
  ~ProgramName() { gen_set_program_path(nullptr); }
};

TEST(Allocation, CountZeroIsNullAndBlocksAreZeroFilled) {
  EXPECT_EQ(gen_checked_calloc(0, 16), nullptr);
  unsigned char *block = static_cast<unsigned char *>(gen_checked_realloc(nullptr, 16));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(block[i], 0);
  EXPECT_EQ(gen_checked_realloc(block, 0), nullptr);  // frees
}

TEST(Allocation, NewZeroFills) {
  struct Pod {
    int a[32];
  };
  Pod *p = new Pod;
  for (int v : p->a)
    EXPECT_EQ(v, 0);
  delete p;
}

TEST(AllocationDeath, OverflowingProductStopsWithCode3) {
  ProgramName name("/opt/tool.exe");
  const size_t half = SIZE_MAX / 2 + 1;
  EXPECT_EXIT(gen_checked_calloc(half, 4), testing::ExitedWithCode(3),
              "^tool: fatal: Attempt to allocate 0x8000000000000000 \\* 0x4 bytes\n");
  EXPECT_EXIT(gen_realloc_array(nullptr, half, 2), testing::ExitedWithCode(3), "Attempt to allocate");
}

TEST(AllocationDeath, OutOfMemoryLineUsesNoHeap) {
  ProgramName name("/opt/tool");
  EXPECT_EXIT(gen_out_of_memory(4096), testing::ExitedWithCode(3),
              "^tool: fatal: Out of memory \\(0x00001000 bytes requested\\)\n$");
}

TEST(AllocationDeath, ExitFromExitHandlerEndsAtOnce) {
  EXPECT_EXIT(
      {
        atexit([] { gen_exit_fn(7); });
        gen_exit_fn(0);
      },
      testing::ExitedWithCode(7), "");
}

TEST(Allocation, FreeIsIgnoredWhileExiting) {
  EXPECT_EXIT({ gen_exit_default(0); }, testing::ExitedWithCode(0), "");
  // In this process the hooks are untouched.
  EXPECT_EQ(gen_free_fn, gen_checked_free);
  // Exit handlers run with frees ignored: a bogus block would crash the real free.
  EXPECT_EXIT(
      {
        atexit([] {
          gen_free_fn(reinterpret_cast<void *>(uintptr_t{0x10}));
          _exit(gen_exiting && gen_free_fn == gen_free_noop ? 5 : 6);
        });
        gen_exit_default(0);
      },
      testing::ExitedWithCode(5), "");
}

struct AssertCase {
  const char *progname;
  const char *expression;
  int code;
  const char *expected;
};

class AssertDeath : public testing::TestWithParam<AssertCase> {};

TEST_P(AssertDeath, PrintsLineAndExits1) {
  const AssertCase &c = GetParam();
  if (c.progname)
    gen_set_program_path(c.progname);
  EXPECT_EXIT(gen_assert_fail(0, c.expression, "conf", 12, c.code), testing::ExitedWithCode(1), c.expected);
  gen_set_program_path(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AssertDeath,
    testing::Values(AssertCase{"/bin/tool", "p != 0", 0,
                               "^Assertion \\(p != 0\\) failed in 'conf' on line 12 in tool\n$"},
                    AssertCase{"/bin/tool", "x", 0, "^Assertion failed in 'conf' on line 12 in tool\n$"},
                    AssertCase{"/bin/tool", nullptr, 5,
                               "^Assertion \\[5\\] failed in 'conf' on line 12 in tool\n$"},
                    AssertCase{nullptr, "a", 0, "^Assertion \\(a\\) failed in 'conf' on line 12\n$"}));

int messages_seen;
int count_message(int, const char *, va_list) { return ++messages_seen; }

TEST(Assert, TrueConditionDoesNothing) {
  messages_seen = 0;
  ScopedHook<gen_message_fn_t> hook(gen_message_fn, count_message);
  gen_assert_fail(1, "x", "f", 1, 0);
  gen_assert_msg(1, "never %d", 1);
  EXPECT_EQ(messages_seen, 0);
}

TEST(AssertDeath, MessageFormIsPlainWithPrefix) {
  ProgramName name("/bin/tool");
  EXPECT_EXIT(gen_assert_msg(0, "bad value %d", 42), testing::ExitedWithCode(1),
              "^tool: assertion: bad value 42\n$");
}

TEST(FatalDeath, CodeZeroIsPlainOtherwiseFatal) {
  ProgramName name("/bin/tool");
  EXPECT_EXIT(gen_fatal(0, "done"), testing::ExitedWithCode(0), "^tool: done\n$");
  EXPECT_EXIT(gen_fatal(4, "broken %s", "pipe"), testing::ExitedWithCode(4), "^tool: fatal: broken pipe\n$");
}

TEST(Scratch, NinthRequestReusesFirstBuffer) {
  char *first = gen_scratch_strdup(8, "one");
  for (int i = 0; i < 7; ++i)
    gen_scratch_strdup(8, "other");
  EXPECT_STREQ(first, "one");
  EXPECT_EQ(gen_scratch_strdup(8, "two"), first);
  EXPECT_EQ(gen_scratch_buffer(8, 0), nullptr);
  EXPECT_EQ(gen_scratch_strdup(8, nullptr), nullptr);
  char *big = static_cast<char *>(gen_scratch_zeroed(8, 10000));
  for (int i = 0; i < 10000; ++i)
    ASSERT_EQ(big[i], 0);
}

TEST(ScratchDeath, ImpossibleSizeStopsRatherThanLosingTheSlot) {
  EXPECT_EXIT(gen_scratch_buffer(8, SIZE_MAX), testing::ExitedWithCode(3), "Attempt to allocate");
}

TEST(StringArray, AppendCopyAndFree) {
  char **items;
  int count;
  gen_strarray_init(&items, &count);
  gen_strarray_append(&items, &count, "a");
  gen_strarray_append_n(&items, &count, "bcd", 2);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(items[1], "bc");

  char *source[] = {const_cast<char *>("a"), const_cast<char *>("b"), nullptr};
  char **copy;
  int copied = -5;
  gen_strarray_copy(&copy, &copied, source, -1, 1);
  EXPECT_EQ(copied, 2);
  EXPECT_STREQ(copy[0], "a");
  EXPECT_STREQ(copy[1], "b");
  EXPECT_EQ(copy[2], nullptr);
  gen_strarray_free(&copy, &copied);
  gen_strarray_free(&items, &count);
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(count, 0);

  gen_strarray_copy(&copy, &copied, nullptr, 3, 1);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(copied, 0);
}

TEST(Memdup, CopiesBytes) {
  EXPECT_EQ(gen_memdup(nullptr, 4), nullptr);
  char *copy = static_cast<char *>(gen_memdup("abcd", 4));
  EXPECT_EQ(memcmp(copy, "abcd", 4), 0);
  gen_free_and_null(&copy);
  EXPECT_EQ(copy, nullptr);
  gen_free_and_null(nullptr);
}

}  // namespace
