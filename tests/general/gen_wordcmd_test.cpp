// Word commands: chained table lookup, argument parsing, dispatch and messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen_capture.h"
#include "gen_test_support.h"
#include "general/gen_core.h"
#include "general/gen_msg.h"
#include "general/gen_string.h"
#include "general/gen_wordcmd.h"

namespace {

// What the last handler saw.
struct Seen {
  std::vector<std::pair<std::string, std::string>> args;  // value "(none)" for a name alone
  int status = -1;
  intptr_t user = 0;
  int calls = 0;
};
// Handlers are plain functions, so what they see is handed to the tests through this global.
Seen seen;

// Copies names and values into strings, so a test can check them after the dispatch has returned,
// even when it passed no state of its own. Replacing the whole record first removes what an
// earlier handler left.
void record(gen_wordcmd *state, intptr_t user) {
  seen = Seen();
  for (int i = 0; i < state->arg_count; ++i)
    seen.args.emplace_back(state->args[i].name, state->args[i].value ? state->args[i].value : "(none)");
  seen.status = state->status;
  seen.user = user;
  seen.calls = 1;
}

// Returning 1 leaves the result to state->status: 0 after a failed parse, or 7 when
// set_status_handler puts it there. Another value, such as the 42 of other_handler, becomes the
// result of the dispatch itself.
int run_handler(gen_wordcmd *state, intptr_t user) {
  record(state, user);
  return 1;
}
int set_status_handler(gen_wordcmd *state, intptr_t user) {
  record(state, user);
  state->status = 7;
  gen_strassign(&state->output, "done");
  return 1;
}
int other_handler(gen_wordcmd *state, intptr_t user) {
  record(state, user);
  return 42;
}

// Both tables have a "run" with different handlers, so a lookup shows which table was searched
// first. kTop points to kBase as the next one, and an entry of null pointers ends a table.
const gen_cmd_entry kBaseEntries[] = {{"other", other_handler}, {"run", other_handler}, {nullptr, nullptr}};
const gen_cmd_table kBase = {nullptr, kBaseEntries};
const gen_cmd_entry kTopEntries[] = {
    {"run", run_handler}, {"status", set_status_handler}, {nullptr, nullptr}};
const gen_cmd_table kTop = {&kBase, kTopEntries};

TEST(CmdLookup, ChainedTablesExactNames) {
  EXPECT_EQ(gen_cmd_lookup(&kTop, "run"), &run_handler);  // first table wins
  EXPECT_EQ(gen_cmd_lookup(&kTop, "other"), &other_handler);
  EXPECT_EQ(gen_cmd_lookup(&kBase, "run"), &other_handler);
  EXPECT_EQ(gen_cmd_lookup(&kTop, "Run"), nullptr);
  EXPECT_EQ(gen_cmd_lookup(&kTop, "ru"), nullptr);
  EXPECT_EQ(gen_cmd_lookup(nullptr, "run"), nullptr);
}

TEST(CmdDispatch, ValueWithoutNameIsAnError) {
  char *message = nullptr;
  // The words pair up as "-v" alone and "-out" with "x y"; the 5 then has no name before it. The
  // handler still runs, with the pairs read so far and status 0, and the error text comes back
  // through message.
  int result = gen_cmd_dispatch(nullptr, &kTop, "", -1, nullptr, 9, "run -v -out \"x y\" 5", &message);
  ASSERT_EQ(seen.calls, 1);
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(seen.args, (std::vector<Pair>{{"-v", "(none)"}, {"-out", "x y"}}));
  EXPECT_EQ(seen.status, 0);
  EXPECT_EQ(seen.user, 9);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(take(message), "-error \"Expect an argument name but got 5.\\n\"");
}

TEST(CmdDispatch, ResultsStatusAndOutput) {
  gen_wordcmd state = {};
  char *message = nullptr;
  EXPECT_EQ(gen_cmd_dispatch(&state, &kTop, ",", -1, nullptr, 0, "other -n -5 -x", &message), 42);
  using Pair = std::pair<std::string, std::string>;
  // "-5" starts with a dash but counts as the value of "-n", because it is a number. "-x" is a
  // name again.
  EXPECT_EQ(seen.args, (std::vector<Pair>{{"-n", "-5"}, {"-x", "(none)"}}));
  EXPECT_EQ(message, nullptr);
  // The caller's state keeps its arguments after the call.
  EXPECT_STREQ(gen_wordcmd_arg_str(&state, "-n", "d"), "-5");

  // The handler returns 1, so the result is its status 7, and the output it set is handed over as
  // the message.
  EXPECT_EQ(gen_cmd_dispatch(&state, &kTop, nullptr, -1, nullptr, 0, "status", &message), 7);
  EXPECT_EQ(take(message), "done");
  gen_wordcmd_reset(&state);

  // A line without a command word gives 0 and no message, and so does a dispatch without a table.
  EXPECT_EQ(gen_cmd_dispatch(nullptr, &kTop, nullptr, -1, nullptr, 0, "", &message), 0);
  EXPECT_EQ(message, nullptr);
  EXPECT_EQ(gen_cmd_dispatch(nullptr, nullptr, nullptr, -1, nullptr, 0, "run", &message), 0);
}

struct Unknown {
  std::string message, rest;
  int calls = 0;
} unknown;
void on_unknown(gen_wordcmd *, const char *message, const char *rest) {
  unknown.message = message;
  unknown.rest = rest;
  ++unknown.calls;
}

TEST(CmdDispatch, UnknownCommand) {
  unknown = Unknown();
  char *message = nullptr;
  EXPECT_EQ(gen_cmd_dispatch(nullptr, &kTop, nullptr, -1, on_unknown, 0, "jump -far 3", &message), 0);
  EXPECT_EQ(unknown.calls, 1);
  EXPECT_EQ(unknown.message, "Unknown command \"jump\".\n");
  EXPECT_EQ(unknown.rest, "-far 3");
  // The text went to the callback instead. With neither a callback nor a message pointer, as
  // below, it goes to stderr.
  EXPECT_EQ(message, nullptr);

  StderrCapture capture;
  // A separator is a word of its own, so the command here is "," and not "x".
  EXPECT_EQ(gen_cmd_dispatch(nullptr, &kTop, ",", -1, nullptr, 0, ",x", nullptr), 0);
  EXPECT_EQ(StderrCapture::text(), "Unknown command \",\".\n");
}

TEST(WordCmd, InitParseAndArgumentReaders) {
  gen_wordcmd state = {};
  gen_wordcmd_init(&state, ",;\"", 2, 5);
  // The count of 2 covers the comma and the semicolon; a quote, a blank and a tab close the stored
  // set.
  EXPECT_EQ(std::string(state.separators, state.separator_count), ",;\" \t");
  EXPECT_EQ(state.user_data, 5);
  gen_wordcmd_reset(&state);

  // "-b" is followed by another name and so has no value; the readers then return the caller's
  // default, as they do for a missing name. The value of "-d" does not fit in 32 bits, hence the
  // 64-bit reader.
  ASSERT_EQ(gen_wordcmd_parse(&state, ",", -1, "-a 0x10 -b -c \"q\\tz\" -d 12345678901 -e"), 1);
  EXPECT_EQ(gen_wordcmd_arg_int(&state, "-a", 3), 16);
  EXPECT_EQ(gen_wordcmd_arg_int(&state, "-b", 3), 3);  // no value
  EXPECT_EQ(gen_wordcmd_arg_int(&state, "-z", 3), 3);  // missing
  EXPECT_EQ(gen_wordcmd_arg_i64(&state, "-d", 0), 12345678901);
  EXPECT_STREQ(gen_wordcmd_arg_str(&state, "-c", nullptr), "q\tz");
  // Starts as true, so that false proves the call wrote it.
  bool has_value = true;
  EXPECT_TRUE(gen_wordcmd_has_arg(&state, "-e", &has_value));
  EXPECT_FALSE(has_value);
  EXPECT_FALSE(gen_wordcmd_has_arg(&state, "e", &has_value));
  EXPECT_EQ(gen_wordcmd_find_arg(&state, "-a"), &state.args[0]);
  EXPECT_EQ(take(gen_wordcmd_message(&state)), "(null)");

  // More pairs than one growth step; an error keeps the pairs read so far.
  std::string many;
  for (int i = 0; i < 25; ++i)
    many += "-n" + std::to_string(i) + " " + std::to_string(i) + " ";
  // "stray" stands where a name is expected, so parsing stops there and "-late" is not read. The
  // 25 pairs before it stay usable.
  EXPECT_EQ(gen_wordcmd_parse(&state, nullptr, -1, (many + "stray -late 1").c_str()), 0);
  EXPECT_EQ(state.arg_count, 25);
  EXPECT_EQ(gen_wordcmd_arg_int(&state, "-n24", -1), 24);
  EXPECT_EQ(gen_wordcmd_find_arg(&state, "-late"), nullptr);
  EXPECT_EQ(state.status, 0);
  gen_strassign(&state.output, " tail");
  // The handler's output follows the error text directly; the blank between them comes from "
  // tail" itself.
  EXPECT_EQ(take(gen_wordcmd_message(&state)), "-error \"Expect an argument name but got stray.\\n\" tail");
  gen_wordcmd_reset(&state);
  EXPECT_EQ(state.separators, nullptr);
  // Status 1 is the value without an error, so a state that has been reset can be used for the
  // next parse.
  EXPECT_EQ(state.status, 1);
}

}  // namespace
