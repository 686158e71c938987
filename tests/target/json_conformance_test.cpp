// Conformance table in the test-suite style: y_ texts are valid JSON, n_ invalid, i_ left to the
// implementation. Each row gives our verdict and value; python3's json.loads reads every text too.
// Where the row names no rule, both readers must agree; where it names one, they must differ, so
// the list of differences below is complete and exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_test_support.h"

namespace {

// Rules where our language departs from python's reading of standard JSON.
const char *const kFraction = "numbers are integers: a fraction or exponent is not read";
// This holds only once the outermost value is complete: "1 2" reads as 1. Inside an array or
// object the next byte still matters, so "[1x]" carries no rule and both readers refuse it.
const char *const kTrailing = "text after the value is ignored";
// The zeros add nothing to the value: "007" reads as 7, "-01" as -1 and "[00]" as [0]. Python
// refuses all of them.
const char *const kLeadingZero = "leading zeros are allowed";
// The accepted span runs from -2^63 up to 2^64-1. One step past either end fails the parse instead
// of wrapping, while python's integers have no bound and read the same digits.
const char *const kRange = "integers must fit 64 bits";
// The tree keeps one signed 64-bit field and json_canon prints it as signed. So 2^63, written
// 9223372036854775808, comes out as -9223372036854775808, and 2^64-1 comes out as -1.
const char *const kUnsigned = "integers above 2^63-1 are kept as their 64-bit pattern";
// Here python is the looser reader: json.loads takes NaN, Infinity and -Infinity by default. The
// rows are therefore n_ cases that fail with us and still name a rule.
const char *const kNaN = "no NaN or Infinity";
// Python's default strict mode refuses raw bytes below 0x20 inside strings. 0x7F is not one of
// them, so y_string_del_raw names no rule.
const char *const kControl = "control bytes are allowed raw in strings";
const char *const kWide = "\\u keeps the low 8 bits of its value";
const char *const kNulEscape = "\\u0000 adds nothing";
// Only the backslash is dropped and the following bytes stay plain text: "\x41" reads as x41, not
// as A. The capital U of "\U0041" falls under this too.
const char *const kEscape = "an unknown escape stands for its letter";
const char *const kShortU = "\\u with fewer than four hex digits is the letter u";
// 256 open arrays pass and 257 fail. The 300 unclosed brackets of n_nesting_unclosed_deep name no
// rule, because python refuses that text as well, if for another reason.
const char *const kDepth = "nesting is bounded at 256 levels";

// One row serves both tests. The first checks ok and value against our parser; the second uses
// text and rule and works out our outcome afresh. Rows are filled by position, so the order of the
// fields matters.
struct Case {
  // Printed when a row fails. The y_, n_ and i_ prefixes are for the reader alone: no code looks
  // at them, and they need not match ok.
  const char *name;
  // Must hold no zero byte. json_outcome hands the text over as a C string, which would end there,
  // while python_json_read sends every byte.
  std::string text;
  // The verdict of our parser, not that of the standard: n_number_leading_zero is true here and
  // y_number_fraction_in_array is false.
  bool ok;
  // May also be null when ok is true, for trees too long to spell out such as 256 nested arrays.
  // The first test then checks the verdict alone, and the second still compares the whole tree
  // with python's.
  const char *value;  // our canonical tree when ok
  const char *rule;   // null: python3 agrees
};

// The innermost array is empty, so the argument equals the nesting depth: deep(2) is "[[]]". The
// count must not be negative, since it is converted to an unsigned length.
std::string deep(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Built once, on the first call, and returned by reference. The order stays fixed, which lets the
// python test pair results with rows by index.
const std::vector<Case> &cases() {
  // Some texts are split into two literals, such as "\xa0" and "1". A hex escape takes in every
  // hex digit after it, so "\xa01" would be one escape too large for a byte. Keep the split
  // wherever a digit or a letter from a to f follows a \x byte.
  static const std::vector<Case> table = {
      // Numbers.
      {"y_number_zero", "0", true, "0", nullptr},
      {"y_number_minus_zero", "-0", true, "0", nullptr},
      {"y_number_small", "[123]", true, "[123]", nullptr},
      {"y_number_negative", "[-42]", true, "[-42]", nullptr},
      {"y_number_int64_max", "9223372036854775807", true, "9223372036854775807", nullptr},
      {"y_number_int64_min", "-9223372036854775808", true, "-9223372036854775808", nullptr},
      {"y_number_in_object", "{\"n\":17}", true, "{\"n\":17}", nullptr},
      {"i_number_int64_max_plus_1", "9223372036854775808", true, "-9223372036854775808", kUnsigned},
      {"i_number_uint64_max", "18446744073709551615", true, "-1", kUnsigned},
      {"i_number_uint64_max_plus_1", "18446744073709551616", false, nullptr, kRange},
      {"i_number_int64_min_minus_1", "-9223372036854775809", false, nullptr, kRange},
      {"i_number_huge", "[100000000000000000000000000000]", false, nullptr, kRange},
      {"y_number_fraction", "1.5", true, "1", kFraction},
      {"y_number_fraction_in_array", "[1.5]", false, nullptr, kFraction},
      {"y_number_exponent", "1e5", true, "1", kFraction},
      {"y_number_exponent_plus", "[1E+2]", false, nullptr, kFraction},
      {"y_number_negative_fraction", "-0.25", true, "0", kFraction},
      {"y_number_fraction_exponent", "[2.5e-3]", false, nullptr, kFraction},
      {"n_number_leading_zero", "01", true, "1", kLeadingZero},
      {"n_number_leading_zeros", "007", true, "7", kLeadingZero},
      {"n_number_double_zero", "[00]", true, "[0]", kLeadingZero},
      {"n_number_minus_leading_zero", "-01", true, "-1", kLeadingZero},
      {"n_number_plus", "+1", false, nullptr, nullptr},
      {"n_number_minus_alone", "-", false, nullptr, nullptr},
      {"n_number_minus_space", "[- 1]", false, nullptr, nullptr},
      {"n_number_minus_in_array", "[-]", false, nullptr, nullptr},
      {"n_number_dot_first", ".5", false, nullptr, nullptr},
      {"n_number_dot_last", "2.", true, "2", kTrailing},
      {"n_number_hex", "0x10", true, "0", kTrailing},
      {"n_number_underscore", "1_000", true, "1", kTrailing},
      {"n_number_nan", "NaN", false, nullptr, kNaN},
      {"n_number_infinity", "[Infinity]", false, nullptr, kNaN},
      {"n_number_minus_infinity", "-Infinity", false, nullptr, kNaN},
      {"n_number_dot_in_array", "[.1]", false, nullptr, nullptr},
      {"n_number_letter", "[1x]", false, nullptr, nullptr},
      // Strings: plain bytes, escapes.
      {"y_string_empty", "\"\"", true, "\"\"", nullptr},
      {"y_string_ascii", "\"hello, world\"", true, "\"hello, world\"", nullptr},
      {"y_string_space_only", "\" \"", true, "\" \"", nullptr},
      {"y_string_brackets", "\"[{}],:\"", true, "\"[{}],:\"", nullptr},
      {"y_string_del_raw", "\"\x7f\"", true, "\"\\x7F\"", nullptr},
      {"y_string_escape_quote", "\"\\\"\"", true, "\"\\x22\"", nullptr},
      {"y_string_escape_backslash", "\"\\\\\"", true, "\"\\x5C\"", nullptr},
      {"y_string_escape_slash", "\"\\/\"", true, "\"/\"", nullptr},
      {"y_string_escape_b", "\"\\b\"", true, "\"\\x08\"", nullptr},
      {"y_string_escape_f", "\"\\f\"", true, "\"\\x0C\"", nullptr},
      {"y_string_escape_n", "\"\\n\"", true, "\"\\x0A\"", nullptr},
      {"y_string_escape_r", "\"\\r\"", true, "\"\\x0D\"", nullptr},
      {"y_string_escape_t", "\"\\t\"", true, "\"\\x09\"", nullptr},
      {"y_string_escape_all_short", "\"a\\tb\\nc\\\\d\"", true, "\"a\\x09b\\x0Ac\\x5Cd\"", nullptr},
      {"y_string_u0041", "\"\\u0041\"", true, "\"A\"", nullptr},
      {"y_string_u_upper_hex", "\"\\u004A\\u00C9\"", true, "\"J\\xC9\"", nullptr},
      {"y_string_u_lower_hex", "\"\\u00e9\"", true, "\"\\xE9\"", nullptr},
      {"y_string_u00ff", "\"\\u00ff\"", true, "\"\\xFF\"", nullptr},
      {"y_string_u0001", "\"\\u0001\"", true, "\"\\x01\"", nullptr},
      {"y_string_u001f", "\"\\u001f\"", true, "\"\\x1F\"", nullptr},
      {"y_string_u_quote", "\"\\u0022\"", true, "\"\\x22\"", nullptr},
      {"y_string_u_backslash", "\"\\u005c\"", true, "\"\\x5C\"", nullptr},
      {"y_string_u_then_digits", "\"\\u00411\"", true, "\"A1\"", nullptr},
      {"y_string_u0000", "\"a\\u0000b\"", true, "\"ab\"", kNulEscape},
      {"y_string_u0100", "\"\\u0100\"", true, "\"\"", kWide},
      {"y_string_u20ac", "\"\\u20ac\"", true, "\"\\xAC\"", kWide},
      {"y_string_u_surrogate_pair", "\"\\ud834\\udd1e\"", true, "\"4\\x1E\"", kWide},
      {"i_string_u_lone_surrogate", "\"\\ud800\"", true, "\"\"", kWide},
      {"y_string_u_ffff", "\"\\uffff\"", true, "\"\\xFF\"", kWide},
      {"n_string_escape_x", "\"\\x41\"", true, "\"x41\"", kEscape},
      {"n_string_escape_apostrophe", "\"\\'\"", true, "\"'\"", kEscape},
      {"n_string_escape_a", "\"\\a\"", true, "\"a\"", kEscape},
      {"n_string_escape_upper_u", "\"\\U0041\"", true, "\"U0041\"", kEscape},
      {"n_string_escape_zero", "\"\\0\"", true, "\"0\"", kEscape},
      {"n_string_escape_high_byte", "\"\\\xe9\"", true, "\"\\xE9\"", kEscape},
      {"n_string_u_short", "\"\\u12\"", true, "\"u12\"", kShortU},
      {"n_string_u_not_hex", "\"\\uGGGG\"", true, "\"uGGGG\"", kShortU},
      {"n_string_u_three_digits", "\"\\u004\"", true, "\"u004\"", kShortU},
      {"n_string_u_at_end", "\"\\u\"", true, "\"u\"", kShortU},
      {"n_string_unterminated", "\"abc", false, nullptr, nullptr},
      {"n_string_unterminated_escape", "\"abc\\\"", false, nullptr, nullptr},
      {"n_string_backslash_last", "\"\\", false, nullptr, nullptr},
      {"n_string_quote_only", "\"", false, nullptr, nullptr},
      {"n_string_single_quotes", "'abc'", false, nullptr, nullptr},
      {"n_string_unquoted", "abc", false, nullptr, nullptr},
      // Control and UTF-8 bytes (the text is read as Latin-1 on both sides).
      {"n_string_raw_tab", "\"a\tb\"", true, "\"a\\x09b\"", kControl},
      {"n_string_raw_newline", "\"a\nb\"", true, "\"a\\x0Ab\"", kControl},
      {"n_string_raw_cr", "\"\r\"", true, "\"\\x0D\"", kControl},
      {"n_string_raw_01", "\"\x01\"", true, "\"\\x01\"", kControl},
      {"n_string_raw_1f", "[\"\x1f\"]", true, "[\"\\x1F\"]", kControl},
      {"n_string_raw_control_in_name", "{\"\x02\":1}", true, "{\"\\x02\":1}", kControl},
      {"y_string_utf8_two_bytes", "\"\xc3\xa9\"", true, "\"\\xC3\\xA9\"", nullptr},
      {"y_string_utf8_three_bytes", "\"\xe2\x82\xac\"", true, "\"\\xE2\\x82\\xAC\"", nullptr},
      {"y_string_utf8_four_bytes", "\"\xf0\x9d\x84\x9e\"", true, "\"\\xF0\\x9D\\x84\\x9E\"", nullptr},
      {"y_string_utf8_in_name", "{\"\xc3\xa9t\xc3\xa9\":1}", true, "{\"\\xC3\\xA9t\\xC3\\xA9\":1}", nullptr},
      {"i_string_invalid_utf8", "\"\xff\xfe\"", true, "\"\\xFF\\xFE\"", nullptr},
      {"i_string_lone_continuation", "\"\x80\"", true, "\"\\x80\"", nullptr},
      {"i_string_overlong", "\"\xc0\xaf\"", true, "\"\\xC0\\xAF\"", nullptr},
      {"i_string_latin1_byte", "[\"caf\xe9\"]", true, "[\"caf\\xE9\"]", nullptr},
      {"n_structure_utf8_bom",
       "\xef\xbb\xbf"
       "1",
       false, nullptr, nullptr},
      {"n_structure_high_byte_outside", "\xe9", false, nullptr, nullptr},
      // Blanks.
      {"y_blanks_around", " \t\r\n1\n\r\t ", true, "1", nullptr},
      {"y_blanks_in_array", "[ 1 ,\t2 ,\r\n3 ]", true, "[1,2,3]", nullptr},
      {"y_blanks_in_object", "{ \"a\" \t: \n1 , \"b\":2 }", true, "{\"a\":1,\"b\":2}", nullptr},
      {"y_blanks_empty_array", "[ ]", true, "[]", nullptr},
      {"y_blanks_empty_object", "{\n}", true, "{}", nullptr},
      {"n_blanks_only", " \n ", false, nullptr, nullptr},
      {"n_empty", "", false, nullptr, nullptr},
      {"n_blank_form_feed", "\f1", false, nullptr, nullptr},
      {"n_blank_vertical_tab", "[\v1]", false, nullptr, nullptr},
      {"n_blank_nbsp",
       "\xa0"
       "1",
       false, nullptr, nullptr},
      {"n_blank_form_feed_in_array", "[1\f]", false, nullptr, nullptr},
      // Words.
      {"y_word_true", "true", true, "true", nullptr},
      {"y_word_false", "[false]", true, "[false]", nullptr},
      {"y_word_null", "null", true, "null", nullptr},
      {"y_words_in_object", "{\"t\":true,\"f\":false,\"n\":null}", true,
       "{\"t\":true,\"f\":false,\"n\":null}", nullptr},
      {"n_word_capital", "True", false, nullptr, nullptr},
      {"n_word_short", "tru", false, nullptr, nullptr},
      {"n_word_null_short", "[nul]", false, nullptr, nullptr},
      {"n_word_mixed_case", "nulL", false, nullptr, nullptr},
      {"n_word_glued", "truex", true, "true", kTrailing},
      {"n_word_glued_in_array", "[truex]", false, nullptr, nullptr},
      {"n_word_undefined", "undefined", false, nullptr, nullptr},
      // Arrays.
      {"y_array_empty", "[]", true, "[]", nullptr},
      {"y_array_mixed", "[1,\"a\",true,null,[],{}]", true, "[1,\"a\",true,null,[],{}]", nullptr},
      {"y_array_nested", "[[1],[2,[3]]]", true, "[[1],[2,[3]]]", nullptr},
      {"n_array_unclosed", "[1,2", false, nullptr, nullptr},
      {"n_array_open_only", "[", false, nullptr, nullptr},
      {"n_array_trailing_comma", "[1,]", false, nullptr, nullptr},
      {"n_array_leading_comma", "[,1]", false, nullptr, nullptr},
      {"n_array_double_comma", "[1,,2]", false, nullptr, nullptr},
      {"n_array_no_comma", "[1 2]", false, nullptr, nullptr},
      {"n_array_colon", "[1:2]", false, nullptr, nullptr},
      {"n_array_close_only", "]", false, nullptr, nullptr},
      {"n_array_wrong_close", "[1}", false, nullptr, nullptr},
      {"n_array_strings_glued", "[\"a\"\"b\"]", false, nullptr, nullptr},
      // Objects.
      {"y_object_empty", "{}", true, "{}", nullptr},
      {"y_object_members", "{\"a\":1,\"b\":[2]}", true, "{\"a\":1,\"b\":[2]}", nullptr},
      {"y_object_empty_name", "{\"\":0}", true, "{\"\":0}", nullptr},
      {"y_object_duplicate_name", "{\"a\":1,\"a\":2}", true, "{\"a\":2}", nullptr},
      {"y_object_duplicate_keeps_place", "{\"a\":1,\"b\":2,\"a\":3}", true, "{\"a\":3,\"b\":2}", nullptr},
      {"y_object_escaped_name", "{\"\\u0041\\n\":1}", true, "{\"A\\x0A\":1}", nullptr},
      {"y_object_nested", "{\"a\":{\"b\":{\"c\":null}}}", true, "{\"a\":{\"b\":{\"c\":null}}}", nullptr},
      {"n_object_unquoted_name", "{a:1}", false, nullptr, nullptr},
      {"n_object_number_name", "{1:2}", false, nullptr, nullptr},
      {"n_object_single_quoted_name", "{'a':1}", false, nullptr, nullptr},
      {"n_object_no_colon", "{\"a\" 1}", false, nullptr, nullptr},
      {"n_object_no_value", "{\"a\":}", false, nullptr, nullptr},
      {"n_object_name_only", "{\"a\"}", false, nullptr, nullptr},
      {"n_object_trailing_comma", "{\"a\":1,}", false, nullptr, nullptr},
      {"n_object_leading_comma", "{,\"a\":1}", false, nullptr, nullptr},
      {"n_object_no_comma", "{\"a\":1 \"b\":2}", false, nullptr, nullptr},
      {"n_object_unclosed", "{\"a\":1", false, nullptr, nullptr},
      {"n_object_unclosed_name", "{\"a", false, nullptr, nullptr},
      {"n_object_value_fails", "{\"a\":x}", false, nullptr, nullptr},
      {"n_object_double_colon", "{\"a\"::1}", false, nullptr, nullptr},
      // Nesting.
      {"y_nesting_256_arrays", deep(256), true, nullptr, nullptr},
      {"y_nesting_100_objects",
       [] {
         std::string s;
         // 100 levels stay well under the limit of 256, so this row tests deep objects and not the
         // bound.
         for (int i = 0; i < 100; i++)
           s += "{\"k\":";
         // The 0 is the value of the innermost "k", without which the text would be invalid. The
         // number of closing braces must match the loop count above.
         return s + "0" + std::string(100, '}');
       }(),
       true, nullptr, nullptr},
      {"i_nesting_257_arrays", deep(257), false, nullptr, kDepth},
      {"i_nesting_500_arrays", deep(500), false, nullptr, kDepth},
      {"n_nesting_unclosed_deep", std::string(300, '['), false, nullptr, nullptr},
      // Text after the value.
      {"n_trailing_second_value", "1 2", true, "1", kTrailing},
      {"n_trailing_after_array", "[1] x", true, "[1]", kTrailing},
      {"n_trailing_after_object", "{}garbage", true, "{}", kTrailing},
      {"n_trailing_close", "[1]]", true, "[1]", kTrailing},
      {"n_trailing_comma", "\"a\",", true, "\"a\"", kTrailing},
      {"n_trailing_comment", "null // note", true, "null", kTrailing},
      {"n_trailing_nul_word", "0null", true, "0", kTrailing},
      {"n_leading_comment", "/* x */ 1", false, nullptr, nullptr},
  };
  return table;
}

// Checks the table against our parser alone, without python, so a failure here points at our
// reader or at the row.
TEST(JsonConformance, OurVerdictsAndValues) {
  for (const Case &c : cases()) {
    // Adds the row's name to each failure in this pass, including those raised by the checks
    // inside json_outcome.
    SCOPED_TRACE(c.name);
    JsonOutcome ours = json_outcome(c.text);
    // On a mismatch the message shows the tree that was read or the error text, whichever the
    // parse gave.
    EXPECT_EQ(ours.ok, c.ok) << ours.value;
    // A std::string must not be compared with a null pointer, so rows without a value stop at the
    // verdict. Error texts are not compared here; the table in json_parse_test.cpp covers them.
    if (c.ok && c.value) {
      EXPECT_EQ(ours.value, c.value);
    }
  }
}

// Holds the rule column to account in both directions: a difference without a rule fails, and so
// does a rule without a difference.
TEST(JsonConformance, PythonAgreesExceptWhereARuleDiffers) {
  std::vector<std::string> texts;
  for (const Case &c : cases())
    texts.push_back(c.text);
  // All texts go to one python process. The result has one entry per text even if python printed
  // fewer lines: the helper reports the shortfall and pads the list, so python[i] below stays
  // within bounds.
  std::vector<std::string> python = python_json_read(texts);
  for (size_t i = 0; i < texts.size(); i++) {
    const Case &c = cases()[i];
    JsonOutcome ours = json_outcome(c.text);
    // Every failure becomes the one word python_json_read gives for a refused text, so the wording
    // of our messages plays no part. No tree can look like it, because strings keep their quotes
    // in the canonical form.
    std::string mine = ours.ok ? ours.value : "error";
    if (c.rule) {
      // For "1.5" our side is "1" and python must give something else. If the two readers ever
      // come to agree on a row, this fails until the rule is taken off.
      EXPECT_NE(python[i], mine) << c.name << ": the rule \"" << c.rule << "\" does not differ";
    } else {
      // Equality covers both outcomes: two equal trees, or "error" on both sides.
      EXPECT_EQ(python[i], mine) << c.name;
    }
  }
}

}  // namespace
