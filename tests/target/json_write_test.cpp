// Writers: the escape table, both layouts, and random trees read back by our parser and python3.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "json_test_support.h"

namespace {

std::string quoted(const char *text) {
  UTStringBuilder builder;
  json_write_quoted(builder, text);
  return builder.c_str();
}

TEST(JsonWrite, QuotedEscapeTable) {
  struct {
    const char *text, *expected;
  } rows[] = {
      {"plain ~", "\"plain ~\""},
      {"\xE9"
       "a\xE9",
       "\"\\u00e9a\\u00e9\""},
      {"\x01\x1F\x7F\xFF", "\"\\u0001\\u001f\\u007f\\u00ff\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {"\x0B", "\"\\u000b\""},
      {"\"\\/", "\"\\\"\\\\/\""},
      {"", "\"\""},
      {nullptr, "\"(null)\""},
  };
  for (const auto &r : rows)
    EXPECT_EQ(quoted(r.text), r.expected) << json_canon_string(r.text);
  // Every byte value survives writing and parsing back.
  std::string all;
  for (int c = 1; c < 256; c++)
    all += static_cast<char>(c);
  JsonPtr node(json_new_string(all.c_str()));
  std::string text = json_written(node.get());
  for (unsigned char c : text)
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " written raw";
  EXPECT_EQ(json_outcome(text).value, json_canon(node.get()));
}

TEST(JsonWrite, CompactLayout) {
  UTString error;
  JsonPtr root(json_parse_text("{\"a\":[1,true,null],\"b\":{},\"c\":[],\"d\":-5,\"e\":false}", error));
  ASSERT_TRUE(root);
  EXPECT_EQ(json_written(root.get()),
            "{ \"a\" : [ 1, true, null ], \"b\" : {  }, \"c\" : [  ], \"d\" : -5, \"e\" : false }");
  EXPECT_EQ(json_written(root.get(), 0), json_written(root.get()));
  json_value odd = {};
  odd.type = 9;
  EXPECT_EQ(json_written(&odd), "null");
  EXPECT_EQ(json_written(nullptr), "null");
}

TEST(JsonWrite, IndentedLayout) {
  JsonPtr root(json_new_object());
  JsonPtr inner(json_new_array());
  json_array_append(inner.get(), json_new_int(1));
  json_object_add(root.get(), "a", inner.release());
  EXPECT_EQ(json_written(root.get(), 2), "{ \n  \"a\" : [ \n    1\n  ]\n}");

  json_object_add_i32(root.get(), "b", 2);
  EXPECT_EQ(json_written(root.get(), 4), "{ \n    \"a\" : [ \n        1\n    ], \n    \"b\" : 2\n}");
  UTStringBuilder builder;
  json_write_indented(builder, root.get(), 1, 2);  // written as if two levels down
  EXPECT_STREQ(builder.c_str(), "{ \n   \"a\" : [ \n    1\n   ], \n   \"b\" : 2\n  }");
}

// Random trees: up to depth 8, unique member names, string bytes 1-255, any 64-bit integer.
class TreeMaker {
public:
  explicit TreeMaker(uint32_t seed) : rng_(seed) {}

  json_value *make(int depth) {
    int kind = static_cast<int>(rng_() % (depth >= 8 ? 4 : 6));
    switch (kind) {
      case 0:
        return json_new_null();
      case 1:
        return json_new_bool(static_cast<unsigned char>(rng_() & 1));
      case 2:
        return json_new_int(static_cast<int64_t>(static_cast<uint64_t>(rng_()) << 32 | rng_()));
      case 3:
        return json_new_string(bytes().c_str());
      case 4: {
        json_value *array = json_new_array();
        for (int n = static_cast<int>(rng_() % 5); n > 0; n--)
          json_array_append(array, make(depth + 1));
        return array;
      }
      default: {
        json_value *object = json_new_object();
        std::set<std::string> names;
        for (int n = static_cast<int>(rng_() % 5); n > 0; n--) {
          std::string name = bytes();
          if (names.insert(name).second)
            json_object_add(object, name.c_str(), make(depth + 1));
        }
        return object;
      }
    }
  }

private:
  std::string bytes() {
    std::string text;
    for (int n = static_cast<int>(rng_() % 8); n > 0; n--)
      text += static_cast<char>(1 + rng_() % 255);
    return text;
  }
  std::mt19937 rng_;
};

TEST(JsonWrite, RandomTreesReadBackEqualHereAndInPython) {
  const int layouts[] = {-1, 0, 2, 4};  // json_write, then json_write_indented with these indents
  std::vector<std::string> texts, canons;
  TreeMaker maker(20261229);
  for (int t = 0; t < 150; t++) {
    JsonPtr tree(maker.make(1));
    std::string canon = json_canon(tree.get());
    for (int indent : layouts) {
      std::string text = json_written(tree.get(), indent);
      JsonOutcome back = json_outcome(text);
      ASSERT_TRUE(back.ok) << back.value << "\n" << text;
      ASSERT_EQ(back.value, canon) << text;
      texts.push_back(text);
      canons.push_back(canon);
    }
  }
  std::vector<std::string> python = python_json_read(texts);
  for (size_t i = 0; i < texts.size(); i++)
    EXPECT_EQ(python[i], canons[i]) << texts[i];
}

}  // namespace
