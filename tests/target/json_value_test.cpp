// Construction, arrays, objects and the typed adds, gets and array transfers.
#include <gtest/gtest.h>

#include "json_test_support.h"

namespace {

TEST(JsonValue, ConstructorsAndPayloads) {
  JsonPtr b(json_new_bool(7));
  EXPECT_EQ(b->type, JSON_BOOLEAN);
  EXPECT_EQ(b->u.boolean, 7u);  // stored as given, read as true
  // A string node may hold a null pointer. It stays a string: the writer prints "(null)" in
  // quotes, not the word null.
  JsonPtr s(json_new_string(nullptr));
  EXPECT_EQ(s->type, JSON_STRING);
  EXPECT_EQ(s->u.string, nullptr);
  EXPECT_EQ(json_written(s.get()), "\"(null)\"");
  JsonPtr a(json_new_array()), o(json_new_object());
  // Room for four entries is there from the start, while the count is still zero.
  EXPECT_EQ(a->u.array.count, 0u);
  EXPECT_EQ(a->u.array.capacity, 4u);
  EXPECT_EQ(o->u.object.capacity, 4u);
  // There is nothing to compare: the call has to return without touching the null node.
  json_free(nullptr);
}

// Fixes the growth steps: four slots at first, doubled each time an entry no longer fits.
TEST(JsonValue, ArraysGrowByDoublingFromFour) {
  JsonPtr a(json_new_array());
  std::vector<uint32_t> seen;
  for (int i = 0; i < 17; i++) {
    ASSERT_TRUE(json_array_append(a.get(), json_new_int(i)));
    // Notes a capacity only when it changes. The 5th, 9th and 17th appends bring 8, 16 and 32,
    // which is why the loop runs to 17.
    if (seen.empty() || seen.back() != a->u.array.capacity)
      seen.push_back(a->u.array.capacity);
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{4, 8, 16, 32}));
  JsonPtr o(json_new_object());
  // Adding does not look for the name, so nine entries called "k" stand side by side and push the
  // capacity from 4 through 8 to 16.
  for (int i = 0; i < 9; i++)
    ASSERT_TRUE(json_object_add_i32(o.get(), "k", i));
  EXPECT_EQ(o->u.object.capacity, 16u);
  EXPECT_EQ(o->u.object.count, 9u);

  // A refused append leaves the node with its caller. JsonPtr keeps it through all three calls and
  // frees it once at the end.
  JsonPtr node(json_new_int(1));
  EXPECT_FALSE(json_array_append(nullptr, node.get()));
  EXPECT_FALSE(json_array_append(o.get(), node.get()));
  EXPECT_FALSE(json_array_append(a.get(), nullptr));
}

TEST(JsonValue, TypedArrayAppendsExtendAndReadsCut) {
  JsonPtr a(json_new_array());
  const int8_t i8[] = {-1, 127};
  const uint8_t u8[] = {255};
  const int16_t i16[] = {-32768};
  const uint32_t u32[] = {0xFFFFFFFFu};
  const uint64_t u64[] = {UINT64_MAX};
  ASSERT_TRUE(json_array_append_i8s(a.get(), i8, 2));
  ASSERT_TRUE(json_array_append_u8s(a.get(), u8, 1));
  ASSERT_TRUE(json_array_append_i16s(a.get(), i16, 1));
  ASSERT_TRUE(json_array_append_u32s(a.get(), u32, 1));
  ASSERT_TRUE(json_array_append_u64s(a.get(), u64, 1));
  // Signed items are extended by sign and unsigned ones by zeros, so 255 and 4294967295 stay
  // positive. UINT64_MAX fills all 64 bits and therefore prints as -1.
  EXPECT_EQ(json_canon(a.get()), "[-1,127,255,-32768,4294967295,-1]");

  int64_t all[6];
  ASSERT_TRUE(json_array_get_i64s(a.get(), 0, all, 6));
  EXPECT_EQ(all[4], 4294967295);
  uint8_t low[6];
  // Narrow reads keep the low bits and still succeed: -1 gives 0xFF, and -32768, which ends in
  // 0x8000, gives 0x00.
  ASSERT_TRUE(json_array_get_u8s(a.get(), 0, low, 6));
  EXPECT_EQ(low[0], 0xFF);
  EXPECT_EQ(low[3], 0x00);
  int16_t mid;
  // Item 4 is 4294967295; its low 16 bits are 0xFFFF, which is -1 as an int16_t.
  ASSERT_TRUE(json_array_get_16s(a.get(), 4, &mid, 1));
  EXPECT_EQ(mid, -1);
  int32_t i32[2];
  // Starts at item 1, so the two slots receive 127 and 255.
  EXPECT_TRUE(json_array_get_i32s(a.get(), 1, i32, 2));
  EXPECT_EQ(i32[1], 255);

  const uint8_t flags[] = {0, 9};
  const char *const words[] = {"x", "\xE9"};
  JsonPtr m(json_new_array());
  ASSERT_TRUE(json_array_append_bools(m.get(), flags, 2));
  ASSERT_TRUE(json_array_append_strings(m.get(), words, 2));
  uint8_t b[2];
  const char *s[2];
  EXPECT_TRUE(json_array_get_bools(m.get(), 0, b, 2));
  // The flag went in as 9; the read gives 1 for any nonzero value.
  EXPECT_EQ(b[1], 1);
  // The two booleans fill items 0 and 1, so the strings start at 2.
  EXPECT_TRUE(json_array_get_strings(m.get(), 2, s, 2));
  EXPECT_STREQ(s[1], "\xE9");
  EXPECT_NE(s[0], words[0]);  // copied
}

TEST(JsonValue, TypedArrayReadRefusals) {
  JsonPtr a(json_new_array());
  json_array_append(a.get(), json_new_int(1));
  json_array_append(a.get(), json_new_string("two"));
  // The 99 is a marker that shows later whether the second slot was written.
  int32_t out[2] = {0, 99};
  // In "range wraps", 1 + UINT32_MAX is 0 in 32 bits, so a bounds check on the plain sum would let
  // it through. Reading zero items is refused too, unlike appending zero items below.
  struct {
    const char *why;
    const json_value *array;
    uint32_t first, count;
  } refused[] = {
      {"count 0", a.get(), 0, 0},
      {"past the end", a.get(), 1, 2},
      {"range wraps", a.get(), 1, UINT32_MAX},
      {"null array", nullptr, 0, 1},
  };
  for (const auto &r : refused)
    EXPECT_FALSE(json_array_get_i32s(r.array, r.first, out, r.count)) << r.why;
  EXPECT_FALSE(json_array_get_i32s(a.get(), 0, nullptr, 1));
  JsonPtr o(json_new_object());
  EXPECT_FALSE(json_array_get_i32s(o.get(), 0, out, 1));
  // A string at item 1: item 0 is copied, then false.
  EXPECT_FALSE(json_array_get_i32s(a.get(), 0, out, 2));
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 99);

  const int32_t v[] = {1};
  EXPECT_FALSE(json_array_append_i32s(o.get(), v, 1));
  EXPECT_FALSE(json_array_append_i32s(a.get(), nullptr, 1));
  // With a count of 0 the append succeeds and adds nothing, so the array still has its two items
  // after this and the refused calls.
  EXPECT_TRUE(json_array_append_i32s(a.get(), v, 0));
  EXPECT_EQ(a->u.array.count, 2u);
}

TEST(JsonValue, ObjectFindSetRemoveKeepOrder) {
  JsonPtr o(json_new_object());
  ASSERT_TRUE(json_object_add_i64(o.get(), "a", 1));
  ASSERT_TRUE(json_object_add_string(o.get(), "b", "bee"));
  ASSERT_TRUE(json_object_add_null(o.get(), "c"));
  // Unlike a parsed text, where a repeated name replaces the first value, adding keeps both
  // members. Lookups then find the earlier one.
  ASSERT_TRUE(json_object_add_bool(o.get(), "a", 1));  // a second "a"
  EXPECT_EQ(json_object_find(o.get(), "a"), 0);
  EXPECT_EQ(json_object_find(o.get(), "A"), -1);
  EXPECT_EQ(json_object_find(o.get(), "c"), 2);

  // Replacing keeps the member's position, so "b" stays second; a name not yet present goes to the
  // end.
  ASSERT_TRUE(json_object_set(o.get(), "b", json_new_int(5)));  // in place
  ASSERT_TRUE(json_object_set(o.get(), "d", json_new_int(6)));  // appended
  EXPECT_EQ(json_canon(o.get()), "{\"a\":1,\"b\":5,\"c\":null,\"a\":true,\"d\":6}");

  json_value *got = nullptr;
  ASSERT_TRUE(json_object_get(o.get(), "b", &got));
  // Freeing the old value first would leave the member pointing at freed memory, as old and new
  // are one node here.
  ASSERT_TRUE(json_object_set(o.get(), "b", got));  // the same node: kept, not freed
  EXPECT_EQ(json_canon(o.get()), "{\"a\":1,\"b\":5,\"c\":null,\"a\":true,\"d\":6}");

  json_value *taken = nullptr;
  // Takes out the first "a", the one holding 1, and passes its node to the caller, who must free
  // it. The second "a" stays.
  ASSERT_TRUE(json_object_remove(o.get(), "a", &taken));
  JsonPtr owned(taken);
  EXPECT_EQ(json_canon(taken), "1");
  ASSERT_TRUE(json_object_remove(o.get(), "c", nullptr));
  EXPECT_EQ(json_canon(o.get()), "{\"b\":5,\"a\":true,\"d\":6}");
  // Five members less two leaves three, so slot 3 is the one just vacated. It can be read because
  // the fifth member had already grown the table past four slots.
  EXPECT_EQ(o->u.object.members[3], nullptr);  // the freed slot is cleared
  EXPECT_FALSE(json_object_remove(o.get(), "zz", nullptr));

  JsonPtr a(json_new_array());
  // One node serves all the refused calls, which works because a refusal leaves it with the
  // caller.
  JsonPtr v(json_new_int(1));
  EXPECT_FALSE(json_object_add(a.get(), "x", v.get()));
  EXPECT_FALSE(json_object_add(o.get(), nullptr, v.get()));
  EXPECT_FALSE(json_object_set(nullptr, "x", v.get()));
  EXPECT_FALSE(json_object_get(o.get(), "b", nullptr));
  EXPECT_FALSE(json_object_add_i32(a.get(), "x", 1));  // the made node is not leaked
  EXPECT_EQ(json_object_find(nullptr, "b"), -1);
}

TEST(JsonValue, TypedGetsCutAndCheckType) {
  JsonPtr o(json_new_object());
  json_object_add_u64(o.get(), "big", 4294967296ull);
  json_object_add_i32(o.get(), "neg", -2);
  json_object_add_u16(o.get(), "u16", 0xFFFF);
  json_object_add_u8(o.get(), "u8", 0x80);
  json_object_add_u32(o.get(), "u32", 0x80000000u);
  json_object_add_bool(o.get(), "flag", 3);
  json_object_add_string(o.get(), "s", "text");

  uint32_t u32 = 7;
  // 4294967296 is 2^32, whose low 32 bits are all zero. The get reports success: it checks the
  // node's type, not whether the number fits.
  EXPECT_TRUE(json_object_get_u32(o.get(), "big", &u32));
  EXPECT_EQ(u32, 0u);
  int64_t i64 = 0;
  EXPECT_TRUE(json_object_get_i64(o.get(), "u32", &i64));
  EXPECT_EQ(i64, 0x80000000ll);  // zero-extended on the way in
  EXPECT_TRUE(json_object_get_i64(o.get(), "neg", &i64));
  EXPECT_EQ(i64, -2);
  uint16_t u16 = 0;
  // Signs are not checked either: -2 keeps its low 16 bits, 0xFFFE, and in the calls below 0xFFFF
  // reads as -1 and 0x80 as -128.
  EXPECT_TRUE(json_object_get_u16(o.get(), "neg", &u16));
  EXPECT_EQ(u16, 0xFFFE);
  int16_t i16 = 0;
  EXPECT_TRUE(json_object_get_i16(o.get(), "u16", &i16));
  EXPECT_EQ(i16, -1);
  int8_t i8 = 0;
  EXPECT_TRUE(json_object_get_i8(o.get(), "u8", &i8));
  EXPECT_EQ(i8, -128);
  uint8_t flag = 9;
  EXPECT_TRUE(json_object_get_bool(o.get(), "flag", &flag));
  // The flag was added as 3 and comes back as 1.
  EXPECT_EQ(flag, 1);
  const char *s = nullptr;
  EXPECT_TRUE(json_object_get_string(o.get(), "s", &s));
  EXPECT_STREQ(s, "text");

  // Wrong type, missing name, null out, not an object: false and the out value untouched.
  u32 = 7;
  EXPECT_FALSE(json_object_get_u32(o.get(), "s", &u32));
  EXPECT_FALSE(json_object_get_u32(o.get(), "none", &u32));
  EXPECT_FALSE(json_object_get_u32(o.get(), "big", nullptr));
  // Types are not converted into one another: a number is no boolean, and a boolean is no string.
  EXPECT_FALSE(json_object_get_bool(o.get(), "big", &flag));
  EXPECT_FALSE(json_object_get_string(o.get(), "flag", &s));
  JsonPtr a(json_new_array());
  EXPECT_FALSE(json_object_get_u32(a.get(), "big", &u32));
  // Still the value set before the refusals, so callers can preset a default and ignore a false
  // result.
  EXPECT_EQ(u32, 7u);
}

}  // namespace
