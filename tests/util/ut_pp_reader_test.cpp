/*
 * Writes small configuration files into a temporary tree and checks the tokens, locations and
 * errors that a ut_pp_reader produces from them. A reader is opened once on a top file and then
 * pulled token by token; directives, macro expansion and nested includes are handled along the way
 * and are not returned as tokens. In the non-fatal mode used by most tests a failed include ends
 * the input and leaves one captured message, while the fatal mode exits the process. The later
 * tests cover the lexer helpers for quoting, comments, sizes and path words, which need no reader.
 */
#include "util/ut_pp_reader.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "general/gen_core.h"
#include "util/ut_config_fixture.h"
#include "util/ut_pp_lex.h"

namespace {

// Every token of the file, separated by '|', with '/' marking the line ends seen by at_line_end.
std::string tokens_of(const std::string &path, ut_macro_table *predefined = nullptr, bool pathWords = false) {
  ut_pp_reader reader(false, pathWords, predefined, nullptr);
  if (!reader.open_top(path.c_str()))
    return "(no file)";
  std::string out;
  while (const char *token = reader.next_token()) {
    out += token;
    // Must be asked after the token was fetched: it tells whether the token just returned was the
    // last of its line.
    out += reader.at_line_end() ? "/" : "|";
  }
  return out;
}

// Notable cases: a lone CR ends a line as LF does, an unterminated string stops at the line end,
// and an undefined ${UNDEF} inside a string loses its braces while $UNDEF stays as it is.
TEST(PpReader, TokensOfLines) {
  struct Case {
    const char *text;
    const char *tokens;
  } cases[] = {
      {"a = 1 # comment\n", "a|=|1/"},
      {"x += 0x1F; y&&z || w\r\nlast", "x|+=|0x1F|;|y|&&|z||||w/last/"},
      {"joined \\\nline\n", "joined|line/"},
      {"s = \"quoted \\\" $UNDEF ${UNDEF}\" t\n", "s|=|\"quoted \\\" $UNDEF UNDEF\"|t/"},
      {"unterminated \"abc\n next", "unterminated|\"abc/next/"},
      {"${X}+1 \"v${X}\"\n", "5|+|1|\"v5\"/"},
      {"${X}\n${EMPTY}after\n$ ${ $x\n", "5/after/$|$|{|$|x/"},
      {"CR\rline\r\rend", "CR/line/end/"},
      {"a-=b--c*=d\n", "a|-=|b|--|c|*=|d/"},
  };
  for (const Case &c : cases) {
    TempTree tree;
    ut_macro_table macros;
    macros.define("X", "5");
    // A null value still defines the macro. It expands to nothing, so "${EMPTY}after" yields the
    // single token "after".
    macros.define("EMPTY", nullptr);
    MessageCapture messages;
    EXPECT_EQ(c.tokens, tokens_of(tree.file("t.cfg", c.text), &macros)) << c.text;
  }
}

TEST(PpReader, PathWordsAndMacroEscapesInStrings) {
  TempTree tree;
  ut_macro_table macros;
  // The value is escaped when it lands inside a string: its quotes become \" and its tab becomes
  // \t, so the result stays one token. The bare v in the value is a macro itself and turns into 7.
  macros.define("Q", "say \"hi\"\tnow v");
  macros.define("v", "7");
  EXPECT_EQ("dir/sub_1|=|\"x say \\\"hi\\\"\\tnow 7\"/",
            tokens_of(tree.file("t.cfg", "dir/sub_1 = \"x $Q\"\n"), &macros, true));
}

TEST(PpReader, LocationNamesTheFirstOfJoinedLines) {
  TempTree tree;
  std::string path = tree.file("t.cfg", "one\ntwo \\\nthree four\n");
  ut_pp_reader reader(false, false, nullptr, nullptr);
  EXPECT_STREQ("", reader.location());
  ASSERT_TRUE(reader.open_top(path.c_str()));
  // A reader accepts only one top file: the second call is refused and the first file goes on
  // being read.
  EXPECT_FALSE(reader.open_top(path.c_str()));
  EXPECT_STREQ("one", reader.next_token());
  EXPECT_EQ("\"" + path + "\", line 1", reader.location());
  EXPECT_STREQ("two", reader.next_token());
  EXPECT_STREQ("three", reader.next_token());
  // "three" stands on the third physical line, but the backslash joined that line to the second,
  // where the logical line starts.
  EXPECT_EQ("\"" + path + "\", line 2", reader.location());
  EXPECT_STREQ("four", reader.next_token());
  EXPECT_EQ(nullptr, reader.next_token());
  EXPECT_EQ("\"" + path + "\", At end of source", reader.location());
}

TEST(PpReader, TokensOfALineStayInPlace) {
  TempTree tree;
  ut_macro_table macros;
  // Large enough that the line's storage has to grow while earlier tokens are still held by
  // pointer.
  std::string big(200000, 'q');
  macros.define("BIG", ("\"" + big + "\"").c_str());
  std::string path = tree.file("t.cfg", "first ${BIG} \"${BIG}\" last\n");
  ut_pp_reader reader(false, false, &macros, nullptr);
  ASSERT_TRUE(reader.open_top(path.c_str()));
  const char *first = reader.next_token();
  std::string firstCopy = first;
  const char *second = reader.next_token();
  const char *third = reader.next_token();
  const char *last = reader.next_token();
  EXPECT_EQ("first", firstCopy);
  EXPECT_STREQ("first", first);  // still readable where it was handed out
  EXPECT_EQ(big.size() + 2, strlen(second));
  // Two outer quotes, plus the value's own two quotes, which take two characters each once
  // escaped: 2 + 4 on top of the 200000 letters.
  EXPECT_EQ(big.size() + 2 + 4, strlen(third));  // the value's quotes come escaped
  EXPECT_STREQ("last", last);
}

TEST(PpReader, ReaderOperations) {
  TempTree tree;
  std::string path = tree.file("t.cfg", "key: rest of it\nnum 12 word\n(a,b) \"q\\x4A\"\n");
  ut_pp_reader reader(false, false, nullptr, nullptr);
  MessageCapture messages;
  ASSERT_TRUE(reader.open_top(path.c_str()));
  // The "until" and "unless" calls stop before the named token without consuming it, which is why
  // the match that follows still finds the colon.
  EXPECT_STREQ("key", reader.next_token_until(":"));
  EXPECT_TRUE(reader.match(":"));
  EXPECT_STREQ("rest of it", reader.rest_of_line());
  // Null here means that the next token is "num", not that the input has ended; the token is still
  // there for the next call.
  EXPECT_EQ(nullptr, reader.next_token_unless("num"));
  EXPECT_EQ(1, reader.match_either("num", "x"));
  EXPECT_EQ(12u, reader.expect_number());
  // A failed expect consumes the token it rejects: "word" is gone afterwards, so the next match
  // finds the parenthesis on the following line.
  EXPECT_FALSE(reader.expect("other"));
  EXPECT_TRUE(reader.match("("));
  EXPECT_STREQ("a", reader.next_token_until_unless(",", ")"));
  EXPECT_TRUE(reader.expect(","));
  EXPECT_STREQ("b", reader.next_token());
  EXPECT_EQ(nullptr, reader.next_token_unless_either("]", ")"));
  EXPECT_TRUE(reader.match(")"));
  const char *quoted = reader.next_token();
  // The reader returns strings still quoted and with their escapes. Removing the quotes and
  // decoding \x4A to J is a separate step.
  EXPECT_STREQ("qJ", reader.unquote_token(quoted));
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ("e: \"" + path + "\", line 2: error: expected \"other\", got \"word\"\n", messages.joined());
}

TEST(PpReader, DirectivesIncludesAndDir) {
  TempTree tree;
  tree.dir("sub");
  // __DIR__ follows the file being read: it is the sub directory here and the top directory again
  // once the include has ended.
  tree.file("sub/b.cfg", "b \"${__DIR__}\"\n");
  tree.file("sub/a.CFG", "a\n");
  tree.file("sub/c.txt", "c\n");
  // A directory whose name fits the pattern must not be opened as a file. The pattern also ignores
  // case, so a.CFG is read while c.txt is left out.
  tree.dir("sub/d.cfg");
  tree.file("inc.cfg", "inc\n");
  std::string top = tree.file("top.cfg", "%define X 1\n%if X\nyes\n%else\nno\n%endif\n%include \"inc.cfg\"\n"
                                         "%include_many \"sub/*.cfg\"\ndir \"${__DIR__}\"\n");
  EXPECT_EQ("yes/inc/a/b|\"" + tree.path() + "/sub\"/dir|\"" + tree.path() + "\"/",
            tokens_of(top, nullptr, true));
}

TEST(PpReader, FailuresEndTheInput) {
  struct Case {
    const char *text;
    const char *tokens;
    const char *message;  // the part after the location
  } cases[] = {
      {"a\n%include \"missing.cfg\"\nb\n", "a/", "could not open \"DIR/missing.cfg\" "},
      {"a\n%include_many \"x*.cfg\"\nb\n", "a/", "Unsupported format for include_multi"},
      {"a\n%include_many \"nodir/*.cfg\"\nb\n", "a/", "could not open directory \"DIR/nodir/\" "},
      {"%include \"t.cfg\"\n", "", "include nesting deeper than 64: \"DIR/t.cfg\""},
  };
  for (const Case &c : cases) {
    TempTree tree;
    std::string path = tree.file("t.cfg", c.text);
    MessageCapture messages;
    // False as first argument selects the mode that reports an error and continues, so the test
    // can look at the state afterwards.
    ut_pp_reader reader(false, true, nullptr, nullptr);
    ASSERT_TRUE(reader.open_top(path.c_str()));
    std::string out;
    while (const char *token = reader.next_token())
      out += std::string(token) + (reader.at_line_end() ? "/" : "|");
    EXPECT_EQ(c.tokens, out) << c.text;
    EXPECT_TRUE(reader.had_errors());
    ASSERT_EQ(1u, messages.lines().size()) << c.text << messages.joined();
    std::string message = c.message;
    // DIR in the table stands for the temporary directory, whose name is known only at run time.
    if (message.find("DIR") != std::string::npos)
      message.replace(message.find("DIR"), 3, tree.path());
    const std::string &line = messages.lines()[0];
    // The searched marker is nine characters long, so this skips the location and compares just
    // the message text.
    EXPECT_EQ(message, line.substr(line.find(": error: ") + 9)) << c.text;
  }
}

TEST(PpReader, MacroRecursionAndBudget) {
  TempTree tree;
  ut_macro_table macros;
  // A yields "x" and the inner ${A} is dropped, which leaves "x" and "end" on the first line.
  macros.define("A", "x ${A}");
  std::string chain;
  for (int i = 0; i < 30; ++i)
    macros.define(("D" + std::to_string(i)).c_str(),
                  ("${D" + std::to_string(i + 1) + "}${D" + std::to_string(i + 1) + "}").c_str());
  macros.define("D30", "word");
  MessageCapture messages;
  std::string path = tree.file("t.cfg", "${A} end\n${D0} dropped\nnext\n");
  std::string tokens = tokens_of(path, &macros);
  EXPECT_EQ(0u, tokens.find("x|end/word|"));
  // The text "|next/" has six characters, so finding it first at size - 6 proves that it closes
  // the output and that the word "dropped" never appeared.
  EXPECT_EQ(tokens.size() - 6, tokens.find("|next/"));  // the rest of the long line is dropped
  EXPECT_LT(tokens.size(), ut_pp_reader::kExpansionBudget);
  ASSERT_EQ(2u, messages.lines().size()) << messages.joined();
  EXPECT_NE(std::string::npos, messages.lines()[0].find("error: macro recursion detected for: \"A\""));
  EXPECT_NE(std::string::npos, messages.lines()[1].find("error: macro expansion too large"));
}

// Hostile inputs must end in bounded time and memory on a small stack.
void *read_hostile(void *arg) {
  // The string belongs to the test body, which joins this thread before the string goes out of
  // scope.
  const std::string *path = static_cast<const std::string *>(arg);
  ut_macro_table macros;
  ut_pp_reader reader(false, true, &macros, nullptr);
  // The tokens are thrown away: the point is that the loop ends and the thread does not run out of
  // stack.
  if (reader.open_top(path->c_str()))
    while (reader.next_token()) {
    }
  return nullptr;
}

TEST(PpReader, HostileTextsOnASmallStack) {
  TempTree tree;
  std::string longLine(1 << 20, 'w');
  std::string manyTokens;
  for (int i = 0; i < 20000; ++i)
    manyTokens += "t ";
  const std::string texts[] = {
      "%define A ${A}\n%include \"${A}.cfg\"\n",
      "%if " + std::string(100000, '(') + "\n%endif\n",
      longLine + "\n",
      "%define T " + manyTokens + "\n${T}\n",
  };
  for (const std::string &text : texts) {
    std::string path = tree.file("h.cfg", text);
    MessageCapture messages;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // One MiB of stack. A parser that recursed once per parenthesis would have only about ten
    // bytes for each of the 100000 levels in the second text.
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, &attr, read_hostile, &path));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
  }
}

TEST(PpLex, Functions) {
  auto unquoted = [](const char *text) {
    char *copy = ut_copy_unquoted(text, nullptr);
    std::string result = copy ? copy : "(null)";
    gen_free_fn(copy);
    return result;
  };
  EXPECT_EQ("J", unquoted("\"\\x4A\""));
  EXPECT_EQ("A", unquoted("\"\\101\""));
  // 8 is not an octal digit, so the backslash is dropped and the character kept, unlike \101,
  // which is octal for A.
  EXPECT_EQ("8", unquoted("\"\\8\""));
  EXPECT_EQ("a\tb\"", unquoted("\"a\\tb\\\"\" tail"));
  EXPECT_EQ("(null)", unquoted("plain"));
  // Newline gets its named escape, the byte 0x01 is kept raw behind a backslash, and the UTF-8
  // bytes pass through untouched.
  char *quoted = ut_quote_c_string("a\"b\\c\n\x01\xc3\xa9");
  EXPECT_STREQ("\"a\\\"b\\\\c\\n\\\x01\xc3\xa9\"", quoted);
  gen_free_fn(quoted);
  EXPECT_EQ(nullptr, ut_quote_c_string(nullptr));
  const char *text = "x = 'a#b' \"c#\\\"d\"  # rest";
  // The function returns a length, not a new string. A # inside either kind of quotes does not
  // start a comment, an escaped quote does not end the string, and the blanks before the real
  // comment are cut too.
  EXPECT_EQ(std::string("x = 'a#b' \"c#\\\"d\""), std::string(text, ut_strip_comment(text)));
  EXPECT_EQ(4096u, ut_parse_size("4K", nullptr));
  EXPECT_EQ(3u << 30, ut_parse_size("3G", nullptr));
  const char *end;
  // Suffixes are upper case only: for "4k" the number is 4 and end points at the unread letter.
  EXPECT_EQ(4u, ut_parse_size("4k", &end));
  EXPECT_STREQ("k", end);
  EXPECT_STREQ("\"x", ut_scan_path_word("a_1/b\"x"));
  // With an opening quote the word runs on over blanks, and a missing closing quote simply lets it
  // reach the end of the text.
  char *word = ut_copy_path_word("\"quoted word", nullptr);
  EXPECT_STREQ("quoted word", word);
  gen_free_fn(word);
}

}  // namespace

namespace {

// The quoted text, compiled by the C compiler as a string literal, prints back the input.
TEST(PpLex, QuotedTextIsAValidCLiteral) {
  if (system("command -v cc >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no C compiler";
  std::string input = "plain ~!@#$%^&*()_+{}|:<>?`-=[];',./ \"quoted\" back\\slash \a\b\f\n\r\t\v "
                      "\x01\x02\x03 \xc3\xa9\xe2\x82\xac";
  char *literal = ut_quote_c_string(input.c_str());
  TempTree tree;
  // fputs adds no newline, so the program's output can be compared with the input byte for byte.
  std::string source = tree.file("lit.c", std::string("#include <stdio.h>\nint main(void) { fputs(") +
                                              literal + ", stdout); return 0; }\n");
  gen_free_fn(literal);
  std::string program = tree.path() + "/lit";
  // The literal has backslashes before raw control bytes, which are not escapes that C defines; -w
  // silences the compiler's warnings about them.
  ASSERT_EQ(0, system(("cc -w -o '" + program + "' '" + source + "'").c_str()));
  FILE *out = popen(("'" + program + "'").c_str(), "r");
  ASSERT_NE(nullptr, out);
  std::string printed;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, out)) > 0)
    printed.append(buffer, n);
  pclose(out);
  EXPECT_EQ(input, printed);
}

}  // namespace

namespace {

TEST(PpReaderDeathTest, FatalModeStopsWithCodeOne) {
  TempTree tree;
  std::string path = tree.file("t.cfg", "%include \"gone.cfg\"\n");
  // The statement runs in a child process, so the exit does not end the test program. The last
  // argument is a pattern searched for in the child's standard error.
  EXPECT_EXIT(
      {
        ut_pp_reader reader(true, false, nullptr, nullptr);
        reader.open_top(path.c_str());
        reader.next_token();
      },
      ::testing::ExitedWithCode(1), "line 1: error: could not open \"" + tree.path() + "/gone.cfg\" ");
}

}  // namespace
