#include "util/ut_pp_eval.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "util/ut_config_fixture.h"

namespace {

// Macros from a map; records every name asked for and every function called.
class FakeClient : public ut_simple_integer_evaluator_client_interface {
public:
  std::map<std::string, std::string> macros;
  std::vector<std::string> asked;
  std::vector<std::string> calls;

  const char *value_of(const char *name, bool skip) override {
    asked.push_back(name);
    auto it = macros.find(name);
    if (it == macros.end()) {
      if (!skip)
        gen_error("macro not defined(%s) ...", name);
      return nullptr;
    }
    return it->second.c_str();
  }
  int64_t call(const char *name, int count, const char *const *args, bool skip) override {
    std::string text = std::string(name) + "(" + std::to_string(count) + (skip ? ",skip" : "");
    for (int i = 0; i < count; ++i)
      text += std::string(",") + args[i];
    calls.push_back(text + ")");
    return count;
  }
};

TEST(IntegerEvaluator, Values) {
  struct Case {
    const char *text;
    int64_t value;
  } cases[] = {
      {"2 + 3 * 4", 14},  {"-1 > 0", 1},      // unsigned comparison
      {"!0 == 1", 1},     {"10 - 3 - 2", 9},  // equal precedence groups from the right
      {"8 >> 1 >> 1", 8}, {"1 << 2 << 3", 65536},
      {"4K", 4096},       {"1G", 1073741824},
      {"0x10 | 1", 17},   {"(1 + 2) * 3", 9},
      {"1 ? 5 : 6", 5},   {"0 ? 5 : 6", 6},
      {"3 , 4", 4},       {"5 >= 5 && 4 < 5 && 5 != 4 && 5 <= 4 == 0", 1},
      {"1 << 65", 2},                     // shifts count modulo 64
      {"-2 * 3", -6},     {"N + 1", 17},  // N is a number
      {"E * 2", 12},                      // E is an expression
      {"EMPTY + 3", 3},
  };
  for (const Case &c : cases) {
    FakeClient client;
    client.macros = {{"N", "16"}, {"E", "2 + 4"}, {"EMPTY", ""}};
    ut_simple_integer_evaluator eval(&client);
    MessageCapture messages;
    EXPECT_EQ(c.value, eval.evaluate(c.text, false)) << c.text;
    EXPECT_EQ("", messages.joined()) << c.text;
  }
}

TEST(IntegerEvaluator, SkippedOperandsAskNothing) {
  struct Case {
    const char *text;
    int64_t value;
    const char *messages;
  } cases[] = {
      {"0 ? X : 5", 5, ""},
      {"1 ? 5 : X", 5, ""},
      {"1 || X", 1, ""},
      {"0 && X", 0, ""},
      {"1 && X", 0, "e: macro not defined(X) ...\n"},
  };
  for (const Case &c : cases) {
    FakeClient client;
    ut_simple_integer_evaluator eval(&client);
    MessageCapture messages;
    EXPECT_EQ(c.value, eval.evaluate(c.text, false)) << c.text;
    EXPECT_EQ(c.messages, messages.joined()) << c.text;
    bool askedX = !client.asked.empty();
    EXPECT_EQ(*c.messages != 0, askedX) << c.text;
  }
}

TEST(IntegerEvaluator, FunctionCallsPassTheirArgumentsAsTexts) {
  FakeClient client;
  ut_simple_integer_evaluator eval(&client);
  MessageCapture messages;
  EXPECT_EQ(3, eval.evaluate("f(name, \"a b\" 0x10)", false));
  EXPECT_EQ(0, eval.evaluate("g()", false));
  EXPECT_EQ(0, eval.evaluate("0 && h(x)", false));
  EXPECT_EQ(12, eval.evaluate("t(1,2,3,4,5,6,7,8,9,10,11,12)", false));
  EXPECT_EQ(0, eval.evaluate("t(1,2,3,4,5,6,7,8,9,10,11,12,13)", false));
  ASSERT_EQ(4u, client.calls.size());
  EXPECT_EQ("f(3,name,a b,16)", client.calls[0]);
  EXPECT_EQ("g(0)", client.calls[1]);
  EXPECT_EQ("h(1,skip,x)", client.calls[2]);  // calls are made in skip mode too
  EXPECT_EQ("e: parse error: too many arguments\n"
            "e: parse error: near: \"t(1,2,3,4,5,6,7,8,9,10,11,12,13)\"\n",
            messages.joined());
}

TEST(IntegerEvaluator, ErrorsReportAndYieldZero) {
  struct Case {
    const char *text;
    int64_t value;
    const char *messages;
  } cases[] = {
      {"1 2", 0, "e: parse error: near: \"1 2\"\n"},
      {"4k", 0, "e: parse error: near: \"4k\"\n"},
      {"A", 0, "e: parse error: infinite recursion\ne: parse error: near: \"A + 1\"\n"},
      {"3 + )", 3, "e: parse error: near: \" )\"\n"},  // the failing right operand is 0
  };
  for (const Case &c : cases) {
    FakeClient client;
    client.macros = {{"A", "A + 1"}};
    ut_simple_integer_evaluator eval(&client);
    MessageCapture messages;
    EXPECT_EQ(c.value, eval.evaluate(c.text, false)) << c.text;
    EXPECT_EQ(c.messages, messages.joined()) << c.text;
  }
}

TEST(IntegerEvaluator, DeepNestingEndsWithOneMessage) {
  for (const char *unit : {"(", "-", "!", "1+"}) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
      text += unit;
    FakeClient client;
    ut_simple_integer_evaluator eval(&client);
    MessageCapture messages;
    EXPECT_EQ(0, eval.evaluate(text.c_str(), false)) << unit;
    ASSERT_EQ(1u, messages.lines().size()) << unit;
    EXPECT_EQ(0u, messages.lines()[0].find("e: parse error: near: \"")) << unit;
  }
  // 256 levels are fine.
  FakeClient client;
  ut_simple_integer_evaluator eval(&client);
  std::string text = std::string(255, '(') + "7" + std::string(255, ')');
  EXPECT_EQ(7, eval.evaluate(text.c_str(), false));
}

}  // namespace
