/*
 * Runs a directive preprocessor created with '%' as its marker and checks the macros, messages and
 * pending includes it leaves behind. Lines go in one at a time: a directive changes the object's
 * state, and later calls to is_skipping, lookup or include_name read it back. Messages are
 * gathered by a MessageCapture that lives in the test's scope and are compared as one joined text.
 * Path substitution and ut_replace_all are tested separately, since they hand back heap strings
 * that the caller must free.
 */
#include "util/ut_pp_preprocessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "general/gen_core.h"
#include "util/ut_config_fixture.h"
#include "util/ut_pp_lex.h"

namespace {

// Takes ownership of a heap string: the text is copied first and the original then released, so a
// result can be compared inside one expectation without leaking. A null result shows up as
// "(null)" instead of crashing the std::string constructor.
std::string take(char *s) {
  std::string text = s ? s : "(null)";
  gen_free_fn(s);
  return text;
}

struct Preprocessor {
  // Declared before pp because pp is given its address. Members are destroyed in reverse order, so
  // the table outlives the preprocessor that points to it.
  ut_macro_table predefined;
  std::unique_ptr<simple_preprocessor> pp{simple_preprocessor::create('%', &predefined, nullptr)};

  // Runs the lines; returns, per line, "skip" or "take" for plain lines, "ok"/"bad" for directives.
  std::string run(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &line : lines) {
      // An empty line is legal here: for a std::string, index 0 of an empty text yields the NUL
      // character, so the line counts as plain text.
      if (line[0] == '%')
        out += pp->process_directive(line.c_str()) ? "ok " : "bad ";
      else
        out += pp->is_skipping() ? "skip " : "take ";
    }
    return out;
  }
};

TEST(Preprocessor, Conditionals) {
  struct Case {
    std::vector<std::string> lines;
    const char *expected;
    const char *messages;
  } cases[] = {
      {{"%if 0", "a", "%elif 1", "b", "%else", "c", "%endif", "d"}, "ok skip ok take ok skip ok take ", ""},
      // After a taken branch an elif is evaluated in skip mode: its undefined name is not reported.
      {{"%if 1", "%elif UNDEFINED", "a", "%endif"}, "ok ok skip ok ", ""},
      {{"%if 0", "%if 1", "a", "%endif", "%endif"}, "ok ok skip ok ok ", ""},
      {{"%if 1", "%else", "%else", "a", "%endif"}, "ok ok ok skip ok ", "e: unexpected directive: else\n"},
      {{"%ifdef X", "a", "%endif", "%ifdef P", "b", "%endif"}, "ok skip ok ok take ok ", ""},
      {{"%ifdef P junk", "a", "%endif"}, "ok take ok ", "e: Unexpected token(s): junk\n\n"},
      {{"%elif 1", "%else", "%endif"},
       "ok ok ok ",
       "e: unexpected directive: elif\ne: unexpected directive: else\ne: unexpected directive: endif\n"},
      {{"%bogus", "x"}, "bad take ", "e: illegal directive: \"%bogus\"\n"},
  };
  for (const Case &c : cases) {
    // A fresh object for each case keeps an unbalanced conditional or a stray definition from
    // leaking into the next one.
    Preprocessor p;
    // Goes into the shared table after pp was created, so the %ifdef P cases also show that pp
    // sees later additions to that table. X is defined nowhere, which makes %ifdef X skip.
    p.predefined.define("P", "1");
    MessageCapture messages;
    EXPECT_EQ(c.expected, p.run(c.lines)) << c.lines[0];
    EXPECT_EQ(c.messages, messages.joined()) << c.lines[0];
  }
}

TEST(Preprocessor, DefinitionsAndMessages) {
  Preprocessor p;
  MessageCapture messages;
  // The trailing comment is cut from X's value, and %eval stores its result as hexadecimal text,
  // so 10+6 is kept as "0x10". Inside %if 0 both the definition of Y and the %info are ignored.
  p.run({"%define X 5 # five", "%eval N 10+6", "%define EMPTY", "%undef EMPTY", "%if 0", "%define Y 1",
         "%info hidden", "%endif", "%info hello", "%warning careful", "%error broken"});
  EXPECT_STREQ("5", p.pp->lookup("X", false));
  EXPECT_STREQ("0x10", p.pp->lookup("N", false));
  EXPECT_EQ(nullptr, p.pp->lookup("EMPTY", false));
  EXPECT_EQ(nullptr, p.pp->lookup("Y", false));
  EXPECT_EQ("i:  hello\nw:  careful\ne:  broken\n", messages.joined());
  // Dropping the earlier messages lets the next check see just what lookup reports. With true as
  // second argument a missing name is reported; the lookups above pass false and stay silent.
  messages.clear();
  EXPECT_EQ(nullptr, p.pp->lookup("Z", true));
  EXPECT_EQ("e: macro not defined(Z) ...\n", messages.joined());
}

TEST(Preprocessor, Includes) {
  struct Case {
    const char *line;
    bool ok, pending, many;
    const char *name;
  } cases[] = {
      {"%include \"a.cfg\"", true, true, false, "a.cfg"},
      {"%include <b.cfg>", true, true, false, "b.cfg"},
      {"%include_many \"d/*.cfg\"", true, true, true, "d/*.cfg"},
      {"%include \"x\"", true, true, false, "x"},  // one character is a name
      {"%include \"\"", false, false, false, nullptr},
      {"%include a.cfg", false, false, false, nullptr},
      {"%include \"${__DIR__}/a.cfg\"", true, true, false, "/here/a.cfg"},
  };
  for (const Case &c : cases) {
    Preprocessor p;
    p.pp->define("__DIR__", "/here");
    MessageCapture messages;
    EXPECT_EQ(c.ok, p.pp->process_directive(c.line)) << c.line;
    EXPECT_EQ(c.pending, p.pp->include_pending()) << c.line;
    EXPECT_EQ(c.many, p.pp->include_is_many()) << c.line;
    // Refused lines carry a null name. Passing them on would compare against a name that was never
    // set by this line.
    if (c.name) {
      EXPECT_STREQ(c.name, p.pp->include_name()) << c.line;
    }
  }
}

TEST(Preprocessor, Functions) {
  struct Case {
    const char *expression;
    int64_t value;
    const char *messages;
  } cases[] = {
      {"defined(A)", 1, ""},
      {"defined(Q)", 0, ""},
      {"defined()", 0, "e: too many arguments defined\n"},
      {"definedtoval(N, 0x10)", 1, ""},
      {"defined_to_val(N, 17)", 0, ""},
      {"istrue(N) + is_true(ZERO)", 1, ""},
      {"notempty(A) + notempty(EMPTY)", 1, ""},
      {"streq(A, B)", 1, ""},
      {"streq(A, C, x)", 1, ""},
      {"streq(A, C)", 0, ""},  // C is undefined: compared as the text "C"
      {"streq(Q, x)", 0, "e: macro not defined(Q) ...\n"},
      {"0 && streq(Q, x)", 0, ""},
      {"streq(A)", 0, "e: too few arguments streq\n"},
      {"strpref(L, lo) + strprefix(L, ng)", 1, ""},
      {"nosuch(1)", 0, "e: unknown function: nosuch\n"},
      {"env(V) + eval_cmd(x)", 0, ""},
  };
  for (const Case &c : cases) {
    Preprocessor p;
    p.run(
        {"%define A x", "%define B x", "%define N 16", "%define ZERO 0", "%define EMPTY", "%define L long"});
    // Starts after the setup lines, so the comparison covers only messages caused by the
    // expression.
    MessageCapture messages;
    std::string line = std::string("%eval R ") + c.expression;
    // The return value is not looked at, because a failing expression still defines R: an unknown
    // function is reported and leaves "0x0".
    p.pp->process_directive(line.c_str());
    char expected[32];
    snprintf(expected, sizeof expected, "0x%llx", static_cast<unsigned long long>(c.value));
    EXPECT_STREQ(expected, p.pp->lookup("R", false)) << c.expression;
    EXPECT_EQ(c.messages, messages.joined()) << c.expression;
  }
}

TEST(Preprocessor, HooksSupplyVariablesAndCommands) {
  // Static because the hooks are plain function pointers: a lambda converts to one only if it
  // captures nothing, and a static local can be used without capture.
  static int destroyed = 0;
  ut_pp_callbacks *callbacks = new ut_pp_callbacks(
      nullptr, [](void *) { ++destroyed; }, [](void *, const char *name) { return name[0] == 'V'; },
      [](void *, const char *) -> const char * { return "42"; },
      [](void *, const char *) { return static_cast<char *>(gen_memdup("7", 2)); }, nullptr, nullptr,
      nullptr);
  {
    ut_macro_table predefined;
    std::unique_ptr<simple_preprocessor> pp(simple_preprocessor::create('%', &predefined, callbacks));
    // The hooks give 42 for env and the text "7" for the command, and VAR exists because its name
    // starts with V. The sum is 42 + 7 + 1 = 50, which is 0x32.
    pp->process_directive("%eval R env(V) + eval_cmd(cmd) + defined(VAR)");
    EXPECT_STREQ("0x32", pp->lookup("R", false));
  }
  // The preprocessor is already gone at this point, and the callbacks record still belongs to the
  // test. Counting from zero ties the one destroy call to the delete below.
  destroyed = 0;
  delete callbacks;
  EXPECT_EQ(1, destroyed);
  // A null record answers with the defaults.
  EXPECT_FALSE(ut_pp_callbacks::has_var(nullptr, "x"));
  EXPECT_TRUE(ut_pp_callbacks::include_filter(nullptr, "a", "b", 1));
}

// Defined names are expanded repeatedly, so NAME gives "n${INNER}" and then "ni". Using NAME twice
// side by side is not recursion, and an undefined name stays in the text exactly as written.
TEST(Preprocessor, PathSubstitution) {
  Preprocessor p;
  p.pp->define("__DIR__", "/d");
  p.pp->define("NAME", "n${INNER}");
  p.pp->define("INNER", "i");
  p.pp->define("SELF", "<${SELF}>");
  p.pp->define("PING", "${PONG}");
  p.pp->define("PONG", "${PING}");
  MessageCapture messages;
  EXPECT_EQ("/d/x", take(p.pp->substitute_paths("${__DIR__}/x")));
  EXPECT_EQ("TALVO_DIR_WAS_USED_THIS_IS_BAD_DO_NOT_USE_THIS/a TALVO_DIR_WAS_USED_THIS_IS_BAD_DO_NOT_USE_THIS",
            take(p.pp->substitute_paths("${_TALVO_DIR}/a _TALVO_DIR")));
  EXPECT_EQ("MACRO_TALVO_DEFAULTS_DIR_WAS_USED_THIS_IS_BAD_DO_NOT_USE_THIS",
            take(p.pp->substitute_paths("${__TALVO_DEFAULTS_DIR__}")));
  EXPECT_EQ("ni-ni-${UNDEFINED}", take(p.pp->substitute_paths("${NAME}-${NAME}-${UNDEFINED}")));
  EXPECT_EQ("", messages.joined());
  // Self reference and a cycle end with one report each per occurrence met.
  EXPECT_EQ("<>", take(p.pp->substitute_paths("${SELF}")));
  EXPECT_EQ("e: macro recursion detected for: \"SELF\"\n", messages.joined());
  messages.clear();
  // PING leads to PONG and back to PING. The second visit is replaced by nothing, so the whole
  // text becomes empty, and the report names PING, the macro met again.
  EXPECT_EQ("", take(p.pp->substitute_paths("${PING}")));
  EXPECT_EQ("e: macro recursion detected for: \"PING\"\n", messages.joined());
}

TEST(Preprocessor, DoublingChainStopsAtTheBudget) {
  Preprocessor p;
  // Each level holds the next one twice, so full expansion of M0 would need 2^40 copies of M40's
  // ten characters. Only a limit on the output size can end this, since no macro contains itself.
  for (int i = 0; i < 40; ++i) {
    std::string name = "M" + std::to_string(i);
    std::string next = "${M" + std::to_string(i + 1) + "}";
    p.pp->define(name.c_str(), (next + next).c_str());
  }
  p.pp->define("M40", "0123456789");
  MessageCapture messages;
  std::string result = take(p.pp->substitute_paths("${M0}"));
  EXPECT_LE(result.size(), simple_preprocessor::kExpansionBudget);
  EXPECT_EQ("e: macro expansion too large\n", messages.joined());
}

TEST(ReplaceAll, GoesOnAfterEachReplacement) {
  EXPECT_EQ("bbb", take(ut_replace_all("aaa", "a", "b")));
  // The search must resume behind the inserted text. If it looked at the replacement again, "a" to
  // "aa" would never finish.
  EXPECT_EQ("aaaa", take(ut_replace_all("aa", "a", "aa")));
  // A null search text or a null replacement changes nothing, yet the result is still a heap copy
  // that take can free.
  EXPECT_EQ("x", take(ut_replace_all("x", nullptr, "y")));
  EXPECT_EQ("x", take(ut_replace_all("x", "x", nullptr)));
}

}  // namespace
