#include "util/ut_autofree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_string.h"
#include "support/scoped_hook.h"

namespace {

// A fixed table: recording must not allocate, since freeing goes through the hook itself.
void *g_table[64];
size_t g_count;
gen_free_fn_t g_previous;

void recording_free(void *block) {
  if (block && g_count < 64)
    g_table[g_count++] = block;
  g_previous(block);
}

// Records the blocks given to the release hook while it lives.
struct FreeRecorder {
  FreeRecorder() {
    g_count = 0;
    g_previous = hook.saved();
  }
  ScopedHook<gen_free_fn_t> hook{gen_free_fn, recording_free};
};

TEST(UTAutoFree, FreesEachBlockOnceInAddressOrder) {
  FreeRecorder recorder;
  char *a = gen_strdup("a"), *b = gen_strdup("b"), *kept = gen_strdup("kept");
  std::vector<void *> expect = {a, b};
  std::sort(expect.begin(), expect.end());
  {
    UTAutoFree collector;
    EXPECT_EQ(collector.add(static_cast<void *>(nullptr)), nullptr);
    EXPECT_EQ(collector.add(a), a);
    EXPECT_EQ(collector.add(b), b);
    collector.add(a);
    collector.add(kept);
    collector.remove(kept);
    collector.remove(&recorder);  // never added
    EXPECT_EQ(collector.size(), 2u);
    g_count = 0;
  }
  // The blocks go first, then the collector's own set nodes.
  ASSERT_GE(g_count, 2u);
  EXPECT_EQ(std::vector<void *>(g_table, g_table + 2), expect);
  gen_free_fn(kept);

  UTAutoFree forgetful;
  char *c = forgetful.add(gen_strdup("c"));
  forgetful.clear();
  EXPECT_EQ(forgetful.size(), 0u);
  gen_free_fn(c);
}

TEST(UTAutoFree, AddArgv) {
  FreeRecorder recorder;
  std::vector<void *> expected;
  {
    UTAutoFree collector;
    char **argv = gen_new_array<char *>(3);
    argv[0] = gen_strdup("x");
    argv[1] = gen_strdup("y");
    EXPECT_EQ(collector.addArgv(argv, -1), argv);
    EXPECT_EQ(collector.size(), 3u);
    EXPECT_TRUE(collector.holds(argv));
    EXPECT_EQ(collector.addArgv(nullptr, -1), nullptr);

    char **two = gen_new_array<char *>(2);
    two[0] = gen_strdup("only");
    two[1] = gen_strdup("not added");
    collector.addArgv(two, 1);
    EXPECT_EQ(collector.size(), 5u);
    EXPECT_FALSE(collector.holds(two[1]));
    gen_free_fn(two[1]);
    expected = {argv, argv[0], argv[1], two, two[0]};
    std::sort(expected.begin(), expected.end());
    g_count = 0;
  }
  ASSERT_GE(g_count, 5u);
  EXPECT_EQ(std::vector<void *>(g_table, g_table + 5), expected);
}

}  // namespace
