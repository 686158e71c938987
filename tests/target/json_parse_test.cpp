// Parser grammar, messages, limits and the bound on nesting.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "json_test_support.h"

namespace {

// JsonOutcome carries the tree or the error text in one string, so a single expected field serves
// passing and failing rows alike.
struct ParseCase {
  const char *name;
  std::string text;
  bool ok;
  const char *expected;  // canonical tree, or the whole error text
};

// Error lines run from the innermost failure outwards, joined by newlines. In "{"a": ]}"-like
// input the value fails first, then the property "a", then the object meets the same ']' again. A
// number out of range is already consumed, so that object reads on to "b" and adds no third line.
// The quoted part starts at the offending byte, after any blanks.
const ParseCase kCases[] = {
    // Values and what follows them.
    {"empty", "", false, "Error: unexpected end of input, expected a value"},
    {"blanks_only", " \t\r\n", false, "Error: unexpected end of input, expected a value"},
    {"trailing_words", "42   and more", true, "42"},
    {"fraction_left_for_caller", "1.5", true, "1"},
    {"fraction_in_array", "[1.5]", false, "Error: unexpected '.' after value in array contents, got '.5]'"},
    {"plus", "+1", false, "Error: unexpected character '+', expected a value, got: '+1'"},
    {"bad_first_byte", " @x", false, "Error: unexpected character '@', expected a value, got: '@x'"},
    // Numbers.
    {"most_negative", "-9223372036854775808", true, "-9223372036854775808"},
    {"below_most_negative", "-9223372036854775809", false, "Error: negative integer value out of range"},
    {"all_bits", "18446744073709551615", true, "-1"},
    {"above_all_bits", "18446744073709551616", false, "Error: integer value out of range"},
    {"far_above", "99999999999999999999999", false, "Error: integer value out of range"},
    {"leading_zeros", "007", true, "7"},
    {"minus_zero", "-0", true, "0"},
    {"int64_max", "9223372036854775807", true, "9223372036854775807"},
    {"minus_alone", "-", false, "Error: expected a digit after '-'"},
    {"minus_letter", "-x", false, "Error: expected a digit after '-'"},
    {"minus_in_array", "[-]", false, "Error: expected a digit after '-'"},
    // Words.
    {"true_prefix", "trueX", true, "true"},
    {"false", "false", true, "false"},
    {"null", "null", true, "null"},
    {"tru", "tru", false, "Error: unable to parse Boolean, got 'tru'"},
    {"fals", "fals ", false, "Error: unable to parse Boolean, got 'fals '"},
    {"nul", "nul", false, "Error: unable to parse null, got 'nul'"},
    // Strings and escapes.
    {"escape_u0041", "\"\\u0041\"", true, "\"A\""},
    {"escape_u12", "\"\\u12\"", true, "\"u12\""},
    {"escape_q", "\"\\q\"", true, "\"q\""},
    {"escape_u0000", "\"a\\u0000b\"", true, "\"ab\""},
    {"escape_low_byte", "\"\\u00e9\\u20AC\"", true, "\"\\xE9\\xAC\""},
    {"short_escapes", "\"\\n\\f\\b\\r\\t\\\"\\\\\\/\"", true, "\"\\x0A\\x0C\\x08\\x0D\\x09\\x22\\x5C/\""},
    {"raw_bytes", "\"\x01\x7f\xc3\xa9\t\"", true, "\"\\x01\\x7F\\xC3\\xA9\\x09\""},
    {"unterminated", "\"abc", false, "Error: unterminated string constant"},
    {"unterminated_backslash", "\"abc\\", false, "Error: unterminated string constant"},
    // Arrays.
    {"array", " [ 1 , [ ] , \"x\" ] ", true, "[1,[],\"x\"]"},
    {"array_comma_before_close", "[1,]", false,
     "Error: unexpected ']' after comma in array contents, got ']'"},
    {"array_comma_first", "[,1]", false, "Error: unexpected ',' at beginning of array contents, got ',1]'"},
    {"array_double_comma", "[1,,2]", false, "Error: unexpected ',' after comma in array contents, got ',2]'"},
    {"array_no_comma", "[1 2]", false, "Error: unexpected '2' after value in array contents, got '2]'"},
    {"array_unclosed", "[1, 2", false, "Error: unexpected end of input while parsing array"},
    {"array_bad_item", "[1, x]", false, "Error: unexpected character 'x', expected a value, got: 'x]'"},
    // Objects.
    {"object", "{ \"a\" : 1, \"b\" : { } }", true, "{\"a\":1,\"b\":{}}"},
    {"object_no_colon", "{\"a\" 1}", false, "Error: expected ':' after name in object contents, got '1}'"},
    {"object_comma_before_close", "{\"a\":1,}", false,
     "Error: unexpected '}' after comma in object contents, got '}'"},
    {"object_name_twice", "{\"a\":1,\"b\":2,\"a\":3}", true, "{\"a\":3,\"b\":2}"},
    {"object_bad_start", "{1}", false, "Error: unexpected '1' at beginning of object contents, got '1}'"},
    {"object_colon_then_close", "{\"a\":}", false,
     "Error: unexpected '}' after colon in object contents, got '}'"},
    {"object_no_comma", "{\"a\":1 \"b\":2}", false,
     "Error: unexpected '\"' after value in object contents, got '\"b\":2}'"},
    {"object_unclosed", "{\"a\":1", false, "Error: unexpected end of input while parsing object"},
    {"object_unclosed_name", "{\"a", false, "Error: unterminated string constant"},
    {"object_value_missing", "{\"a\": ]", false,
     "Error: unexpected character ']', expected a value, got: ']'\n"
     "Error: failed to set 'a' property in object\n"
     "Error: unexpected ']' after value in object contents, got ']'"},
    {"object_value_fails_then_goes_on", "{\"a\": 99999999999999999999, \"b\": 1}", false,
     "Error: integer value out of range\nError: failed to set 'a' property in object"},
    {"inner_array_error_reaches_object", "{\"a\": [1 2]}", false,
     "Error: unexpected '2' after value in array contents, got '2]}'\n"
     "Error: unexpected '2' after value in object contents, got '2]}'"},
};

// The fixture holds no state; it only ties the rows of kCases to the test below.
class JsonParseCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(JsonParseCases, OutcomeAndMessages) {
  const ParseCase &c = GetParam();
  JsonOutcome got = json_outcome(c.text);
  EXPECT_EQ(got.ok, c.ok);
  // The whole text is compared, so an extra, missing or reordered error line fails the row as much
  // as a changed word.
  EXPECT_EQ(got.value, c.expected);
}

// The row's name becomes part of the test's name. GoogleTest wants these unique and made of
// letters, digits and underscores, so new rows must keep to that.
INSTANTIATE_TEST_SUITE_P(Grammar, JsonParseCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ParseCase> &info) { return info.param.name; });

// The canonical form shows such numbers as negative; this test shows that the unsigned get still
// returns the number as written.
TEST(JsonParse, LargeUnsignedKeepsItsBitPattern) {
  UTString error;
  JsonPtr root(json_parse_text("{\"v\": 18446744073709551615, \"w\": 9223372036854775808}", error));
  // Stops the test here on failure, since the gets below need a tree.
  ASSERT_TRUE(root);
  uint64_t u = 0;
  int64_t i = 0;
  EXPECT_TRUE(json_object_get_u64(root.get(), "v", &u));
  EXPECT_EQ(u, UINT64_MAX);
  EXPECT_TRUE(json_object_get_i64(root.get(), "w", &i));
  // 9223372036854775808 is 2^63, whose bit pattern read as signed is the smallest 64-bit integer.
  EXPECT_EQ(i, INT64_MIN);
}

TEST(JsonParse, SuccessClearsAStaleError) {
  UTString error("left over");
  // The string already holds text, so a null result afterwards proves that the parse reset it. A
  // caller may thus reuse one error string over several parses.
  JsonPtr root(json_parse_text("[]", error));
  EXPECT_TRUE(root);
  EXPECT_TRUE(error.isNull());
}

// A long rest is quoted only in part, once per failing level: the text stays small however deep.
TEST(JsonParse, GotQuotesABoundedExcerpt) {
  std::string tail(1000, 'z');
  JsonOutcome got = json_outcome("[" + tail);
  EXPECT_FALSE(got.ok);
  // The excerpt stops after 64 bytes and "..." marks the cut. The enclosing array adds no line of
  // its own.
  EXPECT_EQ(got.value,
            "Error: unexpected character 'z', expected a value, got: '" + std::string(64, 'z') + "...'");

  std::string deep;
  for (int i = 0; i < 200; i++)
    deep += "{\"k\": [1 ";
  deep += std::string(100000, 'x');
  got = json_outcome(deep);
  EXPECT_FALSE(got.ok);
  // The bound is 60000 bytes, less than the 100000 x's alone, so quoting the rest in full even
  // once would break it.
  EXPECT_LT(got.value.size(), 200u * 300u);
}

// Repeats whole strings, so an opener may be longer than one byte. With the defaults nested(2)
// gives "[[]]", where the empty inner array counts as a level.
std::string nested(int levels, const char *open = "[", const char *close = "]") {
  std::string text;
  for (int i = 0; i < levels; i++)
    text += open;
  for (int i = 0; i < levels; i++)
    text += close;
  return text;
}

TEST(JsonParse, NestingUpToTheLimit) {
  EXPECT_TRUE(json_outcome(nested(json_max_depth)).ok);
  std::string objects;
  for (int i = 0; i < json_max_depth; i++)
    objects += "{\"a\":";
  // The innermost value is a number, which is not a level, so exactly json_max_depth objects are
  // open at once.
  objects += "1" + std::string(json_max_depth, '}');
  EXPECT_TRUE(json_outcome(objects).ok);
}

TEST(JsonParse, NestingPastTheLimitGivesOneLine) {
  const char *line = "Error: nesting deeper than 256 levels";
  // One level too many. Equality with a single line also shows that the 256 enclosing levels add
  // nothing while the failure passes up through them.
  EXPECT_EQ(json_outcome(nested(json_max_depth + 1)).value, line);
  std::string mixed;
  // The <= gives 257 openers, arrays at even steps and objects at odd ones, so both kinds count
  // towards one shared limit. Nothing is closed, yet the depth is reported and not the end of
  // input.
  for (int i = 0; i <= json_max_depth; i++)
    mixed += i % 2 ? "{\"m\": " : "[";
  EXPECT_EQ(json_outcome(mixed).value, line);
}

// A million open brackets on a small stack: the parse stops at the limit instead of descending.
TEST(JsonParse, MillionOpenBracketsOnASmallStack) {
  // Carries the input to the thread and the result back. It lives on this test's stack, which is
  // enough because the thread is joined before the test returns.
  struct Run {
    std::string text = std::string(1000000, '[');
    // Starts as a success, so a thread that stored no outcome would fail the checks at the end.
    JsonOutcome outcome{true, ""};
  } run;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 1 MiB, set before pthread_create because the size is taken from the attributes when the thread
  // starts.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 1 << 20), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void *arg) -> void * {
                  Run *r = static_cast<Run *>(arg);
                  r->outcome = json_outcome(r->text);
                  return nullptr;
                },
                &run),
            0);
  // The outcome may be read only after this join; until then the other thread may still be writing
  // it.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_FALSE(run.outcome.ok);
  EXPECT_EQ(run.outcome.value, "Error: nesting deeper than 256 levels");
}

}  // namespace
