// The attribute list: appends, first-match lookups, number parsing and copies.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "cpuservice/cpusvc_records.h"
#include "general/gen_core.h"

namespace {

TEST(AttrList, AddAndFind) {
  AttrList list;
  EXPECT_TRUE(list.add("fpu", "vfp"));
  EXPECT_TRUE(list.add("fpu", "none"));
  EXPECT_TRUE(list.add("", "empty key"));
  EXPECT_TRUE(list.add("nullvalue", nullptr));
  ASSERT_EQ(list.numItems, 4u);
  const char *value = "unchanged";
  EXPECT_TRUE(list.find("fpu", &value));
  EXPECT_STREQ(value, "vfp");  // the first pair of that key
  EXPECT_EQ(value, list.items[0].value);  // the list's own text, not a copy
  EXPECT_TRUE(list.find(nullptr, &value));  // null matches the empty key
  EXPECT_STREQ(value, "empty key");
  EXPECT_TRUE(list.find("nullvalue", &value));
  EXPECT_EQ(value, nullptr);
  value = "unchanged";
  EXPECT_FALSE(list.find("FPU", &value));  // case counts
  EXPECT_STREQ(value, "unchanged");

  AttrList nullKey;
  nullKey.add(nullptr, "v");
  EXPECT_TRUE(nullKey.find("", &value));  // and the empty key matches a null one
  EXPECT_STREQ(value, "v");

  // The keys and values are copies.
  char key[] = "k";
  list.add(key, key);
  key[0] = 'z';
  EXPECT_TRUE(list.find("k", &value));
  EXPECT_STREQ(value, "k");
}

TEST(AttrList, Numbers) {
  AttrList list;
  list.addInt("neg", -42);
  list.addInt("big", 1L << 40);
  list.addBool("yes", 1);
  list.addBool("no", 0);
  list.add("digits", "12abc");
  list.add("letters", "abc");
  list.add("spaced", "  +7");
  list.add("huge", "-99999999999");
  list.add("null", nullptr);
  const char *text;
  ASSERT_TRUE(list.find("yes", &text));
  EXPECT_STREQ(text, "1");
  ASSERT_TRUE(list.find("big", &text));
  EXPECT_STREQ(text, "1099511627776");
  struct {
    const char *key;
    bool found;
    int value;
  } cases[] = {{"neg", true, -42},         {"big", true, 2147483647}, {"digits", true, 12},
               {"letters", true, 0},       {"spaced", true, 7},       {"huge", true, -2147483647 - 1},
               {"yes", true, 1},           {"null", false, 99},       {"absent", false, 99}};
  for (const auto &c : cases) {
    int n = 99;
    EXPECT_EQ(list.getInt(c.key, &n), c.found) << c.key;
    EXPECT_EQ(n, c.value) << c.key;
  }
  uint8_t flag = 7;
  EXPECT_TRUE(list.getBool("yes", &flag));
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(list.getBool("no", &flag));
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(list.getBool("neg", &flag));
  EXPECT_EQ(flag, 1);
  flag = 7;
  EXPECT_FALSE(list.getBool("absent", &flag));
  EXPECT_EQ(flag, 7);
}

TEST(AttrList, AssignCopiesAndClearEmpties) {
  AttrList a, b;
  a.add("x", "1");
  a.add(nullptr, nullptr);
  b.add("old", "gone");
  EXPECT_TRUE(b.assign(a));
  ASSERT_EQ(b.numItems, 2u);
  EXPECT_STREQ(b.items[0].key, "x");
  EXPECT_NE(b.items[0].key, a.items[0].key);
  EXPECT_EQ(b.items[1].key, nullptr);
  const char *v;
  EXPECT_FALSE(b.find("old", &v));
  EXPECT_TRUE(b.assign(b));  // a list assigned to itself keeps its pairs
  EXPECT_EQ(b.numItems, 2u);
  b.clear();
  EXPECT_EQ(b.numItems, 0u);
  b.clear();  // nothing is freed twice
  EXPECT_TRUE(b.add("again", "1"));
}

// An allocation hook that refuses to grow, restored when the scope ends.
struct RefusingRealloc {
  gen_realloc_fn_t saved = gen_realloc_fn;
  RefusingRealloc() {
    gen_realloc_fn = [](void *, ptrdiff_t) -> void * { return nullptr; };
  }
  ~RefusingRealloc() { gen_realloc_fn = saved; }
};

TEST(AttrList, FailedAppendLeavesTheList) {
  AttrList list;
  list.add("a", "1");
  AttrItem *before = list.items;
  {
    RefusingRealloc refuse;
    EXPECT_FALSE(list.add("b", "2"));
    EXPECT_FALSE(list.addInt("c", 3));
  }
  EXPECT_EQ(list.numItems, 1u);
  EXPECT_EQ(list.items, before);
  AttrList copy;
  copy.add("z", "0");
  {
    RefusingRealloc refuse;
    EXPECT_FALSE(copy.assign(list));
  }
  EXPECT_EQ(copy.numItems, 0u);
}

}  // namespace
