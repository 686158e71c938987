// Lookups out of order through the readers' indexes give what the field-by-field search gives:
// every read runs on two copies of one packet, one searched field by field and one indexed from
// the first field it passes, and the results, the cursors and the search range must agree. Also
// reads of a long body in reverse and shuffled order against the values written.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_msg.h"
#include "stp/stp_ascii.h"
#include "stp/stp_field_index_internal.h"
#include "stp/stp_message.h"
#include "stp_packet_fixture.h"
#include "support/scoped_hook.h"

namespace {

using Msg = std::unique_ptr<STPMessage>;

// Where the readers of a message stand, positions as offsets into its block.
struct ReaderState {
  uint64_t cursor, end, readStart, readEnd, asciiCursor;
  bool operator==(const ReaderState &o) const {
    return cursor == o.cursor && end == o.end && readStart == o.readStart && readEnd == o.readEnd &&
           asciiCursor == o.asciiCursor;
  }
};

uint64_t offset_in(const STPMessage &m, const void *p) {
  const uint8_t *base = m.buffer.data();
  const uint8_t *q = static_cast<const uint8_t *>(p);
  if (!q)
    return ~0ull;
  return base && q >= base && q <= base + m.buffer.capacity() ? static_cast<uint64_t>(q - base) : ~1ull;
}

ReaderState state_of(const STPMessage &m) {
  return {m.buffer.readPos(), m.buffer.writePos(), m.readStart, m.readEnd, offset_in(m, m.asciiCursor)};
}

// The same read on both messages: `plain` never indexed, `indexed` indexed at once.
class Twin {
public:
  explicit Twin(Msg a, Msg b) : plain(std::move(a)), indexed(std::move(b)) {}
  template <typename Read> void both(const char *what, int round, Read read) {
    uint64_t a, b;
    {
      ScopedHook<uint32_t> never{stp_field_index_after, UINT32_MAX};
      a = read(*plain);
    }
    {
      ScopedHook<uint32_t> always{stp_field_index_after, 0u};
      b = read(*indexed);
    }
    ASSERT_EQ(a, b) << what << " round " << round;
    ASSERT_TRUE(state_of(*plain) == state_of(*indexed)) << what << " round " << round;
  }
  Msg plain, indexed;
};

uint64_t text_value(char *text) {
  uint64_t h = text ? 1469598103934665603ull : 0;
  for (const char *p = text; p && *p; ++p)
    h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
  gen_free_fn(text);
  return h;
}

// ---- binary ----

// A body of many fields with few numbers (so that numbers repeat), structures among them, and
// now and then a word that breaks the list or a cut end.
Bytes binary_body(std::mt19937 &rng) {
  STPMessage m(1, 2, STP_KIND_BINARY, 3, 0, 0, 0, 0);
  std::vector<uint32_t> open;
  for (uint32_t n = rng() % 60; n; --n) {
    int32_t id = static_cast<int32_t>(rng() % 12);
    switch (rng() % 9) {
      case 0:
        m.putU1(id, static_cast<uint8_t>(rng()));
        break;
      case 1:
        m.putU2(id, static_cast<uint16_t>(rng()));
        break;
      case 2:
        m.putU8(id, rng(), rng());
        break;
      case 3:
        m.putString(id, rng() % 4 ? "text" : nullptr);
        break;
      case 4: {
        uint32_t words[3] = {static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()),
                             static_cast<uint32_t>(rng())};
        m.putCountedArray(id, words, rng() % 4, 4);
        break;
      }
      case 5:
        open.push_back(m.beginStruct(id));
        break;
      case 6:
        if (!open.empty()) {
          m.endStruct(open.back());
          open.pop_back();
        }
        break;
      case 7:
        if (rng() % 8 == 0)
          m.buffer.putU32(rng() % 3 ? 0 : rng());  // a zero tag ends the list early, or noise
        break;
      default:
        m.putU4(id, rng());
        break;
    }
  }
  while (!open.empty()) {
    m.endStruct(open.back());
    open.pop_back();
  }
  m.setSequence(2);
  Bytes body = body_of(m);
  size_t cut = rng() % 6 == 0 ? rng() % 9 : 0;
  body.resize(body.size() - std::min(cut, body.size()));
  return body;
}

uint64_t binary_read(STPMessage &m, uint32_t op, int32_t id, std::vector<STPReadRange> &saved) {
  switch (op) {
    case 0:
      return m.findField(id);
    case 1:
      return m.getU1(id);
    case 2:
      return m.getU2(id);
    case 3:
      return m.getU4(id);
    case 4:
      return m.getU8(id);
    case 5:
      return offset_in(m, m.getStringRef(id));
    case 6: {
      uint32_t n = 0;
      void *array = m.getCountedArray(id, 4, &n);
      uint64_t v = n ? static_cast<const uint32_t *>(array)[0] : 0;
      gen_free_fn(array);
      return v << 32 | n;
    }
    case 7: {
      uint32_t words[2] = {0, 0};
      m.getArray(id, words, 2, 4);
      return static_cast<uint64_t>(words[0]) << 32 | words[1];
    }
    case 8:
      saved.push_back({});
      m.enterStruct(&saved.back(), id);
      return 0;
    default:
      if (!saved.empty()) {
        m.leaveStruct(&saved.back());
        saved.pop_back();
      }
      return 0;
  }
}

TEST(StpFieldIndex, BinaryLookupsInAnyOrderMatchTheFieldByFieldSearch) {
  std::mt19937 rng(37);
  for (int round = 0; round < 3000; ++round) {
    Bytes packet = hand_packet(rng() % 4 ? 0 : STP_FLAG_LOW_WORD_FIRST, binary_body(rng));
    Twin twin(receive(packet), receive(packet));
    ASSERT_TRUE(twin.plain && twin.indexed);
    std::vector<STPReadRange> savedPlain, savedIndexed;
    for (int step = 0; step < 40; ++step) {
      uint32_t op = rng() % 11;
      int32_t id = static_cast<int32_t>(rng() % 13) - 1;
      bool plainTurn = true;
      twin.both("binary", round, [&](STPMessage &m) {
        std::vector<STPReadRange> &saved = plainTurn ? savedPlain : savedIndexed;
        plainTurn = false;
        return binary_read(m, op, id, saved);
      });
      if (HasFatalFailure())
        return;
    }
  }
}

// Field numbers that a table indexed by number cannot hold all of: small ones that repeat,
// ones that make it grow, and large and negative ones that make it hash. One pair of messages
// receives every packet, so that each walk reuses the table of the walks before.
TEST(StpFieldIndex, BinaryLookupsOfAnyFieldNumberMatchInMessagesReceivedAgain) {
  static const int32_t ids[] = {0, 1, 2, 3, 255, 256, 300, 1000, 4100, 1 << 22, -2, -300, 0x7FFFFF};
  const size_t idCount = sizeof ids / sizeof *ids;
  std::mt19937 rng(41);
  Twin twin(std::make_unique<STPMessage>(), std::make_unique<STPMessage>());
  for (int round = 0; round < 400; ++round) {
    STPMessage built(1, 2, STP_KIND_BINARY, 3, 0, 0, 0, 0);
    // Mostly numbers from the first few, or mostly from all.
    size_t pool = round % 3 == 0 ? 4 : idCount;
    for (uint32_t n = rng() % 400; n; --n)
      built.putU4(ids[rng() % pool], static_cast<uint32_t>(rng()));
    built.setSequence(2);
    Bytes packet = packet_of(built);
    for (STPMessage *m : {twin.plain.get(), twin.indexed.get()})
      ASSERT_TRUE(m->receive(packet.data(), built.headerLength, built.bodyLength));
    std::vector<STPReadRange> savedPlain, savedIndexed;
    for (int step = 0; step < 60; ++step) {
      uint32_t op = rng() % 4 ? 3 : rng() % 8;
      int32_t id = rng() % 16 ? ids[rng() % idCount] : 77;
      bool plainTurn = true;
      twin.both("binary numbers", round, [&](STPMessage &m) {
        std::vector<STPReadRange> &saved = plainTurn ? savedPlain : savedIndexed;
        plainTurn = false;
        return binary_read(m, op, id, saved);
      });
      if (HasFatalFailure())
        return;
    }
  }
}

// ---- ascii ----

const char *const kAsciiPieces[] = {
    "a:0x1 ",
    "b:0x2 ",
    "ab:\"s\" ",
    "c:null ",
    "d:tok ",
    "a:{ b:0x3 a:0x4 } ",
    "b:(0x2 )[ 0x5 0x6 ] ",
    "e:[ { a:0x7 } ] ",
    "f:-0x5 ",
    "x:\"q\\\"r\" ",
    ":0x8 ",
    "a:b:0x9 ",
    "g:{ } ",
    // broken pieces
    "}",
    "]",
    "{ ",
    "[ ",
    "\"",
    "(",
    "x",
    " ",
    "\n",
};

std::string ascii_body(std::mt19937 &rng) {
  std::string s;
  for (uint32_t n = rng() % 50; n; --n) {
    size_t count = sizeof kAsciiPieces / sizeof *kAsciiPieces;
    // Mostly whole items, so that long levels arise.
    s += kAsciiPieces[rng() % 8 ? rng() % 13 : rng() % count];
  }
  if (rng() % 6 == 0 && !s.empty())
    s.resize(rng() % s.size());
  return s;
}

Msg ascii_message(const std::string &text) {
  STPMessage built(1, 2, STP_KIND_ASCII, 3, 0, 0, 0, 0);
  asciiPutRaw(&built, text.c_str());
  return round_trip(built);
}

uint64_t ascii_read(STPMessage &m, uint32_t op, const char *name, std::vector<const char *> &saved) {
  uint32_t n = 0;
  const char *r = nullptr;
  switch (op) {
    case 0:
      return asciiGetU4(&m, name);
    case 1:
      return asciiGetU8(&m, name);
    case 2:
      return text_value(asciiGetString(&m, name));
    case 3:
      r = asciiGetToken(&m, name, &n);
      break;
    case 4:
      r = asciiGetQuoted(&m, name, &n);
      break;
    case 5:
      r = asciiFindField(&m, name);
      break;
    case 6:
      r = asciiNextField(&m, &r);
      break;
    case 7:
      saved.push_back(nullptr);
      return static_cast<uint32_t>(asciiEnterArray(&m, &saved.back(), name));
    case 8:
      saved.push_back(nullptr);
      asciiEnterStruct(&m, &saved.back(), name);
      return offset_in(m, saved.back());
    case 9:
    case 10:
      if (!saved.empty()) {
        (op == 9 ? asciiLeaveArray : asciiLeaveStruct)(&m, saved.back());
        saved.pop_back();
      }
      return 0;
    default:
      return text_value(asciiParseString(&m));
  }
  return offset_in(m, r) << 32 ^ n;
}

int quiet(int, const char *, va_list) { return 0; }

TEST(StpFieldIndex, AsciiLookupsInAnyOrderMatchTheItemByItemSearch) {
  ScopedHook<gen_message_fn_t> silence{gen_message_fn, quiet};  // the list-size warnings
  static const char *const names[] = {"a", "b", "ab", "c", "d", "e", "f", "g", "x", "", "a:b", "zz"};
  std::mt19937 rng(3737);
  for (int round = 0; round < 3000; ++round) {
    std::string text = ascii_body(rng);
    Twin twin(ascii_message(text), ascii_message(text));
    std::vector<const char *> savedPlain, savedIndexed;
    for (int step = 0; step < 40; ++step) {
      uint32_t op = rng() % 12;
      const char *name = names[rng() % (sizeof names / sizeof *names)];
      bool plainTurn = true;
      twin.both("ascii", round, [&](STPMessage &m) {
        std::vector<const char *> &saved = plainTurn ? savedPlain : savedIndexed;
        plainTurn = false;
        return ascii_read(m, op, name, saved);
      });
      if (HasFatalFailure())
        return;
    }
  }
}

// Plain values that the index walk passes 16 bytes at a time: long ones, ones holding control
// bytes that do not end them, and ones ended by a bracket, a brace or a tab.
TEST(StpFieldIndex, AsciiLongAndOddPlainValuesMatchTheItemByItemSearch) {
  static const char *const values[] = {
      "0x1", "tok\x01en", "a_long_token_of_more_than_16_bytes", "x\x1fy\x7fz\x80", "v}", "w]", "t\tu"};
  static const char *const names[] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "absent"};
  std::mt19937 rng(411);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (uint32_t n = 4 + rng() % 40; n; --n)
      text += std::string(names[rng() % 8]) + ":" + values[rng() % 7] + (rng() % 3 ? " " : "\n ");
    Twin twin(ascii_message(text), ascii_message(text));
    for (int step = 0; step < 30; ++step) {
      uint32_t op = rng() % 4 == 0 ? 3 : 5;  // tokens and value positions
      const char *name = names[rng() % 9];
      twin.both("ascii values", round, [&](STPMessage &m) {
        std::vector<const char *> saved;
        return ascii_read(m, op, name, saved);
      });
      if (HasFatalFailure())
        return;
    }
  }
}

// ---- long bodies read out of order ----

enum class Order { kReversed, kShuffled };

std::vector<int32_t> ids_in(Order order, int32_t count) {
  std::vector<int32_t> ids;
  for (int32_t i = 1; i <= count; ++i)
    ids.push_back(i);
  if (order == Order::kReversed)
    std::reverse(ids.begin(), ids.end());
  else
    std::shuffle(ids.begin(), ids.end(), std::mt19937(5));
  return ids;
}

TEST(StpFieldIndex, LongBodiesReadOutOfOrderGiveTheirValues) {
  const int32_t count = 500;
  STPMessage binary(1, 2, STP_KIND_BINARY, 3, 0, 0, 0, 0), ascii(1, 2, STP_KIND_ASCII, 3, 0, 0, 0, 0);
  for (int32_t i = 1; i <= count; ++i) {
    binary.putU4(i, static_cast<uint32_t>(i) * 3);
    asciiPutU4(&ascii, ("f" + std::to_string(i)).c_str(), static_cast<uint32_t>(i) * 3);
  }
  Msg b = round_trip(binary), a = round_trip(ascii);
  for (Order order : {Order::kReversed, Order::kShuffled}) {
    b->receive(packet_of(*b).data(), b->headerLength, b->bodyLength);
    a->receive(packet_of(*a).data(), a->headerLength, a->bodyLength);
    size_t wrong = 0;
    for (int32_t id : ids_in(order, count)) {
      wrong += b->getU4(id) != static_cast<uint32_t>(id) * 3;
      wrong += asciiGetU4(a.get(), ("f" + std::to_string(id)).c_str()) != static_cast<uint32_t>(id) * 3;
    }
    EXPECT_EQ(wrong, 0u);
    // Fields found out of order are not consumed: they are found again.
    EXPECT_EQ(b->getU4(count), static_cast<uint32_t>(count) * 3);
    EXPECT_EQ(asciiGetU4(a.get(), ("f" + std::to_string(count)).c_str()), static_cast<uint32_t>(count) * 3);
  }
}

}  // namespace
