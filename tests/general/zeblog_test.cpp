#include "general/zeblog.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "general/gen_msg.h"
#include "support/scoped_hook.h"
#include "zeblog_host_fixture.h"

namespace {

using WordList = std::vector<uint32_t>;

// Expected words, built oldest first.
struct Words {
  WordList v;
  Words &w(uint32_t word) {
    v.push_back(word);
    return *this;
  }
  Words &text(const std::string &s) {
    WordList p = packed_text(s);
    v.insert(v.end(), p.begin(), p.end());
    return *this;
  }
};

uint32_t bytes_of(const std::string &s) { return static_cast<uint32_t>((s.size() / 4 + 1) * 4); }
uint32_t length_word(uint32_t message_bytes, uint32_t category_bytes) {
  return message_bytes << 16 | category_bytes;
}

// Non-attributed wrappers for formats the compiler would reject or warn about.
void message_v(const char *category, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ZEBLogC_MessageV(category, format, args);
  va_end(args);
}

void push_v(ZEBLogStream *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ZEBLogC_StackPushV(stream, format, args);
  va_end(args);
}

const uint32_t kStamp = 0x1000;  // the fake counter's default value
const std::string kStackName = "Stack";

class ZEBLog : public testing::Test {
protected:
  void SetUp() override { ZEBLog_StackStream.depth = 0; }
  void TearDown() override { ZEBLog_StackStream.depth = 0; }
};

TEST_F(ZEBLog, UnregisteredWritesNothingButStackDepthsStayPaired) {
  FakeTraceHost host;
  ZEBLogStream *stack = &ZEBLog_StackStream;
  ZEBLogC_StackPush(stack, "a");
  ZEBLogC_StackPushF(stack, "b%d", 2);
  EXPECT_EQ(stack->depth, 2);
  ZEBLogC_Message("cat", "text");
  ZEBLogC_MessageF("cat", "%s-%d", "x", 1);
  ZEBLogC_Number6("n", 1);
  ZEBLogC_State(3, 1);
  ZEBLog_FunctionEnter();
  EXPECT_EQ(ZEBLog_ThreadBuffer(), nullptr);
  EXPECT_EQ(ZEBLog_NewStream("s"), nullptr);
  EXPECT_EQ(host.thread_buffer_calls, 0);

  host.register_client();
  ZEBLogC_StackPush(stack, "c");
  ZEBLogC_StackPop(stack);
  ZEBLogC_StackPopText(stack, "t");
  ZEBLogC_StackPopF(stack, "%s", "f");
  EXPECT_EQ(stack->depth, 0);
  ZEBLogC_StackPop(stack);  // at depth 0: nothing
  EXPECT_EQ(stack->depth, 0);

  std::vector<TraceRecord> records = read_records(host.words(), 0);
  ASSERT_EQ(records.size(), 4u);
  const struct {
    int32_t kind, depth;
    bool has_message;
    const char *message;
  } expected[] = {{18, 3, true, "c"}, {19, 3, false, ""}, {19, 2, true, "t"}, {19, 1, true, "f"}};
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].kind, expected[i].kind);
    EXPECT_EQ(records[i].category, "Stack");
    EXPECT_EQ(records[i].depth, expected[i].depth);
    EXPECT_EQ(records[i].has_message, expected[i].has_message);
    EXPECT_EQ(records[i].message, expected[i].message);
  }
}

TEST_F(ZEBLog, RecordLayoutsWordByWord) {
  FakeTraceHost host;
  host.register_client();
  ZEBLogStream *stack = &ZEBLog_StackStream;
  const uint32_t stack_bytes = bytes_of(kStackName);
  const struct {
    const char *name;
    std::function<void()> emit;
    WordList expected;  // after the time-stamp word
  } cases[] = {
      {"empty category and message", [] { ZEBLogC_Message("", ""); }, Words().w(0).w(0).w(0x00040004).w(4).v},
      {"4-character category takes two words", [] { ZEBLogC_Message("abcd", "hi"); },
       Words().text("abcd").text("hi").w(length_word(4, 8)).w(4).v},
      {"null message takes no words", [] { ZEBLogC_Message("cat", nullptr); },
       Words().text("cat").w(length_word(0, 4)).w(4).v},
      {"text of the second kind", [] { ZEBLogC_Message5("category", "message!"); },
       Words().text("category").text("message!").w(length_word(12, 12)).w(5).v},
      {"32-bit number", [] { ZEBLogC_Number7("n", 0x89ABCDEF); },
       Words().text("n").w(0x89ABCDEF).w(4).w(7).v},
      {"64-bit number, low word first", [] { ZEBLogC_Number15("count", 0x0123456789ABCDEFull); },
       Words().text("count").w(0x89ABCDEF).w(0x01234567).w(8).w(15).v},
      {"state on", [] { ZEBLogC_State(0xCAFE, 7); }, Words().w(0xCAFE).w(20).v},
      {"state off", [] { ZEBLogC_State(5, 0); }, Words().w(5).w(21).v},
      {"stack push carries the new depth", [stack] { ZEBLogC_StackPush(stack, "label"); },
       Words().text("Stack").text("label").w(length_word(8, stack_bytes)).w(1).w(18).v},
      {"stack pop with text carries the depth before the pop",
       [stack] { ZEBLogC_StackPopText(stack, "done"); },
       Words().text("Stack").text("done").w(length_word(8, stack_bytes)).w(1).w(19).v},
      {"unknown kind is laid out like a text", [] { ZEBLog_Event("c", "x", 40, 9); },
       Words().text("c").text("x").w(length_word(4, 4)).w(40).v},
      {"code address in two words",
       [] { ZEBLog_FunctionExitAt(static_cast<uintptr_t>(0x123456789ABCDEF0ull)); },
       Words().w(0x9ABCDEF0).w(0x12345678).w(2).v},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    host.clear();
    c.emit();
    WordList expected = Words().w(kStamp).v;
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(host.words(), expected);
    EXPECT_EQ(host.block()->write[0], 0xDEADBEEF) << "a word past the record was written";
    EXPECT_EQ(host.block()->busy, 0);
  }

  host.clear();
  ZEBLogC_NoOp();
  ZEBLog_Event("c", nullptr, ZEBLOG_KIND_TIME_HIGH, 0);  // would mislead a reader walking back
  EXPECT_TRUE(host.words().empty());
}

TEST_F(ZEBLog, EveryNumberKindKeepsItsKind) {
  FakeTraceHost host;
  host.register_client();
  void (*const narrow[])(const char *, uint32_t) = {ZEBLogC_Number6, ZEBLogC_Number7,  ZEBLogC_Number8,
                                                    ZEBLogC_Number9, ZEBLogC_Number10, ZEBLogC_Number11};
  void (*const wide[])(const char *, uint64_t) = {ZEBLogC_Number12, ZEBLogC_Number13, ZEBLogC_Number14,
                                                  ZEBLogC_Number15, ZEBLogC_Number16, ZEBLogC_Number17};
  for (uint32_t i = 0; i < 6; ++i) {
    host.clear();
    narrow[i]("abc", 100 + i);
    EXPECT_EQ(host.words(), Words().w(kStamp).text("abc").w(100 + i).w(4).w(6 + i).v);
    host.clear();
    wide[i]("abcdefgh", 0xFFFFFFFF00000000ull + i);
    EXPECT_EQ(host.words(), Words().w(kStamp).text("abcdefgh").w(i).w(0xFFFFFFFF).w(12).w(12 + i).v);
  }
}

TEST_F(ZEBLog, CategoryAndMessageCuts) {
  FakeTraceHost host;
  host.register_client();
  const struct {
    size_t category, message, stored_category, stored_message;
  } cases[] = {
      {3, 0, 3, 0},         {255, 1, 255, 1},     {256, 1, 255, 1},     {300, 1, 255, 1},
      {1, 16383, 1, 16383}, {1, 16384, 1, 16383}, {1, 20000, 1, 16383}, {255, 16383, 255, 16383},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "category " << c.category << ", message " << c.message);
    std::string category(c.category, 'c');
    std::string message(c.message, 'm');
    for (size_t i = 0; i < message.size(); ++i)
      message[i] = static_cast<char>('a' + i % 26);
    host.clear();
    ZEBLogC_Message(category.c_str(), message.c_str());
    std::string stored_category = category.substr(0, c.stored_category);
    std::string stored_message = message.substr(0, c.stored_message);
    WordList expected = Words()
                            .w(kStamp)
                            .text(stored_category)
                            .text(stored_message)
                            .w(length_word(bytes_of(stored_message), bytes_of(stored_category)))
                            .w(4)
                            .v;
    EXPECT_EQ(host.words(), expected);
    EXPECT_LE(bytes_of(stored_category), 256u);
    EXPECT_LE(bytes_of(stored_message), 16384u);
  }
}

TEST_F(ZEBLog, HighWordChangeWritesTheOldHighWordFirst) {
  FakeTraceHost host;
  host.register_client();
  FakeTraceHost::counter = 0x0000000100000010ull;
  ZEBLogC_State(1, 1);
  FakeTraceHost::counter = 0x0000000100000020ull;
  ZEBLogC_State(2, 1);
  FakeTraceHost::counter = 0x0000000200000005ull;
  ZEBLogC_State(3, 0);
  EXPECT_EQ(host.words(),
            Words().w(0).w(3).w(0x10).w(1).w(20).w(0x20).w(2).w(20).w(1).w(3).w(0x05).w(3).w(21).v);
  EXPECT_EQ(host.block()->time_high, 2u);
  std::vector<TraceRecord> records = read_records(host.words(), host.block()->time_high);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].time, 0x0000000100000010ull);
  EXPECT_EQ(records[1].time, 0x0000000100000020ull);
  EXPECT_EQ(records[2].time, 0x0000000200000005ull);
}

TEST_F(ZEBLog, HostWalksBackThroughMixedRecords) {
  FakeTraceHost host;
  host.register_client();
  const uint64_t first = 0x00000000F0000000ull, step = 0x0000000030000001ull;
  FakeTraceHost::counter = first;
  FakeTraceHost::counter_step = step;
  ZEBLogStream *stack = &ZEBLog_StackStream;
  ZEBLogC_StackPush(stack, "outer");
  ZEBLogC_Number12("big", 0x1122334455667788ull);
  ZEBLogC_MessageF("fmt", "%d/%s", 42, "x");
  ZEBLogC_State(9, 0);
  ZEBLogC_Number9(std::string(300, 'q').c_str(), 77);
  ZEBLog_FunctionExitAt(0xABCDEF);
  push_v(stack, nullptr);  // a null format gives "(null)"
  ZEBLogC_StackPop(stack);
  ZEBLogC_StackPopText(stack, "");
  ZEBLogC_Message5("", nullptr);

  std::vector<TraceRecord> r = read_records(host.words(), host.block()->time_high);
  ASSERT_EQ(r.size(), 10u);
  for (size_t i = 0; i < r.size(); ++i)
    EXPECT_EQ(r[i].time, first + i * step) << i;
  EXPECT_EQ(r[0].kind, 18);
  EXPECT_EQ(r[0].message, "outer");
  EXPECT_EQ(r[0].depth, 1);
  EXPECT_EQ(r[1].kind, 12);
  EXPECT_EQ(r[1].category, "big");
  EXPECT_EQ(r[1].value, 0x1122334455667788ull);
  EXPECT_EQ(r[2].message, "42/x");
  EXPECT_EQ(r[3].kind, 21);
  EXPECT_EQ(r[3].value, 9u);
  EXPECT_EQ(r[4].category, std::string(255, 'q'));
  EXPECT_EQ(r[4].value, 77u);
  EXPECT_EQ(r[5].kind, 2);
  EXPECT_EQ(r[5].value, 0xABCDEFu);
  EXPECT_EQ(r[6].message, "(null)");
  EXPECT_EQ(r[6].depth, 2);
  EXPECT_EQ(r[7].kind, 19);
  EXPECT_FALSE(r[7].has_message);
  EXPECT_EQ(r[7].depth, 2);
  EXPECT_TRUE(r[8].has_message);
  EXPECT_EQ(r[8].message, "");
  EXPECT_EQ(r[8].depth, 1);
  EXPECT_EQ(r[9].kind, 5);
  EXPECT_FALSE(r[9].has_message);
}

TEST_F(ZEBLog, WrapsOnlyPastTheLimit) {
  FakeTraceHost::Options options;
  options.area_words = 64;
  FakeTraceHost host(options);
  host.register_client();
  ZEBLogThreadBuffer *block = host.block();
  block->write = block->limit;
  ZEBLogC_State(1, 1);
  EXPECT_EQ(block->wrap, nullptr);
  EXPECT_EQ(block->write, block->limit + 3);
  EXPECT_EQ(block->limit[2], 20u);

  block->write = block->limit + 1;
  ZEBLogC_State(2, 1);
  EXPECT_EQ(block->wrap, block->limit + 1);
  EXPECT_EQ(host.words(), Words().w(kStamp).w(2).w(20).v);
}

TEST_F(ZEBLog, SlotLookupIsFetchedOnceThenUsedForEveryEvent) {
  FakeTraceHost host;
  host.register_client();
  for (int i = 0; i < 3; ++i)
    ZEBLogC_State(i, 1);
  EXPECT_EQ(host.thread_buffer_calls, 1);
  EXPECT_EQ(host.tls_info_calls, 1);
  EXPECT_EQ(host.getter_calls, 2);

  host.register_client();  // a new registration does not fetch the slot information again
  ZEBLogC_State(3, 1);
  EXPECT_EQ(host.tls_info_calls, 1);
  EXPECT_EQ(host.thread_buffer_calls, 1);
  EXPECT_EQ(host.getter_calls, 3);

  // Another thread finds no block under the slot and asks the host for its own.
  WordList other;
  std::thread([&] {
    ZEBLogC_State(100, 0);
    other = host.words();
  }).join();
  EXPECT_EQ(other, Words().w(kStamp).w(100).w(21).v);
  EXPECT_EQ(host.thread_buffer_calls, 2);
  EXPECT_EQ(host.tls_info_calls, 1);
  EXPECT_EQ(host.words().size(), 4u * 3u);
}

TEST_F(ZEBLog, SlotLookupVariants) {
  {
    SCOPED_TRACE("no getter: the platform's own slot lookup");
    FakeTraceHost::Options options;
    options.getter = false;
    FakeTraceHost host(options);
    host.register_client();
    for (int i = 0; i < 3; ++i)
      ZEBLogC_State(i, 1);
    EXPECT_EQ(host.thread_buffer_calls, 1);
    EXPECT_EQ(host.words().size(), 9u);
  }
  {
    SCOPED_TRACE("no slot information: the host is asked every time");
    FakeTraceHost::Options options;
    options.tls_info = false;
    FakeTraceHost host(options);
    host.register_client();
    for (int i = 0; i < 3; ++i)
      ZEBLogC_State(i, 1);
    EXPECT_EQ(host.thread_buffer_calls, 3);
    EXPECT_EQ(host.words().size(), 9u);
  }
  {
    SCOPED_TRACE("the host gives no block");
    FakeTraceHost host;
    host.register_client();
    host.refuse_buffers = true;
    ZEBLogC_Message("c", "t");
    EXPECT_EQ(ZEBLog_ThreadBuffer(), nullptr);
    EXPECT_EQ(host.tls_info_calls, 0);
    EXPECT_TRUE(host.words().empty());
  }
}

TEST_F(ZEBLog, BusyBlockDropsEventsOnlyOnTheFastPath) {
  FakeTraceHost host;
  host.register_client();
  ZEBLogThreadBuffer *block = host.block();
  block->busy = 1;  // the slow path neither tests nor marks it
  ZEBLogC_State(1, 1);
  EXPECT_EQ(host.words().size(), 3u);
  EXPECT_EQ(block->busy, 0);

  block->busy = 1;
  ZEBLogC_State(2, 1);
  ZEBLogC_StackPush(&ZEBLog_StackStream, "dropped");
  EXPECT_EQ(host.words().size(), 3u);
  EXPECT_EQ(block->busy, 1);
  EXPECT_EQ(ZEBLog_StackStream.depth, 1);  // the depth still counts
}

// An event begun inside the writer (here from the counter read) finds the block busy.
uint64_t interrupting_counter() {
  ZEBLogC_State(0xBAD, 1);
  return kStamp;
}

TEST_F(ZEBLog, EventInsideARecordIsDropped) {
  FakeTraceHost host;
  host.register_client();
  ZEBLogC_State(1, 1);  // fetches the slot information
  ScopedHook<decltype(ZEBLog_timestamp_fn)> counter(ZEBLog_timestamp_fn, interrupting_counter);
  ZEBLogC_State(2, 1);
  EXPECT_EQ(host.words(), Words().w(kStamp).w(1).w(20).w(kStamp).w(2).w(20).v);
  EXPECT_EQ(host.block()->busy, 0);
}

TEST_F(ZEBLog, ThreadBufferClearsBusyOnlyOnTheSlowPath) {
  FakeTraceHost host;
  host.register_client();
  ZEBLogThreadBuffer *block = host.block();
  block->busy = 1;
  EXPECT_EQ(ZEBLog_ThreadBuffer(), block);
  EXPECT_EQ(block->busy, 0);
  EXPECT_EQ(host.tls_info_calls, 1);
  block->busy = 1;
  EXPECT_EQ(ZEBLog_ThreadBuffer(), block);
  EXPECT_EQ(block->busy, 1);
  EXPECT_EQ(host.thread_buffer_calls, 1);
  EXPECT_TRUE(host.words().empty());
}

void host_writer(const char *category, const void *payload, int32_t kind, int32_t depth);
struct WriterCall {
  std::string category;
  const void *payload;
  int32_t kind, depth;
};
std::vector<WriterCall> writer_a_calls;
void host_writer(const char *category, const void *payload, int32_t kind, int32_t depth) {
  writer_a_calls.push_back({category ? category : "<null>", payload, kind, depth});
  errno = EIO;
}
void other_writer(const char *, const void *, int32_t, int32_t) {
  ADD_FAILURE() << "the second writer was used";
}

TEST_F(ZEBLog, RegistrationVersionDecidesTheEventWriter) {
  EXPECT_EQ(OSPRY_GetSharedLibraryLoggingVersion(), 4);
  {
    SCOPED_TRACE("version 2 ignores the writer");
    FakeTraceHost::Options options;
    options.version = 2;
    options.writer = other_writer;
    FakeTraceHost host(options);
    host.register_client();
    ZEBLogC_Message("c", "own writer");
    EXPECT_EQ(host.words().size(), 7u);
  }
  {
    SCOPED_TRACE("version 3 writer takes every event; version 2 keeps it");
    writer_a_calls.clear();
    FakeTraceHost::Options options;
    options.version = 3;
    options.writer = host_writer;
    FakeTraceHost host(options);
    host.register_client();
    ZEBLogRegistration again = host.registration();
    again.version = 2;
    again.event_writer = other_writer;
    OSPRY_SharedLibraryRegistrationCallbackV2(&again);

    ZEBLogC_StackPush(&ZEBLog_StackStream, "lbl");
    ZEBLogC_Number13("n", 0x500000005ull);
    ZEBLogC_State(6, 0);
    ZEBLogC_MessageF("f", "%d", 12);
    ASSERT_EQ(writer_a_calls.size(), 4u);
    EXPECT_EQ(writer_a_calls[0].category, "Stack");
    EXPECT_EQ(writer_a_calls[0].kind, 18);
    EXPECT_EQ(writer_a_calls[0].depth, 1);
    EXPECT_EQ(writer_a_calls[1].kind, 13);
    EXPECT_EQ(writer_a_calls[2].category, "<null>");
    EXPECT_EQ(writer_a_calls[2].kind, 21);
    EXPECT_EQ(writer_a_calls[3].kind, 4);
    EXPECT_EQ(host.thread_buffer_calls, 0);
    EXPECT_TRUE(host.words().empty());
  }
}

// The writer sees the payload while the call lasts; check it there, and count the calls of each
// kind so that a writer that is never called fails the test.
int checked_calls[3];
void checking_writer(const char *, const void *payload, int32_t kind, int32_t) {
  ++checked_calls[kind == 13 ? 0 : kind == 20 ? 1 : 2];
  if (kind == 13)
    EXPECT_EQ(*static_cast<const uint64_t *>(payload), 0x500000005ull);
  else if (kind == 20)
    EXPECT_EQ(*static_cast<const uint32_t *>(payload), 6u);
  else
    EXPECT_STREQ(static_cast<const char *>(payload), "lbl");
}

// Callers skip building texts while nothing is recorded, so the answer must follow every way a
// host can still take an event.
TEST_F(ZEBLog, RecordingFollowsWhatTheHostGave) {
  EXPECT_FALSE(ZEBLog_Recording());
  {
    SCOPED_TRACE("an event writer alone");
    ZEBLogRegistration reg{};
    reg.version = 4;
    reg.event_writer = host_writer;
    OSPRY_SharedLibraryRegistrationCallbackV2(&reg);
    EXPECT_TRUE(ZEBLog_Recording());
    ZEBLog_TestReset();
    EXPECT_FALSE(ZEBLog_Recording());
  }
  {
    SCOPED_TRACE("a thread-buffer getter, then only the slot it led to");
    FakeTraceHost host;
    host.register_client();
    EXPECT_TRUE(ZEBLog_Recording());
    ZEBLogC_State(1, 1);  // fetches the slot information
    ZEBLog_RegisterCallbacks(nullptr, nullptr);
    EXPECT_TRUE(ZEBLog_Recording());
    size_t before = host.words().size();
    ZEBLogC_MessageF("c", "%d", 5);
    EXPECT_GT(host.words().size(), before);  // the slot still finds the block
  }
  EXPECT_FALSE(ZEBLog_Recording());
}

TEST_F(ZEBLog, HostWriterReceivesTextsAndValueAddresses) {
  FakeTraceHost::Options options;
  options.writer = checking_writer;
  FakeTraceHost host(options);
  host.register_client();
  memset(checked_calls, 0, sizeof checked_calls);
  ZEBLogC_StackPush(&ZEBLog_StackStream, "lbl");
  ZEBLogC_Number13("n", 0x500000005ull);
  ZEBLogC_State(6, 1);
  EXPECT_EQ(checked_calls[0], 1);  // the number
  EXPECT_EQ(checked_calls[1], 1);  // the state
  EXPECT_EQ(checked_calls[2], 1);  // the label
}

TEST_F(ZEBLog, FormattedTexts) {
  const std::string s126(126, 'k'), s127(127, 'k'), s20000(20000, 'z');
  const char *no_text = nullptr;
  const struct {
    const char *name;
    std::function<void()> emit;
    bool alloc, fail_alloc;
    bool has_message;
    std::string message;
    std::vector<size_t> allocations;
  } cases[] = {
      {"plain format", [] { ZEBLogC_MessageF("c", "%d-%s", 7, "x"); }, true, false, true, "7-x", {}},
      {"null format", [] { message_v("c", nullptr); }, true, false, true, "(null)", {}},
      {"exactly %s takes the argument",
       [&] { ZEBLogC_MessageF("c", "%s", s20000.c_str()); },
       true,
       false,
       true,
       s20000.substr(0, 16383),
       {}},
      {"exactly %s with null", [&] { message_v("c", "%s", no_text); }, true, false, false, "", {}},
      {"127 characters stay on the stack",
       [&] { ZEBLogC_MessageF("c", "x%s", s126.c_str()); },
       true,
       false,
       true,
       "x" + s126,
       {}},
      {"128 characters use the host heap",
       [&] { ZEBLogC_MessageF("c", "x%s", s127.c_str()); },
       true,
       false,
       true,
       "x" + s127,
       {129}},
      {"20000 characters are cut",
       [&] { ZEBLogC_MessageF("c", "x%s", s20000.c_str()); },
       true,
       false,
       true,
       ("x" + s20000).substr(0, 16383),
       {16385}},
      {"failed allocation keeps 127",
       [&] { ZEBLogC_MessageF("c", "x%s", s127.c_str()); },
       true,
       true,
       true,
       "x" + s127.substr(0, 126),
       {129}},
      {"no allocation function keeps 127",
       [&] { ZEBLogC_Message5F("c", "x%s", s20000.c_str()); },
       false,
       false,
       true,
       "x" + s20000.substr(0, 126),
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    FakeTraceHost::Options options;
    options.alloc = c.alloc;
    FakeTraceHost host(options);
    host.register_client();
    if (c.fail_alloc)
      host.fail_alloc_at = 0;
    errno = 4321;
    c.emit();
    EXPECT_EQ(errno, 4321);
    std::vector<TraceRecord> records = read_records(host.words(), 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].category, "c");
    EXPECT_EQ(records[0].has_message, c.has_message);
    EXPECT_EQ(records[0].message, c.message);
    EXPECT_EQ(host.allocations, c.allocations);
    EXPECT_EQ(host.frees.size(), c.fail_alloc ? 0u : c.allocations.size());
  }
}

TEST_F(ZEBLog, FormattedStackForms) {
  FakeTraceHost host;
  host.register_client();
  ZEBLogC_StackPushF(&ZEBLog_StackStream, "call %d", 1);
  ZEBLogC_StackPushF(nullptr, "call %d", 2);
  ZEBLogC_StackPopF(&ZEBLog_StackStream, "ret %s", "ok");
  ZEBLogC_StackPopF(&ZEBLog_StackStream, "ret %s", "none");  // depth 0: nothing
  std::vector<TraceRecord> r = read_records(host.words(), 0);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].message, "call 1");
  EXPECT_EQ(r[0].depth, 1);
  EXPECT_EQ(r[1].message, "ret ok");
  EXPECT_EQ(r[1].depth, 1);
  EXPECT_EQ(ZEBLog_StackStream.depth, 0);
}

TEST_F(ZEBLog, ErrnoIsKeptAcrossEveryEvent) {
  FakeTraceHost host;  // every host callback changes errno
  host.register_client();
  const std::string long_text(500, 'L');
  errno = 1234;
  ZEBLogC_Message("first", "slow path");
  ZEBLogC_Message("second", "fast path");
  ZEBLogC_MessageF("third", "%s!", long_text.c_str());
  ZEBLogStream *stream = ZEBLog_NewStream("s");
  ZEBLog_FreeStream(stream);
  EXPECT_NE(ZEBLog_ThreadBuffer(), nullptr);
  EXPECT_EQ(errno, 1234);
  EXPECT_EQ(host.getter_calls, 3);
  EXPECT_EQ(read_records(host.words(), 0).size(), 3u);
}

TEST_F(ZEBLog, StreamsLiveOnTheHostHeap) {
  FakeTraceHost host;
  host.register_client();
  ZEBLogStream *stream = ZEBLog_NewStream("mine");
  ASSERT_NE(stream, nullptr);
  EXPECT_STREQ(stream->name, "mine");
  EXPECT_EQ(stream->depth, 0);
  EXPECT_EQ(host.allocations, (std::vector<size_t>{sizeof(ZEBLogStream), 5}));
  ZEBLogC_StackPush(stream, "x");
  EXPECT_EQ(read_records(host.words(), 0).at(0).category, "mine");
  char *name = stream->name;
  ZEBLog_FreeStream(stream);
  EXPECT_EQ(host.frees, (std::vector<void *>{name, stream}));

  host.allocations.clear();
  host.frees.clear();
  EXPECT_EQ(ZEBLog_NewStream(nullptr), nullptr);
  EXPECT_TRUE(host.allocations.empty());
  host.fail_alloc_at = 0;
  EXPECT_EQ(ZEBLog_NewStream("a"), nullptr);
  EXPECT_TRUE(host.frees.empty());
  host.allocations.clear();
  host.fail_alloc_at = 1;
  EXPECT_EQ(ZEBLog_NewStream("b"), nullptr);
  EXPECT_EQ(host.frees.size(), 1u);  // the stream block went back
  ZEBLog_FreeStream(nullptr);

  ZEBLogC_StackPush(nullptr, "x");
  ZEBLogC_StackPop(nullptr);
  ZEBLogC_StackPopText(nullptr, "x");
  EXPECT_EQ(read_records(host.words(), 0).size(), 1u);
}

__attribute__((noinline)) void instrumented_function() {
  ZEBLog_FunctionEnter();
  ZEBLog_FunctionExit();
  asm volatile("" ::: "memory");  // keeps the exit hook from becoming a tail jump
}

TEST_F(ZEBLog, FunctionHooksRecordTheCallersAddress) {
  FakeTraceHost host;
  host.register_client();
  ZEBLog_FunctionExitAt(0x10);
  EXPECT_EQ(host.hooks_used, 0);
  instrumented_function();
  EXPECT_EQ(host.hooks_used, 1);
  std::vector<TraceRecord> r = read_records(host.words(), 0);
  ASSERT_EQ(r.size(), 3u);
  uintptr_t begin = reinterpret_cast<uintptr_t>(&instrumented_function);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(r[i].kind, i);
    EXPECT_GT(r[i].value, begin);
    EXPECT_LT(r[i].value, begin + 4096);
  }
  EXPECT_LT(r[1].value, r[2].value);
}

TEST_F(ZEBLog, MessagePrinterCopiesItsLine) {
  FakeTraceHost host;
  host.register_client();
  testing::internal::CaptureStderr();
  gen_error("boom %d", 3);
  testing::internal::GetCapturedStderr();
  std::vector<TraceRecord> r = read_records(host.words(), 0);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].kind, 4);
  EXPECT_EQ(r[0].category, "error");
  EXPECT_NE(r[0].message.find("error: boom 3"), std::string::npos) << r[0].message;
}

}  // namespace
