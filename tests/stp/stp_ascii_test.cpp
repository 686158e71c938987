/*
 * Pins the ascii body of STPMessage: the exact text the put functions write, what the get
 * functions read back, and the local time stamp text. Writer cases put items into a new message
 * and compare its body; reader cases start from literal text, from a built message passed through
 * round_trip or receive, or from a block with no byte to spare. A reader keeps two positions in
 * the message, the read position and asciiCursor, and many checks are about where a call leaves
 * them. Entering a list or group hands out a saved outer position that the matching leave call
 * takes back, innermost level first. Warnings and the clock are replaced through ScopedHook, whose
 * targets are plain function pointers, so the replacements work on static data.
 */
#include "stp/stp_ascii.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_msg.h"
#include "stp_packet_fixture.h"
#include "support/scoped_hook.h"
#include "util/ut_time.h"

namespace {

using Msg = std::unique_ptr<STPMessage>;

// The written body text of a message being built (header excluded).
std::string body_text(const STPMessage &m) {
  // writePos counts from the start of the buffer, header included, so the length is the written
  // end minus the body start and not writePos itself.
  const char *b = asciiBody(&m);
  return std::string(b, reinterpret_cast<const char *>((m.buffer.data() + m.buffer.writePos())) - b);
}

// A message whose block holds exactly the bytes: no header, no zero word, nothing after them,
// so a reader that looks past the written end touches memory outside the block.
Msg exact_body(const std::string &bytes) {
  // Empty input allocates no block, so data() is then whatever a new buffer holds; the fuzz test
  // below allows for a null start. asciiCursor is set by hand because nothing here parses a header
  // that would place it.
  Msg m(new STPMessage());
  UTByteBuffer &b = m->buffer;
  if (!bytes.empty()) {
    uint8_t *block = gen_new_array<uint8_t>(bytes.size());
    memcpy(block, bytes.data(), bytes.size());
    b.adopt(block, static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()));
  }
  m->asciiCursor = reinterpret_cast<const char *>(b.data());
  return m;
}

// In these messages writePos also counts a zero word after the text, which is why a check further
// down expects the end of the text at writePos minus 4.
Msg text(const char *t) { return Msg(fromAsciiText(t)); }

// Takes over the string and frees it, so the argument must not be used afterwards. Null becomes
// "<null>", which keeps it apart from an empty string in a comparison.
std::string take(char *s) {
  std::string r = s ? s : "<null>";
  gen_free_fn(s);
  return r;
}

// Records warnings of the message printer instead of printing them.
struct WarningCapture {
  // The hook is a bare function pointer and cannot carry an object, so record() finds its list
  // through this static. The newest capture wins, so two captures must not be alive at the same
  // time.
  static std::vector<std::string> *seen;
  static int record(int kind, const char *format, va_list args) {
    // vsnprintf cuts a longer message to 255 characters plus the NUL, so expected texts have to
    // stay below that.
    char line[256];
    vsnprintf(line, sizeof line, format, args);
    seen->push_back(std::to_string(kind) + ":" + line);
    return 0;
  }
  std::vector<std::string> lines;
  // Declared after lines on purpose: members are destroyed in reverse order, so the hook goes
  // first and the list it feeds is still there until then.
  ScopedHook<gen_message_fn_t> hook{gen_message_fn, record};
  WarningCapture() { seen = &lines; }
};
std::vector<std::string> *WarningCapture::seen;

// ---- writers ----

TEST(StpAsciiWrite, FormsOfEachWriter) {
  // Lambdas without captures convert to the plain function pointer. In the 64-bit rows the high
  // word is printed without padding and the low word with eight digits: 5 gives 0x0 and 00000005,
  // so 0x000000005. A negative list count leaves the "(0x.. )" part out, while a count of 0 still
  // writes it. Raw bytes that start with a NUL add nothing.
  struct Case {
    const char *expected;
    void (*write)(STPMessage *);
  } cases[] = {
      {"flags:0x5 ", [](STPMessage *m) { asciiPutU4(m, "flags", 5); }},
      {"n:0x0 ", [](STPMessage *m) { asciiPutU4(m, "n", 0); }},
      {"v:0x100000002 ", [](STPMessage *m) { asciiPutU8(m, "v", 0x100000002ull); }},
      {"v:0x000000005 ", [](STPMessage *m) { asciiPutU8(m, "v", 5); }},
      {"0xffffffffffffffff ", [](STPMessage *m) { asciiPutBareU8(m, ~0ull); }},
      {"0xabc ", [](STPMessage *m) { asciiPutHex(m, 0xabc); }},
      {"s:\"q\\\"b\\\\n\\n\" ", [](STPMessage *m) { asciiPutString(m, "s", "q\"b\\n\n"); }},
      {"s:null ", [](STPMessage *m) { asciiPutString(m, "s", nullptr); }},
      {"s:\"\" ", [](STPMessage *m) { asciiPutString(m, "s", ""); }},
      {"\"x y\" null ", [](STPMessage *m) { asciiPutQuoted(m, "x y"), asciiPutQuoted(m, nullptr); }},
      {"t:abc ", [](STPMessage *m) { asciiPutToken(m, "t", "abc"); }},
      {"t: ", [](STPMessage *m) { asciiPutToken(m, "t", nullptr); }},
      {"tok  ", [](STPMessage *m) { asciiPutBareToken(m, "tok"), asciiPutBareToken(m, ""); }},
      {"r:\"a\"\\\" ", [](STPMessage *m) { asciiPutRawQuoted(m, "r", "a\"\\"); }},
      {"\"raw\" ", [](STPMessage *m) { asciiPutBareRawQuoted(m, "raw"); }},
      {"as is", [](STPMessage *m) { asciiPutRaw(m, "as is"), asciiPutRaw(m, ""), asciiPutRaw(m, nullptr); }},
      {"xyz", [](STPMessage *m) { asciiPutRawBytes(m, "xyz", 3), asciiPutRawBytes(m, "\0q", 2); }},
      {"l:(0x3 )[ 0x1  ] ",
       [](STPMessage *m) { asciiBeginNamedArray(m, "l", 3), asciiPutHex(m, 1), asciiEndArray(m); }},
      {"[  ] (0x0 )[ ",
       [](STPMessage *m) { asciiBeginArray(m, -1), asciiEndArray(m), asciiBeginArray(m, 0); }},
      {"g:{ { a:0x1  }  } ",
       [](STPMessage *m) {
         asciiBeginNamedStruct(m, "g"), asciiBeginStruct(m), asciiPutU4(m, "a", 1), asciiEndStruct(m),
             asciiEndStruct(m);
       }},
  };
  // A new message per case, made without a name, so the body starts empty and the comparison
  // covers exactly what one writer put there.
  for (const Case &c : cases) {
    Msg m(asciiNewMessage(nullptr));
    c.write(m.get());
    EXPECT_EQ(body_text(*m), c.expected);
  }
}

TEST(StpAsciiWrite, RawBytesTakeNoElementSizeByteInLowWordFirstOrder) {
  // With this flag the binary array writers put an element size in front of the data. In ascii
  // text that would be a stray byte before "ab", so the body must begin with the raw bytes
  // themselves.
  Msg m(new STPMessage(1, 2, STP_KIND_ASCII, 0, 0, STP_FLAG_LOW_WORD_FIRST, 0, 0));
  asciiPutRawBytes(m.get(), "ab", 2);
  asciiPutU4(m.get(), "x", 1);
  EXPECT_EQ(body_text(*m), "abx:0x1 ");
}

TEST(StpAsciiWrite, AsciiMessageStartsWithNameAndStaysTerminated) {
  Msg m(asciiNewMessage("NEGOTIATE"));
  // The name takes 9 characters and the space after it 1, which gives the 10 added to the 44
  // header bytes. An empty name writes no space either, as the last check shows.
  EXPECT_EQ(m->headerLength, 44u);
  EXPECT_EQ(m->buffer.writePos(), 44u + 10u);
  EXPECT_EQ(m->buffer.lowWordFirst, 0);
  EXPECT_EQ(body_text(*m), "NEGOTIATE ");
  EXPECT_EQ(*(m->buffer.data() + m->buffer.writePos()),
            0);  // the zero word after the text, not counted as written
  EXPECT_EQ(body_text(*Msg(asciiNewMessage(""))), "");
}

// ---- readers ----

TEST(StpAsciiRead, RoundTripThroughPacket) {
  Msg built(asciiNewMessage("CMD"));
  STPMessage *m = built.get();
  asciiPutU8(m, "big", 0x123456789abcdef0ull);
  asciiPutU8(m, "small", 5);
  asciiPutString(m, "esc", "say \"hi\"\\\nbye");
  asciiPutString(m, "none", nullptr);
  asciiPutString(m, "empty", "");
  asciiPutU4(m, "last", 0xffffffff);
  // From here on m is the received message and no longer the one being built. The fields are read
  // in the order they were written, with one absent name at the end.
  Msg r = round_trip(*built);
  m = r.get();

  uint32_t n;
  // Peeking does not consume the word, so the lookup of "big" has to step over CMD to reach its
  // field.
  const char *w = asciiPeekWord(m, &n);
  EXPECT_EQ(std::string(w, n), "CMD");
  EXPECT_EQ(asciiGetU8(m, "big"), 0x123456789abcdef0ull);
  EXPECT_EQ(asciiGetU8(m, "small"), 5u);
  EXPECT_EQ(take(asciiGetString(m, "esc")), "say \"hi\"\\\nbye");
  EXPECT_EQ(take(asciiGetString(m, "none")), "<null>");
  // Empty text must come back as an allocated string of length 0, because null is how a missing or
  // null value is reported.
  char *e = asciiGetString(m, "empty");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e, "");
  gen_free_fn(e);
  EXPECT_EQ(asciiGetU4(m, "last"), 0xffffffffu);
  EXPECT_EQ(asciiGetU4(m, "absent"), 0u);
}

TEST(StpAsciiRead, Numbers) {
  // The 32-bit result is the low half of the 64-bit one: 0x100000001 gives 1, and -0x10 gives
  // 0xfffffff0. For "0X1F" the digits end after the 0, so the value is 0. The last row ends
  // without a space, which must work as well.
  struct Case {
    const char *body;
    uint32_t u4;
    uint64_t u8;
  } cases[] = {
      {"n:0x1F ", 31, 31},
      {"n:0x1f ", 31, 31},
      {"n:31 ", 31, 31},
      {"n:+31 ", 31, 31},
      {"n:-1 ", 0xffffffffu, ~0ull},
      {"n:0X1F ", 0, 0},  // only a lower-case x starts hex digits
      {"n:0x100000001 ", 1, 0x100000001ull},
      {"n:0x ", 0, 0},
      {"n:abc ", 0, 0},
      {"n:", 0, 0},
      {"n:-0x10", 0xfffffff0u, 0xfffffffffffffff0ull},
  };
  for (const Case &c : cases) {
    // Each getter gets its own message because a field read in order is consumed. The temporary
    // message lives until the end of the full statement, so the pointer from get() stays valid
    // during the call.
    EXPECT_EQ(asciiGetU4(text(c.body).get(), "n"), c.u4) << c.body;
    EXPECT_EQ(asciiGetU8(text(c.body).get(), "n"), c.u8) << c.body;
  }
  // The cursor stops right after the digits.
  Msg m = text("n:12x ");
  // No separator is needed after a number. The read position stays on the x, so a following reader
  // would see it.
  EXPECT_EQ(asciiGetU4(m.get(), "n"), 12u);
  EXPECT_EQ(*asciiReadPos(m.get()), 'x');
}

TEST(StpAsciiRead, NamesMatchWholeAndInOrderItemsAreConsumed) {
  // The longer name "names" comes first, so a comparison that stopped after the length of "name"
  // would return 1 here instead of 2.
  EXPECT_EQ(asciiGetU4(text("names:1 name:2 ").get(), "name"), 2u);
  EXPECT_EQ(asciiGetU4(text("names:1 ").get(), "name"), 0u);
  EXPECT_EQ(asciiGetU4(text("Name:1 ").get(), "name"), 0u);

  // b, a, b: the out-of-order b is read without being consumed.
  Msg m = text("a:1 b:2 ");
  // The lookup passes over a to reach b, so the start of the search stays in front of a. That is
  // what lets the next line still find a.
  EXPECT_EQ(asciiGetU4(m.get(), "b"), 2u);
  EXPECT_EQ(asciiGetU4(m.get(), "a"), 1u);
  EXPECT_EQ(asciiGetU4(m.get(), "b"), 2u);
  // In order, each item is consumed.
  m = text("a:1 b:2 ");
  EXPECT_EQ(asciiGetU4(m.get(), "a"), 1u);
  // The miss must not move the start of the search: b is still next, is read in order by the
  // following line, and is therefore gone for the last lookup.
  EXPECT_EQ(asciiGetU4(m.get(), "a"), 0u);
  EXPECT_EQ(asciiGetU4(m.get(), "b"), 2u);
  EXPECT_EQ(asciiGetU4(m.get(), "b"), 0u);

  // Items of a nested group are not found from the outer level.
  EXPECT_EQ(asciiGetU4(text("g:{ x:1 } y:2 ").get(), "x"), 0u);
  // The search steps over the whole group as one value and goes on behind its closing brace.
  EXPECT_EQ(asciiGetU4(text("g:{ x:1 } y:2 ").get(), "y"), 2u);
}

TEST(StpAsciiRead, TokensQuotedTextAndWords) {
  Msg m = text("  HEAD t:tok q:\"a\\\"b\" r:\"x\" ");
  // Starts at a value that no result here has, so a reader that forgot to set the length would
  // show up.
  uint32_t n = 99;
  const char *w = asciiPeekWord(m.get(), &n);
  EXPECT_EQ(std::string(w, n), "HEAD");
  w = asciiNextWord(m.get(), &n);
  EXPECT_EQ(std::string(w, n), "HEAD");
  w = asciiGetToken(m.get(), "t", &n);
  EXPECT_EQ(std::string(w, n), "tok");
  w = asciiGetQuoted(m.get(), "q", &n);
  EXPECT_EQ(std::string(w, n), "a\\\"b");  // raw, not unescaped
  EXPECT_EQ(*asciiReadPos(m.get()), 'r');
  // An absent token gives an empty text and length 0 instead of null, so a caller may use the
  // pointer without a check.
  w = asciiGetToken(m.get(), "zz", &n);
  EXPECT_STREQ(w, "");
  EXPECT_EQ(n, 0u);
  // The temporary message is gone after this statement, so only the length is looked at and not
  // the pointer.
  w = asciiGetQuoted(text("q:5 ").get(), "q", &n);
  EXPECT_EQ(n, 0u);

  Msg v = text(" \"one\" \"two\" ");
  w = asciiNextQuoted(v.get(), &n);
  EXPECT_EQ(std::string(w, n), "one");
  w = asciiNextQuoted(v.get(), &n);
  EXPECT_EQ(std::string(w, n), "two");

  // A string value that is neither quoted nor "null " reads as null and leaves the cursor.
  Msg s = text("s:nullx ");
  EXPECT_EQ(take(asciiGetString(s.get(), "s")), "<null>");
  EXPECT_EQ(*asciiReadPos(s.get()), 'n');
}

TEST(StpAsciiRead, ListsAndGroupsNested) {
  Msg built(asciiNewMessage("REQ"));
  STPMessage *b = built.get();
  asciiPutU4(b, "id", 7);
  // The count is written before the items, so the caller has to know it up front and then put that
  // many; three numbers follow here.
  asciiBeginNamedArray(b, "list", 3);
  for (uint32_t i = 1; i <= 3; ++i)
    asciiPutHex(b, i * 16);
  asciiEndArray(b);
  asciiBeginNamedArray(b, "names", 2);
  // The bracket here and the brace in "s}" below are inside quotes. A scan that ignored quoting
  // would end the list or group too early, and the names after it would no longer be found.
  asciiPutQuoted(b, "a ] b");
  asciiPutQuoted(b, nullptr);
  asciiEndArray(b);
  asciiBeginNamedStruct(b, "grp");
  asciiPutString(b, "x", "s}");
  asciiBeginNamedStruct(b, "inner");
  asciiPutU4(b, "z", 5);
  asciiEndStruct(b);
  asciiEndStruct(b);
  asciiPutU4(b, "tail", 9);
  Msg r = round_trip(*built);
  STPMessage *m = r.get();

  uint32_t n;
  // Consumes the leading word REQ so that id is the next item and the lookups that follow run in
  // order.
  asciiNextWord(m, &n);
  EXPECT_EQ(asciiGetU4(m, "id"), 7u);
  // One variable is enough for lists that follow one another. The nested group below needs a
  // second one, because the outer position must survive until the outer level is left.
  const char *saved;
  ASSERT_EQ(asciiEnterArray(m, &saved, "list"), 3);
  for (uint32_t i = 1; i <= 3; ++i)
    EXPECT_EQ(asciiParseU4(m), i * 16);
  asciiLeaveArray(m, saved);
  ASSERT_EQ(asciiEnterArray(m, &saved, "names"), 2);
  EXPECT_EQ(take(asciiParseString(m)), "a ] b");
  EXPECT_EQ(take(asciiParseString(m)), "<null>");
  asciiLeaveArray(m, saved);
  asciiEnterStruct(m, &saved, "grp");
  EXPECT_EQ(take(asciiGetString(m, "x")), "s}");
  const char *inner;
  asciiEnterStruct(m, &inner, "inner");
  EXPECT_EQ(asciiGetU4(m, "z"), 5u);
  asciiLeaveStruct(m, inner);
  asciiLeaveStruct(m, saved);
  EXPECT_EQ(asciiGetU4(m, "tail"), 9u);
}

TEST(StpAsciiRead, NextFieldAndNextValueWalkALevel) {
  Msg m = text("a:1 l:(0x2 )[ 0x1 { k:2 } ] g:{ b:\"}\" } c:x ");
  std::vector<std::string> names;
  const char *name;
  // Gives the value position and, through name, the position of the field name. The name points
  // into the text and is not terminated, so its length comes from the colon behind it.
  while (const char *v = asciiNextField(m.get(), &name)) {
    names.push_back(std::string(name, strchr(name, ':') - name));
    if (names.back() == "g") {
      asciiEnterStructHere(m.get());
      EXPECT_EQ(take(asciiGetString(m.get(), "b")), "}");
      // The group was entered without saving a position. The place to continue is worked out from
      // v, which still points at the opening brace: skipping that value leads to c:x.
      asciiLeaveStruct(m.get(), asciiSkipValue(m.get(), v));
    }
  }
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "l", "g", "c"}));

  Msg l = text("(0x4 )[ 0x1 \"s\" { a:1 } [ 2 ] ]");
  const char *saved;
  EXPECT_EQ(asciiEnterArrayHere(l.get(), &saved), 4);
  std::vector<char> firsts;
  // A nested group or list counts as a single value, so the loop sees four items although the text
  // holds more numbers. It ends at the closing bracket of the list.
  while (const char *v = asciiNextValue(l.get()))
    firsts.push_back(*v);
  EXPECT_EQ(std::string(firsts.begin(), firsts.end()), "0\"{[");
}

TEST(StpAsciiRead, ArrayCountForms) {
  // The count is what the text declares, hex or decimal, and is not compared with the items: (  12
  // ) before an empty list still gives 12. A list without a count gives 0, and the warning comes
  // just when such a list has items.
  struct Case {
    const char *body;
    int32_t count;
    bool warned;
  } cases[] = {
      {"l:(0x3 )[ 1 2 3 ] ", 3, false},
      {"l:(  12  )  [ ] ", 12, false},
      {"l:[ ] ", 0, false},
      {"l:[ 0x1 0x2 ] ", 0, true},
  };
  for (const Case &c : cases) {
    WarningCapture warnings;
    Msg m = text(c.body);
    const char *saved;
    EXPECT_EQ(asciiEnterArray(m.get(), &saved, "l"), c.count) << c.body;
    EXPECT_EQ(warnings.lines.size(), c.warned ? 1u : 0u) << c.body;
    if (c.warned) {
      EXPECT_EQ(warnings.lines[0], std::to_string(GEN_MSG_WARNING) + ":unspecified stp ascii array size");
    }
  }
}

// A format error parks both cursors on the trailing zero word; later reads find nothing.
TEST(StpAsciiRead, FormatErrorParksTheReader) {
  Msg built(asciiNewMessage(nullptr));
  asciiPutU4(built.get(), "n", 4);
  asciiBeginNamedArray(built.get(), "l", 2);
  asciiPutHex(built.get(), 1);
  asciiEndArray(built.get());
  asciiPutString(built.get(), "s", "text");

  using Op = void (*)(STPMessage *);
  const char *saved;
  Op errors[] = {
      [](STPMessage *m) { asciiEnterStruct(m, nullptr, "n"); },       // a number, not a group
      [](STPMessage *m) { asciiEnterArray(m, nullptr, "missing"); },  // absent
      [](STPMessage *m) { asciiEnterArrayHere(m, nullptr); },         // an item, not a list
      [](STPMessage *m) { asciiEnterStructHere(m, nullptr); },
  };
  // The packet is made once, after the sequence number is set. A parked reader stays parked, so
  // each error below works on its own received copy.
  built->setSequence(2);
  const Bytes packet = packet_of(*built);
  for (Op op : errors) {
    Msg m = receive(packet);
    op(m.get());
    // In a received message writePos includes the trailing zero word, so the parking place is 4
    // bytes before it. The lookups below ask for fields that are in the body, and they still find
    // nothing.
    EXPECT_EQ(m->buffer.readPos(), m->buffer.writePos() - 4);
    EXPECT_EQ(m->asciiCursor, reinterpret_cast<const char *>(m->buffer.readPtr()));
    EXPECT_EQ(asciiGetU4(m.get(), "n"), 0u);
    EXPECT_EQ(asciiGetString(m.get(), "s"), nullptr);
    EXPECT_EQ(asciiEnterArray(m.get(), &saved, "l"), 0);
    EXPECT_EQ(asciiNextField(m.get(), nullptr), nullptr);
  }

  // A count not followed by a list: the count is still returned.
  Msg c = text("l:(0x2 ) x:1 ");
  EXPECT_EQ(asciiEnterArray(c.get(), &saved, "l"), 2);
  EXPECT_EQ(asciiGetU4(c.get(), "x"), 0u);

  // A list never closed: leaving it runs to the end, then the outer position comes back.
  WarningCapture warnings;
  Msg u = text("a:[ 0x1 b:2 ");
  ASSERT_EQ(asciiEnterArray(u.get(), &saved, "a"), 0);
  asciiLeaveArray(u.get(), saved);
  EXPECT_EQ(asciiReadPos(u.get()),
            reinterpret_cast<const char *>((u->buffer.data() + u->buffer.writePos())) - 4);
  EXPECT_EQ(u->asciiCursor, saved);
}

TEST(StpAsciiRead, BodyWithoutZeroWordIsReadToItsWrittenEnd) {
  // Every form ends exactly at the written end.
  EXPECT_EQ(asciiGetU4(exact_body("n:0x1f").get(), "n"), 31u);
  // A string cut off before its closing quote gives the characters that are there. In the next
  // line the lone backslash at the end has nothing to escape and is dropped.
  EXPECT_EQ(take(asciiGetString(exact_body("s:\"abc").get(), "s")), "abc");
  EXPECT_EQ(take(asciiGetString(exact_body("s:\"ab\\").get(), "s")), "ab");
  EXPECT_EQ(take(asciiGetString(exact_body("s:null").get(), "s")), "<null>");
  uint32_t n;
  // The token points into the message text, so the message needs a name and must outlive the
  // comparison.
  Msg tm = exact_body("t:tok");
  const char *t = asciiGetToken(tm.get(), "t", &n);
  EXPECT_EQ(std::string(t, n), "tok");
  // The text ends in the middle of the wanted name. The comparison has to stop after "na" and must
  // not read on to the length of "name".
  EXPECT_EQ(asciiGetU4(exact_body("na").get(), "name"), 0u);
  EXPECT_EQ(asciiGetU4(exact_body("").get(), "n"), 0u);

  // A format error parks at the written end when no zero word is there.
  Msg m = exact_body("l:(0x2 ) a:1");
  const char *saved;
  EXPECT_EQ(asciiEnterArray(m.get(), &saved, "l"), 2);
  EXPECT_EQ(m->buffer.readPtr(), (m->buffer.data() + m->buffer.writePos()));
  EXPECT_EQ(asciiGetU4(m.get(), "a"), 0u);
}

TEST(StpAsciiRead, SkipValueAndLabel) {
  // A count and its list are one value. Brackets close by kind: in { a:"}" b:{ c:[ } ] } } x the
  // quoted brace and the brace inside the list close nothing, then ] ends c, the next } ends b and
  // the last one ends the outer group, leaving x. An unclosed value runs to the end of the text.
  struct Case {
    const char *body;
    const char *rest;
  } cases[] = {
      {"tok  x", "x"},
      {"tok}x", "}x"},
      {"\"a\\\"b\" x", "x"},
      {"(0x2 ) [ 1 [ 2 ] ] x", "x"},
      {"{ a:\"}\" b:{ c:[ } ] } } x", "x"},
      {"{ a:1 ", ""},
      {"(0x2", ""},
  };
  for (const Case &c : cases) {
    Msg m = text(c.body);
    EXPECT_STREQ(asciiSkipValue(m.get(), asciiBody(m.get())), c.rest) << c.body;
  }
  EXPECT_STREQ(stp_ascii_skip_label("name:  value"), "value");
  EXPECT_STREQ(stp_ascii_skip_label("novalue"), "");
}

TEST(StpAsciiRead, DeepNestingDoesNotExhaustTheStack) {
  // 200000 open braces would take one stack frame per level in a recursive scan. None of them is
  // closed, so x lies inside g and is not found, and g itself has no digits to read.
  std::string deep = "g:" + std::string(200000, '{') + " x:1 ";
  Msg m = text(deep.c_str());
  EXPECT_EQ(asciiGetU4(m.get(), "x"), 0u);
  EXPECT_EQ(asciiGetU4(m.get(), "g"), 0u);
}

// Random and truncated bodies in blocks of their exact size: under the sanitizers, any read past
// the written end shows. Every position a reader leaves must stay within the text.
TEST(StpAsciiRead, FuzzRandomAndTruncatedBodies) {
  // The explicit \0 is meant to be drawn too. Picking from sizeof minus 1 drops just the NUL that
  // the compiler appends, so bodies can have zero bytes in the middle.
  static const char alphabet[] = "ab:{}[]()\" \\n0x1F-+ \0";
  static const char *names[] = {"a", "b", "", "ab", "n"};
  std::mt19937 rng(20240611);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };

  Msg valid(asciiNewMessage("H"));
  asciiPutU4(valid.get(), "a", 1);
  asciiBeginNamedArray(valid.get(), "b", 2);
  asciiPutQuoted(valid.get(), "q\"\\\n");
  asciiBeginStruct(valid.get());
  asciiPutU8(valid.get(), "n", 7);
  asciiEndStruct(valid.get());
  asciiEndArray(valid.get());
  std::string whole = body_text(*valid);

  WarningCapture quiet;
  for (int round = 0; round < 20000; ++round) {
    std::string body;
    if (round % 4 == 0) {
      // One round in four cuts the valid body at a length from 0 to its full size, so the uncut
      // text is among the cases.
      body = whole.substr(0, pick(whole.size() + 1));
    } else {
      size_t len = pick(48);
      for (size_t i = 0; i < len; ++i)
        body.push_back(alphabet[pick(sizeof alphabet - 1)]);
    }
    Msg m = exact_body(body);
    const char *begin = reinterpret_cast<const char *>(m->buffer.data());
    const char *end = begin + body.size();
    // The end itself is allowed, since a reader that used up the text stops there. An empty body
    // has no block to compare with, so everything passes.
    auto inside = [&](const char *p) { return !begin ? true : (p >= begin && p <= end); };
    // Null until an enter call sets it, so a leave call can come first. The cursor must be inside
    // the text after that as well.
    const char *saved = nullptr;
    // The steps share one message, so a reader also starts from whatever state the earlier calls
    // left, including a parked one.
    for (int step = 0; step < 12; ++step) {
      const char *name = names[pick(5)];
      uint32_t n = 0;
      const char *r = nullptr;
      switch (pick(14)) {
        case 0:
          asciiGetU4(m.get(), name);
          break;
        case 1:
          asciiGetU8(m.get(), name);
          break;
        case 2:
          gen_free_fn(asciiGetString(m.get(), name));
          break;
        case 3:
          r = asciiGetToken(m.get(), name, &n);
          break;
        case 4:
          r = asciiGetQuoted(m.get(), name, &n);
          break;
        case 5:
          r = asciiNextQuoted(m.get(), &n);
          break;
        case 6:
          r = asciiPeekWord(m.get(), &n);
          break;
        case 7:
          asciiNextField(m.get(), &r);
          break;
        case 8:
          r = asciiNextValue(m.get());
          break;
        case 9:
          asciiEnterArray(m.get(), &saved, name);
          break;
        case 10:
          asciiEnterStructHere(m.get(), &saved);
          break;
        case 11:
          asciiLeaveArray(m.get(), saved);
          break;
        case 12:
          asciiLeaveStruct(m.get(), saved);
          break;
        case 13:
          asciiParseU8(m.get());
          gen_free_fn(asciiParseString(m.get()));
          r = asciiSkipValue(m.get(), m->asciiCursor);
          break;
      }
      // With a length, both ends of the returned piece are checked, because a start inside the
      // text says nothing about where it stops.
      if (r && n) {
        ASSERT_TRUE(inside(r) && inside(r + n)) << body;
      } else if (r) {  // a position into the text, or a static empty text
        ASSERT_TRUE(inside(r) || *r == 0) << body;
      }
      ASSERT_TRUE(inside(reinterpret_cast<const char *>(m->buffer.readPtr()))) << body;
      ASSERT_TRUE(inside(m->asciiCursor)) << body;
    }
  }
}

// ---- time stamps ----

class StpTimeStamp : public ::testing::Test {
protected:
  // Static because the time source is a function pointer without an argument; a test sets the
  // clock by assigning here.
  static int64_t now_us;
  static int64_t read_now_us() { return now_us; }
  ScopedHook<int64_t (*)(void)> clock_{ut_unix_time_us_source, read_now_us};
  void SetUp() override {
    // The stamp is in local time, so the zone is fixed to make the expected texts hold on every
    // machine. tzset makes the C library take up the new value.
    setenv("TZ", "UTC0", 1);
    tzset();
  }
};
int64_t StpTimeStamp::now_us;

TEST_F(StpTimeStamp, AlwaysFifteenCharacters) {
  // Microseconds in a day, 86400000000, which does not fit 32 bits, hence the 64-bit factor. Whole
  // multiples are midnight in UTC, and 19001 days minus 1 is the last microsecond before one.
  const int64_t day = 86400 * int64_t(1000000);
  struct Case {
    int64_t us;
    const char *stamp;
  } cases[] = {
      {19000 * day, "00:00:00.000000"},
      {19000 * day + 5, "00:00:00.000005"},
      {19000 * day + (13 * 3600 + 4 * 60 + 9) * int64_t(1000000) + 123456, "13:04:09.123456"},
      {19001 * day - 1, "23:59:59.999999"},
  };
  for (const Case &c : cases) {
    now_us = c.us;
    // The allocated stamp belongs to the caller and is freed below; the static one is not.
    char *a = stp_local_time_alloc();
    EXPECT_STREQ(a, c.stamp);
    EXPECT_EQ(strlen(a), STP_TIME_STAMP_CHARS);
    gen_free_fn(a);
    EXPECT_STREQ(stp_local_time_static(), c.stamp);
    char buffer[64];
    // The result counts the 15 stamp characters and the 2 of the suffix, without the NUL.
    EXPECT_EQ(stp_format_local_time(buffer, sizeof buffer, ": "), 17);
    EXPECT_EQ(std::string(buffer), std::string(c.stamp) + ": ");
  }
}

}  // namespace
