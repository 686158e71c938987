// The ascii readers' results over generated bodies, checked as one fingerprint: every return
// value, both cursors and every saved position after every call. The readers' scans are tuned
// for speed; this pins what a caller sees to the reader as first written. A change here is a
// change of behaviour.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>

#include "general/gen_core.h"
#include "general/gen_msg.h"
#include "stp/stp_ascii.h"
#include "stp/stp_message.h"
#include "support/scoped_hook.h"

namespace {

using Msg = std::unique_ptr<STPMessage>;

// A fixed generator, so the bodies do not depend on the standard library's distributions.
struct Lcg {
  uint64_t state;
  uint32_t next(uint32_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state >> 33) % n);
  }
};

// Pieces of well-formed and broken bodies; joined at random they reach every scanner state.
const char *const kPieces[] = {
    "a:",         "b:",
    "ab:",        "0x1f ",
    "12 ",        "-0x5 ",
    "+7 ",        "\"s\\\"t\" ",
    "\"x\\n\" ",  "\"\\q\" ",
    "null ",      "{ ",
    "} ",         "[ ",
    "] ",         "(0x2 )",
    "(3)",        "(0x123456789 )",
    ":",          " ",
    "\"",         "\\",
    "}",          "]",
    "{",          "[",
    "(",          ")",
    "x",          "a:(0x1 )[ 0x1 ] ",
    "\t",         "\n",
    "b:{ a:1 } ", "a:[ { b:2 } \"q]\" ] ",
    "0x ",        "}{",
    "a}\"x\" ",   "]\"",
};

std::string body(Lcg &g) {
  std::string s;
  for (uint32_t n = g.next(14); n; --n)
    s += kPieces[g.next(sizeof kPieces / sizeof *kPieces)];
  if (g.next(4) == 0 && !s.empty())
    s.resize(g.next(static_cast<uint32_t>(s.size())));  // cut anywhere
  return s;
}

// A message whose block holds the text and, when `terminated`, one NUL after it (as received
// packets and built messages have), else nothing after it.
Msg body_message(const std::string &text, bool terminated) {
  Msg m(new STPMessage());
  const size_t capacity = text.size() + (terminated ? 1 : 0);
  if (capacity) {
    uint8_t *block = gen_new_array<uint8_t>(capacity);
    memcpy(block, text.data(), text.size());
    m->buffer.adopt(block, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(capacity));
  }
  m->asciiCursor = reinterpret_cast<const char *>(m->buffer.data());
  return m;
}

struct Trace {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  const char *base = nullptr;
  void add(uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8)
      hash = (hash ^ (v & 0xff)) * 1099511628211ull;
  }
  // Positions as offsets into the block; null and outside positions (the static empty text)
  // as markers.
  void pos(const char *p, const char *end) {
    if (!p)
      add(~0ull);
    else if (p >= base && p <= end)
      add(static_cast<uint64_t>(p - base));
    else
      add(~1ull);
  }
  void text(char *s) {
    if (!s) {
      add(~2ull);
      return;
    }
    for (const char *p = s; *p; ++p)
      add(static_cast<unsigned char>(*p));
    add(~3ull);
    gen_free_fn(s);
  }
};

uint64_t fingerprint(int bodies, bool terminated) {
  static const char *const names[] = {"a", "b", "ab", "", "x"};
  Lcg g{12345};
  Trace tr;
  for (int i = 0; i < bodies; ++i) {
    const std::string s = body(g);
    Msg m = body_message(s, terminated);
    STPMessage *msg = m.get();
    tr.base = reinterpret_cast<const char *>(msg->buffer.data());
    const char *end = tr.base ? tr.base + s.size() : nullptr;
    for (size_t at = 0; tr.base && at <= s.size(); ++at)
      tr.pos(asciiSkipValue(msg, tr.base + at), end);
    const char *saved = nullptr;
    for (int step = 0; step < 16; ++step) {
      const char *name = names[g.next(5)];
      uint32_t n = 0;
      const char *r = nullptr;
      switch (g.next(19)) {
        case 0:
          tr.add(asciiGetU4(msg, name));
          break;
        case 1:
          tr.add(asciiGetU8(msg, name));
          break;
        case 2:
          tr.text(asciiGetString(msg, name));
          break;
        case 3:
          r = asciiGetToken(msg, name, &n);
          break;
        case 4:
          r = asciiGetQuoted(msg, name, &n);
          break;
        case 5:
          r = asciiNextQuoted(msg, &n);
          break;
        case 6:
          r = asciiPeekWord(msg, &n);
          break;
        case 7:
          r = asciiNextWord(msg, &n);
          break;
        case 8:
          tr.pos(asciiNextField(msg, &r), end);
          break;
        case 9:
          r = asciiNextValue(msg);
          break;
        case 10:
          tr.add(static_cast<uint32_t>(asciiEnterArray(msg, &saved, name)));
          break;
        case 11:
          tr.add(static_cast<uint32_t>(asciiEnterArrayHere(msg, &saved)));
          break;
        case 12:
          asciiEnterStruct(msg, &saved, name);
          break;
        case 13:
          asciiEnterStructHere(msg, &saved);
          break;
        case 14:
          asciiLeaveArray(msg, saved);
          break;
        case 15:
          asciiLeaveStruct(msg, saved);
          break;
        case 16:
          r = asciiFindField(msg, name);
          break;
        case 17:
          tr.add(asciiParseU4(msg));
          break;
        case 18:
          tr.text(asciiParseString(msg));
          break;
      }
      tr.pos(r, end);
      tr.add(n);
      tr.pos(reinterpret_cast<const char *>(msg->buffer.readPtr()), end);
      tr.pos(msg->asciiCursor, end);
      tr.pos(saved, end);
    }
  }
  return tr.hash;
}

int quiet(int, const char *, va_list) { return 0; }

TEST(StpAsciiTrace, ReadersSeeGeneratedBodiesAsFirstWritten) {
  ScopedHook<gen_message_fn_t> silence{gen_message_fn, quiet};  // the list-size warnings
  EXPECT_EQ(fingerprint(100000, false), 0xeb7216f92a6279fbull);
  EXPECT_EQ(fingerprint(100000, true), 0x277d5ff1da7e0ffbull);
}

}  // namespace
